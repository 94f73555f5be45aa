// The ticket window offscreen, through the routine the point-of-sale window calls: the scanner
// buffer fed with key events, the charge through its hook, repeat mode, cancel, park and recall,
// the stock query of other shops, and the two small dialogs.
#include "venta_fixture.h"
#include "SuperUsuario.h"

#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "pos/RegistroTPV.h"
#include "forms/framework/TFRConsulta.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TFrAparcados.h"
#include "pos/TFrClienteTPV.h"
#include "platform/ui/FinPorSenal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// Fixture for the ticket window. It registers the point-of-sale windows and logs in the superuser.
// It clears the charge hook on both sides of each test, so a lambda that captured a finished
// test's locals by reference is never called again.
class VentanaTicket : public VentaFixture
{
protected:
    void SetUp() override
    {
        VentaFixture::SetUp();
        // If the base fixture failed fatally, stop here so nothing is registered on a broken
        // database.
        if (HasFatalFailure())
            return;
        // The names removed in TearDown are the ones these tests make or look up; the routine test
        // asserts that NuevoTicketTPV is available after this call.
        RegistrarVentanasTPV();
        // The windows are made by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        // A null hook is the state in which the charge answers "not available", which the test
        // without a charge dialog relies on.
        PedirCobroTicket() = nullptr;
    }
    void TearDown() override
    {
        // Cleared before the base teardown; hooks set by tests capture locals that no longer
        // exist.
        PedirCobroTicket() = nullptr;
        // TFrConsultaStock is registered by the stock test itself, so it is removed here too;
        // otherwise the next test would find it already available.
        for (const char *n : {"TFRDatosTicket", "NuevoTicketTPV", "TFRTPVPrint", "TFrConsultaStock"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        VentaFixture::TearDown();
    }

    // A window on a new ticket of the sale's transaction, printing recorded.
    std::unique_ptr<TFRDatosTicket> ventana(const QString &serie = QStringLiteral("A"))
    {
        // Must come before the window is built: the constructor works on the ticket already
        // started, and can fail in construction, as the voucher-method test shows.
        venta->IniciarVenta(serie);
        auto f = std::make_unique<TFRDatosTicket>(nullptr, dm.get());
        // The window's own sale gets the fixture's print callback, so the print list checked after
        // a charge records the window's prints too.
        f->Venta().Imprimir = venta->Imprimir;
        return f;
    }

    // Keys go where a keyboard sends them: to the window's focused control (the lines grid or its
    // open cell), read again at every key because typing opens the cell's editor.
    static QWidget *destino(QWidget *w) { return w->focusWidget() ? w->focusWidget() : w; }
    // Each character is a separate key press carrying only text and no key code, as a scanner
    // typing into the keyboard produces.
    static void teclea(QWidget *w, const QString &texto)
    {
        for (QChar c : texto) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            // The target is looked up again for every character, because the first key can open
            // the grid cell's editor and move the focus there.
            QApplication::sendEvent(destino(w), &k);
        }
    }
    static void enter(QWidget *w)
    {
        // Return carries "\r" as its text as well as the key code, so controls that read either
        // one see Enter.
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(destino(w), &k);
    }
    double cantidad(int ticket)
    {
        // COALESCE makes a ticket without lines read 0 instead of NULL, so the "no scan" cases
        // compare against 0.
        return valor(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0) FROM TDETALLETICKET WHERE C_TICKET = ?"), {ticket}).toDouble();
    }
};

// ---- scanner buffer ----

struct CasoEscaner {
    // Becomes the test's name through the naming lambda of the instantiation.
    const char *nombre;
    const char *teclas;   // "\n" is Enter
    double cantidad;      // units on the ticket afterwards
};

// Parametrised over CasoEscaner: each case is typed into a fresh window and judged only by the
// units left on its ticket.
class VentanaEscaner : public VentanaTicket, public ::testing::WithParamInterface<CasoEscaner>
{
};

// Only a prefix followed by exactly 13 characters and Enter posts a line; anything else typed into
// the window adds nothing.
TEST_P(VentanaEscaner, APrefixAndThirteenCharactersThenEnterIsAScan)
{
    auto f = ventana();
    f->show();
    const QString teclas = QString::fromLatin1(GetParam().teclas);
    // Each piece between "\n" is typed and then followed by one Enter. "TwoScansInOneBurst" gives
    // two pieces and two Enters, so two units; every other case is a single piece and a single
    // Enter.
    for (const QString &trozo : teclas.split(QLatin1Char('\n'))) {
        teclea(f.get(), trozo);
        enter(f.get());
    }
    // Counted from the database, so a scan counts only once its line is actually stored, not
    // merely shown in the grid.
    EXPECT_DOUBLE_EQ(cantidad(f->Venta().Codigo()), GetParam().cantidad);
    // Closes the window the way Cancel does, without confirming the sale.
    f->reject();
}

// The lengths after "*": 13 scans; 14 ("TooLong") and 12 ("TooShort") do not. Without the prefix
// even 13 characters do not scan, and blanks around the text are trimmed first.
INSTANTIATE_TEST_SUITE_P(
    Casos, VentanaEscaner,
    ::testing::Values(CasoEscaner{"PrefixAndEan", "*8400000000017", 1},
                      CasoEscaner{"SurroundingBlanksTrimmed", "  *8400000000017  ", 1},
                      CasoEscaner{"ThirteenDigitsTypedByHandAreNoScan", "8400000000017", 0},
                      CasoEscaner{"ThirteenWithALetterWithoutPrefix", "840000000001X", 0},
                      CasoEscaner{"TooLong", "*84000000000170", 0},
                      CasoEscaner{"TooShort", "*840000000001", 0},
                      CasoEscaner{"TwoScansInOneBurst", "*8400000000017\n*8400000000017", 2}),
    [](const auto &i) { return std::string(i.param.nombre); });

// The desktop's SIGTERM (logout, shutdown) while a sale is being typed: the ticket window goes
// as its Cancel makes it go, the ticket and its line rolled back, nothing left stored.
TEST_F(VentanaTicket, TheDesktopsEndCancelsTheTicketInHand)
{
    // The handler runs the same cancellation that the desktop's end of session triggers; the spy
    // counts how many times the signal was received.
    FinPorSenal fin([] { FinPorSenal::CancelarVentanas(); });
    QSignalSpy recibida(&fin, &FinPorSenal::recibida);
    auto f = ventana();
    const int codigo = f->Venta().Codigo();
    double antes = -1;
    // A zero-delay timer runs the body only once exec() has started its loop, so the signal
    // arrives while the dialog is modal, as in a real session.
    QTimer::singleShot(0, f.get(), [&] {
        teclea(f.get(), QStringLiteral("*8400000000017"));
        enter(f.get());
        // Taken before the signal, so the final count of 0 proves a rollback and not a line that
        // was never posted.
        antes = cantidad(codigo);
        ::kill(::getpid(), SIGTERM);
    });
    // exec() only returns once the signal handling has closed the window, and it reports the
    // rejected result that Cancel gives.
    EXPECT_EQ(f->exec(), QDialog::Rejected);
    EXPECT_EQ(recibida.count(), 1);
    EXPECT_DOUBLE_EQ(antes, 1);
    EXPECT_FALSE(f->isVisible());
    // Not even the ticket header survives; the whole transaction is undone, not just its lines.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    EXPECT_DOUBLE_EQ(cantidad(codigo), 0);
}

TEST_F(VentanaTicket, KeysArrivingWhileALinePostsAreReplayedInOrder)
{
    // The article now asks for its quantity through dm->PedirNumero while its line posts, which
    // opens a nested event loop in the middle of the first scan.
    sql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1 WHERE CODIGO = 'ART'"));
    auto f = ventana();
    f->show();
    int preguntas = 0;
    // Called twice: on the first call the second scan is typed mid-post. Its line is replayed
    // afterwards and asks again, and the hook simply answers 1 that time.
    dm->PedirNumero = [&](const QString &, int, double, double &v) {
        // The scanner goes on typing while the first line asks its quantity.
        if (++preguntas == 1) {
            teclea(f.get(), QStringLiteral("*8400000000017"));
            enter(f.get());
            // Inside the first call nothing is stored yet, so the second scan must be waiting
            // rather than posted ahead of the first.
            EXPECT_EQ(cantidad(f->Venta().Codigo()), 0) << "the second scan waits for the first";
        }
        v = 1;
        return true;
    };
    teclea(f.get(), QStringLiteral("*8400000000017"));
    enter(f.get());
    // First line (1) plus the replayed second line (1) gives 2 units.
    EXPECT_DOUBLE_EQ(cantidad(f->Venta().Codigo()), 2);
    // The hook captures f and the counter by reference, so it is cleared before they go out of
    // scope.
    dm->PedirNumero = nullptr;
    f->reject();
}

TEST_F(VentanaTicket, EnterInTheLinesMovesToTheNextColumn)
{
    auto f = ventana();
    f->show();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    // The column is found by field name, so the check does not depend on the grid's column order.
    const int descripcion = f->RxDBGrid1->dataModel()->columnOf(QStringLiteral("DESCRIPCION"));
    f->RxDBGrid1->setCurrentIndex(f->RxDBGrid1->model()->index(0, descripcion));
    enter(f->RxDBGrid1);
    // Enter only moves one column to the right; the row stays the same.
    EXPECT_EQ(f->RxDBGrid1->currentIndex().column(), descripcion + 1);
    EXPECT_EQ(dm->TDtTicket.rowCount(), 1) << "Enter adds nothing by itself";
    f->reject();
}

// ---- charge, repeat mode, cancel ----

TEST_F(VentanaTicket, ChargeThroughTheHookCommitsAndStartsTheNextTicketInTheSameWindow)
{
    auto f = ventana();
    f->show();
    const int primero = f->Venta().Codigo();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    // The line was added through the sale and not through the keyboard, so the actions are
    // refreshed by hand before reading AcCobrar.
    f->ActualizarAcciones();
    EXPECT_TRUE(f->AcCobrar->isEnabled());
    TDatosCobro visto;
    // The hook records what the window proposes, then answers as the charge dialog would: payment
    // method 2, 19.9 handed over, and a postal code.
    PedirCobroTicket() = [&](QWidget *, TDatosCobro &d) {
        visto = d;
        d.formapagoseleccionado = 2;
        d.cFormaPago = 2;
        d.entregado = 19.9;
        d.cPostal = 20001;
        return true;
    };
    f->AcCobrar->trigger();
    // One line of the article comes to a total of 19.9.
    EXPECT_DOUBLE_EQ(visto.total, 19.9);
    EXPECT_DOUBLE_EQ(visto.entregado, 19.9) << "cash suggests the total";
    // The first charged ticket of the series gets number 1.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {primero}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT CPOSTAL FROM TTICKET WHERE CODIGO = ?"), {primero}).toInt(), 20001);
    // The ticket is printed first and the drawer is opened after it.
    EXPECT_EQ(impreso, (QStringList{QStringLiteral("iTicket.txt:0"), QStringLiteral("iAperturaCajon.txt:0")}));
    EXPECT_EQ(f->LUltimoT->text(), QStringLiteral("19,90 €"));
    // Change is the amount handed over minus the total: 19.9 − 19.9 = 0.
    EXPECT_EQ(f->LCambio->text(), QStringLiteral("0,00 €"));
    EXPECT_FALSE(f->isHidden()) << "repeat mode: the window stays for the next ticket";
    // In repeat mode the next ticket is already open for insert on the same desk, C_CIERRE 10.
    EXPECT_EQ(dm->TTicket.state(), DataSetState::Insert);
    EXPECT_NE(f->Venta().Codigo(), primero);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 10);

    // An empty new ticket leaves without a confirmation box, because none is answered here.
    f->AcCancelar->trigger();
    EXPECT_TRUE(f->isHidden());
    // Only the charged ticket remains; the empty one started after it is not stored.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), 1);
}

TEST_F(VentanaTicket, AnEmittedTicketOpensReadOnlyAndItsVoucherProposesItsOwnChange)
{
    conTicketBAI();
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    venta->GrabarLineaPendiente();
    const int codigo = venta->Codigo();
    // First ticket: 20 handed over on 19.9, so its own change is 0.1.
    venta->Cobrar(cobro(1, 20));
    // A later sale with another change: the voucher of the first ticket must not take it.
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    venta->GrabarLineaPendiente();
    // Second ticket: 50 handed over on 19.9 gives a change of 30.1, which becomes the sale's last
    // change.
    venta->Cobrar(cobro(1, 50));
    ASSERT_DOUBLE_EQ(venta->UltimoCambio, 30.1);
    // Kept to show that opening and cancelling the emitted ticket does not rewrite its time.
    const QVariant fecha = comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {codigo});

    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    // The ticket is put in edit before the window opens, to check that the window takes it out of
    // edit because it already has its record.
    dm->TTicket.edit();
    dialogos->answerBox(0, QStringLiteral("ya tiene su registro TicketBAI"));
    auto f = std::make_unique<TFRDatosTicket>(nullptr, dm.get());
    f->Venta().Imprimir = venta->Imprimir;
    f->show();
    // The box answered above is shown while opening, and the window then runs in consultation
    // mode.
    EXPECT_TRUE(f->Consultando);
    EXPECT_NE(dm->TTicket.state(), DataSetState::Edit);
    EXPECT_FALSE(f->AcCobrar->isEnabled());

    double propuesto = -1;
    dialogos->answerDialog(
        [&](QDialog &d) {
            // Reads the amount the quantity dialog proposes, then rejects it so no voucher is
            // made.
            propuesto = static_cast<TFrInsertaCantidad &>(d).NECantidad->Value();
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrInsertaCantidad"));
    f->AcImprimirVale->trigger();
    // 0.1 is the first ticket's own change (20 − 19.9), not the sale's last change of 30.1.
    EXPECT_DOUBLE_EQ(propuesto, 0.1);

    f->AcCancelar->trigger();
    // Both the time and the number of the emitted ticket are unchanged after Cancel.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {codigo}), fecha);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
}

TEST_F(VentanaTicket, WithoutTheChargeDialogTheChargeSaysNotAvailable)
{
    auto f = ventana();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    f->ActualizarAcciones();
    // With no hook set in SetUp, the charge shows the registry's "not available" text.
    dialogos->answerBox(0, TRegistroVentanas::TextoNoDisponible());
    f->AcCobrar->trigger();
    // The ticket is not numbered: NUMEROTICKET stays 0 while it is uncharged.
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {f->Venta().Codigo()}).toInt(), 0);
    f->reject();
}

TEST_F(VentanaTicket, ExchangeTicketWithAmountIsRefusedAndCancelStillLeaves)
{
    // Opened on series C, the series that this window treats as an exchange.
    auto f = ventana(QStringLiteral("C"));
    f->show();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    bool pedido = false;
    // Sets the flag if it is ever reached; the assignment's value, true, is also its answer.
    PedirCobroTicket() = [&](QWidget *, TDatosCobro &) { return pedido = true; };
    f->ActualizarAcciones();
    // A single line of positive quantity gives an amount, so an exchange ticket with it is
    // refused.
    dialogos->answerBox(0, QStringLiteral("No se pueden hacer tickets de cambio con importe"));
    f->AcCobrar->trigger();
    EXPECT_FALSE(pedido) << "refused before the charge dialog";
    EXPECT_TRUE(impreso.isEmpty());
    // The line typed is asked about before it is thrown away.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Se perderán los datos introducidos"));
    f->AcCancelar->trigger();
    EXPECT_TRUE(f->isHidden());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), 0);
}

TEST_F(VentanaTicket, OpeningWithoutAVoucherMethodFailsBeforeTheWindowShows)
{
    // Clearing this column for payment method 4 removes the voucher method that the constructor
    // requires.
    sql(QStringLiteral("UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 4"));
    venta->IniciarVenta(QStringLiteral("A"));
    // mensaje() captures the error message raised while the window is being built, so the window
    // never shows.
    EXPECT_EQ(mensaje([&] { TFRDatosTicket f(nullptr, dm.get()); }),
              QStringLiteral("Es necesario tener una forma de pago VALE CAMBIO para los ticket"));
}

TEST_F(VentanaTicket, DeskBoxAnsweredNoShowsTheDeskTheTicketIsOn)
{
    auto f = ventana();
    f->show();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    EXPECT_EQ(f->RxLECaja->currentData().toInt(), 1);
    // Answered No, the combo goes back to desk 1 and the ticket keeps C_CIERRE 10.
    dialogos->answerBox(TUtilMensajes::No, QStringLiteral("Forma de Pago"));
    f->RxLECaja->setCurrentIndex(f->RxLECaja->findData(2));
    EXPECT_EQ(f->RxLECaja->currentData().toInt(), 1);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 10);
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Forma de Pago"));
    // Answered Yes, the change is applied and the ticket moves to C_CIERRE 20.
    f->RxLECaja->setCurrentIndex(f->RxLECaja->findData(2));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 20);
    f->reject();
}

// ---- park and recall through the windows ----

TEST_F(VentanaTicket, ParkThenRecallThroughTheParkedTicketsDialog)
{
    auto f = ventana();
    f->show();
    const int parcado = f->Venta().Codigo();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    f->ActualizarAcciones();
    // The reason typed is stored in upper case, as the parked list shows below.
    dialogos->answerInput(QStringLiteral("abrigo rojo"), true, QStringLiteral("Razón o cliente del ticket:"));
    f->AcDejarPendiente->trigger();
    // Parking commits the ticket with C_CIERRE NULL, which is how the parked list tells it apart.
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {parcado}).isNull());
    EXPECT_EQ(f->RxLECaja->currentData().toInt(), 1) << "the next ticket is on the workstation's desk";
    EXPECT_NE(f->Venta().Codigo(), parcado) << "a new ticket follows";

    dialogos->answerDialog(
        [&](QDialog &d) {
            // The parked list holds exactly the one ticket, with its reason.
            auto &a = static_cast<TFrAparcados &>(d);
            EXPECT_EQ(a.QAparcados.rowCount(), 1);
            EXPECT_EQ(a.QAparcados.fieldValue(QStringLiteral("RAZONPENDIENTE")).toString(), QStringLiteral("ABRIGO ROJO"));
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFrAparcados"));
    f->AcRecuperarPendiente->trigger();
    EXPECT_EQ(f->Venta().Codigo(), parcado);
    // Recalling puts the ticket back on the workstation's desk, C_CIERRE 10.
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 10);
    EXPECT_EQ(f->RxLECaja->currentData().toInt(), 1);

    // A second recall while this one has lines is refused.
    dialogos->answerBox(0, QStringLiteral("No se puede recuperar un ticket sin terminar"));
    // Refused, because the recalled ticket already has lines; the current ticket stays the same.
    f->AcRecuperarPendiente->trigger();
    EXPECT_EQ(f->Venta().Codigo(), parcado);
    f->reject();
}

TEST_F(VentanaTicket, StockTotalOpensTheOtherShopsQueryOnTheLineArticle)
{
    auto f = ventana();
    f->Venta().NuevaLinea(QStringLiteral("1XA12"));
    f->ActualizarAcciones();
    // Before TFrConsultaStock is registered, the action shows "not available".
    dialogos->answerBox(0, TRegistroVentanas::TextoNoDisponible());
    f->AcStockTotal->trigger();
    // A plain dialog registered under that name stands in for the stock query window, so the test
    // can read what the action passes to it.
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrConsultaStock"), TRegistroVentanas::Propio(), [](QWidget *o) -> std::unique_ptr<QDialog> {
        auto d = std::make_unique<QDialog>(o);
        d->setObjectName(QStringLiteral("TFrConsultaStock"));
        return d;
    });
    QString articulo;
    dialogos->answerDialog(
        [&](QDialog &d) {
            // The window hands over the line's article through the "articulo" property; the line
            // added as 1XA12 gives ART.
            articulo = d.property("articulo").toString();
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrConsultaStock"));
    f->AcStockTotal->trigger();
    EXPECT_EQ(articulo, QStringLiteral("ART"));
    f->reject();
}

// ---- the routine of the point-of-sale window ----

TEST_F(VentanaTicket, NewTicketRoutineRollsBackAWindowNotEndedWithOkAndKeepsChargedSales)
{
    ASSERT_TRUE(TRegistroVentanas::Disponible(QStringLiteral("NuevoTicketTPV")));
    // Any charge succeeds with payment method 1; the hook captures nothing.
    PedirCobroTicket() = [](QWidget *, TDatosCobro &d) {
        d.formapagoseleccionado = 1;
        return true;
    };
    int cobrado = 0;
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            // The window made by the routine does not carry the fixture's printer, so printing is
            // turned into a no-op.
            f.Venta().Imprimir = [](const QString &, int) {};
            // The routine passed "serie" = C, and the desk's C_CIERRE 10, into the new ticket.
            EXPECT_EQ(dm->TTicket[QStringLiteral("C_SERIE")].asString(), QStringLiteral("C"));
            EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 10);
            // An exchange that evens out is charged; the next ticket is then left empty.
            f.Venta().NuevaLinea(QStringLiteral("1XA12"));
            f.Venta().NuevaLinea(QStringLiteral("1XB12"));
            dm->TDtTicket.edit();
            // With TB set to −1 on the second line, the exchange comes to zero and can be charged.
            dm->TDtTicket[QStringLiteral("TB")].setAsFloat(-1);
            f.Venta().GrabarLineaPendiente();
            cobrado = f.Venta().Codigo();
            f.ActualizarAcciones();
            f.AcCobrar->trigger();
            // A line is left on the next ticket and the window ends rejected, so the routine must
            // roll back that ticket while keeping the charged one.
            f.Venta().NuevaLinea(QStringLiteral("1XA12"));
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFRDatosTicket"));
    // The routine asks the till's right; the rights walk is another test's matter.
    qvtest::EntraSuperUsuario(*dm);
    TRegistroVentanas::Ejecutar(QStringLiteral("NuevoTicketTPV"), nullptr, {{QStringLiteral("serie"), QStringLiteral("C")}});
    // No transaction stays open after the routine returns.
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    // Only the charged ticket exists; the one left with a line is gone.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {cobrado}).toInt(), 1);
}

// ---- the two small dialogs ----

TEST_F(VentanaTicket, ParkedListNewestFirstAndCustomerHistoryListsTicketsWithoutLinesOnce)
{
    {
        // An empty list chooses 0.
        TFrAparcados vacio(nullptr, dm.get());
        EXPECT_EQ(vacio.QAparcados.rowCount(), 0);
        EXPECT_EQ(vacio.CodigoElegido(), 0);
    }
    // Tickets 1 and 2 have no C_CIERRE, so both are parked; ticket 2's FECHAHORA is the later of
    // the two.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, C_CLIENTE, FECHAHORA) VALUES (1, 1, 'A', 5, '2024-01-01 10:00:00')"));
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, C_CLIENTE, FECHAHORA) VALUES (2, 2, 'A', 5, '2024-03-01 10:00:00')"));
    // Ticket 3 has a desk, so it is not in the parked list.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, C_CLIENTE, FECHAHORA, C_CIERRE) VALUES (3, 3, 'A', 5, '2024-02-01 10:00:00', 10)"));
    sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, TA, PRECIO) VALUES (1, 3, 'ART', 1, 10)"));
    sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, TA, PRECIO) VALUES (2, 3, 'PANT', 1, 10)"));
    TFrAparcados a(nullptr, dm.get());
    QList<int> orden;
    for (int i = 0; i < a.QAparcados.rowCount(); ++i)
        a.QAparcados.withRow(i, [&] { orden << a.QAparcados.fieldValue(QStringLiteral("CODIGO")).toInt(); });
    // Newest first: 2 before 1, and 3 left out.
    EXPECT_EQ(orden, (QList<int>{2, 1}));
    // With no row picked, the first row is the chosen one.
    EXPECT_EQ(a.CodigoElegido(), 2);

    Query q(db());
    q.setSqlText(TFrClienteTPV::SqlVentas());
    q.setParam(QStringLiteral("C_CLIENTE"), 5);
    q.open();
    // The history query's rows: tickets 1 and 2 give one row each with no lines, ticket 3 gives
    // one row per line (2), so 4 in all.
    EXPECT_EQ(q.rowCount(), 4) << "two tickets without lines once each, one with two lines";
}

TEST_F(VentanaTicket, CustomerHistoryListsTheColouredLinesOfThisCustomerOnly)
{
    // Tickets 101 and 102 belong to customer 1, and 103 to customer 5.
    const char *tickets[] = {"(101, 7, 'A', 1, '2024-01-01 10:00:00')", "(102, 3, 'A', 1, '2024-02-01 10:00:00')",
                             "(103, 5, 'A', 5, '2024-02-01 10:00:00')"};
    for (const char *t : tickets)
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, C_CLIENTE, FECHAHORA) VALUES ") + QLatin1String(t));
    const char *lineas[] = {"(201, 101, 'ART', 1, 12)", "(202, 101, 'PANT', 1, NULL)", "(203, 102, 'PANT', 1, 12)",
                            "(204, 103, 'ART', 1, 12)"};
    for (const char *l : lineas)
        sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, TA, C_COLOR) VALUES ") + QLatin1String(l));
    auto f = ventana();   // the desk's customer, 1
    QList<QVariantList> filas;
    dialogos->answerDialog([&](QDialog &d) {
        DataSet *ds = static_cast<TFRConsulta &>(d).DSConsulta();
        // The dataset pointer is checked before it is used, so a dialog without a dataset leaves
        // the list empty and the comparison fails instead of crashing.
        for (int i = 0; ds && i < ds->rowCount(); ++i)
            ds->withRow(i, [&] {
                filas << QVariantList{ds->fieldValue(QStringLiteral("CODIGO")).toInt(),
                                      ds->fieldValue(QStringLiteral("C_ARTICULO")).toString(),
                                      ds->fieldValue(QStringLiteral("COLOR")).toString()};
            });
        return int(QDialog::Accepted);
    });
    f->AcHistorial->trigger();
    // Ticket 102 has number 3 and ticket 101 has number 7, so 102 comes first.
    EXPECT_EQ(filas, (QList<QVariantList>{{102, QStringLiteral("PANT"), QStringLiteral("AZUL")},
                                          {101, QStringLiteral("ART"), QStringLiteral("AZUL")}}))
        << "ordered by number; the line without colour and the other customer's ticket left out";
    // The query used for the history is closed again once the dialog is done.
    EXPECT_FALSE(dm->QVerTickets.active());
    f->AcCancelar->trigger();
}

} // namespace
