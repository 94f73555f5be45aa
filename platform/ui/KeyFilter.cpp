#include "platform/ui/KeyFilter.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
KeyFilter::CalculatorHandler &globalHandler()
{
    static KeyFilter::CalculatorHandler h;
    return h;
}

// The next control in tab order that takes keyboard focus.
void focusNext(QWidget *from)
{
    QWidget *w = from->nextInFocusChain();
    while (w && w != from) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(from->window())
            && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}

template <typename T>
T *ancestor(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *t = qobject_cast<T *>(p))
            return t;
    return nullptr;
}
} // namespace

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
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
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
        if (!enterMovesFrom(target))
            return false;
        // The edit hands its value to the field before the focus moves on.
        if (auto *de = qobject_cast<DBEdit *>(target))
            de->commit();
        focusNext(target);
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
