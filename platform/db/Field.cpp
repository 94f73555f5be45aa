/*
 * Implements a dataset column's conversions and its text forms. Reads and writes pass straight to
 * the owning DataSet (readField, writeField, oldFieldValue), so the field holds presentation
 * settings and handlers but no value. convert brings any incoming QVariant to the column's
 * FieldType and throws DataSetError with a translated message when it cannot; the as* getters
 * reuse it by building a throwaway Field that has no dataset. formatValue builds the default
 * display or edit text from the formats and the PresentacionCampo rules, displayText and text pass
 * that result to OnGetText, and setText prefers OnSetText over setAsString.
 */
#include "platform/db/Field.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/PresentacionCampo.h"

#include <cmath>
#include <limits>

Field::Field(DataSet *dataSet, const FieldDef &def, FieldKind kind)
    : m_dataSet(dataSet), m_def(def), m_kind(kind)
{
    // Required and read-only start from the column definition but can later be changed through the
    // setters without touching m_def.
    m_required = def.required;
    m_readOnly = def.readOnly;
    // A key column adds pfInKey to the default pfInUpdate | pfInWhere, so a provider uses it in
    // all three roles unless the flags are replaced.
    if (def.inPrimaryKey)
        m_providerFlags |= pfInKey;
}

QVariant Field::value() const { return m_dataSet->readField(this); }

// setValue does no conversion itself; what the dataset's writeField does with v decides what is
// stored.
void Field::setValue(const QVariant &v) { m_dataSet->writeField(this, v); }

QVariant Field::oldValue() const { return m_dataSet->oldFieldValue(this); }

namespace {

// The value refused, in the workstation's language: `clave` is the dictionary's row for the kind.
QString typeError(const QString &text, const char *clave)
{
    // Textos::texto fills the dictionary row's placeholder with the refused text, so
    // typeError("abc", "RSE_NO_ES_ENTERO") names "abc" in the message.
    return Textos::texto(clave, {text});
}

} // namespace

QVariant Field::convert(const QVariant &v) const
{
    // A null QVariant and an invalid one both become null for every field type, before any
    // type-specific step.
    if (v.isNull() || !v.isValid())
        return QVariant();
    const int mt = v.metaType().id();
    // Text-like inputs (QString, QByteArray, QChar) take the parsing paths below; other types
    // convert directly through QVariant.
    const bool isStr = mt == QMetaType::QString || mt == QMetaType::QByteArray || mt == QMetaType::QChar;
    switch (m_def.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        QString s;
        // Numbers and dates are rendered with DisplayFormat, so a text field receives the same
        // text a user would see; a QByteArray is read as UTF-8.
        if (mt == QMetaType::Double || mt == QMetaType::Float)
            s = DisplayFormat::floatToStr(v.toDouble());
        else if (mt == QMetaType::QDate)
            s = DisplayFormat::dateToStr(v.toDate());
        else if (mt == QMetaType::QDateTime)
            s = DisplayFormat::dateTimeToStr(v.toDateTime());
        else if (mt == QMetaType::QByteArray)
            s = QString::fromUtf8(v.toByteArray());
        else
            s = v.toString();
        // CHAR values lose their trailing blanks before the length check, so "AB   " fits a
        // CHAR(2) as "AB".
        if (m_def.type == FieldType::FixedChar) {
            int n = s.size();
            while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
                --n;
            s.truncate(n);
        }
        // Memo has no length limit here. With size 3, "ABCDE" becomes "ABC" unless the field
        // refuses overlong text, in which case nothing is returned and DataSetError names both
        // lengths.
        if (m_def.type != FieldType::Memo && m_def.size > 0 && s.size() > m_def.size) {
            if (m_refusesOverlong)
                throw DataSetError(Textos::texto("RSE_TEXTO_NO_CABE_CAMPO",
                                                 {displayLabel(), QString::number(s.size()), QString::number(m_def.size)}));
            s.truncate(m_def.size);
        }
        return s;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qint64 n = 0;
        // A blank string converts to null rather than 0, and surrounding blanks are trimmed before
        // toLongLong, so " 42 " gives 42.
        if (isStr) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok)
                throw DataSetError(typeError(s, "RSE_NO_ES_ENTERO"));
        } else if (mt == QMetaType::Double || mt == QMetaType::Float) {
            // Fractions round to the nearest integer with halves away from zero: 2.5 gives 3 and
            // -2.5 gives -3.
            n = qint64(std::llround(v.toDouble()));
        } else if (mt == QMetaType::Bool) {
            n = v.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            n = v.toLongLong(&ok);
            if (!ok)
                throw DataSetError(typeError(v.toString(), "RSE_NO_ES_ENTERO"));
        }
        // LargeInt keeps the full qint64. SmallInt and Integer are range-checked and returned as
        // int; for example, 40000 into a SmallInt throws RSE_BD_FUERA_RANGO naming -32768 and
        // 32767.
        if (m_def.type == FieldType::LargeInt)
            return QVariant(n);
        const qint64 lo = m_def.type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qint64 hi = m_def.type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (n < lo || n > hi)
            throw DataSetError(Textos::texto("RSE_BD_FUERA_RANGO", {QString::number(n), displayLabel(), QString::number(lo), QString::number(hi)}));
        return QVariant(int(n));
    }
    case FieldType::Float:
    case FieldType::Numeric: {
        double d = 0;
        // Text goes through DisplayFormat::parseFloat, so the separators it accepts apply here;
        // blank text becomes null.
        if (isStr) {
            const QString s = v.toString();
            if (s.trimmed().isEmpty())
                return QVariant();
            const auto p = DisplayFormat::parseFloat(s);
            if (!p)
                throw DataSetError(typeError(s.trimmed(), "RSE_NO_ES_VALOR_NUMERICO"));
            d = *p;
        } else {
            bool ok = false;
            d = v.toDouble(&ok);
            if (!ok)
                throw DataSetError(typeError(v.toString(), "RSE_NO_ES_VALOR_NUMERICO"));
        }
        // Only a Numeric with a positive scale is rounded, through roundTo, to that many decimals;
        // Float keeps every digit.
        if (m_def.type == FieldType::Numeric && m_def.scale > 0)
            d = DisplayFormat::roundTo(d, m_def.scale);
        return QVariant(d);
    }
    // A QDateTime drops its time part; any other value is parsed as text with parseDateTime and
    // keeps only the date.
    case FieldType::Date: {
        if (mt == QMetaType::QDate)
            return v;
        if (mt == QMetaType::QDateTime)
            return v.toDateTime().date();
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return QVariant();
        const auto dt = DisplayFormat::parseDateTime(s);
        if (!dt)
            throw DataSetError(typeError(s.trimmed(), "RSE_NO_ES_FECHA"));
        return dt->date();
    }
    case FieldType::Time: {
        if (mt == QMetaType::QTime)
            return v;
        if (mt == QMetaType::QDateTime)
            return v.toDateTime().time();
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return QVariant();
        const auto t = DisplayFormat::parseTime(s);
        if (!t)
            throw DataSetError(typeError(s.trimmed(), "RSE_NO_ES_HORA"));
        return *t;
    }
    case FieldType::DateTime: {
        if (mt == QMetaType::QDateTime)
            return v;
        // A QDate becomes that day at midnight.
        if (mt == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return QVariant();
        const auto dt = DisplayFormat::parseDateTime(s);
        if (!dt)
            throw DataSetError(typeError(s.trimmed(), "RSE_NO_ES_FECHA_HORA"));
        return *dt;
    }
    case FieldType::Boolean: {
        if (mt == QMetaType::Bool)
            return v;
        // Words are matched after trimming and upper-casing, so " si " and "Sí" both give true;
        // any other non-empty text is refused.
        if (isStr) {
            const QString s = v.toString().trimmed().toUpper();
            if (s.isEmpty())
                return QVariant();
            if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("1")
                || s == QLatin1String("S") || s == QStringLiteral("SÍ") || s == QLatin1String("SI"))
                return true;
            if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("0")
                || s == QLatin1String("N") || s == QLatin1String("NO"))
                return false;
            throw DataSetError(typeError(v.toString(), "RSE_NO_ES_LOGICO"));
        }
        // Any other type, such as a number, is true when it is non-zero.
        return v.toLongLong() != 0;
    }
    case FieldType::Blob:
        // A QString is stored as its UTF-8 bytes; other types go through toByteArray.
        if (mt == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    // Reached only if m_def.type holds a value outside the enumerated cases, in which case v is
    // returned unchanged.
    return v;
}

QString Field::displayLabel() const
{
    // A registered rotulo rule decides the caption from the column name and the given label.
    // Without one, the given label wins and the column name fills in when the label is empty.
    const auto &rotulo = PresentacionCampo::reglas().rotulo;
    if (rotulo)
        return rotulo(m_def.name, m_displayLabel);
    return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel;
}

namespace {

// A mask that fixes how many decimals show ("#,##0.000"), chosen on purpose by whoever set it.
bool decimalesFijos(const QString &mascara)
{
    // A mask holding ';' counts as fixed. Otherwise a mask with no '.' does not count, and one
    // with '.' counts only when decimals follow and none of them is '#': "#,##0.00" is fixed,
    // "#,##0.##" and "#,##0." are not.
    const int punto = int(mascara.indexOf(QLatin1Char('.')));
    if (punto < 0 || mascara.contains(QLatin1Char(';')))
        return !mascara.isEmpty() && mascara.contains(QLatin1Char(';'));
    const QString decimales = mascara.mid(punto + 1);
    return !decimales.isEmpty() && !decimales.contains(QLatin1Char('#'));
}

} // namespace

QString Field::formatValue(const QVariant &v, bool displayText) const
{
    if (v.isNull())
        return QString();
    const FieldType t = m_def.type;
    // Only the display text of Float and Numeric fields reaches the amount rule, and only when the
    // field's display mask leaves the decimals free. An empty mask from the rule falls through to
    // the usual formatting.
    if (displayText && fieldtype::isFloat(t) && !decimalesFijos(m_displayFormat)) {
        // An amount shows the currency's decimals, whatever free mask a list gave it.
        if (const auto &importe = PresentacionCampo::reglas().mascaraImporte) {
            const QString mascara = importe(*this);
            if (!mascara.isEmpty())
                return DisplayFormat::formatFloat(mascara, v.toDouble());
        }
    }
    if (fieldtype::isNumeric(t)) {
        // The display format also serves editing when no edit format is set. Integers with no
        // format print plainly, and floats go through floatToStr.
        const QString fmt = (displayText || m_editFormat.isEmpty()) ? m_displayFormat : m_editFormat;
        if (!fmt.isEmpty())
            return DisplayFormat::formatFloat(fmt, v.toDouble());
        if (fieldtype::isInteger(t))
            return QString::number(v.toLongLong());
        return DisplayFormat::floatToStr(v.toDouble());
    }
    if (fieldtype::isDateTime(t)) {
        // Every date or time kind is brought to a QDateTime so that one formatDateTime call serves
        // them all: a Date is set at midnight and a Time on a fixed base date.
        QDateTime dt;
        if (t == FieldType::Date)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (t == FieldType::Time)
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        else
            dt = v.toDateTime();
        // Edit text ignores the display format and uses the type's default text.
        if (displayText && !m_displayFormat.isEmpty())
            return DisplayFormat::formatDateTime(m_displayFormat, dt);
        if (t == FieldType::Date)
            return DisplayFormat::dateToStr(dt.date());
        if (t == FieldType::Time)
            return DisplayFormat::timeToStr(dt.time());
        return DisplayFormat::dateTimeToStr(dt);
    }
    if (t == FieldType::Boolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Blobs have no edit text. The display shows "(blob)" when the bytes are empty and "(BLOB)"
    // otherwise.
    if (t == FieldType::Blob)
        return displayText ? (v.toByteArray().isEmpty() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)")) : QString();
    return v.toString();
}

QString Field::asString() const
{
    // asString skips formats and handlers, so it gives the same text whatever the field's
    // presentation; integers and text fall to QVariant::toString.
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float:
    case FieldType::Numeric:
        return DisplayFormat::floatToStr(v.toDouble());
    case FieldType::Date:
        return DisplayFormat::dateToStr(v.toDate());
    case FieldType::Time:
        return DisplayFormat::timeToStr(v.toTime());
    case FieldType::DateTime:
        return DisplayFormat::dateTimeToStr(v.toDateTime());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// A text field given "" stores an empty string rather than null; non-empty text is passed on as a
// QString for the dataset's write to handle.
void Field::setAsString(const QString &s)
{
    // An empty text clears every non-text field.
    if (s.isEmpty() && !fieldtype::isText(m_def.type))
        setValue(QVariant());
    else
        setValue(QVariant(s));
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        // A string value is parsed by a throwaway Integer field with no dataset, so blank text
        // gives 0 through null, and out-of-range or non-numeric text throws just as setting an
        // Integer field would.
        const QVariant c = Field(nullptr, makeFieldDef(m_def.name, FieldType::Integer), FieldKind::Data).convert(v);
        return c.toInt();
    }
    // A double rounds the way convert does, so 2.5 gives 3.
    if (v.metaType().id() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    return v.toInt();
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        // Same path as asInteger but with LargeInt, so no int range check applies.
        const QVariant c = Field(nullptr, makeFieldDef(m_def.name, FieldType::LargeInt), FieldKind::Data).convert(v);
        return c.toLongLong();
    }
    if (v.metaType().id() == QMetaType::Double)
        return std::llround(v.toDouble());
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        // Text is parsed with parseFloat directly, without the Numeric scale rounding that convert
        // would apply.
        const auto d = DisplayFormat::parseFloat(v.toString());
        if (!d)
            throw DataSetError(typeError(v.toString(), "RSE_NO_ES_VALOR_NUMERICO"));
        return *d;
    }
    return v.toDouble();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDateTime();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A time-only value is placed on the same fixed base date that formatValue uses.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QDateTime:
        return v.toDateTime();
    // Stored text must parse as a date and time; failure throws with the date message.
    case QMetaType::QString: {
        const auto dt = DisplayFormat::parseDateTime(v.toString());
        if (!dt)
            throw DataSetError(typeError(v.toString(), "RSE_NO_ES_FECHA"));
        return *dt;
    }
    default:
        return v.toDateTime();
    }
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    // Text goes through the Boolean convert, so "S", "NO" or "1" are read as words, and an unknown
    // word throws.
    if (v.metaType().id() == QMetaType::QString)
        return Field(nullptr, makeFieldDef(m_def.name, FieldType::Boolean), FieldKind::Data).convert(v).toBool();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    return v.toLongLong() != 0;
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    // A null value gives an empty QByteArray through toByteArray.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString Field::displayText() const
{
    QString s = formatValue(value(), true);
    // The handler receives a non-const Field and may rewrite s in place; display and edit differ
    // only in the flag passed.
    if (onGetText)
        onGetText(const_cast<Field &>(*this), s, true);
    return s;
}

QString Field::text() const
{
    QString s = formatValue(value(), false);
    if (onGetText)
        onGetText(const_cast<Field &>(*this), s, false);
    return s;
}

void Field::setText(const QString &text)
{
    // OnSetText replaces the type parsing entirely, so it must store a value itself if one is
    // wanted.
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

bool Field::canModify() const
{
    if (m_readOnly || m_kind == FieldKind::Calculated || m_kind == FieldKind::Aggregate)
        return false;
    // A field with no dataset counts as modifiable whenever its own flags allow it.
    return !m_dataSet || m_dataSet->canModify();
}

void Field::focusControl()
{
    if (m_dataSet)
        m_dataSet->focusField(this);
}

Qt::Alignment Field::alignment() const
{
    if (m_alignmentSet)
        return m_alignment;
    // An alignment set explicitly wins even when it is left for a number; otherwise numbers align
    // right.
    return fieldtype::isNumeric(m_def.type) ? Qt::AlignRight : Qt::AlignLeft;
}

void Field::setLookup(DataSet *lookupDataSet, const QString &keyFields, const QString &lookupKeyFields,
                      const QString &lookupResultField)
{
    // Only stores the lookup description; nothing is checked or looked up here.
    m_lookupDataSet = lookupDataSet;
    m_keyFields = keyFields;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = lookupResultField;
}
