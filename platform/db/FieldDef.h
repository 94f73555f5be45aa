#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// Column types a dataset holds. Values travel as QVariant:
//   String/FixedChar/Memo -> QString, SmallInt/Integer -> int, LargeInt -> qint64,
//   Float/Numeric -> double, Date -> QDate, Time -> QTime, DateTime -> QDateTime,
//   Boolean -> bool, Blob -> QByteArray; null is a null QVariant.
enum class FieldType { String, FixedChar, SmallInt, Integer, LargeInt, Float, Numeric /*scaled*/,
                       Date, Time, DateTime, Boolean, Memo, Blob };

struct FieldDef {
    QString name;          // upper case as the engine reports it
    FieldType type = FieldType::String;
    int size = 0;          // characters for text
    int scale = 0;         // decimals for Numeric
    bool required = false;
    bool readOnly = false;
    bool inPrimaryKey = false;
    QString originTable;   // table the column comes from, when known
    QString originColumn;
};

using Row = QVector<QVariant>;   // one value per data field, in FieldDef order

// Helpers shared by datasets, packets and bound widgets.
namespace fieldtype {
inline bool isText(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo; }
inline bool isInteger(FieldType t) { return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt; }
inline bool isFloat(FieldType t) { return t == FieldType::Float || t == FieldType::Numeric; }
inline bool isNumeric(FieldType t) { return isInteger(t) || isFloat(t); }
inline bool isDateTime(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }
}

inline FieldDef makeFieldDef(const QString &name, FieldType type, int size = 0, int scale = 0)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.scale = scale;
    return d;
}
