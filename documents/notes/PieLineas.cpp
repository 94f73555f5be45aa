#include "documents/notes/PieLineas.h"

#include "platform/ui/DialogService.h"

#include <cmath>

PieLineas::PieLineas(DataSet &lineas, int sumas, Parte parte, LeerTodo leerTodo, std::function<void()> mostrar)
    : m_ds(lineas), m_numSumas(sumas), m_parte(std::move(parte)), m_leerTodo(std::move(leerTodo)), m_mostrar(std::move(mostrar))
{
    m_sumas.fill(0.0, m_numSumas);
    m_beforePost = m_ds.beforePost;
    m_afterPost = m_ds.afterPost;
    m_beforeDelete = m_ds.beforeDelete;
    m_afterDelete = m_ds.afterDelete;
    m_beforeCancel = m_ds.beforeCancel;
    m_afterCancel = m_ds.afterCancel;
    m_onPostError = m_ds.onPostError;
    m_onDeleteError = m_ds.onDeleteError;

    // The line's former part is taken once the window's own checks have let it through.
    m_ds.beforePost = [this](DataSet &d) {
        if (m_beforePost)
            m_beforePost(d);
        if (d.state() == DataSetState::Insert) {
            m_escritura = Escritura::Alta;
            m_antes.fill(0.0, m_numSumas);
        } else if (d.state() == DataSetState::Edit) {
            m_escritura = Escritura::Cambio;
            m_antes = m_parte(d, true);
        }
    };
    m_ds.afterPost = [this](DataSet &d) {
        const Escritura e = m_escritura;
        m_escritura = Escritura::Ninguna;
        if (e == Escritura::Alta || e == Escritura::Cambio)
            mueve(e == Escritura::Alta ? 1 : 0, m_antes, m_parte(d, false));
        if (m_afterPost)
            m_afterPost(d);
    };
    m_ds.beforeDelete = [this](DataSet &d) {
        if (m_beforeDelete)
            m_beforeDelete(d);
        m_escritura = Escritura::Baja;
        m_antes = m_parte(d, false);
    };
    m_ds.afterDelete = [this](DataSet &d) {
        const Escritura e = m_escritura;
        m_escritura = Escritura::Ninguna;
        if (e == Escritura::Baja) {
            QList<double> nada;
            nada.fill(0.0, m_numSumas);
            mueve(-1, m_antes, nada);
        }
        if (m_afterDelete)
            m_afterDelete(d);
    };
    // A line dropped unposted was never counted.
    m_ds.beforeCancel = [this](DataSet &d) {
        if (m_beforeCancel)
            m_beforeCancel(d);
        m_escritura = Escritura::Anulada;
    };
    m_ds.afterCancel = [this](DataSet &d) {
        m_escritura = Escritura::Ninguna;
        if (m_afterCancel)
            m_afterCancel(d);
    };
    // A write that fails changed nothing: the next load of the lines is read whole again.
    m_ds.onPostError = [this](DataSet &d, const std::exception &e, DataAction &accion) {
        if (m_onPostError)
            m_onPostError(d, e, accion);
        terminaSiFalla(accion);
    };
    m_ds.onDeleteError = [this](DataSet &d, const std::exception &e, DataAction &accion) {
        if (m_onDeleteError)
            m_onDeleteError(d, e, accion);
        terminaSiFalla(accion);
    };
    // Lines loaded (opened, read again, another document): read whole. A line being typed, and the
    // writes above, are not.
    m_cambio = QObject::connect(&m_ds, &DataSet::dataChanged, [this] {
        if (m_escritura != Escritura::Ninguna || m_ds.state() != DataSetState::Browse)
            return;
        runGuarded([this] { leer(); });
    });
}

PieLineas::~PieLineas()
{
    QObject::disconnect(m_cambio);
    m_ds.beforePost = m_beforePost;
    m_ds.afterPost = m_afterPost;
    m_ds.beforeDelete = m_beforeDelete;
    m_ds.afterDelete = m_afterDelete;
    m_ds.beforeCancel = m_beforeCancel;
    m_ds.afterCancel = m_afterCancel;
    m_ds.onPostError = m_onPostError;
    m_ds.onDeleteError = m_onDeleteError;
}

void PieLineas::leer()
{
    int lineas = 0;
    QList<double> sumas;
    m_leerTodo(lineas, sumas);
    sumas.resize(m_numSumas, 0.0);
    m_lineas = lineas;
    m_sumas = sumas;
    if (m_mostrar)
        m_mostrar();
}

void PieLineas::mueve(int lineas, const QList<double> &antes, const QList<double> &despues)
{
    m_lineas += lineas;
    // Rounded to 6 decimals as the stored totals are, so that adding and taking away fractions
    // leaves no residue on screen.
    for (int i = 0; i < m_numSumas; ++i)
        m_sumas[i] = std::round((m_sumas[i] + despues.value(i) - antes.value(i)) * 1e6) / 1e6;
    if (m_mostrar)
        m_mostrar();
}

void PieLineas::terminaSiFalla(const DataAction &accion)
{
    if (accion != DataAction::Retry)
        m_escritura = Escritura::Ninguna;
}
