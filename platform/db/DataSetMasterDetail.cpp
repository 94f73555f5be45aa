/*
 * Limits a detail data set to the rows whose link fields match the master's current values.
 * Setting the master or either field list clears m_linkApplied and calls onMasterMoved, which also
 * runs on every currentChanged of the master. onMasterMoved skips when the link values equal the
 * last ones applied; otherwise it settles any open edit and calls masterChanged, which rebuilds
 * the view and goes to its first row. prepareLink converts the master values once into m_link, so
 * matchesMaster only compares stored values per row.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DataSetSupport.h"

using namespace datasetdetail;

// Master-detail: the detail shows the rows whose link fields equal the master's current values.

void DataSet::masterChanged()
{
    rebuildView(false);
    // The cursor goes to the first matching row, or -1 when no detail rows match.
    m_pos = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    notifyDataChanged();
    fire(afterScroll);
}

void DataSet::prepareLink()
{
    m_link.clear();
    // With no master or no master fields, every row passes.
    m_linkActive = m_master && !m_masterFields.isEmpty();
    m_linkNone = false;
    if (!m_linkActive)
        return;
    const QVariantList mv = masterLinkValues();
    const QStringList df = detailFieldList();
    for (int i = 0; i < df.size(); ++i) {
        const Field *f = findField(df[i]);
        QVariant v;
        if (f && f->kind() == FieldKind::Data) {
            try {
                // The master value is converted to the detail field's type; a failed conversion
                // counts as null.
                v = f->convert(mv.value(i));
            } catch (const DataSetError &) {
                v = QVariant();
            }
        }
        // A detail field that is missing or not a data field also leaves v null and ends up here.
        if (v.isNull()) {
            m_linkNone = true;   // no master record (or a null key): no detail rows
            return;
        }
        m_link.push_back({f->dataIndex(), v});
    }
}

bool DataSet::matchesMaster(const Rec *r) const
{
    if (!m_linkActive)
        return true;
    if (m_linkNone)
        return false;
    for (const LinkKey &k : m_link) {
        const QVariant &a = r->values[k.dataIndex];
        // A null in the row never matches, and two strings are compared case-sensitively, so "abc"
        // does not match "ABC".
        if (a.isNull() || compareForOrder(a, k.value, false) != 0)
            return false;
    }
    return true;
}

// ------------------------------------------------------------------ master-detail

void DataSet::setMasterSource(DataSet *master)
{
    if (master == m_master)
        return;
    // The old master's connection is dropped first, so the old master's moves no longer reach this
    // set.
    if (m_masterConn)
        disconnect(m_masterConn);
    m_master = master;
    // Forces the next onMasterMoved to apply the link even when the values look unchanged.
    m_linkApplied = false;
    if (master) {
        m_masterConn = connect(master, &DataSet::currentChanged, this, &DataSet::onMasterMoved);
    }
    onMasterMoved();
}

void DataSet::setMasterFields(const QString &masterFields)
{
    m_masterFields = masterFields;
    m_masterFieldList = splitNames(masterFields);
    m_newLinkGen = 0;
    m_linkApplied = false;
    onMasterMoved();
}

void DataSet::setDetailFields(const QString &detailFields)
{
    m_detailFields = detailFields;
    m_detailFieldList = splitNames(detailFields);
    m_newLinkGen = 0;
    m_linkApplied = false;
    onMasterMoved();
}

QVariantList DataSet::masterLinkValues() const
{
    QVariantList out;
    if (!m_master)
        return out;
    for (const QString &n : m_masterFieldList) {
        // An inactive master yields one null per field, which prepareLink turns into an empty
        // detail.
        if (!m_master->active()) {
            out << QVariant();
            continue;
        }
        out << m_master->fieldByName(n)->value();
    }
    return out;
}

// Without detail fields, the master field names are used on both sides.
QStringList DataSet::detailFieldList() const { return m_detailFields.isEmpty() ? m_masterFieldList : m_detailFieldList; }

void DataSet::onMasterMoved()
{
    if (!active())
        return;
    const QVariantList link = masterLinkValues();
    // A master move that leaves the link values unchanged does not rebuild the detail.
    if (m_linkApplied && link == m_lastLink)
        return;
    m_lastLink = link;
    m_linkApplied = true;
    // The pending edit is posted or cancelled before the view is rebuilt under the record being
    // edited.
    if (isEditing()) {
        // The master moved while a detail record was being edited: keep the user's work.
        if (m_modified)
            post();
        else
            cancel();
    }
    masterChanged();
}
