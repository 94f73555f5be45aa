// The current cash desk: open closings, the lowest open desk, opening (also from two workstations
// at once) and closing with its single printout after the closing is stored.
#include "SuperUsuario.h"
#include "data/tdm_fixture.h"
#include "core/TIdioma.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Transaction.h"
#include "platform/print/RawPrinting.h"
#include "pos/TCajaActual.h"
#include "pos/TFRAbrirCierre.h"

#include <QLabel>

namespace {

// Fixture for the current-desk tests. Each test gets its own TCajaActual built on the fixture's
// data module and configuration. Every printout it asks for is recorded by template name in
// impresos. alImprimir, when a test sets it, runs at the moment of each printout, so a test can
// read the database as it stands then or make printing fail.
class CajaTest : public TdmTest
{
protected:
    void SetUp() override
    {
        // Returns early when the base fixture already failed fatally, so no desk object is built
        // over a setup that did not complete.
        TdmTest::SetUp();
        if (HasFatalFailure())
            return;
        // TearDown resets this object before the base fixture's own TearDown runs, so it is gone
        // before dm is.
        caja = std::make_unique<TCajaActual>(*dm, config.get());
        // The template name is appended first and alImprimir runs after, so whatever alImprimir
        // reads or throws happens with the printout already counted.
        caja->Imprimir = [this](const QString &p) {
            impresos << p;
            if (alImprimir)
                alImprimir();
        };
    }
    void TearDown() override
    {
        // A dialog or message box that opened with no prepared answer shows up in unexpected() and
        // fails the test here, all of them joined with '|' in the failure text.
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        // A prepared answer that nothing consumed also fails, so a dialog a test expected but that
        // never opened is caught too.
        EXPECT_EQ(dialogos->pending(), 0);
        // Removes the TFrCerrarCaja factory that DetailedClosingFormDecides registers, so later
        // tests do not get its empty dialog.
        TRegistroVentanas::Quitar(QStringLiteral("TFrCerrarCaja"));
        caja.reset();
        // Clears the global data module only when it is this test's own, leaving any other global
        // as it was.
        if (TDM::Global() == dm.get())
            TDM::SetGlobal(nullptr);
        TdmTest::TearDown();
    }
    // Runs a scalar query and reads it as an integer. It is used for COUNT(*) and single codes.
    int cuenta(const QString &s, const QVariantList &p = {}) { return valor(s, p).toInt(); }
    // Answers the opening dialog: checks LAnterior, optionally runs `antes`, then OK or Cancel.
    void respondeApertura(const QString &anterior, int resultado, std::function<void()> antes = {})
    {
        // Queues one answer for the next TFRAbrirCierre. The lambda runs while that dialog is
        // open, and its return value becomes the dialog's result, so QDialog::Rejected plays the
        // user cancelling. The capture is by value, so anterior and antes outlive this call.
        dialogos->answerDialog(
            [=](QDialog &d) {
                auto *l = d.findChild<QLabel *>(QStringLiteral("LAnterior"));
                // Compares the previous balance as shown, in Spanish format: a dot for thousands
                // and a comma for decimals, so 1500.5 shows as "1.500,50".
                EXPECT_TRUE(l && l->text() == anterior) << (l ? qPrintable(l->text()) : "sin LAnterior");
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Apertura de Caja"));
                // antes runs while the opening is still undecided, which lets a test change the
                // database between the question and the store.
                if (antes)
                    antes();
                return resultado;
            },
            QStringLiteral("TFRAbrirCierre"));
    }
    // A second workstation's own attachment to the same database.
    std::unique_ptr<Connection> otraEstacion()
    {
        // Opens a separate Connection on the same database path, as a second workstation has. What
        // it writes goes through its own attachment, not the fixture's.
        auto c = std::make_unique<Connection>();
        c->setDatabase(ruta);
        c->connect();
        return c;
    }

    std::unique_ptr<TCajaActual> caja;
    QStringList impresos;
    std::function<void()> alImprimir;
};

// Desk 1 comes from the template data. Desks 3 and 5 are added so that the lowest-open rule can be
// told apart from the configured default.
TEST_F(CajaTest, OpenClosingAndLowestOpenDesk)
{
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (3, 'TRES', 'A')"));
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (5, 'CINCO', 'C')"));
    // With no open closing on any desk, asking for the default desk raises instead of returning a
    // code.
    EXPECT_EQ(mensaje([&] { caja->CajaDefecto(); }), QStringLiteral("No hay ninguna caja por abierta"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (10, 5, 1)"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (11, 3, 1)"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (12, 1, 0)"));
    // Desk 5 is configured, yet CajaDefecto gives 3. The desks with an open closing are 5 and 3
    // (desk 1's closing 12 is closed), and the lowest code wins.
    config->setDefaultCaja(5);
    EXPECT_EQ(caja->CajaDefecto(), 3);
    EXPECT_EQ(caja->CierreActual(5, true), 10);
    // With false, a desk without an open closing gives 0. With true, the same case raises (next
    // check).
    EXPECT_EQ(caja->CierreActual(1, false), 0);
    EXPECT_EQ(mensaje([&] { caja->CierreActual(1, true); }), QStringLiteral("No hay ningun cierre abierto para la caja 1"));
    EXPECT_EQ(caja->CajaDelcierre(11), 3);
    EXPECT_EQ(caja->NombreCajaDelcierre(10), QStringLiteral("CINCO"));
    EXPECT_EQ(caja->Serie(5), QStringLiteral("C"));
    // Payment methods 1 and 2 come from the template data.
    EXPECT_EQ(caja->fpago(1), 1);
    EXPECT_EQ(caja->NombreFpago(2), QStringLiteral("TARJETA"));
    EXPECT_EQ(mensaje([&] { caja->Serie(9); }), QStringLiteral("No se encuentra la Caja 9"));
    EXPECT_EQ(mensaje([&] { caja->CajaDelcierre(99); }), QStringLiteral("No se encuentra el cierre 99"));
    EXPECT_EQ(mensaje([&] { caja->NombreFpago(42); }), QStringLiteral("No se encuentra la forma de pago \"42\""));
    // UltimoCierre positions dm->TCierre on the desk's last closing whether it is open or not.
    // Desk 1 lands on the closed 12, desk 5 on the open 10.
    caja->UltimoCierre(1);
    EXPECT_EQ(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 12);
    caja->UltimoCierre(5);
    EXPECT_EQ(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 10);
}

TEST_F(CajaTest, OpeningTakesWhatTheLastClosingLeft)
{
    // Each case gives the SQL of the earlier closing, the TOTALINICIALCAJA expected, and the
    // previous balance the dialog must show.
    struct Caso {
        const char *nombre;
        const char *previo;   // SQL of the earlier closing, or null
        double inicial;
        const char *anterior;
    };
    // The cases build on each other. Closing 50 is inserted closed in the second case and only
    // updated in the third, since the delete of open closings leaves it. The second case gives 250
    // counted - 200 taken away = 50. The third gives 1500.5 - 0, shown as "1.500,50".
    const Caso casos[] = {
        {"first opening of a desk", nullptr, 0, "0,00"},
        {"250 counted, 200 taken away", "INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALFINALCAJA, TOTALRETIRADO) "
                                        "VALUES (50, 1, 0, 250, 200)", 50, "50,00"},
        {"thousands", "UPDATE TCIERRE SET TOTALFINALCAJA = 1500.5, TOTALRETIRADO = 0 WHERE CODIGO = 50", 1500.5, "1.500,50"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removes the closing opened by the previous iteration. Without this, AbrirCaja would
        // refuse desk 1 as already open.
        sql(QStringLiteral("DELETE FROM TCIERRE WHERE ABIERTO = 1"));
        if (c.previo)
            sql(QString::fromLatin1(c.previo));
        // Refreshes the data module's TCierre when it is open, so rows changed by plain SQL are
        // seen.
        if (dm->TCierre.active())
            dm->TCierre.refresh();
        respondeApertura(QString::fromLatin1(c.anterior), QDialog::Accepted);
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja abierta a las "));
        caja->AbrirCaja(1);
        // Finds the new closing the way the program does, as desk 1's open closing.
        const int abierto = caja->CierreActual(1, true);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALINICIALCAJA FROM TCIERRE WHERE CODIGO = ?"), {abierto}).toDouble(),
                         c.inicial);
        // The closing takes its series from desk 1's record.
        EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM TCIERRE WHERE CODIGO = ?"), {abierto}).toString(), QStringLiteral("A"));
        EXPECT_FALSE(valor(QStringLiteral("SELECT FECHAHORAAPERTURA FROM TCIERRE WHERE CODIGO = ?"), {abierto}).isNull());
    }
}

TEST_F(CajaTest, RefusedOpeningsLeaveNoClosing)
{
    // An unknown desk is refused before any dialog. None is queued, so a dialog here would show up
    // as unexpected in TearDown.
    EXPECT_EQ(mensaje([&] { caja->AbrirCaja(9); }), QStringLiteral("No existe la caja 9"));

    // Cancelling the dialog aborts silently, which mensaje reports as "<abort>", and no closing
    // row is left.
    respondeApertura(QStringLiteral("0,00"), QDialog::Rejected);
    EXPECT_EQ(mensaje([&] { caja->AbrirCaja(1); }), QStringLiteral("<abort>"));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TCIERRE")), 0);

    // With desk 1 already open, the refusal also comes before the dialog, and the existing row
    // stays the only one.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (7, 1, 1)"));
    if (dm->TCierre.active())
        dm->TCierre.refresh();
    EXPECT_EQ(mensaje([&] { caja->AbrirCaja(1); }), QStringLiteral("La caja 1 ya está abierta"));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TCIERRE")), 1);
}

TEST_F(CajaTest, MessagesInBasque)
{
    // Installs Basque and keeps the previous language. The checks are non-fatal EXPECTs, so the
    // restore at the end runs even when one fails.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    EXPECT_EQ(mensaje([&] { caja->AbrirCaja(9); }), QStringLiteral("Ez dago 9 kutxarik"));
    EXPECT_EQ(mensaje([&] { caja->CierreActual(1, true); }), QStringLiteral("Ez dago itxiera irekirik 1 kutxarentzat"));
    // The Spanish caption is the key looked up in the installed instance.
    EXPECT_EQ(TIdioma::instancia().traduce(QStringLiteral("Total Final Ant.")), QStringLiteral("Aurreko amaierako guztira."));
    TIdioma::instalar(std::move(previo));
}

TEST_F(CajaTest, TwoWorkstationsOpenOneDesk)
{
    // The other workstation's connection is opened first, so the insert inside antes goes through
    // it.
    auto otra = otraEstacion();
    // The other workstation opens the desk while this one's dialog is on screen.
    respondeApertura(QStringLiteral("0,00"), QDialog::Accepted, [&] {
        // Runs while this workstation's dialog is still open: desk 1 gets an open closing 900 that
        // the dialog did not know about.
        otra->executeSql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (900, 1, 1)"));
    });
    // AbrirCaja checks again after the dialog and refuses, instead of storing a second open
    // closing for the desk.
    EXPECT_EQ(mensaje([&] { caja->AbrirCaja(1); }), QStringLiteral("La caja 1 ya está abierta"));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT CODIGO FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1")), 900);
    // The refused opening leaves neither TCierre in edit nor a transaction open on the fixture's
    // connection.
    EXPECT_FALSE(dm->TCierre.isEditing());
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

// Adds desk 1's open closing 20 with 100 of opening cash and one ticket of 30 paid with method 1.
// Its theoretical balance is 100 + 30 = 130 in every test below.
class CierreCajaTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (HasFatalFailure())
            return;
        sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA) VALUES (20, 1, 1, 100)"));
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) "
                           "VALUES (1, 20, 'A', 1, 30, 1)"));
        // Answers the quick-closing amount prompt. It checks the label, two decimals and the 10000
        // limit, and gives 125.5 as the counted cash.
        dm->PedirNumero = [](const QString &etiqueta, int decimales, double limite, double &v) {
            EXPECT_EQ(etiqueta, QStringLiteral("Introudzca el saldo final"));
            EXPECT_EQ(decimales, 2);
            EXPECT_EQ(limite, 10000);
            v = 125.5;
            return true;
        };
        // What the printout sees: the closing as another workstation reads it, committed.
        alImprimir = [this] {
            auto otra = otraEstacion();
            // Reads four values through a fresh connection at print time, in a fixed order:
            // ABIERTO, TOTALCONTADO, TOTALFINALCAJA and FECHAHORACIERRE. The tests index them by
            // position.
            visto = {otra->selectValue(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")),
                     otra->selectValue(QStringLiteral("SELECT TOTALCONTADO FROM TCIERRE WHERE CODIGO = 20")),
                     otra->selectValue(QStringLiteral("SELECT TOTALFINALCAJA FROM TCIERRE WHERE CODIGO = 20")),
                     otra->selectValue(QStringLiteral("SELECT FECHAHORACIERRE FROM TCIERRE WHERE CODIGO = 20"))};
        };
    }
    QVariantList visto;
};

TEST_F(CierreCajaTest, QuickClosingPrintsOnceAfterCommitWhenTheMailSettingIsValid)
{
    // The non-detailed closing asks only for the counted amount, through PedirNumero, instead of
    // opening the closing form.
    config->CierreTPVNoDetallado.SetValor(true);
    struct Caso {
        const char *correo;
        bool imprime;
    };
    // The mail setting decides the printout: empty or a well-formed address prints, a malformed
    // one does not. The closing is stored in all three cases.
    const Caso casos[] = {{"", true}, {"caja@tienda.com", true}, {"no-es-correo", false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.correo);
        // Reopens closing 20, so every case closes it from the same start.
        sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 1, TOTALFINALCAJA = 0, FECHAHORACIERRE = NULL WHERE CODIGO = 20"));
        if (dm->TCierre.active())
            dm->TCierre.refresh();
        impresos.clear();
        visto.clear();
        config->SmtpUserEmailTPV.SetValor(QString::fromLatin1(c.correo));
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada a las "));
        caja->CerrarCaja(1);
        EXPECT_EQ(valor(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")).toInt(), 0);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALFINALCAJA FROM TCIERRE WHERE CODIGO = 20")).toDouble(), 125.5);
        // The difference is counted minus theoretical: 125.5 - 130 = -4.5.
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT DESCUADRE FROM TCIERRE WHERE CODIGO = 20")).toDouble(), 125.5 - 130);
        if (c.imprime) {
            // A failed ASSERT here ends the whole test, not only this case.
            ASSERT_EQ(impresos, QStringList{QStringLiteral("iCierre.txt")});
            ASSERT_EQ(visto.size(), 4);
            // The other connection already sees the closing closed, with 125.5 counted and a
            // closing time, so the closing was stored before it printed.
            EXPECT_EQ(visto[0].toInt(), 0);
            EXPECT_DOUBLE_EQ(visto[1].toDouble(), 30);
            EXPECT_DOUBLE_EQ(visto[2].toDouble(), 125.5);
            EXPECT_FALSE(visto[3].isNull());
        } else {
            EXPECT_TRUE(impresos.isEmpty());
        }
    }
}

TEST_F(CierreCajaTest, DetailedClosingFormDecides)
{
    // The closing form is made by name, which asks the logged-in user's rights.
    TDM::SetGlobal(dm.get());
    // Closing through the form needs a logged-in user with rights.
    qvtest::EntraSuperUsuario(*dm);
    // The answer lambda reads this by reference, so setting it before respondeCierre picks the
    // form's result.
    int resultado = QDialog::Rejected;
    // Registers an empty dialog under the form's name. CerrarCaja creates it by name, and the
    // queued answer plays the form.
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrCerrarCaja"), TRegistroVentanas::Propio(), [&](QWidget *) {
        auto d = std::make_unique<QDialog>();
        d->setObjectName(QStringLiteral("TFrCerrarCaja"));
        return d;
    });
    auto respondeCierre = [&] {
        dialogos->answerDialog(
            [&](QDialog &) {
                // The form works on the current closing, in edit, with fresh totals.
                EXPECT_TRUE(dm->TCierre.isEditing());
                EXPECT_EQ(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 20);
                EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("TOTALCONTADO")].asFloat(), 30);
                // Counted 130 and taken away 100, as if typed in the form.
                dm->TCierre[QStringLiteral("TOTALFINALCAJA")].setAsFloat(130);
                dm->TCierre[QStringLiteral("TOTALRETIRADO")].setAsFloat(100);
                return resultado;
            },
            QStringLiteral("TFrCerrarCaja"));
    };

    respondeCierre();
    // A rejected form aborts the closing: closing 20 stays open and nothing prints.
    EXPECT_EQ(mensaje([&] { caja->CerrarCaja(1); }), QStringLiteral("<abort>"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")).toInt(), 1);
    EXPECT_TRUE(impresos.isEmpty());

    resultado = QDialog::Accepted;
    respondeCierre();
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada a las "));
    caja->CerrarCaja(1);
    EXPECT_EQ(impresos, QStringList{QStringLiteral("iCierre.txt")});
    ASSERT_EQ(visto.size(), 4);
    EXPECT_EQ(visto[0].toInt(), 0);
    EXPECT_DOUBLE_EQ(visto[2].toDouble(), 130);
    // Counted 130 equals theoretical 100 + 30, so the stored difference is 0.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT DESCUADRE FROM TCIERRE WHERE CODIGO = 20")).toDouble(), 0);

    // The next opening starts with what was left in the drawer.
    respondeApertura(QStringLiteral("30,00"), QDialog::Accepted);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja abierta"));
    // The opening shows 130 counted - 100 taken away = 30 as the previous balance.
    caja->AbrirCaja(1);
}

// A counted cash that does not match the theoretical balance closes as a matching one does: the
// difference is stored and the closing is done, with no question between the count and the close.
TEST_F(CierreCajaTest, ADifferenceClosesWithoutAQuestion)
{
    config->CierreTPVNoDetallado.SetValor(true);
    struct Caso {
        const char *nombre;
        double contado;
        double descuadre;
    };
    // The theoretical balance is 130 each time, and the difference is counted minus 130, e.g. 140
    // - 130 = 10.
    const Caso casos[] = {
        {"nothing counted", 0, -130},
        {"short", 125.5, -4.5},
        {"matching count", 130, 0},
        {"over", 140, 10},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 1, TOTALFINALCAJA = 0, FECHAHORACIERRE = NULL WHERE CODIGO = 20"));
        if (dm->TCierre.active())
            dm->TCierre.refresh();
        // Captures the case by reference. CerrarCaja calls the prompt before this iteration ends.
        dm->PedirNumero = [&](const QString &, int, double, double &v) {
            v = c.contado;
            return true;
        };
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada"));
        caja->CerrarCaja(1);
        EXPECT_EQ(valor(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")).toInt(), 0);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT DESCUADRE FROM TCIERRE WHERE CODIGO = 20")).toDouble(), c.descuadre);
        // Only the closing box was prepared and it was used. Any extra question would have shown
        // up as unexpected.
        EXPECT_EQ(dialogos->pending(), 0);
    }
}

TEST_F(CierreCajaTest, PrinterFailureNeverUndoesTheClosing)
{
    config->CierreTPVNoDetallado.SetValor(true);
    // Printing fails with a raw-print error thrown from the print hook, after the closing has been
    // counted.
    alImprimir = [] { throw ERAWPrintError(QStringLiteral("Error al imprimir el documento \"TPV\".")); };
    // The print failure has its own box, prepared before the closing confirmation.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("no se pudo imprimir"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada"));
    caja->CerrarCaja(1);
    // The closing stays stored despite the failed printout.
    EXPECT_EQ(valor(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")).toInt(), 0);
    // Closing again finds no open closing on desk 1. Desk 8 does not exist, which gives its own
    // message.
    EXPECT_EQ(mensaje([&] { caja->CerrarCaja(1); }), QStringLiteral("No hay ningun cierre abierto para la caja 1"));
    EXPECT_EQ(mensaje([&] { caja->CerrarCaja(8); }), QStringLiteral("No se encuentra el caja 8"));
}

TEST_F(CajaTest, OpeningDialogShowsOffscreen)
{
    // The dialog works on a TCierre record being inserted, and the cancel at the end drops it.
    dm->TCierre.open();
    dm->TCierre.insert();
    TFRAbrirCierre d(dm->TCierre);
    d.setSaldoAnterior(1234.5);
    d.show();
    // 1234.5 is shown with a dot for thousands and a comma for decimals.
    EXPECT_EQ(d.LAnterior->text(), QStringLiteral("1.234,50"));
    EXPECT_FALSE(d.findChild<QWidget *>(QStringLiteral("DBECodigo"))->isVisible());
    // By the time the dialog is shown, the new record's opening time is filled.
    EXPECT_FALSE(dm->TCierre[QStringLiteral("FECHAHORAAPERTURA")].isNull());
    d.close();
    dm->TCierre.cancel();
}

} // namespace
