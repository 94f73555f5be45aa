// What the database keeps for invoices: totals from exemptions and withholding, sums that follow
// the notes, receipts and payment documents by instalments with their due dates, their rebuild
// when the total changes, the VAT breakdowns, the corrective differences and the stock query of a
// delivery note.
#include "TemplateDb.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

class FacturasPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // Series N moves no stock, so the lines below touch only what the tests set.
        sql("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)");
        sql("INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (3, 'BANCO DE LA CASA')");
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NOMBREBANCO, IBAN, USADIAPAGO) "
            "VALUES (5, 'TIENDA SUR', 'CAJA SUR', 'ES7921000813610123456789', 0)");
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, NOMBREBANCO, USADIAPAGO) VALUES (7, 'TEXTIL NORTE', 'BANCO NORTE', 0)");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL MARINO OSCURO DE TEMPORADA')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('SML', 'ROPA', 'S', 'M', 'L')");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('PAN', 'PANTALON', 'SML', 1)");
        // Payment method 9: three instalments, 40 % now, 30 % at 1 day, 30 % at 2 days, through bank 3.
        sql("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, C_BANCO, REQUIERERECIBO) VALUES (9, 'TRES PLAZOS', 3, 1)");
        sql("INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (91, 9, 40, 0, 1)");
        sql("INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (92, 9, 30, 1, 2)");
        sql("INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (93, 9, 30, 2, 3)");
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    double num(const char *s, const QVariantList &p = {}) { return valor(s, p).toDouble(); }
    QList<Row> filas(const QString &s, const QVariantList &p = {})
    {
        Statement st(db);
        st.prepare(s);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        QList<Row> r;
        st.fetchRows(r, -1);
        st.close();
        return r;
    }
    QString falla(const char *s, const QVariantList &p = {})
    {
        try {
            sql(s, p);
        } catch (const DbError &e) {
            return e.message();
        }
        ADD_FAILURE() << "no error: " << s;
        return {};
    }
    // A Friday, so that one and two days later fall on the weekend.
    static QString viernes() { return QStringLiteral("2026-12-04"); }

    void factura(int codigo, int numero, const char *divisa = "EURO", int formaPago = 9)
    {
        sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA) "
            "VALUES (?, 'N', ?, 5, ?, ?, ?)",
            {codigo, numero, viernes(), formaPago, QString::fromLatin1(divisa)});
    }
    void albaran(int codigo, const QVariant &facturaCodigo, const char *divisa = "EURO")
    {
        sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
            "VALUES (?, 'N', 5, ?, 9, ?, ?)",
            {codigo, facturaCodigo, QString::fromLatin1(divisa), viernes()});
    }
    void linea(int codigo, int alb, double cantidad, double precio, int iva = 1, const char *art = "CAM", int color = 1, int almacen = 1)
    {
        sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {codigo, alb, QString::fromLatin1(art), color, almacen, cantidad, precio, iva});
    }
    void recibos(int fra)
    {
        sql("EXECUTE PROCEDURE PCREARECIBO ?, 9, ?, (SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?), "
            "(SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?), 'EURO'",
            {fra, viernes(), fra, fra});
    }
    QList<double> importes(const char *tabla, const char *campo, int fra)
    {
        QList<double> r;
        const auto rs = filas(QStringLiteral("SELECT IMPORTE FROM %1 WHERE %2 = ? ORDER BY FECHAVENCIMIENTO, CODIGO")
                                             .arg(QLatin1String(tabla), QLatin1String(campo)),
                                         {fra});
        for (const auto &f : rs)
            r << f.value(0).toDouble();
        return r;
    }
};

// The totals of an invoice from the sums of its lines, exemptions and withholding.
TEST_F(FacturasPsqlTest, TotalsFollowExemptionsAndWithholding)
{
    struct Caso {
        const char *nombre;
        const char *divisa;
        double bruto, iva, recargo, retencion;
        int exento, exentoRecargo;
        double totalRetencion, total;
    } casos[] = {
        {"general", "EURO", 100, 21, 5.2, 0, 0, 0, 0, 126.2},
        {"sin recargo", "EURO", 100, 21, 5.2, 0, 0, 1, 0, 121},
        {"retención", "EURO", 100, 21, 5.2, 15, 0, 0, 15, 111.2},
        {"retención sin recargo", "EURO", 100, 21, 5.2, 15, 0, 1, 15, 106},
        {"exenta con retención", "EURO", 100, 21, 5.2, 15, 1, 0, 15, 100},
        {"retención redondeada", "EURO", 33.33, 0, 0, 15, 0, 1, 5, 28.33},
        {"retención en pesetas", "PTAS", 1003, 0, 0, 15, 0, 1, 150, 853},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++n;
        sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_DIVISA, TOTALBRUTO, IVABRUTO, RECARGOBRUTO, "
            "RETENCION, EXENTOIMPUESTOS, EXENTORECARGO) VALUES (?, 'N', ?, 5, ?, ?, ?, ?, ?, ?, ?)",
            {n, n, QString::fromLatin1(c.divisa), c.bruto, c.iva, c.recargo, c.retencion, c.exento, c.exentoRecargo});
        EXPECT_NEAR(num("SELECT BASEIMPONIBLE FROM TFACTURA WHERE CODIGO = ?", {n}), c.bruto, 1e-9);
        EXPECT_NEAR(num("SELECT TOTALRETENCION FROM TFACTURA WHERE CODIGO = ?", {n}), c.totalRetencion, 1e-9);
        EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?", {n}), c.total, 1e-9);
        // The same figures through an update of the supplier invoice.
        sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_DIVISA) VALUES (?, 'N', ?, 7, ?)",
            {n, n, QString::fromLatin1(c.divisa)});
        sql("UPDATE TFACTURAPAGO SET TOTALBRUTO = ?, IVABRUTO = ?, RECARGOBRUTO = ?, RETENCION = ?, EXENTOIMPUESTOS = ?, "
            "EXENTORECARGO = ? WHERE CODIGO = ?",
            {c.bruto, c.iva, c.recargo, c.retencion, c.exento, c.exentoRecargo, n});
        EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURAPAGO WHERE CODIGO = ?", {n}), c.total, 1e-9);
    }
    // Exempting an invoice afterwards drops its taxes and withholding from the total.
    sql("UPDATE TFACTURA SET EXENTOIMPUESTOS = 1 WHERE CODIGO = 3");
    EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 3"), 100, 1e-9);
}

// The sums of an invoice follow its notes: lines typed, edited and deleted, VAT changed, a note
// attached, taken away or deleted.
TEST_F(FacturasPsqlTest, InvoiceSumsFollowItsNotes)
{
    factura(1, 1);
    albaran(-1, 1);
    linea(1, -1, 2, 50);          // 100 at 21 %: 21 VAT, 5.2 surcharge
    auto sumas = [&]() {
        return QList<double>{num("SELECT TOTALBRUTO FROM TFACTURA WHERE CODIGO = 1"), num("SELECT IVABRUTO FROM TFACTURA WHERE CODIGO = 1"),
                             num("SELECT RECARGOBRUTO FROM TFACTURA WHERE CODIGO = 1"), num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1")};
    };
    auto cerca = [](const QList<double> &a, const QList<double> &b) {
        for (int i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 1e-9)
                return false;
        return true;
    };
    EXPECT_TRUE(cerca(sumas(), {100, 21, 5.2, 126.2})) << sumas()[0] << " " << sumas()[3];

    linea(2, -1, 1, 10, 2);       // 10 at 10 %: 1 VAT, 0.14 surcharge
    EXPECT_TRUE(cerca(sumas(), {110, 22, 5.34, 137.34}));
    sql("UPDATE TDETALLEALBARAN SET PRECIO = 20 WHERE CODIGO = 2");
    EXPECT_TRUE(cerca(sumas(), {120, 23, 5.48, 148.48}));
    // Same amount, another VAT: only the taxes move.
    sql("UPDATE TDETALLEALBARAN SET C_IVA = 1 WHERE CODIGO = 2");
    EXPECT_TRUE(cerca(sumas(), {120, 25.2, 6.24, 151.44}));

    // A pending note attached, then taken away, then deleted while attached.
    albaran(20, QVariant());
    linea(3, 20, 1, 100);
    EXPECT_TRUE(cerca(sumas(), {120, 25.2, 6.24, 151.44}));
    sql("UPDATE TALBARAN SET C_FACTURA = 1 WHERE CODIGO = 20");
    EXPECT_TRUE(cerca(sumas(), {220, 46.2, 11.44, 277.64}));
    sql("UPDATE TALBARAN SET C_FACTURA = NULL WHERE CODIGO = 20");
    EXPECT_TRUE(cerca(sumas(), {120, 25.2, 6.24, 151.44}));
    sql("UPDATE TALBARAN SET C_FACTURA = 1 WHERE CODIGO = 20");
    sql("DELETE FROM TALBARAN WHERE CODIGO = 20");
    EXPECT_TRUE(cerca(sumas(), {120, 25.2, 6.24, 151.44}));
    sql("DELETE FROM TDETALLEALBARAN WHERE CODIGO = 1");
    EXPECT_TRUE(cerca(sumas(), {20, 4.2, 1.04, 25.24}));
}

// Receipts by instalment: amounts rounded half away from zero with the last taking the rest, due
// dates moved off the weekend, the customer's bank and the payment method's bank.
TEST_F(FacturasPsqlTest, ReceiptsSplitByInstalments)
{
    struct Caso {
        double precio;
        QList<double> esperados;
    } casos[] = {
        {100, {40, 30, 30}},
        {100.01, {40, 30, 30.01}},
        {0.05, {0.02, 0.02, 0.01}},
        {-100.01, {-40, -30, -30.01}},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.precio);
        ++n;
        factura(n, n);
        albaran(-n, n);
        sql("UPDATE TFACTURA SET EXENTOIMPUESTOS = 1 WHERE CODIGO = ?", {n});
        linea(n, -n, 1, c.precio);
        recibos(n);
        const QList<double> got = importes("TRECIBO", "C_FACTURA", n);
        ASSERT_EQ(got.size(), c.esperados.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.esperados[i], 1e-9) << i;
    }
    // Friday, Saturday and Sunday all fall due on a working day; the first keeps its Friday.
    const auto rs = filas(QStringLiteral(
        "SELECT FECHAVENCIMIENTO, FECHAVENCIMIENTOORIGINAL, FECHAEXPEDICION, CONCEPTO, C_BANCO, NOMBREBANCO, IBAN, C_CLIENTE, C_DIVISA "
        "FROM TRECIBO WHERE C_FACTURA = 1 ORDER BY CODIGO"));
    ASSERT_EQ(rs.size(), 3);
    const QDate esperadas[] = {QDate(2026, 12, 4), QDate(2026, 12, 7), QDate(2026, 12, 7)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rs[i].value(0).toDate(), esperadas[i]) << i;
        EXPECT_EQ(rs[i].value(1).toDate(), esperadas[i]) << i;
        EXPECT_EQ(rs[i].value(2).toDate(), QDate(2026, 12, 4));
        EXPECT_EQ(rs[i].value(3).toString(), QStringLiteral("Cobro Nº Factura: N/1"));
        EXPECT_EQ(rs[i].value(4).toInt(), 3);
        EXPECT_EQ(rs[i].value(5).toString(), QStringLiteral("CAJA SUR"));
        EXPECT_EQ(rs[i].value(6).toString(), QStringLiteral("ES7921000813610123456789"));
        EXPECT_EQ(rs[i].value(7).toInt(), 5);
        EXPECT_EQ(rs[i].value(8).toString().trimmed(), QStringLiteral("EURO"));
    }
}

// Payment days of the customer decide the due date before the weekend rule; null days count as 0.
TEST_F(FacturasPsqlTest, DueDatesUseTheCustomersPaymentDays)
{
    struct Caso {
        QVariant dia1, dia2, mesNoPago;
        QDate primera;
    } casos[] = {
        {20, QVariant(), QVariant(), QDate(2026, 12, 21)},  // the 20th is a Sunday: Monday
        {QVariant(), QVariant(), QVariant(), QDate(2026, 12, 4)},
        {5, 25, 12, QDate(2027, 1, 5)},                       // December has no payments
    };
    int n = 0;
    for (const Caso &c : casos) {
        ++n;
        SCOPED_TRACE(n);
        sql("UPDATE TCLIENTE SET USADIAPAGO = 1, DIAPAGO = ?, DIAPAGO2 = ?, MESNOPAGO = ? WHERE CODIGO = 5",
            {c.dia1, c.dia2, c.mesNoPago});
        factura(n, n);
        albaran(-n, n);
        linea(n, -n, 1, 100);
        recibos(n);
        EXPECT_EQ(valor("SELECT MIN(FECHAVENCIMIENTO) FROM TRECIBO WHERE C_FACTURA = ?", {n}).toDate(), c.primera);
    }
}

TEST_F(FacturasPsqlTest, WeekendDaysMoveToMonday)
{
    const std::pair<QVariant, QVariant> casos[] = {
        {QDate(2026, 12, 4), QDate(2026, 12, 4)},   // Friday
        {QDate(2026, 12, 5), QDate(2026, 12, 7)},   // Saturday
        {QDate(2026, 12, 6), QDate(2026, 12, 7)},   // Sunday
        {QDate(2026, 12, 7), QDate(2026, 12, 7)},   // Monday
        {QDate(2027, 1, 2), QDate(2027, 1, 4)},     // a Saturday across the year
        {QVariant(), QVariant()},
    };
    for (const auto &[dia, esperado] : casos) {
        const QVariant got = valor("SELECT FECHA FROM PDIANATURAL(CAST(? AS TIMESTAMP))",
                                   {dia.isNull() ? QVariant() : QVariant(dia.toDate().toString(Qt::ISODate))});
        if (esperado.isNull())
            EXPECT_TRUE(got.isNull());
        else
            EXPECT_EQ(got.toDate(), esperado.toDate()) << qPrintable(dia.toDate().toString(Qt::ISODate));
    }
}

// Receipts and payment documents follow a new total, unless one is already in a remittance or paid.
TEST_F(FacturasPsqlTest, ReceiptsAndPaymentDocumentsAreRebuiltOrTheChangeRefused)
{
    factura(1, 1);
    albaran(-1, 1);
    sql("UPDATE TFACTURA SET EXENTOIMPUESTOS = 1 WHERE CODIGO = 1");
    linea(1, -1, 1, 100);
    recibos(1);
    sql("UPDATE TDETALLEALBARAN SET PRECIO = 200 WHERE CODIGO = 1");
    EXPECT_EQ(importes("TRECIBO", "C_FACTURA", 1), (QList<double>{80, 60, 60}));

    // A new number renames the receipts without rebuilding them.
    const QVariant primero = valor("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = 1");
    sql("UPDATE TFACTURA SET NUMEROFACTURA = 44 WHERE CODIGO = 1");
    EXPECT_EQ(valor("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = 1"), primero);
    EXPECT_EQ(valor("SELECT MAX(CONCEPTO) FROM TRECIBO WHERE C_FACTURA = 1").toString(), QStringLiteral("Cobro Nº Factura: N/44"));

    const QString texto = QStringLiteral("Al modificar la factura ha intentado borrar un Documento de cobro");
    sql("INSERT INTO TCOBRO (CODIGO, C_SERIE) VALUES (1, 'N')");
    for (const char *marca : {"UPDATE TRECIBO SET C_COBRO = 1 WHERE CODIGO = ?", "UPDATE TRECIBO SET PAGADO = 1 WHERE CODIGO = ?"}) {
        SCOPED_TRACE(marca);
        sql(marca, {primero});
        EXPECT_TRUE(falla("UPDATE TDETALLEALBARAN SET PRECIO = 300 WHERE CODIGO = 1").contains(texto));
        EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1"), 200, 1e-9);
        EXPECT_NEAR(num("SELECT SUBTOTAL FROM TDETALLEALBARAN WHERE CODIGO = 1"), 200, 1e-9);
        EXPECT_EQ(importes("TRECIBO", "C_FACTURA", 1), (QList<double>{80, 60, 60}));
        sql("UPDATE TRECIBO SET C_COBRO = NULL, PAGADO = 0 WHERE CODIGO = ?", {primero});
    }

    // The supplier side: payment documents by the same instalments, rebuilt or refused alike.
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
        "C_FORMAPAGO, C_DIVISA, EXENTOIMPUESTOS) VALUES (1, 'N', 1, 'FP-77', 7, ?, 9, 'EURO', 1)",
        {viernes()});
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, C_FACTURAPAGO) VALUES (-1, 'N', 7, 9, 'EURO', 1)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
        "VALUES (1, -1, 'CAM', 1, 1, 1, 100.01, 1)");
    sql("EXECUTE PROCEDURE PCREADOCPAGO 1, 9, ?, 100.01, 'EURO'", {viernes()});
    EXPECT_EQ(importes("TDOCPAGO", "C_FACTURAPAGO", 1), (QList<double>{40, 30, 30.01}));
    EXPECT_EQ(valor("SELECT MAX(CONCEPTO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1").toString(), QStringLiteral("Pago Nº Factura: FP-77"));
    EXPECT_EQ(valor("SELECT MAX(FECHAVENCIMIENTO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1").toDate(), QDate(2026, 12, 7));
    sql("UPDATE TDETALLEPEDIDO SET PRECIO = 200 WHERE CODIGO = 1");
    EXPECT_EQ(importes("TDOCPAGO", "C_FACTURAPAGO", 1), (QList<double>{80, 60, 60}));
    sql("INSERT INTO TPAGO (CODIGO, C_SERIE) VALUES (1, 'N')");
    sql("UPDATE TDOCPAGO SET C_PAGO = 1 WHERE CODIGO = (SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1)");
    EXPECT_TRUE(falla("UPDATE TDETALLEPEDIDO SET PRECIO = 300 WHERE CODIGO = 1").contains(texto));
    EXPECT_EQ(importes("TDOCPAGO", "C_FACTURAPAGO", 1), (QList<double>{80, 60, 60}));
}

// Supplier invoice sums per line at the currency's decimals; a note of one invoice cannot be
// moved onto another without being taken off first.
TEST_F(FacturasPsqlTest, SupplierInvoiceSumsAndNoteOwnership)
{
    for (int f : {1, 2})
        sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, EXENTORECARGO) "
            "VALUES (?, 'N', ?, 7, 9, 'EURO', 1)",
            {f, f});
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA) VALUES (30, 'N', 7, 9, 'EURO')");
    // 3 x 3.35 = 10.05 at 21 %: 2.1105 -> 2.11; 1 x 9.99 at 10 %: 0.999 -> 1.00
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
        "VALUES (1, 30, 'CAM', 1, 1, 3, 3.35, 1)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
        "VALUES (2, 30, 'PAN', 1, 1, 1, 9.99, 2)");
    sql("UPDATE TPEDIDO SET C_FACTURAPAGO = 1 WHERE CODIGO = 30");
    EXPECT_NEAR(num("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 1"), 20.04, 1e-9);
    EXPECT_NEAR(num("SELECT IVABRUTO FROM TFACTURAPAGO WHERE CODIGO = 1"), 3.11, 1e-9);
    EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURAPAGO WHERE CODIGO = 1"), 23.15, 1e-9);

    const auto rs = filas(QStringLiteral("SELECT VCONCEPTO, VCANTIDAD, VIVA, VIMPIVA, VRECARGO, VIMPRECARGO FROM PSUMARIOFACTURAPRO(1)"));
    ASSERT_EQ(rs.size(), 2);
    EXPECT_DOUBLE_EQ(rs[0].value(1).toDouble(), 10.05);
    EXPECT_DOUBLE_EQ(rs[0].value(2).toDouble(), 21);
    EXPECT_DOUBLE_EQ(rs[0].value(3).toDouble(), 2.11);
    EXPECT_DOUBLE_EQ(rs[1].value(1).toDouble(), 9.99);
    EXPECT_DOUBLE_EQ(rs[1].value(3).toDouble(), 1);

    EXPECT_TRUE(falla("UPDATE TPEDIDO SET C_FACTURAPAGO = 2 WHERE CODIGO = 30")
                    .contains(QStringLiteral("El pedido ya está contenido en una factura")));
    EXPECT_NEAR(num("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 2"), 0, 1e-9);
    sql("UPDATE TPEDIDO SET C_FACTURAPAGO = NULL WHERE CODIGO = 30");
    sql("UPDATE TPEDIDO SET C_FACTURAPAGO = 2 WHERE CODIGO = 30");
    EXPECT_NEAR(num("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 1"), 0, 1e-9);
    EXPECT_NEAR(num("SELECT TOTALBRUTO FROM TFACTURAPAGO WHERE CODIGO = 2"), 20.04, 1e-9);
}

// One breakdown row per VAT rate of the invoice's lines, across its notes.
TEST_F(FacturasPsqlTest, CustomerBreakdownGroupsByRate)
{
    factura(1, 1);
    albaran(-1, 1);
    albaran(2, 1);
    linea(1, -1, 1, 100, 1);
    linea(2, 2, 2, 50, 1);
    linea(3, 2, 1, 10, 2);
    linea(4, 2, 1, 5, 4);
    const auto rs = filas(QStringLiteral("SELECT VCONCEPTO, VCANTIDAD, VIVA, VIMPIVA, VRECARGO, VIMPRECARGO FROM PSUMARIOFACTURA(1)"));
    ASSERT_EQ(rs.size(), 3);
    const double esperado[3][5] = {{200, 21, 42, 5.2, 10.4}, {10, 10, 1, 1.4, 0.14}, {5, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(rs[i].value(j + 1).toDouble(), esperado[i][j], 1e-9) << i << "," << j;
    EXPECT_FALSE(rs[0].value(0).toString().isEmpty());
    EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM PSUMARIOFACTURA(99)")).isEmpty());
}

// Sold quantities per warehouse, article and colour against what the corrective invoices gave back.
TEST_F(FacturasPsqlTest, CorrectiveDifferencesListSalesReturnsAndOthers)
{
    factura(1, 7);
    albaran(-1, 1);
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) VALUES (1, -1, 'CAM', 1, 1, 2, 1, 10, 1)");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) VALUES (2, -1, 'CAM', 1, 1, 1, 0, 10, 1)");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (3, -1, 'PAN', 2, 2, 4, 10, 1)");
    // A corrective invoice of N/7 returns one CAM-A and an article this invoice never sold.
    factura(2, 8);
    sql("UPDATE TFACTURA SET RECTIFICATIVA = 1, NUMEROFACTURARECTIFICADA = 7, SERIEFACTURARECTIFICADA = 'N' WHERE CODIGO = 2");
    albaran(-2, 2);
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (4, -2, 'CAM', 1, 1, -1, 10, 1)");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TC, PRECIO, C_IVA) VALUES (5, -2, 'PAN', 1, 1, -2, 10, 1)");

    const auto rs = filas(QStringLiteral(
        "SELECT TIPO, C_ALMACEN, C_ARTICULO, C_COLOR, COLOR, TA, TB, TC FROM PDIFERENCIARECTIFICATIVA(1)"));
    struct Fila {
        const char *tipo;
        int almacen;
        const char *art;
        int color;
        QVariant ta, tb, tc;
    } esperadas[] = {
        {"VENTA", 1, "CAM", 1, 3.0, 1.0, 0.0},
        {"RETUR", 1, "CAM", 1, 1.0, 0.0, 0.0},
        {"VENTA", 2, "PAN", 2, 4.0, 0.0, 0.0},
        {"RETUR", 2, "PAN", 2, QVariant(), QVariant(), QVariant()},
        {"OTRAS", 1, "PAN", 1, 0.0, 0.0, 2.0},
    };
    ASSERT_EQ(rs.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Fila &e = esperadas[i];
        EXPECT_EQ(rs[i].value(0).toString(), QLatin1String(e.tipo));
        EXPECT_EQ(rs[i].value(1).toInt(), e.almacen);
        EXPECT_EQ(rs[i].value(2).toString(), QLatin1String(e.art));
        EXPECT_EQ(rs[i].value(3).toInt(), e.color);
        const QVariant got[3] = {rs[i].value(5), rs[i].value(6), rs[i].value(7)};
        const QVariant want[3] = {e.ta, e.tb, e.tc};
        for (int k = 0; k < 3; ++k) {
            if (want[k].isNull())
                EXPECT_TRUE(got[k].isNull()) << k;
            else
                EXPECT_DOUBLE_EQ(std::abs(got[k].toDouble()), want[k].toDouble()) << k;
        }
    }
    EXPECT_EQ(rs[0].value(4).toString(), QStringLiteral("AZUL MARINO OSCURO DE TEMPORADA"));
}

// Stock rows left below zero by a note's lines, one per line, the colour cut to 20 characters.
TEST_F(FacturasPsqlTest, NegativeStockOfANote)
{
    albaran(1, QVariant());
    linea(1, 1, 1, 10, 1, "CAM", 1, 1);
    linea(2, 1, 1, 10, 1, "CAM", 1, 1);
    linea(3, 1, 1, 10, 1, "PAN", 2, 1);
    sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TJ) VALUES ('CAM', 1, 1, 0, 5, 0)");
    sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TJ) VALUES ('PAN', 1, 2, 3, 0)");
    sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TJ) VALUES ('CAM', 2, 1, -4, 0)");
    EXPECT_TRUE(filas(QStringLiteral("SELECT * FROM PHAYSTOCK(1)")).isEmpty());

    sql("UPDATE TARTICULOALMACEN SET TJ = -2 WHERE C_ARTICULO = 'CAM' AND C_ALMACEN = 1");
    const auto rs = filas(QStringLiteral("SELECT C_ARTICULO, C_COLOR, COLOR, C_ALMACEN, TA, TB, TJ FROM PHAYSTOCK(1)"));
    ASSERT_EQ(rs.size(), 2);   // two lines of the same row
    for (const auto &f : rs) {
        EXPECT_EQ(f.value(0).toString(), QStringLiteral("CAM"));
        EXPECT_EQ(f.value(2).toString(), QStringLiteral("AZUL MARINO OSCURO D"));
        EXPECT_EQ(f.value(3).toInt(), 1);
        EXPECT_DOUBLE_EQ(f.value(5).toDouble(), 5);
        EXPECT_DOUBLE_EQ(f.value(6).toDouble(), -2);
    }
}

} // namespace

namespace {

// What is left to credit of an invoice that a hand-made corrective invoice credited in part: the
// credit takes only the rest (by size, and the quantity of a line without sizes); a further full
// credit is refused naming the last credit invoice.
TEST_F(FacturasPsqlTest, ACreditTakesWhatIsLeftAndAFullyCreditedInvoiceIsRefused)
{
    factura(1, 7);
    albaran(-1, 1);
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) VALUES (1, -1, 'CAM', 1, 1, 2, 1, 10, 1)");
    linea(2, -1, 2, 5, 1, "PAN");
    // Typed by hand: one CAM of size A back.
    factura(2, 8);
    sql("UPDATE TFACTURA SET RECTIFICATIVA = 1, NUMEROFACTURARECTIFICADA = 7, SERIEFACTURARECTIFICADA = 'N' WHERE CODIGO = 2");
    albaran(-2, 2);
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (3, -2, 'CAM', 1, 1, -1, 10, 1)");

    // A selectable procedure that writes: in a transaction, its row fetched.
    auto abonar = [&] {
        TransactionGuard g(db.defaultTransaction());
        const QVariant v = valor("SELECT RC_FACTURA FROM PABONOFACTURA(1, ?, 'N')", {viernes()});
        g.commit();
        return v;
    };
    const QVariant abono = abonar();
    ASSERT_FALSE(abono.isNull());
    const auto rs = filas(QStringLiteral("SELECT L.C_ARTICULO, L.TA, L.TB, L.CANTIDAD FROM TDETALLEALBARAN L "
                                         "JOIN TALBARAN A ON A.CODIGO = L.C_ALBARAN WHERE A.C_FACTURA = ? ORDER BY 1"),
                          {abono});
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs[0].value(0).toString(), QStringLiteral("CAM"));
    EXPECT_DOUBLE_EQ(rs[0].value(1).toDouble(), -1);
    EXPECT_DOUBLE_EQ(rs[0].value(2).toDouble(), -1);
    EXPECT_EQ(rs[1].value(0).toString(), QStringLiteral("PAN"));
    EXPECT_DOUBLE_EQ(rs[1].value(3).toDouble(), -2);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM PRESTOABONO(1)").toInt(), 0);
    try {
        abonar();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.exceptionName(), QStringLiteral("EFACTURAABONADA"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("ya está abonada en la factura N/1"))) << e.message().toStdString();
    }
}

// The rules hold for every path to the database, not only the windows: a deletion of an issued
// invoice, a number out of the order of its dates and a supplier's number twice are refused.
TEST_F(FacturasPsqlTest, TheDatabaseRefusesWhatTheWindowsRefuse)
{
    factura(1, 1);
    albaran(-1, 1);
    linea(1, -1, 1, 100, 1);
    recibos(1);
    sql("UPDATE TRECIBO SET PAGADO = 1 WHERE C_FACTURA = 1");
    struct Caso {
        const char *sentencia;
        const char *excepcion;
    } casos[] = {
        {"DELETE FROM TFACTURA WHERE CODIGO = 1", "EFACTURANOBORRABLE"},
        // Dated the Thursday before invoice N/1, but numbered after it.
        {"INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA) "
         "VALUES (2, 'N', 2, 5, '2026-12-03', 9, 'EURO')",
         "EFECHAFACTURASERIE"},
        {"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, C_DIVISA) "
         "VALUES (12, 'N', 2, 'x-1', 7, 'EURO')",
         "EFACTURAPROVEEDORREPETIDA"},
        {"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, C_DIVISA) "
         "VALUES (13, 'N', 1, 'X-2', 7, 'EURO')",
         "ENUMEROFACTURAREPETIDO"},
    };
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, C_DIVISA) VALUES (11, 'N', 1, ' X-1', 7, 'EURO')");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.excepcion);
        try {
            sql(c.sentencia);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.exceptionName(), QLatin1String(c.excepcion)) << e.message().toStdString();
        }
    }
    // An unpaid invoice that is the last of its series goes, with its receipts and its hidden
    // note, and gives its number back.
    sql("UPDATE TRECIBO SET PAGADO = 0 WHERE C_FACTURA = 1");
    sql("UPDATE TSERIE SET SNUMEROFACTURA = 1 WHERE CODIGO = 'N'");
    sql("DELETE FROM TFACTURA WHERE CODIGO = 1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO").toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TALBARAN").toInt(), 0);
    EXPECT_EQ(valor("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'").toInt(), 0);
}

// The VAT breakdowns are keyed on (invoice, VAT, surcharge) with rates and amounts as
// NUMERIC(18,4): a second row of the same rate is refused, also one that differs only past the
// fourth decimal, and values are kept at 4 decimals.
TEST_F(FacturasPsqlTest, TheBreakdownHasOneRowPerRateAtFourDecimals)
{
    factura(1, 1);
    albaran(-1, 1);
    linea(1, -1, 1, 100);
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_DIVISA) VALUES (1, 'N', 1, 7, 'EURO')");
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, C_FACTURAPAGO) VALUES (-1, 'N', 7, 9, 'EURO', 1)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
        "VALUES (1, -1, 'CAM', 1, 1, 1, 100, 1)");
    for (const char *tabla : {"TFACTURAIVA", "TFACTURAPAGOIVA"}) {
        SCOPED_TRACE(tabla);
        const QString t = QString::fromLatin1(tabla);
        const QString clave = t == QLatin1String("TFACTURAIVA") ? QStringLiteral("C_FACTURA") : QStringLiteral("C_FACTURAPAGO");
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1").arg(t, clave).toUtf8().constData()).toInt(), 1);
        for (const double iva : {21.0, 21.00001}) {
            try {
                db.executeSql(QStringLiteral("INSERT INTO %1 (%2, IVA, RECARGO, BASEIMPONIBLE) VALUES (1, ?, 5.2, 1)").arg(t, clave), {iva});
                ADD_FAILURE() << "a second row of 21/5,2 was stored: " << iva;
            } catch (const DbError &e) {
                EXPECT_EQ(e.constraintName(), t == QLatin1String("TFACTURAIVA") ? QStringLiteral("PK_TFACTURAIVA")
                                                                                : QStringLiteral("PK_TFACTURAPAGOIVA"));
            }
        }
        // Another rate is another row; its values at 4 decimals, the rate named by its key.
        db.executeSql(QStringLiteral("INSERT INTO %1 (%2, IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA) VALUES (1, 10, 1.4, 1.23456, 0.123449)")
                          .arg(t, clave));
        EXPECT_DOUBLE_EQ(db.selectValue(QStringLiteral("SELECT BASEIMPONIBLE FROM %1 WHERE %2 = 1 AND IVA = 10").arg(t, clave)).toDouble(),
                         1.2346);
        EXPECT_DOUBLE_EQ(db.selectValue(QStringLiteral("SELECT CUOTAIVA FROM %1 WHERE %2 = 1 AND IVA = 10").arg(t, clave)).toDouble(),
                         0.1234);
        EXPECT_THROW(db.executeSql(QStringLiteral("INSERT INTO %1 (%2, IVA, RECARGO) VALUES (1, NULL, 0)").arg(t, clave)), DbError);
        // Declared NUMERIC(18,4): the amounts and the rates.
        const QList<Row> tipos = filas(QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS R "
                                                      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                                      "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME <> ?"),
                                       {t, clave});
        EXPECT_EQ(tipos.size(), 5);
        for (const Row &r : tipos)
            EXPECT_EQ(r.value(1).toInt(), -4) << r.value(0).toString().toStdString();
    }
}

// An invoice follows its lines whatever order its header and lines were written in: a line
// written while the invoice carried surcharge loses it when the invoice is made surcharge-exempt
// (one row per rate, VAT on the rate's whole base), and gets it back the other way.
TEST_F(FacturasPsqlTest, TheSurchargeMarkOfTheInvoiceMovesItsLinesAndBreakdown)
{
    factura(1, 1);
    albaran(-1, 1);
    linea(1, -1, 1, 0.73);
    sql("UPDATE TFACTURA SET EXENTORECARGO = 1 WHERE CODIGO = 1");
    linea(2, -1, 1, 0.39);
    auto desglose = [&] {
        QStringList r;
        for (const Row &f : filas(QStringLiteral("SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO FROM TFACTURAIVA "
                                                 "WHERE C_FACTURA = 1 ORDER BY IVA, RECARGO")))
            r << QStringLiteral("%1/%2 %3 %4 %5").arg(f[0].toDouble()).arg(f[1].toDouble()).arg(f[2].toDouble()).arg(f[3].toDouble())
                     .arg(f[4].toDouble());
        return r.join(QLatin1Char('|'));
    };
    EXPECT_EQ(desglose(), QStringLiteral("21/0 1.12 0.24 0"));
    EXPECT_NEAR(num("SELECT TOTALRECARGO FROM TFACTURA WHERE CODIGO = 1"), 0, 1e-9);
    EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1"), 1.36, 1e-9);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = -1 AND RECARGO <> 0").toInt(), 0);
    sql("UPDATE TFACTURA SET EXENTORECARGO = 0 WHERE CODIGO = 1");
    EXPECT_EQ(desglose(), QStringLiteral("21/5.2 1.12 0.24 0.06"));
    EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1"), 1.42, 1e-9);
    // A line whose surcharge alone was set by hand is taken back to the mark on accepting.
    sql("UPDATE TFACTURA SET EXENTORECARGO = 1 WHERE CODIGO = 1");
    sql("EXECUTE PROCEDURE PRECALCULARFACTURA 1");
    EXPECT_EQ(desglose(), QStringLiteral("21/0 1.12 0.24 0"));
}

// The runs' summary states the totals of the invoices made, not the sum of their bases.
TEST_F(FacturasPsqlTest, TheRunsSummaryStatesTheInvoicesTotals)
{
    sql("UPDATE TCLIENTE SET EXENTORECARGO = 0, RETENCION = 15 WHERE CODIGO = 5");
    albaran(30, QVariant());
    linea(1, 30, 1, 100);                       // 100 + 21 + 5,2 - 15 = 111,2
    sql("UPDATE TALBARAN SET SELECCION = 1 WHERE CODIGO = 30");
    Row r = filas(QStringLiteral("SELECT NFACTURASREALIZADAS, IMPORTETOTALFACTURADO FROM PFACTURAR(?)"), {viernes()}).value(0);
    EXPECT_EQ(r.value(0).toInt(), 1);
    EXPECT_NEAR(r.value(1).toDouble(), 111.2, 1e-9);
    albaran(31, QVariant());
    linea(2, 31, 1, 10, 2);                     // 10 + 1 + 0,14 - 1,5 = 9,64
    r = filas(QStringLiteral("SELECT NFACTURASREALIZADAS, IMPORTETOTALFACTURADO FROM PFACTURARALBARAN(31, ?)"), {viernes()}).value(0);
    EXPECT_NEAR(r.value(1).toDouble(), 9.64, 1e-9);

    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, SELECCION) VALUES (40, 'N', 7, 9, 'EURO', 1)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
        "VALUES (1, 40, 'CAM', 1, 1, 1, 82.5, 1)");
    r = filas(QStringLiteral("SELECT NFACTURASREALIZADAS, IMPORTETOTALFACTURADO FROM PFACTURARPAGO(?)"), {viernes()}).value(0);
    EXPECT_EQ(r.value(0).toInt(), 1);
    EXPECT_NEAR(r.value(1).toDouble(), num("SELECT TOTALFACTURA FROM TFACTURAPAGO WHERE CODIGO = (SELECT C_FACTURAPAGO FROM TPEDIDO WHERE CODIGO = 40)"),
                1e-9);
    EXPECT_GT(r.value(1).toDouble(), 82.5);
}

// Receipts and payment documents changed by hand are not rebuilt silently: a new total is refused
// naming them until their mark is cleared (the user agreed), then they are rebuilt.
TEST_F(FacturasPsqlTest, HandChangedReceiptsStopARebuildUntilAllowed)
{
    factura(1, 1);
    albaran(-1, 1);
    sql("UPDATE TFACTURA SET EXENTOIMPUESTOS = 1 WHERE CODIGO = 1");
    linea(1, -1, 1, 100);
    recibos(1);
    const QVariant primero = valor("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = 1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = 1 AND EDITADOAMANO = 0").toInt(), 3);
    sql("UPDATE TRECIBO SET FECHAVENCIMIENTO = '2027-01-15', IBAN = 'ES9121000418450200051332', EDITADOAMANO = 1 WHERE CODIGO = ?",
        {primero});
    try {
        sql("UPDATE TDETALLEALBARAN SET PRECIO = 200 WHERE CODIGO = 1");
        ADD_FAILURE() << "rebuilt";
    } catch (const DbError &e) {
        EXPECT_EQ(e.exceptionName(), QStringLiteral("ERECIBOSEDITADOS"));
        EXPECT_TRUE(e.exceptionMessage().endsWith(QStringLiteral(": ") + primero.toString())) << e.exceptionMessage().toStdString();
    }
    EXPECT_NEAR(num("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 1"), 100, 1e-9);
    EXPECT_EQ(valor("SELECT IBAN FROM TRECIBO WHERE CODIGO = ?", {primero}).toString(), QStringLiteral("ES9121000418450200051332"));
    sql("UPDATE TRECIBO SET EDITADOAMANO = 0 WHERE C_FACTURA = 1");
    sql("UPDATE TDETALLEALBARAN SET PRECIO = 200 WHERE CODIGO = 1");
    EXPECT_EQ(importes("TRECIBO", "C_FACTURA", 1), (QList<double>{80, 60, 60}));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO WHERE IBAN = 'ES9121000418450200051332'").toInt(), 0);
}

// The supplier's own number is kept whole, and names the invoice in its payment documents.
TEST_F(FacturasPsqlTest, TheSuppliersWholeNumberIsKept)
{
    const QString largo = QStringLiteral("FTN-2026/0456-ALMACEN-CENTRAL-DE-TEXTILES-DEL-NORTE-0001");
    sql("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
        "C_FORMAPAGO, C_DIVISA, EXENTOIMPUESTOS, TOTALBRUTO) VALUES (1, 'N', 1, ?, 7, ?, 9, 'EURO', 1, 100)",
        {largo, viernes()});
    EXPECT_EQ(valor("SELECT FACTURAPROVEEDOR FROM TFACTURAPAGO WHERE CODIGO = 1").toString(), largo);
    sql("EXECUTE PROCEDURE PCREADOCPAGO 1, 9, ?, 100, 'EURO'", {viernes()});
    EXPECT_EQ(valor("SELECT MAX(CONCEPTO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1").toString(), QStringLiteral("Pago Nº Factura: ") + largo);
}

// An invoice keeps its customer as it was when numbered: a later change of the card leaves it,
// another customer given before signing takes that one's, a signed invoice's stays.
TEST_F(FacturasPsqlTest, TheCustomerAnInvoiceWasIssuedToStaysWithIt)
{
    sql("UPDATE TCLIENTE SET NIF = '11111111H', DOMICILIO = 'KALE ZAHARRA 1', CPOSTAL = 20001, POBLACION = 'DONOSTIA' WHERE CODIGO = 5");
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF) VALUES (6, 'OTRA TIENDA', '22222222J')");
    sql("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA) VALUES (1, 'N', 5, ?, 9, 'EURO')",
        {viernes()});
    EXPECT_TRUE(valor("SELECT DESTRAZONSOCIAL FROM TFACTURA WHERE CODIGO = 1").isNull());   // not issued yet
    sql("UPDATE TFACTURA SET NUMEROFACTURA = 1 WHERE CODIGO = 1");
    sql("UPDATE TCLIENTE SET RAZONSOCIAL = 'TIENDA SUR NUEVA', NIF = '33333333P', DOMICILIO = 'OTRA KALEA 2' WHERE CODIGO = 5");
    const char *datos = "SELECT DESTRAZONSOCIAL || '|' || DESTNIF || '|' || DESTDOMICILIO || '|' || DESTCPOSTAL || '|' || DESTPOBLACION "
                        "FROM TFACTURA WHERE CODIGO = 1";
    EXPECT_EQ(valor(datos).toString(), QStringLiteral("TIENDA SUR|11111111H|KALE ZAHARRA 1|20001|DONOSTIA"));
    sql("UPDATE TFACTURA SET OBSERVACIONES = 'X' WHERE CODIGO = 1");
    EXPECT_EQ(valor(datos).toString(), QStringLiteral("TIENDA SUR|11111111H|KALE ZAHARRA 1|20001|DONOSTIA"));
    sql("UPDATE TFACTURA SET C_CLIENTE = 6 WHERE CODIGO = 1");
    EXPECT_EQ(valor("SELECT DESTRAZONSOCIAL || '|' || DESTNIF FROM TFACTURA WHERE CODIGO = 1").toString(), QStringLiteral("OTRA TIENDA|22222222J"));
    sql("UPDATE TFACTURA SET IDTBAI = 'TBAI-X', XMLTBAI = '<T/>' WHERE CODIGO = 1");
    try {
        sql("UPDATE TFACTURA SET DESTNIF = '44444444A' WHERE CODIGO = 1");
        ADD_FAILURE() << "a signed invoice's customer changed";
    } catch (const DbError &e) {
        EXPECT_EQ(e.exceptionName(), QStringLiteral("EMITIDOTBAI"));
    }
    // What a signed record says of its customer, read back from it.
    EXPECT_EQ(valor("SELECT F_TEXTOREGISTROTBAI('<T:TicketBai><Sujetos><Destinatarios><IDDestinatario><NIF>12345678Z</NIF>"
                    "<ApellidosNombreRazonSocial>M &amp; G LOPEZ</ApellidosNombreRazonSocial></IDDestinatario></Destinatarios>"
                    "</Sujetos></T:TicketBai>', 'IDDestinatario', 'ApellidosNombreRazonSocial') FROM RDB$DATABASE")
                  .toString(),
              QStringLiteral("M & G LOPEZ"));
}

} // namespace
