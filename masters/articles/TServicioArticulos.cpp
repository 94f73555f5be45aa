/*
 * Shared article helpers: a replaceable clock, the sale-period test, the workstation's default
 * store, a column update of TARTICULO, and TLoteLineas, which makes a run of appended lines
 * all-or-nothing. For a database table the batch joins the table's transaction, opening a guard
 * when none is running or taking a savepoint when asked. For any other dataset it remembers each
 * written row's bookmark and deletes those rows to undo.
 */
#include "core/TIdioma.h"
#include "masters/articles/TServicioArticulos.h"

#include "core/TLocalConfig.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QDebug>

std::function<QDateTime()> &TServicioArticulos::Reloj()
{
    // Returned by reference so callers can replace the clock, for example with a fixed time.
    static std::function<QDateTime()> r = [] { return QDateTime::currentDateTime(); };
    return r;
}

bool TServicioArticulos::EnRebajas(const QVariant &inicio, const QVariant &fin, const QDateTime &ahora)
{
    if (inicio.isNull() || fin.isNull())
        return false;
    // Both bounds are exclusive: at exactly the start or end time the article is not on sale, and
    // a missing bound means no sale.
    return ahora > inicio.toDateTime() && ahora < fin.toDateTime();
}

bool TServicioArticulos::EnRebajas(const DataSet &articulo, const QDateTime &ahora)
{
    return EnRebajas(articulo.fieldValue(QStringLiteral("FECHAINIREBAJAS")),
                     articulo.fieldValue(QStringLiteral("FECHAFINREBAJAS")), ahora);
}

int TServicioArticulos::AlmacenDefecto()
{
    const TLocalConfig *c = TLocalConfig::Global();
    const QString texto = c ? c->LeerCadena(QStringLiteral("AlmacenDefecto"), QString()).trimmed() : QString();
    bool ok = false;
    const int n = texto.toInt(&ok);
    // A missing setting or config reads as empty text and raises, as do 0 and negative numbers; "
    // 3 " gives 3.
    if (!ok || n <= 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_ALMACEN_DEFECTO"), {texto}));
    return n;
}

namespace {
const QString kSavepointArticulos = QStringLiteral("QV_LOTE_LINEAS");
} // namespace

TLoteLineas::TLoteLineas(DataSet &destino, bool puntoDeGuardado)
    : m_destino(destino)
{
    if (auto *t = qobject_cast<Table *>(&destino)) {
        m_tx = t->transaction() ? t->transaction() : &t->connection().defaultTransaction();
        // When already inside an owner's transaction with no savepoint requested, the batch
        // neither commits nor undoes anything itself; that stays with the owner.
        if (!m_tx->inTransaction()) {
            m_guard = std::make_unique<TransactionGuard>(*m_tx);
        } else if (puntoDeGuardado) {
            m_tx->savepoint(kSavepointArticulos);
            m_savepoint = true;
        }
    }
}

TLoteLineas::~TLoteLineas()
{
    if (!m_hecho) {
        // A destructor must not throw, so a failed undo is only logged.
        try {
            Deshacer();
        } catch (const std::exception &e) {
            qWarning() << "No se han podido deshacer las líneas:" << e.what();
        }
    }
}

void TLoteLineas::Escrito()
{
    // Bookmarks are kept only when no transaction covers the rows.
    if (!m_tx)
        m_nuevas.append(m_destino.bookmark());
}

void TLoteLineas::Confirmar()
{
    if (auto *t = qobject_cast<Table *>(&m_destino)) {
        if (m_savepoint)
            m_tx->releaseSavepoint(kSavepointArticulos);
        else if (m_guard)
            m_guard->commit();
    }
    m_hecho = true;
}

void TLoteLineas::Deshacer()
{
    // Set first, so the destructor does not undo a second time even if this raises.
    m_hecho = true;
    // A pending edit is cancelled before the rows are undone.
    if (m_destino.isEditing())
        m_destino.cancel();
    if (auto *t = qobject_cast<Table *>(&m_destino)) {
        if (m_savepoint) {
            m_tx->rollbackToSavepoint(kSavepointArticulos);
            m_tx->releaseSavepoint(kSavepointArticulos);
        } else if (m_guard) {
            m_guard->rollback();
        }
        if (t->active())
            t->refresh();
        return;
    }
    // Rows are deleted newest first.
    for (int i = m_nuevas.size() - 1; i >= 0; --i) {
        if (m_destino.bookmarkValid(m_nuevas[i])) {
            m_destino.gotoBookmark(m_nuevas[i]);
            m_destino.deleteRecord();
        }
    }
}

void TServicioArticulos::ActualizaColumnas(Connection &db, Transaction *t, const QVariant &codigo, const QStringList &columnas,
                                           const QVariantList &valores)
{
    if (columnas.isEmpty())
        return;
    Statement st(db, t);
    // For example, columns A and B give SET A = ?, B = ? WHERE CODIGO = ?. Values bind by position
    // in column order, and the code takes the last parameter.
    st.prepare(QStringLiteral("UPDATE TARTICULO SET ") + columnas.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE CODIGO = ?"),
               false);
    st.declare(Writes::Repeatable);
    int p = 0;
    for (const QVariant &v : valores)
        st.setParam(p++, v);
    st.setParam(p, codigo);
    st.execute();
}
