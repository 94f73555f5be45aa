/*
 * Reads and writes datasets in an XML packet form. The packet has a DATAPACKET root whose METADATA
 * holds FIELD definitions and PARAMS attributes, followed by ROWDATA with one ROW element per row,
 * whose attributes hold the non-null values. Reading runs through leePaquete, which builds the
 * fields, hands over the header once and passes each row to a callback. fromXml and loadFile
 * collect the rows, while readFile streams them from a file. toXml writes the same form, turning
 * each value into text with valueToXml so that valueFromXml can read it back. Size, depth, names,
 * widths and ranges are checked on both sides, and any failure raises DataSetError.
 */
#include "platform/db/DataPacket.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ini/BoundedXml.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <functional>

namespace {

// A packet is a table for the program's own use (messages, banks, reports): these bounds are far
// above any real one and keep a hostile file from taking the machine.
constexpr qsizetype kMaxPacketBytes = 256 * 1024 * 1024;
// Reading refuses deeper nesting through BoundedXml::accept; a packet itself nests DATAPACKET,
// METADATA, FIELDS, FIELD and PARAM, five levels.
constexpr int kMaxPacketDepth = 16;

// The FieldType a packet field maps to; fixedChar repeats whether the SUBTYPE was FixedChar.
struct TypeInfo {
    FieldType type;
    bool fixedChar = false;
};

// Maps the XML fieldtype and SUBTYPE, both compared without case, to a FieldType, and may adjust
// `size`. A "string.uni" width counts bytes of two-byte characters, so WIDTH 20 becomes 10
// characters. Signed and unsigned integers share a FieldType; their ranges come from limitsOf. An
// unknown type raises an error that quotes the type's text.
TypeInfo typeFromXml(const QString &fieldType, const QString &subType, int &size)
{
    const QString t = fieldType.toLower();
    const QString st = subType.toLower();
    if (t == QLatin1String("string") || t == QLatin1String("string.uni")) {
        if (t == QLatin1String("string.uni"))
            size /= 2;
        return {st == QLatin1String("fixedchar") ? FieldType::FixedChar : FieldType::String,
                st == QLatin1String("fixedchar")};
    }
    if (t == QLatin1String("i1") || t == QLatin1String("i2") || t == QLatin1String("ui1") || t == QLatin1String("ui2"))
        return {FieldType::SmallInt};
    if (t == QLatin1String("i4") || t == QLatin1String("ui4"))
        return {FieldType::Integer};
    if (t == QLatin1String("i8") || t == QLatin1String("ui8"))
        return {FieldType::LargeInt};
    if (t == QLatin1String("r8") || t == QLatin1String("r4"))
        return {FieldType::Float};
    if (t == QLatin1String("fixed") || t == QLatin1String("fixedfmt"))
        return {FieldType::Numeric};
    if (t == QLatin1String("date"))
        return {FieldType::Date};
    if (t == QLatin1String("time"))
        return {FieldType::Time};
    if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime"))
        return {FieldType::DateTime};
    if (t == QLatin1String("boolean"))
        return {FieldType::Boolean};
    if (t == QLatin1String("bin.hex"))
        return {(st == QLatin1String("text") || st == QLatin1String("widetext")) ? FieldType::Memo : FieldType::Blob};
    throw DataSetError(Textos::texto("RSE_PAQUETE_TIPO", {fieldType}));
}

QString pad(int v, int w) { return QStringLiteral("%1").arg(v, w, 10, QLatin1Char('0')); }

// Writes "hh:mm:ss" followed directly by three millisecond digits: 13:05:07.042 gives
// "13:05:07042", which parseTime splits back into 7 s and 42 ms.
QString timeText(const QTime &t)
{
    return pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2)
           + pad(t.msec(), 3);
}

// Writes a four-digit year and a two-digit month and day with no separators. parseDate reads this
// form and also accepts hyphens, which it strips first.
QString dateText(const QDate &d) { return pad(d.year(), 4) + pad(d.month(), 2) + pad(d.day(), 2); }

QDate parseDate(const QString &s)
{
    const QString d = QString(s).remove(QLatin1Char('-'));
    return QDate(d.left(4).toInt(), d.mid(4, 2).toInt(), d.mid(6, 2).toInt());
}

// "hh:mm:ss" followed by optional milliseconds, with or without a separator.
QTime parseTime(const QString &s)
{
    const QStringList p = s.split(QLatin1Char(':'));
    if (p.size() < 2)
        return QTime();
    const int h = p[0].toInt(), m = p[1].toInt();
    int sec = 0, ms = 0;
    if (p.size() > 2) {
        QString rest = p[2];
        rest.remove(QLatin1Char('.'));
        sec = rest.left(2).toInt();
        // The digits after the seconds are milliseconds, padded on the right. "07.5" becomes
        // "075", which gives 7 s and 500 ms; with only two digits present the milliseconds stay 0.
        ms = rest.mid(2, 3).leftJustified(3, QLatin1Char('0')).toInt();
        if (rest.size() <= 2)
            ms = 0;
    }
    return QTime(h, m, sec, ms);
}

// Wide memos are UTF-16 read in the machine's byte order, and an odd last byte is dropped. Narrow
// memos are taken as UTF-8 when they decode without error; otherwise each byte is mapped as a
// single-byte character.
QString textFromBytes(const QByteArray &b, bool wide)
{
    if (wide)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(b);
    if (!utf8.hasError())
        return s;
    // Packets written on Windows hold their memos in the ANSI code page (Windows-1252).
    static const char16_t high[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                      0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    QString out;
    out.reserve(b.size());
    for (const char ch : b) {
        const uchar c = uchar(ch);
        // Only bytes 0x80 to 0x9F go through the table; every other byte becomes the code point of
        // the same value.
        out += (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    }
    return out;
}

// What a field of the packet accepts beyond its FieldDef: the integer range of its XML type.
struct FieldLimits {
    qint64 min = 0;
    qint64 max = 0;
};

// Gives the allowed range of integer values for an XML type. "i1" with "200" is refused as outside
// -128 to 127; types not listed, such as "i8", take the whole 64-bit range.
FieldLimits limitsOf(const QString &fieldType)
{
    const QString t = fieldType.toLower();
    if (t == QLatin1String("i1")) return {-128, 127};
    if (t == QLatin1String("ui1")) return {0, 255};
    if (t == QLatin1String("i2")) return {-32768, 32767};
    if (t == QLatin1String("ui2")) return {0, 65535};
    if (t == QLatin1String("i4")) return {INT_MIN, INT_MAX};
    if (t == QLatin1String("ui4")) return {0, INT_MAX}; // held in a 32-bit integer field
    if (t == QLatin1String("ui8")) return {0, LLONG_MAX};
    return {LLONG_MIN, LLONG_MAX};
}

// Strict base64: whitespace between groups is allowed, anything else that is not base64 is an error
// instead of silently decoding to nothing.
bool decodeBase64(const QString &text, QByteArray *out)
{
    // Whitespace is dropped and any character above 127 fails at once. The remaining bytes must
    // decode completely, so "QUJD!" fails instead of yielding partial data.
    QByteArray b;
    b.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 127)
            return false;
        b += char(c.unicode());
    }
    const auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    *out = r.decoded;
    return true;
}

// The value of one attribute; a text that is not a value of the field's type (and range, and width)
// raises with the reason, the caller adds the row and field.
QVariant valueFromXml(const DataPacket::FieldInfo &fi, const FieldLimits &limits, const QString &text, bool wideText)
{
    const FieldDef &d = fi.def;
    auto bad = [&](const QString &what) {
        // Messages quote at most the first 40 characters of the rejected text.
        return DataSetError(QStringLiteral("%1 \"%2\"").arg(what, text.left(40)));
    };
    switch (d.type) {
    case FieldType::String:
    case FieldType::FixedChar:
        // A size of 0 sets no width limit.
        if (d.size > 0 && text.size() > d.size)
            throw DataSetError(Textos::texto("RSE_PAQUETE_TEXTO_LARGO", {QString::number(text.size()), QString::number(d.size)}));
        return text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw bad(QStringLiteral("valor entero incorrecto"));
        if (v < limits.min || v > limits.max)
            throw bad(QStringLiteral("valor fuera del rango del campo (%1 a %2):").arg(limits.min).arg(limits.max));
        return d.type == FieldType::LargeInt ? QVariant(v) : QVariant(int(v));
    }
    case FieldType::Float:
    case FieldType::Numeric: {
        bool ok = false;
        // A comma becomes a dot, so "12,5" reads as 12.5; infinities and NaN are refused.
        const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (!ok || !qIsFinite(v))
            throw bad(QStringLiteral("valor numérico incorrecto"));
        return v;
    }
    case FieldType::Date: {
        const QDate v = parseDate(text.left(text.indexOf(QLatin1Char('T')) < 0 ? text.size() : text.indexOf(QLatin1Char('T'))));
        if (!v.isValid())
            throw bad(QStringLiteral("fecha incorrecta"));
        return v;
    }
    case FieldType::Time: {
        const QTime v = parseTime(text);
        if (!v.isValid())
            throw bad(QStringLiteral("hora incorrecta"));
        return v;
    }
    case FieldType::DateTime: {
        const int t = text.indexOf(QLatin1Char('T'));
        const QDate dd = parseDate(t < 0 ? text : text.left(t));
        // A datetime without 'T' is read as that date at midnight.
        const QTime tt = t < 0 ? QTime(0, 0) : parseTime(text.mid(t + 1));
        if (!dd.isValid() || !tt.isValid())
            throw bad(QStringLiteral("fecha y hora incorrecta"));
        return QDateTime(dd, tt);
    }
    case FieldType::Boolean:
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
        throw bad(QStringLiteral("valor lógico incorrecto"));
    case FieldType::Memo:
    case FieldType::Blob: {
        QByteArray bytes;
        if (!decodeBase64(text, &bytes))
            throw bad(QStringLiteral("contenido base64 incorrecto"));
        if (d.type == FieldType::Blob)
            return bytes;
        return textFromBytes(bytes, wideText);
    }
    }
    return text;
}

// The text of a value as the reader takes it back; a value the field cannot hold is refused, so the
// writer never leaves a packet its own reader rejects.
QString valueToXml(const FieldDef &d, const QVariant &v)
{
    switch (d.type) {
    case FieldType::String:
    case FieldType::FixedChar: {
        const QString t = v.toString();
        if (d.size > 0 && t.size() > d.size)
            throw DataSetError(Textos::texto("RSE_PAQUETE_TEXTO_LARGO", {QString::number(t.size()), QString::number(d.size)}));
        return t;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 n = v.toLongLong();
        const FieldLimits l = limitsOf(d.type == FieldType::SmallInt ? QStringLiteral("i2")
                                       : d.type == FieldType::Integer ? QStringLiteral("i4")
                                                                      : QStringLiteral("i8"));
        if (n < l.min || n > l.max)
            throw DataSetError(Textos::texto("RSE_PAQUETE_NO_CABE", {QString::number(n)}));
        return QString::number(n);
    }
    case FieldType::Float:
    case FieldType::Numeric: {
        const double x = v.toDouble();
        if (!qIsFinite(x))
            throw DataSetError(Textos::texto("RSE_PAQUETE_NO_NUMERO"));
        // Writes the shortest text that reads back to the same double: 0.1 gives "0.1".
        return QString::number(x, 'g', QLocale::FloatingPointShortest);
    }
    case FieldType::Date:
        // A QDateTime given to a date or time field contributes only its date part or its time
        // part.
        return dateText(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    case FieldType::Time:
        return timeText(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime());
    case FieldType::DateTime: {
        const QDateTime dt = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        return dateText(dt.date()) + QLatin1Char('T') + timeText(dt.time());
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Memo:
        // Memos are written as UTF-8 under a Text subtype, never as wide text, so the reader takes
        // them back through its UTF-8 path.
        return QString::fromLatin1(v.toString().toUtf8().toBase64());
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return v.toString();
}

// Escapes the five XML special characters and writes each character below 0x20 or from 0x7F up as
// a numeric reference, joining surrogate pairs first. "é" gives "&#233;" and U+1F600 gives
// "&#128512;", so the output is ASCII only.
QString escape(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if (u == '&') out += QLatin1String("&amp;");
        else if (u == '<') out += QLatin1String("&lt;");
        else if (u == '>') out += QLatin1String("&gt;");
        else if (u == '"') out += QLatin1String("&quot;");
        else if (u == '\'') out += QLatin1String("&apos;");
        else if (u < 0x20 || u >= 0x7f) {
            uint code = u;
            if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, s.at(i + 1));
                ++i;
            }
            // XML 1.0 has no way to write the other control characters, half surrogates or U+FFFE/F.
            if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || QChar::isSurrogate(code)
                || code == 0xFFFE || code == 0xFFFF)
                throw DataSetError(Textos::texto("RSE_PAQUETE_CARACTER", {QString::number(code)}));
            out += QStringLiteral("&#%1;").arg(code);
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts a name that starts with a letter or underscore and continues with letters, digits, '_',
// '-' or '.'; colons are not accepted.
bool isXmlName(const QString &s)
{
    if (s.isEmpty() || !(s.at(0).isLetter() || s.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

} // namespace

QList<FieldDef> DataPacket::fieldDefs() const
{
    QList<FieldDef> out;
    for (const FieldInfo &f : fields)
        out << f.def;
    return out;
}

// Parameter names match without case; the first match wins, and an absent name gives an empty
// string.
QString DataPacket::param(const QString &name) const
{
    for (const auto &p : params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

// Replaces the value of the first parameter that matches without case, keeping its stored name;
// otherwise appends a new one.
void DataPacket::setParam(const QString &name, const QString &value)
{
    for (auto &p : params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    params.append({name, value});
}

namespace {

// Reads a packet from the reader the caller made (over bytes or over a file), as it goes: the
// fields and parameters, then `cabecera` once before the first row (or at the end when there is
// none), then `fila` for each row. Nothing but the row being read is kept here.
void leePaquete(QXmlStreamReader &r, DataPacket &pk, const std::function<void(const DataPacket &)> &cabecera,
                const std::function<void(Row &&)> &fila)
{
    QStringList attrNames;      // ROW attribute of each field
    QSet<QString> names;        // field names seen, folded: a packet names each field once
    // Per field: whether its memo is stored as UTF-16 (SUBTYPE WideText).
    QList<bool> wide;
    // Per field: the integer range of its XML type, used to check each row's value.
    QList<FieldLimits> limits;
    // dicha means the header has been handed over; after that a FIELD is refused and PARAMS is
    // ignored.
    bool sawRoot = false, sawFields = false, dicha = false;
    // Rows are counted from 1 for error messages.
    qint64 filas = 0;
    int depth = 0;
    QString why;
    // Runs at most once: at the end of METADATA, at the first ROW or at the end of input.
    // PRIMARY_KEY holds 1-based field numbers separated by spaces, so "1 3" marks the first and
    // third fields; numbers out of range are ignored.
    const auto diLaCabecera = [&] {
        if (dicha)
            return;
        dicha = true;
        const QStringList keys = pk.param(QStringLiteral("PRIMARY_KEY")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &k : keys) {
            const int i = k.toInt() - 1;
            if (i >= 0 && i < pk.fields.size())
                pk.fields[i].def.inPrimaryKey = true;
        }
        if (cabecera)
            cabecera(pk);
    };
    while (!r.atEnd()) {
        r.readNext();
        // Each event passes the depth and other bounds before it is acted on.
        if (!BoundedXml::accept(r, depth, kMaxPacketDepth, &why))
            throw DataSetError(Textos::texto("RSE_PAQUETE_INCORRECTO", {why}));
        if (r.isEndElement() && r.name() == QLatin1String("METADATA"))
            diLaCabecera();
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == QLatin1String("DATAPACKET")) {
            sawRoot = true;
        } else if (name == QLatin1String("FIELDS")) {
            sawFields = true;
        } else if (name == QLatin1String("FIELD")) {
            if (dicha)
                throw DataSetError(Textos::texto("RSE_PAQUETE_NO_ES"));   // a field after the rows began
            const QXmlStreamAttributes a = r.attributes();
            DataPacket::FieldInfo fi;
            const QString attr = a.value(QLatin1String("attrname")).toString();
            const QString shown = a.value(QLatin1String("fieldname")).toString();
            // The shown name is fieldname when present, otherwise attrname; rows are always read
            // by attrname.
            fi.def.name = shown.isEmpty() ? attr : shown;
            bool widthOk = true;
            // A missing WIDTH means 0; a WIDTH that is not a number, or is negative, is refused.
            int size = a.hasAttribute(QLatin1String("WIDTH")) ? a.value(QLatin1String("WIDTH")).toInt(&widthOk) : 0;
            if (!widthOk || size < 0)
                throw DataSetError(Textos::texto("RSE_PAQUETE_ANCHURA", {a.value(QLatin1String("WIDTH")).toString(), fi.def.name}));
            const QString subType = a.value(QLatin1String("SUBTYPE")).toString();
            const QString fieldType = a.value(QLatin1String("fieldtype")).toString();
            const TypeInfo ti = typeFromXml(fieldType, subType, size);
            fi.def.type = ti.type;
            fi.def.size = size;
            fi.def.scale = a.value(QLatin1String("DECIMALS")).toInt();
            fi.def.readOnly = a.value(QLatin1String("readonly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            fi.def.required = a.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            fi.autoInc = subType.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0;
            if (fi.def.name.isEmpty() || attr.isEmpty())
                throw DataSetError(Textos::texto("RSE_PAQUETE_CAMPO_SIN_NOMBRE"));
            // Two fields of one name would make one of them unreachable, or read one attribute twice.
            if (names.contains(fi.def.name.toCaseFolded()) || attrNames.contains(attr))
                throw DataSetError(Textos::texto("RSE_PAQUETE_CAMPO_REPETIDO", {fi.def.name}));
            names.insert(fi.def.name.toCaseFolded());
            // PARAM children
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("PARAM")) {
                    const QXmlStreamAttributes pa = r.attributes();
                    fi.params.append({pa.value(QLatin1String("Name")).toString(), pa.value(QLatin1String("Value")).toString(),
                                      pa.value(QLatin1String("Type")).toString()});
                }
                r.skipCurrentElement();
            }
            --depth; // the FIELD's end element went by inside the loop above
            attrNames << attr;
            wide << (subType.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0);
            limits << limitsOf(fieldType);
            pk.fields << fi;
        } else if (name == QLatin1String("PARAMS")) {
            if (!dicha)
                for (const QXmlStreamAttribute &a : r.attributes())
                    pk.params.append({a.name().toString(), a.value().toString()});
        } else if (name == QLatin1String("ROW")) {
            diLaCabecera();
            ++filas;
            const QXmlStreamAttributes a = r.attributes();
            // A row has one slot per field; an absent attribute leaves its slot a null QVariant.
            Row row(pk.fields.size());
            for (int i = 0; i < pk.fields.size(); ++i) {
                if (!a.hasAttribute(attrNames[i]))
                    continue;
                try {
                    row[i] = valueFromXml(pk.fields[i], limits[i], a.value(attrNames[i]).toString(), wide[i]);
                } catch (const DataSetError &e) {
                    // The error names the 1-based row and the field, then the reason.
                    throw DataSetError(Textos::texto("RSE_PAQUETE_VALOR", {QString::number(filas), pk.fields[i].def.name, e.message()}));
                }
            }
            fila(std::move(row));
        }
    }
    // Malformed XML is reported with the reader's line number and message.
    if (r.hasError())
        throw DataSetError(Textos::texto("RSE_PAQUETE_LINEA", {QString::number(r.lineNumber()), r.errorString()}));
    if (!sawRoot || !sawFields)
        throw DataSetError(Textos::texto("RSE_PAQUETE_NO_ES"));
    // Covers a packet whose METADATA end and first row never came, so the header is still handed
    // over.
    diLaCabecera();
}

} // namespace

DataPacket DataPacket::fromXml(const QByteArray &xml)
{
    // The size in the message is in MiB: 300 MiB of input reports "300".
    if (xml.size() > kMaxPacketBytes)
        throw DataSetError(Textos::texto("RSE_PAQUETE_GRANDE", {QString::number(xml.size() >> 20)}));
    DataPacket pk;
    QXmlStreamReader r(xml);
    // No header callback is needed, since the reader builds fields and params directly in pk.
    leePaquete(r, pk, {}, [&](Row &&row) { pk.rows << std::move(row); });
    return pk;
}

DataPacket DataPacket::loadFile(const QString &path)
{
    DataPacket pk;
    readFile(
        path,
        [&](const DataPacket &cabecera) {
            // The header copies fields and params into pk, and the rows are then appended to it.
            pk.fields = cabecera.fields;
            pk.params = cabecera.params;
        },
        [&](Row &&row) { pk.rows << std::move(row); });
    return pk;
}

void DataPacket::readFile(const QString &path, const std::function<void(const DataPacket &)> &header,
                          const std::function<void(Row &&)> &row)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(Textos::texto("RSE_FICHERO_NO_ABRE", {path, f.errorString()}));
    if (f.size() > kMaxPacketBytes)
        throw DataSetError(Textos::texto("RSE_PAQUETE_FICHERO_GRANDE", {path}));
    // The binary packet form has no published layout; only the XML form is read.
    const QByteArray head = f.peek(64).trimmed();
    if (!head.isEmpty() && !head.startsWith('<') && !head.startsWith("\xEF\xBB\xBF"))
        throw DataSetError(Textos::texto("RSE_PAQUETE_XML_BINARIO", {path}));
    try {
        // Read from the file as it goes: the file's bytes are never held whole.
        QXmlStreamReader r(&f);
        // This local packet only gathers fields and params while reading; the caller sees them
        // only through `header`.
        DataPacket pk;
        leePaquete(r, pk, header, row);
    } catch (const DataSetError &e) {
        // The file path is appended to any reading error's message.
        throw DataSetError(QStringLiteral("%1 (%2)").arg(e.message(), path));
    }
}

// Builds the whole text in memory. Field names must be distinct without case, and names that are
// not XML names get a generated attribute. Each type is mapped to a fieldtype that typeFromXml
// reads back, and each row writes only its non-null values.
QByteArray DataPacket::toXml() const
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out += QLatin1String("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    QStringList attrNames;
    QSet<QString> names;
    for (const FieldInfo &fi : fields)
        names.insert(fi.def.name.toCaseFolded());
    if (names.size() != fields.size())
        throw DataSetError(Textos::texto("RSE_PAQUETE_CAMPOS_REPETIDOS"));
    for (int i = 0; i < fields.size(); ++i) {
        const FieldInfo &fi = fields[i];
        const FieldDef &d = fi.def;
        QString attr = d.name;
        if (!isXmlName(attr)) {
            // The generated attribute is "F" plus the 1-based position, with '_' appended until it
            // clashes with no field name and no earlier attribute. So field 3 named "Total €"
            // becomes "F3", or "F3_" if another field is named "f3".
            attr = QStringLiteral("F%1").arg(i + 1);
            while (names.contains(attr.toCaseFolded()) || attrNames.contains(attr))
                attr += QLatin1Char('_');
        }
        attrNames << attr;
        out += QLatin1String("<FIELD attrname=\"") + escape(attr) + QLatin1Char('"');
        // The real name goes into fieldname only when it differs from the attribute.
        if (attr != d.name)
            out += QLatin1String(" fieldname=\"") + escape(d.name) + QLatin1Char('"');
        QString type, sub;
        int width = 0;
        switch (d.type) {
        case FieldType::String: type = QStringLiteral("string"); width = d.size; break;
        case FieldType::FixedChar: type = QStringLiteral("string"); sub = QStringLiteral("FixedChar"); width = d.size; break;
        case FieldType::SmallInt: type = QStringLiteral("i2"); break;
        case FieldType::Integer: type = QStringLiteral("i4"); break;
        case FieldType::LargeInt: type = QStringLiteral("i8"); break;
        case FieldType::Float: type = QStringLiteral("r8"); break;
        // A Numeric field without a size is written with width 18.
        case FieldType::Numeric: type = QStringLiteral("fixed"); width = d.size > 0 ? d.size : 18; break;
        case FieldType::Date: type = QStringLiteral("date"); break;
        case FieldType::Time: type = QStringLiteral("time"); break;
        case FieldType::DateTime: type = QStringLiteral("dateTime"); break;
        case FieldType::Boolean: type = QStringLiteral("boolean"); break;
        case FieldType::Memo: type = QStringLiteral("bin.hex"); sub = QStringLiteral("Text"); break;
        case FieldType::Blob: type = QStringLiteral("bin.hex"); sub = QStringLiteral("Binary"); break;
        }
        // Autoinc replaces any other subtype, FixedChar and Text included.
        if (fi.autoInc)
            sub = QStringLiteral("Autoinc");
        out += QLatin1String(" fieldtype=\"") + type + QLatin1Char('"');
        if (d.type == FieldType::Numeric)
            out += QStringLiteral(" DECIMALS=\"%1\"").arg(d.scale);
        if (width > 0)
            out += QStringLiteral(" WIDTH=\"%1\"").arg(width);
        if (d.readOnly)
            out += QLatin1String(" readonly=\"true\"");
        if (d.required)
            out += QLatin1String(" required=\"true\"");
        if (!sub.isEmpty())
            out += QLatin1String(" SUBTYPE=\"") + sub + QLatin1Char('"');
        if (fi.params.isEmpty()) {
            out += QLatin1String("/>");
        } else {
            out += QLatin1Char('>');
            for (const Param &p : fi.params) {
                out += QLatin1String("<PARAM Name=\"") + escape(p.name) + QLatin1String("\" Value=\"") + escape(p.value) + QLatin1Char('"');
                if (!p.type.isEmpty())
                    out += QLatin1String(" Type=\"") + escape(p.type) + QLatin1Char('"');
                out += QLatin1String("/>");
            }
            out += QLatin1String("</FIELD>");
        }
    }
    out += QLatin1String("</FIELDS><PARAMS");
    for (const auto &p : params) {
        // The name becomes an attribute name: one that is not an XML name would spoil the file.
        if (!isXmlName(p.first))
            throw DataSetError(Textos::texto("RSE_PAQUETE_PARAMETRO", {p.first}));
        // Parameter names go into the element as they are, after the XML name check; only the
        // values are escaped.
        out += QLatin1Char(' ') + p.first + QLatin1String("=\"") + escape(p.second) + QLatin1Char('"');
    }
    out += QLatin1String("/></METADATA><ROWDATA>");
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows[r];
        out += QLatin1String("<ROW");
        // Nulls and slots past the end of a short row write no attribute, so they read back as
        // null; values beyond the field count are not written.
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (row[i].isNull())
                continue;
            try {
                out += QLatin1Char(' ') + attrNames[i] + QLatin1String("=\"") + escape(valueToXml(fields[i].def, row[i]))
                       + QLatin1Char('"');
            } catch (const DataSetError &e) {
                throw DataSetError(Textos::texto("RSE_PAQUETE_NO_GUARDA_VALOR", {QString::number(r + 1), fields[i].def.name, e.message()}));
            }
        }
        out += QLatin1String("/>");
    }
    out += QLatin1String("</ROWDATA></DATAPACKET>");
    return out.toUtf8();
}

void DataPacket::saveFile(const QString &path) const
{
    QString error;
    // AtomicFile::write reports failure through `error`, which becomes the thrown message.
    if (!AtomicFile::write(path, toXml(), &error))
        throw DataSetError(error);
}
