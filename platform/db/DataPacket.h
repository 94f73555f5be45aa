#pragma once

#include "platform/db/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// The XML data-packet format of the in-memory datasets (message dictionary, BIC table):
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname fieldtype WIDTH .../></FIELDS>
//   <PARAMS .../></METADATA><ROWDATA><ROW NAME="value" .../></ROWDATA></DATAPACKET>
// A null value is an absent attribute. Text is UTF-8; the writer escapes line breaks and every
// non-ASCII character as character references so values survive attribute normalisation.
class DataPacket
{
public:
    struct Param {
        QString name;
        QString value;
        QString type;   // "i4", "string"...; empty when the packet gave none
    };
    struct FieldInfo {
        FieldDef def;
        bool autoInc = false;
        QList<Param> params;   // <PARAM> children of the FIELD (PROVFLAGS...)
    };

    QList<FieldInfo> fields;
    QList<QPair<QString, QString>> params;   // attributes of METADATA/PARAMS, in order
    QList<Row> rows;

    QList<FieldDef> fieldDefs() const;
    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    // Throws DataSetError with a Spanish message on malformed XML or an unknown field type.
    static DataPacket fromXml(const QByteArray &xml);
    static DataPacket loadFile(const QString &path);
    // The file read as it goes, never held whole: `header` gets the fields and parameters once,
    // before the first row, then `row` each row in turn (its values already checked). Whatever
    // the callbacks throw ends the read.
    static void readFile(const QString &path, const std::function<void(const DataPacket &header)> &header,
                         const std::function<void(Row &&row)> &row);
    QByteArray toXml() const;
    // Written to a temporary name and renamed, so a failure never leaves a half file.
    void saveFile(const QString &path) const;
};
