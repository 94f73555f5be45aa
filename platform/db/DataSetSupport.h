/*
 * Inline helpers shared by the DataSet sources: splitting semicolon-separated name lists, turning
 * a key value into one value per field, and the single comparison used for sorting, link matching
 * and locating. compareForOrder returns -1, 0 or 1.
 */
#pragma once
// Helpers the DataSet source files share; not part of the class's interface.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace datasetdetail {

inline constexpr int kFetchBatch = 500;

inline QStringList splitNames(const QString &names)
{
    QStringList out;
    // For example, "a; ;b;" gives [a, b], because empty and blank pieces are skipped.
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

inline QVariantList toValueList(const QVariant &v, int count)
{
    // A list gives one value per field, except that for a single field a list of any other length
    // stays whole; for example, count 1 with [1, 2] gives [[1, 2]].
    if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList) {
        QVariantList l = v.toList();
        if (count == 1 && l.size() != 1)
            return {v};
        return l;
    }
    return {v};
}

// Nulls first; numbers numerically; text by code point.
inline int compareForOrder(const QVariant &a, const QVariant &b, bool ci)
{
    // Null sorts before any non-null value, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    const int ta = a.metaType().id();
    // Two strings compare by code point, optionally ignoring case, without any conversion.
    if (ta == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()),
                                *static_cast<const QString *>(b.constData()),
                                ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    switch (ta) {
    case QMetaType::Int:
        // Int against Int compares exactly; Int against any other type falls through to the
        // comparison as doubles.
        if (b.metaType().id() == QMetaType::Int) {
            const int x = *static_cast<const int *>(a.constData()), y = *static_cast<const int *>(b.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        [[fallthrough]];
    // Mixed numeric types and Bool compare as doubles, with true counting as 1.
    case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Bool: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDate:
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    case QMetaType::QTime:
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    case QMetaType::QDateTime:
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    case QMetaType::QByteArray:
        return a.toByteArray() < b.toByteArray() ? -1 : (a.toByteArray() > b.toByteArray() ? 1 : 0);
    // Any other type compares by its text form.
    default:
        return QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
}

} // namespace datasetdetail
