// Point-of-sale records of the main data module: new tickets from the workstation's desk, ticket
// lines from a typed or scanned code, ticket numbers, closing balances and cash movements.
#include "tdm_fixture.h"

#include <QDate>

namespace {

// Adds to the base fixture a warehouse, a colour and one article, plus one stored ticket whose
// lines each test fills.
class TpvTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // Stops when the base setup already failed, so no inserts run on a missing database.
        if (HasFatalFailure())
            return;
        // Warehouse 3 is ART's default. Tests expect every line to take it unless the default is
        // cleared.
        sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (3, 'TRES')"));
        // Colour 12 is the one the bar code 1234XB12 is expected to select.
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (12, 'AZUL')"));
        // ART: price 19.9, internal code 1234, no quantity or price prompts, and a 30 sales
        // discount.
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, C_ALMACENDEFECTO, CODIGOINTERNO, "
                           "PEDIRCANTIDAD, PEDIRPRECIO, DESCUENTOREBAJAS) VALUES ('ART', 'CAMISA', 19.9, 3, 1234, 0, 0, 30)"));
        // The ticket is inserted and posted before TDtTicket opens, so lines have a stored parent.
        dm->TTicket.open();
        dm->TTicket.insert();
        dm->TTicket.post();
        dm->TDtTicket.open();
    }
    // Call after changing TARTICULO with SQL so an open article table does not keep the old
    // values.
    void releeArticulos()
    {
        if (dm->TArticulo.active())
            dm->TArticulo.refresh();
    }
    // Leaves the line in insert state with only its code set. Each caller must cancel or post it.
    void nuevaLinea(const QString &codigo)
    {
        dm->TDtTicket.insert();
        dm->TDtTicket[QStringLiteral("C_ARTICULO")].setValue(codigo);
    }
};

// The defaults are taken when the fixture inserts its ticket.
TEST_F(TpvTest, NewTicketTakesTheWorkstationDesksDefaults)
{
    EXPECT_GT(dm->TTicket[QStringLiteral("CODIGO")].asInteger(), 0);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
    EXPECT_FALSE(dm->TTicket[QStringLiteral("FECHAHORA")].isNull());

    // Desk 9 does not exist, so a new ticket is refused with the desk named.
    config->setDefaultCaja(9);
    EXPECT_EQ(mensaje([&] { dm->TTicket.insert(); }), QStringLiteral("No se encuentra la Caja 9"));
    // Cancels only if the refused insert left the ticket in edit state.
    if (dm->TTicket.isEditing())
        dm->TTicket.cancel();
}

TEST_F(TpvTest, CodeBecomesATicketLine)
{
    // One way of typing the code into a line.
    struct Caso {
        const char *nombre;
        const char *codigo;
        // Expected return of NuevoArticuloTicket: false for a plain article code, true for a bar
        // code.
        bool resultado;
        const char *talla;   // size column set to 1, or null
        int color;           // expected C_COLOR (0: null)
    };
    // Both bar codes start with ART's internal code 1234. Each expected size and colour is what
    // the line must end with.
    const Caso casos[] = {
        {"article code", "ART", false, nullptr, 0},
        {"internal bar code size B colour 12", "1234XB12", true, "TB", 12},
        {"internal bar code with P", "1234PK", true, "TK", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevaLinea(QString::fromLatin1(c.codigo));
        EXPECT_EQ(dm->NuevoArticuloTicket(dm->TDtTicket), c.resultado);
        // Whatever was typed, the line ends up holding the article code itself.
        EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ARTICULO")].asString(), QStringLiteral("ART"));
        EXPECT_EQ(dm->TDtTicket[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAMISA"));
        EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].asFloat(), 19.9);
        EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ALMACEN")].asInteger(), 3);
        EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_COLOR")].isNull() ? 0 : dm->TDtTicket[QStringLiteral("C_COLOR")].asInteger(),
                  c.color);
        // Checks all 11 size columns. Only the one named in the case may hold 1, and the rest must
        // be 0.
        for (int i = 1; i <= 11; ++i) {
            const QString campo = TTallas::NombreCampoTalla(i, false);
            const double esperado = c.talla && campo == QLatin1String(c.talla) ? 1.0 : 0.0;
            EXPECT_DOUBLE_EQ(dm->TDtTicket[campo].asFloat(), esperado) << qPrintable(campo);
        }
        // Cancel so the next case starts from a fresh line.
        dm->TDtTicket.cancel();
    }
}

TEST_F(TpvTest, UnknownCodeIsRefusedAndTheLineLeftAlone)
{
    // The empty code must be refused like an unknown one.
    for (const char *codigo : {"NOEXISTE", "999XA1", ""}) {
        nuevaLinea(QString::fromLatin1(codigo));
        EXPECT_EQ(mensaje([&] { dm->NuevoArticuloTicket(dm->TDtTicket); }),
                  QStringLiteral("No se encuentra el artículo ó código de barras \"%1\"").arg(QString::fromLatin1(codigo)));
        // The refusal happens before any article data is copied into the line.
        EXPECT_TRUE(dm->TDtTicket[QStringLiteral("DESCRIPCION")].isNull());
        dm->TDtTicket.cancel();
    }
}

TEST_F(TpvTest, WarehouseSettingWhenTheArticleHasNone)
{
    sql(QStringLiteral("UPDATE TARTICULO SET C_ALMACENDEFECTO = NULL"));
    releeArticulos();
    // One value of the AlmacenDefecto setting and the warehouse it must give.
    struct Caso {
        const char *ajuste;
        QVariant almacen;   // a text: refused
    };
    // No setting ("" or "0"): the shop's first warehouse, never a line without one.
    const Caso casos[] = {{"", 1}, {"0", 1}, {"3", 3}, {"x3", QVariant(QMetaType::fromType<QString>())}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ajuste);
        // Stores the setting under CONFIG before each line, overwriting the previous case's value.
        config->EscribirRegistro(QStringLiteral("AlmacenDefecto"), QString::fromLatin1(c.ajuste), QStringLiteral("CONFIG"));
        nuevaLinea(QStringLiteral("ART"));
        const QString m = mensaje([&] { dm->NuevoArticuloTicket(dm->TDtTicket); });
        // A QString-typed almacen marks the case where the setting is expected to be refused.
        if (c.almacen.typeId() == QMetaType::QString) {
            EXPECT_EQ(m, QStringLiteral("El almacén por defecto de la configuración (\"x3\") no es un número válido"));
            EXPECT_TRUE(dm->TDtTicket[QStringLiteral("DESCRIPCION")].isNull());
        } else {
            EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
            // value() is read as a variant so a null warehouse would show as 0 and fail.
            EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ALMACEN")].value().toInt(), c.almacen.toInt());
        }
        dm->TDtTicket.cancel();
    }
}

// With no article default, no setting and no warehouse, the message names the setting to fill.
TEST_F(TpvTest, ALineIsRefusedNamingTheSettingWhenTheShopHasNoWarehouse)
{
    sql(QStringLiteral("UPDATE TARTICULO SET C_ALMACENDEFECTO = NULL"));
    sql(QStringLiteral("DELETE FROM TARTICULOALMACEN"));
    sql(QStringLiteral("DELETE FROM TALMACEN"));
    releeArticulos();
    // "0" counts as no setting, as in the previous test.
    config->EscribirRegistro(QStringLiteral("AlmacenDefecto"), QStringLiteral("0"), QStringLiteral("CONFIG"));
    nuevaLinea(QStringLiteral("ART"));
    EXPECT_EQ(mensaje([&] { dm->NuevoArticuloTicket(dm->TDtTicket); }),
              QStringLiteral("No hay ningún almacén: cree uno en Almacenes o indique el almacén del puesto en \"Almacén por Defecto\""));
    EXPECT_TRUE(dm->TDtTicket[QStringLiteral("DESCRIPCION")].isNull());
    dm->TDtTicket.cancel();
}

// Both prompts are enabled. The quantity is asked first and the price second.
TEST_F(TpvTest, QuantityIsAskedBeforePriceAndCancelStopsSilently)
{
    sql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1, PEDIRPRECIO = 1"));
    releeArticulos();
    QStringList pedidos;
    // Test hook for the number prompt. It records each label and answers 2 for quantity and 15 for
    // price.
    dm->PedirNumero = [&](const QString &etiqueta, int, double, double &valor) {
        pedidos << etiqueta;
        valor = etiqueta == QLatin1String("Cantidad:") ? 2 : 15;
        return true;
    };
    nuevaLinea(QStringLiteral("ART"));
    // The typed code is the article code, so the result is false even after both prompts.
    EXPECT_FALSE(dm->NuevoArticuloTicket(dm->TDtTicket));
    EXPECT_EQ(pedidos, (QStringList{QStringLiteral("Cantidad:"), QStringLiteral("Precio:")}));
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("CANTIDAD")].asFloat(), 2);
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].asFloat(), 15);
    dm->TDtTicket.cancel();

    // Through the dialog service: the quantity box cancelled.
    dm->PedirNumero = nullptr;
    // Cancels the quantity box.
    dialogos->answerInput(QString(), false, QStringLiteral("Cantidad:"));
    nuevaLinea(QStringLiteral("ART"));
    // "<abort>" is what mensaje reports for the silent stop: no message is shown.
    EXPECT_EQ(mensaje([&] { dm->NuevoArticuloTicket(dm->TDtTicket); }), QStringLiteral("<abort>"));
    // Fields filled before the prompt stay. The price keeps the article's 19.9, since it is asked
    // only after the quantity.
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ARTICULO")].asString(), QStringLiteral("ART"));
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ALMACEN")].asInteger(), 3);
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAMISA"));
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].asFloat(), 19.9);
    dm->TDtTicket.cancel();
}

TEST_F(TpvTest, SalesDiscountOnlyInsideTheSalesPeriod)
{
    const QDateTime ahora = QDateTime::currentDateTime();
    struct Caso {
        const char *nombre;
        QVariant inicio, fin;
        bool descuento;
    };
    // The discount applies only with an end date after now and a start date absent or before now.
    // The no-end-date case gets none.
    const Caso casos[] = {
        {"yesterday to tomorrow", ahora.addDays(-1), ahora.addDays(1), true},
        {"ended an hour ago", ahora.addDays(-2), ahora.addSecs(-3600), false},
        {"no end date", ahora.addDays(-1), QVariant(), false},
        {"no start date", QVariant(), ahora.addDays(1), true},
        {"not started yet", ahora.addDays(1), ahora.addDays(2), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A null QVariant is bound as SQL NULL for the missing dates.
        sql(QStringLiteral("UPDATE TARTICULO SET FECHAINIREBAJAS = ?, FECHAFINREBAJAS = ?"), {c.inicio, c.fin});
        releeArticulos();
        nuevaLinea(QStringLiteral("ART"));
        dm->NuevoArticuloTicket(dm->TDtTicket);
        const Field &d = dm->TDtTicket[QStringLiteral("DESCUENTO")];
        // A null discount counts as 0. The 30 is the article's DESCUENTOREBAJAS.
        EXPECT_DOUBLE_EQ(d.isNull() ? 0 : d.asFloat(), c.descuento ? 30.0 : 0.0);
        dm->TDtTicket.cancel();
    }
}

// The series counter holds the last number used. Each call takes the next one and stores it back.
TEST_F(TpvTest, TicketNumbersFollowTheSeriesCounter)
{
    sql(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = 41 WHERE CODIGO = 'A'"));
    // Sets NUMEROTICKET on the ticket in edit. post() stores it.
    dm->PonerNTicket();
    dm->TTicket.post();
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), 42);
    // A second ticket gets 43 and leaves the counter at 43.
    dm->TTicket.insert();
    dm->TTicket.post();
    dm->PonerNTicket();
    dm->TTicket.post();
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), 43);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROTICKET FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 43);
}

// Closing 1: theoretical balance 100 + 250 - 50 = 300. Cash income 250 - 50 = 200. Mismatch 290 -
// 300 = -10.
TEST_F(TpvTest, ClosingBalance)
{
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, C_SERIE, ABIERTO, TOTALINICIALCAJA, TOTALCONTADO, "
                       "TOTALMOVIMIENTOSCAJA, TOTALFINALCAJA) VALUES (1, 1, 'A', 0, 100, 250, -50, 290)"));
    // Closing 2 has no totals. Nulls must give a mismatch of 0, not null.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, C_SERIE, ABIERTO) VALUES (2, 1, 'A', 0)"));
    dm->TCierre.open();
    ASSERT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 1));
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("SaldoTeoricoCalc")].asFloat(), 300);
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("IngresosContadoCalc")].asFloat(), 200);
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("DescuadreCalc")].asFloat(), -10);
    ASSERT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 2));
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("DescuadreCalc")].asFloat(), 0);
}

TEST_F(TpvTest, OpenClosingOfADesk)
{
    // With no open closing for desk 1 the call is refused with a message.
    EXPECT_EQ(mensaje([&] { dm->CierreActualTPV(1); }), QStringLiteral("No existe ninguna caja abierta"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, C_SERIE, ABIERTO) VALUES (5, 1, 'A', 1)"));
    // Returns the code of desk 1's open closing.
    EXPECT_EQ(dm->CierreActualTPV(1), 5);
}

TEST_F(TpvTest, CashMovementGoesToTheWorkstationsOwnDesk)
{
    // The workstation is moved to desk 2. Closing 7 below is open for desk 1 only.
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (2, 'CAJA 2', 'A')"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, C_SERIE, ABIERTO) VALUES (7, 1, 'A', 1)"));
    config->setDefaultCaja(2);
    int impresiones = 0;
    // Counts print requests instead of printing.
    dm->ImprimirMovCaja = [&] { ++impresiones; };
    // Desk 2 has no open closing: nothing is booked on desk 1's.
    EXPECT_EQ(mensaje([&] { dm->altaIngresosGastos(20, QStringLiteral("cambios"), 0); }),
              QStringLiteral("No hay ningun cierre abierto para la caja 2"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA")).toInt(), 0);
    EXPECT_EQ(impresiones, 0);

    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, C_SERIE, ABIERTO) VALUES (8, 2, 'A', 1)"));
    // A negative amount is a withdrawal. The description is stored in upper case.
    dm->altaIngresosGastos(-35.5, QStringLiteral("Retirar Efectivo Cierre"), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_CIERRE FROM TMOVIMIENTOSCAJA")).toInt(), 8);
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TMOVIMIENTOSCAJA")).toString(),
              QStringLiteral("RETIRAR EFECTIVO CIERRE"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTAL FROM TMOVIMIENTOSCAJA")).toDouble(), -35.5);
    EXPECT_EQ(impresiones, 1);
    // The table's controls are enabled again after the movement is booked.
    EXPECT_FALSE(dm->TMovimientosCaja.controlsDisabled());
}

// Choosing a desk on a closing copies that desk's series. An unknown desk is refused.
TEST_F(TpvTest, ClosingTakesTheSeriesOfItsDesk)
{
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (2, 'CAJA 2', 'C')"));
    dm->TCierre.open();
    dm->TCierre.insert();
    EXPECT_GT(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 0);
    dm->TCierre[QStringLiteral("C_CAJA")].setValue(2);
    EXPECT_EQ(dm->TCierre[QStringLiteral("C_SERIE")].asString(), QStringLiteral("C"));
    // Desk 9 does not exist, so the change is refused with the desk named.
    EXPECT_EQ(mensaje([&] { dm->TCierre[QStringLiteral("C_CAJA")].setValue(9); }),
              QStringLiteral("No se encuentra la Caja 9"));
    dm->TCierre.cancel();
}

TEST_F(TpvTest, StoredLineShowsTheTotalsTheDatabaseKeeps)
{
    // The ticket is left in edit with a pending ENTREGADO change.
    dm->TTicket.edit();
    dm->TTicket[QStringLiteral("ENTREGADO")].setValue(50);
    nuevaLinea(QStringLiteral("ART"));
    dm->NuevoArticuloTicket(dm->TDtTicket);
    dm->TDtTicket[QStringLiteral("CANTIDAD")].setValue(1);
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("C_ALMACEN")].asInteger(), 3);
    // Posting the line also stores the pending ticket edit.
    dm->TDtTicket.post();
    // The pending ticket edit was stored with the line.
    EXPECT_FALSE(dm->TTicket.isEditing());
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"),
                           {dm->TTicket[QStringLiteral("CODIGO")].value()}).toDouble(), 50);
}

// A ticket line read from a bar code keeps its size and colour on the note line.
TEST_F(TpvTest, TicketBecomesADeliveryNote)
{
    nuevaLinea(QStringLiteral("1234XB12"));
    dm->NuevoArticuloTicket(dm->TDtTicket);
    // The quantity is set by hand because this article does not prompt for it.
    dm->TDtTicket[QStringLiteral("CANTIDAD")].setValue(1);
    dm->TDtTicket.post();
    const int ticket = dm->TTicket[QStringLiteral("CODIGO")].asInteger();
    const int albaran = dm->TicketAAlbaran(ticket);
    EXPECT_GT(albaran, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM TALBARAN WHERE CODIGO = ?"), {albaran}).toString(),
              QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = ? AND C_ARTICULO = 'ART' "
                                   "AND TB = 1 AND C_COLOR = 12"), {albaran}).toInt(), 1);
    // An unknown ticket gives 0 rather than an empty note.
    EXPECT_EQ(dm->TicketAAlbaran(-5), 0);   // no ticket: no note
}

// A new desk gets a code above the existing desk 1 and the first series, A.
TEST_F(TpvTest, NewDeskTakesTheFirstSeries)
{
    dm->TCaja.open();
    dm->TCaja.insert();
    EXPECT_GT(dm->TCaja[QStringLiteral("CODIGO")].asInteger(), 1);
    EXPECT_EQ(dm->TCaja[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    dm->TCaja.cancel();
}

} // namespace
