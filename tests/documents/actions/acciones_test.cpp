// The document actions as the lists run them: quote conversions (no customer, ACEPTADO 0/1/2),
// copies, the original-order view committed on OK only, invoicing one note, copies and corrective
// invoices of a whole invoice, the return ticket kept only on OK, labels of size "A", the bar-code
// search with bound values, and the purchase-order checks.
#include "SuperUsuario.h"
#include "FixtureFacturacion.h"
#include "forms/FormsFixture.h"
#include "data/TRegistroVentanas.h"
#include "documents/RegistroDocumentos.h"
#include "documents/actions/TDMAcciones.h"
#include "documents/actions/TServicioFacturacion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/SilentAbort.h"
#include "pos/TFRDatosTicket.h"

#include <QDialog>

namespace {

class AccionesTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarDocumentos();
        // Its windows and actions are reached by name as ADMIN, with the rows the login gives them.
        qvtest::EntraComo(*dm);
        fixture::crearFacturacion(db());
        acciones = std::make_unique<TDMAcciones>(*dm);
        TDMAcciones::SetGlobal(acciones.get());
    }
    void TearDown() override
    {
        acciones.reset();
        FormsDbTest::TearDown();
    }
    // Runs the list routine of the action `caption` on `lista` positioned on CODIGO = `codigo`.
    void ejecuta(const char *caption, DataSet &lista, const QVariant &codigo)
    {
        if (!lista.active())
            lista.open();
        lista.refresh();
        ASSERT_TRUE(lista.locate(QStringLiteral("CODIGO"), codigo)) << caption;
        TRegistroVentanas::Ejecutar(QStringLiteral("AccionDocumento.") + QString::fromUtf8(caption), nullptr,
                                    {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(&lista)}});
    }
    int cuenta(const char *sql, const QVariantList &p = {}) { return comprometido(QString::fromLatin1(sql), p).toInt(); }
    std::unique_ptr<TDMAcciones> acciones;
};

TEST_F(AccionesTest, QuoteConversionsNeedACustomerAskOnlyWhenAcceptedAndEndAccepted)
{
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, C_DIVISA, ACEPTADO) VALUES (1, 'EURO', 0)"));
    config->setAlmacenDefecto(1);
    for (const char *c : {"AcPresupuestoPedido", "AcPresupuestoAlbaran", "AcPresupuestoFactura"}) {
        EXPECT_THROW(ejecuta(c, dm->TPresupuesto, 1), DataSetError) << c;
    }
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TPEDIDOVENTA") + cuenta("SELECT COUNT(*) FROM TFACTURA"), 0);

    struct Caso {
        int aceptado;
        bool pregunta;
        int respuesta;
        bool convierte;
    } casos[] = {{0, false, 0, true}, {2, false, 0, true}, {1, true, MsgBox::IdNo, false}, {1, true, MsgBox::IdYes, true}};
    int codigo = 10;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.aceptado);
        ++codigo;
        sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, C_CLIENTE, C_DIVISA, ACEPTADO) VALUES (?, 10, 'EURO', ?)"), {codigo, k.aceptado});
        sql(QStringLiteral("INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, C_COLOR, CANTIDAD, PRECIO, C_IVA) "
                           "VALUES (?, ?, 'CAM', 1, 2, 10, 1)"),
            {codigo, codigo});
        const int antes = cuenta("SELECT COUNT(*) FROM TPEDIDOVENTA");
        if (k.pregunta)
            dialogos->answerBox(k.respuesta, QStringLiteral("ya ha sido aceptado"));
        if (k.convierte) {
            dialogos->answerInput(QString(), false);   // the warehouse box cancelled: the default stays
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha creado el registro de pedido"));
            ejecuta("AcPresupuestoPedido", dm->TPresupuesto, codigo);
        } else {
            EXPECT_THROW(ejecuta("AcPresupuestoPedido", dm->TPresupuesto, codigo), SilentAbort);
        }
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TPEDIDOVENTA"), antes + (k.convierte ? 1 : 0));
        EXPECT_EQ(cuenta("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = ?", {codigo}), k.convierte ? 1 : k.aceptado);
    }
    // A warehouse that does not exist is refused before anything is written.
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, C_CLIENTE, C_DIVISA, ACEPTADO) VALUES (20, 10, 'EURO', 0)"));
    const int pedidos = cuenta("SELECT COUNT(*) FROM TPEDIDOVENTA");
    dialogos->answerInput(QStringLiteral("99"));
    EXPECT_THROW(ejecuta("AcPresupuestoPedido", dm->TPresupuesto, 20), DataSetError);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TPEDIDOVENTA"), pedidos);
    EXPECT_EQ(cuenta("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = 20"), 0);
    // An invoice of the quote in the series typed (upper-cased); a series that does not exist is refused.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("ya ha sido aceptado"));
    dialogos->answerInput(QStringLiteral("z"));
    EXPECT_THROW(ejecuta("AcPresupuestoFactura", dm->TPresupuesto, 11), DataSetError);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("ya ha sido aceptado"));
    dialogos->answerInput(QStringLiteral("b"));
    dialogos->answerInput(QStringLiteral("1"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha creado el registro de factura 1"));
    ejecuta("AcPresupuestoFactura", dm->TPresupuesto, 11);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_SERIE FROM TFACTURA")).toString(), QStringLiteral("B"));
}

TEST_F(AccionesTest, OriginalOrderIsCommittedOnOkOnly)
{
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, OBSERVACIONES) VALUES (1, 'A', 10, 'EURO', 'ANTES')"));
    for (int resultado : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        dialogos->answerDialog(
            [&](QDialog &) {
                dm->TPedidoVenta.setFieldValue(QStringLiteral("OBSERVACIONES"), QStringLiteral("DESPUES"));
                return resultado;
            },
            QStringLiteral("TFRDatosPedidoVentaOri"));
        ejecuta("AcPedidoOriginal", dm->TPedidoVenta, 1);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT OBSERVACIONES FROM TPEDIDOVENTA WHERE CODIGO = 1")).toString(),
                  resultado == QDialog::Accepted ? QStringLiteral("DESPUES") : QStringLiteral("ANTES"));
    }
}

TEST_F(AccionesTest, InvoicingOneNoteMakesItsInvoiceAndAnInvoicedNoteSaysWhereItWent)
{
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("genera una factura del albarán"));
    // The new invoice opens in its record form; closing it keeps the committed invoice.
    int abiertas = 0;
    dialogos->answerDialog([&](QDialog &) { ++abiertas; return int(QDialog::Rejected); },
                           QStringLiteral("TFRDatosFacturaCliente"));
    ejecuta("AcFacturarAlbaran", dm->TAlbaran, 3);
    EXPECT_EQ(abiertas, 1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURA"), 1);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = 3")).isNull());
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("genera una factura del albarán"));
    try {
        ejecuta("AcFacturarAlbaran", dm->TAlbaran, 3);
        ADD_FAILURE() << "no error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El albarán 3 ya está facturado en la factura A/1."));
    }
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURA"), 1);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

TEST_F(AccionesTest, CorrectiveInvoiceTakesTheTypedSeriesUpperCasedAndRefusesItsOwnSeriesAndCorrectives)
{
    TServicioFacturacion(db(), TServicioFacturacion::Venta).FacturarSeleccion({1, 2}, QDate(2026, 12, 10));
    const QVariant origen = comprometido(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = 1"));
    dialogos->answerInput(QStringLiteral("a"));
    EXPECT_THROW(ejecuta("AcAbonoFactura", dm->TFactura, origen), DataSetError);
    dialogos->answerInput(QStringLiteral("r"));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("duplicado del registro factura"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha creado el registro de factura"));
    const auto cerrarFactura = [](QDialog &) { return int(QDialog::Rejected); };
    dialogos->answerDialog(cerrarFactura, QStringLiteral("TFRDatosFacturaCliente"));
    ejecuta("AcAbonoFactura", dm->TFactura, origen);
    const QVariant abono = comprometido(QStringLiteral("SELECT CODIGO FROM TFACTURA WHERE RECTIFICATIVA = 1"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_SERIE FROM TFACTURA WHERE CODIGO = ?"), {abono}).toString(), QStringLiteral("R"));
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TOTALBRUTO FROM TFACTURA WHERE CODIGO = ?"), {abono}).toDouble(), -21.0);
    // A corrective invoice is neither corrected nor copied.
    EXPECT_THROW(ejecuta("AcAbonoFactura", dm->TFactura, abono), DataSetError);
    EXPECT_THROW(ejecuta("AcDuplicaFactura", dm->TFactura, abono), DataSetError);
    // A copy in the invoice's own series, proposed.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("duplicado del registro factura"));
    dialogos->answerInput(QString(), false);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha creado el registro de factura"));
    dialogos->answerDialog(cerrarFactura, QStringLiteral("TFRDatosFacturaCliente"));
    ejecuta("AcDuplicaFactura", dm->TFactura, origen);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURA WHERE C_SERIE = 'A'"), 2);
}

TEST_F(AccionesTest, ReturnTicketOfAPendingTicketIsRefusedAndACancelledFormLeavesNothing)
{
    TRegistroVentanas::RegistrarVentana<TFRDatosTicket>(QStringLiteral("TFRDatosTicket"), TRegistroVentanas::Propio());
    qvtest::EntraComo(*dm);
    for (const char *s : {"INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (4, 'CUATRO', 'A')",
                          "INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (5, 4, 1)",
                          "INSERT INTO TTICKET (CODIGO, C_CIERRE, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO, FECHAHORA) "
                          "VALUES (100, 5, 3, 'A', 11, 1, '2026-12-01 10:00')",
                          "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, CANTIDAD) "
                          "VALUES (1000, 100, 'CAM', 1, 1, 25, 1)",
                          "INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO) VALUES (101, 0, 'A', 11, 1)"})
        sql(QString::fromLatin1(s));
    config->setDefaultCaja(4);
    EXPECT_THROW(ejecuta("AcAnularTicket", dm->TTicket, 101), DataSetError);
    dialogos->answerInput(QStringLiteral("a"));
    EXPECT_THROW(ejecuta("AcAnularTicket", dm->TTicket, 100), DataSetError);
    const int tickets = cuenta("SELECT COUNT(*) FROM TTICKET");
    dialogos->answerInput(QStringLiteral("r"));
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFRDatosTicket"));
    EXPECT_THROW(ejecuta("AcAnularTicket", dm->TTicket, 100), SilentAbort);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TTICKET"), tickets);
    EXPECT_EQ(cuenta("SELECT COALESCE(SNUMEROTICKET, 0) FROM TSERIE WHERE CODIGO = 'R'"), 0);
    TRegistroVentanas::Quitar(QStringLiteral("TFRDatosTicket"));
}

TEST_F(AccionesTest, LabelsOnlyForSizeAAndBarCodeSearchIsBound)
{
    for (const char *s : {"INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO, DESCRIPCIONTALLA) "
                          "VALUES ('8400000000011', 'CAM', 'A', 1, 0, 'S')",
                          "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000028', 'CAM', 'B', 1, 0)",
                          "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('PAN', 'PANTALON', 'SM', 1)",
                          "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000035', 'PAN', 'B', 1, 0)"})
        sql(QString::fromLatin1(s));
    ejecuta("AcEtiquetas", dm->TArticulo, QStringLiteral("CAM"));
    ejecuta("AcEtiquetas", dm->TArticulo, QStringLiteral("PAN"));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TTEMPETIQUETA"), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT CBARRAS FROM TTEMPETIQUETA")).toString(), QStringLiteral("8400000000011"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT DA FROM TTEMPETIQUETA")).toString(), QStringLiteral("S"));

    dialogos->answerInput(QStringLiteral("84' OR '1'='1"));
    EXPECT_THROW(ejecuta("acBuscaCodigoBarras", dm->TArticulo, QStringLiteral("CAM")), DataSetError);
    dialogos->answerInput(QStringLiteral("8400000000035"));
    ejecuta("acBuscaCodigoBarras", dm->TArticulo, QStringLiteral("CAM"));
    EXPECT_EQ(dm->TArticulo.fieldValue(QStringLiteral("CODIGO")).toString(), QStringLiteral("PAN"));
}

TEST_F(AccionesTest, PurchaseOrderOfSeriesBOrFinishedIsNotConfirmedAndADeletedRowIsReported)
{
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')"));
    sql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'B', 7, 'EURO')"));
    sql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FINALIZADO) VALUES (2, 'A', 7, 'EURO', 1)"));
    EXPECT_THROW(ejecuta("AcConfirmarPedido", dm->TPedidoCompra, 1), DataSetError);
    EXPECT_THROW(ejecuta("AcConfirmarPedido", dm->TPedidoCompra, 2), DataSetError);

    // A list row whose note another user deleted meanwhile.
    MemDataSet lista;
    lista.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    lista.createDataSet();
    lista.append();
    lista.setFieldValue(QStringLiteral("CODIGO"), 999);
    lista.post();
    acciones->BrowseDataSet = &lista;
    dm->TAlbaran.open();
    EXPECT_THROW(acciones->SincronizarTabla(dm->TAlbaran), DataSetError);
}

} // namespace
