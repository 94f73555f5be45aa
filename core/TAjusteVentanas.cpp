#include "core/TAjusteVentanas.h"

#include "core/TIdioma.h"
#include "platform/ui/FechaEdit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QHash>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QBoxLayout>
#include <QTableView>
#include <QTimer>

namespace {
// Room for the window icon and the title bar's buttons.
constexpr int kMargenTitulo = 140;
constexpr const char *kAjustada = "qv_ventanaAjustada";
// The title bar of a window manager that draws its frame outside the window's reach.
constexpr int kBarraTitulo = 30;

// Captions the window's own translation leaves alone because they carry no name (a form row's
// label, a menu's items), outside the inner parts of the toolkit's compound widgets.
void traduceSinNombre(const TIdioma &idioma, QWidget *ventana)
{
    for (QObject *o : ventana->findChildren<QObject *>()) {
        // A button's pop-up menu is titled like the button; as a submenu its title is what shows.
        if (auto *m = qobject_cast<QMenu *>(o))
            m->setTitle(idioma.BuscarDiccionario(m->title()));
        // A link label ("<a href=...>Buscar...</a>"): its visible text.
        if (auto *l = qobject_cast<QLabel *>(o)) {
            static const QRegularExpression enlace(QStringLiteral("^(<a [^>]*>)(.*)(</a>)$"));
            const QRegularExpressionMatch m = enlace.match(l->text());
            if (m.hasMatch()) {
                l->setText(m.captured(1) + idioma.BuscarDiccionario(m.captured(2)) + m.captured(3));
                continue;
            }
        }
        if (!o->objectName().isEmpty()
            || !(qobject_cast<QLabel *>(o) || qobject_cast<QAbstractButton *>(o) || qobject_cast<QGroupBox *>(o)
                 || qobject_cast<QAction *>(o)))
            continue;
        bool interior = false;
        for (QObject *p = o->parent(); p && p != ventana && !interior; p = p->parent())
            interior = qobject_cast<QCalendarWidget *>(p) || qobject_cast<QAbstractSpinBox *>(p);
        if (!interior)
            idioma.DiccionarioComponentes(o);
    }
}

} // namespace

namespace {

// The box layout, under `l`, that holds `w` as one of its items.
QBoxLayout *cajaDe(QLayout *l, QWidget *w)
{
    for (int i = 0; l && i < l->count(); ++i) {
        QLayoutItem *it = l->itemAt(i);
        if (it->widget() == w)
            return qobject_cast<QBoxLayout *>(l);
        if (QBoxLayout *c = cajaDe(it->layout(), w))
            return c;
    }
    return nullptr;
}

} // namespace

bool TAjusteVentanas::ColumnaDeBotonesFija(QWidget *ventana, QLayout *l)
{
    QWidget *panel = ventana->findChild<QAbstractButton *>(QStringLiteral("BBTOk"));
    while (panel && panel->parentWidget() != ventana)
        panel = panel->parentWidget();
    QBoxLayout *fila = panel ? cajaDe(l, panel) : nullptr;
    if (!fila || (fila->direction() != QBoxLayout::LeftToRight && fila->direction() != QBoxLayout::RightToLeft))
        return false;
    bool hecho = false;
    for (int i = 0; i < fila->count(); ++i) {
        QWidget *w = fila->itemAt(i)->widget();
        if (!w || w == panel || qobject_cast<QScrollArea *>(w))
            continue;
        auto *desplazable = new QScrollArea(ventana);
        desplazable->setObjectName(QStringLiteral("qv_desplazable"));
        desplazable->setFrameShape(QFrame::NoFrame);
        desplazable->setWidgetResizable(true);
        delete fila->replaceWidget(w, desplazable);
        desplazable->setWidget(w);
        hecho = true;
    }
    return hecho;
}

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

QSize TAjusteVentanas::Limite()
{
    // The screen the shops use (1366x768), less the desktop's panel and the title bar: a window
    // made for it opens the same on any larger screen.
    return QSize(1366, 768 - 40);
}

void TAjusteVentanas::AjustaAPantalla(QWidget *ventana)
{
    const QSize limite = Limite();
    QLayout *l = ventana->layout();
    if (!l)
        return;
    QSize necesita = ventana->size().expandedTo(l->minimumSize());
    // Rows that wrap (a form's tool buttons) grow taller as the window narrows: measured at the
    // width the window will have.
    if (l->hasHeightForWidth()) {
        const int ancho = std::min(std::max(ventana->width(), l->minimumSize().width()), limite.width());
        necesita.setHeight(std::max(necesita.height(), l->totalHeightForWidth(ancho)));
    }
    if (necesita.height() <= limite.height() && necesita.width() <= limite.width())
        return;
    // A record form's OK and Cancel stand in a column beside its content: only the content scrolls.
    if (ColumnaDeBotonesFija(ventana, l)) {
        ventana->setMinimumSize(0, 0);
        ventana->resize(std::min(necesita.width(), limite.width()), std::min(necesita.height(), limite.height()));
        return;
    }
    // The window's content scrolls; a closing row of buttons stays below it, always in sight.
    QLayoutItem *botones = nullptr;
    auto *caja = qobject_cast<QBoxLayout *>(l);
    if (caja && caja->direction() == QBoxLayout::TopToBottom && caja->count() > 1) {
        QLayoutItem *ultimo = caja->itemAt(caja->count() - 1);
        QWidget *w = ultimo->widget();
        bool conBotones = w && (qobject_cast<QAbstractButton *>(w) || !w->findChildren<QAbstractButton *>().isEmpty());
        if (QLayout *fila = ultimo->layout())
            for (int i = 0; i < fila->count() && !conBotones; ++i)
                conBotones = fila->itemAt(i)->widget() && qobject_cast<QAbstractButton *>(fila->itemAt(i)->widget());
        if (conBotones)
            botones = caja->takeAt(caja->count() - 1);
    }
    auto *contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("qv_contenido"));
    contenido->setLayout(l);   // takes the layout and reparents its widgets
    auto *desplazable = new QScrollArea(ventana);
    desplazable->setObjectName(QStringLiteral("qv_desplazable"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    desplazable->setWidget(contenido);
    auto *nuevo = new QVBoxLayout(ventana);
    nuevo->setContentsMargins(0, 0, 0, 0);
    nuevo->addWidget(desplazable, 1);
    if (botones) {
        if (QWidget *w = botones->widget()) {
            nuevo->addWidget(w);
            delete botones;
        } else if (QLayout *fila = botones->layout()) {
            nuevo->addLayout(fila);   // the item is the layout itself
        }
    }
    ventana->setMinimumSize(0, 0);
    ventana->resize(std::min(necesita.width(), limite.width()), std::min(necesita.height(), limite.height()));
}

void TAjusteVentanas::Encuadra(QWidget *ventana)
{
    const QScreen *s = ventana->screen();
    if (!s)
        return;
    const QRect libre = s->availableGeometry();
    QRect marco = ventana->frameGeometry();
    // Placed for its size before the fitting made it smaller, or by a platform whose frame holds
    // no title bar: the title bar would stand above the screen.
    marco.setTop(std::min(marco.top(), ventana->geometry().top() - kBarraTitulo));
    QPoint desplaza;
    if (marco.bottom() > libre.bottom())
        desplaza.ry() = libre.bottom() - marco.bottom();
    if (marco.top() + desplaza.y() < libre.top())
        desplaza.ry() = libre.top() - marco.top();
    if (marco.right() > libre.right())
        desplaza.rx() = libre.right() - marco.right();
    if (marco.left() + desplaza.x() < libre.left())
        desplaza.rx() = libre.left() - marco.left();
    if (!desplaza.isNull())
        ventana->move(ventana->pos() + desplaza);
}

bool TAjusteVentanas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    // A date's calendar opening: its months and days in the workstation's language.
    if (w->isWindow() && (w->windowFlags() & Qt::Popup) == Qt::Popup) {
        for (QCalendarWidget *c : w->findChildren<QCalendarWidget *>())
            FechaEdit::PreparaCalendario(*c);
        return false;
    }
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
    } else {
        // Every other window: captions instead of column names, then the whole window in the
        // workstation's language, whether or not the window translates itself.
        if (idioma.VerificaIdioma()) {
            idioma.DiccionarioFormlario(w);
            traduceSinNombre(idioma, w);
        }
        // Grids are often opened by the window's own show: their columns once the show is done
        // (a column shown by its bare name gets its caption from the grid's model itself).
        QTimer::singleShot(0, w, [w] { TIdioma::instancia().DiccionarioDBGrid(w->findChildren<QTableView *>()); });
    }
    AjustaAPantalla(w);
    AjustaAncho(w);
    Encuadra(w);
    // A window's own show may still add to it (the lines grid of a document once it has lines, a
    // title's font): measured again once the show is done.
    QTimer::singleShot(0, w, [w] {
        AjustaAPantalla(w);
        Encuadra(w);
    });
    return false;
}
