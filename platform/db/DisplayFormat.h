#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Our formatter for the Delphi-style masks the business code quotes, with the shop's screen
// conventions: decimal comma, "." for thousands, dates day/month/year.
//
// Number masks: sections "positive;negative;zero"; '0' digit always shown, '#' digit when
// significant, the first '.' places the decimal separator, a ',' in the integer part turns on
// thousands grouping, text in quotes is copied. Values are rounded half away from zero on their
// 15 significant digits, so binary error never flips a displayed cent.
// Date masks: d dd ddd dddd ddddd, m mm mmm mmmm (minutes right after h), yy yyyy, h hh, n nn,
// s ss, z zzz, am/pm, c; '/' and ':' are the date and time separators; letters are case-blind.
class DisplayFormat
{
public:
    static QChar decimalSeparator() { return QLatin1Char(','); }
    static QChar thousandSeparator() { return QLatin1Char('.'); }

    static QString formatFloat(const QString &mask, double value);
    // Every amount a person reads (grids, labels, messages): thousands grouped, `decimals` decimals,
    // "-" before a negative ("9.426.575,56", "999,99", "-1.000,00"). amountMask is its mask.
    static QString formatAmount(double value, int decimals = 2);
    static QString amountMask(int decimals);
    static QString formatDateTime(const QString &mask, const QDateTime &value);

    // Defaults when a field has no mask.
    static QString floatToStr(double value);            // 15 significant digits, "1234,5"
    static QString dateToStr(const QDate &d);           // "05/03/2026"
    static QString timeToStr(const QTime &t);           // "09:07:03"
    static QString dateTimeToStr(const QDateTime &dt);  // date, then the time unless midnight

    // Typed text back to values. Numbers accept "1.234,5", "1234,5" and "1234.5"; dates
    // "d/m/yy[yy]" (also with '-' or '.') and ISO; times "h:mm[:ss]".
    static std::optional<double> parseFloat(const QString &text);
    static std::optional<QDate> parseDate(const QString &text);
    static std::optional<QTime> parseTime(const QString &text);
    static std::optional<QDateTime> parseDateTime(const QString &text);

    // value rounded half away from zero to `decimals`, on its 15 significant digits.
    static double roundTo(double value, int decimals);
};
