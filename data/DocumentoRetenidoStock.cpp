// The stock of a new document left alone: what it still moves in one stock row, and the move at OK.

#include "data/DocumentoRetenidoSeguimiento.h"

#include "data/DocumentosDiferibles.h"

#include "platform/db/Statement.h"

#include <QScopedValueRollback>

using namespace DocumentoRetenidoComun;

// The OK of a note left alone, or a read of what its lines move: its stock is moved now, in the live
// engine transaction, from the note's lines as they are; a till holding a stock row is waited for
// as a repeat waits, within esperaMaximaMs, never for a lock. The transaction is an ordinary held
// one from here (its next pause lets it go).
void DocumentoRetenido::Seguimiento::completa()
{
    if (!m_diferida || !m_tx.liveHandle())
        return;
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    // Which kinds have a document left alone (a procedure may have made one, so this is asked, not
    // counted): one read of every kind's variable.
    const QList<DocumentoDiferible> &tipos = DocumentosDiferibles::Tipos();
    QStringList variables;
    for (const DocumentoDiferible &t : tipos)
        variables << QStringLiteral("RDB$GET_CONTEXT('USER_TRANSACTION', '%1')").arg(t.variable);
    Statement nota(m_tx.connection(), &m_tx);
    nota.prepare(QStringLiteral("SELECT ") + variables.join(QStringLiteral(", ")) + QStringLiteral(" FROM RDB$DATABASE"), false);
    nota.declare(Writes::Nothing);
    nota.execute();
    Row r;
    QList<int> pendientes;
    if (nota.fetch(r))
        for (int i = 0; i < tipos.size(); ++i)
            if (!r.value(i).isNull() && !tipos.at(i).procedimiento.isEmpty())
                pendientes << i;
    nota.close();
    // Each procedure is one statement: one that meets a till's row undoes only itself and runs
    // again; those that ran already are not run twice.
    for (int i : std::as_const(pendientes)) {
        retReintenta(m_tx.connection(), [&] {
            Statement st(m_tx.connection(), &m_tx);
            st.prepare(QStringLiteral("EXECUTE PROCEDURE ") + tipos.at(i).procedimiento, false);
            st.declare(Writes::Nothing);
            st.execute();
            st.close();
        });
        ++g_retCifras.notasDiferidas;
    }
    // An ordinary engine transaction from here, whatever a kind's procedure left.
    contexto(retBorraMarcas());
    m_diferida = false;
}

void DocumentoRetenido::Seguimiento::committing() { completa(); }

// One read of the lines of every document left alone, on that stock row, where its series counts
// stock: what their kinds' procedures will move at OK.
QList<double> DocumentoRetenido::Seguimiento::pendiente(const QString &articulo, int color, int almacen)
{
    if (!m_diferida || !m_tx.liveHandle())
        return {};
    static const QString kTallas = QStringLiteral("TA,TB,TC,TD,TE,TF,TG,TH,TI,TJ,TK");
    static const QString sql = [] {
        QStringList partes;
        for (const DocumentoDiferible &t : DocumentosDiferibles::Tipos()) {
            if (t.lineas.isEmpty())
                continue;
            QStringList sumas;
            for (const QString &talla : kTallas.split(QLatin1Char(',')))
                sumas << QStringLiteral("%1 * COALESCE(SUM(L.%2), 0)").arg(t.signo).arg(talla);
            partes << QStringLiteral("SELECT %1 FROM %2 L JOIN %3 C ON C.CODIGO = L.%4 JOIN TSERIE S ON S.CODIGO = C.C_SERIE "
                                     "WHERE L.%4 = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', '%5') AS INTEGER) AND S.CONTABILIZARSTOCK = 1 "
                                     "AND L.C_ARTICULO = ? AND L.C_COLOR = ? AND L.C_ALMACEN = ?")
                          .arg(sumas.join(QStringLiteral(", ")), t.lineas, t.cabecera, t.enlace, t.variable);
        }
        return partes.join(QStringLiteral(" UNION ALL "));
    }();
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(sql, false);
    st.declare(Writes::Nothing);
    for (int i = 0; i < st.paramCount(); i += 3) {
        st.setParam(i, articulo);
        st.setParam(i + 1, color);
        st.setParam(i + 2, almacen);
    }
    st.execute();
    QList<double> total(11, 0.0);
    Row r;
    while (st.fetch(r))
        for (int i = 0; i < total.size(); ++i)
            total[i] += r.value(i).toDouble();
    st.close();
    return total;
}
