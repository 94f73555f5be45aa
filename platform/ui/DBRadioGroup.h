#pragma once
// A group of radio buttons bound to a field: item i stores values[i], or the item's caption when
// no values are given; a stored value that matches no item leaves every button off.
#include "platform/ui/DataLink.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class DBRadioGroup : public QGroupBox, public DataAware
{
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    DBRadioGroup(const QString &title, QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName);
    void setItems(const QStringList &items, const QStringList &values = {});
    QStringList items() const;
    QStringList values() const { return m_values; }
    int itemIndex() const;             // -1 when none is on
    void setItemIndex(int i);          // as a click on item i
    QRadioButton *button(int i) const;
    DataLink *dataLink() const override { return m_link; }
    void setDataReadOnly(bool r) override { m_link->setReadOnly(r); }

private:
    void load();
    QString valueOf(int i) const;

    DataLink *m_link;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QStringList m_values;
};
