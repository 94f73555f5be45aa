/*
 * Builds the keypad from kButtons, with one TCalcButton per entry at fixed pixel positions, and
 * drives the owned TCalculatorEngine. Every click goes through clickButton: EUR and PTS call the
 * engine's button methods, OK and Cancel only emit signals, and every other kind is mapped by
 * keyOf to an engine key. typeChar turns keyboard characters into the same button clicks where a
 * button bears that key. The engine's display changes and beep requests are forwarded as
 * displayChanged and an application beep.
 */
#include "core/TCalculatorPanel.h"

#include <QApplication>
#include <QStyle>

namespace {

// A button's kind, caption, position and width, and an optional text colour name; the height is
// always 22 at creation.
struct ButtonDef {
    TCalcBtnKind kind;
    const char *caption;
    int left, top, width;
    const char *color;
};

// Dialog layout: buttons of 36 x 22 on a panel of 240 x 129.
const ButtonDef kButtons[] = {
    {cbNum0, "0", 47, 104, 36, nullptr}, {cbNum1, "1", 47, 80, 36, nullptr}, {cbNum2, "2", 85, 80, 36, nullptr},
    {cbNum3, "3", 123, 80, 36, nullptr}, {cbNum4, "4", 47, 56, 36, nullptr}, {cbNum5, "5", 85, 56, 36, nullptr},
    {cbNum6, "6", 123, 56, 36, nullptr}, {cbNum7, "7", 47, 32, 36, nullptr}, {cbNum8, "8", 85, 32, 36, nullptr},
    {cbNum9, "9", 123, 32, 36, nullptr},
    {cbSgn, "\u00B1", 85, 104, 36, nullptr}, {cbDcm, "", 123, 104, 36, nullptr},
    {cbDiv, "/", 161, 32, 36, "purple"}, {cbMul, "*", 161, 56, 36, "purple"},
    {cbSub, "-", 161, 80, 36, "purple"}, {cbAdd, "+", 161, 104, 36, "purple"},
    {cbSqr, "sqrt", 199, 32, 36, "navy"}, {cbPcnt, "%", 199, 56, 36, "navy"}, {cbRev, "1/x", 199, 80, 36, "navy"},
    {cbEql, "=", 199, 104, 36, "purple"},
    {cbBck, "<-", 145, 6, 44, "maroon"}, {cbClr, "C", 191, 6, 44, "maroon"},
    {cbMP, "EUR", 5, 104, 36, "navy"}, {cbMS, "PTS", 5, 80, 36, "navy"},
    {cbMR, "+21", 5, 56, 36, "navy"}, {cbMC, "-21", 5, 32, 36, "navy"},
    {cbOk, "", 47, 6, 36, nullptr}, {cbCancel, "", 85, 6, 36, nullptr},
};

// The engine key of a button; 0 for the buttons that act by themselves.
QChar keyOf(TCalcBtnKind kind, QChar sep)
{
    // Relies on cbNum0..cbNum9 being consecutive in the enum: cbNum7 - cbNum0 = 7 gives '7'.
    if (kind >= cbNum0 && kind <= cbNum9)
        return QChar('0' + (kind - cbNum0));
    switch (kind) {
    case cbSgn: return QLatin1Char('_');
    case cbDcm: return sep;
    case cbDiv: return QLatin1Char('/');
    case cbMul: return QLatin1Char('*');
    case cbSub: return QLatin1Char('-');
    case cbAdd: return QLatin1Char('+');
    case cbSqr: return QLatin1Char('Q');
    case cbPcnt: return QLatin1Char('%');
    case cbRev: return QLatin1Char('R');
    case cbEql: return QLatin1Char('=');
    // Character 8 is the engine's backspace code.
    case cbBck: return QChar(8);
    case cbClr: return QLatin1Char('C');
    // The "+21" and "-21" buttons are the VAT keys: 'M' adds VAT and 'N' removes it.
    case cbMR: return QLatin1Char('M');
    case cbMC: return QLatin1Char('N');
    // cbMP, cbMS, cbOk, cbCancel and cbNone have no engine key; clickButton handles the first four
    // itself.
    default: return QChar();
    }
}

} // namespace

TCalcButton::TCalcButton(TCalcBtnKind kind, QWidget *parent)
    : QPushButton(parent), m_kind(kind)
{
    // A click never moves focus onto a button, and Enter never presses one as an auto-default
    // button.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

TCalculatorPanel::TCalculatorPanel(QWidget *parent, TCalcPanelLayout layout)
    : QWidget(parent)
{
    // Every panel gets the dialog placement, whatever layout is asked for.
    Q_UNUSED(layout);
    setObjectName(QStringLiteral("CalcPanel"));
    // The table's furthest buttons end at 199+36=235 across and 104+22=126 down, inside this size.
    setFixedSize(240, 129);
    QFont f = QApplication::font();
    f.setBold(true);
    setFont(f);
    for (const ButtonDef &s : kButtons) {
        auto *b = new TCalcButton(s.kind, this);
        b->setGeometry(s.left, s.top, s.width, 22);
        // The decimal button shows the engine's separator as it is at construction.
        if (s.kind == cbDcm)
            b->setText(QString(m_engine.decimalSeparator()));
        else
            b->setText(QString::fromUtf8(s.caption));
        if (s.kind == cbOk)
            b->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        else if (s.kind == cbCancel)
            b->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        if (s.color)
            b->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(s.color)));
        connect(b, &QPushButton::clicked, this, [this, k = s.kind] { clickButton(k); });
        m_buttons.append(b);
    }
    // Callbacks into this panel; the engine is a member, so they never outlive it.
    m_engine.onDisplayChange = [this] { emit displayChanged(); };
    m_engine.onBeep = [] { QApplication::beep(); };
}

TCalcButton *TCalculatorPanel::button(TCalcBtnKind kind) const
{
    // Linear search; the first button of that kind, or nullptr for a kind with no button, such as
    // cbNone.
    for (TCalcButton *b : m_buttons)
        if (b->Kind() == kind)
            return b;
    return nullptr;
}

void TCalculatorPanel::clickButton(TCalcBtnKind kind)
{
    switch (kind) {
    case cbMP:
        m_engine.euroButton();
        // Emitted after each routed press, even when the engine left the display unchanged or
        // ignored the key.
        emit displayChanged();
        return;
    case cbMS:
        m_engine.pesetaButton();
        emit displayChanged();
        return;
    case cbOk:
        emit okPressed();
        return;
    case cbCancel:
        emit cancelPressed();
        return;
    default:
        break;
    }
    const QChar k = keyOf(kind, m_engine.decimalSeparator());
    if (!k.isNull()) {
        m_engine.key(k);
        emit displayChanged();
    }
}

void TCalculatorPanel::typeChar(QChar c)
{
    const QChar sep = m_engine.decimalSeparator();
    // ',' and '.' become the separator, Enter becomes '=' (so it clicks the '=' button), and lower
    // case becomes upper, so 'q' reaches the square-root button.
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = sep;
    else if (c.unicode() == 13)
        c = QLatin1Char('=');
    else if (c.isLower())
        c = c.toUpper();
    for (TCalcButton *b : m_buttons) {
        const QChar k = keyOf(b->Kind(), sep);
        if (!k.isNull() && k == c) {
            clickButton(b->Kind());
            return;
        }
    }
    // Characters no button bears, such as 'E' and 'P' (EUR and PTS have no key), go straight to
    // the engine, so a typed 'E' converts without first ending the number.
    m_engine.key(c);
    emit displayChanged();
}
