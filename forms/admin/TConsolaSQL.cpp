#include "forms/admin/TConsolaSQL.h"
#include "core/TIdioma.h"

#include "forms/admin/TUtilAdministracion.h"
#include "core/TUtilMensajes.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

TConsolaSQL::TConsolaSQL(Connection &db, Transaction &tr) : m_db(db), m_tr(tr)
{
    m_confirma = [](Tipo t) {
        return TUtilMensajes::Pregunta(t == Tipo::Esquema
                                           ? QStringLiteral("MSG_MODIFICA_ESTRUCTURA")
                                           : QStringLiteral("MSG_MODIFICA_DATOS"),
                                       2);
    };
}

TConsolaSQL::Tipo TConsolaSQL::TipoSentencia(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ADM_SIN_SENTENCIA")));
    if (!m_tr.inTransaction())
        m_tr.start();
    Statement st(m_db, &m_tr);
    st.prepare(texto, false);
    if (st.isSelect())
        return Tipo::Consulta;
    return st.isDdl() ? Tipo::Esquema : Tipo::Modificacion;
}

TConsolaSQL::Resultado TConsolaSQL::Ejecutar(const QString &texto, Query &resultado)
{
    Resultado r;
    r.tipo = TipoSentencia(texto);
    if (r.tipo == Tipo::Consulta) {
        resultado.close();
        resultado.setTransaction(&m_tr);
        resultado.setSqlText(texto);
        resultado.open();
        r.ejecutada = true;
        r.filas = resultado.recordCount();
        return r;
    }
    if (!m_confirma(r.tipo))
        return r;
    Statement st(m_db, &m_tr);
    st.prepare(texto, false);
    st.execute();
    r.filas = st.rowsAffected();
    r.ejecutada = true;
    return r;
}
