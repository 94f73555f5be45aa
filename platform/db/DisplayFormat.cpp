/*
 * Formats doubles and date-times for display through masks, and parses typed numbers, dates and
 * times back. A number mask splits at unquoted ';' into positive, negative and zero sections. For
 * a section, analyse counts the placeholders, toDigits rounds the absolute value half away from
 * zero to that many decimals, and applySection walks the section again writing digits, separators
 * and literals. A date mask is scanned token by token. roundTo reuses toDigits, so a value rounded
 * for storage matches what is shown.
 */
#include "platform/db/DisplayFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Any digit but 0 (a plain scan: formatting runs per printed and shown value).
bool tieneDigitoNoCero(const QString &s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

struct Digits {
    QString intPart;   // no sign, at least "0"
    QString fracPart;  // exactly `decimals` digits
};

// The digits of toDigits when the scaled value is far enough from a rounding boundary that its
// 15 significant digits cannot decide otherwise than the double itself (amounts and quantities,
// nearly always): integer arithmetic instead of a text conversion. False: the general way.
bool digitosDirectos(double a, int decimals, Digits &d)
{
    // Scales by 10^decimals and rounds the whole number directly; with more than 6 decimals, or a
    // scaled value of 1e12 or more (or NaN), the text route is used instead.
    static constexpr double kPotencias[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6)
        return false;
    const double s = a * kPotencias[decimals];
    if (!(s < 1e12))
        return false;
    const double r = std::floor(s), f = s - r;
    // Wider than what rounding to 15 significant digits can move the value.
    const double margen = s * 1e-14 + 1e-9;
    unsigned long long n;
    // A fraction within margen of a whole number snaps to it: 0.1*3 at 2 decimals scales to
    // 30.000000000000004, giving n = 30, so "0" and "30".
    if (f <= margen)
        n = static_cast<unsigned long long>(r);
    else if (1 - f <= margen)
        n = static_cast<unsigned long long>(r) + 1;
    else if (std::fabs(f - 0.5) <= margen)
        return false;
    else
        n = static_cast<unsigned long long>(r) + (f > 0.5 ? 1 : 0);
    const auto potencia = static_cast<unsigned long long>(kPotencias[decimals]);
    d.intPart = QString::number(n / potencia);
    // Fraction digits are zero-padded on the left, so n = 1205 at 2 decimals gives "12" and "05".
    d.fracPart = decimals ? QString::number(n % potencia).rightJustified(decimals, QLatin1Char('0')) : QString();
    return true;
}

// |value| as decimal digits rounded half away from zero at `decimals`, working on the 15
// significant digits of the double (what the value was meant to be).
Digits toDigits(double value, int decimals)
{
    Digits d;
    const double a = std::fabs(value);
    // Zero, infinities and NaN all come out as zero digits.
    if (a == 0 || !std::isfinite(a)) {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(decimals, QLatin1Char('0'));
        return d;
    }
    if (digitosDirectos(a, decimals, d))
        return d;
    // The general route uses 15 significant digits in scientific form; 1.5e-7 gives the digits
    // "150000000000000" with the point at -6.
    const QString e = QString::number(a, 'e', 14);   // d.dddddddddddddde+XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    int pointPos = e.mid(ePos + 1).toInt() + 1;
    // When the point falls before the first digit, leading zeros are added so it sits at position
    // 0.
    if (pointPos <= 0) {
        digits.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    // When the point falls past the digits (values of 1e15 and more), trailing zeros fill out the
    // integer part.
    if (pointPos > digits.size())
        digits.append(QString(pointPos - digits.size(), QLatin1Char('0')));
    QString ip = digits.left(pointPos);
    QString fp = digits.mid(pointPos);
    if (fp.size() > decimals) {
        // Rounds on the first dropped digit, carrying through fraction and integer digits
        // together; 9.995 at 2 decimals gives 999 + 1 = 1000, so "10" and "00".
        const bool up = fp.at(decimals) >= QLatin1Char('5');
        fp.truncate(decimals);
        if (up) {
            QString all = ip + fp;
            int i = all.size() - 1;
            for (; i >= 0; --i) {
                if (all[i] == QLatin1Char('9')) {
                    all[i] = QLatin1Char('0');
                } else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend(QLatin1Char('1'));
            ip = all.left(all.size() - decimals);
            fp = all.right(decimals);
        }
    }
    // With fewer digits than decimals, zeros pad the right.
    fp.append(QString(decimals - fp.size(), QLatin1Char('0')));
    // Leading zeros added for small values are dropped, keeping at least one digit.
    while (ip.size() > 1 && ip.at(0) == QLatin1Char('0'))
        ip.remove(0, 1);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    d.intPart = ip;
    d.fracPart = fp;
    return d;
}

// Splits at ';' only outside single or double quotes; the quote characters stay in the sections
// for later scans.
QStringList splitSections(const QString &mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

struct NumberMask {
    int intPlaces = 0;     // '0' and '#' before the point
    int minInt = 0;        // places from the first '0' to the point
    int decPlaces = 0;     // places after the point
    int minDec = 0;        // up to the last '0' after the point
    bool grouping = false;
    bool hasPoint = false;
};

NumberMask analyse(const QString &section)
{
    NumberMask m;
    QChar quote;
    // firstZero is the number of placeholders before the first '0'; "#,##0.0#" gives intPlaces 4,
    // minInt 1, decPlaces 2, minDec 1 and grouping on.
    int firstZero = -1;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (m.hasPoint) {
                ++m.decPlaces;
                if (c == QLatin1Char('0'))
                    m.minDec = m.decPlaces;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = m.intPlaces;
                ++m.intPlaces;
            }
        } else if (c == QLatin1Char('.') && !m.hasPoint) {
            m.hasPoint = true;
        } else if (c == QLatin1Char(',') && !m.hasPoint) {
            // Any comma before the point turns grouping on, wherever it stands.
            m.grouping = true;
        }
    }
    m.minInt = firstZero < 0 ? 0 : m.intPlaces - firstZero;
    return m;
}

QString applySection(const QString &section, double value, bool withSign)
{
    const NumberMask m = analyse(section);
    // The digits come from the absolute value; the sign is handled separately below.
    const Digits d = toDigits(value, m.decPlaces);
    QString frac = d.fracPart;
    // Optional decimals drop trailing zeros down to the last '0' placeholder, so 1.50 under "0.0#"
    // shows 1.5.
    while (frac.size() > m.minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString ip = d.intPart;
    // With no '0' before the point, a zero integer part disappears, so 0.5 under "#.00" prints
    // just the separator and 50.
    if (ip == QLatin1String("0") && m.minInt == 0)
        ip.clear();
    if (ip.size() < m.minInt)
        ip.prepend(QString(m.minInt - ip.size(), QLatin1Char('0')));
    // A value that rounds to all zeros shows no minus sign.
    const bool isZero = !tieneDigitoNoCero(ip) && !tieneDigitoNoCero(frac);
    bool sign = withSign && value < 0 && !isZero;

    QString out;
    // Integer digits beyond the placeholder count all go out at the first placeholder; 12345 under
    // "#,##0" has excess 1 and writes 1, 2, a separator, then 345.
    const int excess = std::max(0, int(ip.size()) - m.intPlaces);
    int intSeen = 0;   // integer placeholders passed
    int decSeen = 0;
    bool inFrac = false;
    QChar quote;
    // The minus goes in front of the first digit written, after any leading literal; a separator
    // follows each digit whose distance from the right end is a nonzero multiple of 3.
    auto emitDigit = [&](int idx) {   // idx into ip
        if (sign) {
            out += QLatin1Char('-');
            sign = false;
        }
        out += ip.at(idx);
        const int fromRight = int(ip.size()) - 1 - idx;
        if (m.grouping && fromRight > 0 && fromRight % 3 == 0)
            out += DisplayFormat::thousandSeparator();
    };
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (inFrac) {
                if (decSeen < frac.size())
                    out += frac.at(decSeen);
                ++decSeen;
            } else {
                if (intSeen == 0)
                    for (int i = 0; i < excess; ++i)
                        emitDigit(i);
                // placeholder k maps to ip index (k + size - intPlaces)
                const int idx = intSeen + int(ip.size()) - m.intPlaces;
                // Placeholders to the left of the value's digits write nothing; '#' and '0' differ
                // only through the minInt padding done above.
                if (idx >= excess && idx >= 0 && idx < ip.size())
                    emitDigit(idx);
                ++intSeen;
            }
        } else if (c == QLatin1Char('.') && !inFrac) {
            inFrac = true;
            // A mask with no integer placeholders still writes the integer part, at the point.
            if (m.intPlaces == 0)
                for (int i = 0; i < ip.size(); ++i)
                    emitDigit(i);
            // When no integer digit was written, as with -0.5 under "#.00", the minus goes just
            // before the separator.
            if (sign && !frac.isEmpty()) {
                out += QLatin1Char('-');
                sign = false;
            }
            if (!frac.isEmpty())
                out += DisplayFormat::decimalSeparator();
        } else if (c == QLatin1Char(',') && !inFrac) {
            // grouping flag only
        } else {
            out += c;
        }
    }
    return out;
}

const char *const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                     "jul", "ago", "sep", "oct", "nov", "dic"};
const char *const kLongMonths[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                   "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
// Monday first, as QDate::dayOfWeek counts (1 = Monday).
const char *const kShortDays[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
const char *const kLongDays[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

// Zero-pads v to the given width, so (7, 2) gives "07".
QString padDisplayFormat(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

} // namespace

QString DisplayFormat::formatFloat(const QString &mask, double value)
{
    // An empty mask falls back to floatToStr.
    if (mask.isEmpty())
        return floatToStr(value);
    const QStringList sections = splitSections(mask);
    // A negative value uses the second section when it exists and is nonempty, without a sign
    // because that section spells it out; if the value rounds to zero under the first section's
    // decimals and a third section exists, the third is used.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        if (sections.size() > 2 && !sections.at(2).isEmpty()) {
            const NumberMask m = analyse(sections.at(0));
            if (toDigits(value, m.decPlaces).intPart == QLatin1String("0")
                && !tieneDigitoNoCero(toDigits(value, m.decPlaces).fracPart))
                return applySection(sections.at(2), 0, false);
        }
        return applySection(sections.at(1), value, false);
    }
    // With "#,##0.00;(#,##0.00);-", a value of 0.001 rounds to 0.00 and prints "-".
    if (sections.size() > 2 && !sections.at(2).isEmpty()) {
        const NumberMask m = analyse(sections.at(0));
        const Digits d = toDigits(value, m.decPlaces);
        if (d.intPart == QLatin1String("0") && !tieneDigitoNoCero(d.fracPart))
            return applySection(sections.at(2), 0, false);
    }
    return applySection(sections.at(0), value, true);
}

QString DisplayFormat::amountMask(int decimals)
{
    // Two decimals give "#,##0.00"; zero or fewer give "#,##0".
    return decimals <= 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'));
}

QString DisplayFormat::formatAmount(double value, int decimals)
{
    return formatFloat(amountMask(decimals), value);
}

QString DisplayFormat::formatDateTime(const QString &mask, const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    if (mask.isEmpty())
        return dateTimeToStr(value);
    const QDate d = value.date();
    const QTime t = value.time();
    // Any "am/pm" or "a/p" in the mask switches every hour token to the 12-hour clock.
    const bool twelve = mask.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                        || mask.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    QString out;
    QChar lastToken;
    int i = 0;
    const int n = mask.size();
    // Counts how often the same letter repeats from i, ignoring case.
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && mask.at(k).toUpper() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = mask.at(i);
        QChar tok = c.toUpper();
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the mask.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int k = i + 1;
            while (k < n && mask.at(k) != c)
                out += mask.at(k++);
            i = k + 1;
            continue;
        }
        if (tok == QLatin1Char('A')) {
            if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                i += 5;
                continue;
            }
            if (mask.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
                continue;
            }
        }
        if (tok.isLetter() && tok.unicode() < 128) {
            // An 'm' right after an 'h' token means minutes, so "hh:mm" shows minutes while
            // "dd/mm" shows the month.
            if (tok == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                tok = QLatin1Char('N');
            lastToken = tok;
        }
        const int cnt = run(c.toUpper());
        switch (tok.unicode()) {
        case 'C':
            out += dateTimeToStr(value);
            i += 1;
            continue;
        case 'D':
            // The run length picks the form: 1–2 give digits, 3–4 the day name, 5 the short date,
            // and 6 or more the long date; a longer run is consumed 6 letters at a time.
            if (cnt == 1) out += QString::number(d.day());
            else if (cnt == 2) out += padDisplayFormat(d.day(), 2);
            else if (cnt == 3) out += QString::fromUtf8(kShortDays[d.dayOfWeek() - 1]);
            else if (cnt == 4) out += QString::fromUtf8(kLongDays[d.dayOfWeek() - 1]);
            else if (cnt == 5) out += dateToStr(d);
            else out += QStringLiteral("%1 de %2 de %3").arg(QString::fromUtf8(kLongDays[d.dayOfWeek() - 1]))
                            .arg(QString::fromUtf8(kLongMonths[d.month() - 1])).arg(d.year());
            i += std::min(cnt, 6);
            continue;
        case 'M':
            if (cnt == 1) out += QString::number(d.month());
            else if (cnt == 2) out += padDisplayFormat(d.month(), 2);
            else if (cnt == 3) out += QString::fromUtf8(kShortMonths[d.month() - 1]);
            else out += QString::fromUtf8(kLongMonths[d.month() - 1]);
            // A run of more than 4 repeats, so "mmmmm" gives the long month name followed by the
            // one-digit month.
            i += std::min(cnt, 4);
            continue;
        case 'N':
            out += cnt >= 2 ? padDisplayFormat(t.minute(), 2) : QString::number(t.minute());
            i += std::min(cnt, 2);
            continue;
        case 'Y':
            // Two or fewer 'y' give the last two digits of the year, more give all four; the whole
            // run is consumed.
            out += cnt <= 2 ? padDisplayFormat(d.year() % 100, 2) : padDisplayFormat(d.year(), 4);
            i += cnt;
            continue;
        case 'H': {
            int h = t.hour();
            if (twelve) {
                // On the 12-hour clock, hours 0 and 12 both show as 12.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += cnt >= 2 ? padDisplayFormat(h, 2) : QString::number(h);
            i += std::min(cnt, 2);
            continue;
        }
        case 'S':
            out += cnt >= 2 ? padDisplayFormat(t.second(), 2) : QString::number(t.second());
            i += std::min(cnt, 2);
            continue;
        case 'Z':
            out += cnt >= 3 ? padDisplayFormat(t.msec(), 3) : QString::number(t.msec());
            i += std::min(cnt, 3);
            continue;
        case 'T':
            // "t" gives hours and minutes; "tt" gives the full time with seconds.
            out += cnt >= 2 ? timeToStr(t) : t.toString(QStringLiteral("hh:mm"));
            i += std::min(cnt, 2);
            continue;
        default:
            break;
        }
        // Letters outside the tokens, such as 'x', are copied as they stand.
        out += c;   // '/', ':', blanks and other literals
        ++i;
    }
    return out;
}

QString DisplayFormat::floatToStr(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1,5E-7
        const int e = s.indexOf(QLatin1Char('e'));
        QString mant = s.left(e);
        const int exp = s.mid(e + 1).toInt();
        s = mant + QLatin1Char('E') + QString::number(exp);
    }
    s.replace(QLatin1Char('.'), decimalSeparator());
    return s;
}

QString DisplayFormat::dateToStr(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString DisplayFormat::timeToStr(const QTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString DisplayFormat::dateTimeToStr(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    // Midnight shows as the date alone.
    if (dt.time() == QTime(0, 0))
        return dateToStr(dt.date());
    return dateToStr(dt.date()) + QLatin1Char(' ') + timeToStr(dt.time());
}

std::optional<double> DisplayFormat::parseFloat(const QString &text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return std::nullopt;
    // When a comma is present it is the decimal mark and points group thousands ("1.234,5" gives
    // 1234.5); without a comma, two or more points are all groups ("1.234.567"), while a single
    // point stays decimal ("1.5").
    if (s.contains(QLatin1Char(','))) {
        s.remove(QLatin1Char('.'));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (s.count(QLatin1Char('.')) > 1) {
        s.remove(QLatin1Char('.'));
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QDate> DisplayFormat::parseDate(const QString &text)
{
    const QString s = text.trimmed();
    // The year-first ISO form is tried first; otherwise the order is day, month, year, with '/',
    // '.' or '-' in any mix.
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    QRegularExpressionMatch m = iso.match(s);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    m = dmy.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    int y = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        y += y < 50 ? 2000 : 1900;
    const QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
    // QDate rejects impossible days, so "31/02/2024" gives no date.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QTime> DisplayFormat::parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                  m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt());
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

std::optional<QDateTime> DisplayFormat::parseDateTime(const QString &text)
{
    QString s = text.trimmed();
    // The ISO 'T' between date and time, at position 10, is accepted.
    if (s.size() > 10 && s.at(10) == QLatin1Char('T'))
        s[10] = QLatin1Char(' ');
    const int sp = s.indexOf(QLatin1Char(' '));
    const auto d = parseDate(sp < 0 ? s : s.left(sp));
    if (!d)
        return std::nullopt;
    // A date with no time means midnight.
    if (sp < 0)
        return QDateTime(*d, QTime(0, 0));
    const auto t = parseTime(s.mid(sp + 1));
    if (!t)
        return std::nullopt;
    return QDateTime(*d, *t);
}

double DisplayFormat::roundTo(double value, int decimals)
{
    if (value == 0)
        return 0.0;
    // Most values hold no more decimals than asked (typed prices, amounts read back): the double
    // nearest to n / 10^decimals, n a whole number of at most 15 digits, is its own 15-digit
    // text, so the trip through text below would give it back unchanged.
    static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals >= 0 && decimals <= 15 && std::isfinite(value)) {
        const double a = std::fabs(value);
        const double n = std::nearbyint(a * kPow10[decimals]);
        // Fast path: if a whole n under 1e15, divided back, equals the value exactly, the value
        // already has no more than `decimals` decimals and comes back unchanged; 2.5 at 2 decimals
        // gives n = 250.
        if (n < 1e15 && n / kPow10[decimals] == a)
            return value;
    }
    // Otherwise the rounded text is read back as a double, so 2.675 at 2 decimals gives 2.68.
    const Digits d = toDigits(value, decimals);
    const QString s = d.intPart + (decimals > 0 ? QLatin1Char('.') + d.fracPart : QString());
    const double a = s.toDouble();
    return value < 0 ? -a : a;
}
