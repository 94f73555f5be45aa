/*
 * Prepares SQL through the connection's statement cache, binds QVariant parameters, runs the
 * statement and turns output rows back into QVariants. prepare() takes a cached PreparedStatement
 * or builds one; executeOnce() derives each parameter's signature from its value, rebuilds the
 * input layout only when those signatures change, encodes the values and then either opens a
 * cursor or executes directly. Each run uses one of three transactions: the caller's, the
 * connection's shared read transaction, or one started for the statement alone and committed after
 * it. When the engine refuses a read as a write, writesFound is set and execute() runs the
 * statement again. A cursor in the caller's transaction registers an end listener that drains its
 * remaining rows into m_pending, which the fetch methods serve before the cursor.
 */
#include "platform/db/Statement.h"

#include "platform/db/DatabaseCharset.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace {

// Days between the engine's day zero (1858-11-17) and the Julian day count.
constexpr qint64 kJulianOffset = 2400001;
// Upper bound for the length declared for a text or binary parameter; signatureFor clamps every
// such length to between 1 and this value.
constexpr unsigned kMaxVarchar = 32765;

// Powers 0 to 18 come from the exact table and others from std::pow. Scaled integers are divided
// by this: a scale of -2 gives 100, so a stored 12345 decodes as 123.45.
double pow10(int n)
{
    static const double table[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return (n >= 0 && n <= 18) ? table[n] : std::pow(10.0, n);
}

using Column = FbColumn;
using ParamSig = FbParamSig;

// Any integer or floating column with a negative scale is reported as Numeric; a BLOB of subtype 1
// is Memo, and any type not listed falls back to String.
FieldType fieldTypeOf(const Column &c)
{
    switch (c.type) {
    case SQL_VARYING: return FieldType::String;
    case SQL_TEXT: return FieldType::FixedChar;
    case SQL_SHORT: return c.scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG: return c.scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64: return c.scale < 0 ? FieldType::Numeric : FieldType::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        // Dialect 1 keeps NUMERIC(15,2) as a double that still declares its scale.
        return c.scale < 0 ? FieldType::Numeric : FieldType::Float;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_BOOLEAN: return FieldType::Boolean;
    case SQL_BLOB: return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    default: return FieldType::String;
    }
}

// Column byte lengths are divided by this to count characters: a UTF-8 column of 40 bytes holds 10
// characters, while every other character set counts one byte per character.
int bytesPerChar(unsigned charset)
{
    return charset == FbApi::kCharsetUtf8 ? 4 : 1;
}

// The low bit of the type is cleared because the engine sets it on nullable columns; the cleared
// value compares equal to the SQL_* constants. Offsets come from the metadata, so every buffer
// access is placed by it rather than computed here.
QList<Column> readColumns(FbStatus &st, IMessageMetadata *meta)
{
    QList<Column> cols;
    const unsigned n = meta->getCount(&st);
    cols.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charset = meta->getCharSet(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        cols.append(c);
    }
    return cols;
}

// The name is the alias when asked for and non-empty, otherwise the field name. originColumn
// always keeps the underlying field name, even for aliased columns. Size is given only for text
// types, in characters, and scale as a positive count of decimal places.
QList<FieldDef> fieldDefsOf(FbStatus &st, IMessageMetadata *meta, const QList<Column> &cols,
                            bool useAlias)
{
    QList<FieldDef> defs;
    for (int i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        FieldDef f;
        const char *alias = useAlias ? meta->getAlias(&st, unsigned(i)) : nullptr;
        const char *field = meta->getField(&st, unsigned(i));
        f.name = QString::fromUtf8(alias && *alias ? alias : field);
        f.type = fieldTypeOf(c);
        if (c.type == SQL_VARYING || c.type == SQL_TEXT)
            f.size = int(c.length) / bytesPerChar(c.charset);
        f.scale = c.scale < 0 ? -c.scale : 0;
        f.required = !meta->isNullable(&st, unsigned(i));
        f.originTable = QString::fromUtf8(meta->getRelation(&st, unsigned(i)));
        f.originColumn = QString::fromUtf8(field);
        defs.append(f);
    }
    return defs;
}

// Reads the blob in segments of up to 32768 bytes until getSegment answers something other than OK
// or SEGMENT, which ends the loop. The handle is closed on success and released on an exception,
// which is then rethrown.
QByteArray readBlob(FbStatus &st, IAttachment *att, ITransaction *tra, ISC_QUAD id)
{
    IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray data;
    char buf[32768];
    try {
        for (;;) {
            unsigned len = 0;
            // RESULT_SEGMENT means the segment was larger than the buffer and only part of it was
            // returned; that part is appended too, and the rest comes with the next call.
            const int r = blob->getSegment(&st, sizeof buf, buf, &len);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                data.append(buf, int(len));
            else
                break;
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return data;
}

// Writes the data in chunks of 32768 bytes: 70000 bytes go as 32768, 32768 and 4464. Empty data
// writes no segment, so the blob is created and closed empty; createBlob fills in the id that is
// returned.
ISC_QUAD writeBlob(FbStatus &st, IAttachment *att, ITransaction *tra, const QByteArray &data)
{
    ISC_QUAD id{};
    IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
            const qsizetype n = qMin<qsizetype>(32768, data.size() - pos);
            blob->putSegment(&st, unsigned(n), data.constData() + pos);
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

// Building a local QDateTime asks the C library for the time zone each time, which is slow;
// columns repeat the same values (dialect-1 dates at midnight) so recent ones are kept, one cache
// per thread: statements are also read from the start's own thread.
QDateTime localDateTime(const ISC_TIMESTAMP &ts)
{
    // 1024 slots, indexed by a hash of the key; an all-ones key marks a slot that was never
    // filled. A different key landing on the same slot simply replaces it.
    struct Slot {
        quint64 key = ~quint64(0);
        QDateTime value;
    };
    static thread_local Slot cache[1024];
    // Day in the high 32 bits and time of day in the low 32 bits, so two timestamps share a key
    // only when both parts match.
    const quint64 key = (quint64(quint32(ts.timestamp_date)) << 32) | quint32(ts.timestamp_time);
    // Multiplying spreads the key's bits; shifting right by 54 keeps the top 10 bits, an index
    // from 0 to 1023.
    Slot &slot = cache[(key * 0x9E3779B97F4A7C15ull) >> 54];   // 10 bits of a Fibonacci hash
    if (slot.key != key) {
        slot.key = key;
        // ISC_TIME counts tenths of a millisecond, so dividing by 10 gives milliseconds: 360000000
        // becomes 36000000 ms, which is 10:00:00.
        slot.value = QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianOffset),
                               QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
    }
    return slot.value;
}

// A nonzero null indicator at nullOffset gives an invalid QVariant. Otherwise the value is read at
// offset and converted according to the column's type; blobs are read through tra, which must be
// the transaction the row was fetched in.
QVariant decode(const Column &c, const unsigned char *buf, FbStatus &st, IAttachment *att,
                ITransaction *tra)
{
    if (*reinterpret_cast<const short *>(buf + c.nullOffset))
        return QVariant();
    const unsigned char *p = buf + c.offset;
    switch (c.type) {
    // A VARYING value is a 2-byte length followed by that many bytes; OCTETS data stays a
    // QByteArray, and every other character set is decoded as UTF-8.
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        const char *s = reinterpret_cast<const char *>(p + 2);
        if (c.charset == FbApi::kCharsetOctets)
            return QByteArray(s, len);
        return QString::fromUtf8(s, len);
    }
    case SQL_TEXT: {
        const char *s = reinterpret_cast<const char *>(p);
        int len = int(c.length);
        if (c.charset == FbApi::kCharsetOctets)
            return QByteArray(s, len);
        // CHAR values come padded with spaces to the column length, so trailing spaces are
        // dropped; OCTETS data returns before this and keeps every byte.
        while (len > 0 && s[len - 1] == ' ')
            --len;
        return QString::fromUtf8(s, len);
    }
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        // A negative scale gives a double: a SMALLINT 1250 with scale -1 becomes 125.0; without a
        // scale the value stays an int.
        return c.scale < 0 ? QVariant(double(v) / pow10(-c.scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return c.scale < 0 ? QVariant(double(v) / pow10(-c.scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, p, sizeof v);
        // Without a scale a 64-bit value stays qint64; the smaller integer types above return int.
        return c.scale < 0 ? QVariant(double(v) / pow10(-c.scale)) : QVariant(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return localDateTime(ts);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return QDate::fromJulianDay(qint64(d) + kJulianOffset);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return QTime::fromMSecsSinceStartOfDay(int(t / 10));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    // The blob id in the buffer is resolved through att and tra at once; subtype 1 is returned as
    // UTF-8 text and any other subtype as raw bytes.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        const QByteArray data = readBlob(st, att, tra, id);
        if (c.subType == 1)
            return QString::fromUtf8(data);
        return data;
    }
    default:
        return QVariant();
    }
}

bool isTextType(unsigned t)
{
    return t == SQL_VARYING || t == SQL_TEXT;
}

// QTime is written as HH:mm:ss.zzz so its milliseconds are kept; every other value uses
// QVariant::toString.
QString textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    return v.toString();
}

// How a value is sent for a parameter the engine described as `engine`.
ParamSig signatureFor(const QVariant &v, const Column &engine)
{
    // A null value or a blob parameter keeps the engine's own description, except that an untyped
    // SQL_NULL parameter is described as a one-byte VARYING. Otherwise the kind of the QVariant
    // picks the type sent.
    ParamSig s;
    if (!v.isValid() || v.isNull() || engine.type == SQL_BLOB) {
        s.type = engine.type == SQL_NULL ? SQL_VARYING : engine.type;
        s.length = engine.type == SQL_NULL ? 1 : engine.length;
        s.charset = engine.charset;
        s.scale = engine.scale;
        s.subType = engine.subType;
        return s;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A bool is sent as BOOLEAN only when the engine expects one; otherwise it goes as a
        // 4-byte integer, which encode fills with v.toLongLong(), so true sends 1.
        if (engine.type == SQL_BOOLEAN) {
            s.type = SQL_BOOLEAN;
            s.length = 1;
        } else {
            s.type = SQL_LONG;
            s.length = 4;
        }
        return s;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        s.type = SQL_LONG;
        s.length = 4;
        return s;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 n = v.toLongLong();
        // Only values outside 32 bits need eight bytes: 7 goes as SQL_LONG, 5000000000 as
        // SQL_INT64.
        if (n >= INT32_MIN && n <= INT32_MAX) {
            s.type = SQL_LONG;
            s.length = 4;
        } else {
            s.type = SQL_INT64;
            s.length = 8;
        }
        return s;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        s.type = SQL_DOUBLE;
        s.length = 8;
        return s;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        s.type = SQL_TIMESTAMP;
        s.length = 8;
        return s;
    case QMetaType::QByteArray: {
        s.type = SQL_VARYING;
        s.charset = FbApi::kCharsetOctets;
        const unsigned need = unsigned(v.toByteArray().size());
        // For example, 10 bytes for a VARYING column of length 50 declare 50, and 40000 bytes are
        // clamped to kMaxVarchar.
        s.length = qBound(1u, qMax(need, isTextType(engine.type) ? engine.length : 0u), kMaxVarchar);
        return s;
    }
    default: {
        s.type = SQL_VARYING;
        s.charset = FbApi::kCharsetUtf8;
        // UTF-8 never takes more than three bytes per UTF-16 unit: measure only when it may not fit.
        unsigned need = 0;
        if (v.typeId() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(v.constData());
            // For example, a 20-unit string for a text column of 80 bytes: 60 is not above 80, so
            // the UTF-8 size is not measured, need stays 0 and the length is the engine's 80.
            const bool surelyFits = isTextType(engine.type) && unsigned(text.size()) * 3 <= engine.length;
            if (!surelyFits)
                need = unsigned(text.toUtf8().size());
        } else {
            // Values other than strings are measured in the form encode will send them, through
            // textOf.
            need = unsigned(textOf(v).toUtf8().size());
        }
        // The engine's own length keeps the layout stable from row to row.
        s.length = qBound(1u, qMax(need, isTextType(engine.type) ? engine.length : 0u), kMaxVarchar);
        return s;
    }
    }
}

// Writes one non-null value at p, its column's place in the input buffer, in the layout sig
// describes. A blob is first written through att and tra, so it belongs to the transaction the
// statement runs in.
void encode(const QVariant &v, const ParamSig &sig, unsigned char *p, FbStatus &st,
            IAttachment *att, ITransaction *tra)
{
    switch (sig.type) {
    case SQL_BOOLEAN:
        *p = v.toBool() ? 1 : 0;
        break;
    case SQL_SHORT: {
        const qint16 n = qint16(v.toInt());
        std::memcpy(p, &n, sizeof n);
        break;
    }
    case SQL_LONG: {
        // The value is converted to 64 bits and then cut to 32; signatureFor only picks SQL_LONG
        // for values that fit.
        const qint32 n = qint32(v.toLongLong());
        std::memcpy(p, &n, sizeof n);
        break;
    }
    case SQL_INT64: {
        const qint64 n = v.toLongLong();
        std::memcpy(p, &n, sizeof n);
        break;
    }
    case SQL_DOUBLE: {
        const double d = v.toDouble();
        std::memcpy(p, &d, sizeof d);
        break;
    }
    case SQL_TIMESTAMP: {
        // A QDate is sent as midnight of that day.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                            : v.toDateTime();
        ISC_TIMESTAMP ts;
        // The reverse of decode: 2 hours 30 minutes is 9000000 ms and becomes 90000000 tenths of a
        // millisecond.
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianOffset);
        ts.timestamp_time = ISC_TIME(qint64(dt.time().msecsSinceStartOfDay()) * 10);
        std::memcpy(p, &ts, sizeof ts);
        break;
    }
    case SQL_BLOB: {
        QByteArray data;
        if (v.typeId() == QMetaType::QByteArray)
            data = v.toByteArray();
        else
            data = textOf(v).toUtf8();
        const ISC_QUAD id = writeBlob(st, att, tra, data);
        std::memcpy(p, &id, sizeof id);
        break;
    }
    case SQL_VARYING: {
        // The bytes follow the charset chosen in signatureFor: raw bytes for OCTETS, UTF-8 text
        // for the rest.
        const QByteArray data = sig.charset == FbApi::kCharsetOctets ? v.toByteArray()
                                                                     : textOf(v).toUtf8();
        // Bytes beyond sig.length are not copied, and the 2-byte prefix holds the length actually
        // written.
        const unsigned short len = static_cast<unsigned short>(qMin<qsizetype>(data.size(), sig.length));
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + 2, data.constData(), len);
        break;
    }
    default:
        // Any other type throws a DbError before the statement runs.
        throw DbError(Textos::texto("RSE_BD_TIPO_PARAMETRO"));
    }
}

constexpr unsigned kStmtSelect = 1;          // isc_info_sql_stmt_select
constexpr unsigned kStmtExecProcedure = 8;   // isc_info_sql_stmt_exec_procedure
constexpr unsigned kStmtSetGenerator = 13;   // isc_info_sql_stmt_set_generator
constexpr qint64 kReadOnlyTrans = 335544361; // isc_read_only_trans

} // namespace

// State that follows the prepared statement and its open cursor between calls; the
// PreparedStatement itself is shared with the cache and goes back to it.
struct Statement::Impl {
    std::unique_ptr<PreparedStatement> p;   // taken from the connection's cache, given back after
    QString key;                            // its key in the cache
    IResultSet *cursor = nullptr;
    ITransaction *cursorTra = nullptr;       // transaction the cursor reads in
    ITransaction *ownTra = nullptr;          // auto-commit transaction of the cursor
    bool shared = false;                     // the cursor reads in the connection's read transaction
    bool fetched = false;                    // a row of the open cursor was read
    bool someInBuffer = false;               // fetchSome() left columns of the row in the buffer
    FbStatus st;
    std::vector<FbParamSig> sig;             // scratch of execute(), kept between executions

    // Hands the cursor and the statement's own transaction to fbRelease and forgets the
    // transaction the cursor read in. Unlike closeCursor it neither commits, rolls back nor
    // removes the end listener.
    void releaseCursor()
    {
        fbRelease(cursor);
        fbRelease(ownTra);
        cursorTra = nullptr;
        shared = false;
    }

    // The prepared statement goes back to the connection's cache (freed when it cannot be kept).
    void give(Connection &c)
    {
        // Only kept while the connection is connected; otherwise the reset below frees it.
        if (p && c.connected())
            StatementCache::of(c).give(key, std::move(p));
        p.reset();
    }
};

// Registration is paired with unregisterStatement in the destructor.
Statement::Statement(Connection &connection, Transaction *transaction)
    : m_connection(&connection), m_transaction(transaction), d(std::make_unique<Impl>())
{
    m_connection->registerStatement(this);
}

// close() may throw when committing the statement's own transaction; the error is dropped,
// whatever close left is released, and the prepared statement goes back to the cache.
Statement::~Statement()
{
    try {
        close();
    } catch (...) {
    }
    d->releaseCursor();
    d->give(*m_connection);
    m_connection->unregisterStatement(this);
}

Transaction &Statement::transaction() const
{
    // A null transaction means the connection's default transaction, read each time it is asked
    // for.
    return m_transaction ? *m_transaction : m_connection->defaultTransaction();
}

void Statement::setTransaction(Transaction *transaction)
{
    // The open cursor is closed, and its own transaction committed, before the statement switches
    // transactions.
    close();
    m_transaction = transaction;
}

// Copies the SQL, keeping quoted text and comments as they are, and replaces each ? and :name with
// "?" when numberFrom is negative, else with :P<n> numbered from numberFrom. names gets an empty
// entry for ? and the uppercase name for :name; for example "A = :id AND B = ?" gives "A = ? AND B
// = ?" and names ["ID", ""]. returningAt receives the output offset of RETURNING outside
// parentheses (the last one wins), or -1.
QString Statement::convertNamedParams(const QString &sql, QStringList *names, int numberFrom, qsizetype *returningAt)
{
    if (returningAt)
        *returningAt = -1;
    int depth = 0;
    int marks = 0;
    // marks counts only numbered markers, so with numberFrom 5 the first two become :P5 and :P6.
    auto marker = [&]() { return numberFrom < 0 ? QStringLiteral("?") : QStringLiteral(":P%1").arg(numberFrom + marks++); };
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    // A colon must be followed by a letter or underscore to start a parameter, so ":1" and "::"
    // are copied as they stand.
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isIdentChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Both quote kinds are strings in dialect 1; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text; qMin keeps the copy inside it.
            out += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment is copied up to, not including, its newline, which the next pass
            // copies as plain text.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            // An unclosed block comment takes the rest of the text.
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            if (names)
                names->append(QString());
            out += marker();
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += marker();
            i = j;
        } else if (returningAt && isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            // Depth counts only parentheses outside strings and comments; RETURNING counts only at
            // depth 0.
            if (depth == 0 && word.compare(QLatin1String("RETURNING"), Qt::CaseInsensitive) == 0)
                *returningAt = out.size();
            out += word;
            i = j;
        } else {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            out += c;
            ++i;
        }
    }
    return out;
}

// Resets everything tied to the previous text, then looks in the cache for the same SQL prepared
// in the same isolation with the same parameter mode. On a miss it converts named parameters,
// prepares in the transaction prepareTransaction gives, reads the input and output metadata and
// sizes the output buffer. An engine error is thrown as the connection's DbError; the previous
// statement was already given back, so this one is left unprepared.
void Statement::prepare(const QString &sql, bool namedParams)
{
    close();
    // The previous PreparedStatement goes back under its old key before the key is replaced.
    d->give(*m_connection);
    m_sql = sql;
    m_named = namedParams;
    m_dropped = false;
    m_declared = Writes::ByType;
    m_repetition = nullptr;
    m_table.clear();
    m_paramNames.clear();
    m_params.clear();
    m_fields.clear();
    m_outputRow.clear();
    StatementCache &cache = StatementCache::of(*m_connection);
    // The same text in the same kind of transaction reuses the statement prepared before.
    d->key = StatementCache::key(sql, int(transaction().isolation()) * 2 + (namedParams ? 1 : 0));
    std::unique_ptr<PreparedStatement> p = cache.take(d->key);
    if (!p) {
        p = std::make_unique<PreparedStatement>();
        QString text = sql;
        if (namedParams)
            text = convertNamedParams(sql, &p->paramNames);
        const QByteArray utf8 = text.toUtf8();
        FbStatus &st = d->st;
        try {
            ITransaction *tra = m_connection->prepareTransaction(&transaction());
            p->stmt = m_connection->attachment()->prepare(&st, tra, unsigned(utf8.size()), utf8.constData(),
                                                          FbApi::kDialect,
                                                          IStatement::PREPARE_PREFETCH_METADATA);
            p->type = p->stmt->getType(&st);
            p->inEngine = p->stmt->getInputMetadata(&st);
            p->inEngineCols = readColumns(st, p->inEngine);
            p->outMeta = p->stmt->getOutputMetadata(&st);
            p->outCols = readColumns(st, p->outMeta);
            p->outBuf.assign(p->outMeta->getMessageLength(&st), 0);
            p->fields = fieldDefsOf(st, p->outMeta, p->outCols, true);
        } catch (const FbException &e) {
            throw m_connection->engineError(e);
        }
        // Positional parameters leave paramNames empty; padding gives one name, possibly empty,
        // per engine parameter, so indexes match.
        const int count = int(p->inEngineCols.size());
        while (p->paramNames.size() < count)
            p->paramNames.append(QString());
        // The cache generation is recorded with the statement, tying it to the state of the cache
        // when it was prepared.
        p->generation = cache.generation();
        cache.countPrepare();
        // Monitoring tables are read once per transaction: never from the shared one.
        p->shareable = (p->type == kStmtSelect || p->type == kStmtExecProcedure)
                       && !sql.contains(QLatin1String("MON$"), Qt::CaseInsensitive);
    }
    d->p = std::move(p);
    m_fields = d->p->fields;
    m_paramNames = d->p->paramNames;
    // One null value per engine parameter; values from earlier executions are not kept.
    m_params = QList<QVariant>(d->p->inEngineCols.size());
}

bool Statement::isPrepared() const
{
    return d->p != nullptr;
}

void Statement::checkPrepared() const
{
    if (!d->p)
        throw DbError(Textos::texto("RSE_BD_SENTENCIA_NO_PREPARADA"));
}

int Statement::paramIndex(const QString &name) const
{
    // Names are compared in uppercase, as convertNamedParams stores them; the first position wins
    // and -1 means none.
    const QString up = name.toUpper();
    return int(m_paramNames.indexOf(up));
}

void Statement::setParam(int index, const QVariant &value)
{
    if (index < 0 || index >= m_params.size())
        throw DbError(Textos::texto("RSE_BD_PARAMETRO_FUERA_RANGO", {QString::number(index)}));
    m_params[index] = value;
}

// A name used several times in the SQL has several positions, and each of them gets the value; no
// position at all throws.
void Statement::setParam(const QString &name, const QVariant &value)
{
    const QString up = name.toUpper();
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == up) {
            m_params[i] = value;
            found = true;
        }
    }
    if (!found)
        throw DbError(Textos::texto("RSE_BD_PARAMETRO_NO_ENCONTRADO", {name}));
}

void Statement::clearParams()
{
    // The count stays the same; every value becomes null.
    for (QVariant &v : m_params)
        v = QVariant();
}

// Describes the parameters as the engine expects them, not as the last values were sent. Non-empty
// names from the SQL replace the engine's names.
QList<FieldDef> Statement::paramDefs() const
{
    checkPrepared();
    FbStatus st;
    try {
        QList<FieldDef> defs = fieldDefsOf(st, d->p->inEngine, d->p->inEngineCols, false);
        for (int i = 0; i < defs.size() && i < m_paramNames.size(); ++i)
            if (!m_paramNames[i].isEmpty())
                defs[i].name = m_paramNames[i];
        return defs;
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
}

// One type text per engine parameter, empty when none is produced. An INTEGER with scale -2 gives
// NUMERIC(9,2), and a UTF8 VARCHAR of 40 bytes gives VARCHAR(10) CHARACTER SET UTF8. Types not
// listed, such as SQL_INT64, dates and times, give empty text, as do text columns in any other
// character set.
QStringList Statement::paramTypesPsql() const
{
    checkPrepared();
    QStringList r;
    for (const Column &c : std::as_const(d->p->inEngineCols)) {
        const int escala = -c.scale;
        // escala is the positive number of decimals, so NUMERIC is produced only for a negative
        // engine scale.
        auto numerico = [&](const char *entero, int digitos) {
            return escala > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(digitos).arg(escala) : QString::fromLatin1(entero);
        };
        auto juego = [&]() -> QString {
            switch (c.charset) {
            case FbApi::kCharsetNone: return QStringLiteral(" CHARACTER SET NONE");
            case FbApi::kCharsetOctets: return QStringLiteral(" CHARACTER SET OCTETS");
            case FbApi::kCharsetUtf8: return QStringLiteral(" CHARACTER SET UTF8");
            default: return QString();
            }
        };
        QString t;
        switch (c.type) {
        case SQL_SHORT: t = numerico("SMALLINT", 4); break;
        case SQL_LONG: t = numerico("INTEGER", 9); break;
        case SQL_DOUBLE: t = QStringLiteral("DOUBLE PRECISION"); break;
        case SQL_FLOAT: t = QStringLiteral("FLOAT"); break;
        case SQL_TIMESTAMP: t = QStringLiteral("TIMESTAMP"); break;
        case SQL_BOOLEAN: t = QStringLiteral("BOOLEAN"); break;
        case SQL_BLOB:
            // Text only in the connection's character set, as it is sent; other kinds as they are.
            if (c.subType != 1)
                t = QStringLiteral("BLOB SUB_TYPE %1").arg(c.subType);
            else if (c.charset == FbApi::kCharsetUtf8)
                t = DatabaseCharset::blockTextBlob();
            break;
        case SQL_VARYING:
        case SQL_TEXT:
            if (!juego().isEmpty() && c.length > 0)
                t = QStringLiteral("%1(%2)%3")
                        .arg(c.type == SQL_TEXT ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR"))
                        .arg(qMax(1u, c.length / unsigned(bytesPerChar(c.charset))))
                        .arg(juego());
            break;
        default: break;
        }
        r << t;
    }
    return r;
}

bool Statement::isSelect() const
{
    // Both SELECT and SELECT FOR UPDATE open a cursor in executeOnce.
    return d->p && (d->p->type == isc_info_sql_stmt_select || d->p->type == isc_info_sql_stmt_select_for_upd);
}

Writes Statement::writes() const
{
    // A read the engine refused as a write is one, whatever was declared.
    if (m_declared != Writes::ByType && !(m_declared == Writes::Nothing && d->p && d->p->writesFound))
        return m_declared;
    if (!d->p)
        return Writes::ByType;
    // Not reached when the caller declared something other than ByType, unless that was Nothing
    // and the engine has since refused the statement as a read. A plain SELECT or SET GENERATOR
    // writes nothing; all other statement kinds take what the transaction says of undeclared
    // writes.
    if ((d->p->type == kStmtSelect && !d->p->writesFound) || d->p->type == kStmtSetGenerator)
        return Writes::Nothing;   // generators stand outside transactions
    return transaction().undeclaredWrites();
}

bool Statement::isDdl() const
{
    return d->p && d->p->type == isc_info_sql_stmt_ddl;
}

bool Statement::cursorOpen() const
{
    // True while rows drained from an ended transaction wait in m_pending, even after the cursor
    // itself is released.
    return d->cursor != nullptr || !m_pending.isEmpty();
}

void Statement::execute()
{
    // Run again after giving way to another workstation's row, or as a write: a loop, however many
    // times a held document gives way.
    while (!executeOnce()) {
    }
}

// Returns false when the statement must run again, either after a held document gave way or once a
// refused read is known to write. A statement whose handles were dropped is prepared again here,
// keeping its declaration, repetition, table and parameter values; the values are restored only
// when the parameter count is unchanged.
bool Statement::executeOnce()
{
    d->someInBuffer = false;
    if (!d->p && m_dropped && m_connection->connected()) {
        const QList<QVariant> values = m_params;
        const Writes declared = m_declared;
        const Repetition *repetition = m_repetition;
        const QString table = m_table;
        // prepare() resets the declaration, repetition and table, hence they are saved above and
        // restored just after.
        prepare(m_sql, m_named);
        m_declared = declared;
        m_repetition = repetition;
        m_table = table;
        if (values.size() == m_params.size())
            m_params = values;
    }
    checkPrepared();
    // Closes any previous cursor and commits its own transaction before the new run.
    close();
    m_outputRow.clear();
    m_affected = 0;
    // A SELECT reports 0 affected rows; after a direct execution the count is marked unknown and
    // fetched only if asked for.
    m_affectedKnown = true;
    FbStatus &st = d->st;
    Transaction &tx = transaction();
    IAttachment *att = m_connection->attachment();
    const Writes writes = this->writes();
    const bool escribe = writes != Writes::Nothing;
    // A read outside a started transaction, or in a held one let go that keeps nothing, runs in the
    // connection's long-lived read transaction: no engine transaction is started for it. So is
    // first tried a procedure nobody declared, outside a started transaction (a lookup, a
    // generator's next value): the engine refuses it there when it writes.
    const bool prueba = escribe && writes == Writes::ByType && m_declared == Writes::ByType && !d->p->writesFound
                        && !tx.inTransaction();
    const bool compartida = (!escribe || prueba) && d->p->shareable && tx.isolation() != Transaction::Isolation::Snapshot
                            && tx.readsShareable();
    // A null handle means the caller's transaction has no engine transaction yet; one is started
    // below for this statement alone.
    ITransaction *tra = compartida ? m_connection->readTransaction() : tx.handle();   // one let go is taken again
    ITransaction *own = nullptr;
    try {
        if (!tra) {
            // Committed right after a direct execution; for a SELECT it passes to the cursor and
            // is committed when the cursor ends.
            own = tx.startEngineTransaction();
            tra = own;
        } else if (!compartida) {
            tx.markUsed(escribe);
        }
        // What a held document is told of a write that ran in its transaction.
        auto cuenta = [&] {
            // Not recorded for reads, for the statement's own or the shared transaction, or when
            // the transaction has no follower.
            if (!escribe || own || compartida || !tx.follower())
                return;
            const Transaction::Write w{m_sql, m_named, m_params, d->p->type, writes, m_outputRow,
                                       [this] { return rowsAffected(); }, m_repetition, m_table};
            tx.noteWrite(w);
        };
        // Layout of the input message, rebuilt only when the kinds of values change.
        const int n = int(d->p->inEngineCols.size());
        std::vector<ParamSig> &sig = d->sig;
        sig.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sig[size_t(i)] = signatureFor(m_params[i], d->p->inEngineCols[i]);
        // For example, a parameter bound as an int on one run and as a string on the next changes
        // its signature and rebuilds the layout; the same kinds reuse the previous buffer. With no
        // parameters no input message is sent.
        if (n > 0 && (sig != d->p->inSig || !d->p->inMeta)) {
            IMetadataBuilder *b = d->p->inEngine->getBuilder(&st);
            try {
                for (int i = 0; i < n; ++i) {
                    const ParamSig &s = sig[size_t(i)];
                    b->setType(&st, unsigned(i), s.type);
                    b->setSubType(&st, unsigned(i), s.subType);
                    b->setLength(&st, unsigned(i), s.length);
                    b->setCharSet(&st, unsigned(i), s.charset);
                    b->setScale(&st, unsigned(i), s.scale);
                }
                IMessageMetadata *meta = b->getMetadata(&st);
                // The builder is released on both paths; the old input metadata is released only
                // after the new one exists.
                b->release();
                fbRelease(d->p->inMeta);
                d->p->inMeta = meta;
            } catch (...) {
                b->release();
                throw;
            }
            // Offsets and null offsets come from the new metadata, since the buffer layout changes
            // with it.
            d->p->inCols = readColumns(st, d->p->inMeta);
            d->p->inBuf.assign(d->p->inMeta->getMessageLength(&st), 0);
            d->p->inSig = sig;
        }
        for (int i = 0; i < n; ++i) {
            const Column &c = d->p->inCols[i];
            short *nullFlag = reinterpret_cast<short *>(d->p->inBuf.data() + c.nullOffset);
            const QVariant &v = m_params[i];
            if (!v.isValid() || v.isNull()) {
                *nullFlag = -1;
            } else {
                *nullFlag = 0;
                encode(v, sig[size_t(i)], d->p->inBuf.data() + c.offset, st, att, tra);
            }
        }
        IMessageMetadata *inMeta = n > 0 ? d->p->inMeta : nullptr;
        void *inBuf = n > 0 ? d->p->inBuf.data() : nullptr;

        if (isSelect()) {
            d->cursor = d->p->stmt->openCursor(&st, tra, inMeta, inBuf, d->p->outMeta, 0);
            d->fetched = false;
            d->cursorTra = tra;
            d->ownTra = own;
            d->shared = compartida;
            // Once the cursor owns the transaction, own is cleared so that neither the commit
            // below nor the catch touches it.
            own = nullptr;
            m_exhausted = false;
            if (!d->ownTra && !compartida) {
                // The caller's transaction: read the rest before it ends.
                tx.addEndListener(this, [this] { drainCursor(); });
                cuenta();
            }
            return true;
        }
        // A schema change: no statement prepared before it is used again, nor one prepared while
        // its transaction is open (the transaction's end clears the cache once more).
        const bool ddl = isDdl();
        // Passes the caller's transaction unless the statement runs in its own, which it commits
        // at once.
        if (ddl)
            StatementCache::of(*m_connection).schemaChange(own ? nullptr : &tx);
        const bool hasOutput = !d->p->outCols.isEmpty();
        d->p->stmt->execute(&st, tra, inMeta, inBuf, hasOutput ? d->p->outMeta : nullptr,
                         hasOutput ? d->p->outBuf.data() : nullptr);
        m_affectedKnown = false;
        if (hasOutput) {
            m_outputRow.resize(d->p->outCols.size());
            for (int i = 0; i < d->p->outCols.size(); ++i)
                m_outputRow[i] = decode(d->p->outCols[i], d->p->outBuf.data(), st, att, tra);
        }
        if (own) {
            own->commit(&st);
            own = nullptr;
        } else {
            cuenta();
        }
        if (ddl)
            StatementCache::of(*m_connection).invalidate();
    } catch (const FbException &e) {
        // Whether the failed run had its own transaction, before own is released and cleared.
        const bool propia = own != nullptr;
        fbRelease(own);
        DbError err = m_connection->engineError(e);
        // Giving way is tried only in the caller's transaction, never for the statement's own or
        // the shared one.
        if (!propia && !compartida && tx.giveWay(err)) {
            // A held document gave way to another workstation's row: run again after it.
            return false;
        }
        if (compartida && err.hasCode(kReadOnlyTrans)) {
            // It writes after all (a procedure read as a reader): from now on it runs as a write.
            d->p->writesFound = true;
            return false;
        }
        throw err;
    } catch (...) {
        fbRelease(own);
        throw;
    }
    return true;
}

int Statement::rowsAffected() const
{
    // Asked of the engine only when wanted: it is one more call per execution.
    if (!m_affectedKnown && d->p) {
        m_affectedKnown = true;
        try {
            m_affected = int(d->p->stmt->getAffectedRecords(&d->st));
        } catch (const FbException &e) {
            throw m_connection->engineError(e);
        }
    }
    return m_affected;
}

bool Statement::fetch(Row &row)
{
    // Rows drained when the cursor's transaction ended come first, before the cursor is consulted.
    if (!m_pending.isEmpty()) {
        row = m_pending.takeFirst();
        return true;
    }
    if (!d->cursor)
        return false;
    // A row read before keeps its storage; its values are replaced.
    const int n = int(d->p->outCols.size());
    // A row shared with another copy, or of another width, gets fresh storage so the other copy is
    // not changed.
    if (row.size() != n || !row.isDetached())
        row = Row(n);
    return fetchInto(row.data(), n);
}

// Fills exactly width cells: values beyond the row's columns become null and columns beyond width
// are not read. When the engine refuses a shared read before its first row, the statement has
// already run again and the call is repeated on the new cursor.
bool Statement::fetchInto(QVariant *cells, int width)
{
    d->someInBuffer = false;
    if (!m_pending.isEmpty()) {
        Row row = m_pending.takeFirst();
        const int n = std::min(int(row.size()), width);
        std::move(row.begin(), row.begin() + n, cells);
        std::fill(cells + n, cells + width, QVariant());
        return true;
    }
    if (!d->cursor)
        return false;
    switch (nextRow()) {
    case Siguiente::Fin:
        return false;
    case Siguiente::OtraVez:
        return fetchInto(cells, width);
    case Siguiente::Fila:
        break;
    }
    decodeInto(cells, width);
    return true;
}

// Reads the next row into the output buffer. The end of the cursor closes it and commits its own
// transaction. An error closes the cursor, rolling back its own transaction, and is thrown, unless
// it is a shared read refused as read-only before any row was read. Then the statement runs again
// as a write and OtraVez tells the caller to fetch again.
Statement::Siguiente Statement::nextRow()
{
    FbStatus &st = d->st;
    try {
        if (d->cursor->fetchNext(&st, d->p->outBuf.data()) != IStatus::RESULT_OK) {
            m_exhausted = true;
            closeCursor(true);
            return Siguiente::Fin;
        }
        d->fetched = true;
        return Siguiente::Fila;
    } catch (const FbException &e) {
        DbError err = m_connection->engineError(e);
        const bool leida = d->shared && !d->fetched && err.hasCode(kReadOnlyTrans);
        try {
            closeCursor(false);
        } catch (...) {
        }
        if (leida) {
            // A selectable procedure that writes, run as a read: refused before its first row, it
            // runs again as a write.
            d->p->writesFound = true;
            execute();
            return Siguiente::OtraVez;
        }
        throw err;
    }
}

// Parameters are bound by position and every row is read before the statement is closed.
QList<Row> Statement::allRows(Connection &connection, Transaction *transaction, const QString &sql,
                              const QVariantList &params)
{
    Statement st(connection, transaction);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<Row> out;
    st.fetchRows(out, -1);
    st.close();
    return out;
}

// A negative max reads every row; the return value is the number of rows appended. A row slot is
// added before each fetch and removed when the fetch finds nothing or throws, so rows holds only
// real rows.
int Statement::fetchRows(QList<Row> &rows, int max)
{
    int added = 0;
    if (max > 0 && (d->cursor || !m_pending.isEmpty()))
        rows.reserve(rows.size() + max);
    while (max < 0 || added < max) {
        // Each row is read straight into its own place in the batch.
        rows.emplaceBack();
        bool got = false;
        try {
            got = fetch(rows.last());
        } catch (...) {
            rows.removeLast();
            throw;
        }
        if (!got) {
            rows.removeLast();
            break;
        }
        ++added;
    }
    return added;
}

// Decodes only the columns whose bit is set in wanted, for the first 64 columns, and every blob;
// other cells become null. The raw row stays in the buffer, so decodeMore can fill further columns
// until the next fetch or execution. For example, wanted 0b101 decodes columns 0 and 2. Pending
// rows are returned whole through fetch.
bool Statement::fetchSome(Row &row, quint64 wanted)
{
    d->someInBuffer = false;
    if (!m_pending.isEmpty() || !d->cursor)
        return fetch(row);
    const int n = int(d->p->outCols.size());
    if (row.size() != n || !row.isDetached())
        row = Row(n);
    switch (nextRow()) {
    case Siguiente::Fin:
        return false;
    case Siguiente::OtraVez:
        return fetchSome(row, wanted);
    case Siguiente::Fila:
        break;
    }
    const QList<Column> &cols = d->p->outCols;
    IAttachment *att = m_connection->attachment();
    const unsigned char *buf = d->p->outBuf.data();
    for (int i = 0; i < n; ++i) {
        // A blob is read through the cursor's transaction: never left for later.
        if ((i < 64 && (wanted >> i) & 1u) || cols[i].type == SQL_BLOB)
            row[i] = decode(cols[i], buf, d->st, att, d->cursorTra);
        else if (!row[i].isNull())
            row[i] = QVariant();
    }
    d->someInBuffer = true;
    return true;
}

void Statement::decodeMore(Row &row, quint64 columns)
{
    // Set only by fetchSome and cleared by every fetch and execution, so the buffer still holds
    // this row. Columns from 64 on cannot be asked for.
    if (!d->someInBuffer)
        return;   // the row came whole
    if (!d->cursor || !d->p)
        throw std::logic_error("decodeMore: the cursor of the row is closed");
    const QList<Column> &cols = d->p->outCols;
    const int n = std::min(int(cols.size()), int(row.size()));
    IAttachment *att = m_connection->attachment();
    const unsigned char *buf = d->p->outBuf.data();
    for (int i = 0; i < n && i < 64; ++i)
        if ((columns >> i) & 1u)
            row[i] = decode(cols[i], buf, d->st, att, d->cursorTra);
}

void Statement::decodeInto(QVariant *cells, int width)
{
    const QList<Column> &cols = d->p->outCols;
    // Extra cells past the row's columns are set to null, as in fetchInto.
    const int n = std::min(int(cols.size()), width);
    IAttachment *att = m_connection->attachment();
    const unsigned char *buf = d->p->outBuf.data();
    for (int i = 0; i < n; ++i)
        cells[i] = decode(cols[i], buf, d->st, att, d->cursorTra);
    std::fill(cells + n, cells + width, QVariant());
}

// The end listener of a cursor in the caller's transaction. Every remaining row is decoded into
// m_pending; a read error simply ends the list. The cursor is released, not closed, and no own
// transaction is involved, since the listener is only registered without one.
void Statement::drainCursor()
{
    // Called while the cursor's transaction ends: keep what is left for later fetch() calls.
    if (!d->cursor)
        return;
    QList<Row> rest;
    FbStatus &st = d->st;
    try {
        while (d->cursor->fetchNext(&st, d->p->outBuf.data()) == IStatus::RESULT_OK) {
            Row row(int(d->p->outCols.size()));
            decodeInto(row.data(), int(row.size()));
            rest.append(std::move(row));
        }
    } catch (const FbException &) {
        // Rows that cannot be read any more are simply not there.
    }
    m_pending += rest;
    m_exhausted = true;
    fbRelease(d->cursor);
    d->cursorTra = nullptr;
}

// Closes the cursor, releasing it when close fails, and removes the end listener only where it was
// registered. Its own transaction is committed or rolled back as asked; a failed commit is thrown
// as a DbError, while a failed rollback is only released.
void Statement::closeCursor(bool commitOwn)
{
    if (!d->cursor && !d->ownTra)
        return;
    FbStatus &st = d->st;
    if (d->cursor) {
        try {
            d->cursor->close(&st);
            d->cursor = nullptr;
        } catch (const FbException &) {
            fbRelease(d->cursor);
        }
    }
    if (!d->ownTra && !d->shared)
        transaction().removeEndListener(this);
    d->cursorTra = nullptr;
    d->shared = false;
    if (d->ownTra) {
        ITransaction *t = d->ownTra;
        d->ownTra = nullptr;
        try {
            if (commitOwn)
                t->commit(&st);
            else
                t->rollback(&st);
        } catch (const FbException &e) {
            t->release();
            if (commitOwn)
                throw m_connection->engineError(e);
        }
    }
}

void Statement::close()
{
    // Rows drained from an ended transaction are dropped too.
    m_pending.clear();
    m_exhausted = true;
    closeCursor(true);
}

// Forgets the cursor and the prepared statement without closing or committing anything and without
// giving the statement back to the cache. m_dropped is set only when there is SQL text, so
// executeOnce prepares it again while the connection is connected.
void Statement::dropHandles()
{
    if (!d->ownTra && d->cursor)
        transaction().removeEndListener(this);
    m_pending.clear();
    d->releaseCursor();
    d->p.reset();
    m_dropped = !m_sql.isEmpty();
}
