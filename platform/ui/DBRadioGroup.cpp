#include "platform/ui/DBRadioGroup.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

DBRadioGroup::DBRadioGroup(QWidget *parent)
    : DBRadioGroup(QString(), parent)
{
}

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_link(new DataLink(this)), m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(m_link, &DataLink::reload, this, &DBRadioGroup::load);
    connect(m_link, &DataLink::focusWanted, this, [this] {
        if (!m_buttons.isEmpty())
            m_buttons.at(qMax(0, itemIndex()))->setFocus(Qt::OtherFocusReason);
    });
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_link->canModify()) {
            load();
            return;
        }
        try {
            m_link->writeValue(valueOf(id));
        } catch (...) {
            DialogService::showException(std::current_exception());
            load();
        }
    });
}

void DBRadioGroup::bind(DataSet *ds, const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
}

void DBRadioGroup::setItems(const QStringList &items, const QStringList &values)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_values = values;
    for (int i = 0; i < items.size(); ++i) {
        // Unnamed on purpose: the dictionary translates a group's own items with the group.
        auto *b = new QRadioButton(items.at(i), this);
        layout()->addWidget(b);
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
    load();
}

QStringList DBRadioGroup::items() const
{
    QStringList r;
    for (auto *b : m_buttons)
        r << b->text();
    return r;
}

QRadioButton *DBRadioGroup::button(int i) const
{
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

QString DBRadioGroup::valueOf(int i) const
{
    return i < m_values.size() ? m_values.at(i) : m_buttons.at(i)->text();
}

int DBRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void DBRadioGroup::setItemIndex(int i)
{
    if (QRadioButton *b = button(i))
        b->click();
}

void DBRadioGroup::load()
{
    if (m_link->writing())
        return;
    Field *f = m_link->field();
    const bool modifiable = m_link->canModify();
    for (auto *b : m_buttons) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents, !modifiable);
        b->setFocusPolicy(modifiable ? Qt::StrongFocus : Qt::NoFocus);
    }
    int found = -1;
    if (f && !f->isNull()) {
        const QString v = f->asString().trimmed();
        for (int i = 0; i < m_buttons.size() && found < 0; ++i)
            if (valueOf(i) == v)
                found = i;
    }
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == found);
    m_group->setExclusive(true);
}
