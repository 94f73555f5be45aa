#include "platform/ui/DBEdit.h"

#include "platform/db/DataSet.h"
#include "platform/text/Textos.h"
#include "platform/ui/AvisoTecla.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// The caret was put somewhere by the user (a click, an arrow key): typing then edits the amount shown
// there instead of replacing it.
const char *const kCaretElegido = "caretElegido";

// Sees the click that places the caret, before the edit takes it.
class ClicEnEdit : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            o->setProperty(kCaretElegido, true);
        return false;
    }
};
} // namespace

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new DataLink(this))
{
    installEventFilter(new ClicEnEdit(this));
    connect(m_link, &DataLink::reload, this, &DBEdit::load);
    connect(m_link, &DataLink::focusWanted, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onEdited);
    // Before a post the typed text goes to the field; a refusal stops the post.
    connect(m_link, &DataLink::updateRecord, this, [this] {
        if (m_dirty) {
            m_link->writeText(text());
            m_dirty = false;
        }
    });
    load();
}

void DBEdit::bind(DataSet *ds, const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
}

bool DBEdit::isNumericField() const
{
    Field *f = m_link->field();
    return f && fieldtype::isNumeric(f->dataType());
}

void DBEdit::load()
{
    if (m_link->writing())
        return;
    Field *f = m_link->field();
    QLineEdit::setReadOnly(m_soloLectura || !m_link->canModify());
    m_dirty = false;
    setProperty(kCaretElegido, false);
    if (!f) {
        setText(QString());
        return;
    }
    if (f->size() > 0 && fieldtype::isText(f->dataType()))
        setMaxLength(f->size());
    setAlignment(f->alignment());
    // The edit text only where it can be typed: a read-only total keeps its decimals and grouping
    // also while it holds the focus.
    setText(hasFocus() && !isReadOnly() ? f->text() : f->displayText());
}

void DBEdit::setReadOnly(bool r)
{
    m_soloLectura = r;
    QLineEdit::setReadOnly(r || !m_link->canModify());
}

void DBEdit::onEdited()
{
    if (m_soloLectura || !m_link->canModify())
        return;
    try {
        Field *f = m_link->field();
        // A field with its own text handler (a tax number that is checked and corrected) gets the
        // text once, when the user leaves the edit or presses Enter, never at every keystroke.
        if (f && fieldtype::isText(f->dataType()) && !f->onSetText) {
            m_link->writeText(text());
            m_dirty = false;
        } else {
            m_link->edit();
            m_dirty = true;
        }
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}

bool DBEdit::commit()
{
    if (!m_dirty)
        return true;
    try {
        m_link->writeText(text());
        m_dirty = false;
        return true;
    } catch (...) {
        DialogService::showException(std::current_exception());
        return false;
    }
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    setProperty(kCaretElegido, e->reason() == Qt::MouseFocusReason);
    QLineEdit::focusInEvent(e);
    if (Field *f = m_link->field(); f && !m_dirty && !isReadOnly())
        setText(f->text());
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A refused value keeps the typed text so nothing is lost; the user corrects it.
    if (commit())
        load();
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    // A numeric field refuses a letter where it is typed, as the numeric edits do.
    if (e->text().size() == 1 && e->text().at(0).isLetter() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && isNumericField() && !isReadOnly()) {
        AvisoTecla::Muestra(this, QRect(), Textos::texto("RSE_CAMPO_SOLO_CIFRAS", {e->text()}));
        e->accept();
        return;
    }
    // An amount proposed (or still zero) is replaced by what is typed, wherever the caret stands:
    // typing 80 into a proposed "780,00" gives 80, never "780,0080"; typing 100 into "0,00" gives 100.
    // Only a caret the user put into the amount edits it in place.
    const QString tecleado = e->text();
    if (!m_dirty && !isReadOnly() && !tecleado.isEmpty() && tecleado.at(0).isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && isNumericField()) {
        Field *f = m_link->field();
        if (f->isNull() || f->asFloat() == 0.0 || !property(kCaretElegido).toBool())
            selectAll();
    }
    switch (e->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Backspace: case Qt::Key_Delete:
        setProperty(kCaretElegido, true);
        break;
    default:
        break;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        commit();
    else if (e->key() == Qt::Key_Escape && m_dirty) {
        m_dirty = false;
        load();
    }
    QLineEdit::keyPressEvent(e);
}

