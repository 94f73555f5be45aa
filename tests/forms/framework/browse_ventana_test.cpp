// The list window as the user meets it: permission checked before it shows, printing through the
// report work's routine, the master-detail filter of a query list, reactivation, search mode.
#include "browse_fixture.h"

#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QPushButton>
#include <algorithm>

namespace {

class VentanaBrowse : public BrowseTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BrowseTest::SetUp());
        for (int z : {1, 2})
            sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (?, ?)", {z, QString("ZONA %1").arg(z)});
        const QList<std::tuple<int, const char *, int>> clientes = {{11, "UNO", 1}, {12, "DOS", 1}, {13, "TRES", 2}};
        for (const auto &[c, n, z] : clientes)
            sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_ZONA, BAJA, CREDITOYCAUCION) VALUES (?, ?, ?, 0, 0)", {c, n, z});
    }
    std::unique_ptr<TTFRBrowseQuery> lista()
    {
        auto b = std::make_unique<TTFRBrowseQuery>(nullptr, nullptr, &dm->TCliente);
        b->setSQL({"SELECT A.CODIGO, A.RAZONSOCIAL, A.C_ZONA FROM TCLIENTE A", "WHERE 1=1", "ORDER BY A.CODIGO"});
        b->UsarEsteNombreDeFormulario = "FRBClientesAz";
        b->TieneFiltroMD = true;
        b->FiltroMasterDetail->Add(&dm->TZona, "CODIGO", "DESCRIPCION", "C_ZONA", "Zonas", "A.C_ZONA");
        return b;
    }
};

TEST_F(VentanaBrowse, RefusedPermissionIsShownBeforeTheWindow)
{
    dm->usuario = QStringLiteral("DEPENDIENTA");
    dm->password = QStringLiteral("x");
    // No dialog is queued: showing the list would be an unexpected dialog.
    EXPECT_EQ(mensaje([&] { GestionAgentes(nullptr, false); }),
              "No se ha encontrado el Formulario \"FRBAgentes\" en la lista de Formularios");
}

TEST_F(VentanaBrowse, PrintingCallsTheReportWorkOrSaysItIsNotThere)
{
    auto b = lista();
    b->show();
    ASSERT_TRUE(b->AcImprimir->isEnabled());
    dialogos->answerBox(MsgBox::IdOk, "No disponible en esta versión");
    b->AcImprimir->trigger();
    QVariantMap recibido;
    TRegistroVentanas::RegistrarAccion("TFRImpresosDeForm.Ver", TRegistroVentanas::Propio(), [&](QWidget *, const QVariantMap &p) { recibido = p; });
    b->AcImprimir->trigger();
    TRegistroVentanas::Quitar("TFRImpresosDeForm.Ver");
    const QVariantMap op = recibido.value("opciones").toMap();
    EXPECT_EQ(op.value("CampoCodigo"), "CODIGO");
    EXPECT_EQ(op.value("ParametroCampoCodigoFicha"), "codigo");
    EXPECT_EQ(op.value("UsarEsteNombreDeFormulario"), "FRBClientesAz");
    EXPECT_EQ(recibido.value("desdeFicha"), false);
    EXPECT_EQ(recibido.value("sql").toStringList(), b->QDatos->sql());
    EXPECT_EQ(recibido.value("lineaMD"), 0);
}

// Two lists each keep their own master-detail condition for printing; switching it off gives the
// SQL back.
TEST_F(VentanaBrowse, MasterDetailFilterBelongsToItsList)
{
    auto a = lista();
    auto b = lista();
    a->show();
    b->show();
    const QStringList antes = a->QDatos->sql();
    dm->TZona.open();
    ASSERT_TRUE(dm->TZona.locate("CODIGO", 1));
    a->AcFiltroMD->trigger();
    EXPECT_EQ(a->QDatos->rowCount(), 2);
    EXPECT_EQ(a->QDatos->sql().at(2), "AND A.C_ZONA = :CODIGO");
    ASSERT_TRUE(dm->TZona.locate("CODIGO", 2));   // the list follows the master
    EXPECT_EQ(a->QDatos->rowCount(), 1);
    QVariantMap pa, pb;
    TRegistroVentanas::RegistrarAccion("TFRImpresosDeForm.Ver", TRegistroVentanas::Propio(), [&](QWidget *o, const QVariantMap &p) {
        (o == a.get() ? pa : pb) = p;
    });
    a->AcImprimir->trigger();
    b->AcImprimir->trigger();
    TRegistroVentanas::Quitar("TFRImpresosDeForm.Ver");
    EXPECT_EQ(pa.value("lineaMD"), 2);
    EXPECT_EQ(pa.value("prefijoMD"), "AND A.C_ZONA = ");
    EXPECT_EQ(pa.value("valorMasterMD"), 2);
    EXPECT_EQ(pb.value("lineaMD"), 0);
    EXPECT_EQ(pb.value("prefijoMD"), QString());
    a->AcFiltroMD->trigger();
    EXPECT_EQ(a->QDatos->sql(), antes);
    EXPECT_EQ(a->QDatos->rowCount(), 3);
    EXPECT_FALSE(a->FiltroMasterDetail->Aplicado());
}

// Enter in a master search edit finds the master row and orders the master grid by that field.
TEST_F(VentanaBrowse, MasterSearchOrdersTheMasterByTheFieldSearched)
{
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (3, 'ARRASATE')");
    auto b = lista();
    b->show();
    dm->TZona.open();
    b->AcFiltroMD->trigger();
    const struct {
        QLineEdit *TTFRBrowse::*edit;
        const char *texto, *orden;
        int codigo;
    } casos[] = {{&TTFRBrowse::EBusquedaAdicional1, "arra", "DESCRIPCION", 3}, {&TTFRBrowse::EBusquedaClave1, "2", "CODIGO", 2}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.orden);
        QLineEdit *e = (*b).*c.edit;
        ASSERT_TRUE(e->isEnabled());
        e->setFocus();
        e->setText(QString::fromLatin1(c.texto));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
        EXPECT_EQ(dm->TZona.indexFieldNames(), QString::fromLatin1(c.orden));
        EXPECT_EQ(dm->TZona.fieldValue("CODIGO").toInt(), c.codigo);
        QStringList orden;
        for (dm->TZona.first(); !dm->TZona.eof(); dm->TZona.next())
            orden << dm->TZona.fieldValue(QString::fromLatin1(c.orden)).toString();
        QStringList ordenada = orden;
        std::sort(ordenada.begin(), ordenada.end(), [&](const QString &x, const QString &y) {
            return QLatin1String(c.orden) == QLatin1String("CODIGO") ? x.toInt() < y.toInt() : x < y;
        });
        EXPECT_EQ(orden, ordenada);
    }
}

TEST_F(VentanaBrowse, ReactivationRebuildsTheQuickFilterListAndItsDefault)
{
    sql("EXECUTE PROCEDURE PINSERTARFORMULARIO 'FRBClientesAz', 'Clientes'");
    sql("UPDATE TFORMULARIO SET CAMPOFILTRODEFECTO = 1 WHERE UPPER(NOMBREINTERNO) = 'FRBCLIENTESAZ'");
    auto b = lista();
    b->show();
    QStringList items;
    for (int i = 0; i < b->CBFiltroRS->count(); ++i)
        items << b->CBFiltroRS->itemText(i);
    // The fields by their captions, never their column names.
    EXPECT_EQ(items, (QStringList{"Código", "Razón social", "Zona"}));
    EXPECT_EQ(b->CBFiltroRS->currentIndex(), 1);
    b->CBFiltroRS->setCurrentIndex(2);
    b->FormActivate();   // a record form or dialog closed
    QStringList otra;
    for (int i = 0; i < b->CBFiltroRS->count(); ++i)
        otra << b->CBFiltroRS->itemText(i);
    EXPECT_EQ(otra, items);
    EXPECT_EQ(b->CBFiltroRS->currentIndex(), 1);
}

TEST_F(VentanaBrowse, SearchModeEnterChoosesAndTheRealTableFollows)
{
    auto b = lista();
    b->setModoBusqueda(true);
    b->show();
    EXPECT_TRUE(b->PanelBusqueda->isVisible());
    ASSERT_TRUE(b->QDatos->locate("CODIGO", 12));
    QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b->DBGDatos, &k);
    EXPECT_EQ(b->result(), QDialog::Accepted);
    EXPECT_EQ(dm->TCliente.fieldValue("CODIGO").toInt(), 12);
}

// The keyboard and mouse of the filter panel: Down drops the closed field list, a double click folds
// the quick-filter group and unfolds it again, and the interval shortcuts wait for "Periodo".
TEST_F(VentanaBrowse, FilterPanelKeysFoldingAndIntervalShortcuts)
{
    auto b = lista();
    b->TieneFiltrosFecha = true;
    b->show();
    b->CBFiltroRS->setFocus();
    const int antes = b->CBFiltroRS->currentIndex();
    QKeyEvent abajo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(b->CBFiltroRS, &abajo);
    EXPECT_TRUE(b->CBFiltroRS->view()->isVisible());
    EXPECT_EQ(b->CBFiltroRS->currentIndex(), antes);
    b->CBFiltroRS->hidePopup();

    auto *grupo = b->findChild<QGroupBox *>("GBFiltrar");
    ASSERT_TRUE(grupo);
    auto doble = [&](int alto) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grupo, &e);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000 && grupo->maximumHeight() != alto)
            QApplication::processEvents();
        return grupo->maximumHeight();
    };
    EXPECT_EQ(doble(15), 15);
    EXPECT_EQ(doble(QWIDGETSIZE_MAX), QWIDGETSIZE_MAX);

    EXPECT_FALSE(b->CBPorPeriodo->isChecked());
    for (QAction *a : b->PMFecha->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    b->CBPorPeriodo->setChecked(true);
    for (QAction *a : b->PMFecha->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    b->CBPorPeriodo->setChecked(false);
}

// The floating help shows below the control it is about, and a click on it hides it.
TEST_F(VentanaBrowse, QuickReferenceHidesOnAClick)
{
    auto b = lista();
    b->show();
    b->QuickReference(b->EFiltroRS, QStringLiteral("Escriba parte del nombre"));
    auto *panel = b->findChild<QLabel *>(QStringLiteral("PFlotante"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), b->EFiltroRS->mapTo(b.get(), QPoint(8, b->EFiltroRS->height() + 4)));
    QMouseEvent clic(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &clic);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(VentanaBrowse, EmptyListDisablesRowActions)
{
    auto b = std::make_unique<TTFRBrowseTable>(nullptr, &dm->TAgente);
    b->TformDeDatos = kFicha;
    b->UsarEsteNombreDeFormulario = "FRBAgentes";
    b->show();
    ASSERT_EQ(dm->TAgente.rowCount(), 0);
    EXPECT_TRUE(b->AcAlta->isEnabled());
    for (QAction *a : {b->AcModificacion, b->AcVer, b->AcBorrar, b->AcImprimir})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    b->BBTOk->click();   // unfiltering at close changes nothing
    EXPECT_FALSE(dm->TAgente.filtered());
}

} // namespace

namespace {

TEST_F(VentanaBrowse, MasterDetailFilterOfATableList)
{
    TTFRBrowseTable b(nullptr, &dm->TCliente);
    b.UsarEsteNombreDeFormulario = "FRBClientesAz";
    b.TieneFiltroMD = true;
    b.FiltroMasterDetail->Add(&dm->TZona, "CODIGO", "DESCRIPCION", "C_ZONA");
    b.show();
    dm->TZona.open();
    ASSERT_TRUE(dm->TZona.locate("CODIGO", 2));
    b.AcFiltroMD->trigger();
    EXPECT_EQ(dm->TCliente.rowCount(), 1);
    EXPECT_EQ(dm->TCliente.fieldValue("CODIGO").toInt(), 13);
    EXPECT_FALSE(b.CBTablasMaster->isEnabled());
    b.AcFiltroMD->trigger();
    EXPECT_EQ(dm->TCliente.rowCount(), 3);
    EXPECT_TRUE(b.CBTablasMaster->isEnabled());
}

} // namespace
