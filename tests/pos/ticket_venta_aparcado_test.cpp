// Exchange tickets, cancel, park and recall of a sale without a window.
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

// ---- exchange tickets, cancel ----

TEST_F(Venta, ExchangeTicketWithAmountRefusedBeforeChargingAndCancelLeaves)
{
    // A one-line ticket of series C has an amount, so its charge must be refused with this
    // message, with nothing printed and the ticket left unnumbered.
    ticketCon(1, QStringLiteral("C"));
    const int codigo = venta->Codigo();
    EXPECT_EQ(mensaje([&] { venta->Cobrar(cobro(1)); }), QStringLiteral("No se pueden hacer tickets de cambio con importe"));
    EXPECT_TRUE(impreso.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    // The generator is read before cancelling so the give-back can be checked as exactly one less.
    const int generador = this->generador(QStringLiteral("GC_TICKET"));
    venta->Cancelar();
    // Cancelling leaves no transaction open and removes the ticket row.
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), 0);
    EXPECT_EQ(this->generador(QStringLiteral("GC_TICKET")), generador - 1) << "the unused code is given back";

    // An exchange that evens out is charged like any ticket.
    venta->IniciarVenta(QStringLiteral("C"));
    // The same article goes out in one size column (TA = 1) and comes back in another (TB = -1),
    // so the quantities cancel and the exchange evens out.
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TB")].setAsFloat(-1);
    // The second line is still in hand; it is written before the code is read and the ticket
    // charged.
    venta->GrabarLineaPendiente();
    const int cambio = venta->Codigo();
    venta->Cobrar(cobro(1));
    // Read as committed data: the even exchange took the first number of its series.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {cambio}).toInt(), 1);
}

// ---- park and recall ----

// A parked ticket of a TicketBAI series is not issued yet: its number is taken when it is charged,
// in the order of issue. One of any other series is numbered when parked and keeps that number.
struct CasoAparcado {
    const char *nombre;
    bool ticketBai;
    int numeroAparcado;   // its number once parked (0: none yet)
};

void PrintTo(const CasoAparcado &c, std::ostream *os)
{
    *os << c.nombre;
}

class VentaAparcada : public Venta, public ::testing::WithParamInterface<CasoAparcado>
{
};

TEST_P(VentaAparcada, ParkedTicketIsCommittedAndRecalledOntoTheCurrentClosingNumberedOnceInItsSeriesOrder)
{
    if (GetParam().ticketBai)
        conTicketBAI();
    ticketCon(2);
    // The parked ticket's code is kept to check its row after parking and to recall it later.
    const int parcado = venta->Codigo();
    venta->DejarPendiente(QStringLiteral("señora del abrigo"));
    // Parking commits the ticket; a TicketBAI series leaves it unnumbered (0), any other series
    // numbers it at once (1).
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COALESCE(NUMEROTICKET, 0) FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(),
              GetParam().numeroAparcado);
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {parcado}).isNull());
    // The reason is stored in upper case, so "señora del abrigo" reads back as "SEÑORA DEL
    // ABRIGO".
    EXPECT_EQ(comprometido(QStringLiteral("SELECT RAZONPENDIENTE FROM TTICKET WHERE CODIGO = ?"), {parcado}).toString(),
              QStringLiteral("SEÑORA DEL ABRIGO"));
    // The ticket is backdated to 2020 and committed so the last check can show that charging gives
    // it a date after 2021.
    sql(QStringLiteral("UPDATE TTICKET SET FECHAHORA = '2020-01-01 10:00:00' WHERE CODIGO = ?"), {parcado});
    db().defaultTransaction().commit();

    // Recalled from a ticket working on the other desk: it takes that closing.
    config->setDefaultCaja(2);
    venta->IniciarVenta(QStringLiteral("A"));
    const int vacio = venta->Codigo();
    // With lastcaja at 0, the check after the recall shows that the recall itself sets the desk
    // from the ticket's closing.
    venta->lastcaja = 0;   // as a window opened on a ticket without a desk has it
    venta->RecuperarPendiente(parcado);
    EXPECT_EQ(venta->Codigo(), parcado);
    // Desk 2's open closing is 20, not the closing of desk 1 that the ticket was started on.
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 20);
    EXPECT_EQ(venta->lastcaja, 2) << "the desk shown is the one of the ticket's closing";
    // The empty ticket started before the recall is removed, not left behind.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {vacio}).toInt(), 0);
    venta->Cobrar(cobro(1));
    // In both cases the charge ends with number 1: the TicketBAI ticket takes it now, the other
    // kept it from parking.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(), 20);
    EXPECT_GT(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {parcado}).toDateTime(),
              QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Casos, VentaAparcada,
                         ::testing::Values(CasoAparcado{"TicketBaiSeries", true, 0}, CasoAparcado{"OtherSeries", false, 1}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, RecallRefusedWithLinesOrWhenTheParkedTicketIsGone)
{
    ticketCon(1);
    const int parcado = venta->Codigo();
    venta->DejarPendiente(QStringLiteral("x"));
    ticketCon(1);
    const int actual = venta->Codigo();
    // The current ticket has a line, so the recall is refused until it is ended or parked.
    EXPECT_EQ(mensaje([&] { venta->RecuperarPendiente(parcado); }),
              QStringLiteral("No se puede recuperar un ticket sin terminar o aparcar el actual"));
    EXPECT_EQ(venta->Codigo(), actual);
    venta->Cancelar();

    venta->IniciarVenta(QStringLiteral("A"));
    const int vacio = venta->Codigo();
    {
        // A second connection moves the parked ticket onto closing 20, so it is no longer parked;
        // the scope ends that connection before the recall.
        Connection otra;
        otra.setDatabase(db().database());
        otra.connect();
        otra.executeSql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 20 WHERE CODIGO = ?"), {parcado});
    }
    EXPECT_EQ(mensaje([&] { venta->RecuperarPendiente(parcado); }), QStringLiteral("No se encuentra el ticket"));
    // A failed recall must not drop or replace the empty ticket in hand.
    EXPECT_EQ(venta->Codigo(), vacio) << "the current ticket is left as it was";
}

} // namespace
