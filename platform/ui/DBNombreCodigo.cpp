#include "platform/ui/DBNombreCodigo.h"

#include "platform/db/Field.h"
#include "platform/ui/DataLink.h"

DBNombreCodigo::DBNombreCodigo(QWidget *parent) : QLabel(parent), m_link(new DataLink(this))
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_link, &DataLink::reload, this, &DBNombreCodigo::load);
}

void DBNombreCodigo::bind(DataSet *ds, const QString &fieldName, Nombre nombre)
{
    m_nombre = std::move(nombre);
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
    load();
}

void DBNombreCodigo::load()
{
    Field *f = m_link->field();
    const QVariant codigo = f && !f->isNull() ? f->value() : QVariant();
    if (m_cargado && codigo == m_codigo)
        return;
    m_codigo = codigo;
    m_cargado = true;
    QString texto;
    if (!codigo.isNull() && !codigo.toString().trimmed().isEmpty() && m_nombre) {
        try {
            texto = m_nombre(codigo);
        } catch (...) {
            // A name that cannot be read leaves the label empty; the code itself is still shown.
            texto.clear();
        }
    }
    setText(texto);
}
