#include "platform/ui/DataLink.h"

#include "platform/db/DataSet.h"

DataLink::DataLink(QObject *owner)
    : QObject(owner)
{
}

void DataLink::setDataSet(DataSet *ds)
{
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    if (ds) {
        m_conns << connect(ds, &DataSet::dataChanged, this, &DataLink::reload)
                << connect(ds, &DataSet::currentChanged, this, &DataLink::reload)
                << connect(ds, &DataSet::stateChanged, this, &DataLink::reload)
                << connect(ds, &DataSet::recordChanged, this, &DataLink::onRecordChanged)
                << connect(ds, &DataSet::updateRecordRequested, this, &DataLink::updateRecord)
                << connect(ds, &DataSet::focusRequested, this, [this](Field *f) {
                       if (f && f->fieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
                           emit focusWanted();
                   });
    }
    emit reload();
}

void DataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    emit reload();
}

Field *DataLink::field() const
{
    if (!m_ds || !m_ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

void DataLink::setReadOnly(bool r)
{
    m_readOnly = r;
    emit reload();
}

bool DataLink::canModify() const
{
    Field *f = field();
    return f && !m_readOnly && m_ds->canModify() && !f->readOnly() && !f->isCalculated() && !f->isLookup();
}

bool DataLink::edit()
{
    if (!canModify())
        return false;
    if (!m_ds->isEditing()) {
        // The state change must not reload the editor over what the user is typing.
        ++m_writing;
        try {
            m_ds->edit();
        } catch (...) {
            --m_writing;
            throw;
        }
        --m_writing;
    }
    return m_ds->isEditing();
}

void DataLink::writeValue(const QVariant &v)
{
    ++m_writing;
    try {
        if (edit())
            field()->setValue(v);
    } catch (...) {
        --m_writing;
        throw;
    }
    --m_writing;
}

void DataLink::writeText(const QString &text)
{
    ++m_writing;
    try {
        if (edit())
            field()->setText(text);
    } catch (...) {
        --m_writing;
        throw;
    }
    --m_writing;
}

void DataLink::onRecordChanged(Field *f)
{
    if (!f || f->fieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
        emit reload();
}
