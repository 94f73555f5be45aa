// Every window the program registers, opened offscreen as the program opens it (all libraries
// registered, logged in as ADMIN on a demo folder): it fits a 1366x768 screen with its buttons inside
// it, and in Basque it shows no caption still in Spanish. Messages of the dictionary are checked
// the same way: a Basque text equal to its Spanish one is a missing translation unless the text is a
// proper name or a code.
#include "data/arranque_fixture.h"

#include "core/TIdioma.h"
#include "data/TFRPral25TPV.h"
#include "data/TRegistroVentanas.h"
#include "pos/RegistroPrograma.h"
#include "support/RotulosVentana.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>

namespace {

// The screen the shops use, less the window's title bar and the desktop's panel.
constexpr int kAncho = 1366;
constexpr int kAlto = 768 - 40;

class VentanasRegistradas : public ArranqueTest
{
protected:
    void SetUp() override
    {
        ArranqueTest::SetUp();
        if (HasFatalFailure())
            return;
        previos = TRegistroVentanas::Nombres();
        RegistrarPrograma();   // what the program registers, so a registry added to it is walked too
        arranque = std::make_unique<TArranque>(opciones);
        ASSERT_TRUE(arranque->Iniciar());
        respondeSeleccion();
        respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
        arranque->Ventana()->show();
        ASSERT_TRUE(TFRPral25TPV::BaseConectada());
    }
    void TearDown() override
    {
        arranque.reset();
        for (const QString &n : TRegistroVentanas::Nombres())
            if (!previos.contains(n))
                TRegistroVentanas::Quitar(n);
        ArranqueTest::TearDown();
    }

    // Each registered window as the program makes it, owned by the main window; `cada` sees it shown.
    void recorre(const std::function<void(const QString &, QDialog &)> &cada)
    {
        int vistas = 0;
        for (const QString &n : TRegistroVentanas::Nombres()) {
            std::unique_ptr<QDialog> w;
            // A window that asks for a password before it opens: the user declines.
            if (n == u"TFRMantenimiento")
                boxes->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFRDialogoPass"));
            try {
                w = TRegistroVentanas::CrearVentana(n, arranque->Ventana());
            } catch (const std::exception &) {
                continue;   // a routine, not a window
            }
            SCOPED_TRACE(n.toStdString());
            w->show();
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            cada(n, *w);
            w->hide();   // freed unclosed: what a window asks on closing is not what this walks
            ++vistas;
        }
        EXPECT_GT(vistas, 0);
    }

    QStringList previos;
    std::unique_ptr<TArranque> arranque;
};

TEST_F(VentanasRegistradas, EveryWindowFitsTheScreenWithItsButtonsVisible)
{
    QStringList grandes, tapados;
    recorre([&](const QString &n, QDialog &w) {
        // A maximised window takes the screen it is on, whatever its size.
        if (w.windowState() & Qt::WindowMaximized)
            return;
        if (w.width() > kAncho || w.height() > kAlto)
            grandes << QStringLiteral("%1 %2x%3").arg(n).arg(w.width()).arg(w.height());
        // Brought to the screen's size, its buttons are still inside it.
        w.resize(std::min(w.width(), kAncho), std::min(w.height(), kAlto));
        QApplication::processEvents();
        const QRect dentro(0, 0, std::min(w.width(), kAncho), std::min(w.height(), kAlto));
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(&w) || b->objectName().startsWith(QLatin1String("qt_")))
                continue;
            bool desplazable = false;   // inside a scroll area it is reached by scrolling
            for (QWidget *p = b->parentWidget(); p && p != &w && !desplazable; p = p->parentWidget())
                desplazable = qobject_cast<QScrollArea *>(p) || qobject_cast<QAbstractScrollArea *>(p);
            if (desplazable)
                continue;
            const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
            if (!dentro.contains(r))
                tapados << QStringLiteral("%1.%2").arg(n, b->objectName());
        }
    });
    EXPECT_TRUE(grandes.isEmpty()) << qPrintable(grandes.join(QStringLiteral(" | ")));
    EXPECT_TRUE(tapados.isEmpty()) << qPrintable(tapados.join(QStringLiteral(" | ")));
}

TEST_F(VentanasRegistradas, NoCaptionStaysInSpanishInBasque)
{
    // Labels whose text is data (the program's version, the database's path), by window.
    const QHash<QString, QSet<QString>> datos{
        {QStringLiteral("TFRAcercaDeQVA"), {QStringLiteral("Version"), QStringLiteral("LDB")}}};
    QHash<QString, QStringList> es;
    recorre([&](const QString &n, QDialog &w) { es.insert(n, RotulosVentana(w, datos.value(n))); });
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    QStringList iguales;
    recorre([&](const QString &n, QDialog &w) {
        const QStringList eu = RotulosVentana(w, datos.value(n));
        for (const QString &c : es.value(n))
            if (eu.contains(c) && !EsNombreOCodigo(c))
                iguales << QStringLiteral("%1: %2").arg(n, c);
    });
    TIdioma::instalar(std::move(previo));
    iguales.removeDuplicates();
    EXPECT_TRUE(iguales.isEmpty()) << iguales.size() << "\n" << qPrintable(iguales.join(u'\n'));
}

TEST_F(VentanasRegistradas, NoMessageOrLabelOfTheDictionaryIsItsSpanishText)
{
    const TIdioma d(QStringLiteral("EUS"));
    QStringList iguales;
    for (const char *paquete : {"label", "msg", "wrn", "rse"}) {
        const TIdioma::Tabla &t = d.tabla(QString::fromLatin1(paquete));
        for (const auto &fila : t.filas) {
            const QString es = fila.value(QStringLiteral("ESP")).trimmed();
            const QString eu = fila.value(QStringLiteral("EUS")).trimmed();
            if (es.isEmpty() || EsNombreOCodigo(es))
                continue;
            if (eu.isEmpty() || eu.compare(es, Qt::CaseInsensitive) == 0)
                iguales << QStringLiteral("%1: %2").arg(QString::fromLatin1(paquete), es);
        }
    }
    EXPECT_TRUE(iguales.isEmpty()) << qPrintable(iguales.join(u'\n'));
}

} // namespace
