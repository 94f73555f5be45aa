#pragma once
// Multi-line text bound to a text or memo field; every change goes to the field.
#include "platform/ui/DataLink.h"

#include <QPlainTextEdit>

class DBMemo : public QPlainTextEdit, public DataAware
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName);
    DataLink *dataLink() const override { return m_link; }
    void setDataReadOnly(bool r) override { m_link->setReadOnly(r); }

private:
    void load();
    void onChanged();

    DataLink *m_link;
    int m_loading = 0;
};
