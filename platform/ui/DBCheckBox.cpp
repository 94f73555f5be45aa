#include "platform/ui/DBCheckBox.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

DBCheckBox::DBCheckBox(QWidget *parent)
    : DBCheckBox(QString(), parent)
{
}

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::reload, this, &DBCheckBox::load);
    connect(m_link, &DataLink::focusWanted, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
    load();
}

void DBCheckBox::bind(DataSet *ds, const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
}

void DBCheckBox::setValues(const QVariant &checked, const QVariant &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    load();
}

void DBCheckBox::setReadOnly(bool r)
{
    m_soloLectura = r;
    load();
}

void DBCheckBox::load()
{
    if (m_link->writing())
        return;
    Field *f = m_link->field();
    setEnabled(f != nullptr && !m_soloLectura);
    // Clicks are refused rather than the box greyed, so a read-only window stays readable.
    const bool puede = m_link->canModify() && !m_soloLectura;
    setAttribute(Qt::WA_TransparentForMouseEvents, !puede);
    setFocusPolicy(puede ? Qt::StrongFocus : Qt::NoFocus);
    const bool on = f && !f->isNull() && f->asString().trimmed() == m_checked.toString();
    setChecked(on);
}

void DBCheckBox::onClicked(bool checked)
{
    if (m_soloLectura || !m_link->canModify()) {
        load();
        return;
    }
    try {
        m_link->writeValue(checked ? m_checked : m_unchecked);
    } catch (...) {
        DialogService::showException(std::current_exception());
        load();
    }
}
