/*
 * Tests the statistical listings catalogue window and the XML exchange of its listings. SetUp
 * clears TIPOINFORME on the existing REPORTS rows, adds three listings to group 5 and one to group
 * 2, then opens dm->TImpreso. The window filters that table by group, so visibles() shows what the
 * current group lists. Each test calls the window's methods directly and queues scripted answers
 * on dialogos for every dialog or box those calls raise. TearDown fails any test that leaves an
 * answer unused or meets a box it did not expect.
 */
#include "impresos_fixture.h"

#include "data/TRegistroVentanas.h"
#include "forms/printing/RegistroImpresos.h"
#include "forms/printing/TFMoverInforme.h"
#include "forms/printing/TFrDatosImpreso.h"
#include <QCheckBox>
#include "forms/printing/TFRListadosEstadisticos.h"
#include "forms/printing/TListadosEstadisticos.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QColor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QToolButton>

namespace {

class ListadosEstadisticosTest : public ImpresosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImpresosTest::SetUp());
        // Rows made by the base fixture leave every group, so group 5 holds exactly Uno, Dos and
        // Tres.
        sql(QStringLiteral("UPDATE REPORTS SET TIPOINFORME = NULL"));
        // Each tuple is name, group and ORDEN; the three group-5 listings have a null ORDEN, which
        // the up/down test depends on.
        for (const auto &l : {std::tuple{"Uno", 5, QVariant()}, {"Dos", 5, QVariant()}, {"Tres", 5, QVariant()},
                              {"Interno", 2, QVariant(1)}})
        {
            const int c = nuevoImpreso(QLatin1String(std::get<0>(l)), 3, QString(), disenoSimple());
            sql(QStringLiteral("UPDATE REPORTS SET TIPOINFORME = ?, ORDEN = ? WHERE CODIGO = ?"), {std::get<1>(l), std::get<2>(l), c});
            // Keys by MOSTRAR name, so later queries can reach a row by its key whatever the
            // window's cursor does.
            codigos[QLatin1String(std::get<0>(l))] = c;
        }
        // Opened only after the inserts, so the table holds the new rows from the start.
        dm->TImpreso.open();
    }
    void TearDown() override
    {
        // A queued answer still pending means a dialog or box the test expected never appeared.
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(QLatin1Char('\n')).toStdString();
        ImpresosTest::TearDown();
    }
    // Walks the table from first to eof, so the result follows the window's current filter and
    // order; it also leaves the cursor at the end, which is why tests locate again before acting.
    QStringList visibles()
    {
        QStringList out;
        Table &t = dm->TImpreso;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldValue(QStringLiteral("MOSTRAR")).toString();
        return out;
    }
    QHash<QString, int> codigos;
};

} // namespace

TEST_F(ListadosEstadisticosTest, OpensOnSalesInvoicesAndMovesListingsBetweenGroups)
{
    TFRListadosEstadisticos w;
    EXPECT_EQ(w.grupoActual(), 5);
    EXPECT_TRUE(w.findChild<QToolButton *>(QStringLiteral("SBVentasFacturas"))->isChecked());
    EXPECT_EQ(visibles().size(), 3);
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), QStringLiteral("Dos"));
    // Each case gives the option picked in the move dialog, the group the listing must land in,
    // and the button that shows that group; option 5 gives group 1 and option 4 gives group 3.
    const struct { int opcion; int grupo; const char *boton; } casos[] = {{5, 1, "SBEspecificos"}, {4, 3, "SBPedidos"}};
    for (const auto &c : casos) {
        dialogos->answerDialog([&](QDialog &d) {
            static_cast<TFMoverInforme &>(d).Elegir(c.opcion);
            // Emitting accepted runs the dialog's own accept path, so d.result() reports the
            // closing that path set.
            QMetaObject::invokeMethod(d.findChild<QDialogButtonBox *>(), "accepted");
            return d.result();
        }, QStringLiteral("FMoverInforme"));
        // The previous pass clicked another group's button, so the window returns to group 5
        // before the listing is found.
        w.ElegirGrupo(5);
        dm->TImpreso.locate(QStringLiteral("MOSTRAR"), QStringLiteral("Dos"));
        w.Mover();
        EXPECT_EQ(valor(QStringLiteral("SELECT TIPOINFORME FROM REPORTS WHERE CODIGO = ?"), {codigos[QStringLiteral("Dos")]}).toInt(), c.grupo);
        // The move is written at once: the listing leaves group 5's filtered rows as well as
        // changing in the database.
        EXPECT_FALSE(visibles().contains(QStringLiteral("Dos")));   // left the group shown
        w.findChild<QToolButton *>(QLatin1String(c.boton))->click();
        EXPECT_EQ(visibles(), QStringList{QStringLiteral("Dos")});
        // Puts Dos back in group 5 so the second case starts like the first.
        sql(QStringLiteral("UPDATE REPORTS SET TIPOINFORME = 5 WHERE CODIGO = ?"), {codigos[QStringLiteral("Dos")]});
    }
}

TEST_F(ListadosEstadisticosTest, UpAndDownSwapEvenWithoutOrders)
{
    TFRListadosEstadisticos w;
    const QStringList antes = visibles();
    ASSERT_EQ(antes.size(), 3);
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), antes[1]);
    w.Subir();
    // With the order A B C, moving B up gives B A C.
    EXPECT_EQ(visibles(), (QStringList{antes[1], antes[0], antes[2]}));
    // At the top nothing changes.
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), antes[1]);
    w.Subir();
    EXPECT_EQ(visibles(), (QStringList{antes[1], antes[0], antes[2]}));
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), antes[0]);
    // A, now second, moves down below C: B C A.
    w.Bajar();
    EXPECT_EQ(visibles(), (QStringList{antes[1], antes[2], antes[0]}));
}

TEST_F(ListadosEstadisticosTest, DeletingAsksAndFollowUpListingsAreProtected)
{
    TFRListadosEstadisticos w;
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), QStringLiteral("Uno"));
    // The No answer must leave all three listings in place; only the Yes below deletes one.
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("borrar"));
    w.Borrar();
    EXPECT_EQ(visibles().size(), 3);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("borrar"));
    w.Borrar();
    EXPECT_EQ(visibles().size(), 2);

    // Group 2 holds only Interno, whose deletion is refused with a box; the OK answer consumes
    // that box and the row stays.
    w.ElegirGrupo(2);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No es posible borrar"));
    w.findChild<QAction *>(QStringLiteral("AcBorrar"))->trigger();
    EXPECT_EQ(visibles(), QStringList{QStringLiteral("Interno")});
    // An internal listing is not run from here.
    sql(QStringLiteral("UPDATE REPORTS SET SEGUIMIENTO = 'INTERNO' WHERE CODIGO = ?"), {codigos[QStringLiteral("Interno")]});
    // Refiltering makes the window read the SEGUIMIENTO just written; without it the action would
    // see the old row.
    w.FiltrarGrupo();
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("uso interno"));
    // The action only shows the "uso interno" box; TearDown confirms the queued answer was used.
    w.findChild<QAction *>(QStringLiteral("AcVerConsulta"))->trigger();
}

TEST_F(ListadosEstadisticosTest, ExchangeFileRoundTripKeepsKeysAndRefusesWhatIsNotOne)
{
    TFRListadosEstadisticos w;
    Table &t = dm->TImpreso;
    t.locate(QStringLiteral("MOSTRAR"), QStringLiteral("Tres"));
    // The path is given without an extension; the export adds ".xml", as the next check expects.
    const QString ruta = tmp.filePath(QStringLiteral("tres"));
    dialogos->answerDialog([&](QDialog &d) { static_cast<QFileDialog &>(d).selectFile(ruta); return int(QDialog::Accepted); },
                           QStringLiteral("SDExportarXML"));
    w.ExportarXML();
    ASSERT_TRUE(QFile::exists(ruta + QStringLiteral(".xml")));

    // Same MOSTRAR: the listing is overwritten and keeps its own key.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = 'CAMBIADO' WHERE CODIGO = ?"), {codigos[QStringLiteral("Tres")]});
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt();
    TListadosEstadisticos::Importar(t, db(), ruta + QStringLiteral(".xml"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt(), antes);
    // The import writes back the row as exported, so the VERSION set after the export is gone.
    EXPECT_EQ(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {codigos[QStringLiteral("Tres")]}).toString(), QString());

    // Another installation: a new MOSTRAR gets a key of this database and our engine flag.
    QFile f(ruta + QStringLiteral(".xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    f.close();
    // Changing only the MOSTRAR attribute makes the same file describe a listing this database
    // does not have.
    xml.replace("MOSTRAR=\"Tres\"", "MOSTRAR=\"Cuatro\"");
    const QString otra = tmp.filePath(QStringLiteral("cuatro.xml"));
    QFile o(otra);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(xml);
    o.close();
    const QVariant nuevo = TListadosEstadisticos::Importar(t, db(), otra);
    EXPECT_NE(nuevo.toInt(), codigos[QStringLiteral("Tres")]);
    EXPECT_EQ(valor(QStringLiteral("SELECT MOSTRAR FROM REPORTS WHERE CODIGO = ?"), {nuevo}).toString(), QStringLiteral("Cuatro"));
    EXPECT_EQ(valor(QStringLiteral("SELECT FASTREPORT FROM REPORTS WHERE CODIGO = ?"), {nuevo}).toInt(), 2);

    const int total = valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt();
    // Raw bytes, a well-formed data packet whose fields are not a listing's, and a truncated
    // packet; each must raise an error naming its case.
    const struct { const char *nombre; QByteArray contenido; const char *mensaje; } malos[] = {
        {"binario.xml", QByteArray("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8), "binario"},
        {"otro.xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/>"
                     "</FIELDS></METADATA><ROWDATA><ROW X=\"1\"/></ROWDATA></DATAPACKET>", "no es un listado"},
        {"roto.xml", "<?xml version=\"1.0\"?><DATAPACKET", "no es un listado"},
    };
    for (const auto &m : malos) {
        SCOPED_TRACE(m.nombre);
        const QString p = tmp.filePath(QLatin1String(m.nombre));
        QFile b(p);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(m.contenido);
        b.close();
        try {
            TListadosEstadisticos::Importar(t, db(), p);
            ADD_FAILURE() << "imported";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(m.mensaje))) << e.what();
        }
        // A refused file adds no row; the count is checked after each case, not only at the end.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt(), total);
    }
}

TEST_F(ListadosEstadisticosTest, ClearingMarksReachesEveryGroup)
{
    // Every row gets a mark, including those outside any group, so the check below covers them
    // all.
    sql(QStringLiteral("UPDATE REPORTS SET PERFIL = 1"));
    TFRListadosEstadisticos w;
    w.DesmarcarTodos();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE PERFIL <> 0")).toInt(), 0);
}

TEST_F(ListadosEstadisticosTest, MainWindowOpensTheCatalogueThroughTheRegistryWhenTheUserMay)
{
    // Registers the windows by name; TRegistroVentanas can only open them after this.
    RegistrarImpresos();
    for (const char *n : {"TFRListadosEstadisticos", "TFRParametrosListado", "TFRImpresosDeForm"})
        EXPECT_TRUE(TRegistroVentanas::Disponible(QLatin1String(n))) << n;
    // Gives the window a forms row; the TPERMISO updates below find it through NOMBREINTERNO.
    sql(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO('FRListadosEstadisticos', 'LISTADOS')"));
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_EQ(static_cast<TFRListadosEstadisticos &>(d).grupoActual(), 5);
        EXPECT_TRUE(d.findChild<QAction *>(QStringLiteral("AcBorrar"))->isEnabled());
        return int(QDialog::Accepted);
    }, QStringLiteral("FRListadosEstadisticos"));
    // Even with ModoExperto false, full permission leaves deleting enabled.
    TRegistroVentanas::Ejecutar(QStringLiteral("TFRListadosEstadisticos"), nullptr, {{QStringLiteral("ModoExperto"), false}});
    // Read-only permission: the listings run, nothing changes them.
    sql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = 1 WHERE NOMBRE = 'ADMIN' AND C_FORMULARIO = "
                       "(SELECT CODIGO FROM TFORMULARIO WHERE NOMBREINTERNO = 'FRLISTADOSESTADISTICOS')"));
    dialogos->answerDialog([](QDialog &d) {
        // Permission type 1 opens the window in consult mode: listings can be run but not deleted.
        EXPECT_TRUE(static_cast<TFRListadosEstadisticos &>(d).consultado);
        EXPECT_FALSE(d.findChild<QAction *>(QStringLiteral("AcBorrar"))->isEnabled());
        EXPECT_TRUE(d.findChild<QAction *>(QStringLiteral("AcVerConsulta"))->isEnabled());
        return int(QDialog::Accepted);
    }, QStringLiteral("FRListadosEstadisticos"));
    TFRListadosEstadisticos::Select();
    // Permission type 2 on every ADMIN row refuses the window with a box; no dialog answer is
    // queued, so opening it would count as unexpected.
    sql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = 2 WHERE NOMBRE = 'ADMIN'"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No tiene acceso a este formulario"));
    TFRListadosEstadisticos::Select();
}

TEST_F(ListadosEstadisticosTest, ACancelledDesignDiscardsWhatTheEditorPosted)
{
    TFRListadosEstadisticos w;
    dm->TImpreso.locate(QStringLiteral("MOSTRAR"), QStringLiteral("Uno"));
    const int codigo = codigos[QStringLiteral("Uno")];
    dialogos->answerDialog([](QDialog &d) {
        auto &ed = static_cast<TFrDatosImpreso &>(d);
        ed.grupo(0)->setChecked(true);
        // The group choice is posted at once, so cancelling must undo a post already made, not
        // just drop edits.
        ed.GuardarGrupos();   // posts at once
        ed.Cancelar();
        return d.result();
    }, QStringLiteral("FrDatosImpreso"));
    w.Diseno();
    // After the cancel, VERSION is still null as the fixture left it.
    EXPECT_TRUE(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {codigo}).isNull());
    dialogos->answerDialog([](QDialog &d) {
        auto &ed = static_cast<TFrDatosImpreso &>(d);
        ed.grupo(0)->setChecked(true);
        ed.GuardarGrupos();
        ed.Aceptar();
        return d.result();
    }, QStringLiteral("FrDatosImpreso"));
    w.Diseno();
    // Accepting keeps the same choice: the stored string has the first group's mark at the front.
    EXPECT_EQ(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {codigo}).toString(), QStringLiteral("10000000"));
}

// A listing's colour paints its text, never the row's background: a dark colour stays readable.
TEST_F(ListadosEstadisticosTest, AListingsColourIsItsTextColour)
{
    // 0x00BBGGRR: dark blue.
    sql(QStringLiteral("UPDATE REPORTS SET COLOR = ? WHERE CODIGO = ?"), {double(0x800000), codigos[QStringLiteral("Dos")]});
    // Refreshed so the window builds its model from the new COLOR.
    dm->TImpreso.refresh();
    TFRListadosEstadisticos w;
    QAbstractItemModel *m = w.DBGListados->model();
    bool visto = false;
    for (int fila = 0; fila < m->rowCount(); ++fila) {
        const QModelIndex i = m->index(fila, 0);
        const bool dos = i.data().toString() == QLatin1String("Dos");
        visto = visto || dos;
        // No row gets a background colour, dark or not.
        EXPECT_FALSE(m->data(i, Qt::BackgroundRole).value<QColor>().isValid()) << fila;
        const QColor texto = m->data(i, Qt::ForegroundRole).value<QColor>();
        if (dos)
            EXPECT_EQ(texto, QColor(0, 0, 0x80));
        else
            EXPECT_FALSE(texto.isValid()) << fila;
    }
    // Guards against passing without ever meeting the coloured row.
    EXPECT_TRUE(visto);
}
