// The lines of a sale without a window: codes and scans, the empty row, totals, final prices and
// discounts.
#include "venta_fixture.h"

#include "core/TConstantes.h"
#include "core/TUtilMensajes.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Venta = VentaFixture;

// ---- what the counter's tables show ----

TEST_F(Venta, LinesShowColourNameAndFirstTariffTicketsTheirFormatsDesksCapitals)
{
    sql(QStringLiteral("UPDATE TARTICULO SET TARIFA1 = 1234.5 WHERE CODIGO = 'ART'"));
    venta->IniciarVenta(QStringLiteral("A"));
    dm->TTicket[QStringLiteral("FECHAHORA")].setValue(QDateTime(QDate(2022, 3, 7), QTime(9, 5, 30)));
    venta->NuevaLinea(QStringLiteral("1XA12"));   // internal code: size S, colour 12
    venta->GrabarLineaPendiente();
    // Not numbered until it is charged or parked.
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].displayText(), QStringLiteral("NUEVO"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("FECHAHORA")].displayText(), QStringLiteral("07/03/22 09:05"));
    ASSERT_TRUE(dm->TDtTicket.locate(QStringLiteral("C_COLOR"), 12));
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("color")].asString(), QStringLiteral("AZUL"));
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("T1")].asFloat(), 1234.5);
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("T1")].displayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].displayText(), QStringLiteral("19,90"));
    venta->Cancelar();

    if (!dm->TCaja.active())
        dm->TCaja.open();
    ASSERT_TRUE(dm->TCaja.locate(QStringLiteral("CODIGO"), 2));
    dm->TCaja.edit();
    dm->TCaja[QStringLiteral("DESCRIPCION")].setText(QStringLiteral("caja de la entrada"));
    dm->TCaja[QStringLiteral("C_SERIE")].setText(QStringLiteral("a"));
    EXPECT_EQ(dm->TCaja[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAJA DE LA ENTRADA"));
    EXPECT_EQ(dm->TCaja[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    dm->TCaja.cancel();
}

// ---- lines ----

TEST_F(Venta, CodesScansAndUnknownCodes)
{
    venta->IniciarVenta(QStringLiteral("A"));
    EXPECT_FALSE(venta->NuevaLinea(QStringLiteral("ART"))) << "an article code leaves the line for its sizes";
    EXPECT_TRUE(dm->TDtTicket.isEditing());
    dm->TDtTicket[QStringLiteral("TB")].setAsFloat(1);
    EXPECT_TRUE(venta->NuevaLinea(QStringLiteral("1XB12"))) << "an internal code posts the line at once";
    venta->Escaneo(QStringLiteral("8400000000017"));
    EXPECT_EQ(mensaje([&] { venta->NuevaLinea(QStringLiteral("NOEXISTE")); }),
              QStringLiteral("No se encuentra el artículo ó código de barras \"NOEXISTE\""));
    EXPECT_FALSE(dm->TDtTicket.isEditing());
    const int codigo = venta->Codigo();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO = 'NOEXISTE'"), {codigo}).toInt(), 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 59.7);
    EXPECT_EQ(mensaje([&] { venta->Escaneo(QStringLiteral("8400000000024")); }).isEmpty(), false);
}

// A typed code of an article that asks for its quantity: one of a single size takes the quantity in
// that size (a quantity without a size would move no stock); one of several sizes asks nothing, its
// quantity is typed into the size's cell; one without sizes keeps it in the line's quantity.
TEST_F(Venta, ATypedCodeThatAsksItsQuantityPutsItInItsOnlySize)
{
    sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA) VALUES ('U1', 'UNICA', 'UNICA')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA, PEDIRCANTIDAD) "
                       "VALUES ('BOLSO', 'BOLSO', 30, 3, 1, 'U1', 1)"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, PEDIRCANTIDAD) "
                       "VALUES ('ARREGLO', 'ARREGLO', 5, 4, 1, 1)"));
    sql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1 WHERE CODIGO = 'ART'"));
    const struct {
        const char *articulo;
        bool pregunta;
        const char *campo;   // where the quantity 3 is stored ("" none yet)
    } casos[] = {{"BOLSO", true, "TA"}, {"ARREGLO", true, "CANTIDAD"}, {"ART", false, ""}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.articulo);
        venta->IniciarVenta(QStringLiteral("A"));
        if (c.pregunta)
            dialogos->answerInput(QStringLiteral("3"), true, QStringLiteral("Cantidad:"));
        EXPECT_FALSE(venta->NuevaLinea(QString::fromLatin1(c.articulo)));
        const int codigo = venta->Codigo();
        if (*c.campo) {
            venta->GrabarLineaPendiente();
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT %1 FROM TDETALLETICKET WHERE C_TICKET = ?").arg(QLatin1String(c.campo)), {codigo})
                                 .toDouble(),
                             3);
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CANTIDAD FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
        } else {
            EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("TA")].asFloat() + dm->TDtTicket[QStringLiteral("TB")].asFloat(), 0);
        }
        venta->Cancelar();
    }
}

// The article cell takes what its message promises: an article code, an internal code or a bar
// code of the list; a bar code gives its colour and size as a scan does.
TEST_F(Venta, ArticleCellFindsArticleByCodeInternalCodeOrBarCode)
{
    struct Caso {
        const char *tecleado;
        bool lineaCerrada;    // posted at once (an internal or bar code)
        int color;            // colour of the line (0: none)
        const char *talla;    // size field with one unit (nullptr: none yet)
    };
    const Caso casos[] = {
        {"ART", false, 0, nullptr},
        {"1XB12", true, 12, "TB"},
        {"8400000000017", true, 12, "TB"},
        {" 8400000000017 ", true, 12, "TB"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        venta->IniciarVenta(QStringLiteral("A"));
        venta->GrabarCabecera();
        dm->TDtTicket.append();
        EXPECT_EQ(venta->ArticuloEnLinea(QString::fromLatin1(c.tecleado)), c.lineaCerrada);
        if (!c.lineaCerrada) {
            dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
            venta->GrabarLineaPendiente();
        }
        const int codigo = venta->Codigo();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO = 'ART'"), {codigo}).toInt(), 1);
        if (c.talla) {
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT %1 FROM TDETALLETICKET WHERE C_TICKET = ?").arg(QLatin1String(c.talla)),
                                   {codigo}).toDouble(), 1);
            EXPECT_EQ(valor(QStringLiteral("SELECT C_COLOR FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), c.color);
        }
        venta->Cancelar();
    }
    // A code that is none of the three is refused with the promised message and leaves no line.
    venta->IniciarVenta(QStringLiteral("A"));
    venta->GrabarCabecera();
    dm->TDtTicket.append();
    EXPECT_EQ(mensaje([&] { venta->ArticuloEnLinea(QStringLiteral("8400000000099")); }),
              QStringLiteral("No se encuentra el artículo ó código de barras \"8400000000099\""));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {venta->Codigo()}).toInt(), 0);
}

// The empty row waiting for the next code is never stored, whatever posts it: a refresh of the
// lines, the charge, or a post asked for directly.
TEST_F(Venta, EmptyLineIsNeverStored)
{
    using Paso = std::function<void()>;
    const struct {
        const char *nombre;
        Paso paso;
    } casos[] = {
        {"post", [&] { dm->TDtTicket.post(); }},
        {"refresh of the lines", [&] { dm->TDtTicket.refresh(); }},
        {"charge", [&] { venta->Cobrar(cobro(2)); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ticketCon(1);
        const int codigo = venta->Codigo();
        dm->TDtTicket.append();
        dm->TDtTicket[QStringLiteral("CANTIDAD")].setAsFloat(1);   // something typed, no article
        c.paso();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? "
                                       "AND (C_ARTICULO IS NULL OR C_ARTICULO = '')"), {codigo}).toInt(), 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), 1);
        if (venta->Codigo() == codigo)
            venta->Cancelar();
    }
}

TEST_F(Venta, TicketTotalsFollowEveryPostedAndDeletedLine)
{
    venta->IniciarVenta(QStringLiteral("A"));
    const int codigo = venta->Codigo();
    auto comprueba = [&](const char *paso) {
        EXPECT_EQ(dm->TTicket[QStringLiteral("CODIGO")].asInteger(), codigo) << paso;
        for (const char *campo : {"SUBTOTAL", "SUMACANTIDAD"})
            EXPECT_DOUBLE_EQ(dm->TTicket[QString::fromLatin1(campo)].asFloat(),
                             valor(QStringLiteral("SELECT %1 FROM TTICKET WHERE CODIGO = ?").arg(QString::fromLatin1(campo)),
                                   {codigo}).toDouble())
                << paso << " " << campo;
    };
    venta->Escaneo(QStringLiteral("8400000000017"));
    comprueba("first line");
    const double uno = dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat();
    EXPECT_GT(uno, 0);
    // What is typed on the head between scans is stored by the next one, totals and all.
    dm->TTicket.edit();
    dm->TTicket[QStringLiteral("RAZONPENDIENTE")].setValue(QStringLiteral("RECOGE MAÑANA"));
    venta->Escaneo(QStringLiteral("8400000000017"));
    comprueba("second line");
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
    EXPECT_EQ(valor(QStringLiteral("SELECT RAZONPENDIENTE FROM TTICKET WHERE CODIGO = ?"), {codigo}).toString(),
              QStringLiteral("RECOGE MAÑANA"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("RAZONPENDIENTE")].asString(), QStringLiteral("RECOGE MAÑANA"));
    venta->BorrarLinea();
    comprueba("line deleted");
    EXPECT_LT(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
}

// A scan whose line the database refuses leaves neither a line nor a changed total, in the
// database or on screen, and the next scan goes on as usual.
TEST_F(Venta, ScanRefusedByTheDatabaseLeavesNothingBehind)
{
    db().executeSql(QStringLiteral("CREATE EXCEPTION QV_PRUEBA_LINEA 'linea rechazada'"));
    db().executeSql(QStringLiteral("CREATE TRIGGER TRPRUEBALINEA FOR TDETALLETICKET BEFORE INSERT POSITION 50 AS "
                                   "BEGIN IF (NEW.C_COLOR = 13) THEN EXCEPTION QV_PRUEBA_LINEA; END"));
    db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (13, 'ROJO')"));
    db().executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) "
                                   "VALUES ('8400000000031', 'ART', 'B', 13)"));
    venta->IniciarVenta(QStringLiteral("A"));
    const int codigo = venta->Codigo();
    const auto unidades = [&] {
        return valor(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble();
    };
    venta->Escaneo(QStringLiteral("8400000000017"));
    const double uno = dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat();

    EXPECT_TRUE(mensaje([&] { venta->Escaneo(QStringLiteral("8400000000031")); }).contains(QStringLiteral("linea rechazada")));
    EXPECT_DOUBLE_EQ(unidades(), 1);
    EXPECT_FALSE(dm->TDtTicket.isEditing());
    EXPECT_EQ(dm->TDtTicket.recordCount(), 1);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), uno);

    venta->Escaneo(QStringLiteral("8400000000017"));
    EXPECT_DOUBLE_EQ(unidades(), 2);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
}

struct CasoPvp {
    double precio, final_;
    int descuento;
    double nuevo;
};

TEST(VentaPrecioFinal, WholePercentBelowAndThePriceThatGivesIt)
{
    const CasoPvp casos[] = {{50, 40, 20, 50},       {50, 33.30, 33, 49.7015}, {0, 12.5, 0, 12.5},
                             {19.9, 15, 24, 19.7368}, {50, 0, 100, 50},          {10, 10, 0, 10},
                             {10, 12, -20, 10}};
    for (const CasoPvp &c : casos) {
        int d = -1;
        double p = -1;
        TVentaTicket::CalculaPrecioFinal(c.precio, c.final_, d, p);
        EXPECT_EQ(d, c.descuento) << c.precio << " -> " << c.final_;
        EXPECT_DOUBLE_EQ(p, c.nuevo) << c.precio << " -> " << c.final_;
    }
}

TEST_F(Venta, FinalPriceAndWholeTicketDiscountThroughTheNumberDialog)
{
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("PANT"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    respondeNumero(33.30);
    venta->PrecioFinal();
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].asFloat(), 49.7015);
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("DESCUENTO")].asFloat(), 33);
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("SUBTOTAL")].asFloat(), 33.30);

    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(-1);   // a refund line
    respondeNumero(10);
    venta->DescuentoTicket();
    const int codigo = venta->Codigo();
    // The ticket's discount goes on top of each line's own: 33 % and 10 % leave 39,7 %.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND DESCUENTO = 10"), {codigo}).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND ABS(DESCUENTO - 39.7) < 0.00001"), {codigo}).toInt(), 1);
    // 1 x 49.7015 x 0.603 = 29.97; -1 x 19.9 x 0.9 = -17.91
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 12.06);

    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFrInsertaCantidad"));
    EXPECT_EQ(mensaje([&] { venta->PrecioFinal(); }), QStringLiteral("<abort>"));
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 12.06);
}

} // namespace
