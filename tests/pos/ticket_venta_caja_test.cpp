// The payment method a sale files and the desk a ticket is on.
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

// ---- the payment method filed with the ticket ----

struct CasoForma {
    const char *nombre;
    int tipo;       // kind chosen with the charge key
    int elegida;    // method picked in the dialog
    int esperada;   // 0: refused
};

class VentaForma : public Venta, public ::testing::WithParamInterface<CasoForma>
{
};

TEST_P(VentaForma, PickedMethodStaysWhenOfTheChosenKind)
{
    const CasoForma &c = GetParam();
    // A second card method, 7, is added next to the kinds the fixture already holds, so a card
    // charge has two methods to choose from.
    sql(QStringLiteral("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, FORMAPAGOTICKET, EFECTIVOTICKET, C_TIPOFORMAPAGOTICKET) "
                       "VALUES (7, 'VISA 2', 1, 0, 2)"));
    ticketCon(1);
    const int codigo = venta->Codigo();
    // mensaje returns the error text of the charge, empty when it goes through.
    const QString error = mensaje([&] { venta->Cobrar(cobro(c.tipo, 0, c.elegida)); });
    if (c.esperada == 0) {
        EXPECT_EQ(error, QStringLiteral("No se encuentra la forma de pago"));
        // A refused charge leaves the ticket unnumbered.
        EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    } else {
        EXPECT_EQ(error, QString());
        EXPECT_EQ(comprometido(QStringLiteral("SELECT C_FORMAPAGO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), c.esperada);
    }
}

// Traced: kind 2 with 7 picked keeps 7; kind 2 with cash (1) picked falls to the first card, 2;
// kind 1 with 7 picked falls to cash, 1; kinds 3 and 4 file 3 and 4 whatever is picked; kind 9
// matches no method and is refused.
INSTANTIATE_TEST_SUITE_P(Casos, VentaForma,
                         ::testing::Values(CasoForma{"SecondCardKept", 2, 7, 7}, CasoForma{"CashPickedForCardTakesFirstCard", 2, 1, 2},
                                           CasoForma{"CardPickedForCashTakesCash", 1, 7, 1}, CasoForma{"Bizum", 3, 0, 3},
                                           CasoForma{"Voucher", 4, 1, 4}, CasoForma{"UnknownKind", 9, 0, 0}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, PartialPaymentNeedsItsOwnDifferentMethod)
{
    ticketCon(1);
    TDatosCobro d = cobro(1, 10);
    // A partial payment with no method of its own is refused first.
    d.pagoParcial = 5;
    EXPECT_EQ(mensaje([&] { venta->Cobrar(d); }), QStringLiteral("Debe selecionar una forma de pago para el pago parcial"));
    // Method 1 is the one of the main payment, so the partial payment is refused as incoherent.
    d.cFormaPagoParcial = 1;
    EXPECT_EQ(mensaje([&] { venta->Cobrar(d); }), QStringLiteral("Datos incoherentes para la forma de pago parcial"));
    d.cFormaPagoParcial = 2;
    const int codigo = venta->Codigo();
    // Only with a different method, 2, does the charge commit the partial amount and its method.
    venta->Cobrar(d);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_FORMAPAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 2);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 5);
    // Negative change: 10 handed plus 5 paid in part falls 4.9 short of the ticket's total.
    EXPECT_DOUBLE_EQ(venta->UltimoCambio, -4.9);
}

struct CasoFaltan {
    const char *nombre;
    const char *sql;
    const char *texto;
};

class VentaFormasRequeridas : public Venta, public ::testing::WithParamInterface<CasoFaltan>
{
};

TEST_P(VentaFormasRequeridas, MissingKindIsNamed)
{
    // Each case takes one required kind away from its method; the no-op update of the last case
    // leaves every kind in place, so no message is expected.
    sql(QString::fromLatin1(GetParam().sql));
    EXPECT_EQ(mensaje([&] { venta->ComprobarFormasPago(); }), QString::fromUtf8(GetParam().texto));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VentaFormasRequeridas,
    ::testing::Values(
        CasoFaltan{"Cash", "UPDATE TFORMAPAGO SET EFECTIVOTICKET = 0 WHERE CODIGO = 1",
                   "Es necesario tener una forma de pago CONTADO para los ticket"},
        CasoFaltan{"Card", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 2",
                   "Es necesario tener una forma de pago VISA para los ticket"},
        CasoFaltan{"Bizum", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 3",
                   "Es necesario tener una forma de pago BIZUM para los ticket"},
        CasoFaltan{"Voucher", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 4",
                   "Es necesario tener una forma de pago VALE CAMBIO para los ticket"},
        CasoFaltan{"AllThere", "UPDATE TFORMAPAGO SET DESCRIPCION = DESCRIPCION", ""}),
    [](const auto &i) { return std::string(i.param.nombre); });

// ---- the ticket's desk ----

TEST_F(Venta, NewTicketStartsOnTheWorkstationDeskNotTheLowestOpenOne)
{
    // Desk 2 is set as the workstation's default so the new ticket must take closing 20 and the
    // desk's client 5, even though desk 1 also has an open closing.
    config->setDefaultCaja(2);
    venta->IniciarVenta(QStringLiteral("A"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 20);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CLIENTE")].asInteger(), 5);
    EXPECT_EQ(venta->lastcaja, 2);
    venta->Cancelar();
    // With closing 20 closed, desk 2 has no open closing; starting is refused naming the desk and
    // leaves no transaction open.
    sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0 WHERE CODIGO = 20"));
    EXPECT_EQ(mensaje([&] { venta->IniciarVenta(QStringLiteral("A")); }), QStringLiteral("No hay ningun cierre abierto para la caja 2"));
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

struct CasoCaja {
    const char *nombre;
    bool conLineas;
    int respuesta;      // 0: no question expected
    int caja;
    const char *error;  // "" none, "<abort>" silent
    int cierre;         // C_CIERRE afterwards
};

class VentaCaja : public Venta, public ::testing::WithParamInterface<CasoCaja>
{
};

TEST_P(VentaCaja, DeskChangeChangesNothingUnlessAllowed)
{
    const CasoCaja &c = GetParam();
    // Desk 3 is created with no closing, so a change to it is always refused.
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (3, 'CERRADA', 'A')"));
    venta->IniciarVenta(QStringLiteral("A"));
    // The client is cleared so the check after the change can show whether the new desk's default
    // client fills it.
    dm->TTicket[QStringLiteral("C_CLIENTE")].clear();
    if (c.conLineas) {
        venta->NuevaLinea(QStringLiteral("ART"));
        venta->GrabarLineaPendiente();
    }
    // The question about client, agent and payment method is asked only when the ticket has lines;
    // only then is an answer queued.
    if (c.respuesta)
        dialogos->answerBox(c.respuesta, QStringLiteral("Cliente, Agente y Forma de Pago"));
    // "<abort>" stands for the silent abort of a No answer; an empty string means the change went
    // through.
    EXPECT_EQ(mensaje([&] { venta->CambiarCaja(c.caja); }), QString::fromUtf8(c.error));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), c.cierre);
    const bool cambiada = c.cierre == 20;
    // lastcaja follows the closing: 2 only when the ticket moved to closing 20, otherwise it stays
    // 1.
    EXPECT_EQ(venta->lastcaja, cambiada ? 2 : 1);
    // The desk's defaults fill only what is empty.
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CLIENTE")].asInteger(), cambiada ? 5 : 0);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
}

// Traced: no lines asks nothing and moves to 20; lines with Yes moves to 20; lines with No aborts
// silently and stays on 10; desk 3 is refused before any question and stays on 10.
INSTANTIATE_TEST_SUITE_P(Casos, VentaCaja,
                         ::testing::Values(CasoCaja{"NoLinesNoQuestion", false, 0, 2, "", 20},
                                           CasoCaja{"LinesYes", true, TUtilMensajes::Si, 2, "", 20},
                                           CasoCaja{"LinesNoKeepsEverything", true, TUtilMensajes::No, 2, "<abort>", 10},
                                           CasoCaja{"ClosedDeskRefusedBeforeQuestion", true, 0, 3,
                                                    "No hay ningun cierre abierto para la caja 3", 10}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, ReopenedTicketKeepsItsNumberUnlessItsDeskChanges)
{
    ticketCon(1);
    const int codigo = venta->Codigo();
    // The first ticket takes number 1 and the second, charged next, takes 2.
    venta->Cobrar(cobro(1));
    ticketCon(1);
    venta->Cobrar(cobro(1));
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    dialogos->answerBox(TUtilMensajes::Si);
    // Going to desk 2 and back to desk 1 before accepting leaves the ticket on its own desk, so it
    // keeps number 1.
    venta->CambiarCaja(2);
    dialogos->answerBox(TUtilMensajes::Si);
    venta->CambiarCaja(1);
    venta->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    dialogos->answerBox(TUtilMensajes::Si);
    // Accepted on desk 2 this time, the ticket changes desk and takes the next number, 3, after
    // the two already issued.
    venta->CambiarCaja(2);
    venta->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 3);
}

} // namespace
