/*
 * Runs direct SQL through DbContext. abre loads a query result into the shared m_cdsQuery inside
 * ctx.enTransaccion; the public calls then read, clone, count or show that result. The command and
 * memo calls run statements that return no rows. Every call closes m_cdsQuery first, so only the
 * latest result is held there. The viewer is one process-wide function set through setVisor. The
 * two transaction helpers act directly on the context's main transaction and, when there is one,
 * on the second connection's.
 */
#include "data/TCanalSQL.h"
#include "core/TIdioma.h"

#include "core/TUtilDatos.h"
#include "core/TUtilFicheros.h"
#include "data/DbContext.h"
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Table.h"

namespace {
// A function-local static: one viewer for every channel, so setVisor on any instance replaces it
// for all of them.
TCanalSQL::Visor &visorGlobal()
{
    static TCanalSQL::Visor v;
    return v;
}
} // namespace

TCanalSQL::TCanalSQL(DbContext *contexto) : m_contexto(contexto)
{
    m_cdsQuery.setObjectName(QStringLiteral("CDSQuery"));
}

void TCanalSQL::setVisor(Visor visor)
{
    visorGlobal() = std::move(visor);
}

// Resolved at each call, so a channel built without a context follows whichever context is
// current.
DbContext &TCanalSQL::contexto() const
{
    return m_contexto ? *m_contexto : DbContext::Actual();
}

void TCanalSQL::abre(const QString &consulta, bool aplicar, const QVariantList &params)
{
    DbContext &ctx = contexto();
    // Without aplicar the read runs read-only; aplicar both allows writes and asks enTransaccion
    // to commit.
    const auto aislamiento = aplicar ? Transaction::Isolation::ReadCommitted : Transaction::Isolation::ReadOnly;
    // The previous result is dropped before the new query runs.
    m_cdsQuery.close();
    ctx.enTransaccion(aislamiento, aplicar, [&](Transaction &t) {
        CargaResultado(ctx.conexion(), t, consulta, params, m_cdsQuery);
    });
}

QString TCanalSQL::AbreConsultaDirecta(const QString &consulta, bool aplicar, const QVariantList &params)
{
    abre(consulta, aplicar, params);
    // No columns or no rows give an empty string, the same as an empty first value; callers cannot
    // tell these cases apart.
    if (m_cdsQuery.fieldCount() == 0 || m_cdsQuery.isEmpty())
        return QString();
    return m_cdsQuery.field(0)->asString();
}

bool TCanalSQL::AbreConsultaDirecta(const QString &consulta, const QString &titulo, const QVariantList &params)
{
    abre(consulta, true, params);
    const Visor &visor = visorGlobal();
    // With no viewer registered this raises, but only after the query has already run and been
    // committed.
    if (!visor)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_VISOR_CONSULTAS")));
    return visor(m_cdsQuery, titulo);
}

void TCanalSQL::AbreConsultaDirectaClon(const QString &consulta, MemDataSet &cdsclon, const QVariantList &params)
{
    abre(consulta, true, params);
    cdsclon.cloneCursor(&m_cdsQuery, true, false);
}

int TCanalSQL::AbreConsultaDirectaToInteger(const QString &consulta, const QString &ExcepcionError, bool ExcecionSiNo,
                                            bool aplicar, const QVariantList &params)
{
    const QString valor = AbreConsultaDirecta(consulta, aplicar, params);
    if (valor.isEmpty()) {
        if (ExcecionSiNo)
            throw DataSetError(ExcepcionError);
        return 0;
    }
    bool ok = false;
    // Surrounding spaces are trimmed, so " 42 " gives 42, while "4.5" or "abc" raises the
    // conversion error quoted with the query.
    const int n = valor.trimmed().toInt(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CANAL_NO_ENTERO"), {consulta}));
    return n;
}

void TCanalSQL::abreConsultaMemo(const QString &sql, const QStringList &valor, int c_factura)
{
    DbContext &ctx = contexto();
    m_cdsQuery.close();
    ctx.enTransaccion(Transaction::Isolation::ReadCommitted, true, [&](Transaction &t) {
        Statement st(ctx.conexion(), &t);
        st.prepare(sql);
        // The statement must have at least two parameters. Any further ones are left unbound.
        if (st.paramCount() < 2)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_CANAL_DOS_PARAMETROS")));
        // Lines are joined with a line feed and no trailing one: {"<a>", "</a>"} becomes
        // "<a>\n</a>".
        st.setParam(0, valor.join(QLatin1Char('\n')));
        st.setParam(1, c_factura);
        st.execute();
        st.close();
    });
}

void TCanalSQL::EjecutaComandoDirecto(const QString &comando, bool aplicar, const QVariantList &params)
{
    Q_UNUSED(aplicar);
    DbContext &ctx = contexto();
    m_cdsQuery.close();
    ctx.enTransaccion(Transaction::Isolation::ReadCommitted, true, [&](Transaction &t) {
        Statement st(ctx.conexion(), &t);
        st.prepare(comando);
        // Binding stops at the shorter of the two lists: extra values are ignored and missing
        // parameters are left unbound.
        for (int i = 0; i < params.size() && i < st.paramCount(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        st.close();
    });
}

void TCanalSQL::ClonaConsultaDirecta(MemDataSet &CDS, const QString &consulta, const QVariantList &params)
{
    abre(consulta, false, params);
    CDS.cloneCursor(&m_cdsQuery, true, false);
}

void TCanalSQL::commitStartTransaction(DataSet &DataSet, bool refrescar)
{
    DbContext &ctx = contexto();
    Transaction *t = nullptr;
    // Tables and queries fall back to their own connection's default transaction. Stored
    // procedures and other datasets fall back to the main transaction, the last case preferring
    // the second connection's when it exists.
    if (auto *tabla = qobject_cast<Table *>(&DataSet))
        t = tabla->transaction() ? tabla->transaction() : &tabla->connection().defaultTransaction();
    else if (auto *q = qobject_cast<Query *>(&DataSet))
        t = q->transaction() ? q->transaction() : &q->connection().defaultTransaction();
    else if (auto *p = qobject_cast<StoredProc *>(&DataSet))
        t = p->transaction() ? p->transaction() : &ctx.DBFArvelo();
    else
        t = ctx.FDArvelo() ? ctx.FDArvelo() : &ctx.DBFArvelo();
    if (t->inTransaction())
        t->commit();
    // Started even when nothing was active, so the dataset always leaves with a fresh transaction.
    t->start();
    if (refrescar)
        TUtilDatos::RefrescaQuery(DataSet);
}

void TCanalSQL::CommitAllTransactions()
{
    DbContext &ctx = contexto();
    Transaction &principal = ctx.DBFArvelo();
    if (principal.inTransaction()) {
        try {
            // The main transaction is ended by a plain commit. Should the commit fail, it is
            // rolled back only if still active, and any rollback error is swallowed.
            principal.commit();
        } catch (const std::exception &e) {
            m_ultimoError = MensajeError(e);
            TUtilFicheros::log(QStringLiteral("No se pudo confirmar la transacción principal; se deshace: ") + m_ultimoError);
            try {
                if (principal.inTransaction())
                    principal.rollback();
            } catch (...) {
            }
        }
    }
    Transaction *fd = ctx.FDArvelo();
    if (fd && fd->inTransaction()) {
        try {
            // Retaining keeps the second connection's transaction context after committing. On
            // failure rollbackRetaining undoes its work the same way; if both connections fail,
            // UltimoError keeps this second message.
            fd->commitRetaining();
        } catch (const std::exception &e) {
            m_ultimoError = MensajeError(e);
            TUtilFicheros::log(QStringLiteral("No se pudo confirmar la transacción larga; se deshace: ") + m_ultimoError);
            try {
                fd->rollbackRetaining();
            } catch (...) {
            }
        }
    }
}
