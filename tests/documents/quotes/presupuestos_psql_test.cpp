// What the database keeps for quotes: a line's quantity from its sizes (or as typed), its amount at
// the quote currency's decimals, and the quote's total through inserts, edits, moves and deletes.
#include "TemplateDb.h"

#include <gtest/gtest.h>

namespace {

class PresupuestosPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SML', 'ROPA', 'S', 'M')");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)");
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    double num(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p).toDouble(); }
    void presupuesto(int codigo, const QVariant &divisa = QStringLiteral("EURO"))
    {
        sql("INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA, C_DIVISA) VALUES (?, ?, ?)", {codigo, QString::number(codigo), divisa});
    }
};

// Sizes give the quantity; a line without sizes keeps what was typed (services, metres); the amount
// is rounded half away from zero at the currency's decimals, unrounded with no currency.
TEST_F(PresupuestosPsqlTest, LineQuantityAndAmount)
{
    struct Caso {
        const char *divisa;
        double ta, tb, cantidad, precio, descuento;
        double cantidadGuardada, precioGuardado, subtotal;
    } casos[] = {
        {"EURO", 2, 3, 99, 10, 0, 5, 10, 50},
        {"EURO", 0, 0, 2.5, 4, 0, 2.5, 4, 10},
        {"EURO", 1, 0, 0, 1.005, 0, 1, 1.01, 1.01},
        {"EURO", 5, 3, 0, 9.995, 10, 8, 10, 72},
        {"PTAS", 2, 1, 0, 166.5, 5, 3, 167, 476},
        {nullptr, 2, 0, 0, 0.3333, 0, 2, 0.3333, 0.6666},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(n);
        ++n;
        presupuesto(n, c.divisa ? QVariant(QString::fromLatin1(c.divisa)) : QVariant());
        sql("INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, NUMEROPARTIDA, C_ARTICULO, TA, TB, CANTIDAD, PRECIO, DESCUENTO) "
            "VALUES (?, ?, 1, 'CAM', ?, ?, ?, ?, ?)",
            {n, n, c.ta, c.tb, c.cantidad, c.precio, c.descuento});
        EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPRESUPUESTO WHERE CODIGO = ?", {n}), c.cantidadGuardada);
        EXPECT_NEAR(num("SELECT PRECIO FROM TDETALLEPRESUPUESTO WHERE CODIGO = ?", {n}), c.precioGuardado, 1e-9);
        EXPECT_NEAR(num("SELECT SUBTOTAL FROM TDETALLEPRESUPUESTO WHERE CODIGO = ?", {n}), c.subtotal, 1e-9);
        EXPECT_NEAR(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = ?", {n}), c.subtotal, 1e-9);
    }
}

// The quote's total follows every change of its lines: edits of sizes and price, clearing every
// size (nothing left to charge), a line moved to another quote, and deletes.
TEST_F(PresupuestosPsqlTest, QuoteTotalFollowsItsLines)
{
    presupuesto(1);
    presupuesto(2);
    sql("INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, TA, PRECIO) VALUES (1, 1, 'CAM', 2, 10)");
    sql("INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, CANTIDAD, PRECIO) VALUES (2, 1, 'CAM', 3, 5)");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 35);

    sql("UPDATE TDETALLEPRESUPUESTO SET TB = 1 WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPRESUPUESTO WHERE CODIGO = 1"), 3);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 45);

    sql("UPDATE TDETALLEPRESUPUESTO SET DESCUENTO = 50 WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 37.5);

    sql("UPDATE TDETALLEPRESUPUESTO SET TA = 0, TB = 0 WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPRESUPUESTO WHERE CODIGO = 1"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 7.5);

    sql("UPDATE TDETALLEPRESUPUESTO SET C_PRESUPUESTO = 2 WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 2"), 7.5);

    sql("DELETE FROM TDETALLEPRESUPUESTO WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 2"), 0);
}

// The quote's total moves by each line's own amount: after every step both quotes hold the sum of
// their lines, with amounts that leave a binary remainder, a line moved across, and the last one
// deleted (0, never a negative zero).
TEST_F(PresupuestosPsqlTest, QuoteTotalsFollowEachLineChange)
{
    presupuesto(1);
    presupuesto(2);
    const char *pasos[] = {
        "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, TA, PRECIO) VALUES (1, 1, 'CAM', 3, 0.1)",
        "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, TB, PRECIO) VALUES (2, 1, 'CAM', 2, 7.25)",
        "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, DESCRIPCION, CANTIDAD, PRECIO) VALUES (3, 1, 'REGALO', 1, 0)",
        "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, DESCRIPCION, CANTIDAD, PRECIO) VALUES (4, 2, 'PORTES', 1, 0.2)",
        "UPDATE TDETALLEPRESUPUESTO SET PRECIO = 12 WHERE CODIGO = 2",
        "UPDATE TDETALLEPRESUPUESTO SET DESCUENTO = 10 WHERE CODIGO = 1",
        "UPDATE TDETALLEPRESUPUESTO SET C_PRESUPUESTO = 2 WHERE CODIGO = 2",
        "UPDATE TDETALLEPRESUPUESTO SET PRECIO = 5 WHERE CODIGO = 3",
        "UPDATE TDETALLEPRESUPUESTO SET DESCRIPCION = 'OTRA' WHERE CODIGO = 4",
        "DELETE FROM TDETALLEPRESUPUESTO WHERE CODIGO = 3",
        "DELETE FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = 1",
    };
    for (const char *paso : pasos) {
        SCOPED_TRACE(paso);
        sql(paso);
        for (int p : {1, 2})
            EXPECT_NEAR(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = ?", {p}),
                        num("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = ?", {p}), 1e-9)
                << "presupuesto " << p;
    }
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 1"), 0.0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 2"), 24.2);
    sql("DELETE FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = 2");
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = 2"), 0.0);
}

} // namespace
