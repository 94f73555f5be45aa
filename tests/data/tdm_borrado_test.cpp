// Delete guards of the main data module: one audit row per deleted document or line with the
// header's and the line's values, none when the database refuses the deletion, and the unlinking
// of a customer and a supplier that stand for the same party.
#include "tdm_fixture.h"

#include <QDateTime>

namespace {

using BorradoTest = TdmTest;

// Tests the deletion handlers of the main data module. After each deleteRecord, the newest TLOG
// row, read back by ultimaFila, must name the document, its code/series reference and the party.
// For lines it must also carry the article, colour, quantity, price and discount. When a trigger
// makes the database refuse a deletion, the record must stay, no audit row may appear and no
// transaction may remain open. Deleting a customer or supplier linked to the other side clears the
// link and flag on the survivor.
struct FilaLog {
    QString documento, referencia, articulo, descripcion;
    int tercero = 0, temporada = 0, agente = 0, color = 0;
    double cantidad = 0, precio = 0, descuento = 0;
};

// Opens TLOG ordered by CODIGO and reads its last row, so it returns the audit row with the
// highest code, which is the one just written.
FilaLog ultimaFila(Connection &db)
{
    Table t(db);
    t.setTableName(QStringLiteral("TLOG"));
    t.setIndexFieldNames(QStringLiteral("CODIGO"));
    t.open();
    t.last();
    FilaLog f;
    f.documento = t[QStringLiteral("DOCUMENTO")].asString();
    f.referencia = t[QStringLiteral("C_DOCUMENTO")].asString();
    f.articulo = t[QStringLiteral("C_ARTICULO")].asString();
    f.descripcion = t[QStringLiteral("DESCRIPCION")].asString();
    f.tercero = t[QStringLiteral("C_CTEPROV")].asInteger();
    f.temporada = t[QStringLiteral("C_TEMPORADA")].asInteger();
    f.agente = t[QStringLiteral("C_AGENTE")].asInteger();
    f.color = t[QStringLiteral("C_COLOR")].asInteger();
    f.cantidad = t[QStringLiteral("CANTIDAD")].asFloat();
    f.precio = t[QStringLiteral("PRECIO")].asFloat();
    f.descuento = t[QStringLiteral("DESCUENTO")].asFloat();
    return f;
}

TEST_F(BorradoTest, HeadersLogTheirAmountInTheRightColumn)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (3, 'C')"));
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (4, 'P')"));
    // A series A sales note for customer 3 and a purchase note for supplier 4 with no series, each
    // with a SUBTOTAL the log must carry.
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, SUBTOTAL) VALUES (120, 'A', 3, 55.5)"));
    sql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, SUBTOTAL) VALUES (121, NULL, 4, 44.5)"));
    struct Caso {
        Table *t;
        int codigo;
        const char *documento;
        const char *referencia;
        int tercero;
        double cantidad, precio;
    };
    // The reference is code, slash, series, so 120 with series A gives 120/A. A sales note logs
    // its SUBTOTAL as price with quantity 0.
    const Caso casos[] = {
        {&dm->TAlbaran, 120, "ALBARAN VENTA COMPLETO", "120/A", 3, 0, 55.5},
        // Purchase notes put their amount in the quantity; no series ends the reference in "/".
        {&dm->TPedido, 121, "ALBARAN COMPRA COMPLETO", "121/", 4, 44.5, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.documento);
        c.t->open();
        ASSERT_TRUE(c.t->locate(QStringLiteral("CODIGO"), c.codigo));
        c.t->deleteRecord();
        const FilaLog f = ultimaFila(db());
        EXPECT_EQ(f.documento, QString::fromLatin1(c.documento));
        EXPECT_EQ(f.referencia, QString::fromLatin1(c.referencia));
        EXPECT_EQ(f.tercero, c.tercero);
        EXPECT_EQ(f.temporada, 0);
        EXPECT_EQ(f.agente, 0);
        EXPECT_DOUBLE_EQ(f.cantidad, c.cantidad);
        EXPECT_DOUBLE_EQ(f.precio, c.precio);
        // Deletion and logging run in a transaction that must be finished by the time deleteRecord
        // returns.
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

TEST_F(BorradoTest, OrderLineLogsLineAndHeaderValues)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (3, 'C')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('ART', 'CAMISA')"));
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE) VALUES (7, 'C', 3)"));
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, DESCRIPCION, C_COLOR, "
                       "CANTIDAD, PRECIO, DESCUENTO) VALUES (70, 7, 'ART', 'CAMISA AZUL', 12, 2, 9.95, 10)"));
    dm->TPedidoVenta.open();
    ASSERT_TRUE(dm->TPedidoVenta.locate(QStringLiteral("CODIGO"), 7));
    // Opened after the header is located, the detail is expected to show order 7's single line as
    // current.
    dm->TDtPedidoVenta.open();
    ASSERT_FALSE(dm->TDtPedidoVenta.isEmpty());
    dm->TDtPedidoVenta.deleteRecord();
    const FilaLog f = ultimaFila(db());
    // The reference and party come from the header (7/C, customer 3). Article, description,
    // colour, quantity, price and discount come from the deleted line.
    EXPECT_EQ(f.documento, QStringLiteral("DETALLE PEDIDO VENTA"));
    EXPECT_EQ(f.referencia, QStringLiteral("7/C"));
    EXPECT_EQ(f.tercero, 3);
    EXPECT_EQ(f.articulo, QStringLiteral("ART"));
    EXPECT_EQ(f.descripcion, QStringLiteral("CAMISA AZUL"));
    EXPECT_EQ(f.color, 12);
    EXPECT_DOUBLE_EQ(f.cantidad, 2);
    EXPECT_DOUBLE_EQ(f.precio, 9.95);
    EXPECT_DOUBLE_EQ(f.descuento, 10);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA")).toInt(), 0);
}

TEST_F(BorradoTest, RefusedDeletionLeavesNoAuditRow)
{
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (999, 'A')"));
    // Casting 'X' to INTEGER fails for note 999 only, so the refusal comes from the database
    // itself.
    sql(QStringLiteral("CREATE TRIGGER TALBARAN_NO_999 FOR TALBARAN BEFORE DELETE AS "
                       "DECLARE VARIABLE N INTEGER; BEGIN IF (OLD.CODIGO = 999) THEN "
                       "N = CAST('X' AS INTEGER); END"));
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt();
    dm->TAlbaran.open();
    ASSERT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 999));
    // The refusal may come back as a returned message or as a shown dialog. Either will do, but it
    // must reach one of them.
    const QString m = mensaje([&] { dm->TAlbaran.deleteRecord(); });
    EXPECT_FALSE(m.isEmpty() && dialogos->shown().isEmpty()) << "the refusal reached nobody";
    // Any dialog here was not scripted, so it is cleared to keep later unexpected-dialog checks
    // clean.
    dialogos->forgetUnexpected();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE CODIGO = 999")).toInt(), 1);
    // No audit row for a deletion that did not happen.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt(), antes);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

TEST_F(BorradoTest, DeletingOneSideOfAPartyUnlinksTheOther)
{
    // Supplier 7 and customer 5 point at each other. Customer 6 points at supplier 77, which does
    // not exist, and customer 8 has no link, so deletion must cope with both.
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_CLIENTE, ESCLIENTE) VALUES (7, 'P', 5, 1)"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_PROVEEDOR, ESPROVEEDOR) VALUES (5, 'C', 7, 1)"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_PROVEEDOR, ESPROVEEDOR) VALUES (6, 'D', 77, 1)"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (8, 'E')"));
    dm->TCliente.open();
    for (int c : {5, 6, 8}) {
        ASSERT_TRUE(dm->TCliente.locate(QStringLiteral("CODIGO"), c));
        dm->TCliente.deleteRecord();
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO IN (5, 6, 8)")).toInt(), 0);
    // Deleting customer 5 clears supplier 7's C_CLIENTE and sets ESCLIENTE to 0.
    EXPECT_TRUE(valor(QStringLiteral("SELECT C_CLIENTE FROM TPROVEEDOR WHERE CODIGO = 7")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT ESCLIENTE FROM TPROVEEDOR WHERE CODIGO = 7")).toInt(), 0);

    // The mirror image.
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_PROVEEDOR, ESPROVEEDOR) VALUES (9, 'F', 7, 1)"));
    sql(QStringLiteral("UPDATE TPROVEEDOR SET C_CLIENTE = 9, ESCLIENTE = 1 WHERE CODIGO = 7"));
    // Both tables are refreshed so the module sees the rows written directly by SQL.
    dm->TCliente.refresh();
    dm->TProveedores.refresh();
    ASSERT_TRUE(dm->TProveedores.locate(QStringLiteral("CODIGO"), 7));
    // Deleting supplier 7 must clear customer 9's C_PROVEEDOR and ESPROVEEDOR in the same way.
    dm->TProveedores.deleteRecord();
    EXPECT_TRUE(valor(QStringLiteral("SELECT C_PROVEEDOR FROM TCLIENTE WHERE CODIGO = 9")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT ESPROVEEDOR FROM TCLIENTE WHERE CODIGO = 9")).toInt(), 0);
}

} // namespace
