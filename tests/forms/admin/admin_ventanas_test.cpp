// The administrator's windows, opened from the main window's actions on a template database.
#include "FormsFixture.h"
#include "support/LecturaAislada.h"
#include "support/XlsxMinimo.h"
#include "data/TPermisos.h"
#include "core/IUrlOpener.h"
#include "data/TFRPral25TPV.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/RegistroAdministracion.h"
#include "forms/admin/TFRAcercaDeQVA.h"
#include "forms/admin/TFRConfiguracionQVA.h"
#include "forms/admin/TFRConsultasSQLExplorer.h"
#include "forms/admin/TFRDialogoPass.h"
#include "forms/admin/TFRErroresRecibos.h"
#include "forms/admin/TFRInsertaFormaPago.h"
#include "forms/admin/TFRMantenimiento.h"
#include "forms/admin/TFrConfiguracionLocal.h"
#include "forms/admin/TFrImportacionDatos.h"
#include "forms/admin/TFrSeleccionarImpresora.h"
#include "data/TDMDB.h"
#include "core/TIdioma.h"
#include <QAction>
#include <QToolBar>
#include <QGroupBox>
#include "forms/admin/TMantenimientoServicio.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {
// Stands in for the URL opener that TUtilAdministracion is given in SetUp, so tests can read which
// files and links a window asked to open without starting another program.
struct AbridorFalso : IUrlOpener {
    QList<QUrl> abiertos;
    // Records every URL in order and reports success, so the window under test carries on as if
    // the open had worked.
    bool open(const QUrl &u) override
    {
        abiertos << u;
        return true;
    }
};

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// as empty rather than failing the test at this point.
QByteArray leeFichero(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class Ventanas : public FormsDbTest
{
protected:
    // The order matters: the windows are registered and the master key is set first, and the
    // answer for the TFRAccesoUsuario dialog is queued before inicializarDB is called. Only then
    // are the global data module and the fake opener installed.
    void SetUp() override
    {
        FormsDbTest::SetUp();
        RegistrarAdministracion();
        TPermisos::FijarClaveMaestra(*config, QStringLiteral("Maestra1"));
        // The year gives every user full rights on the windows the program has registered.
        dialogos->answerDialog(
            [](QDialog &d) {
                // The login is filled in by object name and submitted with BAcceder. The dialog's
                // own result is returned, so a rejected login stays rejected.
                d.findChild<QLineEdit *>(QStringLiteral("ENombre"))->setText(QStringLiteral("sysdba"));
                d.findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(QStringLiteral("Maestra1"));
                d.findChild<QPushButton *>(QStringLiteral("BAcceder"))->click();
                return d.result();
            },
            QStringLiteral("TFRAccesoUsuario"));
        dm->inicializarDB();
        TDMDB::SetGlobal(dmdb.get());
        TUtilAdministracion::setAbridor(&abridor);
    }
    // Undoes SetUp in reverse order and drops each registration that SetUp or a test may have
    // made, including the ProbarCorreo action, so later tests start without them.
    void TearDown() override
    {
        TUtilAdministracion::setAbridor(nullptr);
        TDMDB::SetGlobal(nullptr);
        // The list has to name every window registered by RegistrarAdministracion that the tests
        // open, plus ProbarCorreo. A name left out would stay registered for the next test.
        for (const char *n : {"TFRConfiguracionQVA", "TFrConfiguracionLocal", "TFrImportacionDatos", "TFRConsultasSQLExplorer",
                              "TFRMantenimiento", "TFRErroresRecibos", "TFRAcercaDeQVA", "ProbarCorreo"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        FormsDbTest::TearDown();
    }
    // Runs `accion` of the main window and hands the window of class T to `prueba`.
    template <typename T>
    bool abreDesde(QAction *(TFRPral25TPV::*accion), const std::function<int(T &)> &prueba)
    {
        // A fresh main window is built for each call. AcDBConnectedUpdate sets the enabled state
        // of its actions from the connection, which the next line checks before triggering.
        TFRPral25TPV w;
        w.AcDBConnectedUpdate();
        EXPECT_TRUE((w.*accion)->isEnabled());
        bool visto = false;
        // The handler is queued before the action fires. It rejects a dialog of the wrong class,
        // which fails the test. Otherwise it shows the window and processes events so it is laid
        // out, then returns whatever `prueba` returns as the dialog's result.
        dialogos->answerDialog([&](QDialog &d) {
            auto *v = dynamic_cast<T *>(&d);
            EXPECT_TRUE(v) << d.objectName().toStdString();
            if (!v)
                return int(QDialog::Rejected);
            d.show();
            QApplication::processEvents();
            visto = true;
            return prueba(*v);
        });
        (w.*accion)->trigger();
        // False means no dialog reached the handler, so the action opened nothing.
        return visto;
    }
    // Queues an answer only for the dialog named TFRDialogoPass, which makes the static_cast match
    // the dialog's class. Each call answers one prompt, so a flow that asks twice needs two calls.
    void respondeClave(const QString &clave)
    {
        dialogos->answerDialog(
            [clave](QDialog &d) {
                static_cast<TFRDialogoPass &>(d).EPass->setText(clave);
                return int(QDialog::Accepted);
            },
            QStringLiteral("TFRDialogoPass"));
    }
    AbridorFalso abridor;
};

TEST_F(Ventanas, ImportWindowOpensFromTheMainWindowAndKeepsWorkUntilApplied)
{
    const QString csv = tmp.filePath(QStringLiteral("z.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;DESCRIPCION\n981;Primera\nxx;Mala\n982;Segunda\n");
    f.close();
    EXPECT_TRUE(abreDesde<TFrImportacionDatos>(&TFRPral25TPV::AcImportacionDatos, [&](TFrImportacionDatos &v) {
        EXPECT_FALSE(v.AcImportar->isEnabled());
        // A table typed in ETablaManual wins over the combo: TCLIENTE is picked, yet "tzona" is
        // what gets opened, upper-cased in the query text checked below.
        v.CBTDestino->setCurrentIndex(v.CBTDestino->findData(QStringLiteral("TCLIENTE")));
        v.ETablaManual->setText(QStringLiteral("tzona"));
        v.AcAbrirDestino->trigger();
        EXPECT_TRUE(v.AcImportar->isEnabled());
        EXPECT_EQ(v.TDestino->sqlText(), QStringLiteral("SELECT * FROM TZONA"));
        v.EFichero->setText(csv);
        v.PreparaFichero();
        const auto r = v.Importar();
        EXPECT_EQ(r.anadidos, 2);
        EXPECT_TRUE(v.MLog->toPlainText().contains(QStringLiteral("Línea 3")));
        // Nothing is committed yet: the imported rows stay pending in the window until they are
        // applied.
        EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO IN (981, 982)").toInt(), 0);
        // Cancelar undoes the import and shows the table again.
        v.AcCancelarCambios->trigger();
        // After Cancelar, code 981 can no longer be found in the reopened table.
        EXPECT_FALSE(v.TDestino->locate(QStringLiteral("CODIGO"), 981));
        // The import is run again so that the close below has pending work to ask about.
        v.Importar();
        // Closing with pending work asks; Yes applies it.
        dialogos->answerBox(MsgBox::IdYes);
        v.close();
        return int(QDialog::Accepted);
    }));
    // The Yes given at closing committed both rows of the second import.
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO IN (981, 982)").toInt(), 2);
}

// A workbook of a few kilobytes whose title row reaches the sheet's last column (16,384 columns):
// every column of the table is offered the file's columns from one list, so opening the mapping
// costs that list once, and the rows import.
TEST_F(Ventanas, AWorkbookReachingTheLastColumnIsMappedAndImportedWithinBounds)
{
    // The generator is called once per row until it returns an empty array. fila goes 0, 1, 2, 3,
    // then 4 > 3 ends it, giving the title row 1 and data rows 2 to 4 with codes 99002, 99003 and
    // 99004.
    const QString libro = tmp.filePath(QStringLiteral("ancho.xlsx"));
    qvtest::XlsxMinimo x(libro);
    int fila = 0;
    x.hoja([&]() -> QByteArray {
        if (fila++ > 3)
            return {};
        QByteArray b = "<row r=\"" + QByteArray::number(fila) + "\">";
        if (fila == 1) {
            // The title row has CODIGO in column A followed by X1 to X16383, which is 16,384
            // titles in all. The title cells carry no reference, so each takes the next column.
            b += R"(<c r="A1" t="inlineStr"><is><t>CODIGO</t></is></c>)";
            for (int c = 1; c < 16384; ++c)
                b += "<c t=\"inlineStr\"><is><t>X" + QByteArray::number(c) + "</t></is></c>";
        } else {
            // Each data row sets only column A and one cell in the last column, which keeps the
            // file small while it still reaches the sheet's last column.
            b += "<c r=\"A" + QByteArray::number(fila) + "\"><v>" + QByteArray::number(99000 + fila) + "</v></c><c r=\""
                 + qvtest::celda(16383, fila) + "\" t=\"inlineStr\"><is><t>x</t></is></c>";
        }
        return b + "</row>";
    });
    // Guards the premise of the test: the workbook really is only a few kilobytes on disk.
    ASSERT_LT(QFileInfo(libro).size(), 200 * 1024);
    EXPECT_TRUE(abreDesde<TFrImportacionDatos>(&TFRPral25TPV::AcImportacionDatos, [&](TFrImportacionDatos &v) {
        v.CBTDestino->setCurrentText(QStringLiteral("TCLIENTE"));
        v.AcAbrirDestino->trigger();
        v.EFichero->setText(libro);
        v.CHTitulos->setChecked(true);
        v.CHComaDecimal->setChecked(false);
        // The memory limit is checked only when a reading was obtained (antes > 0). The bound is
        // 64 × 1024 kB of peak growth while the file is prepared.
        const qint64 antes = qvtest::LecturaAislada::picoKb(true);
        v.PreparaFichero();
        if (antes > 0)
            EXPECT_LT(qvtest::LecturaAislada::picoKb(false) - antes, 64 * 1024) << "kB of peak memory";
        // At least 20 rows are expected, one for each of TCLIENTE's columns.
        EXPECT_GT(v.TMapeo->rowCount(), 20);
        QAbstractItemModel *lista = nullptr;
        for (int r = 0; r < v.TMapeo->rowCount(); ++r) {
            auto *cb = qobject_cast<QComboBox *>(v.TMapeo->cellWidget(r, 1));
            if (!cb) {
                ADD_FAILURE() << "no list in row " << r;
                continue;
            }
            // 16,385 entries is one more than the file's 16,384 columns. Every combo must share
            // the same model, which is the "one list" promised above.
            EXPECT_EQ(cb->count(), 16385);
            if (!lista)
                lista = cb->model();
            EXPECT_EQ(cb->model(), lista) << "one list for every column";
            // The table column CODIGO is matched to the file's title of the same name on its own.
            if (v.TMapeo->item(r, 0)->text() == QLatin1String("CODIGO"))
                EXPECT_EQ(cb->currentText(), QStringLiteral("CODIGO"));
        }
        dialogos->answerBox(MsgBox::IdOk);
        v.AcImportar->trigger();
        // An empty log means none of the three rows was rejected.
        EXPECT_EQ(v.MLog->toPlainText(), QString());
        EXPECT_TRUE(v.TDestino->locate(QStringLiteral("CODIGO"), 99002));
        // Cancelling leaves TCLIENTE unchanged for the other tests.
        v.AcCancelarCambios->trigger();
        v.close();
        return int(QDialog::Accepted);
    }));
}

TEST_F(Ventanas, ImportWindowConsoleAndHistory)
{
    TFrImportacionDatos v;
    // Page 1 of PC holds the SQL console.
    v.PC->setCurrentIndex(1);
    for (const char *s : {"select 1 from rdb$database", "select 2 from rdb$database", "select codigo from tzona"}) {
        v.MSQL->setPlainText(QString::fromLatin1(s));
        v.AcEjecutaSQL->trigger();
    }
    // Three statements were executed, so the history holds three entries. Two steps back from the
    // last reach the first statement, two steps forward reach the third, and one more forward
    // leaves an empty editor.
    v.AcAtrasSQL->trigger();
    v.AcAtrasSQL->trigger();
    EXPECT_EQ(v.MSQL->toPlainText(), QStringLiteral("select 1 from rdb$database"));
    v.AcAlanteSQL->trigger();
    v.AcAlanteSQL->trigger();
    EXPECT_EQ(v.MSQL->toPlainText(), QStringLiteral("select codigo from tzona"));
    v.AcAlanteSQL->trigger();
    EXPECT_TRUE(v.MSQL->toPlainText().isEmpty());
    // A change asks first; No leaves the data alone and nothing is kept in the history.
    v.MSQL->setPlainText(QStringLiteral("delete from tzona"));
    dialogos->answerBox(MsgBox::IdNo);
    v.AcEjecutaSQL->trigger();
    EXPECT_FALSE(v.CambiosPendientes());
    v.close();
}

TEST_F(Ventanas, MaintenanceAsksForThePasswordAndChecksParties)
{
    // This first answer has no name filter, so it answers the password prompt raised by the first
    // trigger. The wrong key gives the "Clave Incorrecta" box, and the maintenance window does not
    // open.
    dialogos->answerDialog([](QDialog &d) {
        static_cast<TFRDialogoPass &>(d).EPass->setText(QStringLiteral("mala"));
        return int(QDialog::Accepted);
    });
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Clave Incorrecta"));
    TFRPral25TPV w;
    w.AcDBConnectedUpdate();
    w.AcMantenimiento->trigger();

    // Clears the parties' cross flags so that the client inserted next is the only one marked as a
    // supplier, and the check must report it.
    sql("UPDATE TCLIENTE SET ESPROVEEDOR = 0");
    sql("UPDATE TPROVEEDOR SET ESCLIENTE = 0");
    sql("INSERT INTO TCLIENTE (CODIGO, ESPROVEEDOR) VALUES (9301, 1)");
    // The key is given in lower case and still accepted.
    respondeClave(QStringLiteral("maestra1"));
    EXPECT_TRUE(abreDesde<TFRMantenimiento>(&TFRPral25TPV::AcMantenimiento, [&](TFRMantenimiento &m) {
        // The generator button stays disabled until a generator is chosen.
        EXPECT_FALSE(m.BGenerador->isEnabled());
        // The errors dialog hides BContinuar in this case. Answering VerIncidencias makes the
        // window hand the report file to the opener, and the checks after the window closes read
        // that file.
        dialogos->answerDialog([](QDialog &d) {
            auto &e = static_cast<TFRErroresRecibos &>(d);
            EXPECT_FALSE(e.BContinuar->isVisibleTo(&e));
            return int(TFRErroresRecibos::VerIncidencias);
        });
        m.BVerificar->click();
        return int(QDialog::Accepted);
    }));
    ASSERT_EQ(abridor.abiertos.size(), 1);
    const QString informe = QString::fromUtf8(leeFichero(abridor.abiertos.first().toLocalFile()));
    EXPECT_TRUE(abridor.abiertos.first().toLocalFile().endsWith(QStringLiteral("DataMal.txt")));
    EXPECT_TRUE(informe.contains(QStringLiteral("El Cliente 9301 es proveedor y no tiene asignado código de proveedor")));
}

TEST_F(Ventanas, MaintenanceGeneratorButtonAndPasswordChange)
{
    // Queued for the password prompt that the maintenance window raises as it is built.
    respondeClave(QStringLiteral("maestra1"));   // upper-cased as the login does
    TFRMantenimiento m;
    m.RxLEGenerador->setCurrentText(QStringLiteral("GC_ZONA"));
    ASSERT_TRUE(m.BGenerador->isEnabled());
    // With code 990 already in TZONA, 5 is refused with a box because it is below the highest
    // code, and the generator keeps its value. 1000 is then accepted and set.
    sql("INSERT INTO TZONA (CODIGO) VALUES (990)");
    dialogos->answerInput(QStringLiteral("5"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("menor que el código más alto"));
    m.BGenerador->click();
    dialogos->answerInput(QStringLiteral("1000"));
    m.BGenerador->click();
    EXPECT_EQ(generador(QStringLiteral("GC_ZONA")), 1000);

    // The new key is asked for twice, once to enter it and once to confirm it. The check below
    // uses the upper-cased form.
    respondeClave(QStringLiteral("nueva1"));
    respondeClave(QStringLiteral("nueva1"));
    dialogos->answerBox(MsgBox::IdOk);
    m.BCambiarContrasena->click();
    EXPECT_TRUE(TMantenimientoServicio::ContrasenaValida(*config, QStringLiteral("NUEVA1")));
}

TEST_F(Ventanas, ExplorerRunsSqlOnTheTargetAndAsksAboutPendingWork)
{
    // BAbrir connects the explorer's own Database1, and its transaction is separate from the
    // fixture's.
    TFRConsultasSQLExplorer x;
    x.BAbrir->click();
    ASSERT_TRUE(x.Database1 && x.Database1->connected());
    EXPECT_TRUE(x.BStartTransaction->isEnabled());
    // The row is inserted through the fixture so that the explorer's update has exactly one row to
    // change.
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (995, 'a')");
    x.MSql->setPlainText(QStringLiteral("update tzona set descripcion = 'b' where codigo = 995"));
    // Answers the confirmation that a changing statement asks for before it runs.
    dialogos->answerBox(MsgBox::IdYes);
    x.BEjecutaSQL->click();
    EXPECT_EQ(x.LRecordCount1->text(), QStringLiteral("RowsAffected: 1"));
    EXPECT_TRUE(x.BCommit->isEnabled());
    // Closing: Cancel keeps the window and its transaction; the reconnect warning comes every time.
    dialogos->answerBox(MsgBox::IdCancel);
    dialogos->answerBox(MsgBox::IdOk);
    x.close();
    EXPECT_TRUE(x.Transaccion->inTransaction());
    dialogos->answerBox(MsgBox::IdYes);
    dialogos->answerBox(MsgBox::IdOk);
    x.close();
    EXPECT_EQ(comprometido("SELECT DESCRIPCION FROM TZONA WHERE CODIGO = 995").toString(), QStringLiteral("b"));
}

TEST_F(Ventanas, ExplorerManualMoveWritesItsReportToTheDataFolder)
{
    // Source and target are opened by choosing their names and pressing the matching buttons, and
    // only then is BManualMove enabled.
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (996, 'origen')");
    TFRConsultasSQLExplorer x;
    x.BAbrir->click();
    x.CBTablasOrigen->setCurrentText(QStringLiteral("TZONA"));
    x.BAbreTabla->click();
    x.CBTablasDestino->setCurrentText(QStringLiteral("TLISTADO"));
    x.BAbrirDestino->click();
    ASSERT_TRUE(x.BManualMove->isEnabled());
    x.BManualMove->click();
    // The move writes a report of the target's column mismatches and hands it to the opener. Here
    // TLISTADO lacks OBSERVACIONES and has a DESCRIPCION of a different size.
    ASSERT_EQ(abridor.abiertos.size(), 1);
    const QString informe = QString::fromUtf8(leeFichero(abridor.abiertos.first().toLocalFile()));
    EXPECT_TRUE(informe.contains(QStringLiteral("TLISTADO: no se encuentra OBSERVACIONES")));
    EXPECT_TRUE(informe.contains(QStringLiteral("TLISTADO: DESCRIPCION no tiene igual tamaño")));
    // No rolls back whatever the move wrote. OK answers the warning that closing always gives.
    dialogos->answerBox(MsgBox::IdNo);   // roll back
    dialogos->answerBox(MsgBox::IdOk);
    x.close();
}

TEST_F(Ventanas, SettingsWindowOpensFromTheMainWindowAndValidatesInstalments)
{
    EXPECT_TRUE(abreDesde<TFRConfiguracionQVA>(&TFRPral25TPV::AcConfiguracion, [&](TFRConfiguracionQVA &c) {
        // The window starts on the VAT table. TablaActiva follows the selected tab, which is
        // checked again after switching to tab 3.
        EXPECT_EQ(c.TablaActiva(), &dm->TIva);
        EXPECT_TRUE(c.PTitulo->text().startsWith(QStringLiteral("Configuración Iva")));
        c.PageControl1->setCurrentIndex(3);   // payment methods
        EXPECT_EQ(c.TablaActiva(), &dm->TFormaPago);
        c.AcNuevo->trigger();
        EXPECT_TRUE(c.Editando());
        // Accepting a payment method without a bank is refused with a box. The record stays in
        // edit mode, and its transaction stays open until Cancelar ends it.
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Debe especificar un banco"));
        c.BAceptar->click();
        EXPECT_TRUE(c.Editando());
        EXPECT_TRUE(db().defaultTransaction().inTransaction());
        c.BCancelar->click();
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
        // Leaving a tab while editing asks; Cancel stays.
        c.PageControl1->setCurrentIndex(0);
        c.AcModificar->trigger();
        dialogos->answerBox(MsgBox::IdCancel);
        c.PageControl1->setCurrentIndex(2);
        EXPECT_EQ(c.PageControl1->currentIndex(), 0);
        dialogos->answerBox(MsgBox::IdNo);
        c.PageControl1->setCurrentIndex(2);
        EXPECT_EQ(c.TablaActiva(), &dm->TDivisa);
        EXPECT_FALSE(c.Editando());
        return int(QDialog::Accepted);
    }));
}

// The tool bar keeps every button where it was on every tab: what a tab does not offer is disabled,
// so "Borrar" never stands where "Salir" was a tab before.
TEST_F(Ventanas, SettingsToolBarKeepsItsButtonsInPlaceOnEveryTab)
{
    EXPECT_TRUE(abreDesde<TFRConfiguracionQVA>(&TFRPral25TPV::AcConfiguracion, [&](TFRConfiguracionQVA &c) {
        // Lists each visible action as its name and x position, so a button that moves or shows up
        // on only some tabs changes the list.
        auto botones = [&] {
            QStringList r;
            for (QAction *a : c.ToolBar1->actions())
                if (a->isVisible())
                    r << a->objectName() + QLatin1Char('@') + QString::number(c.ToolBar1->actionGeometry(a).x());
            return r;
        };
        // Shown and processed so that actionGeometry reports laid-out positions.
        c.show();
        QApplication::processEvents();
        const QStringList primera = botones();
        for (int i = 1; i < c.PageControl1->count(); ++i) {
            c.PageControl1->setCurrentIndex(i);
            QApplication::processEvents();
            EXPECT_EQ(botones(), primera) << qPrintable(c.PageControl1->tabText(i));
        }
        // What a tab does not offer cannot be pressed there.
        c.PageControl1->setCurrentIndex(c.PageControl1->indexOf(c.PageControl1->findChild<QWidget *>(QStringLiteral("TSEmpresa"))));
        if (c.PageControl1->currentIndex() >= 0) {
            EXPECT_FALSE(c.AcNuevo->isEnabled());
            EXPECT_FALSE(c.AcBorrar->isEnabled());
        }
        return int(QDialog::Accepted);
    }));
}

// Codes of other tables are chosen by their names, the till type from its three choices, and the
// series' accounts sit in their sales and purchase tabs.
TEST_F(Ventanas, SettingsChoicesAndAccountingTabs)
{
    // The new rows are inserted through SQL, so the data module's tables are refreshed, or opened
    // if closed, to make the window see them.
    sql("INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (97, 'KUTXA ZARAUTZ')");
    sql("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, C_BANCO, EFECTIVOTICKET) VALUES (96, 'Tarjeta', 97, 2)");
    for (Table *t : {static_cast<Table *>(&dm->TBanco), static_cast<Table *>(&dm->TFormaPago)})
        t->active() ? t->refresh() : t->open();
    EXPECT_TRUE(abreDesde<TFRConfiguracionQVA>(&TFRPral25TPV::AcConfiguracion, [&](TFRConfiguracionQVA &c) {
        c.PageControl1->setCurrentIndex(3);   // payment methods
        EXPECT_TRUE(dm->TFormaPago.locate("CODIGO", 96));
        auto *banco = c.findChild<DBLookupCombo *>("DBC_BANCO");
        auto *tipo = c.findChild<DBLookupCombo *>("DBC_TIPOFORMAPAGOTICKET");
        auto *tpv = c.findChild<DBRadioGroup *>("DBEFECTIVOTICKET");
        EXPECT_TRUE(banco && tipo && tpv);
        if (banco && tpv) {
            // The bank combo shows the name of bank 97 rather than its code. The radio group's
            // index 2 is the stored EFECTIVOTICKET of 2.
            EXPECT_EQ(banco->currentText(), "KUTXA ZARAUTZ");
            EXPECT_EQ(tpv->items(), (QStringList{"VISA TPV", "CONTADO TPV", "VALE TPV"}));
            EXPECT_EQ(tpv->itemIndex(), 2);
            c.AcModificar->trigger();
            // Choosing index 1 and accepting stores 1, which is checked as committed once the
            // window has closed.
            tpv->setItemIndex(1);
            c.BAceptar->click();
            EXPECT_FALSE(c.Editando());
        }
        // The accounting data sit in two sub-tabs, with the sales level-3 account on the first and
        // the purchase one on the second. The supplier account field must not appear on the sales
        // tab.
        auto *sub = c.findChild<QTabWidget *>("PCDatosContables");
        EXPECT_TRUE(sub);
        if (sub) {
            EXPECT_EQ(sub->count(), 2);
            EXPECT_EQ(sub->tabText(0), "Ventas");
            EXPECT_EQ(sub->tabText(1), "Compras");
            EXPECT_TRUE(sub->widget(0)->findChild<QWidget *>("DBVENTASNIVEL3"));
            EXPECT_TRUE(sub->widget(1)->findChild<QWidget *>("DBCOMPRASNIVEL3"));
            EXPECT_FALSE(sub->widget(0)->findChild<QWidget *>("DBPROVEEDORNIVEL3"));
        }
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(comprometido("SELECT EFECTIVOTICKET FROM TFORMAPAGO WHERE CODIGO = 96").toInt(), 1);
}

// The series' colour is chosen with "..." and shown as a colour, never as the stored number: a
// double click on its panel paints it with the stored colour.
TEST_F(Ventanas, SeriesColourIsChosenAndShownInItsPanel)
{
    // PedirColor returns a replaceable function. It is swapped for one that always gives (200, 10,
    // 20) and put back after the window has closed.
    auto previo = TFRConfiguracionQVA::PedirColor();
    TFRConfiguracionQVA::PedirColor() = [](QWidget *, const QColor &) { return QColor(200, 10, 20); };
    QVariant serie;
    EXPECT_TRUE(abreDesde<TFRConfiguracionQVA>(&TFRPral25TPV::AcConfiguracion, [&](TFRConfiguracionQVA &c) {
        c.PageControl1->setCurrentIndex(1);   // series
        QApplication::processEvents();
        auto *numero = c.findChild<QWidget *>(QStringLiteral("DBOTROCOLOR"));
        // The raw number field DBOTROCOLOR exists but is hidden.
        EXPECT_TRUE(numero && !numero->isVisible());
        // The current series' code is kept so that the committed colour can be read back for this
        // row only.
        serie = dm->TSerie.fieldValue(QStringLiteral("CODIGO"));
        c.AcModificar->trigger();
        c.BColor->click();
        c.BAceptar->click();
        EXPECT_FALSE(c.Editando());
        // The palette is reset before the double click, so the colour seen afterwards has to come
        // from the stored value.
        c.PColor->setPalette(QPalette());
        QMouseEvent doble(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.PColor, &doble);
        EXPECT_EQ(c.PColor->palette().color(QPalette::Window), QColor(200, 10, 20));
        return int(QDialog::Accepted);
    }));
    TFRConfiguracionQVA::PedirColor() = previo;
    // The stored number is built as red | green << 8 | blue << 16, since << binds tighter than |:
    // 200 + 2560 + 1310720 = 1313480.
    EXPECT_EQ(comprometido("SELECT OTROCOLOR FROM TSERIE WHERE CODIGO = ?", {serie}).toInt(), 200 | 10 << 8 | 20 << 16);
}

// "Live Query": a select over one table can be edited in the grid and is written back in the
// explorer's transaction; a join stays read-only.
TEST_F(Ventanas, ExplorerLiveQueryEditsOneTable)
{
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (994, 'antes')");
    TFRConsultasSQLExplorer x;
    x.BAbrir->click();
    ASSERT_TRUE(x.Database1 && x.Database1->connected());
    auto *live = x.findChild<QCheckBox *>("CHLiveQuery");
    ASSERT_TRUE(live);
    struct Caso {
        bool live;
        const char *sql;
        bool editable;
    };
    // Without Live Query nothing is editable. With it, a single-table select with an alias is
    // editable, while a join is not. A missing table gives an error box, answered on the next
    // lines, and no editable query.
    for (const Caso &c : {Caso{false, "select * from tzona where codigo = 994", false},
                          Caso{true, "select * from tzona z where codigo = 994", true},
                          Caso{true, "select z.* from tzona z join tzona y on y.codigo = z.codigo where z.codigo = 994", false},
                          Caso{true, "select * from no_existe_tabla", false}}) {
        live->setChecked(c.live);
        x.MSql->setPlainText(QString::fromLatin1(c.sql));
        if (QString::fromLatin1(c.sql).contains("no_existe"))
            dialogos->answerBox(MsgBox::IdOk);
        x.BEjecutaSQL->click();
        EXPECT_EQ(x.QSQL && x.QSQL->canModify(), c.editable) << c.sql;
    }
    live->setChecked(true);
    x.MSql->setPlainText(QStringLiteral("select * from tzona where codigo = 994"));
    x.BEjecutaSQL->click();
    ASSERT_TRUE(x.QSQL && x.QSQL->active() && x.QSQL->canModify());
    // The edit is posted inside the explorer's transaction and becomes committed only through the
    // Yes given at closing.
    x.QSQL->edit();
    x.QSQL->setFieldValue(QStringLiteral("DESCRIPCION"), QStringLiteral("despues"));
    x.QSQL->post();
    dialogos->answerBox(MsgBox::IdYes);   // commit on closing
    dialogos->answerBox(MsgBox::IdOk);
    x.close();
    EXPECT_EQ(comprometido("SELECT DESCRIPCION FROM TZONA WHERE CODIGO = 994").toString(), QStringLiteral("despues"));
}

TEST_F(Ventanas, InstalmentsDialogRequiresAWholeInvoiceOnClose)
{
    // Starts from no instalments so that the percentages below add up from zero.
    sql("DELETE FROM TDETALLEFORMAPAGO");
    dm->TFormaPago.open();
    dm->TDtFormaPago.open();
    dm->TDtFormaPago.refresh();
    ASSERT_FALSE(dm->TFormaPago.isEmpty());
    const int fp = dm->TFormaPago.fieldValue(QStringLiteral("CODIGO")).toInt();
    // The dialog is built for the first payment method's code, with TDtFormaPago as the table that
    // receives the lines.
    TFRInsertaFormaPago d(nullptr, dm->TDtFormaPago, fp, true);
    d.ECuota->setText(QStringLiteral("60"));
    d.BAnadir->click();
    // 60 of 100 leaves 40, shown with a decimal comma.
    EXPECT_TRUE(d.LResta->text().contains(QStringLiteral("40,00")));
    // Leaving at 60% is refused with a box that names 100%, and the dialog is not accepted. Adding
    // the other 40 lets BSalir accept it.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("100%"));
    d.BSalir->click();
    EXPECT_TRUE(d.result() != QDialog::Accepted);
    d.ECuota->setText(QStringLiteral("40"));
    d.BAnadir->click();
    d.BSalir->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(Ventanas, WorkstationSettingsAreAllOrNothing)
{
    // Known values and the ini's bytes are taken first, so the checks can tell whether anything
    // was written.
    config->setDefaultCaja(3);
    config->setSmtpServerPort(25);
    const QByteArray antes = leeFichero(config->FicheroIni());
    {
        TFrConfiguracionLocal c;
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("DefaultCaja")))->setText(QStringLiteral("7"));
        // "25a" is not a valid port, and Ok is refused with a box that quotes the bad text.
        // DefaultCaja still reads 3, so nothing was saved while one box was invalid.
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpServerPort")))->setText(QStringLiteral("25a"));
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("25a"));
        c.BOk->click();
        EXPECT_TRUE(c.isVisible() || c.result() != QDialog::Accepted);
        EXPECT_EQ(config->DefaultCaja(), 3);   // nothing written before every box is valid
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpServerPort")))->setText(QStringLiteral("587"));
        // An authentication type of 2 is refused with the message that it must be 0 or 1, and the
        // port stays at 25.
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpAuthType")))->setText(QStringLiteral("2"));
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("autentificación debe ser 0 o 1"));
        c.BOk->click();
        EXPECT_EQ(config->SmtpServerPort(), 25);
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpAuthType")))->setText(QStringLiteral("1"));
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpUserPassword")))->setText(QStringLiteral("secreta"));
        c.BOk->click();
        // Only when every box is valid is the dialog accepted, and then all the values are written
        // together.
        EXPECT_EQ(c.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(config->DefaultCaja(), 7);
    EXPECT_EQ(config->SmtpServerPort(), 587);
    EXPECT_EQ(config->SmtpUserPassword(), QStringLiteral("secreta"));
    // The ini must change, yet it must not contain the password as it was typed.
    EXPECT_FALSE(leeFichero(config->FicheroIni()).contains("secreta"));
    EXPECT_NE(leeFichero(config->FicheroIni()), antes);
}

TEST_F(Ventanas, TheLanguageIsChosenByNameAndAppliesAtOnce)
{
    // Switching to Basque and back: the languages are offered by name in the window's language, the
    // setting keeps the dictionary's code, and the very next window speaks the chosen language.
    const struct {
        QStringList nombres;   // offered by the window the choice is made in
        const char *codigo, *titulo;
        const char *aviso;   // told in the new language: the main window changes at the next start
    } casos[] = {{{QStringLiteral("Castellano"), QStringLiteral("Euskera")}, "EUS", "Tokiko konfigurazioa",
                  "menu nagusia programa berriro abiarazten duzun hurrengoan aldatuko da"},
                 {{QStringLiteral("Gaztelania"), QStringLiteral("Euskara")}, "ESP", "Configuración Local",
                  "el menú principal cambiará la próxima vez que inicie el programa"}};
    // Spanish is installed for the first case, and the previous dictionary is put back at the end.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("ESP")));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        {
            TFrConfiguracionLocal c;
            auto *idioma = qobject_cast<QComboBox *>(c.Control(QStringLiteral("Idioma")));
            ASSERT_TRUE(idioma);
            QStringList nombres;
            for (int i = 0; i < idioma->count(); ++i)
                nombres << idioma->itemText(i);
            EXPECT_EQ(nombres, caso.nombres);
            // The choice is made by the dictionary code stored as item data. The names shown are
            // in the current language, so the second case lists them in Basque.
            idioma->setCurrentIndex(idioma->findData(QString::fromLatin1(caso.codigo)));
            // The box telling that the main window changes at the next start is expected in the
            // language just chosen.
            dialogos->answerBox(MsgBox::IdOk, QString::fromUtf8(caso.aviso));
            c.BOk->click();
            EXPECT_EQ(c.result(), int(QDialog::Accepted));
        }
        EXPECT_EQ(config->Idioma.AsString(), QString::fromLatin1(caso.codigo));
        EXPECT_EQ(TIdioma::instancia().Idioma(), QString::fromLatin1(caso.codigo));
        // A window built after the change must already have its title in the new language and
        // preselect the saved code.
        TFrConfiguracionLocal siguiente;
        siguiente.show();
        QApplication::processEvents();
        EXPECT_EQ(siguiente.windowTitle(), QString::fromUtf8(caso.titulo));
        EXPECT_EQ(qobject_cast<QComboBox *>(siguiente.Control(QStringLiteral("Idioma")))->currentData().toString(),
                  QString::fromLatin1(caso.codigo));
    }
    TIdioma::instalar(std::move(previo));
}

TEST_F(Ventanas, WorkstationSettingsCancelLeavesFilesAndRowAsTheyWere)
{
    config->setDefaultCaja(3);
    const QByteArray ini = leeFichero(config->FicheroIni());
    dm->TEmpresaEjercicio.open();
    const QVariant correo = dm->TEmpresaEjercicio.fieldValue(QStringLiteral("CORREOPEDIDOS"));
    {
        TFrConfiguracionLocal c;
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("DefaultCaja")))->setText(QStringLiteral("9"));
        // The address is taken through an input box opened by BCORREOPEDIDOS, and not by typing in
        // the field. This fills the row so that Cancel has something to undo.
        dialogos->answerInput(QStringLiteral("pedidos@tienda.eus"), true, QStringLiteral("E-MAIL"));
        c.findChild<QToolButton *>(QStringLiteral("BCORREOPEDIDOS"))->click();
        // The mail test goes through the mail sender with the values on screen.
        QVariantMap recibido;
        // ProbarCorreo is registered only for this window's life. The registration is dropped in
        // TearDown, and MailTestWithoutTheSenderSaysSo depends on that.
        TRegistroVentanas::RegistrarAccion(QStringLiteral("ProbarCorreo"), TRegistroVentanas::Propio(),
                                           [&](QWidget *, const QVariantMap &p) { recibido = p; });
        qobject_cast<QLineEdit *>(c.Control(QStringLiteral("SmtpServerName")))->setText(QStringLiteral("smtp.tienda.eus"));
        // BPrueba hands the action the on-screen values, including an edit that has not been
        // saved, together with a fixed subject.
        c.BPrueba->click();
        EXPECT_EQ(recibido.value(QStringLiteral("SmtpServerName")).toString(), QStringLiteral("smtp.tienda.eus"));
        EXPECT_EQ(recibido.value(QStringLiteral("asunto")).toString(), QStringLiteral("Prueba envío QV40"));
        c.BCancel->click();
    }
    // Cancel leaves the ini byte for byte as it was, restores the company row's address and leaves
    // no transaction open.
    EXPECT_EQ(leeFichero(config->FicheroIni()), ini);
    EXPECT_EQ(comprometido("SELECT CORREOPEDIDOS FROM TEMPRESA_EJERCICIO"), correo);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

// The TicketBAI files' folder is picked with "..." and opened with "Ficheros", the authority's
// page with its link; the order-notes address is asked for and checked, never typed in place.
TEST_F(Ventanas, TicketBaiFolderLinkAndNotesAddressAreChosenByTheirButtons)
{
    dm->TEmpresaEjercicio.open();
    const QVariant correoAntes = dm->TEmpresaEjercicio.fieldValue(QStringLiteral("CORREOPEDIDOS"));
    auto previo = TFrConfiguracionLocal::PedirCarpeta();
    // The folder picker returns a path with a trailing slash, and the field stores it without one.
    TFrConfiguracionLocal::PedirCarpeta() = [](QWidget *, const QString &) { return QStringLiteral("/srv/tbai/"); };
    {
        TFrConfiguracionLocal c;
        c.show();
        auto *carpeta = c.findChild<QToolButton *>(QStringLiteral("BRUTATBAI"));
        ASSERT_TRUE(carpeta && c.BFicherosTBAI && c.LEnlaceTBAI);
        carpeta->click();
        EXPECT_EQ(dm->TEmpresaEjercicio.fieldValue(QStringLiteral("RUTATBAI")).toString(), QStringLiteral("/srv/tbai"));
        c.BFicherosTBAI->click();
        // The link label reacts to a mouse release, so only the release is sent. The opener then
        // holds the folder as a local file URL first and the page second.
        QMouseEvent suelta(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.LEnlaceTBAI, &suelta);
        ASSERT_EQ(abridor.abiertos.size(), 2);
        EXPECT_EQ(abridor.abiertos.at(0), QUrl::fromLocalFile(QStringLiteral("/srv/tbai")));
        EXPECT_EQ(abridor.abiertos.at(1), QUrl(TFrConfiguracionLocal::PaginaTicketBAI()));

        auto *correo = qobject_cast<QLineEdit *>(c.Control(QStringLiteral("CORREOPEDIDOS")));
        ASSERT_TRUE(correo);
        EXPECT_TRUE(correo->isReadOnly());
        auto *pide = c.findChild<QToolButton *>(QStringLiteral("BCORREOPEDIDOS"));
        ASSERT_TRUE(pide);
        // An address without a dot after the @ is refused with a box and the row keeps its earlier
        // value. The valid address then fills the read-only field, and Ok commits it.
        dialogos->answerInput(QStringLiteral("pedidos@tienda"), true, QStringLiteral("E-MAIL"));
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Dirección de correo incorrecta"));
        pide->click();
        EXPECT_EQ(dm->TEmpresaEjercicio.fieldValue(QStringLiteral("CORREOPEDIDOS")), correoAntes);
        dialogos->answerInput(QStringLiteral("pedidos@tienda.eus"), true, QStringLiteral("E-MAIL"));
        pide->click();
        EXPECT_EQ(correo->text(), QStringLiteral("pedidos@tienda.eus"));
        c.BOk->click();
        EXPECT_EQ(c.result(), int(QDialog::Accepted));
    }
    TFrConfiguracionLocal::PedirCarpeta() = previo;
    EXPECT_EQ(comprometido("SELECT RUTATBAI FROM TEMPRESA_EJERCICIO").toString(), QStringLiteral("/srv/tbai"));
    EXPECT_EQ(comprometido("SELECT CORREOPEDIDOS FROM TEMPRESA_EJERCICIO").toString(), QStringLiteral("pedidos@tienda.eus"));
}

TEST_F(Ventanas, MailTestWithoutTheSenderSaysSo)
{
    TFrConfiguracionLocal c;
    // ProbarCorreo is not registered in this test, so BPrueba can only answer with the box that
    // says it is not available.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No disponible"));
    c.BPrueba->click();
    c.BCancel->click();
}

TEST(CorreoConfiguracion, AddressRule)
{
    // An empty address counts as valid. A missing local part, a domain starting or ending with a
    // dot, a missing @ or a domain without a dot all fail.
    for (const char *bien : {"", "a@b.es", "tienda@correo.tienda.eus"})
        EXPECT_TRUE(TFrConfiguracionLocal::CorreoValido(QString::fromLatin1(bien))) << bien;
    for (const char *mal : {"@b.es", "a@.es", "a@b.", "ab.es", "a@bes"})
        EXPECT_FALSE(TFrConfiguracionLocal::CorreoValido(QString::fromLatin1(mal))) << mal;
}

TEST_F(Ventanas, AboutBoxShowsTheDatabaseAndOpensTheLinks)
{
    EXPECT_TRUE(abreDesde<TFRAcercaDeQVA>(&TFRPral25TPV::AcAcercade, [&](TFRAcercaDeQVA &a) {
        // `ruta` is the fixture's database path, shown after "DB: ".
        EXPECT_EQ(a.LDB->text(), QStringLiteral("DB: ") + ruta);
        EXPECT_TRUE(a.Version->text().startsWith(QStringLiteral("Version ")));
        // Label4 is opened as a mail link, so the one URL passed to the opener has the mailto
        // scheme.
        a.AbreEnlace(a.Label4);
        return int(QDialog::Accepted);
    }));
    ASSERT_EQ(abridor.abiertos.size(), 1);
    EXPECT_EQ(abridor.abiertos.first().scheme(), QStringLiteral("mailto"));
}

namespace {
// The captions a user reads on a window (title, labels, buttons, frames, pages, actions), leaving
// out the objects that show data.
QStringList captions(QWidget &w, const QStringList &datos)
{
    // Only texts containing a letter are kept, and any text starting with '<' is skipped. The same
    // caption met twice is listed once.
    QStringList r;
    const auto toma = [&](const QString &t) {
        const QString s = t.trimmed();
        if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); }) && !s.startsWith(u'<'))
            r << s;
    };
    // An object counts as data when it, or any parent up to the window, has its name in `datos`,
    // so the children of a data table are skipped as well.
    const auto esDato = [&](const QObject *o) {
        for (; o && o != &w; o = o->parent())
            if (datos.contains(o->objectName()))
                return true;
        return false;
    };
    // Widgets and actions whose names start with "qt_" are left out in the loops below. Group box
    // titles and tab texts are taken as they are.
    toma(w.windowTitle());
    for (QLabel *l : w.findChildren<QLabel *>())
        if (!esDato(l) && !l->objectName().startsWith(QLatin1String("qt_")))
            toma(l->text());
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        if (!esDato(b) && !b->objectName().startsWith(QLatin1String("qt_")))
            toma(b->text());
    for (QGroupBox *g : w.findChildren<QGroupBox *>())
        toma(g->title());
    for (QTabWidget *t : w.findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            toma(t->tabText(i));
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->isSeparator() && !a->objectName().startsWith(QLatin1String("qt_")))
            toma(a->text());
    // The generators' descriptions are the program's words beside the engine's names.
    if (auto *g = w.findChild<QTableWidget *>(QStringLiteral("TGeneradores")))
        for (int f = 0; f < g->rowCount(); ++f)
            if (g->item(f, 1))
                toma(g->item(f, 1)->text());
    r.removeDuplicates();
    return r;
}
} // namespace

TEST_F(Ventanas, EveryCaptionHasItsBasqueRowAndIsShownTranslated)
{
    // These objects show values from the database, the file or the environment rather than fixed
    // wording, so their texts are not captions.
    const QStringList datos{"PTitulo", "LEstado", "lregistros", "LRecordCount1", "LRecordCount2", "LResta", "LDB", "Version",
                            "ProductName", "Label2", "Label3", "Label4", "Label5", "LVerificacion1", "LVerificacion2",
                            "LVerificacion3", "LVerificacion4", "TGeneradores", "TMapeo", "LBImpresoras", "EIdioma"};
    dm->TFormaPago.open();
    dm->TDtFormaPago.open();
    struct Ventana {
        const char *nombre;
        std::function<std::unique_ptr<QDialog>()> crear;
    };
    const QList<Ventana> ventanas{
        {"TFrImportacionDatos", [] { return std::make_unique<TFrImportacionDatos>(); }},
        {"TFRConsultasSQLExplorer", [] { return std::make_unique<TFRConsultasSQLExplorer>(); }},
        {"TFRMantenimiento", [this] { respondeClave(QStringLiteral("MAESTRA1")); return std::make_unique<TFRMantenimiento>(); }},
        {"TFRConfiguracionQVA", [] { return std::make_unique<TFRConfiguracionQVA>(); }},
        {"TFrConfiguracionLocal",
         [] {
             // On its generators' page, which lists them when shown.
             auto c = std::make_unique<TFrConfiguracionLocal>();
             for (int i = 0; i < c->PageControl1->count(); ++i)
                 if (c->PageControl1->widget(i)->findChild<QTableWidget *>(QStringLiteral("TGeneradores")))
                     c->PageControl1->setCurrentIndex(i);
             return c;
         }},
        {"TFRInsertaFormaPago", [this] { return std::make_unique<TFRInsertaFormaPago>(nullptr, dm->TDtFormaPago, 1, true); }},
        {"TFRErroresRecibos", [] { return std::make_unique<TFRErroresRecibos>(); }},
        {"TFRDialogoPass", [] { return std::make_unique<TFRDialogoPass>(); }},
        {"TFRAcercaDeQVA", [] { return std::make_unique<TFRAcercaDeQVA>(); }},
        {"TFrSeleccionarImpresora", [] { return std::make_unique<TFrSeleccionarImpresora>(); }},
    };
    const TIdioma eus(QStringLiteral("EUS"));
    for (const Ventana &v : ventanas) {
        SCOPED_TRACE(v.nombre);
        QStringList es, eu;
        {
            auto w = v.crear();
            es = captions(*w, datos);
            // Set before the window is destroyed, so the window does not close as accepted.
            w->setResult(QDialog::Rejected);
        }
        QStringList sinFila;
        // Every Spanish caption needs a row in the Basque dictionary.
        for (const QString &c : es)
            if (!eus.TieneEtiqueta(c))
                sinFila << c;
        EXPECT_TRUE(sinFila.isEmpty()) << "sin fila: " << sinFila.join(QStringLiteral(" | ")).toStdString();
        // The windows are then rebuilt with Basque installed. A caption that the dictionary
        // translates to a different text but that still appears word for word was left
        // untranslated.
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
        {
            auto w = v.crear();
            eu = captions(*w, datos);
        }
        TIdioma::instalar(std::move(previo));
        QStringList sinTraducir;
        for (const QString &c : es)
            if (eus.BuscarDiccionario(c) != c && eu.contains(c))
                sinTraducir << c;
        EXPECT_TRUE(sinTraducir.isEmpty()) << "en castellano en euskera: " << sinTraducir.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(Ventanas, ImportProfilesAreSavedAndLoadedBack)
{
    // The profiles file is removed so that the only profile found later is the one saved here.
    QFile::remove(TFrImportacionDatos::FicheroPerfiles());
    const QString csv = tmp.filePath(QStringLiteral("sin_titulos.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A single line with three columns. With titles off, this line is imported as data.
    f.write("x;y;Norte\n");
    f.close();
    auto fila = [](TFrImportacionDatos &v, const QString &columna) -> QComboBox * {
        for (int r = 0; r < v.TMapeo->rowCount(); ++r)
            if (v.TMapeo->item(r, 0)->text() == columna)
                return qobject_cast<QComboBox *>(v.TMapeo->cellWidget(r, 1));
        return nullptr;
    };
    {
        TFrImportacionDatos v;
        v.ETablaManual->setText(QStringLiteral("TZONA"));
        v.AcAbrirDestino->trigger();
        v.CBCodificacion->setCurrentIndex(1);
        v.CBModo->setCurrentIndex(1);
        v.CHTitulos->setChecked(false);
        v.EFichero->setText(csv);
        v.PreparaFichero();
        ASSERT_TRUE(fila(v, QStringLiteral("DESCRIPCION")) && fila(v, QStringLiteral("CODIGO")));
        // Index 0 of a mapping list is not a file column, which is why the file's third column
        // sits at index 3.
        fila(v, QStringLiteral("CODIGO"))->setCurrentIndex(0);
        fila(v, QStringLiteral("DESCRIPCION"))->setCurrentIndex(3);   // the file's third column
        v.GuardaPerfil(QStringLiteral("zonas"));
        v.close();
    }
    // A new window lists the saved profile. Loading it and then preparing the file brings back the
    // encoding, the mode, the titles flag, the target table and both column choices.
    TFrImportacionDatos v;
    ASSERT_GE(v.CBPerfil->findText(QStringLiteral("zonas")), 0);
    v.EFichero->setText(csv);
    v.CargaPerfil(QStringLiteral("zonas"));
    v.PreparaFichero();
    EXPECT_EQ(v.CBCodificacion->currentIndex(), 1);
    EXPECT_EQ(v.CBModo->currentIndex(), 1);
    EXPECT_FALSE(v.CHTitulos->isChecked());
    EXPECT_EQ(v.TDestino->sqlText(), QStringLiteral("SELECT * FROM TZONA"));
    EXPECT_EQ(fila(v, QStringLiteral("DESCRIPCION"))->currentIndex(), 3);
    EXPECT_EQ(fila(v, QStringLiteral("CODIGO"))->currentIndex(), 0);
    v.close();
}

TEST_F(Ventanas, PdfFolderPickerFillsTheRowAndCancelUndoesIt)
{
    dm->TEmpresaEjercicio.open();
    const QVariant antes = dm->TEmpresaEjercicio.fieldValue(QStringLiteral("RUTAPDF_FACTURA"));
    auto previo = TFrConfiguracionLocal::PedirCarpeta();
    // The picker's trailing slash is dropped when RUTAPDF_FACTURA is filled in. Cancel then brings
    // back the earlier committed value.
    TFrConfiguracionLocal::PedirCarpeta() = [](QWidget *, const QString &) { return QStringLiteral("/srv/facturas/"); };
    {
        TFrConfiguracionLocal c;
        auto *b = c.findChild<QToolButton *>(QStringLiteral("BRUTAPDF_FACTURA"));
        ASSERT_TRUE(b);
        b->click();
        EXPECT_EQ(dm->TEmpresaEjercicio.fieldValue(QStringLiteral("RUTAPDF_FACTURA")).toString(), QStringLiteral("/srv/facturas"));
        c.BCancel->click();
    }
    TFrConfiguracionLocal::PedirCarpeta() = previo;
    EXPECT_EQ(comprometido("SELECT RUTAPDF_FACTURA FROM TEMPRESA_EJERCICIO"), antes);
}
