#include "core/TAjusteVentanas.h"

#include "core/TIdioma.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

namespace {
// Room for the window icon and the title bar's buttons.
constexpr int kMargenTitulo = 140;
constexpr const char *kAjustada = "qv_ventanaAjustada";
} // namespace

int TAjusteVentanas::AnchoTitulo(const QWidget *ventana)
{
    QString titulo = ventana->windowTitle();
    titulo.remove(QStringLiteral("[*]"));
    // The title bar also carries the program's name.
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && titulo != programa)
        titulo += QStringLiteral(" \u2014 ") + programa;
    QFont f = QApplication::font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(titulo) + kMargenTitulo;
}

void TAjusteVentanas::AjustaAncho(QWidget *ventana)
{
    int ancho = AnchoTitulo(ventana);
    if (const QScreen *s = ventana->screen())
        ancho = qMin(ancho, s->availableGeometry().width());
    if (ventana->width() >= ancho || ventana->maximumWidth() < ancho)
        return;
    ventana->setMinimumWidth(ancho);
    ventana->resize(ancho, ventana->height());
}

bool TAjusteVentanas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow() || !qobject_cast<QDialog *>(w) || w->property(kAjustada).toBool())
        return false;
    w->setProperty(kAjustada, true);
    // The boxes the toolkit builds carry no names for the window translation: their buttons and
    // caption are translated here.
    const TIdioma &idioma = TIdioma::instancia();
    if (idioma.VerificaIdioma() && (qobject_cast<QMessageBox *>(w) || qobject_cast<QInputDialog *>(w))) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            b->setText(idioma.traduce(b->text()));
        w->setWindowTitle(idioma.traduce(w->windowTitle()));
    }
    AjustaAncho(w);
    return false;
}
