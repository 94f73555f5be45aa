/*
 * Drives the numeric edit control with real key, paste and focus events sent through
 * QApplication::sendEvent, then checks the text, caret, value and signals that result. A
 * parameterised table covers the single-key editing rules. Integer digits are inserted, decimal
 * digits overwrite, the comma jumps to the decimals, and backspace or delete refill decimals with
 * zeros. Further tests cover defaults, the decimals setting, value formatting, pasting, range
 * signals, read-only mode and the keypad decimal key. The press helper turns each character into
 * the event a keyboard would send, so scenarios read as typed strings.
 */
#include "core/TFnpNumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Sends one key the way the keyboard does: "\b" backspace, "\x7f" Delete, "-" minus, others typed.
void press(TFnpNumericEdit &e, QChar c)
{
    int key = 0;
    QString text(c);
    // Backspace and Delete carry empty text as on a real keyboard, so the control must act on the
    // key code alone.
    if (c == QChar(8))
        key = Qt::Key_Backspace, text.clear();
    else if (c == QChar(0x7f))
        key = Qt::Key_Delete, text.clear();
    else if (c.isDigit())
        key = Qt::Key_0 + c.digitValue();
    else if (c == QLatin1Char(','))
        key = Qt::Key_Comma;
    else if (c == QLatin1Char('-'))
        key = Qt::Key_Minus;
    else
        key = Qt::Key_A;
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &ev);
}

// One editing scenario. A minValue below 0 is what lets the minus key toggle the sign; with 0 the
// key does nothing.
struct KeyCase {
    const char *name;
    int decimals;
    double minValue;
    const char *start;     // text before the keys
    int caret;             // -1: everything selected
    const char *keys;
    const char *text;      // expected text
    int caretAfter;        // -1: not checked
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumericEditKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(NumericEditKeys, EditsInPlace)
{
    const KeyCase &c = GetParam();
    TFnpNumericEdit e;
    // Decimals and the minimum are set before the text, so the starting text is taken in the
    // case's format.
    e.setDecimals(c.decimals);
    e.setMinValue(c.minValue);
    e.setText(QString::fromUtf8(c.start));
    if (c.caret < 0)
        e.selectAll();
    else
        e.setCursorPosition(c.caret);
    // Each character becomes one key press in order, so "\b7" is a backspace followed by a 7.
    for (const QChar k : QString::fromUtf8(c.keys))
        press(e, k);
    EXPECT_EQ(e.text().toStdString(), c.text) << c.name;
    if (c.caretAfter >= 0) {
        EXPECT_EQ(e.cursorPosition(), c.caretAfter) << c.name;
    }
}

// In "12,34" with the caret at 0, a comma jumps to the decimals and 9 overwrites the 3, giving
// "12,94" with the caret at 4. In "-5,00", backspace at caret 2 empties the only digit, and 7 then
// takes its place with the sign kept. A lone zero is replaced by the first digit, while a 0 at the
// start of a non-zero number and any digit after the last decimal are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericEditKeys,
    ::testing::Values(
        KeyCase{"typing over a selected zero", 2, 0, "0,00", -1, "5", "5,00", 1},
        KeyCase{"integer digits are inserted", 2, 0, "0,00", -1, "512", "512,00", 3},
        KeyCase{"comma jumps to the decimals, digits overwrite", 2, 0, "12,34", 0, ",9", "12,94", 4},
        KeyCase{"comma from the end", 2, 0, "12,34", 5, ",9", "12,94", 4},
        KeyCase{"decimals never grow", 2, 0, "12,34", 3, "987", "12,98", 5},
        KeyCase{"backspace in the decimals refills with 0", 2, 0, "12,34", 5, "\b", "12,30", 4},
        KeyCase{"backspace behind the comma only moves", 2, 0, "12,34", 3, "\b", "12,34", 2},
        KeyCase{"backspace of the only digit", 2, 0, "5,00", 1, "\b", "0,00", 1},
        KeyCase{"backspace of the only digit of a negative", 2, -100, "-5,00", 2, "\b7", "-7,00", 2},
        KeyCase{"delete at the start", 2, 0, "12,34", 0, "\x7f", "2,34", 0},
        KeyCase{"delete before the comma moves behind it", 2, 0, "12,34", 2, "\x7f", "12,34", 3},
        KeyCase{"delete in the decimals", 2, 0, "12,34", 3, "\x7f", "12,40", 3},
        KeyCase{"zero at the start is refused", 2, 0, "12,34", 0, "0", "12,34", 0},
        KeyCase{"letters are refused", 2, 0, "12,34", 2, "a", "12,34", 2},
        KeyCase{"digit at the very end is refused", 2, 0, "12,34", 5, "9", "12,34", 5},
        KeyCase{"a zero shown is replaced with the caret at its end", 2, 0, "0,00", 4, "100", "100,00", 3},
        KeyCase{"a zero shown takes decimals after the comma", 2, 0, "0,00", 4, ",5", "0,50", 3},
        KeyCase{"minus with no negative minimum does nothing", 2, 0, "12,34", 2, "-", "12,34", 2},
        KeyCase{"minus toggles the sign", 2, -100, "12,34", 2, "-", "-12,34", 3},
        KeyCase{"second minus toggles back", 2, -100, "12,34", 2, "--", "12,34", 2},
        KeyCase{"selection deleted by a digit", 2, 0, "12,34", -1, "7", "7,00", 1},
        KeyCase{"no decimals: comma refused", 0, 0, "12", 2, ",", "12", 2},
        KeyCase{"no decimals: zero replaced", 0, 0, "0", 1, "53", "53", 2},
        // The caret stays behind the new digit, so the next one follows it.
        KeyCase{"no decimals: negative zero replaced", 0, -10, "-0", 2, "53", "-53", 3},
        KeyCase{"no decimals: backspace of the only digit", 0, 0, "7", 1, "\b", "0", 1}));

TEST(TFnpNumericEdit, NewControlShowsZeroWithTheDecimalComma)
{
    TFnpNumericEdit e;
    // Without any settings the control already shows zero with two decimals.
    EXPECT_EQ(e.text(), QStringLiteral("0,00"));
    EXPECT_EQ(e.Decimals(), 2);
    EXPECT_EQ(e.Version(), QStringLiteral("1.00.08"));
    e.setVersion(QStringLiteral("9"));
    // Version is fixed, so setVersion leaves it unchanged.
    EXPECT_EQ(e.Version(), QStringLiteral("1.00.08"));
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    // FormatMask is written with a point even though the shown text uses a comma.
    EXPECT_EQ(e.FormatMask(), QStringLiteral("0.00"));
}

TEST(TFnpNumericEdit, DecimalsAreClampedAndReformat)
{
    TFnpNumericEdit e;
    int changes = 0;
    QObject::connect(&e, &TFnpNumericEdit::changed, [&] { ++changes; });
    // Decimals are clamped to 0..9, so 12 becomes 9 and -1 becomes 0.
    e.setDecimals(12);
    EXPECT_EQ(e.Decimals(), 9);
    e.setDecimals(2);
    e.setValue(12.34);
    // Reset after setup, so only the reformat from setDecimals(-1) could count; it turns "12,34"
    // into "12" without emitting changed.
    changes = 0;
    e.setDecimals(-1);
    EXPECT_EQ(e.Decimals(), 0);
    EXPECT_EQ(e.text(), QStringLiteral("12"));
    EXPECT_EQ(changes, 0);
}

TEST(TFnpNumericEdit, ValuesReadAndWrite)
{
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {{12.34, 2, "12,34"}, {-12.75, 2, "-12,75"}, {2.675, 2, "2,68"}, {-2.5, 0, "-3"}, {0.004, 2, "0,00"},
                 {-0.001, 2, "0,00"}, {1234567.5, 1, "1234567,5"}};
    for (const auto &c : cases) {
        TFnpNumericEdit e;
        e.setDecimals(c.decimals);
        e.setValue(c.value);
        EXPECT_EQ(e.text().toStdString(), c.text) << c.value;
    }
    TFnpNumericEdit e;
    e.setValue(-12.75);
    EXPECT_DOUBLE_EQ(e.Value(), -12.75);
    // AsInteger drops the fraction toward zero, so -12.75 gives -12 and not -13.
    EXPECT_EQ(e.AsInteger(), -12);
    EXPECT_DOUBLE_EQ(e.AsCurrency(), -12.75);
}

TEST(TFnpNumericEdit, PasteFeedsEachCharacterThroughTheKeyRules)
{
    const struct {
        const char *clip;
        const char *text;
    } cases[] = {{"12", "12,00"}, {"1a2", "12,00"}, {"abc", "0,00"}, {"", "0,00"}, {" 7,5 ", "7,50"},
                 {"1.234,5", "1234,50"}, {"1e5", "15,00"}, {"-5", "5,00"}, {"3,456", "3,45"}};
    // Each pasted character is typed at the caret under the key rules. Letters, blanks, "." and,
    // with the default minimum, "-" are dropped, and decimals past the second are ignored. So
    // "1e5" gives 15,00 and "3,456" gives 3,45.
    for (const auto &c : cases) {
        TFnpNumericEdit e;
        e.setCursorPosition(0);
        e.pasteText(QString::fromUtf8(c.clip));
        EXPECT_EQ(e.text().toStdString(), c.text) << c.clip;
    }
    // The selection goes first, then the text is typed where it was.
    TFnpNumericEdit e;
    // The negative minimum lets "-" toggle the sign, and "x" is refused, leaving -8,00.
    e.setMinValue(-100);
    e.setValue(12.34);
    e.selectAll();
    e.pasteText(QStringLiteral("-8x"));
    EXPECT_EQ(e.text(), QStringLiteral("-8,00"));
}

TEST(TFnpNumericEdit, PasteKeepsTheChangeEventWorking)
{
    TFnpNumericEdit e;
    int changes = 0;
    QObject::connect(&e, &TFnpNumericEdit::changed, [&] { ++changes; });
    // The clipboard is filled so that Ctrl+V, sent as a key event with its control character, has
    // something to paste.
    QApplication::clipboard()->setText(QStringLiteral("3"));
    e.setCursorPosition(0);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(&e, &paste);
    EXPECT_EQ(e.text(), QStringLiteral("3,00"));
    // The paste may emit changed more than once, so only at least one is required; a later typed
    // digit must still add exactly one.
    const int afterPaste = changes;
    EXPECT_GE(afterPaste, 1);
    press(e, QLatin1Char('4'));
    EXPECT_EQ(e.text(), QStringLiteral("34,00"));
    EXPECT_EQ(changes, afterPaste + 1);
}

TEST(TFnpNumericEdit, RangeEvents)
{
    TFnpNumericEdit e;
    e.setMinValue(0);
    e.setMaxValue(100);
    int valid = 0, invalid = 0;
    QObject::connect(&e, &TFnpNumericEdit::validChange, [&] { ++valid; });
    QObject::connect(&e, &TFnpNumericEdit::invalidEntry, [&] { ++invalid; });
    // validChange fires when setValue brings the value within the bounds. 150 stays in the field
    // silently until focus leaves, and only then does invalidEntry fire.
    e.setValue(50);
    EXPECT_EQ(valid, 1);
    e.setValue(150);
    EXPECT_EQ(valid, 1);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(invalid, 1);
    // Leaving again with 99, which is in range, adds no invalidEntry.
    e.setValue(99);
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(invalid, 1);

    // With both bounds 0 only the value 0 is a valid change, and leaving never complains.
    TFnpNumericEdit z;
    int zValid = 0, zInvalid = 0;
    QObject::connect(&z, &TFnpNumericEdit::validChange, [&] { ++zValid; });
    QObject::connect(&z, &TFnpNumericEdit::invalidEntry, [&] { ++zInvalid; });
    z.setValue(5);
    EXPECT_EQ(zValid, 0);
    z.setValue(0);
    EXPECT_EQ(zValid, 1);
    z.setValue(5);
    QApplication::sendEvent(&z, &out);
    EXPECT_EQ(zInvalid, 0);
}

TEST(TFnpNumericEdit, ReadOnlyRefusesKeysAndEnterGoesToTheWindow)
{
    TFnpNumericEdit e;
    e.setValue(12.34);
    // Read-only mode blocks both digits and backspace.
    e.setReadOnly(true);
    e.setCursorPosition(0);
    press(e, QLatin1Char('9'));
    press(e, QChar(8));
    EXPECT_EQ(e.text(), QStringLiteral("12,34"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&e, &enter);
    // Enter is left unaccepted so that it travels on to the parent window.
    EXPECT_FALSE(enter.isAccepted());
}

// The keypad's decimal key prints "." or "," as the keyboard layout has it: either is the separator.
TEST(TFnpNumericEdit, TheKeypadDecimalKeyGivesTheDecimalSeparator)
{
    // With Qt::KeypadModifier either "." or "," acts as the separator. Caret 1 sits after the
    // shown zero, so 1 replaces it and 5 lands in the decimals.
    for (const auto &[tecla, texto] : {std::pair{Qt::Key_Period, "."}, std::pair{Qt::Key_Comma, ","}}) {
        TFnpNumericEdit e;
        e.setCursorPosition(1);
        press(e, QLatin1Char('1'));
        QKeyEvent decimal(QEvent::KeyPress, tecla, Qt::KeypadModifier, QString::fromLatin1(texto));
        QApplication::sendEvent(&e, &decimal);
        press(e, QLatin1Char('5'));
        EXPECT_EQ(e.text(), QStringLiteral("1,50")) << texto;
    }
    // Outside the keypad a "." is not the separator of a comma locale: the window's key filter decides.
    TFnpNumericEdit e;
    e.setCursorPosition(1);
    press(e, QLatin1Char('1'));
    QKeyEvent punto(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    // Without the keypad modifier "." is refused, so 1 and 5 both go into the integer part.
    QApplication::sendEvent(&e, &punto);
    press(e, QLatin1Char('5'));
    EXPECT_EQ(e.text(), QStringLiteral("15,00"));
    EXPECT_TRUE(e.property("numerico").toBool());
}

} // namespace
