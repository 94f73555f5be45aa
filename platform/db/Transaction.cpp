#include "platform/db/Transaction.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"

#include <QRegularExpression>

#include <utility>

using namespace Firebird;

namespace {

int g_lockTimeout = 3;

// Savepoint names come from the program, never from outside; a name that is not a plain
// identifier would change what the statement does.
QString savepointName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw DbError(Textos::texto("RSE_BD_PUNTO_NOMBRE_MAL", {name}));
    return name.toUpper();
}

} // namespace

Transaction::Transaction(Connection &connection, Isolation isolation)
    : m_connection(&connection), m_isolation(isolation)
{
    m_connection->registerTransaction(this);
}

Transaction::~Transaction()
{
    if (m_handle) {
        notifyEnd();
        fbRelease(m_handle);   // release() of an active transaction rolls it back
    }
    m_follower.reset();
    StatementCache::transactionEnded(*m_connection, this);
    m_connection->unregisterTransaction(this);
}

void Transaction::setIsolation(Isolation isolation)
{
    if (inTransaction())
        throw DbError(Textos::texto("RSE_BD_AISLAMIENTO_ACTIVA"));
    m_isolation = isolation;
}

void Transaction::setLockTimeout(int seconds) { g_lockTimeout = qMax(0, seconds); }
int Transaction::lockTimeout() { return g_lockTimeout; }

ITransaction *Transaction::startEngineTransaction(Connection &c, Isolation isolation)
{
    return startEngineTransaction(c, isolation, false);
}

ITransaction *Transaction::startEngineTransaction(Connection &c, Isolation isolation, bool noWait)
{
    FbStatus st;
    try {
        IXpbBuilder *tpb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        // A wait is bounded: a row held longer becomes a conflict the caller retries or explains.
        auto wait = [&] {
            if (noWait) {
                tpb->insertTag(&st, isc_tpb_nowait);
                return;
            }
            tpb->insertTag(&st, isc_tpb_wait);
            if (g_lockTimeout > 0)
                tpb->insertInt(&st, isc_tpb_lock_timeout, g_lockTimeout);
        };
        switch (isolation) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            wait();
            tpb->insertTag(&st, isc_tpb_write);
            break;
        case Isolation::ReadCommittedNoWait:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            tpb->insertTag(&st, isc_tpb_nowait);
            tpb->insertTag(&st, isc_tpb_write);
            break;
        case Isolation::Snapshot:
            tpb->insertTag(&st, isc_tpb_concurrency);
            wait();
            tpb->insertTag(&st, isc_tpb_write);
            break;
        case Isolation::ReadOnly:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            tpb->insertTag(&st, isc_tpb_read);
            break;
        }
        ITransaction *t = c.attachment()->startTransaction(&st, tpb->getBufferLength(&st),
                                                             tpb->getBuffer(&st));
        tpb->dispose();
        return t;
    } catch (const FbException &e) {
        throw c.engineError(e);
    }
}

ITransaction *Transaction::startEngineTransaction() const
{
    return startEngineTransaction(*m_connection, m_isolation);
}

void Transaction::start()
{
    if (inTransaction())
        throw DbError(Textos::texto("RSE_BD_TRANSACCION_ACTIVA"));
    m_used = false;
    m_written = false;
    takeEngine(m_follower && m_follower->noWait(), m_follower != nullptr);
}

void Transaction::takeEngine(bool noWait, bool markStart)
{
    m_handle = startEngineTransaction(*m_connection, m_isolation, noWait);
    m_released = false;
    m_startMark = false;
    if (markStart) {
        try {
            executeOwn("SAVEPOINT QV_INICIO_MOTOR");
            m_startMark = true;
        } catch (const DbError &) {
            // releaseEngine then undoes it all with the rollback itself.
        }
    }
    began();
    if (m_follower)
        m_follower->engineStarted();
}

void Transaction::began()
{
    m_started.start();
    if (!m_description.isEmpty()) {
        try {
            publishDescription();
        } catch (...) {
            // Only a name for another workstation's message: never worth failing the work.
        }
    }
}

void Transaction::executeOwn(const char *sql)
{
    FbStatus st;
    try {
        m_connection->attachment()->execute(&st, m_handle, 0, sql, FbApi::kDialect, nullptr, nullptr, nullptr, nullptr);
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
}

// Ending an engine transaction that wrote makes the engine write every page it changed to disk
// (forced writes) before the rows are free again: a rollback holds them through the undo and that
// flush. Undone first to the savepoint taken when it started, its rows carry no version of it any
// more, so a till that comes meanwhile writes them at once; only one already waiting for them waits
// for the end.
Transaction::ReleaseTimes Transaction::releaseEngine(bool undoFirst)
{
    ReleaseTimes tiempos;
    if (!m_handle)
        return tiempos;
    QElapsedTimer reloj;
    reloj.start();
    notifyEnd();   // open cursors read their remaining rows, as before a commit
    tiempos.drainUs = quint64(reloj.nsecsElapsed() / 1000);
    if (undoFirst && m_startMark) {
        try {
            executeOwn("ROLLBACK TO SAVEPOINT QV_INICIO_MOTOR");
        } catch (const DbError &) {
            // The rollback that follows undoes it.
        }
    }
    tiempos.undoUs = quint64(reloj.nsecsElapsed() / 1000) - tiempos.drainUs;
    m_startMark = false;
    FbStatus st;
    try {
        m_handle->rollback(&st);
        m_handle = nullptr;
    } catch (const FbException &e) {
        // Lost with the connection: the next use reports the loss.
        fbRelease(m_handle);
        m_connection->engineError(e);
    }
    m_released = true;
    StatementCache::transactionEnded(*m_connection, this);
    return tiempos;
}

void Transaction::markEngineStart()
{
    if (!m_handle || m_startMark)
        return;
    try {
        executeOwn("SAVEPOINT QV_INICIO_MOTOR");
        m_startMark = true;
    } catch (const DbError &) {
    }
}

void Transaction::resumeEngine()
{
    if (!m_released)
        return;
    if (!m_follower)
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    m_follower->engineNeeded();
}

ITransaction *Transaction::handle()
{
    resumeEngine();
    return m_handle;
}

void Transaction::ended(bool retaining)
{
    m_startMark = false;
    if (!retaining)
        m_released = false;
    if (m_follower && m_follower->ended(retaining))
        m_follower.reset();
}

void Transaction::commit()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    // A transaction let go is written now, in one short engine transaction.
    resumeEngine();
    if (m_follower && m_handle)
        m_follower->committing();
    notifyEnd();
    FbStatus st;
    try {
        m_handle->commit(&st);   // releases the interface on success
        m_handle = nullptr;
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        DbError err = m_connection->engineError(e);
        if (err.connectionLost()) {
            fbRelease(m_handle);
            ended(false);
        }
        throw err;
    }
    ended(false);
    m_used = false;
    // What this one committed may have left old row versions: an idle long transaction of the
    // connection no longer keeps them from being collected.
    if (std::exchange(m_written, false))
        for (Transaction *t : std::as_const(m_connection->m_transactions))
            if (t != this)
                t->renewIfIdle();
}

void Transaction::renewIfIdle()
{
    if (!m_renewedWhileIdle || !m_handle || m_written || m_follower || !m_listeners.isEmpty()
        || (m_started.isValid() && m_started.elapsed() < m_renewAgeMs))
        return;
    FbStatus st;
    try {
        m_handle->commit(&st);   // it only read: nothing is committed
        m_handle = nullptr;
    } catch (const FbException &) {
        return;   // kept as it is; its next use reports what the engine says
    }
    try {
        m_handle = startEngineTransaction();
        m_used = false;
        m_started.start();
    } catch (const DbError &) {
        // The connection is in trouble: the transaction is left ended, as a lost one would be.
    }
}

void Transaction::rollback()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    m_used = m_written = false;
    if (m_released) {
        // Nothing of it is in the engine: its follower forgetting what it kept is the whole rollback.
        ended(false);
        return;
    }
    notifyEnd();
    FbStatus st;
    try {
        m_handle->rollback(&st);
        m_handle = nullptr;
        ended(false);
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        // A transaction that cannot be rolled back is gone anyway (lost connection).
        fbRelease(m_handle);
        ended(false);
        StatementCache::transactionEnded(*m_connection, this);
        throw m_connection->engineError(e);
    }
}

void Transaction::commitRetaining()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    resumeEngine();
    if (m_follower && m_handle)
        m_follower->committing();
    FbStatus st;
    try {
        m_handle->commitRetaining(&st);
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
    m_used = false;   // its work is committed: it holds none now
    m_written = false;
    StatementCache::transactionEnded(*m_connection, this);
    ended(true);
    if (m_follower && m_handle) {
        // The retaining end took its savepoints: the start is marked again.
        try {
            executeOwn("SAVEPOINT QV_INICIO_MOTOR");
            m_startMark = true;
        } catch (const DbError &) {
        }
    }
}

void Transaction::rollbackRetaining()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    m_used = m_written = false;
    if (m_released) {
        ended(true);
        return;
    }
    FbStatus st;
    try {
        m_handle->rollbackRetaining(&st);
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
    StatementCache::transactionEnded(*m_connection, this);
    ended(true);
    if (m_follower && m_handle) {
        try {
            executeOwn("SAVEPOINT QV_INICIO_MOTOR");
            m_startMark = true;
        } catch (const DbError &) {
        }
    }
}

// ---- savepoints ----

void Transaction::savepoint(const QString &name)
{
    const QString n = savepointName(name);
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    resumeEngine();
    executeOwn(QStringLiteral("SAVEPOINT %1").arg(n).toUtf8().constData());
    if (m_follower)
        m_follower->savepoint(Follower::Savepoint::Made, n);
}

void Transaction::releaseSavepoint(const QString &name)
{
    const QString n = savepointName(name);
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    // Let go, the engine holds no savepoint: only the follower's record of it goes.
    if (!m_released)
        executeOwn(QStringLiteral("RELEASE SAVEPOINT %1").arg(n).toUtf8().constData());
    if (m_follower)
        m_follower->savepoint(Follower::Savepoint::Released, n);
}

void Transaction::rollbackToSavepoint(const QString &name)
{
    const QString n = savepointName(name);
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    if (!m_released)
        executeOwn(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(n).toUtf8().constData());
    if (m_follower)
        m_follower->savepoint(Follower::Savepoint::RolledBackTo, n);
}

// ---- steps and the follower ----

Transaction::Step::Step(Transaction &t, Writes undeclared) : m_t(t), m_before(t.m_undeclared)
{
    ++m_t.m_steps;
    if (undeclared != Writes::ByType)
        m_t.m_undeclared = undeclared;
}

Transaction::Step::~Step()
{
    m_t.m_undeclared = m_before;
    if (--m_t.m_steps == 0 && m_t.m_follower && !m_t.m_follower->busy())
        m_t.m_follower->ran();
}

void Transaction::setFollower(std::unique_ptr<Follower> follower)
{
    m_follower = std::move(follower);
}

void Transaction::markUsed(bool writes)
{
    m_used = true;
    if (writes)
        m_written = true;
    if (m_follower && !m_follower->busy())
        m_follower->ran();
}

void Transaction::noteWrite(const Write &write)
{
    if (m_follower && !m_follower->busy())
        m_follower->wrote(write);
}

bool Transaction::giveWay(const DbError &conflict)
{
    return m_handle && m_follower && !m_follower->busy() && m_follower->conflict(conflict);
}

bool Transaction::readsShareable() const
{
    return !inTransaction() || (m_released && m_follower && !m_follower->readsNeedEngine());
}

void Transaction::setDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    if (m_handle && !m_description.isEmpty()) {
        try {
            publishDescription();
        } catch (...) {
            // Only a name for another workstation's message: never worth failing the work.
        }
    }
}

void Transaction::publishDescription()
{
    Statement st(*m_connection, this);
    st.prepare(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_DOCUMENTO', ?) FROM RDB$DATABASE"),
               false);
    st.declare(Writes::Nothing);
    st.setParam(0, m_description.left(250));
    st.execute();
    Row r;
    st.fetch(r);   // the context is set as the row is read
    st.close();
}

void Transaction::addEndListener(const void *key, std::function<void()> fn)
{
    removeEndListener(key);
    m_listeners.append({key, std::move(fn)});
}

void Transaction::removeEndListener(const void *key)
{
    for (int i = m_listeners.size() - 1; i >= 0; --i)
        if (m_listeners[i].first == key)
            m_listeners.removeAt(i);
}

void Transaction::notifyEnd()
{
    // Listeners remove themselves while running; work on a copy.
    const auto listeners = m_listeners;
    m_listeners.clear();
    for (const auto &l : listeners) {
        try {
            l.second();
        } catch (...) {
            // A cursor that cannot read its remaining rows just ends early.
        }
    }
}

void Transaction::dropHandle()
{
    if (m_handle) {
        notifyEnd();
        fbRelease(m_handle);
    }
    m_used = m_written = false;
    ended(false);
}
