#include "platform/ui/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/PresentacionCampo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataSetModel::setDataSet(DataSet *ds)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &DataSet::dataChanged, this, &DataSetModel::reset);
        // Entering or leaving edit keeps the rows; an insert or a close changes them.
        connect(ds, &DataSet::stateChanged, this, [this] {
            if (m_fields != visibleFields() || !m_ds || m_ds->rowCount() != m_rowCache)
                reset();
            else
                onRecordChanged();
        });
        connect(ds, &DataSet::recordChanged, this, &DataSetModel::onRecordChanged);
        connect(ds, &DataSet::destroyed, this, &DataSetModel::reset);
    }
    reset();
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    m_columnNames = fieldNames;
    reset();
}

QStringList DataSetModel::columns() const
{
    QStringList r;
    for (Field *f : m_fields)
        r << f->fieldName();
    return r;
}

QList<Field *> DataSetModel::visibleFields() const
{
    QList<Field *> r;
    if (!m_ds || !m_ds->active())
        return r;
    if (!m_columnNames.isEmpty()) {
        for (const QString &n : m_columnNames)
            if (Field *f = m_ds->findField(n))
                r << f;
        return r;
    }
    for (int i = 0; i < m_ds->fieldCount(); ++i)
        if (m_ds->field(i)->visible())
            r << m_ds->field(i);
    return r;
}

void DataSetModel::reset()
{
    beginResetModel();
    m_fields = visibleFields();
    endResetModel();
    m_rowCache = rowCount();
}

void DataSetModel::onRecordChanged()
{
    if (!m_ds)
        return;
    const int row = m_ds->currentRow();
    if (m_ds->rowCount() != m_rowCache) {
        reset();
        return;
    }
    if (row >= 0 && !m_fields.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

Field *DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column) : nullptr;
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i)->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSetModel::setReadOnly(bool r)
{
    m_readOnly = r;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetModel::setColumnasEditables(const QStringList &campos)
{
    m_editables = campos;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->active() || m_fields.isEmpty())
        return 0;
    return m_ds->rowCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    Field *f = fieldAt(index.column());
    if (!f || !m_ds || index.row() >= m_ds->rowCount())
        return QVariant();
    QVariant r;
    switch (role) {
    case Qt::DisplayRole:
        m_ds->withRow(index.row(), [&] { r = f->displayText(); });
        return r;
    case Qt::EditRole:
        m_ds->withRow(index.row(), [&] { r = f->text(); });
        return r;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(f->alignment() | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (cellColors) {
            QColor c;
            m_ds->withRow(index.row(), [&] { c = cellColors(*m_ds, *f).background; });
            if (c.isValid())
                return c;
        }
        if (rowColor) {
            QColor c;
            m_ds->withRow(index.row(), [&] { c = rowColor(*m_ds); });
            if (c.isValid())
                return c;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (cellColors) {
            QColor c;
            m_ds->withRow(index.row(), [&] { c = cellColors(*m_ds, *f).text; });
            if (c.isValid())
                return c;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

void DataSetModel::setLookupEditable(const QString &fieldName, AplicaLookup aplicar)
{
    if (aplicar)
        m_lookupsEditables.insert(fieldName.toUpper(), std::move(aplicar));
    else
        m_lookupsEditables.remove(fieldName.toUpper());
}

bool DataSetModel::esEditable(int column) const
{
    Field *f = fieldAt(column);
    if (!f || m_readOnly || !m_ds || !m_ds->canModify() || f->dataType() == FieldType::Blob)
        return false;
    if (!m_editables.isEmpty() && !m_editables.contains(f->fieldName(), Qt::CaseInsensitive))
        return false;
    const bool lookupEditable = f->isLookup() && m_lookupsEditables.contains(f->fieldName().toUpper());
    return lookupEditable || (!f->readOnly() && !f->isCalculated() && !f->isLookup());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (esEditable(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

// A date typed into a cell takes the forms the date edits take (13/12/2026, 1/2/26, 131226),
// given to the field in its own display form so its hooks see a date they know.
QString DataSetModel::textoDeCelda(const Field &f, const QString &texto)
{
    if (!fieldtype::isDateTime(f.dataType()) || f.dataType() == FieldType::Time)
        return texto;
    const QDate d = FechaEdit::Interpreta(texto);
    return d.isValid() ? DisplayFormat::dateToStr(d) : texto;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = fieldAt(index.column());
    // An editor closed with the text its row holds changes nothing: the record is neither moved to
    // nor modified (its field handlers would take an unchanged value for a new one).
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    try {
        if (m_ds->currentRow() != index.row()) {
            // Moving to another row first posts a pending edit of the current one.
            if (m_ds->isEditing())
                m_ds->post();
            m_ds->setRecNo(index.row() + 1);
        }
        if (!m_ds->isEditing())
            m_ds->edit();
        if (const auto it = m_lookupsEditables.constFind(f->fieldName().toUpper()); f->isLookup() && it != m_lookupsEditables.constEnd())
            (*it)(*f, value.toString());
        else
            f->setText(textoDeCelda(*f, value.toString()));
    } catch (...) {
        const QString msg = DialogService::exceptionText(std::current_exception());
        DialogService::showException(std::current_exception());
        emit editRefused(msg);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    Field *f = fieldAt(section);
    if (!f)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // A title given at run time (a layout, the sizes of an article) is shown in the
        // workstation's language too; one that is the column's name gives way to its caption.
        const auto it = m_titles.constFind(f->fieldName());
        if (it == m_titles.constEnd() || it->isEmpty())
            return f->displayLabel();
        const auto &rotulo = PresentacionCampo::reglas().rotulo;
        return rotulo ? rotulo(f->fieldName(), *it) : *it;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(f->alignment() | Qt::AlignVCenter);
    return QVariant();
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role)
{
    Field *f = fieldAt(section);
    if (o != Qt::Horizontal || !f || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_titles.insert(f->fieldName(), value.toString());
    emit headerDataChanged(o, section, section);
    return true;
}

int DataSetModel::displayWidth(int column) const
{
    Field *f = fieldAt(column);
    if (!f)
        return 0;
    if (f->displayWidth() > 0)
        return f->displayWidth();
    return fieldtype::isText(f->dataType()) ? qMin(f->size(), 30) : 0;
}
