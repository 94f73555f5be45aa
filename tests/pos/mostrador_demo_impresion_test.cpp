// What the demo's till prints: the X window and its slip, the printer's code page, sizes and the
// ticket a return corrects.
#include "mostrador_demo.h"

namespace {

// The X window before anything is counted shows no counted cash and no difference, as the X slip
// prints them; typed there, both show.
TEST_F(MostradorDemo, TheXWindowLeavesTheCountBlankUntilCounted)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        QString finalAntes, descuadreAntes, teorico;
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            finalAntes = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBETOTALFINALCAJA"))->text();
            descuadreAntes = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBEDescuadreCalc"))->text();
            teorico = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBESaldoTeoricoCalc"))->text();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
        EXPECT_EQ(finalAntes, QString());
        EXPECT_EQ(descuadreAntes, QString());
        EXPECT_FALSE(teorico.isEmpty());
    });
}

// The mid-day X slip: a partial reading, each payment once, amounts with their two decimals.
TEST_F(MostradorDemo, TheXSlipIsAPartialReading)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM, kCamisetaL}, "AcTarjeta2"), 0);
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            qvtest::pulsaEn(d, QStringLiteral("AcImprimir"));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
    });
    const QString x = impreso(QStringLiteral("iCierre.txt"));
    ASSERT_FALSE(x.isEmpty());
    EXPECT_TRUE(x.contains(QStringLiteral("LECTURA PARCIAL (X)"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("CIERRE DE CAJA"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("Otras ventas"))) << qPrintable(x);
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Tarjeta: +28,00\n")))) << qPrintable(x);
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Ventas: +42,00\n")))) << qPrintable(x);
    // No amount with one decimal.
    EXPECT_FALSE(x.contains(QRegularExpression(QStringLiteral("\\d,\\d(\\D|$)")))) << qPrintable(x);
    // Nothing counted yet: no counted figure, no difference.
    EXPECT_FALSE(x.contains(QStringLiteral("Contado final"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("Diferencia"))) << qPrintable(x);
}

// Once the cash in the drawer is typed in the X window, its printout states it and the difference.
TEST_F(MostradorDemo, TheXSlipStatesTheCashOnceCounted)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            auto *contado = d.findChild<QLineEdit *>(QStringLiteral("DBETOTALFINALCAJA"));
            EXPECT_TRUE(contado);
            if (contado) {
                contado->setFocus();
                contado->selectAll();
                QTest::keyClicks(contado, QStringLiteral("50"));
                QTest::keyClick(contado, Qt::Key_Tab);
            }
            qvtest::pulsaEn(d, QStringLiteral("AcImprimir"));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
    });
    const QString x = impreso(QStringLiteral("iCierre.txt"));
    EXPECT_TRUE(x.contains(QStringLiteral("LECTURA PARCIAL (X)"))) << qPrintable(x);
    // The difference is the counted cash less the balance the same slip states.
    const QRegularExpressionMatch saldo = QRegularExpression(QStringLiteral("Saldo en caja: +(-?\\d+),(\\d\\d)\n")).match(x);
    ASSERT_TRUE(saldo.hasMatch()) << qPrintable(x);
    const int centimos = 5000 - (saldo.captured(1).toInt() * 100 + (saldo.captured(1).startsWith(u'-') ? -1 : 1) * saldo.captured(2).toInt());
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Contado final: +50,00\n")))) << qPrintable(x);
    const QString diferencia = QStringLiteral("%1%2,%3").arg(centimos < 0 ? QStringLiteral("-") : QString())
                                   .arg(std::abs(centimos) / 100).arg(std::abs(centimos) % 100, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Diferencia: +%1\n").arg(diferencia))))
        << qPrintable(diferencia) << "\n" << qPrintable(x);
}

// The ticket printer is sent the printout in the code page it is told to use: "Ñ", accents and "€"
// as their CP1252 bytes, after the selection command of the printer code file (as shipped, ESC t 16;
// the shop's printer's own; none), never as UTF-8.
TEST_F(MostradorDemo, TheTicketPrinterGetsTheBytesOfItsCodePage)
{
    db().executeSql(QStringLiteral("UPDATE TCOLOR SET DESCRIPCION = 'AÑIL ÁÉÍÓÚ ü €'"));
    const QString papel = QDir(carpetaDemo()).filePath(QStringLiteral("papel.prn"));
    const QString ecp = TConstantes::Global()->DirIni() + QStringLiteral("ECP.ini");
    ASSERT_TRUE(QFileInfo::exists(ecp)) << qPrintable(ecp);
    const struct {
        const char *nombre;
        const char *valor;   // IPAGINACODIGOS (null: as shipped)
        QByteArray seleccion;
    } casos[] = {
        {"as shipped", nullptr, QByteArray("\x1Bt\x10", 3)},
        {"the printer's own number", "27;116;19", QByteArray("\x1Bt\x13", 3)},
        {"a printer that needs none", "0", QByteArray()},
    };
    const QByteArray color = "Color: A\xD1IL \xC1\xC9\xCD\xD3\xDA \xFC \x80";
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            if (c.valor) {
                IniFile ini(ecp);
                ASSERT_TRUE(ini.WriteString(QStringLiteral("ECP"), QStringLiteral("IPAGINACODIGOS"), QString::fromLatin1(c.valor)));
            }
            QFile::remove(papel);
            config().setPrinterPort(papel);
            ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
            QFile f(papel);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(usuario().visto.avisos.join(u'\n'));
            const QByteArray bytes = f.readAll();
            // First the selection, again after the template's printer reset (ESC @), then the text.
            EXPECT_TRUE(bytes.startsWith(c.seleccion + QByteArray("\x1B@", 2) + c.seleccion)) << bytes.left(40).toHex(' ').constData();
            EXPECT_TRUE(bytes.contains(color)) << bytes.constData();
            // No UTF-8 in the text (what follows is the QR's image).
            const QByteArray texto = bytes.left(bytes.indexOf(QByteArray("\x1Dv0", 3)));
            EXPECT_FALSE(texto.contains("\xC3") || texto.contains("\xE2\x82\xAC")) << texto.constData();
        }
    });
}

// What the till prints names every size of a line with its quantity; a return's slip says it is a
// return and names the ticket it corrects as the return's TicketBAI record does.
TEST_F(MostradorDemo, PrintoutsNameEverySizeAndTheTicketAReturnCorrects)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, kCamisetaL});
        ASSERT_GT(venta, 0);
        const QString ticket = impreso(QStringLiteral("iTicket.txt"));
        EXPECT_TRUE(ticket.contains(QRegularExpression(QStringLiteral("\nTalla: 1xM, 1xL *\n")))) << qPrintable(ticket);
        EXPECT_FALSE(ticket.contains(QStringLiteral("RECTIFICATIVO"))) << qPrintable(ticket);

        cobraCon("AcTicketContado1");
        int abono = 0;
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            abono = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            return f.result();
        });
        ASSERT_GT(abono, 0) << qPrintable(usuario().visto.avisos.join(u'\n'));
        const QString slip = impreso(QStringLiteral("iTicket.txt"));
        EXPECT_TRUE(slip.contains(QRegularExpression(QStringLiteral("\nTICKET RECTIFICATIVO \\(ABONO\\) *\n")))) << qPrintable(slip);
        EXPECT_TRUE(slip.contains(QRegularExpression(QStringLiteral("\nTalla: -1xM, -1xL *\n")))) << qPrintable(slip);
        const QString xml = QString::fromUtf8(
            TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {abono})));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<IDFacturaRectificadaSustituida>\\s*<SerieFactura>([^<]+)</SerieFactura>\\s*"
                                              "<NumFactura>(\\d+)</NumFactura>\\s*<FechaExpedicionFactura>(\\d\\d)-(\\d\\d)-(\\d{4})<"))
                .match(xml);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(xml.left(1500));
        const QString rectifica = QStringLiteral("\nRectifica: %1 %2  %3/%4/%5\n")
                                      .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5));
        EXPECT_TRUE(slip.contains(rectifica)) << qPrintable(rectifica) << "\n" << qPrintable(slip);
    });
}

} // namespace
