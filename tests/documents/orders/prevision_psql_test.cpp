// The purchase forecast in the database: what a supplier's season needs per article, colour and
// size from the chosen customer orders, the stock, what is pending to serve and to receive and the
// recommended stock; and the purchase order made from the reviewed forecast.
#include "TemplateDb.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

class PrevisionPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (7, 'TEXTIL NORTE', 2)");
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (8, 'OTRO')");
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')");
        sql("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (5, 'INVIERNO')");
        sql("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (6, 'VERANO')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')");
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SML', 'ROPA', 'S', 'M')");
        articulo("CAM", 7, 5, 10, 2);
        articulo("CON", 7, 0, 4, 1);
        articulo("OTR", 8, 5, 1, 1);
        sql("INSERT INTO TPATRON (CODIGO, C_TALLA, DESCRIPCION) VALUES ('P1', 'SML', 'PACK')");
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    void articulo(const char *codigo, int proveedor, int temporada, double precio, int iva)
    {
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA, C_PROVEEDOR1, C_ACABADO, PRECIOCOMPRA) "
            "VALUES (?, ?, 'SML', ?, ?, ?, ?)",
            {QString::fromLatin1(codigo), QStringLiteral("ART ") + QString::fromLatin1(codigo), iva, proveedor, temporada, precio});
    }
    // Stock row: sizes A, B and the recommended A, B.
    void stock(const char *art, int almacen, int color, double ta, double tb, double tar = 0, double tbr = 0)
    {
        sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TAR, TBR) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(art), almacen, color, ta, tb, tar, tbr});
    }
    // Customer order: chosen (SELECCION 1), finished, of a season, tied to a purchase order or not.
    void pedidoVenta(int codigo, int seleccion, int finalizado, int temporada, const QVariant &compra = QVariant())
    {
        sql("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA, SELECCION, FINALIZADO, "
            "C_TEMPORADA, C_PROVEEDORPEDIDOVENTA, C_PEDIDOCOMPRA) VALUES (?, 'A', 1, 'EURO', '2026-11-02', ?, ?, ?, 7, ?)",
            {codigo, seleccion, finalizado, temporada, compra});
    }
    void lineaVenta(int pedido, const char *art, int color, double ta, double tas, double tb = 0, double tbs = 0,
                    const QVariant &patron = QVariant())
    {
        sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS, TB, TBS, "
            "C_PATRON, CANTIDADPATRON) VALUES (GEN_ID(GC_DETALLEPEDIDOVENTA, 1), ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
            {pedido, QString::fromLatin1(art), color, ta, tas, tb, tbs, patron, patron.isNull() ? QVariant() : QVariant(2)});
    }
    void pedidoCompra(int codigo, int finalizado, int temporada)
    {
        sql("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDOCOMPRA, FINALIZADO, C_TEMPORADA) "
            "VALUES (?, 'A', 7, 'EURO', '2026-10-01', ?, ?)", {codigo, finalizado, temporada});
    }
    void lineaCompra(int pedido, const char *art, int color, double ta, double tas)
    {
        sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS) "
            "VALUES (GEN_ID(GC_DETALLEPEDIDOCOMPRA, 1), ?, ?, ?, 1, ?, ?)", {pedido, QString::fromLatin1(art), color, ta, tas});
    }
    void prevision(int almacen = 1, int proveedor = 7, int temporada = 5)
    {
        sql("EXECUTE PROCEDURE PPREVISIONSTOCK(?, ?, ?)", {almacen, proveedor, temporada});
    }
    int generar(const char *serie = "A")
    {
        Statement st(db);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PGENERARPEDIDOPREVISION(?, ?, ?, ?)"));
        st.setParam(0, 7);
        st.setParam(1, 5);
        st.setParam(2, QString::fromLatin1(serie));
        st.setParam(3, QDate(2026, 12, 1));
        st.execute();
        return st.outputRow().value(0).toInt();
    }
    // "ART/colour fase F: col=value ..." of one forecast row, for the given columns.
    std::string fila(const char *art, int color, const QStringList &columnas)
    {
        QStringList r;
        for (const QString &c : columnas)
            r << QStringLiteral("%1=%2").arg(c, valor(QStringLiteral("SELECT %1 FROM TPREVISIONSTOCK WHERE C_ARTICULO = ? "
                                                                      "AND C_COLOR = ?").arg(c).toUtf8().constData(),
                                                     {QString::fromLatin1(art), color}).toString());
        return r.join(QLatin1Char(' ')).toStdString();
    }
    // The first row of a query, its values joined by "|".
    std::string registro(const char *s, const QVariantList &p)
    {
        Statement st(db);
        st.prepare(QString::fromUtf8(s));
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        Row f;
        if (!st.fetch(f))
            return "<ninguna>";
        QStringList r;
        for (const QVariant &v : f)
            r << v.toString();
        return r.join(QLatin1Char('|')).toStdString();
    }
    int filas() { return valor("SELECT COUNT(*) FROM TPREVISIONSTOCK").toInt(); }
};

// Recommended 10, stock 4, pending to serve 2, ordered 3 and pending to receive 5 give
// 10 - (4 - (2 + 3) + 5) = 6; each term comes only from the rows that count.
TEST_F(PrevisionPsqlTest, SizeResultFromEachTerm)
{
    stock("CAM", 1, 1, 6, 0, 10, 0);
    stock("CAM", 2, 1, -2, 0, 0, 0);   // summed over the warehouses: 4
    stock("CAM", 1, 2, 1, 0, 0, 0);    // another colour: not this row
    pedidoVenta(1, 1, 0, 5);
    lineaVenta(1, "CAM", 1, 5, 2);                                  // ordered 3
    lineaVenta(1, "CAM", 1, 9, 0, 0, 0, QStringLiteral("P1"));      // pack line: not in the forecast
    pedidoVenta(2, 0, 0, 5, 40);
    lineaVenta(2, "CAM", 1, 3, 1);                                  // pending to serve 2
    pedidoVenta(3, 0, 1, 5, 41);
    lineaVenta(3, "CAM", 1, 50, 0);                                 // finished: no
    pedidoVenta(4, 1, 0, 6);
    lineaVenta(4, "CAM", 1, 50, 0);                                 // chosen, other season: no
    pedidoCompra(40, 0, 5);
    lineaCompra(40, "CAM", 1, 7, 2);                                // pending to receive 5
    pedidoCompra(41, 1, 5);
    lineaCompra(41, "CAM", 1, 20, 0);                               // finished: no
    pedidoCompra(42, 0, 6);
    lineaCompra(42, "CAM", 1, 20, 0);                               // other season: no
    pedidoVenta(5, 1, 0, 5);
    lineaVenta(5, "OTR", 1, 5, 0);                                  // another supplier's article: no
    prevision(2);
    EXPECT_EQ(fila("CAM", 1, {"TA_PED", "TA_ALM", "TA_SRV", "TA_RCV", "TA_RECOM", "TA", "TB", "TOTALPEDIDO"}),
              "TA_PED=3 TA_ALM=4 TA_SRV=2 TA_RCV=5 TA_RECOM=10 TA=6 TB=0 TOTALPEDIDO=6");
    EXPECT_EQ(fila("CAM", 1, {"C_ALMACEN", "DESCRIPCION", "PRECIOCOMPRA", "DESCUENTO", "FASE", "CONTINUIDAD", "SINDATOS"}),
              "C_ALMACEN=2 DESCRIPCION=ART CAM PRECIOCOMPRA=10 DESCUENTO=0 FASE=1 CONTINUIDAD=0 SINDATOS=0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TPREVISIONSTOCK WHERE C_ARTICULO <> 'CON'").toInt(), 1);
}

// A negative stock sum counts as 0, and so does a line served or received beyond what it ordered.
TEST_F(PrevisionPsqlTest, NegativesCountAsZero)
{
    stock("CAM", 1, 1, -3, 5, 2, 0);
    pedidoVenta(1, 1, 0, 5);
    lineaVenta(1, "CAM", 1, 0, 1, 4, 0);     // size A: served 1 of 0 ordered
    pedidoCompra(40, 0, 5);
    lineaCompra(40, "CAM", 1, 0, 3);         // size A: received 3 of 0 ordered
    prevision();
    EXPECT_EQ(fila("CAM", 1, {"TA_PED", "TA_ALM", "TA_RCV", "TA", "TB_PED", "TB_ALM", "TB"}),
              "TA_PED=0 TA_ALM=0 TA_RCV=0 TA=2 TB_PED=4 TB_ALM=5 TB=0");
}

// Without chosen orders only the supplier's continuity articles come in, one row per colour of
// their stock rows; a row with nothing to order is marked, and the procedure replaces the table.
TEST_F(PrevisionPsqlTest, ContinuityOnly)
{
    stock("CON", 1, 1, 1, 0, 3, 0);
    stock("CON", 2, 1, 0, 0, 0, 0);
    stock("CON", 1, 2, 5, 0, 2, 0);
    stock("CAM", 1, 1, 0, 0, 9, 9);          // season article without orders: no row
    pedidoCompra(40, 0, 5);
    lineaCompra(40, "CON", 1, 1, 0);
    sql("INSERT INTO TPREVISIONSTOCK (CODIGO, C_ARTICULO) VALUES (-1, 'VIEJO')");
    prevision();
    EXPECT_EQ(filas(), 2);
    EXPECT_EQ(fila("CON", 1, {"FASE", "CONTINUIDAD", "TA_PED", "TA_ALM", "TA_RECOM", "TA_RCV", "TA", "SINDATOS"}),
              "FASE=2 CONTINUIDAD=1 TA_PED=0 TA_ALM=1 TA_RECOM=3 TA_RCV=1 TA=1 SINDATOS=0");
    EXPECT_EQ(fila("CON", 2, {"TA", "SINDATOS"}), "TA=0 SINDATOS=1");
}

// A continuity article already ordered by a chosen order keeps its phase-1 row only.
TEST_F(PrevisionPsqlTest, ContinuityArticleOrderedByCustomerIsPhaseOne)
{
    stock("CON", 1, 1, 0, 0, 0, 0);
    stock("CON", 1, 2, 0, 0, 4, 0);
    pedidoVenta(1, 1, 0, 5);
    lineaVenta(1, "CON", 1, 2, 0);
    prevision();
    EXPECT_EQ(filas(), 1);
    EXPECT_EQ(fila("CON", 1, {"FASE", "CONTINUIDAD", "TA"}), "FASE=1 CONTINUIDAD=0 TA=2");
}

// The order: header from the supplier, one line per row with something to order, quantities below 0
// as 0; rows without anything to order (a phase-1 row covered by stock included) make no line, and
// the work table is left empty.
TEST_F(PrevisionPsqlTest, GeneratesTheOrderFromTheReviewedRows)
{
    stock("CAM", 1, 1, 0, 0, 0, 0);
    stock("CAM", 1, 2, 9, 9, 0, 0);
    stock("CON", 1, 1, 0, 0, 0, 0);
    pedidoVenta(1, 1, 0, 5);
    lineaVenta(1, "CAM", 1, 3, 0, 2, 0);
    lineaVenta(1, "CAM", 2, 3, 0);           // covered by stock: a row of zeros
    prevision();
    ASSERT_EQ(filas(), 3);
    sql("UPDATE TPREVISIONSTOCK SET TB = -4, DESCUENTO = 10 WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1");
    const int pedido = generar();
    ASSERT_GT(pedido, 0);
    EXPECT_EQ(registro("SELECT C_PROVEEDOR, C_DIVISA, C_SERIE, C_FORMAPAGO, C_TEMPORADA FROM TPEDIDOCOMPRA WHERE CODIGO = ?",
                       {pedido}), "7|EURO|A|2|5");
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT FECHAPEDIDOCOMPRA FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toDate(),
              QDate(2026, 12, 1));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = ?"), {pedido}).toInt(), 1);
    EXPECT_EQ(registro("SELECT C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, DESCUENTO, C_IVA, DESCRIPCION "
                       "FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = ?", {pedido}),
              "CAM|1|1|3|0|10|10|2|ART CAM");
    EXPECT_EQ(filas(), 0);
    EXPECT_NE(generar(), pedido);   // the next order takes the next code
}

} // namespace
