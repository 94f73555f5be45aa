#include "platform/ui/KeyFilter.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {
KeyFilter::CalculatorHandler &globalHandler()
{
    static KeyFilter::CalculatorHandler h;
    return h;
}

template <typename T>
T *ancestor(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *t = qobject_cast<T *>(p))
            return t;
    return nullptr;
}

const char *const kRejillaLineas = "qvRejillaLineas";

// Shown, or to be shown with the window: a widget the window's fitting has just moved (shown by
// the toolkit at the next turn of the event loop) counts; one hidden on purpose (another tab's
// page, a control the form hides) does not.
bool mostrable(QWidget *w, QWidget *ventana)
{
    for (QWidget *p = w; p && p != ventana; p = p->parentWidget())
        if (p->isHidden() && (p->testAttribute(Qt::WA_WState_ExplicitShowHide) || p->isWindow()))
            return false;
    return true;
}

bool tomaFoco(QWidget *w, QWidget *ventana)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && mostrable(w, ventana) && !w->focusProxy();
}

// A control a person fills in: not a push or tool button (a check box or radio button is a
// choice, so it counts), not an edit that takes no text.
bool esCampo(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
    // A tab's title or a label that shows a name is no field.
    if (qobject_cast<QTabBar *>(w) || qobject_cast<QLabel *>(w))
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(w); e && e->isReadOnly() && !ancestor<QComboBox>(w))
        return false;
    if (auto *e = qobject_cast<QPlainTextEdit *>(w); e && e->isReadOnly())
        return false;
    if (auto *e = qobject_cast<QTextEdit *>(w); e && e->isReadOnly())
        return false;
    return true;
}

QWidget *rejillaLineas(QWidget *ventana)
{
    auto *g = qobject_cast<QWidget *>(ventana->property(kRejillaLineas).value<QObject *>());
    if (!g || !tomaFoco(g, ventana))
        return nullptr;
    return g;
}

// Top edge of `w` in its window's coordinates.
int arriba(QWidget *w)
{
    return w->mapTo(w->window(), QPoint(0, 0)).y();
}
} // namespace

QWidget *KeyFilter::enterTarget(QWidget *from)
{
    if (!from)
        return nullptr;
    QWidget *ventana = from->window();
    QWidget *lineas = rejillaLineas(ventana);
    // The header: what lies wholly above the lines grid. Its fields are walked in tab order; the
    // controls below the grid are left for Tab and the mouse, and after the header's last field
    // the lines come.
    auto enCabecera = [&](QWidget *w) {
        return lineas && w != lineas && !lineas->isAncestorOf(w) && arriba(w) + w->height() <= arriba(lineas);
    };
    const bool cabecera = enCabecera(from);
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w == ventana && cabecera)
            return lineas;
        // A memo is reached like any field (Enter then breaks its lines; Tab leaves it), except in a
        // document, where Enter would stay in it and never reach the lines.
        const bool memo = qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
        if (!tomaFoco(w, ventana) || !esCampo(w) || (memo && lineas))
            continue;
        if (!cabecera || enCabecera(w))
            return w;
    }
    return cabecera ? lineas : nullptr;
}

QWidget *KeyFilter::lastHeaderField(QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *lineas = rejillaLineas(window);
    if (!lineas)
        return nullptr;
    // The same walk Enter makes: the last field of it before the lines is where going back lands.
    QWidget *ultimo = nullptr;
    QWidget *primero = firstField(window);
    int pasos = 0;
    for (QWidget *w = primero; w && w != lineas && !lineas->isAncestorOf(w) && pasos < 500; ++pasos) {
        ultimo = w;
        w = enterTarget(w);
        if (w == primero)
            break;
    }
    return ultimo;
}

void KeyFilter::setLinesGrid(QWidget *window, QWidget *grid)
{
    if (window)
        window->setProperty(kRejillaLineas, QVariant::fromValue<QObject *>(grid));
}

void KeyFilter::focusFirstField(QWidget *window, bool alAbrir)
{
    if (!window)
        return;
    // Opening, a grid's cell editor that took the focus on its own is no place to start; later,
    // only a focus on nothing a person fills in is moved.
    if (QWidget *f = window->focusWidget();
        f && f != window && tomaFoco(f, window) && esCampo(f) && !(alAbrir && ancestor<QAbstractItemView>(f)))
        return;
    if (QWidget *w = firstField(window))
        w->setFocus(Qt::OtherFocusReason);
}

QWidget *KeyFilter::firstField(QWidget *window)
{
    if (!window)
        return nullptr;
    // A header field first; a window that has only a grid starts on it.
    QWidget *rejilla = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!window->isAncestorOf(w) || !tomaFoco(w, window) || !esCampo(w))
            continue;
        if (!ancestor<QAbstractItemView>(w))
            return w;
        if (!rejilla)
            rejilla = w;
    }
    return rejilla;
}

KeyFilter *KeyFilter::install(QWidget *window)
{
    return new KeyFilter(window);
}

KeyFilter::KeyFilter(QWidget *window)
    : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

KeyFilter::~KeyFilter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void KeyFilter::setCalculatorHandler(CalculatorHandler handler)
{
    globalHandler() = std::move(handler);
}

KeyFilter::CalculatorHandler KeyFilter::calculatorHandler()
{
    return globalHandler();
}

bool KeyFilter::enterMovesFrom(QWidget *w)
{
    if (!w)
        return false;
    // A control whose Enter runs its own routine (a list's quick filter applies what was typed).
    if (w->property("enterPropio").toBool())
        return false;
    // A check box or a radio button is a field like any other: Enter moves on from it.
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b))
        return false;
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
        return false;
    // A grid, or the cell editor inside one.
    if (ancestor<QAbstractItemView>(w))
        return false;
    if (auto *lc = ancestor<DBLookupCombo>(w); lc && lc->isDroppedDown())
        return false;
    if (auto *cb = ancestor<QComboBox>(w); cb && cb->view() && cb->view()->isVisible())
        return false;
    return true;
}

bool KeyFilter::isNumericControl(QWidget *w)
{
    // A numeric edit of a layer above says so through this property.
    if (w && w->property("numerico").toBool())
        return true;
    if (auto *e = qobject_cast<DBEdit *>(w))
        return e->isNumericField();
    if (auto *g = ancestor<DBGrid>(w)) {
        Field *f = g->selectedField();
        return f && fieldtype::isNumeric(f->dataType());
    }
    return false;
}

bool KeyFilter::eventFilter(QObject *obj, QEvent *event)
{
    // The window made active gives the focus to the first control it can when the one it had is
    // not shown yet: a button then, which one Enter would press. A field takes it instead.
    if (event->type() == QEvent::FocusIn && m_window
        && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
        if (auto *b = qobject_cast<QAbstractButton *>(obj); b && b->window() == m_window && !esCampo(b))
            focusFirstField(m_window, false);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w || w->window() != m_window || w != QApplication::focusWidget())
        return false;
    return handleKey(w, static_cast<QKeyEvent *>(event));
}

bool KeyFilter::handleKey(QWidget *target, QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A focused button that has no Enter of its own (a tool button; a push button that is not
        // the dialog's automatic default) is pressed: left to the window, Enter would press the
        // window's default button instead, which the cashier never chose.
        if (auto *b = qobject_cast<QAbstractButton *>(target); b && !enterMovesFrom(target) && !b->isCheckable()) {
            auto *p = qobject_cast<QPushButton *>(b);
            if (!p || !(p->autoDefault() || p->isDefault())) {
                if (b->isEnabled())
                    b->click();
                return true;
            }
        }
        if (!enterMovesFrom(target))
            return false;
        // The edit hands its value to the field before the focus moves on; a value the field
        // refuses (its reason already shown) keeps the focus, for the user to correct it.
        if (auto *de = qobject_cast<DBEdit *>(target); de && !de->commit())
            return true;
        // With no field after it the focus stays, yet the entry is over as if the edit had been
        // left: whoever stores or recomputes when the edit is finished hears of it.
        if (QWidget *w = enterTarget(target)) {
            w->setFocus(Qt::TabFocusReason);
        } else {
            if (auto *le = qobject_cast<QLineEdit *>(target))
                emit le->editingFinished();
            // A dialog that asks one thing ("enterAcepta") is accepted by Enter on its last field,
            // through its default button, as that button is drawn.
            if (m_window && m_window->property("enterAcepta").toBool())
                for (QPushButton *b : m_window->findChildren<QPushButton *>())
                    if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                        b->click();
                        break;
                    }
        }
        return true;
    }
    if (e->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
        CalculatorHandler h = calculator ? calculator : globalHandler();
        if (!h)
            return false;
        runGuarded([&] { h(target); });
        return true;
    }
    if (e->text() == QLatin1String(".") && QLocale().decimalPoint() == QLatin1String(",") && isNumericControl(target)) {
        QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, e->modifiers(), QStringLiteral(","));
        QApplication::sendEvent(target, &comma);
        return true;
    }
    return false;
}
