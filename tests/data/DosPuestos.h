#pragma once
// What the tests of two workstations on one database do on each side: a statement in a given
// transaction, the text of what a step raises, and another workstation that holds what it wrote
// for a moment.
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <QThread>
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

// Another workstation runs `sql` in a transaction of its own and holds what it wrote for `ms`, then
// commits it (or rolls it back), on a thread of its own; termina() or the end of the object waits
// for that.
class OtroPuestoRetiene
{
public:
    OtroPuestoRetiene(Connection &c, const QString &sql, bool confirma, int ms = 300) : m_tx(c)
    {
        m_tx.start();
        ejecutaEn(c, m_tx, sql);
        m_fin = std::thread([this, confirma, ms] {
            QThread::msleep(ms);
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
        if (m_fin.joinable())
            m_fin.join();
    }

private:
    Transaction m_tx;
    std::thread m_fin;
};

} // namespace qvtest
