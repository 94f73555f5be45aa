#pragma once
// Line edit bound to a field: shows the display text, or the edit text while focused; typing puts
// the dataset into edit. Text fields take each keystroke; other fields take the text when the
// editor is left, Enter is pressed or the record is posted.
#include "platform/ui/DataLink.h"

#include <QLineEdit>

class DBEdit : public QLineEdit, public DataAware
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName);

    DataLink *dataLink() const override { return m_link; }
    void setDataReadOnly(bool r) override { m_link->setReadOnly(r); }
    // A control that never takes text (an amount the lines compute): kept so whatever the field
    // and the dataset allow, where the line edit's own flag would be reset at the next reload.
    void setReadOnly(bool r);
    // Hands the typed text to the field now; false (and the error shown) when the field refuses it.
    bool commit();
    // True for a field of a numeric type (the "." -> "," rule of the key filter applies).
    bool isNumericField() const;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void load();
    void onEdited();

    DataLink *m_link;
    bool m_dirty = false;
    bool m_soloLectura = false;
};
