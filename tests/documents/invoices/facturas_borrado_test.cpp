// Deleting an invoice from its list on the demo: refused, in words, while it is issued (a signed
// TicketBAI record, a paid receipt, a receipt in a remittance, a credit invoice that corrects it, a
// later number in its series); otherwise its unpaid receipts and its hidden notes go with it, its
// notes are pending again and its number is given back to the series. The same for supplier
// invoices and their payment documents.
#include "FacturasDemo.h"

#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"

namespace {

using facturasdemo::Linea;
using qvtest::Visto;

class FacturasBorradoTest : public facturasdemo::FacturasDemo
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacturasDemo::SetUp());
        conRecibos();
        serieB();
    }

    // A note invoiced as the run invoices it, committed.
    int facturada(bool compra, const QString &serie, int tercero = 0)
    {
        const int n = nota(compra, tercero ? tercero : (compra ? 1 : 50), serie, {{"CAM001", 1, 2, 11.57, 1}}, 9);
        TransactionGuard g(db().defaultTransaction());
        db().selectValue(compra ? QStringLiteral("SELECT NFACTURASREALIZADAS FROM PFACTURARPAGOALBARAN(?, 'TODAY')")
                                : QStringLiteral("SELECT NFACTURASREALIZADAS FROM PFACTURARALBARAN(?, 'TODAY')"),
                         {n});
        g.commit();
        return facturaDe(n, compra);
    }

    // "Borrar" on the invoice in its list, answering Yes to the question.
    Visto borrar(bool compra, int factura)
    {
        usuario().responde(QStringLiteral("Está seguro"), MsgBox::IdYes);
        return enLista(compra ? QStringLiteral("AcFacturasAgricultor") : QStringLiteral("AcFacturas"), [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), factura));
            qvtest::pulsaEn(b, QStringLiteral("AcBorrar"));
        });
    }

    // Refused with `texto`; the invoice and its documents stay as they were.
    void rechazado(bool compra, int factura, const QString &texto)
    {
        const QString tabla = compra ? QStringLiteral("TFACTURAPAGO") : QStringLiteral("TFACTURA");
        const QString documentos = compra ? QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE C_FACTURAPAGO = ?")
                                          : QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?");
        const int antes = valor(documentos, {factura}).toInt();
        const Visto v = borrar(compra, factura);
        EXPECT_TRUE(avisos(v).contains(texto)) << texto.toStdString() << "\n" << avisos(v).toStdString();
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO = ?").arg(tabla), {factura}).toInt(), 1);
        EXPECT_EQ(valor(documentos, {factura}).toInt(), antes);
    }
};

TEST_F(FacturasBorradoTest, CustomerInvoiceIsDeletedOnlyWhenNothingIssuedRefersToIt)
{
    // A signed invoice of the TicketBAI series.
    const int firmada = facturada(false, QStringLiteral("A"));
    TTicketBAI::createFromFactura(firmada, false);
    TFicherosTBAI::EnviarPendientes(db());
    rechazado(false, firmada,
              QStringLiteral("La factura A/1 tiene su registro TicketBAI firmado y no se puede borrar: corríjala con una factura "
                             "rectificativa (Abono)."));

    const int b1 = facturada(false, QStringLiteral("B"));
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?"), {b1}).toInt(), 1);
    struct Caso {
        const char *preparar, *texto, *deshacer;
    } casos[] = {
        {"UPDATE TRECIBO SET PAGADO = 1 WHERE C_FACTURA = ?", "La factura B/1 tiene recibos cobrados y no se puede borrar.",
         "UPDATE TRECIBO SET PAGADO = 0 WHERE C_FACTURA = ?"},
        {"UPDATE TRECIBO SET C_COBRO = 77 WHERE C_FACTURA = ?", "La factura B/1 tiene recibos en la remesa 77 y no se puede borrar.",
         "UPDATE TRECIBO SET C_COBRO = NULL WHERE C_FACTURA = ?"},
    };
    sql(QStringLiteral("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_DIVISA) VALUES (77, 'TODAY', 'B', 'EURO')"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        sql(QString::fromLatin1(c.preparar), {b1});
        rechazado(false, b1, QString::fromUtf8(c.texto));
        sql(QString::fromLatin1(c.deshacer), {b1});
    }

    // A credit invoice corrects it: it stays, and so does the credit, the last of its series.
    QVariant abono;
    {
        TransactionGuard g(db().defaultTransaction());
        abono = db().selectValue(QStringLiteral("SELECT RC_FACTURA FROM PABONOFACTURA(?, 'TODAY', 'R')"), {b1});
        g.commit();
    }
    rechazado(false, b1, QStringLiteral("La factura B/1 está corregida por la factura rectificativa R/1 y no se puede borrar."));
    const Visto sinAbono = borrar(false, abono.toInt());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE CODIGO = ?"), {abono}).toInt(), 0) << qPrintable(avisos(sinAbono));

    // A later number in the series: only the last goes. The copy is a direct invoice: its lines
    // are in a hidden note of its own.
    QVariant copia;
    {
        TransactionGuard g(db().defaultTransaction());
        copia = db().selectValue(QStringLiteral("SELECT RC_FACTURA FROM PDUPLICAFACTURA(?, 'TODAY', 'B')"), {b1});
        g.commit();
    }
    rechazado(false, b1, QStringLiteral("La factura B/1 no es la última de su serie (la última es la B/2)"));

    // The last goes: its hidden note and lines with it (their stock back), its receipt, and its
    // number back to the series.
    const QString stock = QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 AND C_COLOR = 1");
    const double conCopia = valor(stock).toDouble();
    const Visto v = borrar(false, copia.toInt());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE CODIGO = ?"), {copia}).toInt(), 0) << qPrintable(avisos(v));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE CODIGO < 0 AND C_FACTURA IS NULL")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?"), {copia}).toInt(), 0);
    EXPECT_DOUBLE_EQ(valor(stock).toDouble(), conCopia + 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'B'")).toInt(), 1);

    // Now B/1 is the last: its note is pending again, and the next invoice of the series is B/1.
    const int nota1 = valor(QStringLiteral("SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = ?"), {b1}).toInt();
    const Visto ultima = borrar(false, b1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE CODIGO = ?"), {b1}).toInt(), 0) << qPrintable(avisos(ultima));
    EXPECT_TRUE(valor(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = ?"), {nota1}).isNull());
    const int otra = facturada(false, QStringLiteral("B"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {otra}).toInt(), 1);
}

TEST_F(FacturasBorradoTest, SupplierInvoiceFollowsTheSameRuleWithItsPaymentDocuments)
{
    const int a1 = facturada(true, QStringLiteral("A"));
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE C_FACTURAPAGO = ?"), {a1}).toInt(), 1);
    sql(QStringLiteral("INSERT INTO TPAGO (CODIGO, FECHAEMISION, C_SERIE, C_DIVISA) VALUES (88, 'TODAY', 'A', 'EURO')"));
    struct Caso {
        const char *preparar, *texto, *deshacer;
    } casos[] = {
        {"UPDATE TDOCPAGO SET PAGADO = 1 WHERE C_FACTURAPAGO = ?",
         "La factura A/1 tiene documentos de pago pagados y no se puede borrar.", "UPDATE TDOCPAGO SET PAGADO = 0 WHERE C_FACTURAPAGO = ?"},
        {"UPDATE TDOCPAGO SET C_PAGO = 88 WHERE C_FACTURAPAGO = ?",
         "La factura A/1 tiene documentos de pago en la remesa de pago 88 y no se puede borrar.",
         "UPDATE TDOCPAGO SET C_PAGO = NULL WHERE C_FACTURAPAGO = ?"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        sql(QString::fromLatin1(c.preparar), {a1});
        rechazado(true, a1, QString::fromUtf8(c.texto));
        sql(QString::fromLatin1(c.deshacer), {a1});
    }
    const int a2 = facturada(true, QStringLiteral("A"));
    rechazado(true, a1, QStringLiteral("La factura A/1 no es la última de su serie (la última es la A/2)"));
    const int nota2 = valor(QStringLiteral("SELECT CODIGO FROM TPEDIDO WHERE C_FACTURAPAGO = ?"), {a2}).toInt();
    const Visto v = borrar(true, a2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURAPAGO WHERE CODIGO = ?"), {a2}).toInt(), 0) << qPrintable(avisos(v));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE C_FACTURAPAGO = ?"), {a2}).toInt(), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT C_FACTURAPAGO FROM TPEDIDO WHERE CODIGO = ?"), {nota2}).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURAPAGO FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 1);
}

} // namespace
