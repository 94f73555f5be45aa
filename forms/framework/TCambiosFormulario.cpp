#include "forms/framework/TCambiosFormulario.h"

#include "core/TUtilMensajes.h"
#include "platform/db/DataSet.h"

#include <QKeyEvent>

TCambiosFormulario::TCambiosFormulario(QObject *parent)
    : QObject(parent)
{
}

void TCambiosFormulario::Vigilar(DataSet *cabecera, DataSet *lineas)
{
    for (DataSet *d : {m_cabecera.data(), m_lineas.data()})
        if (d)
            disconnect(d, nullptr, this, nullptr);
    m_cabecera = cabecera;
    m_lineas = lineas;
    m_cambios = false;
    m_cambiosLineas = false;
    conecta(cabecera, nullptr);
    conecta(lineas, &m_cambiosLineas);
}

void TCambiosFormulario::conecta(DataSet *ds, bool *lineas)
{
    if (!ds)
        return;
    // A value set on a field; a whole-record notice (a refresh, a read-back) is no typing.
    connect(ds, &DataSet::recordChanged, this, [this, lineas](Field *campo) {
        if (!campo)
            return;
        m_cambios = true;
        if (lineas)
            *lineas = true;
    });
}

bool TCambiosFormulario::PuedeDescartar() const
{
    return !m_cambios || TUtilMensajes::Pregunta(QStringLiteral("MSG_DESCARTAR_DATOS"), 2);
}

bool TCambiosFormulario::RetieneEscape(const QKeyEvent *e, bool consultando) const
{
    return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !consultando && !PuedeDescartar();
}

bool TCambiosFormulario::RetieneCierre(bool visible, bool consultando) const
{
    return visible && !consultando && !PuedeDescartar();
}

bool TCambiosFormulario::RetieneCancelar(bool consultando) const
{
    if (consultando || !m_cambiosLineas || !m_lineas || !m_lineas->active())
        return false;
    // A line appended and left as it came (its defaults only) is no work to lose.
    int lineas = m_lineas->rowCount();
    if (m_lineas->state() == DataSetState::Insert && !m_lineas->modified())
        --lineas;
    return lineas > 0 && !PuedeDescartar();
}
