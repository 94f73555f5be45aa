#include "platform/ui/DBMemo.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::reload, this, &DBMemo::load);
    connect(m_link, &DataLink::focusWanted, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onChanged);
    load();
}

void DBMemo::bind(DataSet *ds, const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
}

void DBMemo::load()
{
    if (m_link->writing())
        return;
    ++m_loading;
    Field *f = m_link->field();
    setReadOnly(!m_link->canModify());
    const QString t = f ? f->asString() : QString();
    if (t != toPlainText())
        setPlainText(t);
    --m_loading;
}

void DBMemo::onChanged()
{
    if (m_loading || !m_link->canModify())
        return;
    try {
        m_link->writeValue(toPlainText());
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}
