// The point-of-sale main window on the real data module and current desk: the desk state drives
// the ticket actions and the desk button, new tickets go through the ticket routine with their
// series, the parked-tickets list never stays on the tickets query, the X report recomputes the
// open closing, the lists open their windows, and the payment methods are the counter's while
// the window lives.
#include "data/tdm_fixture.h"
#include "SuperUsuario.h"
#include "mostrador_etiquetas.h"

#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/Query.h"
#include "pos/RegistroCaja.h"
#include "pos/RegistroMostrador.h"
#include "pos/TCajaActual.h"
#include "pos/TDatosCobro.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TFRPralTPV.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace {

// Fixture for the point-of-sale main window. SetUp installs the data module and a current-desk
// object as globals, registers the desk and counter windows, enters as superuser with desk 1 as
// the default, and prepares the payment methods. TearDown checks the scripted dialogs, drops the
// window registrations, and then undoes the globals in reverse order.
class PralTPVTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // If the base fixture failed fatally, dm and config may not be usable, so nothing further
        // is set up.
        if (HasFatalFailure())
            return;
        TDM::SetGlobal(dm.get());
        // The program's TicketBAI line starts from this database, not from what earlier tests left.
        TEstadoEnvioTBAI::instancia().Limpiar();
        // The fixture owns the current desk. The global only points at it, so TearDown clears the
        // global before resetting this pointer.
        caja = std::make_unique<TCajaActual>(*dm, config.get());
        TCajaActual::SetGlobal(caja.get());
        RegistrarCaja();
        RegistrarMostrador();
        qvtest::EntraSuperUsuario(*dm);   // every list allowed
        config->setDefaultCaja(1);
        // Payment methods 1 to 4 become counter methods and method 9 is added as a non-counter
        // one. This makes the counter count strictly smaller than the total, which the
        // payment-method test asserts first.
        sql(QStringLiteral("UPDATE TFORMAPAGO SET FORMAPAGOTICKET = 1 WHERE CODIGO BETWEEN 1 AND 4"));
        sql(QStringLiteral("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, FORMAPAGOTICKET) VALUES (9, 'TRANSFERENCIA', 0)"));
    }
    void TearDown() override
    {
        // Any dialog the test did not script fails here, with the offending dialogs listed and
        // joined by '|'. A pending count of 0 means every scripted answer was consumed.
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        EXPECT_EQ(dialogos->pending(), 0);
        // The registrations are removed so that the next test, including rutinaTicket's
        // NuevoTicketTPV action, registers against an empty slot.
        for (const char *n : {"TFrCerrarCaja", "TFrDatosCierre", "TFRDatosCaja", "TFrIngresosGastos", "TFRPralTPV",
                              "NuevoTicketTPV"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        // This reference is returned by PedirCobroTicket() and is cleared so no callable outlives
        // the test.
        PedirCobroTicket() = nullptr;
        TCajaActual::SetGlobal(nullptr);
        caja.reset();
        TDM::SetGlobal(nullptr);
        TdmTest::TearDown();
    }
    // Closing 20 is open for desk 1 with an initial total of 0. The ticket rows and the X report
    // test refer to this code.
    void abreCaja() { sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA) VALUES (20, 1, 1, 0)")); }
    // Reads the first value of a query as an integer. It is used for the COUNT(*) checks.
    int entero(const QString &s) { return valor(s).toInt(); }
    // The routine the ticket library provides, standing in: records each series it is asked for.
    void rutinaTicket(std::function<void()> efecto = {})
    {
        // The callback checks that the main window is the owner and records the "serie" parameter.
        // It then runs efecto, which may change the database or throw to make the routine fail.
        TRegistroVentanas::RegistrarAccion(QStringLiteral("NuevoTicketTPV"), TRegistroVentanas::Propio(), [this, efecto](QWidget *o, const QVariantMap &p) {
            EXPECT_TRUE(qobject_cast<TFRPralTPV *>(o));
            series << p.value(QStringLiteral("serie")).toString();
            if (efecto)
                efecto();
        });
    }
    // Collects CODIGO from the first row to eof in the dataset's own order, so comparisons against
    // it also check the query's sort.
    static QList<int> codigos(DataSet &d)
    {
        QList<int> r;
        for (d.first(); !d.eof(); d.next())
            r << d[QStringLiteral("CODIGO")].asInteger();
        return r;
    }

    std::unique_ptr<TCajaActual> caja;
    QStringList series;
};

TEST_F(PralTPVTest, DeskStateDrivesTheTicketActionsAndTheDeskButton)
{
    rutinaTicket();
    // Each state gets a fresh window. For the open case the closing is inserted before the window
    // is built, so the window must read the state itself.
    for (bool abierta : {false, true}) {
        SCOPED_TRACE(abierta);
        if (abierta)
            abreCaja();
        TFRPralTPV w;
        w.show();
        EXPECT_EQ(w.cajaabierta, abierta ? 1 : 0);
        // A closed desk sells nothing: its ticket actions are disabled, the desk button is not.
        EXPECT_EQ(w.AcNuevoTicket->isEnabled(), abierta);
        EXPECT_EQ(w.AcCambioTallaColor->isEnabled(), abierta);
        EXPECT_TRUE(w.AcAbrirCerrarCaja->isEnabled());
        EXPECT_EQ(w.AcAbrirCerrarCaja->text(), abierta ? QStringLiteral("F9-Cerrar Caja") : QStringLiteral("F9-Abrir Caja"));
        // Triggered in both states: the closed desk must record no series, while the open one
        // records exactly one.
        w.AcNuevoTicket->trigger();
        EXPECT_EQ(series.size(), abierta ? 1 : 0);
        if (!abierta)
            EXPECT_EQ(mensaje([&] { w.AcVerXExecute(); }), QStringLiteral("No hay ningun cierre abierto para la caja 1"));
    }
}

// The till's keys on a closed desk: F10 and F5 sell nothing and ask nothing; F9 opens the desk
// (its dialog cancelled, it stays closed) and the ticket keys then sell.
TEST_F(PralTPVTest, OnAClosedDeskTheTicketKeysWaitForF9)
{
    rutinaTicket();
    TFRPralTPV w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The rows run in order on one window, so state carries over. The rejected F9 leaves the desk
    // closed, and the accepted one opens it. After that, F10 adds series A and F5 adds C to the
    // accumulated list.
    struct Caso {
        Qt::Key tecla;
        int apertura;   // -1: no opening dialog
        int abierta;
        QStringList series;
    } casos[] = {{Qt::Key_F10, -1, 0, {}},
                 {Qt::Key_F5, -1, 0, {}},
                 {Qt::Key_F9, QDialog::Rejected, 0, {}},
                 {Qt::Key_F9, QDialog::Accepted, 1, {}},
                 {Qt::Key_F10, -1, 1, {QStringLiteral("A")}},
                 {Qt::Key_F5, -1, 1, {QStringLiteral("A"), QStringLiteral("C")}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(QKeySequence(c.tecla).toString().toStdString() + " " + std::to_string(c.apertura));
        // Only F9 rows script the opening dialog. An accepted opening also confirms the box
        // starting "Caja abierta a las".
        if (c.apertura >= 0)
            dialogos->answerDialog([c](QDialog &) { return c.apertura; }, QStringLiteral("TFRAbrirCierre"));
        if (c.apertura == QDialog::Accepted)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja abierta a las"));
        QTest::keyClick(&w, c.tecla);
        EXPECT_EQ(w.cajaabierta, c.abierta);
        EXPECT_EQ(series, c.series);
        EXPECT_EQ(dialogos->pending(), 0);
        // The window's flag must agree with the database: one open closing after the accepted F9,
        // none before.
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TCIERRE WHERE ABIERTO = 1")), c.abierta);
    }
}

TEST_F(PralTPVTest, OpeningAndClosingTheDeskRecomputeTheStateWhateverTheOutcome)
{
    TFRPralTPV w;
    w.show();
    // The opening dialog cancelled: still closed.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFRAbrirCierre"));
    w.AcAbrirCerrarCaja->trigger();
    EXPECT_EQ(w.cajaabierta, 0);
    EXPECT_EQ(w.AcAbrirCerrarCaja->text(), QStringLiteral("F9-Abrir Caja"));
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TCIERRE")), 0);

    dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFRAbrirCierre"));
    // Scripted with no text, so it matches whichever confirmation box follows the accepted
    // opening.
    dialogos->answerBox(MsgBox::IdOk);
    w.AcAbrirCerrarCaja->trigger();
    EXPECT_EQ(w.cajaabierta, 1);
    EXPECT_EQ(w.AcAbrirCerrarCaja->text(), QStringLiteral("F9-Cerrar Caja"));
    EXPECT_TRUE(w.AcNuevoTicket->isEnabled());

    // The closing form cancelled: still open.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFrCerrarCaja"));
    w.AcAbrirCerrarCaja->trigger();
    EXPECT_EQ(w.cajaabierta, 1);

    // Closed elsewhere meanwhile: the failed closing still brings the button up to date.
    sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No hay ningun cierre abierto para la caja 1"));
    w.AcAbrirCerrarCaja->trigger();
    EXPECT_EQ(w.cajaabierta, 0);
    EXPECT_EQ(w.AcAbrirCerrarCaja->text(), QStringLiteral("F9-Abrir Caja"));
}

TEST_F(PralTPVTest, NewTicketsGoThroughTheTicketRoutineWithTheirSeries)
{
    abreCaja();
    rutinaTicket();
    TFRPralTPV w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // F10 records series A and the size/colour change records C, in that order.
    QTest::keyClick(&w, Qt::Key_F10);
    w.AcCambioTallaColor->trigger();
    EXPECT_EQ(series, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    // The desk closed while the ticket window was open: the ticket actions follow at once, also
    // when the routine fails.
    for (bool falla : {false, true}) {
        SCOPED_TRACE(falla);
        // Each round reopens the desk in the database and rechecks, so the new-ticket action
        // starts enabled before the routine closes the desk.
        sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 1"));
        w.CompruebaCajaAbierta();
        ASSERT_TRUE(w.AcNuevoTicket->isEnabled());
        // The earlier registration is removed before the routine with an effect replaces it.
        TRegistroVentanas::Quitar(QStringLiteral("NuevoTicketTPV"));
        // The effect closes the desk during the routine. When falla is true it then throws, and
        // the resulting box is scripted just below.
        rutinaTicket([this, falla] {
            sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0"));
            if (falla)
                throw DataSetError(QStringLiteral("No existe ninguna caja abierta"));
        });
        if (falla)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No existe ninguna caja abierta"));
        w.AcNuevoTicket->trigger();
        EXPECT_EQ(w.cajaabierta, 0);
        EXPECT_EQ(w.AcAbrirCerrarCaja->text(), QStringLiteral("F9-Abrir Caja"));
    }
}

TEST_F(PralTPVTest, ParkedTicketsListNeverStaysOnTheTicketsQuery)
{
    abreCaja();
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL) VALUES (1, NULL, 'A', 1, 10)"));
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL) VALUES (2, 20, 'A', 1, 20)"));
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL) VALUES (3, NULL, 'A', 1, 30)"));
    // The tickets query text is captured before the window exists. Every list below must leave it
    // exactly as it was.
    const QStringList textoPrevio = dm->QTickets.sql();
    TFRPralTPV w;
    w.show();

    QList<int> vistos;
    // Re-reads the list's query, records its codes and cancels, so the same handler serves both
    // lists.
    auto lista = [&](QDialog &d) {
        auto &b = static_cast<TTFRBrowseQuery &>(d);
        b.Releer();
        vistos = codigos(*b.QDatos);
        return int(QDialog::Rejected);
    };
    dialogos->answerDialog(lista, QStringLiteral("TFRBrowse"));
    w.AcTicketsPendientes->trigger();
    // Tickets 1 and 3 have no closing and ticket 2 belongs to closing 20. The parked list
    // therefore holds 3 then 1, in descending order.
    EXPECT_EQ(vistos, (QList<int>{3, 1}));   // parked only, newest first
    EXPECT_EQ(dm->QTickets.sql(), textoPrevio);

    dialogos->answerDialog(lista, QStringLiteral("TFRBrowse"));
    w.AcHistTickets->trigger();
    // The history list shows all three tickets in ascending order, including ticket 2 of the
    // closing.
    EXPECT_EQ(vistos, (QList<int>{1, 2, 3}));

    // A list that fails still gives the query its text back.
    dialogos->answerDialog([](QDialog &) -> int { throw DataSetError(QStringLiteral("sin conexión")); }, QStringLiteral("TFRBrowse"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("sin conexión"));
    w.AcTicketsPendientes->trigger();
    EXPECT_EQ(dm->QTickets.sql(), textoPrevio);
}

TEST_F(PralTPVTest, XReportShowsTheOpenClosingRecomputed)
{
    abreCaja();
    // Ticket 1 has a subtotal of 250 in closing 20, and the closing's counted total is zeroed. The
    // X report can only show 250 by recomputing the total from the tickets.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) VALUES (1, 20, 'A', 1, 250, 1)"));
    sql(QStringLiteral("UPDATE TCIERRE SET TOTALCONTADO = 0 WHERE CODIGO = 20"));
    TFRPralTPV w;
    w.show();
    bool mostrado = false;
    dialogos->answerDialog(
        [&](QDialog &) {
            mostrado = true;
            EXPECT_EQ(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 20);
            EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("TOTALCONTADO")].asFloat(), 250);
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrDatosCierre"));
    w.AcVerX->trigger();
    EXPECT_TRUE(mostrado);
    // After the report, the closing record is not left in edit and closing 20 is still open.
    EXPECT_FALSE(dm->TCierre.isEditing());
    EXPECT_EQ(entero(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")), 1);
}

TEST_F(PralTPVTest, ListsOpenTheirWindows)
{
    TFRPralTPV w;
    w.show();
    // Each case pairs an action with the registered window it opens and the expected title. List
    // titles come from Titulo(), and other windows use their window title.
    const struct {
        QAction *accion;
        const char *ventana;
        const char *titulo;
    } casos[] = {
        {w.AcCajas, "TFRBrowse", "Gestión de Cajas"},
        {w.AcCajeros, "TFRBrowse", "Gestión de Agentes"},
        {w.AcCierres, "TFRBrowse", "Gestión de Histórico de Cierres"},
        {w.AcHistTickets, "TFRBrowse", "Gestión de Tickets"},
        {w.AcMovimientoCaja, "TFrIngresosGastos", "Ingresos/Gastos"},
        {w.AcImpresion, "TFRTPVPrint", "Impresos del TPV"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.accion->objectName().toStdString());
        bool mostrado = false;
        dialogos->answerDialog(
            [&](QDialog &d) {
                mostrado = true;
                if (auto *b = qobject_cast<TTFRBrowse *>(&d))
                    EXPECT_EQ(b->Titulo(), QString::fromUtf8(c.titulo));
                else if (c.titulo)
                    EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.titulo));
                return int(QDialog::Rejected);
            },
            QString::fromLatin1(c.ventana));
        c.accion->trigger();
        EXPECT_TRUE(mostrado);
    }

    // The desks list is over the desks table with its record form, and the state follows it.
    EXPECT_EQ(w.cajaabierta, 0);
    // The handler checks the list's dataset and forms, then opens the desk while the list is
    // shown. The flag becomes 1 only if the state is recomputed after the list closes.
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            EXPECT_EQ(b.DatasetDatos(), &dm->TCaja);
            EXPECT_EQ(b.TformDeDatos, QStringLiteral("TFRDatosCaja"));
            EXPECT_EQ(b.UsarEsteNombreDeFormulario, QStringLiteral("FRGestionDeCajas"));
            abreCaja();
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFRBrowse"));
    w.AcCajas->trigger();
    EXPECT_EQ(w.cajaabierta, 1);
    EXPECT_TRUE(w.AcNuevoTicket->isEnabled());
}

TEST_F(PralTPVTest, PaymentMethodListsShowTheCounterMethodsWhileTheWindowLives)
{
    DataSet &fp = dm->TFormaPago;
    fp.open();
    const int todas = entero(QStringLiteral("SELECT COUNT(*) FROM TFORMAPAGO"));
    const int mostrador = entero(QStringLiteral("SELECT COUNT(*) FROM TFORMAPAGO WHERE FORMAPAGOTICKET = 1"));
    ASSERT_LT(mostrador, todas);
    {
        // The window is built through the registry, and the filter check applies only while v is
        // in scope.
        auto v = TRegistroVentanas::CrearVentana(QStringLiteral("TFRPralTPV"), nullptr);
        ASSERT_TRUE(qobject_cast<TFRPralTPV *>(v.get()));
        // While the window lives, TFormaPago holds only the counter methods, so method 9 cannot be
        // located.
        EXPECT_EQ(fp.recordCount(), mostrador);
        EXPECT_FALSE(fp.locate(QStringLiteral("CODIGO"), 9));
    }
    // Once the window is destroyed, the filter is removed and every method is back.
    EXPECT_FALSE(fp.filtered());
    EXPECT_EQ(fp.recordCount(), todas);
}

TEST_F(PralTPVTest, MinimisingPutsAwayTheProgramsWindows)
{
    QWidget otra;
    otra.show();
    TFRPralTPV w;
    w.show();
    // Minimising the main window must also minimise the other top-level widget.
    w.showMinimized();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(otra.isMinimized());
}

TEST_F(PralTPVTest, EveryCaptionHasItsBasqueRow)
{
    // The TicketBAI line is a message, not a caption: sales of earlier tests leave it nothing to say.
    TEstadoEnvioTBAI::instancia().Limpiar();
    abreCaja();
    TFRPralTPV w;
    w.show();
    QStringList sinFila = captionsSinFila(w);
    // These texts are not all on screen at once, such as the other state's desk button and the
    // error messages, so their Basque rows are checked directly.
    for (const char *t : {"Caja Cerrada", "Gestión de Cajas", "No se encuentra el cierre", "F9-Abrir Caja", "F9-Cerrar Caja"})
        if (!TIdioma(QStringLiteral("EUS")).TieneEtiqueta(QString::fromUtf8(t)))
            sinFila << QString::fromUtf8(t);
    EXPECT_TRUE(sinFila.isEmpty()) << qPrintable(sinFila.join(QStringLiteral(" | ")));
}

} // namespace
