// Taking the engine again: the kept writes run once more, in order, and a repeat that does not write
// what it wrote the first time refuses the step; a step that meets another workstation's rows retries.

#include "data/DocumentoRetenidoSeguimiento.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/text/Textos.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

using namespace DocumentoRetenidoComun;

namespace {

bool retIguales(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

// Shows that a step waits for another workstation once it has waited a moment, until it ends.
class RetAvisoEspera
{
public:
    explicit RetAvisoEspera(const QElapsedTimer &reloj) : m_reloj(reloj) {}
    ~RetAvisoEspera()
    {
        if (m_mostrado && g_retAviso)
            g_retAviso(false);
    }
    void mira()
    {
        if (!m_mostrado && g_retAviso && m_reloj.elapsed() >= kRetAvisoTrasMs) {
            m_mostrado = true;
            g_retAviso(true);
        }
    }

private:
    const QElapsedTimer &m_reloj;
    bool m_mostrado = false;
};

} // namespace

void DocumentoRetenidoComun::retPausa(int intento)
{
    ConflictRetry::Pausa(ConflictRetry::OpcionesPorDefecto(), qMin(intento, 10));
}

void DocumentoRetenidoComun::retReintenta(Connection &conexion, const std::function<void()> &intento, const std::function<void()> &cede)
{
    QElapsedTimer reloj;
    reloj.start();
    RetAvisoEspera aviso(reloj);
    for (int n = 1;; ++n) {
        try {
            intento();
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (cede)
                cede();
            bool conflicto = false;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                conflicto = ConflictRetry::EsConflicto(e);
            } catch (...) {
            }
            if (!conflicto)
                std::rethrow_exception(error);
            if (reloj.elapsed() >= g_retEsperaMaximaMs)
                throw ConflictoPersistente(ConflictRetry::MensajeConflicto(error, conexion));
            ++g_retCifras.retomasFallidas;
            ++g_retEncuentros;
            retPausa(n);
            aviso.mira();
        }
    }
}

// ---- taking the engine again ----

void DocumentoRetenido::Seguimiento::engineNeeded()
{
    QElapsedTimer reloj;
    reloj.start();
    // Prepared while nothing is locked, and kept for the next steps: a step prepares only what was
    // written since the last one.
    planifica();
    retReintenta(
        m_tx.connection(),
        [&] {
            m_tx.takeEngine(noWait(), true);
            ++g_retCifras.retomas;
            repite();
        },
        [&] {
            // Let go again at once, with what was kept: the window may try again or cancel. A till
            // that met a row this try took waits for the end itself: undoing to the start first
            // would only make it wait longer.
            if (m_tx.liveHandle())
                m_tx.releaseEngine(false);
            finTenencia();
        });
    g_retCifras.retomaUs += quint64(reloj.nsecsElapsed() / 1000);
    armaInactividad();
}

void DocumentoRetenido::Seguimiento::desajuste(const QString &causa)
{
    g_retDesajuste = causa;
    qCWarning(lcRetDocumento).noquote() << causa;
    throw DataSetError(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
}

// Whether a block stopped at a write that did not write what it wrote the first time.
void DocumentoRetenido::Seguimiento::compruebaBloques()
{
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', '%1') FROM RDB$DATABASE").arg(QLatin1String(kRetDesajuste)), false);
    st.declare(Writes::Nothing);
    st.execute();
    Row r;
    const QString marca = st.fetch(r) ? r.value(0).toString() : QString();
    st.close();
    if (marca.isEmpty())
        return;
    const QStringList partes = marca.split(QLatin1Char(';'));
    const qsizetype i = partes.value(0).toLongLong();
    const Guardada *g = i >= 0 && i < m_guardadas.size() ? &m_guardadas[i] : nullptr;
    const Paso *paso = nullptr;
    for (const Paso &p : m_plan)
        if (p.desde <= i && i < p.hasta)
            paso = &p;
    const qsizetype desde = paso ? paso->desde : i, hasta = paso ? paso->hasta : i + 1;
    if (!partes.value(1).isEmpty())
        desajuste(QStringLiteral("kept write %1 of %2-%3 (%4 kept) touched %5 rows, %6 when first run: %7")
                      .arg(i)
                      .arg(desde)
                      .arg(hasta - 1)
                      .arg(m_guardadas.size())
                      .arg(partes.value(1))
                      .arg(g ? g->filas : -1)
                      .arg(textoDe(i)));
    const int columna = partes.value(2).toInt();
    desajuste(QStringLiteral("kept write %1 of %2-%3 (%4 kept) read back another value of %5 than when first run: %6")
                  .arg(i)
                  .arg(desde)
                  .arg(hasta - 1)
                  .arg(m_guardadas.size())
                  .arg(g && g->repeticion ? g->repeticion->outputTypes.value(columna) : QString::number(columna))
                  .arg(textoDe(i)));
}

void DocumentoRetenido::Seguimiento::repite()
{
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    g_retDesajuste.clear();   // it names the repeat that stopped, not an earlier one
    bool bloques = false;
    for (Paso &paso : m_plan) {
        Statement &st = *paso.st;
        try {
            for (int i = 0; i < paso.valores.size(); ++i)
                st.setParam(i, paso.valores[i]);
            st.execute();
            g_retCifras.repetidas += quint64(paso.hasta - paso.desde);
            if (paso.bloque) {
                bloques = true;
                continue;
            }
            const Guardada &g = m_guardadas[paso.desde];
            if (g.filas >= 0 && st.rowsAffected() != g.filas) {
                if (bloques)
                    compruebaBloques();
                desajuste(QStringLiteral("kept write %1 of %1-%1 (%2 kept) touched %3 rows, %4 when first run: %5")
                              .arg(paso.desde)
                              .arg(m_guardadas.size())
                              .arg(st.rowsAffected())
                              .arg(g.filas)
                              .arg(textoDe(paso.desde)));
            }
            const Row &salida = st.outputRow();
            for (int c = 0; c < g.salida.size(); ++c) {
                if ((g.repeticion && !g.repeticion->checked.value(c)) || retIguales(salida.value(c), g.salida[c]))
                    continue;
                if (bloques)
                    compruebaBloques();
                desajuste(QStringLiteral("kept write %1 of %1-%1 (%2 kept) read back another value of %3 than when first run: %4")
                              .arg(paso.desde)
                              .arg(m_guardadas.size())
                              .arg(g.repeticion ? g.repeticion->outputTypes.value(c) : QStringLiteral("output %1").arg(c))
                              .arg(textoDe(paso.desde)));
            }
            st.close();
        } catch (const DbError &e) {
            // A block's refusal came first: later writes ran on what it left.
            if (bloques && !e.connectionLost()) {
                try {
                    compruebaBloques();
                } catch (const DataSetError &) {
                    throw;
                } catch (...) {
                }
            }
            // These writes ran with the same values, in the same order, in this transaction: a
            // declared key that refuses them now names a row another workstation deleted or added
            // meanwhile (the document's header, a row a line refers to). Nothing is written, as when
            // a count differs; the engine's text would tell the user nothing.
            if (!e.hasCode(isc_foreign_key))
                throw;
            desajuste(QStringLiteral("kept writes %1-%2 (%3 kept) refused by key %4")
                          .arg(paso.desde)
                          .arg(paso.hasta - 1)
                          .arg(m_guardadas.size())
                          .arg(e.constraintName()));
        }
    }
    if (bloques)
        compruebaBloques();
}
