#include "core/TFnpNumericEdit.h"

#include "core/UtilRedondeo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <cmath>

TFnpNumericEdit::TFnpNumericEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Tells the windows' key filter that "." here means the decimal separator.
    setProperty("numerico", true);
    resize(73, sizeHint().height());
    connect(this, &QLineEdit::textChanged, this, &TFnpNumericEdit::onTextChanged);
    ++m_detached;
    QLineEdit::setText(format(0));
    --m_detached;
}

QChar TFnpNumericEdit::decimalSeparator() const
{
    const QString s = locale().decimalPoint();
    return s.isEmpty() ? QLatin1Char(',') : s.at(0);
}

QString TFnpNumericEdit::FormatMask() const
{
    return m_decimals > 0 ? QStringLiteral("0.") + QString(m_decimals, QLatin1Char('0')) : QStringLiteral("0");
}

QString TFnpNumericEdit::format(double v) const
{
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Half away from zero on the value corrected for binary error, as the money rules ask.
    const double r = UtilRedondeo::escaladoRedondeado(v, m_decimals) / std::pow(10.0, m_decimals);
    QString s = loc.toString(r, 'f', m_decimals);
    bool allZero = true;
    for (const QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (allZero && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

void TFnpNumericEdit::onTextChanged()
{
    if (!m_detached)
        emit changed();
    const double v = Value();
    if (m_min <= v && v <= m_max)
        emit validChange();
}

void TFnpNumericEdit::put(const QString &t, int caret)
{
    if (t != text())
        QLineEdit::setText(t);
    setCursorPosition(qBound(0, caret, int(t.size())));
}

void TFnpNumericEdit::setDecimals(int d)
{
    const double v = Value();
    m_decimals = qBound(0, d, 9);
    ++m_detached;
    QLineEdit::setText(format(v));
    --m_detached;
}

double TFnpNumericEdit::Value() const
{
    bool ok = false;
    const double v = locale().toDouble(text(), &ok);
    return ok ? v : 0.0;
}

void TFnpNumericEdit::setValue(double v)
{
    const QString s = format(v);
    if (s != text())
        QLineEdit::setText(s);
}

void TFnpNumericEdit::setAsFloat(double v)
{
    QLineEdit::setText(format(v));
}

int TFnpNumericEdit::AsInteger() const
{
    return int(std::trunc(Value()));
}

void TFnpNumericEdit::setAsInteger(int v)
{
    QLineEdit::setText(format(v));
}

double TFnpNumericEdit::AsCurrency() const
{
    return std::round(Value() * 10000.0) / 10000.0;
}

void TFnpNumericEdit::setAsCurrency(double v)
{
    QLineEdit::setText(format(v));
}

// Removes the character at 1-based position p the way the control keeps its layout.
void TFnpNumericEdit::borraCaracter(int p, bool isDelete)
{
    QString t = text();
    const int L = int(t.size());
    const int D = m_decimals;
    if (p <= 0 || p > L)
        return;
    const bool neg = t.startsWith(QLatin1Char('-'));
    if (D > 0) {
        const int intDigits = L - D - 1 - (neg ? 1 : 0);
        if (p > L - D) {
            t.remove(p - 1, 1);
            t.append(QLatin1Char('0'));
            put(t, p - 1);
        } else if (p == L - D) {
            setCursorPosition(isDelete ? L - D : L - D - 1);
        } else if (intDigits == 1 && p == (neg ? 2 : 1)) {
            t[p - 1] = QLatin1Char('0');
            put(t, 1);
        } else {
            t.remove(p - 1, 1);
            put(t, p - 1);
        }
        return;
    }
    if (neg && L == 2 && p == 2) {
        put(QStringLiteral("-0"), 1);
    } else if (!neg && L == 1) {
        put(QStringLiteral("0"), 1);
    } else {
        t.remove(p - 1, 1);
        if (t.isEmpty())
            t = QStringLiteral("0");
        put(t, p - 1);
    }
}

void TFnpNumericEdit::borraSeleccion()
{
    ++m_detached;
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int n = int(selectedText().size());
        deselect();
        setCursorPosition(start + n);
        for (int i = 0; i < n; ++i)
            borraCaracter(cursorPosition(), false);
    }
    --m_detached;
}

bool TFnpNumericEdit::admite(QChar c) const
{
    if (c.isDigit() && c.unicode() < 128)
        return true;
    if (c == QLatin1Char('-'))
        return m_min < 0;
    return c == decimalSeparator() && m_decimals > 0;
}

void TFnpNumericEdit::typeChar(QChar c)
{
    if (isReadOnly())
        return;
    const QChar sep = decimalSeparator();
    const int D = m_decimals;
    const bool backspace = c == QChar(8);
    // A character that is no part of a number changes nothing: the amount typed (or selected to be
    // replaced) stays as it was.
    if (!backspace && !admite(c))
        return;
    bool selectionDeleted = false;
    if (c == sep) {
        const int caret = cursorPosition();
        deselect();
        setCursorPosition(caret);
    } else if (hasSelectedText()) {
        borraSeleccion();
        selectionDeleted = true;
    }
    if (!(c.isDigit() && c.unicode() < 128) && !backspace && c != QLatin1Char('-') && c != sep)
        return;
    int caret = cursorPosition();
    if (c == QLatin1Char('0') && caret == 0)
        return;
    if (c == sep && D == 0)
        return;
    if (c == QLatin1Char('-')) {
        if (m_min < 0) {
            QString t = text();
            if (t.startsWith(QLatin1Char('-')))
                put(t.mid(1), caret - 1);
            else
                put(QLatin1Char('-') + t, caret + 1);
        }
        return;
    }
    QString t = text();
    const int L = int(t.size());
    // A zero shown is replaced by the digits typed, even with the caret at its end.
    if (D > 0 && !backspace && c != sep && caret == L && Value() == 0.0 && !negative()) {
        caret = 0;
        setCursorPosition(0);
    }
    if (D > 0 && !backspace && c != sep && caret == L)
        return;
    if (c == sep) {
        setCursorPosition(L - D);
        return;
    }
    if (negative() && caret == 0) {
        caret = 1;
        setCursorPosition(1);
    }
    if (backspace) {
        // A selection removed above was the whole effect of the key.
        if (!selectionDeleted)
            borraCaracter(caret, false);
        return;
    }
    const bool neg = negative();
    if (D > 0) {
        if (caret <= 2 && neg && L > 1 && t.at(1) == QLatin1Char('0')) {
            put(QLatin1Char('-') + c + t.mid(2), 2);
        } else if (caret <= 1 && t.at(0) == QLatin1Char('0')) {
            t[0] = c;
            put(t, 1);
        } else if (caret <= L - D - 1) {
            t.insert(caret, c);
            put(t, caret + 1);
        } else {
            t[caret] = c;
            put(t, caret + 1);
        }
        return;
    }
    if (t == QLatin1String("-0")) {
        put(QLatin1Char('-') + c, 2);
    } else if (t == QLatin1String("0") && caret <= 1) {
        put(QString(c), 1);
    } else {
        t.insert(caret, c);
        put(t, caret + 1);
    }
}

void TFnpNumericEdit::pressDelete()
{
    if (isReadOnly())
        return;
    if (hasSelectedText()) {
        borraSeleccion();
        emit changed();
        return;
    }
    borraCaracter(cursorPosition() + 1, true);
}

void TFnpNumericEdit::cutNumber()
{
    if (!hasSelectedText())
        return;
    QApplication::clipboard()->setText(selectedText());
    if (!isReadOnly())
        borraSeleccion();
}

void TFnpNumericEdit::pasteNumber()
{
    pasteText(QApplication::clipboard()->text());
}

void TFnpNumericEdit::pasteText(const QString &raw)
{
    if (isReadOnly())
        return;
    // Each character goes through the key rules, so what is not a digit is simply filtered out.
    borraSeleccion();
    for (const QChar c : raw)
        typeChar(c);
}

void TFnpNumericEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Left to the window, so its default or cancel button acts.
        e->ignore();
        return;
    }
    if (e == QKeySequence::Copy) {
        copy();
        return;
    }
    if (e == QKeySequence::Cut) {
        if (!isReadOnly())
            cutNumber();
        return;
    }
    if (e == QKeySequence::Paste) {
        pasteNumber();
        return;
    }
    if (key == Qt::Key_Backspace) {
        typeChar(QChar(8));
        return;
    }
    if (key == Qt::Key_Delete) {
        pressDelete();
        return;
    }
    // The keypad's decimal key is the separator, whatever the keyboard layout prints on it.
    if ((e->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma)) {
        typeChar(decimalSeparator());
        return;
    }
    const QString txt = e->text();
    if (!txt.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && txt.at(0).isPrint()) {
        for (const QChar c : txt) {
            if (admite(c))
                typeChar(c);
            else if (!isReadOnly())
                emit caracterRechazado(c);
        }
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    // Caret movement and selection only; anything that would change the text is swallowed.
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Up: case Qt::Key_Down:
        QLineEdit::keyPressEvent(e);
        return;
    default:
        if (e == QKeySequence::SelectAll) {
            selectAll();
            return;
        }
        e->ignore();
    }
}

void TFnpNumericEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::MouseFocusReason)
        return;
    if (m_autoSelect)
        selectAll();
    else
        deselect();
}

void TFnpNumericEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    const double v = Value();
    if (m_min != m_max && (v < m_min || v > m_max))
        emit invalidEntry();
}

void TFnpNumericEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QPointer<QMenu> menu = createStandardContextMenu();
    for (QAction *a : menu->actions()) {
        const QString n = a->objectName();
        if (n == QLatin1String("edit-paste") || n == QLatin1String("edit-cut") || n == QLatin1String("edit-delete")
            || n == QLatin1String("edit-undo") || n == QLatin1String("edit-redo")) {
            QObject::disconnect(a, &QAction::triggered, this, nullptr);
            if (n == QLatin1String("edit-paste"))
                connect(a, &QAction::triggered, this, &TFnpNumericEdit::pasteNumber);
            else if (n == QLatin1String("edit-cut"))
                connect(a, &QAction::triggered, this, &TFnpNumericEdit::cutNumber);
            else if (n == QLatin1String("edit-delete"))
                connect(a, &QAction::triggered, this, &TFnpNumericEdit::pressDelete);
            else
                a->setEnabled(false);
        }
    }
    menu->exec(e->globalPos());
    delete menu;
}

void TFnpNumericEdit::inputMethodEvent(QInputMethodEvent *e)
{
    e->ignore();
}
