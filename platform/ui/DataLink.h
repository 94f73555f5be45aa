#pragma once
// The tie between a bound editor and one field of a dataset: it follows the dataset's moves and
// changes, and puts the dataset into edit before a value is written.
#include "platform/db/DataSet.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>


class DataLink : public QObject
{
    Q_OBJECT
public:
    explicit DataLink(QObject *owner);

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return m_ds; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }
    // The bound field; null while the dataset is closed or has no such field.
    Field *field() const;

    // The editor's own read-only switch (the window's read-only mode sets it).
    void setReadOnly(bool r);
    bool readOnly() const { return m_readOnly; }
    // True when a value may be written: open dataset that can be modified, field not read-only,
    // not calculated, and the editor not read-only.
    bool canModify() const;
    // Puts the dataset into edit (or insert on an empty dataset); true when it is editing.
    bool edit();
    // Writes through the field (edit first). Failures of the field's conversion or validation go to
    // the caller.
    void writeValue(const QVariant &v);
    void writeText(const QString &text);

    // True while the link itself writes, so the editor ignores the echo of its own change.
    bool writing() const { return m_writing > 0; }

signals:
    // The value shown must be read again (move, change of the record, open, close, state change).
    void reload();
    // The record is about to be posted: hand a pending value to the field now (a refusal throws and
    // stops the post).
    void updateRecord();
    // The dataset asks the editor of this field to take the focus (a required value is missing).
    void focusWanted();

private:
    void onRecordChanged(Field *f);

    QPointer<DataSet> m_ds;
    QString m_fieldName;
    bool m_readOnly = false;
    int m_writing = 0;
    QList<QMetaObject::Connection> m_conns;
};

// Implemented by every bound editor, so window-wide operations (read-only mode, the calculator's
// write-back, key handling) can reach its link.
class DataAware
{
public:
    virtual ~DataAware() = default;
    virtual DataLink *dataLink() const = 0;
    // Read-only switch of the editor (also reflected in the widget).
    virtual void setDataReadOnly(bool r) = 0;
};
