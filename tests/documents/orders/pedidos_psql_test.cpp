// What the database keeps for orders and delivery notes: line sums and rounding, header totals,
// stock by the series flag, served quantities through receipt, delivery and note edits, currency
// change, accumulated orders, and the delivery helpers.
#include "TemplateDb.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace {

class PedidosPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // Series A counts stock, N does not, X has no flag.
        sql("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)");
        sql("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('X', 'SIN MARCA', NULL)");
        sql("INSERT INTO TDIVISA (CODIGO, DESCRIPCION, CAMBIO, NDECIMALES, NDECIMALESPRECIO) VALUES ('NADA', 'SIN CAMBIO', NULL, 2, 2)");
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')");
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'TIENDA SUR')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')");
        sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('SML', 'ROPA', 'S', 'M', 'L')");
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('PIE', 'CALZADO', '38', '39')");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)");
        sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('BOT', 'BOTA', 'PIE', 1)");
        for (auto [art, alm, color] : {std::tuple{"CAM", 1, 1}, {"CAM", 1, 2}, {"CAM", 2, 1}, {"BOT", 1, 1}})
            sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES (?, ?, ?, 0, 0)",
                {QString::fromLatin1(art), alm, color});
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    // A procedure that writes and returns a value, committed as the windows do.
    QVariant ejecuta(const char *s, const QVariantList &p = {})
    {
        Transaction &tx = db.defaultTransaction();
        tx.start();
        try {
            const QVariant v = db.selectValue(QString::fromUtf8(s), p);
            tx.commit();
            return v;
        } catch (...) {
            tx.rollback();
            throw;
        }
    }
    double num(const char *s, const QVariantList &p = {}) { return valor(s, p).toDouble(); }
    double stock(const char *art, int color, char talla, int almacen = 1)
    {
        return db.selectValue(QStringLiteral("SELECT T%1 FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = ?")
                                  .arg(QLatin1Char(talla)),
                              {QString::fromLatin1(art), color, almacen})
            .toDouble();
    }
    // Runs a statement that must fail; returns the engine's message.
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
    void pedidoCompra(int codigo, const char *divisa = "EURO")
    {
        sql("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (?, 'A', 7, ?)",
            {codigo, divisa ? QVariant(QString::fromLatin1(divisa)) : QVariant()});
    }
    void lineaCompra(int codigo, int pedido, double ta, double tb, double tar, double tbr, int color = 1)
    {
        sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TAR, TBR, PRECIO, C_IVA) "
            "VALUES (?, ?, 'CAM', ?, 1, ?, ?, ?, ?, 10, 1)",
            {codigo, pedido, color, ta, tb, tar, tbr});
    }
    void pedidoVenta(int codigo)
    {
        sql("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (?, 'A', 5, 'EURO')", {codigo});
    }
    void lineaVenta(int codigo, int pedido, const QVariant &almacen, double ta, double tas, double tar, double tbr = 0, const char *art = "CAM")
    {
        sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS, TAR, TBR, PRECIO, C_IVA, DESCRIPCION) "
            "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 5, 1, 'LINEA')",
            {codigo, pedido, QString::fromLatin1(art), almacen, ta, tas, tar, tbr});
    }
    int recibe(int pedido, const char *serie = "A")
    {
        return ejecuta("EXECUTE PROCEDURE PRECEPCIONMATERIAL ?, ?, '2026-12-01', 'ALB-9'", {pedido, QString::fromLatin1(serie)}).toInt();
    }
    // Runs each step and checks after it that documents 1 and 2 hold the sum of their lines.
    template<std::size_t N>
    void totalesSiguenLineas(const char *cabecera, const char *detalle, const char *enlace, const char *(&pasos)[N])
    {
        const QByteArray total = QByteArray("SELECT SUBTOTAL FROM ") + cabecera + " WHERE CODIGO = ?";
        const QByteArray suma = QByteArray("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM ") + detalle + " WHERE " + enlace + " = ?";
        for (const char *paso : pasos) {
            SCOPED_TRACE(paso);
            sql(paso);
            for (int documento : {1, 2})
                EXPECT_NEAR(num(total.constData(), {documento}), num(suma.constData(), {documento}), 1e-9) << "documento " << documento;
        }
    }
    int entrega(int pedido, const char *serie = "A")
    {
        return ejecuta("EXECUTE PROCEDURE PENTREGAMATERIAL ?, ?, '2026-12-01', 'REF', 'DESTINO', 'ENTREGA'",
                     {pedido, QString::fromLatin1(serie)})
            .toInt();
    }
};

// Line sums and amounts at the currency's decimals (half away from zero), unrounded without one.
TEST_F(PedidosPsqlTest, OrderLineSumsAndRoundsToTheCurrency)
{
    struct Caso {
        const char *divisa;
        double ta, tb, tar, tas, precio, descuento;
        double cantidad, recepcion, servida, precioGuardado, subtotal;
    } casos[] = {
        {"EURO", 5, 3, 1, 2, 9.995, 10, 8, 1, 2, 10, 72},
        {"EURO", 1, 0, 0, 0, 1.005, 0, 1, 0, 0, 1.01, 1.01},
        {"EURO", 3, 0, 0, 0, 0.335, 0, 3, 0, 0, 0.34, 1.02},
        {"PTAS", 2, 1, 0, 0, 166.5, 5, 3, 0, 0, 167, 476},
        {nullptr, 2, 0, 0, 0, 0.3333, 0, 2, 0, 0, 0.3333, 0.6666},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.divisa ? c.divisa : "sin divisa");
        ++n;
        pedidoCompra(n, c.divisa);
        sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TAR, TAS, PRECIO, DESCUENTO, C_IVA) "
            "VALUES (?, ?, 'CAM', 1, 1, ?, ?, ?, ?, ?, ?, 1)",
            {n, n, c.ta, c.tb, c.tar, c.tas, c.precio, c.descuento});
        EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.cantidad);
        EXPECT_DOUBLE_EQ(num("SELECT CANTIDADRECEPCION FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.recepcion);
        EXPECT_DOUBLE_EQ(num("SELECT CANTIDADSERVIDA FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.servida);
        EXPECT_NEAR(num("SELECT PRECIO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.precioGuardado, 1e-9);
        EXPECT_NEAR(num("SELECT SUBTOTAL FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.subtotal, 1e-9);
        EXPECT_DOUBLE_EQ(num("SELECT IVA FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {n}),
                         num("SELECT IVA FROM TIVA WHERE CODIGO = 1"));
        EXPECT_NEAR(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = ?", {n}), c.subtotal, 1e-9);
    }
}

// Header totals follow inserts, edits and deletes of lines of the four documents.
TEST_F(PedidosPsqlTest, HeaderTotalIsTheSumOfItsLines)
{
    pedidoCompra(1);
    lineaCompra(1, 1, 2, 0, 0, 0);
    lineaCompra(2, 1, 1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 1"), 40);
    sql("UPDATE TDETALLEPEDIDOCOMPRA SET PRECIO = 12.5 WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 1"), 45);
    sql("DELETE FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 1"), 25);

    pedidoVenta(1);
    lineaVenta(1, 1, 1, 4, 0, 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 1"), 20);

    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 2.5, 4, 1)");
    EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPEDIDO WHERE CODIGO = 1"), 2.5);  // weighed: no sizes
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDO WHERE CODIGO = 1"), 10);

    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 10, 1)");
    // A concept line without warehouse or colour moves no stock; a line without sizes keeps its
    // typed quantity, on notes and orders alike.
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, DESCRIPCION, CANTIDAD, PRECIO) VALUES (2, 1, 'PORTES', 1, 6)");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = 1"), 36);
    sql("DELETE FROM TDETALLEALBARAN WHERE CODIGO = 2");
    sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, CANTIDAD, PRECIO) VALUES (9, 1, 'CAM', 2.5, 2)");
    EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9"), 2.5);
    sql("UPDATE TDETALLEPEDIDOVENTA SET TA = 1 WHERE CODIGO = 9");
    EXPECT_DOUBLE_EQ(num("SELECT CANTIDAD FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9"), 1);
    const double iva = num("SELECT IVA FROM TIVA WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = 1"), 30);
    EXPECT_NEAR(num("SELECT SUBTOTALIVA FROM TDETALLEALBARAN WHERE CODIGO = 1"), 30 * iva / 100, 1e-9);
}

// A note's total follows every change of its lines without summing them again: after each step
// both notes hold the sum of their lines, also when a line moves between them, is free, or is the
// last one deleted.
TEST_F(PedidosPsqlTest, NoteTotalsFollowEachLineChange)
{
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (2, 'N', 5, 'EURO')");
    const char *pasos[] = {
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 10, 1)",
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO, C_IVA) VALUES (2, 1, 'CAM', 2, 1, 2, 7.25, 1)",
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, DESCRIPCION, CANTIDAD, PRECIO) VALUES (3, 1, 'REGALO', 1, 0)",
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, DESCRIPCION, CANTIDAD, PRECIO) VALUES (4, 2, 'PORTES', 1, 6)",
        "UPDATE TDETALLEALBARAN SET PRECIO = 12 WHERE CODIGO = 1",
        "UPDATE TDETALLEALBARAN SET C_ALBARAN = 2 WHERE CODIGO = 2",
        "UPDATE TDETALLEALBARAN SET PRECIO = 5 WHERE CODIGO = 3",
        "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 3",
        "DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 1",
        "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 4",
    };
    for (const char *paso : pasos) {
        SCOPED_TRACE(paso);
        sql(paso);
        for (int nota : {1, 2})
            EXPECT_NEAR(num("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = ?", {nota}),
                        num("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?", {nota}), 1e-9)
                << "nota " << nota;
    }
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = 2"), 14.5);
}

// A sales order's total follows every change of its lines by their own amounts: after each step
// both orders hold the sum of their lines, also when a line moves between them, is free, has
// amounts that leave a binary remainder, or is the last one deleted (0, never a negative zero).
TEST_F(PedidosPsqlTest, SalesOrderTotalsFollowEachLineChange)
{
    pedidoVenta(1);
    pedidoVenta(2);
    const char *pasos[] = {
        "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 0.1, 1)",
        "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO, C_IVA) VALUES (2, 1, 'CAM', 1, 1, 2, 7.25, 1)",
        "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, DESCRIPCION, CANTIDAD, PRECIO) VALUES (3, 1, 'REGALO', 1, 0)",
        "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, DESCRIPCION, CANTIDAD, PRECIO) VALUES (4, 2, 'PORTES', 1, 0.2)",
        "UPDATE TDETALLEPEDIDOVENTA SET PRECIO = 12 WHERE CODIGO = 2",
        "UPDATE TDETALLEPEDIDOVENTA SET DESCUENTO = 10 WHERE CODIGO = 1",
        "UPDATE TDETALLEPEDIDOVENTA SET C_PEDIDOVENTA = 2 WHERE CODIGO = 2",
        "UPDATE TDETALLEPEDIDOVENTA SET PRECIO = 5 WHERE CODIGO = 3",
        "UPDATE TDETALLEPEDIDOVENTA SET DESCRIPCION = 'OTRA' WHERE CODIGO = 4",
        "DELETE FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 3",
        "DELETE FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 1",
    };
    totalesSiguenLineas("TPEDIDOVENTA", "TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA", pasos);
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 1"), 0.0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 2"), 24.2);
    sql("DELETE FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 2");
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 2"), 0.0);
}

// A purchase order's total follows every change of its lines by their own amounts, as the sales
// order's: moves between orders, amounts with a binary remainder, and the last line deleted (0).
TEST_F(PedidosPsqlTest, PurchaseOrderTotalsFollowEachLineChange)
{
    pedidoCompra(1);
    pedidoCompra(2);
    const char *pasos[] = {
        "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 0.1, 1)",
        "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO, C_IVA) VALUES (2, 1, 'CAM', 2, 1, 2, 7.25, 1)",
        "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (3, 1, 'CAM', 1, 1, 1, 0, 1)",
        "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (4, 2, 'CAM', 1, 1, 1, 0.2, 1)",
        "UPDATE TDETALLEPEDIDOCOMPRA SET PRECIO = 12 WHERE CODIGO = 2",
        "UPDATE TDETALLEPEDIDOCOMPRA SET DESCUENTO = 10 WHERE CODIGO = 1",
        "UPDATE TDETALLEPEDIDOCOMPRA SET TAR = 1 WHERE CODIGO = 1",
        "UPDATE TDETALLEPEDIDOCOMPRA SET C_PEDIDOCOMPRA = 2 WHERE CODIGO = 2",
        "UPDATE TDETALLEPEDIDOCOMPRA SET PRECIO = 5 WHERE CODIGO = 3",
        "DELETE FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 3",
        "DELETE FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 1",
    };
    totalesSiguenLineas("TPEDIDOCOMPRA", "TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA", pasos);
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 1"), 0.0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 2"), 24.2);
    sql("DELETE FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 2");
    EXPECT_EQ(num("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = 2"), 0.0);
}

// A sales or a purchase note's total follows every edit of its lines by the line's own difference,
// as an insert adds and a delete takes away: a price, a discount, a quantity, a line moved to the
// other note and back, amounts with a binary remainder, and the last line deleted (0).
TEST_F(PedidosPsqlTest, DeliveryNoteTotalsFollowEachLineEdit)
{
    struct Tipo {
        const char *cabecera, *lineas, *enlace, *alta;
    };
    const Tipo tipos[] = {{"TALBARAN", "TDETALLEALBARAN", "C_ALBARAN", "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (?, 'A', 5, 'EURO')"},
                          {"TPEDIDO", "TDETALLEPEDIDO", "C_PEDIDO", "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (?, 'A', 7, 'EURO')"}};
    const char *pasos[] = {
        "INSERT INTO %1 (CODIGO, %2, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 0.1, 1)",
        "INSERT INTO %1 (CODIGO, %2, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO, C_IVA) VALUES (2, 1, 'CAM', 2, 1, 2, 7.25, 1)",
        "INSERT INTO %1 (CODIGO, %2, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (3, 1, 'CAM', 1, 1, 1, 0, 1)",
        "INSERT INTO %1 (CODIGO, %2, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (4, 2, 'CAM', 1, 1, 1, 0.2, 1)",
        "UPDATE %1 SET PRECIO = 12 WHERE CODIGO = 2",
        "UPDATE %1 SET DESCUENTO = 10 WHERE CODIGO = 1",
        "UPDATE %1 SET TA = 7 WHERE CODIGO = 1",
        "UPDATE %1 SET DESCRIPCION = 'OTRA' WHERE CODIGO = 1",
        "UPDATE %1 SET %2 = 2 WHERE CODIGO = 2",
        "UPDATE %1 SET PRECIO = 5 WHERE CODIGO = 3",
        "UPDATE %1 SET %2 = 1, PRECIO = 0.3 WHERE CODIGO = 4",
        "DELETE FROM %1 WHERE CODIGO = 3",
        "DELETE FROM %1 WHERE %2 = 1",
    };
    for (const Tipo &t : tipos) {
        SCOPED_TRACE(t.cabecera);
        for (int nota : {1, 2})
            sql(t.alta, {nota});
        for (const char *paso : pasos) {
            const QString s = QString::fromLatin1(paso).replace(QStringLiteral("%1"), QLatin1String(t.lineas)).replace(QStringLiteral("%2"), QLatin1String(t.enlace));
            SCOPED_TRACE(s.toStdString());
            db.executeSql(s);
            for (int nota : {1, 2})
                EXPECT_NEAR(db.selectValue(QStringLiteral("SELECT SUBTOTAL FROM %1 WHERE CODIGO = ?").arg(QLatin1String(t.cabecera)), {nota}).toDouble(),
                            db.selectValue(QStringLiteral("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM %1 WHERE %2 = ?")
                                               .arg(QLatin1String(t.lineas), QLatin1String(t.enlace)),
                                           {nota})
                                .toDouble(),
                            1e-9)
                    << "nota " << nota;
        }
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT SUBTOTAL FROM %1 WHERE CODIGO = 1").arg(QLatin1String(t.cabecera))).toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(db.selectValue(QStringLiteral("SELECT SUBTOTAL FROM %1 WHERE CODIGO = 2").arg(QLatin1String(t.cabecera))).toDouble(), 24.0);
    }
}

// The long and short descriptions of sales lines stay in step.
TEST_F(PedidosPsqlTest, SalesLineDescriptionsStayInStep)
{
    pedidoVenta(1);
    struct Caso {
        const char *nombre;
        const char *sentencia;
        const char *corta;
        const char *larga;
    } casos[] = {
        {"insert with long", "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, DESCRIPCIONLARGA) VALUES (1, 1, 'CAM', 'camisa lino')",
         "CAMISA LINO", "camisa lino"},
        {"short edited", "UPDATE TDETALLEPEDIDOVENTA SET DESCRIPCION = 'CAMISA' WHERE CODIGO = 1", "CAMISA", "CAMISA"},
        {"long edited", "UPDATE TDETALLEPEDIDOVENTA SET DESCRIPCIONLARGA = 'otra' WHERE CODIGO = 1", "OTRA", "otra"},
        {"long emptied", "UPDATE TDETALLEPEDIDOVENTA SET DESCRIPCIONLARGA = '' WHERE CODIGO = 1", "", ""},
        {"insert with short only", "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, DESCRIPCION) VALUES (2, 1, 'CAM', 'CORTA')",
         "CORTA", "CORTA"},
    };
    int codigo = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sql(c.sentencia);
        if (QByteArray(c.nombre).startsWith("insert with short"))
            codigo = 2;
        EXPECT_EQ(valor("SELECT DESCRIPCION FROM TDETALLEPEDIDOVENTA WHERE CODIGO = ?", {codigo}).toString(), QString::fromUtf8(c.corta));
        EXPECT_EQ(valor("SELECT DESCRIPCIONLARGA FROM TDETALLEPEDIDOVENTA WHERE CODIGO = ?", {codigo}).toString(), QString::fromUtf8(c.larga));
    }
}

// Receipt: R quantities become received ones in a new note; stock follows the series flag; the
// order finishes only when every line is fully received; a series without flag creates nothing.
TEST_F(PedidosPsqlTest, ReceiptMovesQuantitiesStockAndFinishesTheOrder)
{
    struct Caso {
        const char *serie;
        double stockA;   // CAM AZUL size S afterwards
    } casos[] = {{"A", 4}, {"N", 0}};
    int pedido = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serie);
        ++pedido;
        sql("UPDATE TARTICULOALMACEN SET TA = 0, TB = 0");
        pedidoCompra(pedido);
        // Ordered 5 S with 3 received and 4 now: received 7 (more than ordered is allowed).
        sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS, TAR, PRECIO, C_IVA) "
            "VALUES (?, ?, 'CAM', 1, 1, 5, 3, 4, 10, 1)",
            {pedido * 10, pedido});
        // Ordered 2 M, nothing now.
        sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO, C_IVA) "
            "VALUES (?, ?, 'CAM', 2, 1, 2, 10, 1)",
            {pedido * 10 + 1, pedido});
        const int nota = recibe(pedido, c.serie);
        ASSERT_GT(nota, 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = ?", {nota}).toInt(), 1);
        EXPECT_EQ(valor("SELECT PEDIDOPROVEEDOR FROM TPEDIDO WHERE CODIGO = ?", {nota}).toString(), QStringLiteral("ALB-9"));
        EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDO WHERE CODIGO = ?", {nota}), 40);
        EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {pedido * 10}), 7);
        EXPECT_DOUBLE_EQ(num("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {pedido * 10}), 0);
        EXPECT_DOUBLE_EQ(num("SELECT CANTIDADSERVIDA FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?", {pedido * 10}), 7);
        EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?", {pedido}).toInt(), 0);
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), c.stockA);
        // The rest arrives: the order is finished.
        sql("UPDATE TDETALLEPEDIDOCOMPRA SET TBR = 2 WHERE CODIGO = ?", {pedido * 10 + 1});
        recibe(pedido, c.serie);
        EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?", {pedido}).toInt(), 1);
    }

    pedidoCompra(9);
    lineaCompra(90, 9, 5, 0, 5, 0);
    const int notas = valor("SELECT COUNT(*) FROM TPEDIDO").toInt();
    EXPECT_TRUE(falla("EXECUTE PROCEDURE PRECEPCIONMATERIAL 9, 'X', '2026-12-01', ''").contains(QStringLiteral("no indica si el documento mueve stock")));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TPEDIDO").toInt(), notas);
    EXPECT_DOUBLE_EQ(num("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 90"), 5);
}

// Editing and deleting note lines: stock follows any move of the goods; served quantities follow
// only a change of the total, per size, never below 0.
TEST_F(PedidosPsqlTest, NoteLineEditsMoveStockAndGiveBackServedQuantities)
{
    pedidoCompra(1);
    lineaCompra(1, 1, 5, 3, 4, 1);
    const int nota = recibe(1);
    const int linea = valor("SELECT CODIGO FROM TDETALLEPEDIDO WHERE C_PEDIDO = ?", {nota}).toInt();
    struct Caso {
        const char *nombre;
        const char *set;
        double azulA, azulB, rojoA, tiendaA;   // stock of CAM: AZUL S/M, ROJO S, AZUL S in warehouse 2
        double tas, tbs;                        // order line served
    } casos[] = {
        {"as received", nullptr, 4, 1, 0, 0, 4, 1},
        {"size moved, same total", "TA = 3, TB = 2", 3, 2, 0, 0, 4, 1},
        {"colour changed", "C_COLOR = 2", 0, 0, 3, 0, 4, 1},
        {"warehouse and colour back", "C_COLOR = 1, C_ALMACEN = 2", 0, 0, 0, 3, 4, 1},
        {"total lowered", "TA = 1, C_ALMACEN = 1", 1, 2, 0, 0, 2, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.set)
            db.executeSql(QStringLiteral("UPDATE TDETALLEPEDIDO SET %1 WHERE CODIGO = ?").arg(QString::fromLatin1(c.set)), {linea});
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), c.azulA);
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'B'), c.azulB);
        EXPECT_DOUBLE_EQ(stock("CAM", 2, 'A'), c.rojoA);
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A', 2), c.tiendaA);
        EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1"), c.tas);
        EXPECT_DOUBLE_EQ(num("SELECT TBS FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1"), c.tbs);
    }
    // Deleting the note (1 S, 2 M) takes its stock out and gives back: S 2-1, M 1-2 -> 0, not -1.
    sql("DELETE FROM TPEDIDO WHERE CODIGO = ?", {nota});
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), 0);
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'B'), 0);
    EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT TBS FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1"), 0);
    EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = 1").toInt(), 0);
}

// Delivery: any size not 0 goes (a +1 and a -1 too), stock leaves, the order's served sizes grow;
// sales-note edits give served quantities back.
TEST_F(PedidosPsqlTest, DeliveryServesTheOrderAndNoteEditsGiveBack)
{
    pedidoVenta(1);
    lineaVenta(1, 1, 1, 10, 4, 3);
    lineaVenta(2, 1, 1, 1, 0, 1, -1, "BOT");
    lineaVenta(3, 1, 1, 2, 0, 0);   // nothing to deliver
    const int nota = entrega(1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?", {nota}).toInt(), 2);
    EXPECT_EQ(valor("SELECT CENTROENTREGA FROM TALBARAN WHERE CODIGO = ?", {nota}).toString(), QStringLiteral("ENTREGA"));
    EXPECT_EQ(valor("SELECT DESCRIPCION FROM TDETALLEALBARAN WHERE C_DETALLEPEDIDOVENTA = 1").toString(), QStringLiteral("LINEA"));
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), -3);
    EXPECT_DOUBLE_EQ(stock("BOT", 1, 'A'), -1);
    EXPECT_DOUBLE_EQ(stock("BOT", 1, 'B'), 1);
    EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 7);
    EXPECT_DOUBLE_EQ(num("SELECT TBS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 2"), -1);
    EXPECT_DOUBLE_EQ(num("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 0);
    EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = 1").toInt(), 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = ?", {nota}), 15);

    sql("UPDATE TDETALLEALBARAN SET TA = 1 WHERE C_DETALLEPEDIDOVENTA = 1");
    EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 5);
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), -1);
    sql("DELETE FROM TDETALLEALBARAN WHERE C_DETALLEPEDIDOVENTA = 1");
    EXPECT_DOUBLE_EQ(num("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 4);
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), 0);
}

// What the delivery refuses: nothing is written, the text names the article and colour, and the
// error list names exactly those lines.
TEST_F(PedidosPsqlTest, DeliveryRefusalsWriteNothingAndAreListed)
{
    struct Caso {
        const char *nombre;
        QVariant almacen;
        int color;
        const char *texto;
    } casos[] = {
        {"no warehouse", QVariant(), 1, "no tiene almacén"},
        {"no stock row", 2, 2, "no tiene stock en el almacén 2"},
    };
    int pedido = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++pedido;
        pedidoVenta(pedido);
        lineaVenta(pedido * 10, pedido, 1, 3, 0, 3);
        sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAR) VALUES (?, ?, 'CAM', ?, ?, 2, 2)",
            {pedido * 10 + 1, pedido, c.color, c.almacen});
        const QString m = falla("EXECUTE PROCEDURE PENTREGAMATERIAL ?, 'A', '2026-12-01', '', '', ''", {pedido});
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.texto))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("CAM color %1").arg(c.color))) << m.toStdString();
        EXPECT_EQ(valor("SELECT COUNT(*) FROM TALBARAN").toInt(), 0);
        EXPECT_DOUBLE_EQ(num("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = ?", {pedido * 10}), 3);
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM PERRORENTREGAMATERIAL(?)", {pedido}).toInt(), 1);
        EXPECT_EQ(valor("SELECT VC_COLOR FROM PERRORENTREGAMATERIAL(?)", {pedido}).toInt(), c.color);
    }
    EXPECT_TRUE(falla("EXECUTE PROCEDURE PENTREGAMATERIAL 1, 'X', '2026-12-01', '', '', ''").contains(QStringLiteral("serie X")));
}

// Filling from the line's own warehouse: pending capped by stock, never below 0; nothing pending
// keeps what was typed. Ordered 10 with 4 served in every case.
TEST_F(PedidosPsqlTest, CentralStockFillsWhatIsPending)
{
    struct Caso {
        double stock, tar;
    } casos[] = {{3, 3}, {20, 6}, {-5, 0}, {6, 6}};
    int pedido = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.stock);
        ++pedido;
        sql("UPDATE TARTICULOALMACEN SET TA = ? WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 AND C_ALMACEN = 1", {c.stock});
        pedidoVenta(pedido);
        lineaVenta(pedido, pedido, 1, 10, 4, 0, 7);   // size M: nothing ordered, 7 typed stays
        sql("EXECUTE PROCEDURE PCOMPLETAPEDIDOVENTASOTCK ?", {pedido});
        EXPECT_DOUBLE_EQ(num("SELECT TAR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = ?", {pedido}), c.tar);
        EXPECT_DOUBLE_EQ(num("SELECT TBR FROM TDETALLEPEDIDOVENTA WHERE CODIGO = ?", {pedido}), 7);
        // Short of stock: listed with ordered and served of that size.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM PARTICULOSINSTOCK(?)", {pedido}).toInt(), c.stock < 6 ? 1 : 0);
        if (c.stock < 6) {
            EXPECT_DOUBLE_EQ(num("SELECT VTA FROM PARTICULOSINSTOCK(?)", {pedido}), 10);
            EXPECT_DOUBLE_EQ(num("SELECT VTAS FROM PARTICULOSINSTOCK(?)", {pedido}), 4);
            EXPECT_TRUE(valor("SELECT VTB FROM PARTICULOSINSTOCK(?)", {pedido}).isNull());
        }
    }
}

// Sales order header: currency change converts line prices once; a currency without rate changes
// nothing; an accumulated order cannot be deleted.
TEST_F(PedidosPsqlTest, SalesOrderHeaderRules)
{
    pedidoVenta(1);
    lineaVenta(1, 1, 1, 2, 0, 0);   // 2 x 5 EURO
    sql("UPDATE TPEDIDOVENTA SET C_DIVISA = 'PTAS' WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 832);   // 5 x 166.386, no decimals
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 1"), 1664);
    EXPECT_TRUE(falla("UPDATE TPEDIDOVENTA SET C_DIVISA = 'NADA' WHERE CODIGO = 1").contains(QStringLiteral("no tiene cambio")));
    EXPECT_EQ(valor("SELECT C_DIVISA FROM TPEDIDOVENTA WHERE CODIGO = 1").toString().trimmed(), QStringLiteral("PTAS"));
    EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 832);

    pedidoCompra(3);
    sql("UPDATE TPEDIDOVENTA SET C_PEDIDOCOMPRA = 3 WHERE CODIGO = 1");
    EXPECT_EQ(valor("SELECT ACUMULADO FROM TPEDIDOVENTA WHERE CODIGO = 1").toInt(), 1);
    EXPECT_TRUE(falla("DELETE FROM TPEDIDOVENTA WHERE CODIGO = 1").contains(QStringLiteral("NO SE PUEDE ELIMINAR UN PEDIDO ACUMULADO")));
    pedidoVenta(2);
    sql("DELETE FROM TPEDIDOVENTA WHERE CODIGO = 2");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TPEDIDOVENTA").toInt(), 1);
}

// An order finished by its receipt or delivery is open again once a note line gives served
// quantities back; a line still fully served keeps it finished.
TEST_F(PedidosPsqlTest, FinishedOrderReopensWhenServedQuantitiesAreGivenBack)
{
    pedidoCompra(1);
    lineaCompra(1, 1, 2, 1, 2, 1);
    const int nota = recibe(1);
    ASSERT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = 1").toInt(), 1);
    sql("UPDATE TDETALLEPEDIDO SET TA = 1 WHERE C_PEDIDO = ?", {nota});
    EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = 1").toInt(), 0);

    pedidoVenta(2);
    lineaVenta(2, 2, 1, 3, 0, 3);
    const int albaran = entrega(2);
    ASSERT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = 2").toInt(), 1);
    sql("DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = ?", {albaran});
    EXPECT_EQ(valor("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = 2").toInt(), 0);
}

// A note moved to another series moves its stock as the new series says: a series without stock
// gives it back, a series with stock takes it again; a note without lines moves nothing.
TEST_F(PedidosPsqlTest, NoteSeriesChangeMovesStockAsTheNewSeriesSays)
{
    struct Caso {
        const char *nombre, *serie;
        double compra, venta;   // stock of CAM AZUL S after the purchase note (+2) and the sales note (-3)
    } casos[] = {
        {"both in A", nullptr, -1, -1},
        {"purchase note to N", "N", -3, -3},
        {"back to A", "A", -1, -1},
    };
    sql("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')");
    sql("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 2, 5, 1)");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')");
    sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) VALUES (1, 1, 'CAM', 1, 1, 3, 5, 1)");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.serie)
            sql("UPDATE TPEDIDO SET C_SERIE = ? WHERE CODIGO = 1", {QString::fromLatin1(c.serie)});
        EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), c.compra);
    }
    sql("UPDATE TALBARAN SET C_SERIE = 'N' WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), 2);
    sql("UPDATE TALBARAN SET C_SERIE = 'A' WHERE CODIGO = 1");
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), -1);
    // A series that says nothing about stock is refused while the note has lines.
    EXPECT_FALSE(falla("UPDATE TALBARAN SET C_SERIE = 'X' WHERE CODIGO = 1").isEmpty());
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), -1);
    sql("INSERT INTO TALBARAN (CODIGO, C_CLIENTE, C_DIVISA) VALUES (2, 5, 'EURO')");
    sql("UPDATE TALBARAN SET C_SERIE = 'N' WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(stock("CAM", 1, 'A'), -1);
}

// The equivalence surcharge of a sales line is the VAT type's only for a customer under that
// regime, or while the note belongs to an invoice that is not surcharge-exempt.
TEST_F(PedidosPsqlTest, SurchargeOnlyForCustomersUnderTheRegime)
{
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, EXENTORECARGO) VALUES (6, 'MERCERIA', 0)");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'N', 5, 'EURO')");
    sql("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (2, 'N', 6, 'EURO')");
    for (int nota : {1, 2})
        sql("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
            "VALUES (?, ?, 'CAM', 1, 1, 1, 100, 1)", {nota, nota});
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEALBARAN WHERE CODIGO = 1"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTALRECARGO FROM TDETALLEALBARAN WHERE CODIGO = 1"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEALBARAN WHERE CODIGO = 2"), 5.2);
    EXPECT_DOUBLE_EQ(num("SELECT SUBTOTALRECARGO FROM TDETALLEALBARAN WHERE CODIGO = 2"), 5.2);
    // Another VAT type, and the note given to the other customer.
    sql("UPDATE TDETALLEALBARAN SET C_IVA = 2 WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEALBARAN WHERE CODIGO = 2"), 1.4);
    sql("UPDATE TALBARAN SET C_CLIENTE = 5 WHERE CODIGO = 2");
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEALBARAN WHERE CODIGO = 2"), 0);
    // Sales order lines alike.
    sql("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 6, 'EURO')");
    sql("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (2, 'A', 5, 'EURO')");
    for (int pedido : {1, 2})
        lineaVenta(pedido, pedido, 1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 1"), 5.2);
    EXPECT_DOUBLE_EQ(num("SELECT RECARGO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 2"), 0);
}

} // namespace
