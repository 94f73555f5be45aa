// The invoice forms' work on the database: attaching and detaching notes with their checks, the
// note columns the invoice may change, receipts and payment documents made once, and the number
// fixed when an invoice is accepted, also with two workstations accepting in one series at once.
#include "TemplateDb.h"
#include "data/DocumentoRetenido.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

class ServicioFacturaTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        for (const char *s : {
                 "INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK, SUJETATBAI) VALUES ('N', 'SIN STOCK', 0, 0)",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'TIENDA SUR')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (6, 'OTRA TIENDA')",
                 "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')",
                 "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (8, 'OTRO PROVEEDOR')",
                 "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES ('CAM', 'CAMISA', 1)",
                 "INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, REQUIERERECIBO) VALUES (9, 'TRES PLAZOS', 1)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (91, 9, 40, 0, 1)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (92, 9, 30, 30, 2)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (93, 9, 30, 60, 3)",
                 // Invoice 1 of customer 5 in euros, with its hidden note.
                 "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA, EXENTOIMPUESTOS) "
                 "VALUES (1, 'N', 1, 5, '2026-12-01', 9, 'EURO', 1)",
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_FORMAPAGO, C_DIVISA) VALUES (-1, 'N', 5, 1, 9, 'EURO')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, CANTIDAD, PRECIO, C_IVA) VALUES (1, -1, 'CAM', 1, 40, 1)",
             })
            db.executeSql(QString::fromLatin1(s));
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    // A pending note of 60 with the given customer and currency.
    void albaran(int codigo, int cliente, const char *divisa, const QVariant &factura = QVariant())
    {
        sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_FORMAPAGO, C_DIVISA) VALUES (?, 'A', ?, ?, 1, ?)",
            {codigo, cliente, factura, QString::fromLatin1(divisa)});
        sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, CANTIDAD, PRECIO, C_IVA) VALUES (?, ?, 'CAM', 1, 60, 1)",
            {codigo * 10, codigo});
    }
    QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(aceptado)");
    }
};

// Only a pending note of the invoice's customer and currency goes on the invoice; it takes the
// invoice's series and payment method and the total follows. Refusals write nothing.
TEST_F(ServicioFacturaTest, AttachingANoteChecksCustomerCurrencyAndOwner)
{
    TServicioFactura s(db);
    albaran(10, 6, "EURO");
    albaran(11, 5, "PTAS");
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (2, 'N', 2, 5, 9, 'EURO')");
    albaran(12, 5, "EURO", 2);
    const std::pair<int, const char *> casos[] = {
        {10, "El cliente del albarán no coincide con el de la factura"},
        {11, "La divisa del albarán no coincide con la de la factura"},
        {12, "El albarán ya está contenido en una factura y no se puede modificar"},
        {99, "No se encuentra el albarán"},
    };
    db.defaultTransaction().start();
    for (const auto &[alb, texto] : casos) {
        SCOPED_TRACE(alb);
        EXPECT_EQ(refusal([&] { s.AnadirAlbaran(1, alb); }), QString::fromUtf8(texto));
        EXPECT_TRUE(db.defaultTransaction().inTransaction());
    }
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA = 1").toInt(), 1);
    EXPECT_EQ(valor("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = 12").toInt(), 2);

    albaran(13, 5, "EURO");
    s.AnadirAlbaran(1, 13);
    EXPECT_EQ(valor("SELECT C_SERIE || C_FORMAPAGO || AUXILIAR FROM TALBARAN WHERE CODIGO = 13").toString(), QStringLiteral("N91"));
    EXPECT_DOUBLE_EQ(valor("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1").toDouble(), 100);
    db.defaultTransaction().commit();
}

// An invoice keeps one note and its hidden note; a second note can go.
TEST_F(ServicioFacturaTest, DetachingKeepsTheLastAndTheHiddenNote)
{
    TServicioFactura s(db);
    db.defaultTransaction().start();
    EXPECT_EQ(refusal([&] { s.QuitarAlbaran(1, -1); }), QStringLiteral("No se pueden quitar todos los albaranes de la factura"));
    albaran(13, 5, "EURO");
    s.AnadirAlbaran(1, 13);
    EXPECT_EQ(refusal([&] { s.QuitarAlbaran(1, -1); }), QStringLiteral("No se pueden quitar todos los albaranes negativos (factura directa)"));
    s.QuitarAlbaran(1, 13);
    EXPECT_TRUE(valor("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = 13").isNull());
    EXPECT_DOUBLE_EQ(valor("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1").toDouble(), 40);
    db.defaultTransaction().commit();
}

// In an invoice window, attaching a note, detaching it or changing one of its columns keeps no row
// locked while the person goes on (each write says it can be repeated, checking what it relies
// on); at OK they are written as the window shows them, or refused when another workstation gave
// the note to another invoice, changed its lines or that column meanwhile, with nothing written.
TEST_F(ServicioFacturaTest, AHeldInvoiceWindowAttachesNotesAndChangesTheirColumnsWithoutHoldingThem)
{
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (2, 'N', 2, 5, 9, 'EURO')");
    struct Caso {
        const char *que;
        std::function<void(TServicioFactura &)> ventana;
        const char *otro;   // another workstation's, committed while the window waits
        bool rehusa;
    } casos[] = {
        {"anade sin cambios", [](TServicioFactura &s) { s.AnadirAlbaran(1, 13); }, nullptr, false},
        {"anade una nota que otro puesto factura", [](TServicioFactura &s) { s.AnadirAlbaran(1, 13); },
         "UPDATE TALBARAN SET C_FACTURA = 2 WHERE CODIGO = 13", true},
        {"anade una nota que otro puesto pasa a otro cliente", [](TServicioFactura &s) { s.AnadirAlbaran(1, 13); },
         "UPDATE TALBARAN SET C_CLIENTE = 6 WHERE CODIGO = 13", true},
        // The totals the invoice is left with are what the step returned: other totals refuse it.
        {"anade una nota cuyo precio cambia otro puesto", [](TServicioFactura &s) { s.AnadirAlbaran(1, 13); },
         "UPDATE TDETALLEALBARAN SET PRECIO = 70 WHERE C_ALBARAN = 13", true},
        {"cambia la referencia", [](TServicioFactura &s) { s.CambiarColumnaAlbaran(13, TServicioFactura::RefPedidoCliente, QStringLiteral("R1")); },
         "UPDATE TALBARAN SET CENTRO = 'OTRO' WHERE CODIGO = 13", false},
        {"cambia la referencia que otro puesto cambia", [](TServicioFactura &s) {
             s.CambiarColumnaAlbaran(13, TServicioFactura::RefPedidoCliente, QStringLiteral("R1"));
         },
         "UPDATE TALBARAN SET REFPEDIDOCLIENTE = 'R2' WHERE CODIGO = 13", true},
    };
    Connection otro(db.database(), QStringLiteral("SYSDBA"), QString());
    otro.connect();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        sql("DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 13");
        sql("DELETE FROM TALBARAN WHERE CODIGO = 13");
        albaran(13, 5, "EURO");
        const quint64 caidas = DocumentoRetenido::caidas();
        Transaction &tx = db.defaultTransaction();
        DocumentoRetenido retenido(tx, QStringLiteral("Factura 1"));
        tx.start();
        TServicioFactura s(db);
        c.ventana(s);
        EXPECT_TRUE(retenido.suelta()) << "the note's row stays locked";
        if (c.otro)
            otro.executeSql(QString::fromLatin1(c.otro));
        const QString r = refusal([&] { tx.commit(); });
        EXPECT_EQ(r != QStringLiteral("(aceptado)"), c.rehusa) << qPrintable(r);
        EXPECT_EQ(DocumentoRetenido::caidas(), caidas);
        if (tx.inTransaction())
            tx.rollback();
        const QString nota = otro.selectValue(QStringLiteral("SELECT COALESCE(C_FACTURA, 0) || '/' || C_CLIENTE || '/' || "
                                                             "COALESCE(REFPEDIDOCLIENTE, '') FROM TALBARAN WHERE CODIGO = 13"))
                                 .toString();
        if (c.rehusa)
            EXPECT_FALSE(nota.startsWith(QStringLiteral("1/"))) << qPrintable(nota);
        else if (QByteArray(c.que).startsWith("anade"))
            EXPECT_EQ(nota, QStringLiteral("1/5/"));
        else
            EXPECT_EQ(nota, QStringLiteral("0/5/R1"));
    }
}

// The typed value is stored as typed, quotes and all, into one of the four columns only.
TEST_F(ServicioFacturaTest, NoteColumnsTakeTypedValuesBound)
{
    TServicioFactura s(db);
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (3, 'ANA')");
    const QString raro = QStringLiteral("O'Brien'; DELETE FROM TALBARAN; --");
    const std::tuple<int, QVariant, const char *> casos[] = {
        {TServicioFactura::RefPedidoCliente, raro.left(25), "REFPEDIDOCLIENTE"},
        {TServicioFactura::Centro, raro, "CENTRO"},
        {TServicioFactura::CentroEntrega, QStringLiteral("MUELLE 2"), "CENTROENTREGA"},
        {TServicioFactura::Agente, 3, "C_AGENTE"},
    };
    for (const auto &[tag, v, columna] : casos) {
        s.CambiarColumnaAlbaran(-1, tag, v);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT %1 FROM TALBARAN WHERE CODIGO = -1").arg(QLatin1String(columna))).toString(),
                  v.toString());
    }
    EXPECT_EQ(refusal([&] { s.CambiarColumnaAlbaran(-1, 4, QStringLiteral("X")); }), QStringLiteral("La columna del albarán no se puede cambiar"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TALBARAN").toInt(), 1);
}

// Receipts and payment documents are made once, by instalments, only when the method asks.
TEST_F(ServicioFacturaTest, ReceiptsAndPaymentDocumentsAreMadeOnce)
{
    TServicioFactura s(db);
    sql("UPDATE TDETALLEALBARAN SET PRECIO = 100 WHERE CODIGO = 1");
    EXPECT_TRUE(s.CrearRecibos(1));
    EXPECT_FALSE(s.CrearRecibos(1));
    EXPECT_EQ(valor("SELECT LIST(CAST(IMPORTE * 100 AS INTEGER), '|') FROM (SELECT IMPORTE FROM TRECIBO WHERE C_FACTURA = 1 "
                    "ORDER BY FECHAVENCIMIENTO)").toString(),
              QStringLiteral("4000|3000|3000"));
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (3, 'N', 3, 5, 1, 'EURO')");
    EXPECT_FALSE(s.CrearRecibos(3));   // cash: no receipts
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_DIVISA) VALUES (4, 'N', 4, 5, 'EURO')");
    EXPECT_EQ(refusal([&] { s.CrearRecibos(4); }), QStringLiteral("No se encuentra la forma de pago"));

    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, FECHAFACTURA, C_FORMAPAGO, C_DIVISA, EXENTOIMPUESTOS) "
        "VALUES (1, 'N', 1, 7, '2026-12-01', 9, 'EURO', 1)");
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, C_FACTURAPAGO) VALUES (-1, 'N', 7, 9, 'EURO', 1)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, CANTIDAD, PRECIO, C_IVA) VALUES (1, -1, 'CAM', 1, 50, 1)");
    EXPECT_TRUE(s.CrearDocumentosPago(1));
    EXPECT_FALSE(s.CrearDocumentosPago(1));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1").toInt(), 3);
}

// Supplier side: supplier, currency and payment method checked in that order; a note of another
// invoice is refused; the hidden note cannot be detached, a positive one can, even the last.
TEST_F(ServicioFacturaTest, PurchaseNotesAttachInOrderOfChecks)
{
    TServicioFactura s(db);
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA) VALUES (1, 'N', 1, 7, 1, 'EURO')");
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA) VALUES (2, 'N', 2, 7, 1, 'EURO')");
    const std::tuple<int, int, const char *, int, QVariant, const char *> casos[] = {
        {20, 8, "PTAS", 9, QVariant(), "El proveedor del pedido no coincide con el de la factura"},
        {21, 7, "PTAS", 9, QVariant(), "La divisa del pedido no coincide con la de la factura"},
        {22, 7, "EURO", 9, QVariant(), "La forma de pago del pedido no coincide con la de la factura"},
        {23, 7, "EURO", 1, 2, "El pedido ya está contenido en una factura y no se puede modificar"},
        {24, 7, "EURO", 1, QVariant(), "(aceptado)"},
    };
    for (const auto &[pedido, proveedor, divisa, forma, factura, texto] : casos) {
        SCOPED_TRACE(pedido);
        sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, C_FACTURAPAGO) VALUES (?, 'A', ?, ?, ?, ?)",
            {pedido, proveedor, forma, QString::fromLatin1(divisa), factura});
        sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, CANTIDAD, PRECIO, C_IVA) VALUES (?, ?, 'CAM', 1, 10, 1)",
            {pedido, pedido});
        EXPECT_EQ(refusal([&] { s.AnadirPedido(1, pedido); }), QString::fromUtf8(texto));
    }
    EXPECT_EQ(valor("SELECT LIST(CODIGO) FROM TPEDIDO WHERE C_FACTURAPAGO = 1").toString(), QStringLiteral("24"));
    EXPECT_DOUBLE_EQ(valor("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 2").toDouble(), 10);
    EXPECT_EQ(refusal([&] { s.QuitarPedido(1, -1); }), QStringLiteral("No es posible borrar Todas las lineas de la factura"));
    s.QuitarPedido(1, 24);
    EXPECT_DOUBLE_EQ(valor("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 1").toDouble(), 0);
}

// The shown proposal or an empty number becomes the next free one and moves the counter; a typed
// number is kept and leaves the counter alone.
TEST_F(ServicioFacturaTest, NumberIsFixedOnAccepting)
{
    TServicioFactura s(db);
    sql("UPDATE TSERIE SET SNUMEROFACTURA = 1, SNUMEROFACTURAPAGO = 0 WHERE CODIGO = 'N'");
    struct Caso {
        QVariant enFila, propuesto;
        int numero, contador;
    } casos[] = {
        {QVariant(), QVariant(), 2, 2},
        {3, 3, 3, 3},       // the proposal that was shown
        {50, 4, 50, 3},     // typed
        {QVariant(), 4, 4, 4},
    };
    int n = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(n);
        sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (?, 'N', ?, 5, 1, 'EURO')",
            {n, c.enFila});
        db.defaultTransaction().start();
        EXPECT_EQ(s.AceptarFactura(n, c.propuesto, true), c.numero);
        db.defaultTransaction().commit();
        EXPECT_EQ(valor("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?", {n}).toInt(), c.numero);
        EXPECT_EQ(valor("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'").toInt(), c.contador);
        ++n;
    }
    // A series that does not sign never builds a record.
    EXPECT_FALSE(s.PideTicketBAI(10));
    EXPECT_TRUE(valor("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = 10").isNull());
    // The supplier side numbers its own counter.
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA) VALUES (5, 'N', 7, 1, 'EURO')");
    db.defaultTransaction().start();
    EXPECT_EQ(s.FijarNumeroFacturaPago(5, QVariant()), 1);
    db.defaultTransaction().commit();
    EXPECT_EQ(valor("SELECT SNUMEROFACTURAPAGO FROM TSERIE WHERE CODIGO = 'N'").toInt(), 1);
}

// A typed number that another workstation stored meanwhile goes from the invoice, in a held window,
// as a write it declares: the window lets its rows go while it waits, and OK numbers the invoice
// with the series' next one.
TEST_F(ServicioFacturaTest, ATakenTypedNumberGoesAndOkNumbersTheNextOne)
{
    TServicioFactura s(db);
    sql("UPDATE TSERIE SET SNUMEROFACTURA = 1 WHERE CODIGO = 'N'");
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (20, 'N', 50, 5, 1, 'EURO')");
    const quint64 caidas = DocumentoRetenido::caidas();
    Transaction &tx = db.defaultTransaction();
    DocumentoRetenido retenido(tx, QStringLiteral("Factura 20"));
    tx.start();
    s.QuitarNumeroTomado(20);
    EXPECT_TRUE(retenido.suelta()) << "the invoice's row stays locked";
    EXPECT_EQ(s.AceptarFactura(20, QVariant(), false), 2);
    tx.commit();
    EXPECT_EQ(DocumentoRetenido::caidas(), caidas);
    EXPECT_EQ(valor("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = 20").toInt(), 2);
}

} // namespace
