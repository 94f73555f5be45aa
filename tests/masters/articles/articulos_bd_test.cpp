// Rules the database keeps over articles and stock rows: tariff 2, the default warehouse, code
// renames, stock totals, bar codes of a deleted colour and the stock rebuilt from the documents.
#include "data/TemplateDb.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

namespace {

using qvtest::FiscalDbTest;

class ArticulosBdTest : public FiscalDbTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE stops the set-up here if the base set-up fails, so the inserts
        // below never run against a database that was not prepared.
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // Every test starts from series 'N', warehouse 2, colours 1 and 2, size set 'SML' with
        // captions S, M and L, and article CAM with tariff 1 at 10 and PVP at 20.
        sql("INSERT INTO TSERIE (CODIGO, DESCRIPCION) VALUES ('N', 'SIN STOCK')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')");
        sql("INSERT INTO TTALLA (CODIGO, DA, DB, DC) VALUES ('SML', 'S', 'M', 'L')");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, PVP, C_TALLA, CODIGOINTERNO) "
            "VALUES ('CAM', 'CAMISA', 10, 20, 'SML', 123)");
    }
    // sql runs a statement with positional '?' parameters, and valor returns the single value a
    // select gives; the helpers below are built on these two.
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    // Inserts a stock row of CAM for one warehouse and colour, filling only sizes A to C; every
    // other size column keeps its database default.
    void fila(int almacen, int color, double ta, double tb = 0, double tc = 0)
    {
        sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TC) VALUES ('CAM', ?, ?, ?, ?, ?)",
            {almacen, color, ta, tb, tc});
    }
    // CAM's total, which the tests expect the database to keep equal to the sum of STOCKACTUAL
    // over the article's stock rows.
    double total() { return valor("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = 'CAM'").toDouble(); }
    double actual(int almacen, int color)
    {
        return valor("SELECT STOCKACTUAL FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_ALMACEN = ? AND C_COLOR = ?",
                     {almacen, color})
            .toDouble();
    }
};

// Tariff 2 is computed from tariff 1 on insert: the 99 written in the insert never survives, zero
// gives zero and a null tariff 1 gives a null tariff 2.
TEST_F(ArticulosBdTest, TariffTwoFollowsTariffOne)
{
    struct Caso {
        QVariant tarifa1;
        QVariant tarifa2;
    } casos[] = {
        {10.0, 10.49},         // 10.10 -> 10.60 -> 10.494
        {10.6, 10.60},         // 10.706 -> 10.71 (INT(11.21) is not below it) -> 10.6029
        {3.95, 3.95},          // 3.9895 -> 3.99 (INT(4.49) is not below it) -> 3.9501
        {0.0, 0.0},
        {QVariant(), QVariant()},
    };
    // Each case inserts its own article T1, T2 and so on, so the cases never collide on the key.
    int n = 0;
    for (const Caso &c : casos) {
        const QString codigo = QStringLiteral("T%1").arg(++n);
        SCOPED_TRACE(codigo.toStdString());
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, TARIFA1, TARIFA2) VALUES (?, ?, 99)"), {codigo, c.tarifa1});
        const QVariant t2 = db.selectValue(QStringLiteral("SELECT TARIFA2 FROM TARTICULO WHERE CODIGO = ?"), {codigo});
        EXPECT_EQ(t2.isNull(), c.tarifa2.isNull());
        if (!c.tarifa2.isNull())
            EXPECT_NEAR(t2.toDouble(), c.tarifa2.toDouble(), 1e-9);
    }
    // An update recomputes it only when tariff 1 changes.
    sql("UPDATE TARTICULO SET TARIFA2 = 7 WHERE CODIGO = 'CAM'");
    // A tariff 2 written by hand is kept.
    EXPECT_DOUBLE_EQ(valor("SELECT TARIFA2 FROM TARTICULO WHERE CODIGO = 'CAM'").toDouble(), 7);
    // Setting tariff 1 to the value it already holds, 10, changes nothing, so tariff 2 stays 7.
    sql("UPDATE TARTICULO SET TARIFA1 = 10 WHERE CODIGO = 'CAM'");
    EXPECT_DOUBLE_EQ(valor("SELECT TARIFA2 FROM TARTICULO WHERE CODIGO = 'CAM'").toDouble(), 7);
    sql("UPDATE TARTICULO SET TARIFA1 = 20 WHERE CODIGO = 'CAM'");
    // 20.20 -> 20.70 -> 20.493
    EXPECT_NEAR(valor("SELECT TARIFA2 FROM TARTICULO WHERE CODIGO = 'CAM'").toDouble(), 20.49, 1e-9);
}

// A given warehouse is kept, while a missing one or 0 becomes warehouse 1.
TEST_F(ArticulosBdTest, DefaultWarehouseOnlyWhenNoneIsGiven)
{
    sql("INSERT INTO TARTICULO (CODIGO, C_ALMACENDEFECTO) VALUES ('CON', 2)");
    sql("INSERT INTO TARTICULO (CODIGO) VALUES ('SIN')");
    sql("INSERT INTO TARTICULO (CODIGO, C_ALMACENDEFECTO) VALUES ('CERO', 0)");
    EXPECT_EQ(valor("SELECT C_ALMACENDEFECTO FROM TARTICULO WHERE CODIGO = 'CON'").toInt(), 2);
    EXPECT_EQ(valor("SELECT C_ALMACENDEFECTO FROM TARTICULO WHERE CODIGO = 'SIN'").toInt(), 1);
    EXPECT_EQ(valor("SELECT C_ALMACENDEFECTO FROM TARTICULO WHERE CODIGO = 'CERO'").toInt(), 1);
}

TEST_F(ArticulosBdTest, StockActualAndArticleTotalFollowTheSizes)
{
    // STOCKACTUAL is the sum of the sizes: 2 + 3 = 5.
    fila(1, 1, 2, 3);
    EXPECT_DOUBLE_EQ(actual(1, 1), 5);
    EXPECT_DOUBLE_EQ(valor("SELECT STOCKMINIMO FROM TARTICULOALMACEN WHERE C_ALMACEN = 1").toDouble(), 0);
    fila(2, 1, 0, 0, 4);
    fila(1, 2, -1);
    // The total adds every row, negative ones included: 5 + 4 + (-1) = 8.
    EXPECT_DOUBLE_EQ(total(), 8);
    // A STOCKACTUAL written directly is recomputed from the sizes: TC 4 + TK 10 = 14, which makes
    // the total 5 + 14 - 1 = 18.
    sql("UPDATE TARTICULOALMACEN SET TK = 10, STOCKACTUAL = 999 WHERE C_ALMACEN = 2");
    EXPECT_DOUBLE_EQ(actual(2, 1), 14);
    EXPECT_DOUBLE_EQ(total(), 18);
    // Deleting a row takes its amount out of the total: 5 - 1 = 4.
    sql("DELETE FROM TARTICULOALMACEN WHERE C_ALMACEN = 2");
    EXPECT_DOUBLE_EQ(total(), 4);
    sql("DELETE FROM TARTICULOALMACEN");
    EXPECT_DOUBLE_EQ(total(), 0);
}

// Numbering a ticket moves every line's stock row and sums each article's total once; a numbering
// that fails part way leaves nothing behind in its transaction: a later change of a stock row there
// still moves its article's total.
TEST_F(ArticulosBdTest, NumberedTicketMovesEachArticleTotalAndAFailedOneLeavesNoMark)
{
    // PAN is a second article with one stock row holding TA 3, so numbering one ticket can be
    // checked against two totals.
    sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA) VALUES ('PAN', 'PANTALON', 'SML')");
    fila(1, 1, 5);
    fila(1, 2, 5);
    sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('PAN', 1, 1, 3)");
    auto totalDe = [&](const char *art) {
        return valor("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = ?", {QString::fromLatin1(art)}).toDouble();
    };
    // The ticket is created with number 0, so its lines do not move stock until it is numbered.
    sql("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (1, 'A', 0)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (1, 1, 'CAM', 1, 1, 1)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (2, 1, 'PAN', 1, 1, 2)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TC) VALUES (3, 1, 'CAM', 1, 2, 3)");
    // Numbering subtracts each line from its stock row: CAM colour 1 goes 5 - 1 = 4, CAM colour 2
    // goes 5 - 3 = 2, CAM's total becomes 6 and PAN's becomes 3 - 2 = 1.
    sql("UPDATE TTICKET SET NUMEROTICKET = 1 WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(actual(1, 1), 4);
    EXPECT_DOUBLE_EQ(actual(1, 2), 2);
    EXPECT_DOUBLE_EQ(total(), 6);
    EXPECT_DOUBLE_EQ(totalDe("PAN"), 1);
    // Setting the number back to 0 gives every unit back: CAM returns to 10 and PAN to 3.
    sql("UPDATE TTICKET SET NUMEROTICKET = 0 WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(total(), 10);
    EXPECT_DOUBLE_EQ(totalDe("PAN"), 3);

    // A stock row that refuses to go below -100 makes the second ticket's numbering fail.
    sql("CREATE EXCEPTION EPRUEBASTOCK 'sin stock'");
    sql("CREATE TRIGGER TRPRUEBASTOCK FOR TARTICULOALMACEN ACTIVE BEFORE UPDATE POSITION 5 AS "
        "BEGIN IF (NEW.TA < -100) THEN EXCEPTION EPRUEBASTOCK; END");
    sql("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (2, 'A', 0)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (4, 2, 'CAM', 1, 1, 1)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (5, 2, 'CAM', 1, 2, 500)");
    // An explicit transaction keeps the failed numbering and the statements after it in one
    // transaction until the commit.
    db.defaultTransaction().start();
    EXPECT_ANY_THROW(sql("UPDATE TTICKET SET NUMEROTICKET = 2 WHERE CODIGO = 2"));
    EXPECT_DOUBLE_EQ(total(), 10);
    // The colour 1 row becomes TA 5 + TC 7 = 12, so the total rises to 17. Stock rows changed
    // after the failure are still summed into the total.
    sql("UPDATE TARTICULOALMACEN SET TC = 7 WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1");
    EXPECT_DOUBLE_EQ(total(), 17);
    sql("UPDATE TDETALLETICKET SET TA = 1 WHERE CODIGO = 5");
    sql("UPDATE TTICKET SET NUMEROTICKET = 2 WHERE CODIGO = 2");
    db.defaultTransaction().commit();
    // Colour 1 has TA 5 - TB 1 + TC 7 = 11, colour 2 has 5 - 1 = 4, and the total is 11 + 4 = 15.
    EXPECT_DOUBLE_EQ(actual(1, 1), 11);
    EXPECT_DOUBLE_EQ(actual(1, 2), 4);
    EXPECT_DOUBLE_EQ(total(), 15);
}

// A change of the article code carries over to its stock rows, bar codes and client prices, and
// the total of 2 + 3 = 5 stays with the new code.
TEST_F(ArticulosBdTest, RenamingTheCodeMovesStockBarCodesAndPrices)
{
    fila(1, 1, 2);
    fila(2, 1, 3);
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('8400000000012', 'CAM', 'A', 1)");
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')");
    sql("INSERT INTO TARTICULOCLIENTE (C_CLIENTE, C_ARTICULO, PRECIO) VALUES (1, 'CAM', 9)");
    sql("UPDATE TARTICULO SET CODIGO = 'CAM2' WHERE CODIGO = 'CAM'");
    // For each child table there must be no row left under the old code and at least one row under
    // the new code.
    for (const char *t : {"TARTICULOALMACEN", "TCODIGOBARRAS", "TARTICULOCLIENTE"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE C_ARTICULO = 'CAM'").arg(QLatin1String(t))).toInt(), 0);
        EXPECT_GT(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE C_ARTICULO = 'CAM2'").arg(QLatin1String(t))).toInt(), 0);
    }
    EXPECT_DOUBLE_EQ(valor("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = 'CAM2'").toDouble(), 5);
}

// A colour's bar codes are deleted only when the last stock row of CAM with that colour goes, and
// the bar codes of other colours stay.
TEST_F(ArticulosBdTest, BarCodesOfAColourGoWithItsLastStockRowOnly)
{
    fila(1, 1, 1);
    fila(2, 1, 1);
    fila(1, 2, 1);
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('1', 'CAM', 'A', 1)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('2', 'CAM', 'B', 1)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('3', 'CAM', 'A', 2)");
    auto codigos = [&](int color) {
        return valor("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_COLOR = ?", {color}).toInt();
    };
    sql("DELETE FROM TARTICULOALMACEN WHERE C_ALMACEN = 2 AND C_COLOR = 1");
    EXPECT_EQ(codigos(1), 2);   // warehouse 1 still holds the colour
    sql("DELETE FROM TARTICULOALMACEN WHERE C_ALMACEN = 1 AND C_COLOR = 1");
    EXPECT_EQ(codigos(1), 0);
    EXPECT_EQ(codigos(2), 1);
}

TEST_F(ArticulosBdTest, RegeneratedStockCountsDocumentsButSeriesN)
{
    // The row starts at 50 and 50, values that the regeneration must replace with what the
    // documents give.
    fila(1, 1, 50, 50);
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (1, 'A')");
    // Order 2 is of series 'N', so its 100 units are left out of the regenerated stock.
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (2, 'N')");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB) VALUES (1, 1, 'CAM', 1, 1, 10, 4)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (2, 2, 'CAM', 1, 1, 100)");
    // Another warehouse and another colour are not this row's.
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (3, 1, 'CAM', 1, 2, 7)");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (4, 1, 'CAM', 2, 1, 7)");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (2, 'N')");
    // A note left without a series (older data: the line triggers refuse one now) moves no stock, as
    // one of series 'N'.
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (3, 'N')");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TD) VALUES (5, 3, 'CAM', 1, 1, 40)");
    sql("UPDATE TPEDIDO SET C_SERIE = NULL WHERE CODIGO = 3");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (3, 'N')");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TE) VALUES (3, 3, 'CAM', 1, 1, 50)");
    sql("UPDATE TALBARAN SET C_SERIE = NULL WHERE CODIGO = 3");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (1, 1, 'CAM', 1, 1, 3)");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (2, 2, 'CAM', 1, 1, 30)");
    // Tickets of any series count once numbered; a parked one has not moved stock.
    sql("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (1, 'N', 0)");
    sql("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (2, 'A', 0)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (1, 1, 'CAM', 1, 1, 1)");
    sql("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (2, 2, 'CAM', 1, 1, 5)");
    sql("UPDATE TTICKET SET NUMEROTICKET = 1 WHERE CODIGO = 1");
    sql("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TC) VALUES (1, 'CAM', 1, 1, 2)");

    // STOCKACTUAL before the regeneration; the test expects the procedure to leave this value in
    // STOCKERROR.
    const double antes = actual(1, 1);
    sql("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO(1, 'CAM', 1)");
    auto talla = [&](const char *t) {
        return db.selectValue(QStringLiteral("SELECT %1 FROM TARTICULOALMACEN WHERE C_ALMACEN = 1 AND C_COLOR = 1")
                                  .arg(QLatin1String(t)))
            .toDouble();
    };
    // TA is order 1's 10 less note 1's 3; TB is 4 less the numbered ticket's 1; TC is the
    // adjustment's 2.
    EXPECT_DOUBLE_EQ(talla("TA"), 10 - 3);
    EXPECT_DOUBLE_EQ(talla("TB"), 4 - 1);
    EXPECT_DOUBLE_EQ(talla("TC"), 2);
    // TD and TE come only from documents without a series, so they are rebuilt as 0.
    EXPECT_DOUBLE_EQ(talla("TD"), 0);
    EXPECT_DOUBLE_EQ(talla("TE"), 0);
    EXPECT_DOUBLE_EQ(talla("TK"), 0);
    // STOCKACTUAL is 7 + 3 + 2 = 12.
    EXPECT_DOUBLE_EQ(actual(1, 1), 12);
    EXPECT_DOUBLE_EQ(talla("STOCKERROR"), antes);
    // The article's total adds the other warehouse's and colour's rows, which their lines moved.
    EXPECT_DOUBLE_EQ(total(), 12 + 7 + 7);
}

// The article card's movement sums (purchases - tickets - sales + adjustments) give, size by size,
// the stock the regeneration writes: the same notes, the same tickets.
TEST_F(ArticulosBdTest, CardMovementSumsAgreeWithTheRegeneratedStock)
{
    // The stock row starts at zero, so every size after the regeneration comes only from the
    // documents.
    fila(1, 1, 0);
    const struct { const char *sql; } documentos[] = {
        {"INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (1, 'A')"},
        {"INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (2, 'N')"},
        // notes left without a series (older data: the line triggers refuse one now)
        {"INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (3, 'N')"},
        {"INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB) VALUES (1, 1, 'CAM', 1, 1, 10, 4)"},
        {"INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (2, 2, 'CAM', 1, 1, 100)"},
        {"INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TC) VALUES (3, 3, 'CAM', 1, 1, 40)"},
        {"UPDATE TPEDIDO SET C_SERIE = NULL WHERE CODIGO = 3"},
        {"INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')"},
        {"INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (3, 'N')"},
        {"INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (1, 1, 'CAM', 1, 1, 3)"},
        {"INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TC) VALUES (2, 3, 'CAM', 1, 1, 9)"},
        {"UPDATE TALBARAN SET C_SERIE = NULL WHERE CODIGO = 3"},
        // a numbered ticket, a parked one, and one numbered after its lines were written
        {"INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (1, 'A', 1)"},
        {"INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (2, 'A', 0)"},
        {"INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (3, NULL, NULL)"},
        {"INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (1, 1, 'CAM', 1, 1, 1)"},
        {"INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TB) VALUES (2, 2, 'CAM', 1, 1, 5)"},
        {"INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (3, 3, 'CAM', 1, 1, 2)"},
        {"UPDATE TTICKET SET NUMEROTICKET = 2 WHERE CODIGO = 3"},
        {"INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TC) VALUES (1, 'CAM', 1, 1, 2)"},
    };
    // The statements run in array order, so each note and ticket exists before its lines and each
    // series is nulled only after its lines are in.
    for (const auto &d : documentos)
        sql(d.sql);
    sql("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO(1, 'CAM', 1)");

    Statement st(db);
    // The card's movement query arrives as a list of SQL lines, joined with newlines and run for
    // CAM and colour 1.
    st.prepare(TFRCDatosArticulo::SqlMovimiento(3).join(QLatin1Char('\n')));
    st.setParam(QStringLiteral("codigo"), QStringLiteral("CAM"));
    st.setParam(QStringLiteral("color"), 1);
    st.execute();
    // Column 0 of each row names the movement kind. QHash::value gives 0 for a kind not in this
    // map, so the ASSERT_NE below fails on any unexpected kind.
    const QHash<QString, int> signo{{"COMPRA", 1}, {"TPV", -1}, {"VENTA", -1}, {"REGULA", 1}};
    // One sum per size TA to TK, taken from columns 1 to 11 of each movement row.
    double suma[11] = {};
    Row r;
    while (st.fetch(r)) {
        const int s = signo.value(r.value(0).toString().trimmed());
        ASSERT_NE(s, 0) << r.value(0).toString().toStdString();
        for (int i = 0; i < 11; ++i)
            suma[i] += s * r.value(1 + i).toDouble();
    }
    for (int i = 0; i < 11; ++i) {
        // 'A' + i names the columns TA to TK in the same order as suma.
        const QString columna = QStringLiteral("T") + QChar('A' + i);
        SCOPED_TRACE(columna.toStdString());
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT %1 FROM TARTICULOALMACEN WHERE C_ALMACEN = 1 AND C_COLOR = 1")
                                   .arg(columna).toUtf8().constData()).toDouble(),
                         suma[i]);
    }
    // TA: 10 bought - 3 sold - 2 on the late-numbered ticket; TB: 4 - 1; TC: 2 adjusted
    EXPECT_DOUBLE_EQ(suma[0], 5);
    EXPECT_DOUBLE_EQ(suma[1], 3);
    EXPECT_DOUBLE_EQ(suma[2], 2);
}

} // namespace
