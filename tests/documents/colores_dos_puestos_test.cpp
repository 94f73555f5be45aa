// A colour added to an article from its card ("Colores"), on the demo reached through a database
// server, while a till on another workstation makes the same stock row:
// neither waits on the other longer than a step, no box shows an error, and the row holds what the
// committed work put in it.
#include "DosPuestos.h"
#include "demo/SesionDemo.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

using qvtest::pulsaEn;

class ColoresDosPuestos : public qvtest::SesionDemoServidor
{
protected:
    static QString incremento(int color, int cantidad)
    {
        return QStringLiteral("EXECUTE PROCEDURE PINCREMENTARSTOCK 'CAM001', 1, %1, %2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0").arg(color).arg(cantidad);
    }

    // The article card of CAM001 opened from the article list, "Colores", where `anade` presses the
    // arrow that adds the first colour CAM001 lacks; then OK (or Cancel).
    qvtest::Visto ficha(const std::function<void(QDialog &)> &anade, bool acepta = true)
    {
        return modificaDesdeLista(
            QStringLiteral("AcArticulos"), QStringLiteral("TFRCDatosArticulo"), QStringLiteral("CODIGO"), QStringLiteral("CAM001"),
            [&](QDialog &d) { enSubventana(d, QStringLiteral("BTColores"), QStringLiteral("TFrAnadirColores"), anade); }, acepta);
    }

    // The colour "+ Colores" adds next: the lowest CAM001 has in no warehouse.
    int siguienteColor()
    {
        return comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TCOLOR WHERE CODIGO NOT IN "
                                           "(SELECT C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001')"))
            .toInt();
    }

    void compruebaFila(int color, double ta, const qvtest::Visto &v)
    {
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                              "AND C_COLOR = ?"),
                               {color})
                      .toInt(),
                  1)
            << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                              "AND C_COLOR = ?"),
                               {color})
                      .toDouble(),
                  ta);
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_TRUE(v.avisos.filter(QStringLiteral("puesto")).isEmpty()) << qPrintable(v.avisos.join(u'\n'));
    }
};

// The till made the row first and holds it until the arrow's step meets it: the step waits for it,
// then finds the row (the till committed) or makes it (the till rolled back).
TEST_F(ColoresDosPuestos, AColourAddedWhileATillMakesItsRowWaitsAndShowsNoError)
{
    const qint64 puesto = qvtest::adjuntoDe(db());
    for (const bool cajaConfirma : {true, false}) {
        SCOPED_TRACE(cajaConfirma ? "la caja confirma" : "la caja deshace");
        const int color = siguienteColor();
        ASSERT_GT(color, 0);
        const auto caja = otroPuesto();
        Transaction t(*caja);
        const qvtest::Visto v = ficha([&](QDialog &f) {
            const qint64 vistos = qvtest::MiraMotor(*caja).encuentros(puesto);
            t.start();
            qvtest::ejecutaEn(*caja, t, incremento(color, 2));
            // The till ends once the arrow's step has met its row, or has ended without it.
            std::atomic<bool> anadido{false};
            std::thread fin([&] {
                qvtest::MiraMotor(*caja).esperaEncuentros(puesto, vistos, [&] { return anadido.load(); });
                if (cajaConfirma)
                    t.commit();
                else
                    t.rollback();
            });
            pulsaEn(f, QStringLiteral("BTAnadir"));
            anadido = true;
            fin.join();
        });
        compruebaFila(color, cajaConfirma ? 2 : 0, v);
    }
}

// The card made the row first, in the list's transaction: the card holds nothing while the person
// looks at it, so the till's sale ends while the card is still open; the card's OK or Cancel then
// leaves the till's quantity in the row; no error on either side.
TEST_F(ColoresDosPuestos, ATillSellingAColourTheCardJustAddedEndsWhileTheCardIsOpen)
{
    for (const bool fichaAcepta : {true, false}) {
        SCOPED_TRACE(fichaAcepta ? "la ficha acepta" : "la ficha cancela");
        const int color = siguienteColor();
        ASSERT_GT(color, 0);
        const auto caja = otroPuesto();
        QString error;
        std::atomic<bool> vendido{false};
        bool vendidoConLaFichaAbierta = false;
        std::thread venta;
        const qvtest::Visto v = ficha(
            [&](QDialog &f) {
                pulsaEn(f, QStringLiteral("BTAnadir"));
                venta = std::thread([&] {
                    Transaction t(*caja);
                    try {
                        ConflictRetry::Ejecutar(t, [&] { qvtest::ejecutaEn(*caja, t, incremento(color, 3)); });
                    } catch (const std::exception &e) {
                        error = QString::fromUtf8(e.what());
                    }
                    vendido = true;
                });
                // The user looks at the colours; the till is not kept waiting meanwhile.
                // Until the sale ends, sold or refused: a till kept waiting is told by its error.
                QTest::qWaitFor([&] { return vendido.load(); }, 120000);
                vendidoConLaFichaAbierta = vendido;
            },
            fichaAcepta);
        venta.join();
        EXPECT_TRUE(vendidoConLaFichaAbierta);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        compruebaFila(color, 3, v);
    }
}

} // namespace
