// The desk and the charge on the demo: the opening cash, a mixed payment, a parked ticket and a
// quantity asked for a scanned size.
#include "mostrador_demo.h"

namespace {

// Opening the desk: the cursor starts on the cash in the drawer, and what is typed there replaces
// the zero shown.
TEST_F(MostradorDemo, OpeningTheDeskTakesTheCashTypedFirst)
{
    enMostrador([&](QDialog &tpv) {
        QString foco;
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [&](QDialog &d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            foco = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            QTest::keyClicks(d.focusWidget(), QStringLiteral("100"));
            static_cast<TFRAbrirCierre &>(d).BBTOk->click();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        EXPECT_EQ(foco, QStringLiteral("DBETOTALINICIALCAJA"));
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TOTALINICIALCAJA FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1")).toDouble(),
                         100);
    });
}

// A mixed payment: the card part typed in the charge dialog leaves the proposed cash at what is
// left to pay, with no change; a cash amount left empty is the exact amount.
TEST_F(MostradorDemo, AMixedPaymentChargesWhatIsLeftWithoutChange)
{
    enMostrador([&](QDialog &tpv) {
        double entregado = -1, cambio = -1;
        usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [&](QDialog &d) {
            auto &c = static_cast<TFrCobrarTicket &>(d);
            d.show();
            // The card as partial method, chosen by its initial (the focus then goes to its
            // amount), then its amount.
            c.DBLCPAgoParcial->setFocus();
            QTest::keyClick(c.DBLCPAgoParcial, Qt::Key_T);
            QTest::keyClicks(d.focusWidget(), QStringLiteral("20"));
            // Charged at once with the cash key: what was typed counts.
            qvtest::pulsaEn(d, QStringLiteral("AcTicketContado1"));
            entregado = c.FNEEntregado->Value();
            cambio = c.FNCambio->Value();
            return d.result();
        });
        int codigo = 0;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            for (const QString &c : {kCamisetaM, kCamisetaL})
                qvtest::escanea(&f, c);
            codigo = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        ASSERT_GT(codigo, 0);
        EXPECT_DOUBLE_EQ(entregado, 8);
        EXPECT_DOUBLE_EQ(cambio, 0);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 20);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 8);
    });
}

// A ticket parked while another is charged takes its number when it is charged, after the other:
// the numbers of the series follow the order of issue and of the TicketBAI chain.
TEST_F(MostradorDemo, AParkedTicketIsNumberedAndChainedWhenItIsCharged)
{
    enMostrador([&](QDialog &tpv) {
        usuario().respondeEntrada(QStringLiteral("Razón o cliente del ticket"), QStringLiteral("abrigo"));
        QString columnaHora;
        usuario().alAbrir(QStringLiteral("TFrAparcados"), [&](QDialog &d) {
            d.show();
            auto *g = qvtest::hijo<DBGrid>(d, QStringLiteral("DBGAparcados"));
            columnaHora = g ? g->model()->headerData(1, Qt::Horizontal).toString() : QString();
            qvtest::pulsaEn(d, QStringLiteral("AcOK"));
            return d.result();
        });
        cobraCon("AcTicketContado1");
        int aparcado = 0, otro = 0;
        QDateTime antes, despues;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            qvtest::escanea(&f, kCamisetaM);
            aparcado = f.Venta().Codigo();
            antes = QDateTime::currentDateTime().addMSecs(-1);
            qvtest::pulsaEn(f, QStringLiteral("AcDejarPendiente"));
            despues = QDateTime::currentDateTime().addMSecs(1);
            EXPECT_EQ(entero(QStringLiteral("SELECT COALESCE(NUMEROTICKET, 0) FROM TTICKET WHERE CODIGO = ?"), {aparcado}), 0);
            qvtest::escanea(&f, kCamisetaL);
            otro = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            qvtest::pulsaEn(f, QStringLiteral("AcRecuperarPendiente"));
            EXPECT_EQ(f.Venta().Codigo(), aparcado);
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrAparcados"));
        ASSERT_GT(aparcado, 0);
        ASSERT_NE(otro, aparcado);
        const int nOtro = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {otro});
        const int nAparcado = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {aparcado});
        EXPECT_GT(nOtro, 0);
        EXPECT_EQ(nAparcado, nOtro + 1);
        // Its record chains to the one charged before it, and was issued after it.
        EXPECT_EQ(entero(QStringLiteral("SELECT ANTERIORNUMEROTBAI FROM TTICKET WHERE CODIGO = ?"), {aparcado}), nOtro);
        EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toString().isEmpty());
        EXPECT_LE(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {otro}).toDateTime(),
                  comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime());
        // The parking moment is kept beside the moment of the sale, and listed among the parked.
        const QDateTime aparcadoA = comprometido(QStringLiteral("SELECT FECHAHORAAPARCADO FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime();
        EXPECT_GE(aparcadoA, antes);
        EXPECT_LE(aparcadoA, despues);
        EXPECT_LE(aparcadoA, comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime());
        EXPECT_EQ(columnaHora, QStringLiteral("Aparcado"));
    });
}

// An article that asks its quantity: the quantity typed for a scanned size is the line's, stored
// and charged.
TEST_F(MostradorDemo, TheQuantityAskedForAScannedSizeIsStoredAndCharged)
{
    {
        const auto otra = otroPuesto();
        Transaction tx(*otra);
        tx.start();
        otra->executeSql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1 WHERE CODIGO = 'CAM001'"));
        tx.commit();
    }
    enMostrador([&](QDialog &tpv) {
        QString pregunta;
        usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [&](QDialog &d) {
            d.show();
            pregunta = d.findChild<QLabel *>(QStringLiteral("LEtiqueta"))->text();
            QTest::keyClicks(d.focusWidget(), QStringLiteral("3"));
            qvtest::pulsaEn(d, QStringLiteral("AcAceptar"));
            return d.result();
        });
        const int codigo = vende(tpv, {kCamisetaM});
        usuario().quitar(QStringLiteral("TFrInsertaCantidad"));
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(pregunta, QStringLiteral("Cantidad:"));
        const auto otra = otroPuesto();
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT TB FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT CANTIDAD FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 42);
        EXPECT_GT(otra->selectValue(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    });
}

// A day closed and the next opened by keys alone: Enter on the amount buttons of the closing (reached
// with Tab) opens their amount, never the dialog's "Aceptar"; the amounts typed, each ended with
// Enter, are stored in cents; the next opening proposes what was left in the drawer, and what is
// typed there replaces the proposal.
TEST_F(MostradorDemo, ADayClosedAndOpenedByKeysStoresTheAmountsTyped)
{
    // The amount dialog: typed where it opens, Enter accepts it.
    QStringList importes = {QStringLiteral("100"), QStringLiteral("20,004")};
    usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        if (!importes.isEmpty())
            QTest::keyClicks(d.focusWidget(), importes.takeFirst());
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        return d.result();
    });
    // The opening: the amount typed from where the dialog opens, then Enter.
    const auto abreCon = [&](const QString &importe, QString *propuesta) {
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [&, importe, propuesta](QDialog &d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            if (propuesta)
                *propuesta = qobject_cast<QLineEdit *>(d.focusWidget()) ? qobject_cast<QLineEdit *>(d.focusWidget())->text() : QString();
            QTest::keyClicks(d.focusWidget(), importe);
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            return d.result();
        });
    };
    usuario().consiente(true);
    enMostrador([&](QDialog &tpv) {
        abreCon(QStringLiteral("100"), nullptr);
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        const int cierre = entero(QStringLiteral("SELECT CODIGO FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1"));
        ASSERT_GT(cierre, 0);
        QStringList pulsados;
        usuario().alAbrir(QStringLiteral("TFrCerrarCaja"), [&](QDialog &d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            for (const char *boton : {"SBFinal", "SBRetirado"}) {
                // Back in the closing once the amount's dialog is gone, as its window is again.
                d.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
                for (int i = 0; i < 30 && d.focusWidget() && d.focusWidget()->objectName() != QLatin1String(boton); ++i)
                    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                if (d.focusWidget() && d.focusWidget()->objectName() == QLatin1String(boton)) {
                    pulsados << QString::fromLatin1(boton);
                    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
                    QApplication::processEvents();
                }
                EXPECT_TRUE(d.isVisible()) << boton << ": Enter on the button closed the desk";
            }
            static_cast<TFrCerrarCaja &>(d).BBTOk->click();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        EXPECT_EQ(pulsados, QStringList({QStringLiteral("SBFinal"), QStringLiteral("SBRetirado")}));
        const auto cifra = [&](const char *columna) {
            return comprometido(QStringLiteral("SELECT %1 FROM TCIERRE WHERE CODIGO = ?").arg(QLatin1String(columna)), {cierre}).toDouble();
        };
        EXPECT_EQ(cifra("ABIERTO"), 0);
        EXPECT_EQ(cifra("TOTALFINALCAJA"), 100);
        EXPECT_EQ(cifra("TOTALRETIRADO"), 20);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT ABS(DESCUADRE - ROUND(DESCUADRE, 2)) FROM TCIERRE WHERE CODIGO = ?"), {cierre}).toDouble(), 0);

        // The next day: 80,00 proposed, 75 typed over it.
        QString propuesta;
        abreCon(QStringLiteral("75"), &propuesta);
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        EXPECT_EQ(propuesta, QStringLiteral("80,00"));
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TOTALINICIALCAJA FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1")).toDouble(), 75);
    });
    usuario().consiente(false);
    for (const char *v : {"TFrInsertaCantidad", "TFRAbrirCierre", "TFrCerrarCaja"})
        usuario().quitar(QString::fromLatin1(v));
}

} // namespace
