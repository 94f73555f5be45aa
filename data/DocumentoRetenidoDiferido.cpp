// A new document of a deferrable kind (DocumentosDiferibles): its engine transaction is marked so that
// its triggers leave the shared rows alone, and kept across pauses while it holds none of them.

#include "data/DocumentoRetenidoSeguimiento.h"

#include "data/DocumentosDiferibles.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QScopedValueRollback>

using namespace DocumentoRetenidoComun;

namespace {

// A new document left alone (DocumentosDiferibles): the engine transaction of a held window is marked
// QV_DIFERIBLE when it starts; the document's triggers then leave the shared rows alone, and the
// engine says in QV_COMPARTIDO whether anything else of these tables was written. Only writes
// declared to go to a kind's tables (Statement::declareTable) can keep the engine transaction across
// a pause.
const char *const kRetDiferible = "QV_DIFERIBLE";
const char *const kRetCompartido = "QV_COMPARTIDO";

} // namespace

// One statement that clears every mark of the engine transaction: each kind's document, then the
// transaction's own.
QString DocumentoRetenidoComun::retBorraMarcas()
{
    QStringList partes;
    for (const DocumentoDiferible &t : DocumentosDiferibles::Tipos())
        partes << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(t.variable);
    partes << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(QLatin1String(kRetDiferible))
           << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(QLatin1String(kRetCompartido));
    return QStringLiteral("SELECT ") + partes.join(QStringLiteral(" + ")) + QStringLiteral(" FROM RDB$DATABASE");
}

void DocumentoRetenido::Seguimiento::marcaDiferible(bool conGuardadas)
{
    if (m_ambitos == 0 || !m_tx.liveHandle() || (!conGuardadas && !m_guardadas.isEmpty()) || fijada() || m_ocupado)
        return;
    try {
        contexto(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', '1') FROM RDB$DATABASE").arg(QLatin1String(kRetDiferible)));
        m_diferida = true;
        m_ajena = false;
        m_propias = int(m_guardadas.size());
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        // Unmarked, it is held as any document is.
    }
}

// At a pause: whether the engine transaction holds nothing but the new note's own rows, and is
// young enough to be kept.
bool DocumentoRetenido::Seguimiento::sigueDiferida()
{
    return m_propias > 0 && restoDiferida() > 0 && soloPropia();
}

// Whether everything written since the engine transaction was marked is the new document's own
// (what its makers declared, and the engine marked nothing shared).
bool DocumentoRetenido::Seguimiento::soloPropia()
{
    if (!m_diferida || m_ajena)
        return false;
    if (m_propias == 0)
        return true;
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    try {
        Statement st(m_tx.connection(), &m_tx);
        st.prepare(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', '%1') FROM RDB$DATABASE").arg(QLatin1String(kRetCompartido)), false);
        st.declare(Writes::Nothing);
        st.execute();
        Row r;
        const bool compartida = !st.fetch(r) || !r.value(0).isNull();
        st.close();
        return !compartida;
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        return false;
    }
}
