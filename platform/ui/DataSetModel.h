#pragma once
// Table model over a dataset: one column per visible field (or the fields named), titled with the
// field's display label, cells in its display format. Editing a cell moves the dataset to that row,
// puts it into edit and sets the field from the text; the grid posts when the row is left.
#include "platform/db/DataSet.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>


class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return m_ds; }
    // Columns by field name; empty = every visible field.
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const;
    Field *fieldAt(int column) const;
    int columnOf(const QString &fieldName) const;

    void setReadOnly(bool r);
    bool readOnly() const { return m_readOnly; }
    // Only the columns of these fields take text (besides the rules of each field); empty: every
    // column whose field can be edited.
    void setColumnasEditables(const QStringList &campos);
    QStringList columnasEditables() const { return m_editables; }
    // Whether the column takes text now (its field, the model and the dataset allow it).
    bool esEditable(int column) const;
    // Background colour of a row, read while that row is the dataset's active record; an invalid
    // colour keeps the default.
    std::function<QColor(DataSet &)> rowColor;
    // Colours of one cell (its field given), read while that row is the active record; an invalid
    // background keeps the row's colour, an invalid text colour the default.
    struct CellColors {
        QColor background;
        QColor text;
    };
    std::function<CellColors(DataSet &, Field &)> cellColors;

    // A lookup column the user may type into: what is typed goes to `aplicar` (which sets the key
    // fields, or raises the user's refusal) instead of the read-only lookup. Null removes it.
    using AplicaLookup = std::function<void(Field &lookup, const QString &tecleado)>;
    void setLookupEditable(const QString &fieldName, AplicaLookup aplicar);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // Column titles may be changed at run time (translation, layouts); they outlive a reset.
    bool setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role = Qt::EditRole) override;
    // Width in characters from the field's display width (0 when it has none).
    int displayWidth(int column) const;

signals:
    // A cell edit was refused by the field; the message was shown.
    void editRefused(const QString &message);

private:
    static QString textoDeCelda(const Field &f, const QString &texto);
    void reset();
    void onRecordChanged();
    QList<Field *> visibleFields() const;

    QPointer<DataSet> m_ds;
    QStringList m_columnNames;
    QList<Field *> m_fields;
    QHash<QString, QString> m_titles;   // field name -> title set at run time
    QHash<QString, AplicaLookup> m_lookupsEditables;
    bool m_readOnly = false;
    QStringList m_editables;
    int m_rowCache = 0;
};
