// The party windows through the real classes: opened by name offscreen, the twin customer and
// supplier kept equal in one transaction, the code give-back of the small tables.
#include "terceros_fixture.h"
#include "SuperUsuario.h"

#include "masters/parties/TFRCDatosClienteAZ.h"
#include "masters/parties/TFRCDatosProveedorQVA.h"
#include "masters/parties/TFrActualizarAgentePedidoCliente.h"
#include "masters/parties/TPanelGemelo.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

class Ventanas : public TercerosTest
{
protected:
    // The base SetUp runs under ASSERT_NO_FATAL_FAILURE, so a failed base setup stops this SetUp
    // before any data set is opened on a broken fixture.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TercerosTest::SetUp());
        // These six data sets are opened for every test in this fixture. Tables tied to one
        // window, such as customers, suppliers, banks or sections, are opened by each test itself
        // after it inserts its rows.
        for (DataSet *t : std::initializer_list<DataSet *>{&dm->TFormaPago, &dm->TIva, &dm->TZona, &dm->TAgenteCompra,
                                                           &dm->TBIC, &dm->TAgente})
            abre(*t);
    }
    // Links customer c and supplier p both ways: each row gets its flag and the other's code. For
    // example, gemelos(10, 20) leaves TCLIENTE 10 with ESPROVEEDOR=1 and C_PROVEEDOR=20, and
    // TPROVEEDOR 20 with ESCLIENTE=1 and C_CLIENTE=10. Both data sets are reopened last so they
    // see the rows written by plain SQL.
    void gemelos(int c, int p)
    {
        cliente(c, "CLIENTE");
        proveedor(p, "PROVEEDOR");
        sql("UPDATE TCLIENTE SET ESPROVEEDOR = 1, C_PROVEEDOR = ? WHERE CODIGO = ?", {p, c});
        sql("UPDATE TPROVEEDOR SET ESCLIENTE = 1, C_CLIENTE = ? WHERE CODIGO = ?", {c, p});
        abre(dm->TCliente);
        abre(dm->TProveedores);
    }
    // Only the code is a bound parameter. Column and table are pasted into the text with arg, so
    // callers must pass plain identifiers. The tests use this to check what OK or Cancel left
    // stored.
    QVariant comprometidoEn(const char *tabla, const char *campo, int codigo)
    {
        return comprometido(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(campo, tabla), {codigo});
    }
};

// One row is inserted in each master first, so every form in the list has a record to show.
TEST_F(Ventanas, EveryRegisteredWindowOpensOffscreen)
{
    cliente(10, "UNO");
    proveedor(20, "DOS");
    agente(1, "ANA");
    sql("INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (1, 'PROPIO')");
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (1, 'NORTE')");
    sql("INSERT INTO TSECCION (CODIGO, DESCRIPCION) VALUES (1, 'SECCION')");
    sql("INSERT INTO TCENTROPESAJE (CODIGO, DESCRIPCION) VALUES (1, 'CENTRO')");
    // Pairs each registered window name with the data set it works on. Several names share
    // TCliente or TAgente.
    const struct
    {
        const char *nombre;
        DataSet *tabla;
    } ventanas[] = {{"TFRCDatosClienteAZ", &dm->TCliente},     {"TFrDatosClienteAltaRapida", &dm->TCliente},
                    {"TFRCDatosProveedorQVA", &dm->TProveedores}, {"TFRCDatosAgente", &dm->TAgente},
                    {"TFRCDatosBanco", &dm->TBanco},            {"TFRCDZona", &dm->TZona},
                    {"TFRCDSeccion", &dm->TSeccion},            {"TFRDatosCentroPesaje", &dm->TAgenteCompra},
                    {"TFRArticuloCliente", &dm->TCliente},      {"TFrActualizarAgentePedidoCliente", &dm->TAgente}};
    // Each data set is reopened inside the loop, after the inserts and before its window is
    // created. Disponible is asserted first, so an unregistered name stops the test with that name
    // in the message before CrearVentana is called.
    for (const auto &v : ventanas) {
        abre(*v.tabla);
        ASSERT_TRUE(TRegistroVentanas::Disponible(v.nombre)) << v.nombre;
        auto w = TRegistroVentanas::CrearVentana(v.nombre, nullptr);
        w->show();
        EXPECT_TRUE(w->isVisible()) << v.nombre;
        // The window's object name must equal the registered name exactly.
        EXPECT_EQ(w->objectName(), QString::fromLatin1(v.nombre));
        w->reject();
    }
}

// Opening a form over a freshly inserted row draws one generator value. Cancelling gives it back
// only for zone and section. Worked case: if antes is 5, it is 6 once the window exists, and after
// reject it is 5 for GC_ZONA and GC_SECCION but stays 6 for GC_CENTROPESAJE.
TEST_F(Ventanas, CancelledNewZoneAndSectionGiveTheirCodeBackAPurchaseAgentDoesNot)
{
    const struct
    {
        const char *ventana, *generador;
        DataSet *tabla;
        bool devuelve;
    } casos[] = {{"TFRCDZona", "GC_ZONA", &dm->TZona, true},
                 {"TFRCDSeccion", "GC_SECCION", &dm->TSeccion, true},
                 {"TFRDatosCentroPesaje", "GC_CENTROPESAJE", &dm->TAgenteCompra, false}};
    for (const auto &c : casos) {
        abre(*c.tabla);
        const int antes = generador(c.generador);
        c.tabla->insert();
        auto w = TRegistroVentanas::CrearVentana(c.ventana, nullptr);
        // This check comes after both the insert and the window creation, so it only fixes that
        // the value is taken by the time the form exists.
        EXPECT_EQ(generador(c.generador), antes + 1) << c.ventana;
        w->reject();
        EXPECT_EQ(generador(c.generador), c.devuelve ? antes : antes + 1) << c.ventana;
    }
}

// DATOSIGUALES gates the fiscal group, seen here through RAZONSOCIAL. DATOSBANCARIOSIGUALES gates
// the bank group, seen through NOMBREBANCO and the flag itself. The four cases cover both sides
// with each group on or off.
TEST_F(Ventanas, AcceptingEitherSideCopiesTheFlaggedGroupsToTheTwin)
{
    const struct
    {
        LadoGemelo lado;
        int fiscales, bancarios;
    } casos[] = {{LadoGemelo::Cliente, 1, 1}, {LadoGemelo::Cliente, 1, 0}, {LadoGemelo::Proveedor, 1, 0},
                 {LadoGemelo::Proveedor, 0, 1}};
    int n = 0;
    for (const auto &c : casos) {
        // Rows from earlier cases stay in the database, so each case uses fresh codes. The first
        // case uses 100/200, the second 101/201, and so on.
        const int cli = 100 + n, pro = 200 + n;
        ++n;
        gemelos(cli, pro);
        const bool desdeCliente = c.lado == LadoGemelo::Cliente;
        // The cast gives both branches of ?: the common type DataSet&; without it the two data set
        // types would not combine.
        DataSet &propia = desdeCliente ? static_cast<DataSet &>(dm->TCliente) : dm->TProveedores;
        ASSERT_TRUE(propia.locate("CODIGO", desdeCliente ? cli : pro));
        propia.edit();
        // The window is created while the record is in edit. The field values are written
        // afterwards, straight into the data set.
        std::unique_ptr<QDialog> w = TRegistroVentanas::CrearVentana(desdeCliente ? "TFRCDatosClienteAZ" : "TFRCDatosProveedorQVA", nullptr);
        propia["DATOSIGUALES"].setValue(c.fiscales);
        propia["DATOSBANCARIOSIGUALES"].setValue(c.bancarios);
        propia["RAZONSOCIAL"].setValue("NUEVO NOMBRE");
        propia["NOMBREBANCO"].setValue("NUEVO BANCO");
        w->accept();
        ASSERT_EQ(w->result(), QDialog::Accepted) << n;
        const char *gemela = desdeCliente ? "TPROVEEDOR" : "TCLIENTE";
        const int codigo = desdeCliente ? pro : cli;
        // Without the fiscal copy, the twin keeps the name gemelos gave it: "PROVEEDOR" for a
        // supplier twin and "CLIENTE" for a customer twin. Without the bank copy, NOMBREBANCO is
        // expected to read back as an empty string.
        EXPECT_EQ(comprometidoEn(gemela, "RAZONSOCIAL", codigo).toString(), c.fiscales ? "NUEVO NOMBRE" : (desdeCliente ? "PROVEEDOR" : "CLIENTE")) << n;
        EXPECT_EQ(comprometidoEn(gemela, "NOMBREBANCO", codigo).toString(), c.bancarios ? "NUEVO BANCO" : "") << n;
        // The twin's flag must end equal to the value set on the edited side, whether 0 or 1.
        EXPECT_EQ(comprometidoEn(gemela, "DATOSBANCARIOSIGUALES", codigo).toInt(), c.bancarios) << n;
    }
}

// Pointing customer 10 at supplier 99, which does not exist, makes the twin copy fail on OK. The
// form must stay open and nothing may be stored, neither on OK nor after Cancel.
TEST_F(Ventanas, TwinThatCannotBeCopiedLeavesBothRowsAsTheyWere)
{
    gemelos(10, 20);
    // TCliente is reopened because the link was changed by plain SQL after gemelos opened it.
    sql("UPDATE TCLIENTE SET C_PROVEEDOR = 99 WHERE CODIGO = 10");
    abre(dm->TCliente);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 10));
    dm->TCliente.edit();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    dm->TCliente["RAZONSOCIAL"].setValue("CAMBIADO");
    // The answer is queued before accept and matched on the message text, trailing space included.
    // OK on this box is expected to keep the form open.
    dialogos->answerBox(MsgBox::IdOk, "No se ha podido localizar el Proveedor 99 ");
    w->accept();
    EXPECT_NE(w->result(), QDialog::Accepted);   // the form stays open
    EXPECT_EQ(comprometidoEn("TCLIENTE", "RAZONSOCIAL", 10).toString(), "CLIENTE");
    w->reject();
    // Read with valor instead of comprometido: after Cancel the row still holds the name gemelos
    // gave it.
    EXPECT_EQ(valor("SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = 10").toString(), "CLIENTE");
}

// Customer 500 has no supplier yet. Creating the twin from the customer's form must give the new
// supplier the same code, 500, and link both rows on OK. The supplier generator must then never
// hand out 500 again.
TEST_F(Ventanas, NewTwinSupplierTakesTheCustomersFreeCodeAndTheGeneratorSkipsIt)
{
    cliente(500, "GEMELO");
    abre(dm->TCliente);
    abre(dm->TProveedores);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 500));
    dm->TCliente.edit();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    // The cast relies on the registry building this class for the name "TFRCDatosClienteAZ".
    auto *f = static_cast<TFRCDatosClienteAZ *>(w.get());
    dm->TCliente["ESPROVEEDOR"].setValue(1);
    // ActualizarEstado is called by hand after the field change so the button states are worked
    // out again before they are checked.
    f->ActualizarEstado();
    EXPECT_FALSE(f->BBTOk->isEnabled());   // ticked and not linked yet
    // AcNuevo is only checked after the supplier tab is made current.
    f->PageControl1->setCurrentWidget(f->TSProveedor);
    ASSERT_TRUE(f->PanelGemelo->AcNuevo->isEnabled());
    // The handler answers the next TFRCDatosProveedorQVA that is shown. It checks that the nested
    // supplier form has RefCircular set, then accepts it and returns the result to the caller.
    dialogos->answerDialog(
        [](QDialog &d) {
            EXPECT_TRUE(static_cast<TFRCDatosProveedorQVA &>(d).RefCircular);
            d.done(QDialog::Accepted);
            return d.result();
        },
        "TFRCDatosProveedorQVA");
    f->PanelGemelo->AcNuevoExecute();
    f->ActualizarEstado();
    // The nested form is accepted with the customer's own code, so the link reads 500 even before
    // OK.
    EXPECT_EQ(dm->TCliente["C_PROVEEDOR"].asInteger(), 500);
    EXPECT_TRUE(f->BBTOk->isEnabled());
    w->accept();
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(comprometidoEn("TPROVEEDOR", "RAZONSOCIAL", 500).toString(), "GEMELO");
    EXPECT_EQ(comprometidoEn("TPROVEEDOR", "C_CLIENTE", 500).toInt(), 500);
    EXPECT_EQ(comprometidoEn("TCLIENTE", "C_PROVEEDOR", 500).toInt(), 500);

    // With the generator at 499, the next value drawn would be 500, the code the twin already
    // took. The insert below must land on some other code.
    sql("SET GENERATOR GC_PROVEEDOR TO 499");
    dm->TProveedores.insert();
    EXPECT_NE(dm->TProveedores["CODIGO"].asInteger(), 500);
    // Cancelling drops the pending insert so no half-made supplier stays in the data set.
    dm->TProveedores.cancel();
}

// The service is used directly, without a window. It takes both data sets, and for the customer
// side it writes C_PROVEEDOR of the current customer.
TEST_F(Ventanas, TwinCodeTypedByHandMustExist)
{
    gemelos(10, 20);
    proveedor(21, "OTRO");
    abre(dm->TProveedores);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 10));
    TServicioGemelos s(dm->TCliente, dm->TProveedores);
    // Text that is not a number is refused with its own message, and the link does not change.
    EXPECT_EQ(error([&] { s.CambiarCodigo(LadoGemelo::Cliente, "abc"); }), "El código abc no es un número válido");
    // A supplier code that does not exist is refused, and the check on the next line shows the
    // link stays at 20.
    EXPECT_EQ(error([&] { s.CambiarCodigo(LadoGemelo::Cliente, "99"); }), "No se ha podido localizar el Proveedor 99 ");
    EXPECT_EQ(dm->TCliente["C_PROVEEDOR"].asInteger(), 20);
    // Spaces around the number are accepted: " 21 " links supplier 21, which was created and
    // reopened above.
    s.CambiarCodigo(LadoGemelo::Cliente, " 21 ");
    EXPECT_EQ(dm->TCliente["C_PROVEEDOR"].asInteger(), 21);
    dm->TCliente.cancel();
}

// The supplier is located but never put in edit, so the form opens only to view. It still shows
// the customer tab, because ESCLIENTE is set, with code 57 read-only and all four twin actions
// disabled.
TEST_F(Ventanas, SupplierViewedOnlyCannotTouchItsTwin)
{
    gemelos(57, 20);
    ASSERT_TRUE(dm->TProveedores.locate("CODIGO", 20));
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosProveedorQVA", nullptr);
    auto *f = static_cast<TFRCDatosProveedorQVA *>(w.get());
    EXPECT_TRUE(f->PageControl1->isTabVisible(f->PageControl1->indexOf(f->TSCliente)));
    f->PageControl1->setCurrentWidget(f->TSCliente);
    EXPECT_EQ(f->PanelGemelo->DBECodigoGemelo->text(), "57");
    EXPECT_TRUE(f->PanelGemelo->DBECodigoGemelo->isReadOnly());
    for (QPushButton *b : {f->PanelGemelo->AcNuevo, f->PanelGemelo->AcModificar, f->PanelGemelo->AcVer, f->PanelGemelo->AcBorrar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    w->reject();

    // a supplier not marked as customer shows no customer tab
    proveedor(30, "SOLO");
    // TProveedores is reopened so it sees supplier 30, which was inserted after gemelos opened it.
    abre(dm->TProveedores);
    ASSERT_TRUE(dm->TProveedores.locate("CODIGO", 30));
    auto w2 = TRegistroVentanas::CrearVentana("TFRCDatosProveedorQVA", nullptr);
    auto *f2 = static_cast<TFRCDatosProveedorQVA *>(w2.get());
    EXPECT_FALSE(f2->PageControl1->isTabVisible(f2->PageControl1->indexOf(f2->TSCliente)));
}

// Unticking ESPROVEEDOR asks for confirmation. Cancel puts the flag back to 1 and keeps link 20.
// OK clears the link now, and on accept it also clears C_CLIENTE and ESCLIENTE on the supplier and
// stores ESPROVEEDOR 0.
TEST_F(Ventanas, UntickingIsSupplierCancelKeepsTheLinkOkDropsItOnBothRows)
{
    gemelos(10, 20);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 10));
    dm->TCliente.edit();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    auto *f = static_cast<TFRCDatosClienteAZ *>(w.get());
    // The field is changed first and the handler is run directly afterwards, so the handler sees
    // the unticked value.
    dm->TCliente["ESPROVEEDOR"].setValue(0);
    dialogos->answerBox(MsgBox::IdCancel, "Si desmarca 'Es Proveedor'");
    f->EsProveedorClick();
    EXPECT_EQ(dm->TCliente["ESPROVEEDOR"].asInteger(), 1);
    EXPECT_EQ(dm->TCliente["C_PROVEEDOR"].asInteger(), 20);

    dm->TCliente["ESPROVEEDOR"].setValue(0);
    dialogos->answerBox(MsgBox::IdOk, "Si desmarca 'Es Proveedor'");
    f->EsProveedorClick();
    EXPECT_TRUE(dm->TCliente["C_PROVEEDOR"].isNull());
    w->accept();
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(comprometidoEn("TPROVEEDOR", "C_CLIENTE", 20).isNull());
    EXPECT_EQ(comprometidoEn("TPROVEEDOR", "ESCLIENTE", 20).toInt(), 0);
    EXPECT_EQ(comprometidoEn("TCLIENTE", "ESPROVEEDOR", 10).toInt(), 0);
}

TEST_F(Ventanas, DeletingTheTwinFromTheCustomer)
{
    gemelos(10, 20);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 10));
    dm->TCliente.edit();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    auto *f = static_cast<TFRCDatosClienteAZ *>(w.get());
    // Two Yes answers are queued, matched by text: one for deleting the record and one for its
    // linked supplier. After OK, supplier 20 must be gone and the customer's link cleared.
    dialogos->answerBox(MsgBox::IdYes, "borrar este registro");
    dialogos->answerBox(MsgBox::IdYes, "registro asociado (proveedor)");
    f->PanelGemelo->AcBorrarExecute();
    w->accept();
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = 20").toInt(), 0);
    EXPECT_TRUE(comprometidoEn("TCLIENTE", "C_PROVEEDOR", 10).isNull());
}

// Built directly with the data module rather than through the registry. Agent 1 is current, so
// origin and destination both start on it and all four steps start ticked. Running with the same
// agent only shows a message and deletes no agent.
TEST_F(Ventanas, ReassignmentWindowRefusesTheSameAgentAndOffersEveryStep)
{
    agente(1, "ANA");
    agente(2, "BEA");
    abre(dm->TAgente);
    ASSERT_TRUE(dm->TAgente.locate("CODIGO", 1));
    TFrActualizarAgentePedidoCliente w(nullptr, dm.get());
    for (QCheckBox *c : {w.CBPedidosVenta, w.CBAlbaranes, w.CBRelacionClientes, w.CBBorrarAgente})
        EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(w.DBLCBOrigen->currentData().toInt(), 1);
    EXPECT_EQ(w.DBLCBDestino->currentData().toInt(), 1);
    dialogos->answerBox(MsgBox::IdOk, "son el mismo");
    w.TrasPedidosClick();
    EXPECT_EQ(entero("SELECT COUNT(*) FROM TAGENTE"), 2);
}

} // namespace

#include "data/TFRPral25TPV.h"
#include "data/TPermisos.h"

namespace {

// "Actualizar Agentes" of the main window: the reassignment runs in one transaction that OK
// commits and Cancel undoes, whatever steps ran.
class ActualizarAgentes : public TercerosTest, public ::testing::WithParamInterface<int>
{
protected:
    // The global TDMDB and a super-user login are set before any row is added, so the main window
    // can reach the database and enable the action. The third argument of cliente gives customer
    // 10 agent 1; the test later expects that value in TAGENTECLIENTE after Cancel.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TercerosTest::SetUp());
        TDMDB::SetGlobal(dmdb.get());
        qvtest::EntraSuperUsuario(*dm);
        agente(1, "ANA");
        agente(2, "BEA");
        cliente(10, "UNO", 1);
        sql("INSERT INTO TPEDIDOVENTA (CODIGO, C_CLIENTE, C_AGENTE, C_SERIE) VALUES (1, 10, 1, 'A')");
        abre(dm->TAgente);
        ASSERT_TRUE(dm->TAgente.locate("CODIGO", 1));
    }
    // The global is cleared first, so it no longer points at this fixture's database once the base
    // teardown runs.
    void TearDown() override
    {
        TDMDB::SetGlobal(nullptr);
        TercerosTest::TearDown();
    }
};

// Runs once with each result, Accepted and Rejected. The handler picks agent 2 as destination,
// answers the confirmation and the final notice, and runs the steps. Its return value becomes the
// dialog's result, so the same steps end either in a commit or in an undo.
TEST_P(ActualizarAgentes, OkCommitsCancelUndoesEveryStep)
{
    const int resultado = GetParam();
    TFRPral25TPV w;
    // Called by hand so the action's enabled state reflects the open connection and the super-user
    // rights.
    w.AcDBConnectedUpdate();
    ASSERT_TRUE(w.AcActualizarAgentes->isEnabled());
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &v = static_cast<TFrActualizarAgentePedidoCliente &>(d);
            v.DBLCBDestino->setCurrentIndex(v.DBLCBDestino->findData(2));
            dialogos->answerBox(MsgBox::IdYes, "1-ANA");
            dialogos->answerBox(MsgBox::IdOk, "Se han generado todos los procesos");
            v.TrasPedidosClick();
            return resultado;
        },
        "TFrActualizarAgentePedidoCliente");
    w.AcActualizarAgentes->trigger();
    // Whichever way the dialog closed, no transaction may be left open.
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
    const bool ok = resultado == QDialog::Accepted;
    // On OK, order 1 moves to agent 2, agent 1 is deleted and the customer's agent list is "2". On
    // Cancel, all three stay as SetUp left them.
    EXPECT_EQ(comprometido("SELECT C_AGENTE FROM TPEDIDOVENTA WHERE CODIGO = 1").toInt(), ok ? 2 : 1);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TAGENTE WHERE CODIGO = 1").toInt(), ok ? 0 : 1);
    EXPECT_EQ(comprometido("SELECT LIST(C_AGENTE) FROM TAGENTECLIENTE WHERE C_CLIENTE = 10").toString(), ok ? "2" : "1");
}

// The results are cast to int to match WithParamInterface<int>.
INSTANTIATE_TEST_SUITE_P(Resultado, ActualizarAgentes, ::testing::Values(int(QDialog::Accepted), int(QDialog::Rejected)));

} // namespace

#include "core/TUtilCadena.h"
#include "masters/parties/TFRArticuloCliente.h"
#include "masters/parties/TFrDatosClienteAltaRapida.h"
#include "masters/parties/TListadoTercero.h"
#include "platform/db/Query.h"

#include <QLabel>

namespace {

// The new row is appended before the form opens. The quick form must show only the head, with the
// name label "Nombre" and the page control hidden. On OK it stores the name and payment method 1.
TEST_F(Ventanas, QuickCustomerShowsOnlyTheHeadAndTakesTheFirstPaymentMethod)
{
    abre(dm->TCliente);
    dm->TCliente.append();
    auto w = TRegistroVentanas::CrearVentana("TFrDatosClienteAltaRapida", nullptr);
    auto *f = static_cast<TFrDatosClienteAltaRapida *>(w.get());
    f->show();
    EXPECT_EQ(f->LRazonSocial->text(), "Nombre");
    EXPECT_FALSE(f->PageControl1->isVisible());
    EXPECT_FALSE(f->repetible);
    dm->TCliente["RAZONSOCIAL"].setValue("RAPIDO");
    // The code is read before OK so the stored row can be looked up by it afterwards.
    const int codigo = dm->TCliente["CODIGO"].asInteger();
    w->accept();
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(comprometidoEn("TCLIENTE", "RAZONSOCIAL", codigo).toString(), "RAPIDO");
    EXPECT_EQ(comprometidoEn("TCLIENTE", "C_FORMAPAGO", codigo).toInt(), 1);
}

// ElegirArticulo is replaced so no search window opens. The first price is built with the locale's
// decimal separator, so "12" + separator + "5" must be stored as 12.5 whatever the locale.
TEST_F(Ventanas, PricesWindowRefusesNoNumberAndKeepsAnEditOnClose)
{
    cliente(10, "PRECIOS");
    sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('ART1', 'UNO')");
    sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('ART2', 'DOS')");
    abre(dm->TCliente);
    ASSERT_TRUE(dm->TCliente.locate("CODIGO", 10));
    TFRArticuloCliente w(nullptr, dm.get());
    w.ElegirArticulo = [](QWidget *) { return QStringLiteral("ART1"); };
    const QString doce = QStringLiteral("12") + SeparadorDecimal() + QStringLiteral("5");
    dialogos->answerInput(doce, true, "Precio para este cliente");
    dialogos->answerInput("5", true, "% de descuento");
    w.NuevoClick();
    EXPECT_DOUBLE_EQ(valor("SELECT PRECIO FROM TARTICULOCLIENTE WHERE C_ARTICULO = 'ART1'").toDouble(), 12.5);

    w.ElegirArticulo = [](QWidget *) { return QStringLiteral("ART2"); };
    // "doce" must be refused as a number, and the count check below shows no second row was added
    // for ART2.
    dialogos->answerInput("doce", true, "Precio para este cliente");
    dialogos->answerInput("0", true, "% de descuento");
    EXPECT_TRUE(error([&] { w.NuevoClick(); }).contains("no es un número válido"));
    EXPECT_EQ(entero("SELECT COUNT(*) FROM TARTICULOCLIENTE"), 1);

    // An edit is left pending on ART1. Closing with done(Accepted) must post it, so the data set
    // leaves edit mode and the stored price becomes 20.
    ASSERT_TRUE(dm->TArticuloCliente.locate("C_ARTICULO", "ART1"));
    dm->TArticuloCliente.edit();
    dm->TArticuloCliente["PRECIO"].setValue(20.0);
    w.done(QDialog::Accepted);
    EXPECT_FALSE(dm->TArticuloCliente.isEditing());
    EXPECT_DOUBLE_EQ(valor("SELECT PRECIO FROM TARTICULOCLIENTE WHERE C_ARTICULO = 'ART1'").toDouble(), 20.0);
}

// Of the three TPEDIDO rows, row 2 carries C_FACTURAPAGO and row 3 belongs to supplier 21. Only
// row 1 is expected in the list of supplier 20, with its code labelled "Número Alb." and the
// supplier column hidden.
TEST_F(Ventanas, DocumentListsOfAParty)
{
    cliente(10, "UNO");
    proveedor(20, "PROV");
    proveedor(21, "OTRO");
    agente(1, "ANA");
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (1, 'A', 20)");
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (1, 'A', 20)");
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FACTURAPAGO) VALUES (2, 'A', 20, 1)");
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (3, 'A', 21)");
    auto q = TListadoTercero::Abrir(TListadoTercero::AlbaranesProveedor(), 20);
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldValue("CODIGO").toInt(), 1);
    EXPECT_EQ(q->fieldByName("CODIGO")->displayLabel(), "Número Alb.");
    EXPECT_FALSE(q->fieldByName("C_PROVEEDOR")->visible());

    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, NUMEROFACTURA) VALUES (1, 'A', 10, 7)");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_AGENTE, C_FACTURA) VALUES (1, 'A', 10, 1, 1)");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_AGENTE) VALUES (2, 'A', 10, 1)");
    // The agent's list takes both delivery notes of agent 1. FACTURADO reads "Sí" for the one with
    // C_FACTURA set and "No" for the other.
    auto a = TListadoTercero::Abrir(TListadoTercero::AlbaranesAgente(), 1);
    QStringList facturado;
    for (a->first(); !a->eof(); a->next())
        facturado << a->fieldValue("CODIGO").toString() + "=" + a->fieldValue("FACTURADO").toString();
    // Sorted so the check does not depend on the order the query returns.
    facturado.sort();
    EXPECT_EQ(facturado.join(','), "1=Sí,2=No");

    // lists of a customer being inserted are off
    abre(dm->TCliente);
    // The customer is in insert, not edit, so the document list buttons must be off.
    dm->TCliente.insert();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    auto *f = static_cast<TFRCDatosClienteAZ *>(w.get());
    for (QPushButton *b : {f->AcVerAlbaranes, f->AcVerFacturas, f->AcVerDocumentos})
        EXPECT_FALSE(b->isEnabled());
    w->reject();
}

} // namespace

#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBLookupCombo.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// The VAT type and regime, the SEPA sequence type and the other customer and supplier columns are
// entered in the forms and stored with OK, before any invoice or remittance exists.
TEST_F(Ventanas, NewPartyTakesTheFiscalSepaAndContactColumnsFromItsControls)
{
    // For each text control: its object name, the column it writes, the text typed and the text
    // expected back from the database.
    struct Texto { const char *control, *campo, *tecleado, *guardado; };
    // For each lookup combo: its object name, the column it writes, the index chosen and the
    // integer expected stored. In every case below, index and stored value are equal.
    struct Lista { const char *control, *campo; int indice, guardado; };
    // Members are references to the fixture's tables, so the array binds to dm's live data sets.
    const struct {
        const char *ventana;
        Table &tabla;
        const char *nombreTabla;
        QList<Texto> textos;
        QList<Lista> listas;
    } casos[] = {
        {"TFRCDatosClienteAZ", dm->TCliente, "TCLIENTE",
         {{"DBETelefono2", "TELEFONO2", "943000002", "943000002"}, {"DBEFax", "FAX", "943000003", "943000003"},
          {"DBERegimenIva", "REGIMENIVA", "02", "02"}, {"DBECausaNoSujeta", "CAUSANOSUJETA", "RL", "RL"},
          {"DBEIBANModificado", "IBANMODIFICADO", "ES9121000418450200051332", "ES9121000418450200051332"},
          {"DBEDireccionEntrada", "DIRECCIONENTRADA", "MUELLE 3", "MUELLE 3"},
          {"DBEHorarioEntrega", "HORARIOENTREGA", "8-14", "8-14"}, {"DBEPrioridadServicio", "PRIORIDADSERVICIO", "2", "2"},
          {"DBEListado", "C_LISTADO", "4", "4"}, {"DBENCodExterno", "NCODEXTERNO", "3", "3"}},
         {{"DBLCBTipoIva", "TIPOIVA", 2, 2}, {"DBLCBTipoAdeudo", "TIPOADEUDO", 1, 1}}},
        {"TFRCDatosProveedorQVA", dm->TProveedores, "TPROVEEDOR",
         {{"DBETelefono2", "TELEFONO2", "945000002", "945000002"}, {"DBEFax", "FAX", "945000003", "945000003"},
          {"DBEListado", "C_LISTADO", "3", "3"}},
         {{"DBLCBTipoIva", "TIPOIVA", 1, 1}}},
        {"TFRCDatosAgente", dm->TAgente, "TAGENTE",
         {{"DBETelefono2", "TELEFONO2", "946000002", "946000002"}, {"DBEFax", "FAX", "946000003", "946000003"}},
         {}},
    };
    // Code 300 exists in each table so every form edits a saved record. TLISTADO rows 3 and 4
    // exist because those are the C_LISTADO values typed below.
    cliente(300, "NUEVO");
    proveedor(300, "NUEVO");
    agente(300, "NUEVO");
    for (int l : {3, 4})
        sql("INSERT INTO TLISTADO (CODIGO, DESCRIPCION) VALUES (?, 'LISTADO')", {l});
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ventana);
        abre(c.tabla);
        ASSERT_TRUE(c.tabla.locate("CODIGO", 300));
        c.tabla.edit();
        auto w = TRegistroVentanas::CrearVentana(QString::fromLatin1(c.ventana), nullptr);
        w->show();
        const int codigo = 300;
        for (const auto &t : c.textos) {
            auto *e = w->findChild<DBEdit *>(QString::fromLatin1(t.control));
            ASSERT_TRUE(e) << t.control;
            e->setText(QString::fromLatin1(t.tecleado));
            // setText does not emit textEdited in Qt, so the signal is emitted by hand to run the
            // same path a typed change would.
            emit e->textEdited(e->text());   // as typed
        }
        for (const auto &l : c.listas) {
            auto *combo = w->findChild<DBLookupCombo *>(QString::fromLatin1(l.control));
            ASSERT_TRUE(combo) << l.control;
            combo->setCurrentIndex(l.indice);
            // As with textEdited, setCurrentIndex does not emit activated, so it is emitted by
            // hand.
            emit combo->activated(l.indice);
        }
        // Only the customer form is expected to have the birth date editor.
        if (QLatin1String(c.nombreTabla) == QLatin1String("TCLIENTE"))
            EXPECT_TRUE(w->findChild<DBDateEdit *>("DBEFechaNacimiento"));
        w->accept();
        ASSERT_EQ(w->result(), QDialog::Accepted);
        for (const auto &t : c.textos)
            EXPECT_EQ(comprometidoEn(c.nombreTabla, t.campo, codigo).toString().trimmed(), QString::fromLatin1(t.guardado)) << t.campo;
        for (const auto &l : c.listas)
            EXPECT_EQ(comprometidoEn(c.nombreTabla, l.campo, codigo).toInt(), l.guardado) << l.campo;
    }
}

// The customer and supplier cards follow the same rules: a party exempt from taxes has no
// retention, own VAT or surcharge exemption; the VAT rate only with a VAT of its own; the pay days
// only when it uses them.
TEST_F(Ventanas, CustomerAndSupplierCardsShareTheirTaxAndPayDayRules)
{
    // Both cards run the same checks through one loop. Only the name of the own-VAT checkbox
    // differs between them.
    cliente(310, "REGLAS");
    proveedor(310, "REGLAS");
    const struct {
        const char *ventana, *ivaPropio;
        Table &tabla;
    } casos[] = {{"TFRCDatosClienteAZ", "DBCBIvaCliente", dm->TCliente}, {"TFRCDatosProveedorQVA", "DBCBIvaProveedor", dm->TProveedores}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ventana);
        abre(c.tabla);
        ASSERT_TRUE(c.tabla.locate("CODIGO", 310));
        c.tabla.edit();
        auto w = TRegistroVentanas::CrearVentana(QString::fromLatin1(c.ventana), nullptr);
        w->show();
        // caja finds a checkbox by name. activo reports whether a widget is enabled, and records a
        // failure when the widget is missing instead of dereferencing null.
        auto caja = [&](const char *n) { return w->findChild<QCheckBox *>(QLatin1String(n)); };
        auto activo = [&](const char *n) {
            QWidget *x = w->findChild<QWidget *>(QLatin1String(n));
            EXPECT_TRUE(x) << n;
            return x && x->isEnabled();
        };
        QCheckBox *exento = caja("DBCBExentoImpuestos"), *propio = caja(c.ivaPropio), *usa = caja("DBCBUsaDiaPago");
        ASSERT_TRUE(exento && propio && usa);
        // Starts every card from the same state, exemption off and own VAT on, whatever the row
        // held.
        if (exento->isChecked())
            exento->click();
        if (!propio->isChecked())
            propio->click();
        EXPECT_TRUE(activo("DBERetencion") && activo("DBCBExentoRecargo") && activo("DBLCBIva"));
        // With the exemption on, retention, the own-VAT box, the surcharge exemption and the VAT
        // rate must all be disabled.
        exento->click();
        EXPECT_FALSE(activo("DBERetencion") || activo(c.ivaPropio) || activo("DBCBExentoRecargo") || activo("DBLCBIva"));
        exento->click();
        // Exemption off and own VAT off: retention comes back, but the VAT rate stays off.
        propio->click();
        EXPECT_TRUE(activo("DBERetencion"));
        EXPECT_FALSE(activo("DBLCBIva"));
        // Both states are checked, and the box is only clicked when it differs. The two pay days
        // and the no-pay month must follow the box.
        for (const bool conDias : {true, false}) {
            if (usa->isChecked() != conDias)
                usa->click();
            for (const char *d : {"DBEDiaPago", "DBEDiaPago2", "DBEMesNoPago"})
                EXPECT_EQ(activo(d), conDias) << d;
        }
        w->reject();
    }
}

// sendEvent delivers the key at once, so the counter can be checked right after each event. Plain
// Return must not open the search. Ctrl+Return must open it once and put the returned agent 5 into
// C_AGENTE.
TEST_F(Ventanas, CtrlEnterInTheAgentFieldOpensTheAgentSearch)
{
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (5, 'AGENTE')");
    abre(dm->TCliente);
    dm->TCliente.append();
    auto w = TRegistroVentanas::CrearVentana("TFRCDatosClienteAZ", nullptr);
    auto *f = static_cast<TFRCDatosClienteAZ *>(w.get());
    f->show();
    int veces = 0;
    f->ElegirAgente = [&](QWidget *) {
        ++veces;
        return QVariant(5);
    };
    QKeyEvent sinCtrl(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(f->DBEAgente, &sinCtrl);
    EXPECT_EQ(veces, 0);
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(f->DBEAgente, &ctrl);
    EXPECT_EQ(veces, 1);
    EXPECT_EQ(dm->TCliente["C_AGENTE"].asInteger(), 5);
    w->reject();
}

} // namespace
