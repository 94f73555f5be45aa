// The charge dialog on the real data module and numeric edits: amount due and change in whole
// cents, the partial-payment checks, the proposed amount of a method, the charge keys, the voucher
// printed to a file sink, and the hook the ticket calls, which hands values back only on OK.
#include "tpv_fixture.h"
#include "mostrador_etiquetas.h"

#include "core/TConstantes.h"
#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "pos/RegistroMostrador.h"
#include "pos/RegistroTPV.h"
#include "pos/TFrCobrarTicket.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTest>

namespace {

// Fixture for the charge dialog tests. SetUp fixes the payment methods every test sees. TearDown
// fails a test if a dialog appeared with no queued answer, or if a queued answer was never used.
class CobroTest : public TpvFixture
{
protected:
    void SetUp() override
    {
        TpvFixture::SetUp();
        // After a fatal failure in the base setup the statements below would run against a data
        // module that may not exist, so SetUp stops here.
        if (HasFatalFailure())
            return;
        // The dialog is built from only a parent and a TDatosCobro, so it reaches TFORMAPAGO
        // through this global. TearDown clears the global again before the base teardown runs.
        TDM::SetGlobal(dm.get());
        // Counter methods 1 cash, 2 card, 3 Bizum, 4 voucher; card proposes nothing; 9 is not a
        // counter method.
        sql(QStringLiteral("UPDATE TFORMAPAGO SET FORMAPAGOTICKET = 1, SUGERIRENTREGADO = 1, C_TIPOFORMAPAGOTICKET = CODIGO "
                           "WHERE CODIGO BETWEEN 1 AND 4"));
        // This must come after the range update, which sets SUGERIRENTREGADO = 1 on codes 1 to 4.
        // In the other order, card would also propose an amount.
        sql(QStringLiteral("UPDATE TFORMAPAGO SET SUGERIRENTREGADO = 0 WHERE CODIGO = 2"));
        // FORMAPAGOTICKET = 0 keeps code 9 out of the method lists unless the ticket being charged
        // already uses it.
        sql(QStringLiteral("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, FORMAPAGOTICKET) VALUES (9, 'TRANSFERENCIA', 0)"));
    }
    void TearDown() override
    {
        // The names of unanswered dialogs are joined with '|' so that one failure message shows
        // them all.
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        // A queued answer that was never used means a warning the test expected did not appear.
        EXPECT_EQ(dialogos->pending(), 0);
        // Clears the hook that RegistrarMostrador installs, so the next test starts without it.
        PedirCobroTicket() = nullptr;
        TRegistroVentanas::Quitar(QStringLiteral("TFRPralTPV"));
        TDM::SetGlobal(nullptr);
        TpvFixture::TearDown();
    }
    // Sets only the total, the method and the amount handed over. Every other field keeps the
    // value a default-built TDatosCobro has.
    static TDatosCobro datos(double total, int formaPago = 1, double entregado = 0)
    {
        TDatosCobro d;
        d.total = total;
        d.cFormaPago = formaPago;
        d.entregado = entregado;
        return d;
    }
    // Selects the entry by its item data, which is the method code. If the code is missing,
    // ASSERT_GE fails the test but returns only from elige, so the caller carries on with the old
    // selection.
    static void elige(QComboBox *c, int codigo)
    {
        const int i = c->findData(codigo);
        ASSERT_GE(i, 0) << codigo;
        c->setCurrentIndex(i);
    }
    // Reads the item data in list order, so a comparison checks both which codes are listed and
    // their order.
    static QList<int> codigos(const QComboBox *c)
    {
        QList<int> r;
        for (int i = 0; i < c->count(); ++i)
            r << c->itemData(i).toInt();
        return r;
    }
    // Key clicks and focusWidget() only reach the dialog once its window is active. As in elige, a
    // failed ASSERT returns only from this helper.
    static void activa(QWidget &w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// Calcula is static, so no dialog is needed. For {30, 10, 50}, 30 - 10 leaves 20 due and 50 - 20
// gives 30 change. For {35, 20, 0}, nothing handed over gives 0 change, not -15.
TEST_F(CobroTest, AmountDueAndChangeAreWholeCents)
{
    const struct {
        double total, parcial, entregado;
        double diferencia, cambio;
    } casos[] = {
        {30, 10, 50, 20, 30},
        {30, 0, 30, 30, 0},
        {0.3, 0.1, 0.2, 0.2, 0},          // 0,1 + 0,2 is not 0,3 in binary
        {12.005, 0, 20, 12.01, 7.99},     // half a cent rounds away from zero
        {-20, 0, -20, -20, 0},            // refund: the exact amount back
        {-20, 0, 0, -20, 0},              // nothing handed over is the exact amount
        {-0.005, 0, 0, -0.01, 0},
        {35, 20, 0, 15, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.parcial << " " << c.entregado);
        const TFrCobrarTicket::Cambio r = TFrCobrarTicket::Calcula(c.total, c.parcial, c.entregado);
        // EXPECT_DOUBLE_EQ allows only a few ULPs of difference, so the results must be whole
        // cents, with no binary remainder left over.
        EXPECT_DOUBLE_EQ(r.diferencia, c.diferencia);
        EXPECT_DOUBLE_EQ(r.cambio, c.cambio);
    }
}

// Each row types 10 as the partial payment on a 30 ticket, then 50 handed over. Valid: 20 is due
// and the change is 30. Refused: the partial amount is reset to 0, so 30 is due and the change is
// 20.
TEST_F(CobroTest, PartialPaymentIsCheckedWhenLeavingTheAmount)
{
    const struct {
        const char *caso;
        int parcial;          // partial method chosen, 0 none
        const char *aviso;    // warning expected, or null
        double pagoParcial, diferencia, cambio;
    } casos[] = {
        {"card part of a cash ticket", 2, nullptr, 10, 20, 30},
        {"no method for the partial", 0, "Debe selecionar una forma de pago para el pago parcial", 0, 30, 20},
        {"partial by the main method", 1, "Datos incoherentes para la forma de pago parcial", 0, 30, 20},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        TFrCobrarTicket f(nullptr, datos(30));
        elige(f.DBLCPAgoParcial, c.parcial);
        f.FNEPagoParcial->setValue(10);
        // The answer has to be queued before the signal, because the check and its warning run
        // inside the handler of editingFinished.
        if (c.aviso)
            dialogos->answerBox(MsgBox::IdOk, QString::fromUtf8(c.aviso));
        // setValue alone does not run the check. Emitting the signal by hand stands for the user
        // leaving the field.
        emit f.FNEPagoParcial->editingFinished();
        f.FNEEntregado->setValue(50);
        emit f.FNEEntregado->editingFinished();
        EXPECT_DOUBLE_EQ(f.FNEPagoParcial->Value(), c.pagoParcial);
        EXPECT_DOUBLE_EQ(f.FNEDiferencia->Value(), c.diferencia);
        EXPECT_DOUBLE_EQ(f.FNCambio->Value(), c.cambio);
        // A zero count shows that a warning appeared only in the rows that expected one.
        EXPECT_EQ(dialogos->pending(), 0);
    }
}

TEST_F(CobroTest, ListsOnlyTheCounterMethodsAndTheTicketsOwn)
{
    TFrCobrarTicket f(nullptr, datos(10));
    // Codes 1 to 4 are the counter methods set in SetUp. Code 9 is left out.
    EXPECT_EQ(codigos(f.dblcbformapago), (QList<int>{1, 2, 3, 4}));
    // The partial combo puts 0 (no method) first and starts on it.
    EXPECT_EQ(codigos(f.DBLCPAgoParcial), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.DBLCPAgoParcial->currentData().toInt(), 0);

    // A desk whose default is not a counter method still shows the ticket's method.
    TFrCobrarTicket g(nullptr, datos(10, 9));
    // Code 9 is not a counter method, but the ticket uses it, so it is added at the end and
    // selected.
    EXPECT_EQ(codigos(g.dblcbformapago), (QList<int>{1, 2, 3, 4, 9}));
    EXPECT_EQ(g.dblcbformapago->currentData().toInt(), 9);
}

TEST_F(CobroTest, ChangingTheMethodProposesTheAmountDue)
{
    // A refund paid by card, switched to cash (which proposes the amount) and back.
    TFrCobrarTicket f(nullptr, datos(-20, 2));
    // Cash proposes an amount, so the refund of -20 fills the handed-over field and the change is
    // 0.
    elige(f.dblcbformapago, 1);
    EXPECT_DOUBLE_EQ(f.FNEEntregado->Value(), -20);
    EXPECT_DOUBLE_EQ(f.FNCambio->Value(), 0);
    // Card proposes nothing, so the field clears to 0. The result still reports -20, because
    // nothing handed over counts as the exact amount.
    elige(f.dblcbformapago, 2);
    EXPECT_DOUBLE_EQ(f.FNEEntregado->Value(), 0);
    EXPECT_DOUBLE_EQ(f.FNCambio->Value(), 0);
    EXPECT_DOUBLE_EQ(f.resultado().entregado, -20);

    // With a Bizum part, cash proposes what is left.
    TFrCobrarTicket g(nullptr, datos(30, 2));
    elige(g.DBLCPAgoParcial, 3);
    g.FNEPagoParcial->setValue(12.5);
    emit g.FNEPagoParcial->editingFinished();
    elige(g.dblcbformapago, 1);
    // Of 30, Bizum pays 12.5, and cash proposes the 17.5 that is left.
    EXPECT_DOUBLE_EQ(g.FNEEntregado->Value(), 17.5);
    EXPECT_DOUBLE_EQ(g.FNCambio->Value(), 0);
}

// F12 charges cash without printing, and F10, F11, F7 and F6 charge kinds 1 to 4 with printing.
// Escape rejects. When the setting hides the button without printing, F12 leaves the dialog open.
TEST_F(CobroTest, ChargeKeysChooseTheKindAndWhetherToPrint)
{
    const struct {
        Qt::Key tecla;
        bool sinImprimirVisible;
        int resultado, tipo;
        bool imprimir;
    } casos[] = {
        {Qt::Key_F12, true, QDialog::Accepted, 1, false},   // right after opening: cash
        {Qt::Key_F10, true, QDialog::Accepted, 1, true},
        {Qt::Key_F11, true, QDialog::Accepted, 2, true},
        {Qt::Key_F7, true, QDialog::Accepted, 3, true},
        {Qt::Key_F6, true, QDialog::Accepted, 4, true},
        {Qt::Key_Escape, true, QDialog::Rejected, 1, true},
        {Qt::Key_F12, false, -1, 1, true},                  // disabled by the setting: stays open
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << QKeySequence(c.tecla).toString().toStdString() << " " << c.sinImprimirVisible);
        // Set before each row's dialog is built, so every dialog starts from the row's own
        // setting.
        config->MostrarBotonSinImprimir.SetValor(c.sinImprimirVisible);
        TFrCobrarTicket f(nullptr, datos(25, 1, 25));
        // A fresh dialog's result() is already Rejected (0). Setting -1 tells a dialog still open
        // apart from one that was cancelled.
        f.setResult(-1);
        activa(f);
        // The key goes to whichever widget has the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), c.tecla);
        EXPECT_EQ(f.result(), c.resultado);
        EXPECT_EQ(f.isVisible(), c.resultado == -1);
        const TDatosCobro r = f.resultado();
        EXPECT_EQ(r.formapagoseleccionado, c.tipo);
        EXPECT_EQ(r.imprimir, c.imprimir);
        f.close();
    }
}

TEST_F(CobroTest, ChargeKeyPressedWhileTypingTakesTheTypedAmount)
{
    TFrCobrarTicket f(nullptr, datos(30));
    activa(f);
    EXPECT_EQ(QApplication::focusWidget(), f.FNEEntregado);
    f.FNEEntregado->setValue(50);
    // F10 takes the value in the field that has the focus: 50 - 30 gives 20 change.
    QTest::keyClick(f.FNEEntregado, Qt::Key_F10);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(f.resultado().cambio, 20);

    // Typed as a keyboard sends it, with "." for the decimals.
    TFrCobrarTicket t(nullptr, datos(30));
    activa(t);
    // The keys are typed one character at a time: 52.5 handed over on 30 gives 22.5 change.
    QTest::keyClicks(t.FNEEntregado, QStringLiteral("52.5"));
    QTest::keyClick(t.FNEEntregado, Qt::Key_F10);
    EXPECT_DOUBLE_EQ(t.resultado().entregado, 52.5);
    EXPECT_DOUBLE_EQ(t.resultado().cambio, 22.5);

    // A partial payment without its method is taken back and the dialog stays for a new look.
    TFrCobrarTicket g(nullptr, datos(30));
    g.setResult(-1);
    activa(g);
    g.FNEPagoParcial->setValue(10);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Debe selecionar una forma de pago para el pago parcial"));
    // The action is triggered directly. The missing method is warned about, the partial payment is
    // reset to 0 and the result stays at -1.
    g.AcTicketContado1->trigger();
    EXPECT_EQ(g.result(), -1);
    EXPECT_DOUBLE_EQ(g.resultado().pagoParcial, 0);
    g.close();
}

// A cash method that proposes nothing: "Entregado" left empty or at zero is the exact amount, a
// typed amount that falls short is refused, one above gives change.
TEST_F(CobroTest, NothingHandedOverIsTheExactAmountAndOnlyAShortAmountIsRefused)
{
    // Only in this test, cash proposes nothing, so the amount handed over is whatever is typed.
    sql(QStringLiteral("UPDATE TFORMAPAGO SET SUGERIRENTREGADO = 0 WHERE CODIGO = 1"));
    const struct {
        const char *caso;
        double total;
        const char *tecleado;
        bool cobra;
        double entregado, cambio;
    } casos[] = {
        {"nothing typed", 30, "", true, 30, 0},
        {"zero typed", 30, "0", true, 30, 0},
        {"short", 30, "20", false, 20, -10},
        {"more, with change", 30, "50", true, 50, 20},
        {"a refund, nothing typed", -20, "", true, -20, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        TFrCobrarTicket f(nullptr, datos(c.total, 1, 0));
        f.setResult(-1);
        activa(f);
        ASSERT_EQ(QApplication::focusWidget(), f.FNEEntregado);
        QTest::keyClicks(f.FNEEntregado, QString::fromLatin1(c.tecleado));
        if (!c.cobra)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("no cubre el importe a pagar"));
        QTest::keyClick(f.FNEEntregado, Qt::Key_F10);
        EXPECT_EQ(f.result(), c.cobra ? int(QDialog::Accepted) : -1);
        EXPECT_DOUBLE_EQ(f.resultado().entregado, c.entregado);
        EXPECT_DOUBLE_EQ(f.resultado().cambio, c.cambio);
        EXPECT_EQ(dialogos->pending(), 0);
        f.close();
    }
}

// The touch keypad widens the dialog from 360 to 650. When the post code setting is on, the post
// code field is shown and takes the focus first.
TEST_F(CobroTest, TouchKeypadAndPostCodeFollowTheSettings)
{
    const struct {
        bool tactil, cpostal;
        int ancho;
    } casos[] = {{false, false, 360}, {true, false, 650}, {false, true, 360}, {true, true, 650}};
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.tactil << " " << c.cpostal);
        config->TPVTactil.SetValor(c.tactil);
        config->cpostalTPV.SetValor(c.cpostal);
        TDatosCobro d = datos(10, 1, 10);
        TFrCobrarTicket f(nullptr, d);
        activa(f);
        EXPECT_EQ(f.PTecladoNumerico->isVisible(), c.tactil);
        EXPECT_EQ(f.width(), c.ancho);
        EXPECT_EQ(f.NECPostal->isVisible(), c.cpostal);
        // The cast gives both branches of ?: the same type.
        EXPECT_EQ(QApplication::focusWidget(), c.cpostal ? static_cast<QWidget *>(f.NECPostal) : f.FNEEntregado);
        if (c.tactil) {
            // The keypad types into the amount that has the focus and never takes it.
            f.FNEEntregado->setFocus();
            // With the 10 already there selected, the keypad's "2" replaces it and "0" is
            // appended, so the field ends at 20 rather than 1020.
            f.FNEEntregado->selectAll();
            for (const char *k : {"2", "0"})
                for (QAbstractButton *b : f.PTecladoNumerico->findChildren<QAbstractButton *>())
                    if (b->text() == QLatin1String(k))
                        b->click();
            EXPECT_DOUBLE_EQ(f.FNEEntregado->Value(), 20);
            EXPECT_EQ(QApplication::focusWidget(), f.FNEEntregado);
        }
        if (c.cpostal) {
            f.NECPostal->setValue(20100);
            // resultado() reads the post code back from NECPostal.
            EXPECT_EQ(f.resultado().cPostal, 20100);
        }
        f.close();
    }
}

// Rejected: d keeps the values it had before. Accepted: card pays 10 of 30, leaving 20 due, so 50
// handed over gives 30 change, and AcTarjeta2 sets kind 2.
TEST_F(CobroTest, TheHookHandsValuesBackOnlyOnOk)
{
    RegistrarMostrador();
    // RegistrarMostrador must have installed the hook, or the call further down would go through
    // an empty function.
    ASSERT_TRUE(bool(PedirCobroTicket()));
    // The ticket being charged, in edit as the ticket form holds it.
    situa(1);
    // The ticket stays in edit for both rounds and is cancelled at the end, so its row is never
    // changed.
    dm->TTicket.edit();
    const TDatosCobro antes = datos(30, 1, 30);

    for (int resultado : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        SCOPED_TRACE(resultado);
        // The lambda stands in for the modal run of a dialog of class TFrCobrarTicket, and its
        // return value is what that run returns.
        dialogos->answerDialog(
            [&](QDialog &d) {
                auto &f = static_cast<TFrCobrarTicket &>(d);
                elige(f.dblcbformapago, 1);
                elige(f.DBLCPAgoParcial, 2);
                f.FNEPagoParcial->setValue(10);
                f.FNEEntregado->setValue(50);
                f.CBFormato2->setChecked(true);
                if (resultado == QDialog::Accepted)
                    f.AcTarjeta2->trigger();
                else
                    f.AcCancelarCobro->trigger();
                return f.result();
            },
            QStringLiteral("TFrCobrarTicket"));
        TDatosCobro d = antes;
        // The hook returns true only when the dialog was accepted.
        EXPECT_EQ(PedirCobroTicket()(nullptr, d), resultado == QDialog::Accepted);
        if (resultado == QDialog::Rejected) {
            EXPECT_EQ(d.cFormaPagoParcial, 0);
            EXPECT_DOUBLE_EQ(d.pagoParcial, 0);
            EXPECT_DOUBLE_EQ(d.entregado, 30);
            EXPECT_FALSE(d.formato2);
        } else {
            EXPECT_EQ(d.cFormaPago, 1);
            EXPECT_EQ(d.cFormaPagoParcial, 2);
            EXPECT_DOUBLE_EQ(d.pagoParcial, 10);
            EXPECT_DOUBLE_EQ(d.entregado, 50);
            EXPECT_DOUBLE_EQ(d.cambio, 30);
            EXPECT_TRUE(d.formato2);
            EXPECT_EQ(d.formapagoseleccionado, 2);
        }
        // The dialog never writes into the ticket: applying the values is the ticket's own step.
        EXPECT_EQ(dm->TTicket[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
        EXPECT_TRUE(dm->TTicket[QStringLiteral("C_FORMAPAGOPARCIAL")].isNull());
    }
    dm->TTicket.cancel();
}

TEST_F(CobroTest, VoucherIsPrintedWithTheAmountAsked)
{
    // The configuration and data roots go under the temporary folder. The global is set so that
    // printing finds iVale.txt under DirIni.
    TConstantes constantes{QStringLiteral("QV40Zev/")};
    constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
    constantes.setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
    QDir().mkpath(constantes.DirIni());
    QDir().mkpath(constantes.DirDatosUsuario());
    TConstantes::SetGlobal(&constantes);
    dirIni = constantes.DirIni();
    // The printer fills the placeholder in this template with the voucher amount.
    escribe(QStringLiteral("iVale.txt"), "VALE <#VALEIMPRIMIR>\r\n");
    const QString sumidero = tmp.filePath(QStringLiteral("impresora.prn"));
    // Printing goes to a port, and that port is the file path below.
    config->PrintPuerto.SetValor(true);
    config->setPrinterPort(sumidero);

    // Handing over 42.5 on a 30 ticket leaves 12.5 change, which is the voucher amount proposed.
    TFrCobrarTicket f(nullptr, datos(30, 1, 42.5));
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &c = static_cast<TFrInsertaCantidad &>(d);
            EXPECT_EQ(c.LEtiqueta->text(), QStringLiteral("Introduzca el valor a imprimir en el vale:"));
            EXPECT_DOUBLE_EQ(c.NECantidad->Value(), 12.5);   // the change proposed
            EXPECT_EQ(c.AvisaCantidad, 999);
            // The 12 typed replaces the proposed 12.5. It is the amount printed and the one stored
            // in importeVale.
            c.NECantidad->setValue(12);
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFrInsertaCantidad"));
    f.AcImprimirVALE->trigger();
    EXPECT_DOUBLE_EQ(dm->importeVale, 12);
    QFile papel(sumidero);
    ASSERT_TRUE(papel.open(QIODevice::ReadOnly));
    // The file must begin with a fixed three-byte prefix followed by the filled template.
    EXPECT_TRUE(papel.readAll().startsWith(QByteArray("\x1Bt\x10", 3) + "VALE 12")) << qPrintable(sumidero);
    papel.close();
    // Removing the file lets the second part check that a cancelled amount creates nothing.
    papel.remove();

    // A cancelled amount prints nothing.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFrInsertaCantidad"));
    f.AcImprimirVALE->trigger();
    EXPECT_FALSE(QFile::exists(sumidero));
    TConstantes::SetGlobal(nullptr);
}

// The keypad and the post code field are switched on so that all of their captions are shown and
// checked. The voucher prompt belongs to TFrInsertaCantidad, which opens only on demand, so it is
// checked on its own.
TEST_F(CobroTest, EveryCaptionHasItsBasqueRow)
{
    config->TPVTactil.SetValor(true);
    config->cpostalTPV.SetValor(true);
    TFrCobrarTicket f(nullptr, datos(10));
    f.show();
    EXPECT_TRUE(captionsSinFila(f).isEmpty()) << qPrintable(captionsSinFila(f).join(QStringLiteral(" | ")));
    EXPECT_TRUE(TIdioma(QStringLiteral("EUS")).TieneEtiqueta(QStringLiteral("Introduzca el valor a imprimir en el vale:")));
    f.close();
}

} // namespace
