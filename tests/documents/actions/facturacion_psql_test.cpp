// The invoicing run in the database: grouping by customer, series, payment method and currency,
// one invoice per note for customers invoiced per note, consecutive numbers, the invoice's own
// totals rule, withholding and receipts, marks that invoice nothing, the scopes, and the copies
// made from invoices and tickets.
#include "FixtureFacturacion.h"
#include "TemplateDb.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from the fiscal database set up by FiscalDbTest, then the invoicing data of
// fixture::crearFacturacion; the helpers below read single rows or values, so the tests can check
// headers and counters column by column.
class FacturacionPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp as soon as the base setup fails, so the invoicing
        // data is never loaded onto a database that did not come up.
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        fixture::crearFacturacion(db);
    }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db.selectValue(s, p); }
    // Binds the parameters by position from 0, reads only the first row and closes the statement
    // before returning; a query with no rows yields an empty Row rather than stale values.
    Row fila(const QString &s, const QVariantList &p = {})
    {
        Statement st(db);
        st.prepare(s);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        Row r;
        // A failed fetch clears the row so nothing partly filled is handed back.
        if (!st.fetch(r))
            r.clear();
        st.close();
        return r;
    }
    // Marks notes one UPDATE at a time; a code with no note matches no row and is silently left
    // alone.
    void marcar(const QList<int> &notas)
    {
        for (int n : notas)
            db.executeSql(QStringLiteral("UPDATE TALBARAN SET SELECCION = 1 WHERE CODIGO = ?"), {n});
    }
    // The four counters of a run.
    Row ejecuta(const QString &llamada, const QVariantList &p = {}) { return fila(QStringLiteral("SELECT * FROM ") + llamada, p); }
    // Null while the note has no invoice; the tests use isNull() to tell invoiced notes from the
    // rest.
    QVariant facturaDe(int nota) { return valor(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = ?"), {nota}); }
    // Columns by position: 0 series, 1 number, 2 customer, 3 TOTALBRUTO, 4 IVABRUTO, 5 RETENCION,
    // 6 GIRADA, 7 TOTALFACTURA, 8 the invoice's receipt count. The tests index these positions, so
    // reordering the select breaks them all.
    Row cabecera(const QVariant &factura)
    {
        return fila(QStringLiteral("SELECT C_SERIE, NUMEROFACTURA, C_CLIENTE, TOTALBRUTO, IVABRUTO, RETENCION, GIRADA, "
                                   "TOTALFACTURA, (SELECT COUNT(*) FROM TRECIBO R WHERE R.C_FACTURA = F.CODIGO) "
                                   "FROM TFACTURA F WHERE CODIGO = ?"),
                    {factura});
    }
};

// Notes 1 to 5 are marked and invoiced together; notes 4 and 5 belong to the customer invoiced per
// note, so each gets its own invoice.
TEST_F(FacturacionPsqlTest, RunGroupsByCustomerSeriesPaymentAndCurrencyAndNumbersConsecutively)
{
    marcar({1, 2, 3, 4, 5});
    const Row r = ejecuta(QStringLiteral("PFACTURAR('2026-12-10')"));
    // A run returns one row of four counters: invoices made, notes invoiced, a third counter, and
    // the summed total.
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].toInt(), 4);    // {1,2}, {3}, {4}, {5}
    // All five marked notes are invoiced.
    EXPECT_EQ(r[1].toInt(), 5);
    // Two here. It is also 1 in the later run that invoices only note 4 of customer 12, which
    // matches the two customers of this run: 10 with notes 1 to 3, and 12 with notes 4 and 5.
    EXPECT_EQ(r[2].toInt(), 2);
    // The invoices' totals, as the summary's caption says (their bases add up to 51,00).
    EXPECT_NEAR(r[3].toDouble(), valor(QStringLiteral("SELECT SUM(TOTALFACTURA) FROM TFACTURA")).toDouble(), 1e-9);
    EXPECT_NEAR(r[3].toDouble(), 57.06, 1e-9);
    // Notes 1 and 2 share one invoice, while note 3 of the same customer lands on another one.
    EXPECT_EQ(facturaDe(1), facturaDe(2));
    EXPECT_NE(facturaDe(1), facturaDe(3));
    // A run clears every mark it consumed.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE SELECCION = 1")).toInt(), 0);
    // Numbers 1..4 of series A, the per-note customer's two consecutive.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(NUMEROFACTURA) FROM (SELECT NUMEROFACTURA FROM TFACTURA ORDER BY 1)")).toString(),
              QStringLiteral("1,2,3,4"));
    // The per-note customer's two invoices take consecutive numbers from the series.
    EXPECT_EQ(cabecera(facturaDe(5))[1].toInt(), cabecera(facturaDe(4))[1].toInt() + 1);
    // The series counter is left at the last number given out, 4, so the next invoice of series A
    // would be 5.
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 4);

    // The header of the invoice that holds notes 1 and 2.
    const Row dos = cabecera(facturaDe(1));
    EXPECT_DOUBLE_EQ(dos[3].toDouble(), 21.0);
    // VAT once per rate on the rate's bases: 21 x 21 % = 4,41, not the lines' 2,21 + 2,21.
    EXPECT_DOUBLE_EQ(dos[4].toDouble(), 4.41);
    // The withholding is 15 %, so the amount withheld is 15 % of 21 = 3,15.
    EXPECT_DOUBLE_EQ(dos[5].toDouble(), 15.0);                 // the customer's withholding
    // Total = gross + VAT − withholding, which is 21 + 4,41 − 3,15 = 22,26.
    EXPECT_DOUBLE_EQ(dos[7].toDouble(), 21.0 + 4.41 - 3.15);
    // Not drawn and no receipt, unlike the invoice of note 3 below.
    EXPECT_EQ(dos[6].toInt(), 0);
    EXPECT_EQ(dos[8].toInt(), 0);
    // Note 3's invoice is drawn (GIRADA 1) and has one receipt.
    const Row recibo = cabecera(facturaDe(3));
    EXPECT_EQ(recibo[6].toInt(), 1);
    EXPECT_EQ(recibo[8].toInt(), 1);                           // reaches a remittance
}

// A run totals each invoice once, after its notes are on it; within the same transaction the
// invoice still follows every later change of its notes, typed by hand.
TEST_F(FacturacionPsqlTest, InvoicesOfARunStillFollowTheirNotesAfterwards)
{
    // Note 8 is inserted unmarked (SELECCION 0), so the run leaves it out and it can be attached
    // by hand later; its one line is 1 × 10 at rate 1.
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, SELECCION) "
                                 "VALUES (8, 'A', 10, 1, 'EURO', 0)"));
    db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                                 "VALUES (80, 8, 'CAM', 1, 1, 1, 10, 1)"));
    // The run and every later change happen in one transaction, which is rolled back at the end.
    db.defaultTransaction().start();
    marcar({1, 2});
    ejecuta(QStringLiteral("PFACTURAR('2026-12-10')"));
    const QVariant factura = facturaDe(1);
    // Re-reads the gross on each call, so each case sees the state left by the cases before it.
    const auto bruto = [&] { return cabecera(factura)[3].toDouble(); };
    struct {
        const char *cambio;
        double bruto;
    } casos[] = {
        {"UPDATE TDETALLEALBARAN SET CANTIDAD = 2 WHERE CODIGO = 10", 31.5},   // a line of an invoiced note
        {"UPDATE TALBARAN SET C_FACTURA = ? WHERE CODIGO = 8", 41.5},           // a note attached
        {"UPDATE TALBARAN SET C_FACTURA = NULL WHERE CODIGO = 2", 31.0},        // a note taken away
    };
    for (const auto &c : casos) {
        const QString cambio = QString::fromLatin1(c.cambio);
        // Only the attach statement has a placeholder, and it is bound to the invoice.
        db.executeSql(cambio, cambio.contains(u'?') ? QVariantList{factura} : QVariantList{});
        EXPECT_DOUBLE_EQ(bruto(), c.bruto) << c.cambio;
    }
    db.defaultTransaction().rollback();
}

TEST_F(FacturacionPsqlTest, MarksOnInvoicedOrEmptyNotesAreDroppedAndNotCounted)
{
    // Note 6 is invoiced first so that marking it again tests a mark on an already invoiced note.
    marcar({6});
    ejecuta(QStringLiteral("PFACTURAR('2026-12-10')"));
    // Note 7 is inserted marked but has no lines: an empty note.
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, SELECCION) "
                                 "VALUES (7, 'A', 11, 1, 'EURO', 1)"));
    marcar({6, 4});
    // With notes 6, 4 and 7 marked, only note 4 counts, giving 1 invoice, 1 note and 1 for the
    // third counter.
    const Row r = ejecuta(QStringLiteral("PFACTURAR(NULL)"));
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toInt(), 1);
    EXPECT_EQ(r[2].toInt(), 1);
    EXPECT_NEAR(r[3].toDouble(), 12.1, 1e-9);   // 10,00 of base at 21 %
    // The marks on the invoiced note 6 and the empty note 7 are dropped too, not left behind.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE SELECCION = 1")).toInt(), 0);
    // The empty note gets no invoice.
    EXPECT_TRUE(facturaDe(7).isNull());
    // A null date is today.
    EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAFACTURA AS DATE) FROM TFACTURA WHERE CODIGO = ?"), {facturaDe(4)}).toDate(),
              QDate::currentDate());
}

TEST_F(FacturacionPsqlTest, ScopesInvoiceTheirOwnNotes)
{
    // Putting customer 10 on list 1 makes the list scope cover that customer's notes 1, 2 and 3.
    db.executeSql(QStringLiteral("INSERT INTO TLISTADO (CODIGO, DESCRIPCION) VALUES (1, 'RUTA NORTE')"));
    db.executeSql(QStringLiteral("UPDATE TCLIENTE SET C_LISTADO = 1 WHERE CODIGO = 10"));
    // Each scope runs on the untouched data, in its own rolled-back transaction. The whole-run
    // case invoices all six notes on five invoices.
    struct Caso {
        const char *llamada;
        QVariantList p;
        QList<int> facturadas;
        int facturas;
    } casos[] = {
        {"PFACTURARSERIE(?, '2026-12-10')", {"B"}, {6}, 1},
        {"PFACTURARCLIENTESERIE(?, ?, '2026-12-10')", {12, "A"}, {4, 5}, 2},
        {"PFACTURARALBARAN(?, '2026-12-10')", {3}, {3}, 1},
        {"PFACTURARLISTADOSERIE(?, ?, '2026-12-10')", {"A", 1}, {1, 2, 3}, 2},
        {"PFACTURARTODO('2026-12-10')", {}, {1, 2, 3, 4, 5, 6}, 5},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.llamada);
        db.defaultTransaction().start();
        const Row r = ejecuta(QString::fromLatin1(c.llamada), c.p);
        EXPECT_EQ(r[0].toInt(), c.facturas);
        EXPECT_EQ(r[1].toInt(), c.facturadas.size());
        // Checks both ways for notes 1 to 6: a note has an invoice exactly when it is in the
        // case's list.
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(!facturaDe(n).isNull(), c.facturadas.contains(n)) << "note " << n;
        db.defaultTransaction().rollback();
    }
}

TEST_F(FacturacionPsqlTest, OneNoteAloneLeavesOtherMarksAndRefusesAnInvoicedNote)
{
    // Note 1's mark must survive a run of the single note 4.
    marcar({1});
    ejecuta(QStringLiteral("PFACTURARALBARAN(4, '2026-12-10')"));
    EXPECT_FALSE(facturaDe(4).isNull());
    EXPECT_TRUE(facturaDe(1).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT SELECCION FROM TALBARAN WHERE CODIGO = 1")).toInt(), 1);
    // A second run of the same, now invoiced, note raises DbError.
    EXPECT_THROW(ejecuta(QStringLiteral("PFACTURARALBARAN(4, '2026-12-10')")), DbError);
    // Asking PNUMEROFACTURASIGUIENTE for series 'Z' raises DbError.
    EXPECT_THROW(db.executeSql(QStringLiteral("EXECUTE PROCEDURE PNUMEROFACTURASIGUIENTE 'Z'")), DbError);
}

TEST_F(FacturacionPsqlTest, DuplicateAndCorrectiveInvoicesCopyOnlyTheirInvoice)
{
    marcar({1, 2});
    ejecuta(QStringLiteral("PFACTURAR('2026-12-10')"));
    const QVariant origen = facturaDe(1);
    // This mark must be neither consumed nor invoiced by the copy below.
    marcar({6});   // another user's mark
    // The copy is made in series B and takes that series' number 1, keeping the source's gross of
    // 21 and its 15 % withholding.
    const QVariant copia = fila(QStringLiteral("SELECT * FROM PDUPLICAFACTURA(?, '2026-12-11', 'B')"), {origen}).value(0);
    ASSERT_FALSE(copia.isNull());
    const Row c = cabecera(copia);
    EXPECT_EQ(c[0].toString(), QStringLiteral("B"));
    EXPECT_EQ(c[1].toInt(), 1);
    EXPECT_DOUBLE_EQ(c[3].toDouble(), 21.0);
    EXPECT_DOUBLE_EQ(c[5].toDouble(), 15.0);
    EXPECT_TRUE(facturaDe(6).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT SELECCION FROM TALBARAN WHERE CODIGO = 6")).toInt(), 1);

    // The credit note goes in series R. Gross and VAT are the source's values negated: 21 and 4,41
    // become −21 and −4,41.
    const QVariant abono = fila(QStringLiteral("SELECT * FROM PABONOFACTURA(?, '2026-12-11', 'R')"), {origen}).value(0);
    ASSERT_FALSE(abono.isNull());
    const Row a = cabecera(abono);
    EXPECT_EQ(a[0].toString(), QStringLiteral("R"));
    // Lines without sizes credit too: the quantity is negated.
    EXPECT_DOUBLE_EQ(a[3].toDouble(), -21.0);
    EXPECT_DOUBLE_EQ(a[4].toDouble(), -4.41);
    // The rectification fields point back to the source invoice: its number 1, its series A and
    // its date.
    const Row marca = fila(QStringLiteral("SELECT RECTIFICATIVA, CODIGORECTIFICATIVA, TIPORECTIFICATIVA, NUMEROFACTURARECTIFICADA, "
                                          "SERIEFACTURARECTIFICADA, CAST(FECHAFACTURARECTIFICADA AS DATE) FROM TFACTURA WHERE CODIGO = ?"),
                           {abono});
    EXPECT_EQ(marca[0].toInt(), 1);
    EXPECT_EQ(marca[1].toString(), QStringLiteral("R1"));
    EXPECT_EQ(marca[2].toString(), QStringLiteral("I"));
    EXPECT_EQ(marca[3].toInt(), 1);
    EXPECT_EQ(marca[4].toString(), QStringLiteral("A"));
    EXPECT_EQ(marca[5].toDate(), QDate(2026, 12, 10));
}

TEST_F(FacturacionPsqlTest, ReturnTicketIsMadeInItsClosingWithNegativeLines)
{
    // Ticket 100's lines are 5 × (TA 2 + TB 1 = 3 units) = 15 and 10 × 1 = 10, giving a subtotal
    // of 25; series R's ticket counter starts at 7.
    for (const char *s : {"INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (4, 'CUATRO', 'A')",
                          "INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (5, 4, 1)",
                          "UPDATE TSERIE SET SNUMEROTICKET = 7 WHERE CODIGO = 'R'",
                          "INSERT INTO TTICKET (CODIGO, C_CIERRE, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO, FECHAHORA) "
                          "VALUES (100, 5, 3, 'A', 11, 1, '2026-12-01 10:00')",
                          "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, TA, TB) "
                          "VALUES (1000, 100, 'CAM', 1, 1, 5, 2, 1)",
                          "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, CANTIDAD) "
                          "VALUES (1001, 100, 'CAM', 1, 1, 10, 1)"})
        db.executeSql(QString::fromLatin1(s));
    ASSERT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = 100")).toDouble(), 25.0);
    // The arguments are the ticket to return, the closing it goes in, and the series.
    const QVariant nuevo = fila(QStringLiteral("SELECT PARCODIGO FROM PTICKETDEVOLUCION(100, 5, 'R')")).value(0);
    const Row t = fila(QStringLiteral("SELECT SUBTOTAL, C_CIERRE, NUMEROTICKET, RECTIFICATIVA, CODIGORECTIFICATIVA, "
                                      "NUMEROFACTURARECTIFICADA, SERIEFACTURARECTIFICADA FROM TTICKET WHERE CODIGO = ?"),
                       {nuevo});
    // The return negates the whole ticket: −25, in closing 5.
    EXPECT_DOUBLE_EQ(t[0].toDouble(), -25.0);
    EXPECT_EQ(t[1].toInt(), 5);
    // Numbered by its charge, not here: the series row is not held while the return's window is open.
    EXPECT_EQ(t[2].toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROTICKET FROM TSERIE WHERE CODIGO = 'R'")).toInt(), 7);
    // Marked as rectificative and pointing at ticket number 3 of series A.
    EXPECT_EQ(t[3].toInt(), 1);
    EXPECT_EQ(t[4].toString(), QStringLiteral("R5"));
    EXPECT_EQ(t[5].toInt(), 3);
    EXPECT_EQ(t[6].toString(), QStringLiteral("A"));
    // The sized line's 3 units come back as −3 and the plain line's as −1, in line order.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(CAST(CANTIDAD AS INTEGER)) FROM (SELECT CANTIDAD FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO)"),
                    {nuevo})
                  .toString(),
              QStringLiteral("-3,-1"));
}

TEST_F(FacturacionPsqlTest, PurchaseRunAndCopiesOfNotes)
{
    // Purchase notes 1 (2 × 4 = 8) and 2 (1 × 4 = 4) of supplier 7 are both marked.
    for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, USADIAPAGO) VALUES (7, 'TEXTIL NORTE', 0)",
                          "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, SELECCION) VALUES (1, 'A', 7, 1, 'EURO', 1)",
                          "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, SELECCION) VALUES (2, 'A', 7, 1, 'EURO', 1)",
                          "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (10, 1, 'CAM', 1, 1, 2, 4, 1)",
                          "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (20, 2, 'CAM', 1, 1, 1, 4, 1)"})
        db.executeSql(QString::fromLatin1(s));
    // Note 1 is copied while still uninvoiced; the copy has one line.
    const QVariant copiaAntes = fila(QStringLiteral("SELECT RC_PEDIDO FROM PDUPLICAALBARANCOMPRA(1, NULL)")).value(0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = ?"), {copiaAntes}).toInt(), 1);
    // The copy's mark is cleared, so the run invoices only notes 1 and 2.
    db.executeSql(QStringLiteral("UPDATE TPEDIDO SET SELECCION = 0 WHERE CODIGO = ?"), {copiaAntes});
    // One invoice for the two notes, on a base of 8 + 4 = 12.
    const Row r = ejecuta(QStringLiteral("PFACTURARPAGO('2026-12-10')"));
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toInt(), 2);
    EXPECT_NEAR(r[3].toDouble(), 14.52, 1e-9);  // 12,00 of base at 21 %
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT C_FACTURAPAGO) FROM TPEDIDO WHERE CODIGO IN (1, 2)")).toInt(), 1);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALBRUTO FROM TFACTURAPAGO")).toDouble(), 12.0);
    // An invoiced purchase note is neither copied nor turned into a sales note.
    EXPECT_THROW(fila(QStringLiteral("SELECT RC_PEDIDO FROM PDUPLICAALBARANCOMPRA(1, NULL)")), DbError);
    EXPECT_THROW(fila(QStringLiteral("SELECT RC_ALBARAN FROM PALBARANCOMPRAALBARANVENTA(1, 10)")), DbError);
    // The uninvoiced copy can still become a sales note for customer 10. That note keeps supplier
    // 7 and payment method 1, and carries the copied quantity of 2.
    const QVariant venta = fila(QStringLiteral("SELECT RC_ALBARAN FROM PALBARANCOMPRAALBARANVENTA(?, 10)"), {copiaAntes}).value(0);
    const Row v = fila(QStringLiteral("SELECT C_CLIENTE, C_PROVEEDORALBARAN, C_FORMAPAGO, (SELECT SUM(CANTIDAD) FROM TDETALLEALBARAN "
                                      "WHERE C_ALBARAN = A.CODIGO) FROM TALBARAN A WHERE CODIGO = ?"),
                       {venta});
    EXPECT_EQ(v[0].toInt(), 10);
    EXPECT_EQ(v[1].toInt(), 7);
    EXPECT_EQ(v[2].toInt(), 1);
    EXPECT_DOUBLE_EQ(v[3].toDouble(), 2.0);
    // Duplicating sales note 6 keeps its customer 11 and series B.
    const QVariant dup = fila(QStringLiteral("SELECT RC_ALBARAN FROM PDUPLICAALBARAN(6, '2026-12-12')")).value(0);
    EXPECT_EQ(fila(QStringLiteral("SELECT C_CLIENTE, C_SERIE FROM TALBARAN WHERE CODIGO = ?"), {dup}),
              (Row{11, QStringLiteral("B")}));
}

TEST_F(FacturacionPsqlTest, QuoteConversionsNeedACustomerAndCopiesStartUnaccumulated)
{
    // Quote 1 has customer 10 and one line of 2 × 10; quote 2 has no customer.
    for (const char *s : {"INSERT INTO TPRESUPUESTO (CODIGO, C_CLIENTE, C_DIVISA, ACEPTADO) VALUES (1, 10, 'EURO', 0)",
                          "INSERT INTO TPRESUPUESTO (CODIGO, C_DIVISA, ACEPTADO) VALUES (2, 'EURO', 0)",
                          "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, C_COLOR, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (1, 1, 'CAM', 1, 2, 10, 1)"})
        db.executeSql(QString::fromLatin1(s));
    // Accepting quote 1 makes a sales order for customer 10 with the same quantity.
    const QVariant pedido = fila(QStringLiteral("SELECT * FROM PACEPTAPRESUPUESTO(1, 'A', '2026-12-10', 1)")).value(0);
    ASSERT_FALSE(pedido.isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT C_CLIENTE FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toInt(), 10);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {pedido}).toDouble(), 2.0);
    // A quote without a customer yields a null result and no exception.
    EXPECT_TRUE(fila(QStringLiteral("SELECT * FROM PACEPTAPRESUPUESTO(2, 'A', '2026-12-10', 1)")).value(0).isNull());
    // Invoicing quote 1 gives a gross of 2 × 10 = 20, and the note created for the invoice gets a
    // negative code.
    const QVariant factura = fila(QStringLiteral("SELECT * FROM PFACTURAPRESUPUESTO('B', 1, '2026-12-10', 1)")).value(0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALBRUTO FROM TFACTURA WHERE CODIGO = ?"), {factura}).toDouble(), 20.0);
    EXPECT_LT(valor(QStringLiteral("SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = ?"), {factura}).toInt(), 0);

    // The source order is set as accumulated so the copy shows that the flag is not carried over.
    db.executeSql(QStringLiteral("UPDATE TPEDIDOVENTA SET ACUMULADO = 1 WHERE CODIGO = ?"), {pedido});
    const QVariant copia = fila(QStringLiteral("SELECT * FROM PDUPLICAPEDIDOVENTA(?, '2026-12-11')"), {pedido}).value(0);
    EXPECT_EQ(valor(QStringLiteral("SELECT ACUMULADO FROM TPEDIDOVENTA WHERE CODIGO = ?"), {copia}).toInt(), 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {copia}).toDouble(), 2.0);
}

} // namespace
