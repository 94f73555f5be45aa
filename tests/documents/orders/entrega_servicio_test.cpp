// The delivery without a screen: proposals from the own warehouse and from a shop's database
// (a second database file), the refused lines, and the conversion all or nothing.
#include "forms/FormsFixture.h"
#include "documents/orders/TServicioEntrega.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"

namespace {

// Tests TServicioEntrega against a fiscal database holding customer 5, colour 1, size set SML, two
// articles (one whose code holds a quote), one unit of CAM in warehouse 1 and sales order 1. A
// second file, tienda, is copied from the empty template before those rows are inserted, so it
// plays a shop that holds none of them. Each test adds order lines with linea, calls the service's
// proposal or acceptance methods, and reads the proposed (TAR), served (TAS) and stock columns
// back with num or comprometido.
class EntregaServicioTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // The shop: a copy of the empty database taken before this shop's own stock is typed.
        tienda = qvtest::copyTemplate(qvtest::fiscalTemplate(), tmp.filePath(QStringLiteral("tienda.fdb")));
        // CAM's TA = 1 in warehouse 1 is the stock StockAlmacenCentral proposes later in the first
        // test.
        for (const char *s : {"INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'TIENDA SUR')",
                              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SML', 'ROPA', 'S', 'M')",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('O''NEIL', 'CHAQUETA', 'SML', 1)",
                              "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES ('CAM', 1, 1, 1, 0)",
                              "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')"})
            sql(QString::fromLatin1(s));
    }
    // Adds a line to order 1 in colour 1 and warehouse 1 at price 5: ta ordered, tas served and
    // tbr already proposed in size B.
    void linea(int codigo, const char *art, double ta, double tas, double tbr)
    {
        sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS, TBR, PRECIO) "
                           "VALUES (?, 1, ?, 1, 1, ?, ?, ?, 5)"),
            {codigo, QString::fromLatin1(art), ta, tas, tbr});
    }
    double num(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p).toDouble(); }
    // Path of the shop's database file, reached through its own Connection.
    QString tienda;
};

// Ordered 10 with 4 served: the shop's 3 gives 3, 20 gives 6, -5 gives 0; a size with nothing
// pending keeps what was typed; an article code with a quote reaches the shop bound.
TEST_F(EntregaServicioTest, ShopStockProposesWhatIsPending)
{
    // Ordered 10 and served 4 leaves 6 pending in size A; size B has nothing ordered but 7
    // proposed.
    linea(1, "CAM", 10, 4, 7);
    linea(2, "O'NEIL", 10, 4, 0);
    TServicioEntrega s(db());
    struct Caso {
        double stock, tar;
    } casos[] = {{3, 3}, {20, 6}, {-5, 0}};
    Connection shop;
    shop.setDatabase(tienda);
    shop.setUser(QStringLiteral("SYSDBA"));
    shop.connect();
    // The shop copy predates SetUp's rows, so it needs its own size, articles and colour.
    shop.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA) VALUES ('SML', 'ROPA', 'S')"));
    for (const char *a : {"CAM", "O'NEIL"})
        shop.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA) VALUES (?, 'X', 'SML')"), {QString::fromLatin1(a)});
    shop.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
    shop.executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('CAM', 1, 1, 0)"));
    // O'NEIL has 2 in the shop against 6 pending, so its line expects TAR 2 in every round.
    shop.executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('O''NEIL', 1, 1, 2)"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.stock);
        // The same lines are proposed again each round, and the expected 3, then 6, then 0 shows
        // that each call replaces TAR rather than adding to it.
        shop.executeSql(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = ? WHERE C_ARTICULO = 'CAM'"), {c.stock});
        s.StockTienda(shop, 1);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), c.tar);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TBR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), 7);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 2")), 2);
    }
    shop.disconnect();

    // Own warehouse: 1 in stock of 6 pending.
    s.StockAlmacenCentral(1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), 1);

    try {
        // A path to a missing file must throw TErrorConexion; reaching the next line means no
        // error was raised.
        s.StockTienda(*dmdb, tmp.filePath(QStringLiteral("no/existe.fdb")), 1);
        ADD_FAILURE() << "connected to a missing shop";
    } catch (const TErrorConexion &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se puede conectar a la delegación"));
    }
}

// A refused line leaves no note and nothing served; the list names it; once fixed the delivery
// goes through.
TEST_F(EntregaServicioTest, RefusalsLeaveNothingHalfWritten)
{
    linea(1, "CAM", 3, 0, 0);
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, TA, TAR, PRECIO) VALUES (2, 1, 'O''NEIL', 1, 2, 2, 5)"));
    TServicioEntrega s(db());
    s.LineaCompleta(1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), 3);
    EXPECT_EQ(s.ArticulosErroneos(1), QStringList{QStringLiteral("O'NEIL / 1 AZUL")});
    Transaction &tx = db().defaultTransaction();
    tx.start();
    EXPECT_THROW(s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QString(), QString(), QString()), DbError);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt(), 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), 0);
    // A 26-character reference is refused by the dataset before anything is stored.
    EXPECT_THROW(s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QString(26, QLatin1Char('X')), QString(), QString()), DataSetError);
    sql(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TAR = 0 WHERE CODIGO = 2"));
    const int nota = s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QStringLiteral("REF"), QStringLiteral("C1"), QStringLiteral("C2"));
    // Committing lets comprometido, which reads committed data, see the note.
    tx.commit();
    EXPECT_GT(nota, 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nota}).toInt(), 1);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")).toDouble(), 3);
    // Stock 1 minus the 3 delivered gives -2; the delivery does not stop at zero stock.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM'")).toDouble(), -2);

    // Served in full: "Pedido Completo" proposes nothing more, and a delivery of nothing makes a
    // note without lines that finishes the order.
    sql(QStringLiteral("DELETE FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 2"));
    // With TAS = 3 of 3 ordered, nothing is pending, so TAR becomes 0.
    s.PedidoCompleto(1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1")), 0);
    const int vacia = s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 2), QString(), QString(), QString());
    EXPECT_GT(vacia, nota);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {vacia}).toInt(), 0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = 1")).toInt(), 1);
}

} // namespace
