#pragma once
// The arithmetic of the pocket calculator, with no window: a display, a pending operator and
// operand, the peseta/euro conversion and the 21 % VAT keys. The keypad and window drive it.
#include <QChar>
#include <QString>
#include <functional>

class TCalculatorEngine
{
public:
    enum Status { Result = 0, Typing = 1, Error = 2 };
    static constexpr double PesetasPorEuro = 166.386;
    static constexpr double FactorIva = 1.21;

    TCalculatorEngine();

    // One key: digits, the decimal separator, '\b' backspace, + - * / = % and '\r' (Enter),
    // 'Q' square root, 'R' reciprocal, '_' sign, 'C' clear, 'E' to euros, 'P' to pesetas,
    // 'M' add VAT, 'N' remove VAT. Lower-case letters count as upper case.
    void key(QChar k);
    // The EUR and PTS buttons: like 'E' and 'P', but they end the number being typed.
    void euroButton();
    void pesetaButton();
    void clear();

    // Shows a value as a result (status Result, operator '=').
    void setValue(double v);
    // The displayed value; 0 in the error state.
    double value() const;
    // Rewrites the display from its value (before the window closes with OK).
    void normalize();

    QString display() const { return m_display; }
    Status status() const { return m_status; }
    QChar pendingOperator() const { return m_operator; }
    double operand() const { return m_operand; }
    QString memoryLabel() const { return m_memoryLabel; }
    QChar decimalSeparator() const { return m_sep; }
    void setDecimalSeparator(QChar s) { m_sep = s; }
    int precision() const { return m_precision; }
    void setPrecision(int p) { m_precision = p < 2 ? 2 : p; }
    bool beepOnError = true;

    // Events: a key before it is handled (it may change it), a result ("=", "%", Enter), the error
    // state, any display change, and a beep request.
    std::function<void(QChar &)> onCalcKey;
    std::function<void()> onResult, onError, onDisplayChange, onBeep;

    // Display text of a value in the general format with `precision` significant digits.
    QString formatValue(double v) const;

private:
    void setDisplay(double v);
    void setDisplayText(const QString &t);
    void error();
    void beep();
    void startNumber();

    QString m_display = QStringLiteral("0");
    Status m_status = Result;
    QChar m_operator = QLatin1Char('=');
    double m_operand = 0;
    QString m_memoryLabel;
    QChar m_sep;
    int m_precision = 15;
};
