// The counter on the demo reached through a database server that goes away and comes back, as a
// cashier lives it: the loss told once while the till keeps being used, its state on the till's
// line, the return said once without a key pressed, and a sale stored just before the server went
// told with its number, never printed as ticket 0, and printed again from the tickets list.
#include "demo/SesionDemo.h"

#include "forms/framework/TTFRBrowse.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TLineaConexion.h"
#include "support/FirebirdServer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qvtest::Visto;

// Two sizes of the demo's T-shirt at 14,00 each: M and L.
const QString kCamisetaM = QStringLiteral("8412345000027");
const QString kCamisetaL = QStringLiteral("8412345000034");
const QString kPerdida = QStringLiteral("Se ha perdido la conexión con el servidor de datos");

class MostradorCaida : public qvtest::SesionDemoServidor
{
protected:
    void SetUp() override
    {
        SesionDemoServidor::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [](QDialog &d) {
            qvtest::pulsaEn(d, QStringLiteral("AcTicketContado1"));
            return d.result();
        });
    }

    // The till opened from the main window, a new ticket opened in it with "F10-Tickets", and
    // `enTicket` working in the ticket window. What the user saw.
    Visto enTicket(const std::function<void(QDialog &tpv, TFRDatosTicket &f)> &enTicket)
    {
        usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &tpv) {
            tpv.show();
            QApplication::processEvents();
            usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
                d.show();
                QApplication::processEvents();
                enTicket(tpv, static_cast<TFRDatosTicket &>(d));
                if (d.isVisible())
                    d.reject();
                return d.result();
            });
            qvtest::abreCajaEn(tpv);
            qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
            usuario().quitar(QStringLiteral("TFRDatosTicket"));
            tpv.hide();
            return int(QDialog::Rejected);
        });
        const Visto v = pulsa(QStringLiteral("AcTPV"));
        usuario().quitar(QStringLiteral("TFRPralTPV"));
        return v;
    }

    // The connection line of `w` as the cashier sees it ("" while hidden).
    static QString linea(QWidget &w)
    {
        auto *l = w.findChild<TLineaConexion *>();
        EXPECT_NE(l, nullptr) << qPrintable(w.objectName());
        return l && l->isVisible() ? l->text() : QString();
    }

    // Lets the program run until `hecho` holds, at most `ms`.
    static bool espera(const std::function<bool()> &hecho, int ms) { return QTest::qWaitFor(hecho, ms); }

    int entero(const QString &sql, const QVariantList &p = {}) { return comprometido(sql, p).toInt(); }

    QStringList impresos(const QString &plantilla)
    {
        QStringList r;
        const QDir d(QDir(carpetaDemo()).filePath(QStringLiteral("impresora-tickets")));
        for (const QFileInfo &f : d.entryInfoList({QStringLiteral("*-") + plantilla}, QDir::Files, QDir::Name)) {
            QFile x(f.absoluteFilePath());
            if (x.open(QIODevice::ReadOnly))
                r << QString::fromUtf8(x.readAll());
        }
        return r;
    }
};

// A minute of work at the till with the server gone: the cashier reads of the loss once, in one
// box, whatever he presses; the till's line says since when nothing is stored; when the server
// answers again the till reconnects by itself and says so once, and the sale goes on.
TEST_F(MostradorCaida, ALostServerIsToldOnceShownOnTheLineAndItsReturnSaidOnce)
{
    int codigo = 0;
    QStringList durante, despues;
    enTicket([&](QDialog &tpv, TFRDatosTicket &f) {
        qvtest::escanea(&f, kCamisetaM);
        codigo = f.Venta().Codigo();
        EXPECT_TRUE(linea(f).isEmpty());
        servidor->kill();
        usuario().visto = {};
        // Scans, searches, a recall: every action of the cashier's fails while it is away.
        for (int i = 0; i < 8; ++i) {
            qvtest::escanea(&f, i % 2 ? kCamisetaL : kCamisetaM);
            pausa();
        }
        qvtest::pulsaEn(f, QStringLiteral("AcBuscar"));
        qvtest::pulsaEn(f, QStringLiteral("AcRecuperarPendiente"));
        qvtest::escanea(&f, kCamisetaL);
        qvtest::pulsaEn(f, QStringLiteral("AcBuscar"));
        // The lines look at the connection on their own: both have shown the loss.
        const QString sin = QStringLiteral("Sin conexión con el servidor de datos desde las ");
        espera([&] { return linea(f).startsWith(sin) && linea(tpv).startsWith(sin); }, 120000);
        durante = usuario().visto.avisos;
        EXPECT_TRUE(linea(f).startsWith(QStringLiteral("Sin conexión con el servidor de datos desde las "))) << qPrintable(linea(f));
        EXPECT_TRUE(linea(tpv).startsWith(QStringLiteral("Sin conexión con el servidor de datos desde las "))) << qPrintable(linea(tpv));

        // The server comes back: no key is pressed, the till finds it on its own.
        usuario().visto = {};
        ASSERT_TRUE(servidor->start()) << qPrintable(servidor->reason());
        EXPECT_TRUE(espera([&] { return linea(f).contains(QStringLiteral("recuperada")); }, 120000)) << qPrintable(linea(f));
        EXPECT_TRUE(linea(tpv).startsWith(QStringLiteral("Conexión con el servidor de datos recuperada a las "))) << qPrintable(linea(tpv));
        despues = usuario().visto.avisos;
        // The ticket in hand, written again, sells on.
        qvtest::escanea(&f, kCamisetaL);
        qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
    });
    ASSERT_EQ(durante.size(), 1) << qPrintable(durante.join(u'\n'));
    EXPECT_TRUE(durante.first().contains(kPerdida)) << qPrintable(durante.first());
    EXPECT_TRUE(durante.first().contains(QStringLiteral("la caja vuelve a conectar sola"))) << qPrintable(durante.first());
    EXPECT_TRUE(despues.filter(kPerdida).isEmpty()) << qPrintable(despues.join(u'\n'));
    EXPECT_LE(despues.size(), 1) << qPrintable(despues.join(u'\n'));
    EXPECT_TRUE(despues.filter(QStringLiteral("Sigue sin haber conexión")).isEmpty());
    ASSERT_GT(codigo, 0);
    EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
    EXPECT_EQ(entero(QStringLiteral("SELECT CAST(SUM(CANTIDAD) AS INTEGER) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}), 2);
    EXPECT_TRUE(textosAjenos(Visto{{}, durante + despues}).isEmpty());
}

// The server goes right after the sale is committed: the cashier reads, once, that the sale is
// stored with its number and must be printed again from the tickets list (no ticket is printed
// numbered 0); back, the window leaves without a question and the list prints it with its number.
TEST_F(MostradorCaida, ASaleStoredAsTheServerGoesIsToldWithItsNumberAndPrintedAgainFromTheList)
{
    int codigo = 0;
    QStringList avisos;
    const int tickets = int(impresos(QStringLiteral("iTicket.txt")).size());
    enTicket([&](QDialog &, TFRDatosTicket &f) {
        qvtest::escanea(&f, kCamisetaM);
        codigo = f.Venta().Codigo();
        f.Venta().AlPaso = [&](const char *paso) {
            if (QByteArray(paso) == "confirmado")
                servidor->kill();
        };
        usuario().visto = {};
        qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        f.Venta().AlPaso = nullptr;
        avisos = usuario().visto.avisos;
        ASSERT_TRUE(servidor->start()) << qPrintable(servidor->reason());
        EXPECT_TRUE(espera([&] { return linea(f).contains(QStringLiteral("recuperada")); }, 120000)) << qPrintable(linea(f));
        // Stored: nothing to ask about.
        usuario().visto = {};
        QTest::keyClick(&f, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
    });
    ASSERT_GT(codigo, 0);
    const int numero = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo});
    ASSERT_GT(numero, 0);
    ASSERT_EQ(avisos.size(), 1) << qPrintable(avisos.join(u'\n'));
    EXPECT_TRUE(avisos.first().contains(QStringLiteral("La venta está grabada: ticket A-%1.").arg(numero))) << qPrintable(avisos.first());
    EXPECT_TRUE(avisos.first().contains(kPerdida)) << qPrintable(avisos.first());
    EXPECT_TRUE(avisos.first().contains(QStringLiteral("Repita la impresión desde \"F6-Histórico Tickets\""))) << qPrintable(avisos.first());
    EXPECT_EQ(int(impresos(QStringLiteral("iTicket.txt")).size()), tickets) << "nothing printed from a ticket not read back";
    // One ticket, one code: the next ticket gets a code of its own.
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {codigo}), 1);

    // Printed again from the list, with its number.
    usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &tpv) {
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [&](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            // Modal, as the program opens it: the main window's keys wait behind it.
            d.setModal(true);
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(b.DatasetDatos() && b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo));
            // "F10 -Ticket " is pressed as its caption says: F10 in the list.
            bool esta = false;
            for (QAction *a : b.findChildren<QAction *>())
                if (a->text().trimmed() == QLatin1String("F10 -Ticket")) {
                    esta = true;
                    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::Key_F10));
                }
            EXPECT_TRUE(esta);
            d.activateWindow();
            (void)QTest::qWaitForWindowActive(&d, 1000);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_F10);
            QApplication::processEvents();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcHistTickets"));
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcTPV"));
    const QStringList ahora = impresos(QStringLiteral("iTicket.txt"));
    ASSERT_EQ(int(ahora.size()), tickets + 1);
    EXPECT_TRUE(ahora.last().contains(QStringLiteral("-A %1 ").arg(numero))) << qPrintable(ahora.last());
}

} // namespace
