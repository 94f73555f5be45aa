#include "platform/db/Transaction.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/StatementCache.h"

#include <utility>

using namespace Firebird;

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
    StatementCache::transactionEnded(*m_connection, this);
    m_connection->unregisterTransaction(this);
}

void Transaction::setIsolation(Isolation isolation)
{
    if (m_handle)
        throw DbError(Textos::texto("RSE_BD_AISLAMIENTO_ACTIVA"));
    m_isolation = isolation;
}

ITransaction *Transaction::startEngineTransaction(Connection &c, Isolation isolation)
{
    FbStatus st;
    try {
        IXpbBuilder *tpb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        switch (isolation) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            tpb->insertTag(&st, isc_tpb_wait);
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
            tpb->insertTag(&st, isc_tpb_wait);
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
    if (m_handle)
        throw DbError(Textos::texto("RSE_BD_TRANSACCION_ACTIVA"));
    m_handle = startEngineTransaction();
    m_used = false;
    m_started.start();
}

void Transaction::commit()
{
    if (!m_handle)
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    notifyEnd();
    FbStatus st;
    try {
        m_handle->commit(&st);   // releases the interface on success
        m_handle = nullptr;
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        DbError err = m_connection->engineError(e);
        if (err.connectionLost())
            fbRelease(m_handle);
        throw err;
    }
    // What this one committed may have left old row versions: an idle long transaction of the
    // connection no longer keeps them from being collected.
    if (std::exchange(m_used, false))
        for (Transaction *t : std::as_const(m_connection->m_transactions))
            if (t != this)
                t->renewIfIdle();
}

void Transaction::renewIfIdle()
{
    if (!m_renewedWhileIdle || !m_handle || m_used || !m_listeners.isEmpty()
        || (m_started.isValid() && m_started.elapsed() < m_renewAgeMs))
        return;
    FbStatus st;
    try {
        m_handle->commit(&st);   // nothing ran in it: nothing is committed
        m_handle = nullptr;
    } catch (const FbException &) {
        return;   // kept as it is; its next use reports what the engine says
    }
    try {
        m_handle = startEngineTransaction();
        m_started.start();
    } catch (const DbError &) {
        // The connection is in trouble: the transaction is left ended, as a lost one would be.
    }
}

void Transaction::rollback()
{
    if (!m_handle)
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    notifyEnd();
    FbStatus st;
    try {
        m_handle->rollback(&st);
        m_handle = nullptr;
        m_used = false;
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        // A transaction that cannot be rolled back is gone anyway (lost connection).
        fbRelease(m_handle);
        StatementCache::transactionEnded(*m_connection, this);
        throw m_connection->engineError(e);
    }
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    FbStatus st;
    try {
        m_handle->commitRetaining(&st);
        m_used = false;   // its work is committed: it holds none now
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
}

void Transaction::rollbackRetaining()
{
    if (!m_handle)
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    FbStatus st;
    try {
        m_handle->rollbackRetaining(&st);
        m_used = false;
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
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
}

