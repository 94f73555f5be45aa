#pragma once
// What the tests of two workstations on one database do on each side: a statement in a given
// transaction, the text of what a step raises, and another workstation that holds what it wrote
// until this one has met it.
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "EsperaMotor.h"

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace qvtest {

// `escribe`: what the statement declares (a held window's own writes say whether they repeat).
inline void ejecutaEn(Connection &c, Transaction &t, const QString &sql, Writes escribe = Writes::ByType)
{
    Statement st(c, &t);
    st.prepare(sql);
    st.declare(escribe);
    st.execute();
}

// What `f` raises, empty when nothing.
inline QString errorDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// What the user is told of what `f` raises: the error translator's text for an engine error (a
// refusal the translator does not know is "sin traducir: " and the engine's text), a data-layer
// error's own text; empty when `f` ran.
inline QString textoDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        try {
            TraduceErrorBD(e);
        } catch (const DataSetError &t) {
            return t.message();
        }
        return QStringLiteral("sin traducir: ") + e.message();
    } catch (const DataSetError &t) {
        return t.message();
    }
    return {};
}

// Another workstation runs `sql` in a transaction of its own and holds what it wrote until the
// workstation of attachment `espera` (adjuntoDe) has met it in the engine (waited for the row or been refused it), then
// commits it (or rolls it back), on a thread of its own. termina(), once the work under test is over,
// lets it go if it was never met (that work did not need the row) and waits for the end; so does the
// end of the object.
class OtroPuestoRetiene
{
public:
    OtroPuestoRetiene(Connection &c, const QString &sql, bool confirma, qint64 espera) : m_tx(c)
    {
        const qint64 adjunto = espera;
        const qint64 vistos = MiraMotor(c).encuentros(adjunto);
        m_tx.start();
        ejecutaEn(c, m_tx, sql);
        m_fin = std::thread([this, &c, confirma, adjunto, vistos] {
            MiraMotor(c).esperaEncuentros(adjunto, vistos, [this] { return m_acabado.load(); });
            if (confirma)
                m_tx.commit();
            else
                m_tx.rollback();
        });
    }
    ~OtroPuestoRetiene() { termina(); }
    OtroPuestoRetiene(const OtroPuestoRetiene &) = delete;
    OtroPuestoRetiene &operator=(const OtroPuestoRetiene &) = delete;
    void termina()
    {
        m_acabado = true;
        if (m_fin.joinable())
            m_fin.join();
    }

private:
    Transaction m_tx;
    std::atomic<bool> m_acabado{false};
    std::thread m_fin;
};

} // namespace qvtest
