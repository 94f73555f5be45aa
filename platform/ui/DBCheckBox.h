#pragma once
// Check box bound to a yes/no field: checked stores `valueChecked` (1 by default), unchecked
// `valueUnchecked` (0); the same values work for number and text ("1"/"0") fields.
#include "platform/ui/DataLink.h"

#include <QCheckBox>

class DBCheckBox : public QCheckBox, public DataAware
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    DBCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName);
    void setValues(const QVariant &checked, const QVariant &unchecked);
    DataLink *dataLink() const override { return m_link; }
    void setDataReadOnly(bool r) override { m_link->setReadOnly(r); }
    // A box the window only shows: greyed and deaf to clicks and keys whatever the dataset's state
    // (loading a record never opens it again).
    void setReadOnly(bool r);
    bool isReadOnly() const { return m_soloLectura; }

private:
    void load();
    void onClicked(bool checked);

    DataLink *m_link;
    QVariant m_checked = 1;
    QVariant m_unchecked = 0;
    bool m_soloLectura = false;
};
