// The order forms' line logic and the new-articles steps through the real data module and
// database: an article typed or scanned into a line, packs, discounts, the accumulated mark,
// season dates, the cancellations of a confirmation, the links of note lines to order lines,
// price proposals, one line per colour and the zero-line clean-up.
#include "forms/FormsFixture.h"
#include "documents/orders/TServicioEntrega.h"
#include "documents/orders/TServicioLineasPedido.h"
#include "documents/orders/TServicioRecepcion.h"
#include "documents/orders/TServicioNuevosArticulos.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"

namespace {

// Fixture with one supplier, two customers (one without a tariff number), two colours, a
// three-size set and a summer season. It also holds the patterned article CAM with two colours in
// warehouse 1, the withdrawn VIEJO without packs, pack 1-2-2, and an empty purchase order 1 and
// sales order 1.
class PedidosLineasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        // If the base fixture fails fatally, SetUp stops before seeding.
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // CAM's numbers drive the expectations below. Tariff 3 is 17.5, purchase price 8.25 and
        // default warehouse 1. Customer 5 has tariff 3 and discount 10, and supplier 7 has
        // discount 4.
        for (const char *s :
             {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, DESCUENTO, C_FORMAPAGO) VALUES (7, 'TEXTIL NORTE', 4, 1)",
              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NTARIFA, DESCUENTO, C_FORMAPAGO) VALUES (5, 'TIENDA SUR', 3, 10, 1)",
              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NTARIFA, DESCUENTO) VALUES (6, 'SIN TARIFA', NULL, 0)",
              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')",
              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('SML', 'ROPA', 'S', 'M', 'L')",
              "INSERT INTO TACABADO (CODIGO, DESCRIPCION, FECHAINICIAL, FECHAFINAL) VALUES (9, 'VERANO', '03/01/2026', '08/31/2026')",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA, CODIGOBARRAS, TARIFA1, TARIFA3, PRECIOCOMPRA, "
              "C_ALMACENDEFECTO, BAJA, PATRON) VALUES ('CAM', 'CAMISA', 'SML', 1, '8412345678905', 20, 17.5, 8.25, 1, 0, 1)",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA, PRECIOCOMPRA, BAJA, PATRON) "
              "VALUES ('VIEJO', 'ARTICULO DE BAJA', 'SML', 1, 3, 1, 0)",
              "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('CAM', 1, 1)",
              "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('CAM', 1, 2)",
              "INSERT INTO TPATRON (CODIGO, DESCRIPCION, TA, TB, TC) VALUES (1, 'PACK 1-2-2', 1, 2, 2)",
              "INSERT INTO TARTICULOPATRON (C_ARTICULO, C_PATRON) VALUES ('CAM', 1)",
              "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')",
              "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')"})
            sql(QString::fromLatin1(s));
        // The default transaction is started only after the seed rows are in; the data-module
        // opens and posts in the tests run inside it.
        db().defaultTransaction().start();
    }
    // The order's header positioned and its lines open, as the order form has them.
    void abre(Table &cab, Table &lin, int codigo)
    {
        cab.open();
        // The header must sit on the order being tested before its lines are opened, or the lines
        // would belong to another order.
        ASSERT_TRUE(cab.locate(QStringLiteral("CODIGO"), codigo));
        lin.open();
    }
    // A new line with `articulo` typed into it, filled by the line logic.
    bool lineaCon(TServicioLineasPedido &s, Table &lin, const QString &articulo)
    {
        // The article code goes into a freshly appended line, as typing it in the grid does.
        lin.append();
        lin[QStringLiteral("C_ARTICULO")].setValue(articulo);
        // Returns what NuevoArticuloLinea returns: in these tests false for an active article and
        // true for the withdrawn VIEJO.
        return s.NuevoArticuloLinea();
    }
};

// Typing the code or scanning the bar code fills the same line; sales take the customer's tariff
// column and discount, purchases the purchase price and the supplier's discount; the warehouse
// setting wins over the article's own.
TEST_F(PedidosLineasTest, AnArticleTypedOrScannedFillsTheLine)
{
    // Each case sets the side, the code or bar code typed, the configured default warehouse (0 for
    // none), and the price, discount and warehouse the line must end with.
    struct Caso {
        bool ventas;
        const char *tecleado;
        int almacenDefecto;
        double precio, descuento;
        int almacen;
    } casos[] = {
        {true, "CAM", 0, 17.5, 10, 1},
        {true, "8412345678905", 0, 17.5, 10, 1},
        {false, "8412345678905", 3, 8.25, 4, 3},
        {false, "CAM", 0, 8.25, 4, 1},
    };
    // Warehouse 3 must exist for the case whose configuration names it. That case expects 3 over
    // CAM's own warehouse 1.
    sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (3, 'TRASTIENDA')"));
    // The article table is closed so the check at the end can prove the line logic never opened
    // it.
    dm->TArticulo.close();
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.tecleado) + (c.ventas ? " ventas" : " compras"));
        // The configured default warehouse changes per case: 3 wins over the article's 1, and 0
        // leaves the article's.
        config->setAlmacenDefecto(c.almacenDefecto);
        Table &cab = c.ventas ? dm->TPedidoVenta : dm->TPedidoCompra;
        Table &lin = c.ventas ? dm->TDtPedidoVenta : dm->TDtPedidoCompra;
        abre(cab, lin, 1);
        // A new service per case, bound to the header and lines of the side under test; esventas
        // follows which tables were passed.
        TServicioLineasPedido s(*dm, cab, lin);
        EXPECT_EQ(s.esventas(), c.ventas);
        // CAM is active, so the call returns false. The bar code case must still end with the code
        // CAM in the line.
        EXPECT_FALSE(lineaCon(s, lin, QString::fromLatin1(c.tecleado)));
        EXPECT_EQ(lin[QStringLiteral("C_ARTICULO")].asString(), QStringLiteral("CAM"));
        EXPECT_EQ(lin[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAMISA"));
        EXPECT_DOUBLE_EQ(lin[QStringLiteral("PRECIO")].asFloat(), c.precio);
        EXPECT_DOUBLE_EQ(lin[QStringLiteral("DESCUENTO")].asFloat(), c.descuento);
        EXPECT_EQ(lin[QStringLiteral("C_IVA")].asInteger(), 1);
        EXPECT_EQ(lin[QStringLiteral("C_ALMACEN")].asInteger(), c.almacen);
        // The appended line is discarded so the next case starts from an unchanged order.
        lin.cancel();
    }
    // Each line read its article by key: the article table was never opened.
    EXPECT_FALSE(dm->TArticulo.active());
}

TEST_F(PedidosLineasTest, TariffPriceIsZeroWithoutTariffNumberAndWithdrawnArticlesAreFlagged)
{
    // Customer 6 has a NULL tariff number, so the sales price must come out 0 instead of any
    // tariff column.
    sql(QStringLiteral("UPDATE TPEDIDOVENTA SET C_CLIENTE = 6"));
    abre(dm->TPedidoVenta, dm->TDtPedidoVenta, 1);
    TServicioLineasPedido s(*dm, dm->TPedidoVenta, dm->TDtPedidoVenta);
    EXPECT_FALSE(lineaCon(s, dm->TDtPedidoVenta, QStringLiteral("CAM")));
    EXPECT_DOUBLE_EQ(dm->TDtPedidoVenta[QStringLiteral("PRECIO")].asFloat(), 0);
    dm->TDtPedidoVenta.cancel();
    // The withdrawn VIEJO still fills the line, but the call returns true to flag it.
    EXPECT_TRUE(lineaCon(s, dm->TDtPedidoVenta, QStringLiteral("VIEJO")));
    dm->TDtPedidoVenta.cancel();
    dm->TDtPedidoVenta.append();
    dm->TDtPedidoVenta[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("NOEXISTE"));
    try {
        // An unknown code throws DataSetError with the code quoted in the message instead of
        // filling the line.
        s.NuevoArticuloLinea();
        ADD_FAILURE() << "an unknown article was accepted";
    } catch (const DataSetError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("El artículo \"NOEXISTE\" no existe"));
    }
    // Leaves no appended line behind after the throw.
    dm->TDtPedidoVenta.cancel();
}

// On the replenishment series a new line takes the price and discount of the same party's newest
// order of the article of another day (a later one too); other series keep the tariff.
TEST_F(PedidosLineasTest, ReplenishmentSeriesTakesTheNewestOrdersPriceOfAnotherDay)
{
    // Customer 5 has order 2 on Nov 2 and order 3 on Nov 20, both series A, and order 4 on Nov 10
    // in series P. CAM is sold at 15.25/5 on order 2 and at 99/50 on order 3.
    for (const char *s :
         {"INSERT INTO TSERIE (CODIGO, DESCRIPCION) VALUES ('P', 'REPOSICION')",
          "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (2, 'A', 5, 'EURO', '11/02/2026')",
          "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (3, 'A', 5, 'EURO', '11/20/2026')",
          "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (4, 'P', 5, 'EURO', '11/10/2026')",
          "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, PRECIO, DESCUENTO) VALUES (901, 2, 'CAM', 15.25, 5)",
          "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, PRECIO, DESCUENTO) VALUES (902, 3, 'CAM', 99, 50)"})
        sql(QString::fromLatin1(s));
    // Series P becomes the replenishment series, so only order 4 takes the previous-price path.
    config->setSerieReposicion(QStringLiteral("P"));
    struct Caso {
        int pedido;
        double precio, descuento;
    } casos[] = {{4, 99, 50}, {1, 17.5, 10}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.pedido);
        abre(dm->TPedidoVenta, dm->TDtPedidoVenta, c.pedido);
        TServicioLineasPedido s(*dm, dm->TPedidoVenta, dm->TDtPedidoVenta);
        lineaCon(s, dm->TDtPedidoVenta, QStringLiteral("CAM"));
        EXPECT_DOUBLE_EQ(dm->TDtPedidoVenta[QStringLiteral("PRECIO")].asFloat(), c.precio);
        EXPECT_DOUBLE_EQ(dm->TDtPedidoVenta[QStringLiteral("DESCUENTO")].asFloat(), c.descuento);
        dm->TDtPedidoVenta.cancel();
    }
}

// 3 packs of 1-2-2 give 3-6-6 and 0 elsewhere; an article without packs and an unknown pattern
// are refused by their texts, the line unchanged.
TEST_F(PedidosLineasTest, PacksMultiplyThePatternAndAreRefusedWhereTheyDoNotApply)
{
    abre(dm->TPedidoCompra, dm->TDtPedidoCompra, 1);
    TServicioLineasPedido s(*dm, dm->TPedidoCompra, dm->TDtPedidoCompra);
    Table &lin = dm->TDtPedidoCompra;
    lineaCon(s, lin, QStringLiteral("CAM"));
    // TD gets a quantity outside the pack so the check below can show that the pack overwrites
    // every size, not only the ones it uses.
    lin[QStringLiteral("TD")].setAsFloat(4);
    lin.post();
    // CAM has packs, so this check must not throw; VIEJO at the end must.
    s.CompruebaArticuloPatron();
    Query q(db());
    // The shared pattern query takes the article as :ART and must list exactly pack 1 for CAM.
    q.sql() << TServicioLineasPedido::ConsultaPatrones();
    q.setParam(QStringLiteral("ART"), QStringLiteral("CAM"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Three packs of TA 1, TB 2 and TC 2 give 3, 6 and 6, a CANTIDAD of 15 and zero in TD to TK.
    s.AplicaPatron(q[QStringLiteral("CODIGO")].asString(), 3);
    lin.post();
    const double esperado[] = {3, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    const QString letras = QStringLiteral("ABCDEFGHIJK");
    for (int i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(lin[QStringLiteral("T") + letras[i]].asFloat(), esperado[i]) << i;
    EXPECT_DOUBLE_EQ(lin[QStringLiteral("CANTIDAD")].asFloat(), 15);
    EXPECT_EQ(lin[QStringLiteral("CANTIDADPATRON")].asInteger(), 3);
    EXPECT_EQ(lin[QStringLiteral("C_PATRON")].asString(), QStringLiteral("1"));
    // An unknown pattern code throws DataSetError.
    EXPECT_THROW(s.AplicaPatron(QStringLiteral("99"), 1), DataSetError);
    // A code with quote characters must also throw, like any other unknown code.
    EXPECT_THROW(s.AplicaPatron(QStringLiteral("1' OR '1'='1"), 1), DataSetError);
    // A refused call may leave the line in edit; cancelling brings back the posted values.
    if (lin.isEditing())
        lin.cancel();
    // TA is still 3, so neither refusal changed the posted line.
    EXPECT_DOUBLE_EQ(lin[QStringLiteral("TA")].asFloat(), 3);
    // Clearing the pack of a purchase line also empties its original-order reference.
    s.QuitaPatron();
    EXPECT_TRUE(lin[QStringLiteral("C_PATRON")].isNull());
    EXPECT_FALSE(lin.isEditing());
    // VIEJO has PATRON 0, so the pack check on its posted line must throw with the quoted message.
    lin.append();
    lin[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("VIEJO"));
    s.NuevoArticuloLinea();
    lin.post();
    try {
        s.CompruebaArticuloPatron();
        ADD_FAILURE() << "a pattern was offered for an article without packs";
    } catch (const DataSetError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Artículo no sujeto a patrones"));
    }
}

// One discount for every line, the sign change, and the header total the database keeps.
TEST_F(PedidosLineasTest, DiscountAndSignChangeReachEveryLineAndTheHeaderTotal)
{
    abre(dm->TPedidoVenta, dm->TDtPedidoVenta, 1);
    TServicioLineasPedido s(*dm, dm->TPedidoVenta, dm->TDtPedidoVenta);
    Table &lin = dm->TDtPedidoVenta;
    // Two lines, each 2 units at 10 (20 each), one of them for the withdrawn article.
    for (const char *a : {"CAM", "VIEJO"}) {
        lineaCon(s, lin, QString::fromLatin1(a));
        lin[QStringLiteral("TA")].setAsFloat(2);
        lin[QStringLiteral("PRECIO")].setAsFloat(10);
        lin.post();
    }
    // A 25% discount on every line gives 15 each (30 in all). The sign change then turns TA into
    // -2 and the sum into -30.
    s.AplicaDescuento(25);
    dm->cambiarSigno(lin);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT SUM(SUBTOTAL) FROM TDETALLEPEDIDOVENTA")).toDouble(), -30);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE DESCUENTO = 25 AND TA = -2")).toInt(), 2);
    // The header's SUBTOTAL, kept by the database, must follow the lines to -30 without the form
    // summing them.
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = 1")).toDouble(), -30);
}

// A new customer brings agent and payment method, a season its delivery dates; the accumulated
// mark switches both ways and the served total says whether to ask.
TEST_F(PedidosLineasTest, HeaderDefaultsSeasonDatesAndTheAccumulatedMark)
{
    // The customer's agent is set to NULL before the customer defaults are applied.
    sql(QStringLiteral("UPDATE TCLIENTE SET C_AGENTE = NULL"));
    abre(dm->TPedidoVenta, dm->TDtPedidoVenta, 1);
    TServicioLineasPedido s(*dm, dm->TPedidoVenta, dm->TDtPedidoVenta);
    Table &cab = dm->TPedidoVenta;
    cab.edit();
    // Season 9 runs from 03/01/2026 to 08/31/2026, read month first, and NuevaTemporada copies
    // those bounds into the delivery dates.
    cab[QStringLiteral("C_TEMPORADA")].setAsInteger(9);
    s.NuevaTemporada();
    EXPECT_EQ(cab[QStringLiteral("FECHAENTREGAPEDIDOVENTA")].asDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(cab[QStringLiteral("FECHAENTREGAPEDIDOVENTAFIN")].asDateTime().date(), QDate(2026, 8, 31));
    // Customer 5 brings payment method 1 into the header.
    s.NuevoClienteProveedor();
    EXPECT_EQ(cab[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
    // The order has no lines yet, so the served total is 0.
    EXPECT_DOUBLE_EQ(s.Servida(), 0);
    // Each call flips ACUMULADO, so two calls leave it at 0 again.
    s.CambiaAcumulado();
    EXPECT_EQ(cab[QStringLiteral("ACUMULADO")].asInteger(), 1);
    s.CambiaAcumulado();
    EXPECT_EQ(cab[QStringLiteral("ACUMULADO")].asInteger(), 0);
    cab.post();
}

// Per line of the confirmed order: what was ordered and not confirmed, never below 0; a line
// confirmed in full gives no row.
TEST_F(PedidosLineasTest, CancellationsOfAConfirmationAreTheSizesNotConfirmed)
{
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, TA, TB, TC, TAR, TBR, TCR) "
                       "VALUES (11, 1, 'CAM', 1, 5, 3, 2, 2, 3, 4)"));
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, TA, TAR) "
                       "VALUES (12, 1, 'CAM', 2, 4, 4)"));
    Query q(db());
    q.sql() << QStringLiteral("SELECT * FROM PANULACIONES(:C)");
    q.setParam(QStringLiteral("C"), 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q[QStringLiteral("COLOR")].asString(), QStringLiteral("AZUL"));
    EXPECT_DOUBLE_EQ(q[QStringLiteral("TA")].asFloat(), 3);
    EXPECT_DOUBLE_EQ(q[QStringLiteral("TB")].asFloat(), 0);
    EXPECT_DOUBLE_EQ(q[QStringLiteral("TC")].asFloat(), 0);
    EXPECT_DOUBLE_EQ(q[QStringLiteral("CANTIDAD")].asFloat(), 3);
}

// A received note line follows its order line's key, and keeps its goods with a null link when
// that line is deleted; the deletion is audited.
TEST_F(PedidosLineasTest, NoteLinesFollowTheirOrderLineAndLoseTheLinkWhenItGoes)
{
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAR, PRECIO, C_IVA) "
                       "VALUES (21, 1, 'CAM', 1, 1, 5, 5, 2, 1)"));
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAR, PRECIO, C_IVA) "
                       "VALUES (31, 1, 'CAM', 1, 1, 2, 2, 2, 1)"));
    TServicioRecepcion(db()).Aceptar(1, QStringLiteral("A"), QDate::currentDate(), QStringLiteral("X"));
    TServicioEntrega(db()).Aceptar(1, QStringLiteral("A"), QDate::currentDate(), QString(), QString(), QString());
    const double stock = db().selectValue(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1")).toDouble();
    EXPECT_DOUBLE_EQ(stock, 3);
    // Changing the order lines' keys must carry the new keys into the linked note lines.
    sql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET CODIGO = 22 WHERE CODIGO = 21"));
    sql(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET CODIGO = 32 WHERE CODIGO = 31"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT C_DETALLEPEDIDOCOMPRA FROM TDETALLEPEDIDO")).toInt(), 22);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT C_DETALLEPEDIDOVENTA FROM TDETALLEALBARAN")).toInt(), 32);
    abre(dm->TPedidoCompra, dm->TDtPedidoCompra, 1);
    // abre puts each header on order 1, whose only line is then deleted through the data module.
    dm->TDtPedidoCompra.deleteRecord();
    abre(dm->TPedidoVenta, dm->TDtPedidoVenta, 1);
    dm->TDtPedidoVenta.deleteRecord();
    // The note lines keep their goods (TA 5) with the link nulled, and stock does not move.
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT C_DETALLEPEDIDOCOMPRA FROM TDETALLEPEDIDO")).isNull());
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT C_DETALLEPEDIDOVENTA FROM TDETALLEALBARAN")).isNull());
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT TA FROM TDETALLEPEDIDO")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1")).toDouble(), stock);
    // One log row per deleted order line, purchase and sales.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TLOG WHERE DOCUMENTO IN ('DETALLE PEDIDO COMPRA', 'DETALLE PEDIDO VENTA') "
                                              "AND C_ARTICULO = 'CAM'")).toInt(), 2);
}

TEST(NuevosArticulosTest, PriceProposalsAndTypedNumbers)
{
    struct Caso {
        // Normal is purchase times factor. Rounded is normal rounded to a whole number, and
        // psychological is rounded minus 0.1. For example, 9.99 × 2 = 19.98 rounds to 20 and gives
        // 19.9, and 0 gives -0.1.
        double compra, factor, normal, redondeado, psicologico;
    } casos[] = {{9.99, 2, 19.98, 20, 19.9}, {10, 1.5, 15, 15, 14.9}, {4.2, 1, 4.2, 4, 3.9}, {0, 2, 0, 0, -0.1}};
    for (const Caso &c : casos) {
        const auto p = TServicioNuevosArticulos::PreciosPropuestos(c.compra, c.factor);
        EXPECT_DOUBLE_EQ(p.normal, c.normal) << c.compra;
        EXPECT_DOUBLE_EQ(p.redondeado, c.redondeado) << c.compra;
        EXPECT_DOUBLE_EQ(p.psicologico, c.psicologico) << c.compra;
    }
    // Numero trims spaces and takes comma or dot as the decimal sign. Empty text, words, trailing
    // text and "nan" are refused.
    EXPECT_DOUBLE_EQ(TServicioNuevosArticulos::Numero(QStringLiteral(" 2,5 "), QStringLiteral("Factor")), 2.5);
    EXPECT_DOUBLE_EQ(TServicioNuevosArticulos::Numero(QStringLiteral("2.5"), QStringLiteral("Factor")), 2.5);
    for (const char *malo : {"", "dos", "2,5x", "nan"})
        EXPECT_THROW(TServicioNuevosArticulos::Numero(QString::fromLatin1(malo), QStringLiteral("Factor")), DataSetError) << malo;
    // Entero refuses anything beyond the digits.
    EXPECT_THROW(TServicioNuevosArticulos::Entero(QStringLiteral("1;DROP"), QStringLiteral("Almacén")), DataSetError);
    // Referencia trims and uppercases the code. A blank code is refused with an empty quoted name.
    EXPECT_EQ(TServicioNuevosArticulos::Referencia(QStringLiteral("  cam-01 ")), QStringLiteral("CAM-01"));
    try {
        TServicioNuevosArticulos::Referencia(QStringLiteral("   "));
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("\"\" No es un código válido para un artículo"));
    }
}

// A new article cannot reach its quantities without size set, season and colours; then one line
// per colour, none twice; the clean-up deletes only the zero lines the window made.
TEST_F(PedidosLineasTest, NewArticleStepsAndTheZeroLineCleanUp)
{
    sql(QStringLiteral("UPDATE TPEDIDOCOMPRA SET C_TEMPORADA = 9"));
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, TA) VALUES (40, 1, 'CAM', 1, 0)"));
    abre(dm->TPedidoCompra, dm->TDtPedidoCompra, 1);
    TServicioNuevosArticulos s(*dm, dm->TPedidoCompra, dm->TDtPedidoCompra);
    EXPECT_TRUE(s.Localiza(QStringLiteral("CAM")));
    EXPECT_FALSE(s.Localiza(QStringLiteral("NUEVA")));
    // The new article takes the order's supplier 7 and season 9. Its purchase price of 9.99 later
    // becomes the price of the lines it gets.
    s.NuevoArticulo(QStringLiteral("NUEVA"));
    EXPECT_EQ(dm->TArticulo[QStringLiteral("C_PROVEEDOR1")].asInteger(), 7);
    EXPECT_EQ(dm->TArticulo[QStringLiteral("C_ACABADO")].asInteger(), 9);
    dm->TArticulo[QStringLiteral("PRECIOCOMPRA")].setAsFloat(9.99);
    auto falla = [&](const char *texto) {
        try {
            s.ComprobarArticulo();
            ADD_FAILURE() << texto;
        } catch (const DataSetError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(texto));
        }
    };
    // The checks run in order: size set, then season, then colours. Each failure names the first
    // missing item.
    falla("Es necesario asociar tallaje al artículo");
    // The article table is put back in edit before each change.
    dm->TArticulo.edit();
    dm->TArticulo[QStringLiteral("C_TALLA")].setValue(QStringLiteral("SML"));
    dm->TArticulo[QStringLiteral("C_ACABADO")].clear();
    falla("Es necesario asociar temporada al artículo");
    dm->TArticulo.edit();
    dm->TArticulo[QStringLiteral("C_ACABADO")].setAsInteger(9);
    falla("Es necesario asociar colores al artículo");
    // Lists the colours not yet in warehouse 1 as "code description".
    EXPECT_EQ(s.ColoresQueFaltan(1), (QStringList{QStringLiteral("1 AZUL"), QStringLiteral("2 ROJO")}));
    s.AnadeColores(1, {QStringLiteral("1 AZUL"), QStringLiteral("2 ROJO")});
    s.ComprobarArticulo();
    // Once both colours are added, asking for missing colours throws.
    EXPECT_THROW(s.ColoresQueFaltan(1), DataSetError);
    // One line per colour in warehouse 1. A second call adds none because both colours already
    // have a line.
    const QList<int> nuevas = s.LineasPorColor(1);
    ASSERT_EQ(nuevas.size(), 2);
    EXPECT_TRUE(s.LineasPorColor(1).isEmpty());
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT PRECIO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?"), {nuevas[0]}).toDouble(), 9.99);
    // The second new line gets a quantity, so only the first is still all zero.
    sql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET TB = 2 WHERE CODIGO = ?"), {nuevas[1]});
    EXPECT_EQ(TServicioNuevosArticulos::BorrarLineasCero(db(), QStringLiteral("TDETALLEPEDIDOCOMPRA"), nuevas), 1);
    // The zero line typed before the window stays; the window's line with a quantity stays.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO IN (40, ?)"), {nuevas[1]}).toInt(), 2);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?"), {nuevas[0]}).toInt(), 0);
    // The clean-up refuses a table that is not an order-line table.
    EXPECT_THROW(TServicioNuevosArticulos::BorrarLineasCero(db(), QStringLiteral("TCLIENTE"), nuevas), DataSetError);
}

} // namespace
