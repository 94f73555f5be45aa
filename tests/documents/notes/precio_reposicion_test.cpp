// The replenishment price: the newest note of the same party and article of another day than the
// document (earlier or later), never one of the same day, for the four document families.
#include "TemplateDb.h"
#include "documents/notes/PrecioReposicion.h"

#include <gtest/gtest.h>

namespace {

class PrecioReposicionTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')",
                              "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (8, 'OTRO')",
                              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'TIENDA SUR')",
                              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA) VALUES ('U', 'UNICA', 'U')",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'U', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('PAN', 'PANTALON', 'U', 1)"})
            db.executeSql(QString::fromLatin1(s));
    }
    // A purchase note of `proveedor` on `fecha` with one line of `articulo`.
    void nota(int codigo, int proveedor, const char *fecha, const char *articulo, double precio, double dto)
    {
        db.executeSql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO) VALUES (?, 'N', ?, 'EURO', ?)"),
                      {codigo, proveedor, QString::fromLatin1(fecha)});
        db.executeSql(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, CANTIDAD, PRECIO, DESCUENTO) "
                                     "VALUES (?, ?, ?, 1, 1, ?, ?)"),
                      {codigo * 10, codigo, QString::fromLatin1(articulo), precio, dto});
    }
};

TEST(PrecioReposicionSerie, OnlyTheReplenishmentSeriesTakesIt)
{
    struct Caso {
        const char *serie, *ajuste;
        bool aplica;
    } casos[] = {{"P", "P", true}, {"P ", "P", true}, {"A", "P", false}, {"", "P", false}, {"", "", false}, {"P", "", false}};
    for (const Caso &c : casos)
        EXPECT_EQ(PrecioReposicion::Aplica(QString::fromLatin1(c.serie), QString::fromLatin1(c.ajuste)), c.aplica)
            << c.serie << "/" << c.ajuste;
}

// Notes of 1, 10 (two that day), 20 and 25 November (that one stamped with its hour) and one of
// another supplier: what a note of each date takes: the newest of another day, later ones too.
TEST_F(PrecioReposicionTest, TakesTheNewestNoteOfAnotherDayOfTheSupplierAndArticle)
{
    db.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)"));
    nota(1, 7, "2026-11-01", "CAM", 10, 0);
    nota(2, 7, "2026-11-10", "CAM", 11, 5);
    nota(3, 7, "2026-11-10", "CAM", 12, 6);
    nota(4, 7, "2026-11-20", "CAM", 13, 0);
    nota(5, 8, "2026-11-15", "CAM", 99, 0);
    nota(6, 7, "2026-11-18", "PAN", 50, 0);
    nota(7, 7, "2026-11-25 17:30", "CAM", 14, 1);
    struct Caso {
        const char *fecha;
        int proveedor;
        const char *articulo;
        int documento;   // 0: none
        double precio, descuento;
    } casos[] = {
        {"2026-10-01", 7, "CAM", 7, 14, 1},     // before them all: the newest
        {"2026-11-10", 7, "CAM", 7, 14, 1},     // the two of the same day never count
        {"2026-11-25", 7, "CAM", 4, 13, 0},     // the one of the 25th at 17:30 is of that day
        {"2026-11-26", 7, "CAM", 7, 14, 1},
        {"2026-12-01", 8, "CAM", 5, 99, 0},
        {"2026-11-15", 8, "CAM", 0, 0, 0},      // its only note is of that day
        {"2026-12-01", 7, "PAN", 6, 50, 0},
        {"2026-12-01", 9, "CAM", 0, 0, 0},
        {"2026-12-01", 7, "XXX", 0, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.fecha) + " " + c.articulo + " " + std::to_string(c.proveedor));
        const auto p = PrecioReposicion::Buscar(db, PrecioReposicion::AlbaranCompra,
                                                QDateTime(QDate::fromString(QString::fromLatin1(c.fecha), Qt::ISODate), QTime(0, 0)),
                                                c.proveedor, QString::fromLatin1(c.articulo));
        ASSERT_EQ(p.has_value(), c.documento != 0);
        if (!p)
            continue;
        EXPECT_EQ(p->documento, c.documento);
        EXPECT_DOUBLE_EQ(p->precio, c.precio);
        EXPECT_DOUBLE_EQ(p->descuento, c.descuento);
    }
    // Of two notes of one day the one entered last, also for a document stamped with its hour.
    db.executeSql(QStringLiteral("DELETE FROM TDETALLEPEDIDO WHERE C_PEDIDO IN (4, 7)"));
    const auto p = PrecioReposicion::Buscar(db, PrecioReposicion::AlbaranCompra, QDateTime(QDate(2026, 12, 1), QTime(9, 45)), 7,
                                            QStringLiteral("CAM"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->documento, 3);
    // Without a date or a party there is nothing to compare with.
    EXPECT_FALSE(PrecioReposicion::Buscar(db, PrecioReposicion::AlbaranCompra, QVariant(), 7, QStringLiteral("CAM")));
    EXPECT_FALSE(PrecioReposicion::Buscar(db, PrecioReposicion::AlbaranCompra, QDateTime(QDate(2026, 12, 1), QTime()), QVariant(),
                                          QStringLiteral("CAM")));
}

// The other families read their own tables (a sales note of a customer, the orders).
TEST_F(PrecioReposicionTest, EveryDocumentFamilyReadsItsOwnTables)
{
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAALBARAN) VALUES (1, 'A', 5, 'EURO', '2026-11-01')"));
    db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, DESCUENTO) "
                                 "VALUES (1, 1, 'CAM', 1, NULL, 1, 20, 2)"));
    db.executeSql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDOCOMPRA) VALUES (1, 'A', 7, 'EURO', '2026-11-01')"));
    db.executeSql(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, PRECIO, DESCUENTO) "
                                 "VALUES (1, 1, 'CAM', 1, 30, 3)"));
    db.executeSql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (1, 'A', 5, 'EURO', '2026-11-01')"));
    db.executeSql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, PRECIO, DESCUENTO) "
                                 "VALUES (1, 1, 'CAM', 1, 40, 4)"));
    const QDateTime despues(QDate(2026, 11, 2), QTime());
    struct Caso {
        PrecioReposicion::Documento tipo;
        int parte;
        double precio;
    } casos[] = {{PrecioReposicion::AlbaranVenta, 5, 20}, {PrecioReposicion::PedidoCompra, 7, 30}, {PrecioReposicion::PedidoVenta, 5, 40}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(int(c.tipo));
        const auto p = PrecioReposicion::Buscar(db, c.tipo, despues, c.parte, QStringLiteral("cam"));
        ASSERT_TRUE(p.has_value());
        EXPECT_DOUBLE_EQ(p->precio, c.precio);
        EXPECT_FALSE(PrecioReposicion::Buscar(db, c.tipo, despues, c.parte + 100, QStringLiteral("CAM")));
    }
}

} // namespace
