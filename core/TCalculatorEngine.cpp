/*
 * Runs the calculator as a small state machine over its display text, with three statuses: Typing
 * (digits are appended), Result (the next digit starts a new number) and Error (only 'C' is
 * accepted). value() parses the display back by turning the separator into '.', so the text is the
 * only store of the current number. Operators are applied late: pressing one completes the pending
 * operator with m_operand and the displayed value, then stores the new operator and the result as
 * the next left operand. Every display change passes through setDisplayText, which calls
 * onDisplayChange only when the text really differs.
 */
#include "core/TCalculatorEngine.h"

#include "core/UtilRedondeo.h"

#include <QLocale>
#include <cmath>

namespace {
// Cents, half away from zero on a value corrected for binary error.
double redondeaDos(double v)
{
    // The scaled value is divided by 100 to get back to whole units with two decimals.
    return UtilRedondeo::escaladoRedondeado(v, 2) / 100.0;
}
} // namespace

TCalculatorEngine::TCalculatorEngine()
{
    // The decimal point of the default locale, falling back to ',' when it yields nothing; digit
    // keys and value() both rely on this one character.
    const QString dp = QLocale().decimalPoint();
    m_sep = dp.isEmpty() ? QLatin1Char(',') : dp.at(0);
}

QString TCalculatorEngine::formatValue(double v) const
{
    // Negative zero compares equal to 0, so this stores +0 and the display never reads "-0".
    if (v == 0)
        v = 0;   // no "-0"
    // The C locale gives '.' and no group separators, which is then swapped for m_sep. With
    // precision 15, 1/3 gives "0.333333333333333" and then "0,333333333333333"; very large values
    // come out with an exponent, such as "1e+20".
    QString s = QLocale::c().toString(v, 'g', m_precision);
    s.replace(QLatin1Char('.'), m_sep);
    return s;
}

double TCalculatorEngine::value() const
{
    if (m_status == Error)
        return 0;
    QString s = m_display;
    s.replace(m_sep, QLatin1Char('.'));
    // A number typed up to its separator, such as "12,", becomes "12.0" before parsing; text that
    // still fails to parse gives 0.
    if (s.endsWith(QLatin1Char('.')))
        s.append(QLatin1Char('0'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    return ok ? v : 0;
}

void TCalculatorEngine::setDisplayText(const QString &t)
{
    // Unchanged text is ignored, so onDisplayChange fires only on a real change.
    if (t == m_display)
        return;
    m_display = t;
    if (onDisplayChange)
        onDisplayChange();
}

void TCalculatorEngine::setDisplay(double v)
{
    setDisplayText(formatValue(v));
}

void TCalculatorEngine::beep()
{
    if (beepOnError && onBeep)
        onBeep();
}

void TCalculatorEngine::error()
{
    // Once here, key() drops every key but 'C' until clear() runs.
    m_status = Error;
    setDisplayText(QStringLiteral("Error"));
    beep();
    if (onError)
        onError();
}

void TCalculatorEngine::startNumber()
{
    // The first digit after a result or an error starts again from "0"; while typing, the display
    // is left as it is.
    if (m_status != Typing) {
        setDisplayText(QStringLiteral("0"));
        m_status = Typing;
    }
}

void TCalculatorEngine::clear()
{
    m_status = Result;
    // With '=' pending, the next operator press applies nothing, because the switch in key()
    // leaves r as it is.
    m_operator = QLatin1Char('=');
    m_operand = 0;
    setDisplayText(QStringLiteral("0"));
}

void TCalculatorEngine::setValue(double v)
{
    m_status = Result;
    m_operator = QLatin1Char('=');
    setDisplay(v);
}

void TCalculatorEngine::normalize()
{
    if (m_status != Error)
        setDisplay(value());
}

void TCalculatorEngine::key(QChar k)
{
    if (k.isLower())
        k = k.toUpper();
    if (k == QLatin1Char('.') || k == QLatin1Char(','))
        k = m_sep;
    // The handler gets the key after upper-casing and separator mapping, and may replace it before
    // the error check.
    if (onCalcKey)
        onCalcKey(k);
    if (m_status == Error && k != QLatin1Char('C'))
        return;
    // Cleared on every accepted key; only 'E' and 'P' set it again.
    m_memoryLabel.clear();
    const ushort u = k.unicode();

    if (k == m_sep) {
        startNumber();
        if (!m_display.contains(m_sep))
            setDisplayText(m_display + m_sep);
    } else if (u < 128 && k.isDigit()) {
        startNumber();
        // A lone "0" is replaced and "-0" keeps its sign; a display in exponent form takes no more
        // digits. The length cap counts the separator but not a leading '-': with precision 15,
        // "123456789012345" takes no sixteenth digit and beeps.
        if (m_display == QLatin1String("0"))
            setDisplayText(QString(k));
        else if (m_display == QLatin1String("-0"))
            setDisplayText(QLatin1Char('-') + k);
        else if (m_display.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return;
        else if (m_display.size() < m_precision + (m_display.startsWith(QLatin1Char('-')) ? 1 : 0))
            setDisplayText(m_display + k);
        else
            beep();
    } else if (u == 8) {
        startNumber();
        // Backspace first calls startNumber, so on a result it simply shows "0"; a single
        // character, or '-' with one digit, also falls back to "0".
        if (m_display.size() == 1 || (m_display.size() == 2 && m_display.startsWith(QLatin1Char('-'))))
            setDisplayText(QStringLiteral("0"));
        else
            setDisplayText(m_display.left(m_display.size() - 1));
    } else if (k == QLatin1Char('+') || k == QLatin1Char('-') || k == QLatin1Char('*') || k == QLatin1Char('/')
               || k == QLatin1Char('=') || k == QLatin1Char('%') || u == 13) {
        // The pending operator is applied only while typing, so two operators in a row just
        // replace the first. For %, with * or / pending, r becomes r/100; with + or -, it becomes
        // that share of the operand: 200 + 10 % gives r = 200*10/100 = 20, then 220.
        if (m_status == Typing) {
            double r = value();
            if (k == QLatin1Char('%')) {
                if (m_operator == QLatin1Char('*') || m_operator == QLatin1Char('/'))
                    r = r / 100.0;
                else if (m_operator == QLatin1Char('+') || m_operator == QLatin1Char('-'))
                    r = m_operand * r / 100.0;
            }
            switch (m_operator.unicode()) {
            case '+': r = m_operand + r; break;
            case '-': r = m_operand - r; break;
            case '*': r = m_operand * r; break;
            case '/':
                // Division by zero enters the error state and leaves the pending operator and
                // operand as they were.
                if (r == 0) {
                    error();
                    return;
                }
                r = m_operand / r;
                break;
            default: break;
            }
            m_status = Result;
            setDisplay(r);
        }
        m_operator = u == 13 ? QLatin1Char('=') : k;
        // Read after the display was rewritten, so the result becomes the left operand of the next
        // operator; Enter is stored as '='.
        m_operand = value();
        if ((k == QLatin1Char('=') || k == QLatin1Char('%') || u == 13) && onResult)
            onResult();
    } else if (k == QLatin1Char('Q')) {
        const double v = value();
        if (v < 0) {
            error();
            return;
        }
        m_status = Result;
        setDisplay(std::sqrt(v));
    } else if (k == QLatin1Char('R')) {
        const double v = value();
        if (v == 0) {
            error();
            return;
        }
        m_status = Result;
        setDisplay(1.0 / v);
    } else if (k == QLatin1Char('_')) {
        // While typing, the sign is toggled in the text so partial input such as "12," survives;
        // on a result the value is negated instead.
        if (m_status == Typing) {
            if (m_display.startsWith(QLatin1Char('-')))
                setDisplayText(m_display.mid(1));
            else if (m_display != QLatin1String("0"))
                setDisplayText(QLatin1Char('-') + m_display);
        } else {
            setDisplay(-value());
        }
    } else if (k == QLatin1Char('C')) {
        clear();
    } else if (k == QLatin1Char('E')) {
        setDisplay(redondeaDos(value() / PesetasPorEuro));
        m_memoryLabel = QStringLiteral("EUR");
    } else if (k == QLatin1Char('P')) {
        const double p = value() * PesetasPorEuro;
        // Whole pesetas, rounded half away from zero: 6.01 EUR is 999.98 pesetas, giving 1000.
        setDisplay(std::trunc(p + (p >= 0 ? 0.5 : -0.5)));
        m_memoryLabel = QStringLiteral("PTS");
    } else if (k == QLatin1Char('M')) {
        m_status = Result;
        // 100 becomes 121 and, with 'N', 121 becomes 100.
        setDisplay(value() * FactorIva);
    } else if (k == QLatin1Char('N')) {
        const double v = value();
        m_status = Result;
        if (v < 0) {
            error();
            return;
        }
        setDisplay(v / FactorIva);
    }
}

void TCalculatorEngine::euroButton()
{
    if (m_status == Error)
        return;
    // Setting Result first ends the number being typed, so the next digit starts a new one, unlike
    // a typed 'E'.
    m_status = Result;
    key(QLatin1Char('E'));
}

void TCalculatorEngine::pesetaButton()
{
    if (m_status == Error)
        return;
    // Same as euroButton: the converted value is treated as a finished result.
    m_status = Result;
    key(QLatin1Char('P'));
}
