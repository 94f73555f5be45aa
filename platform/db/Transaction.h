#pragma once

#include <QElapsedTimer>
#include <QList>
#include <functional>

namespace Firebird {
class ITransaction;
}

class Connection;

// A transaction on one connection. While it is not started, statements given this transaction
// run in auto-commit mode: each in a short engine transaction of this isolation, committed when
// the statement ends (or when its cursor has been read to the end).
class Transaction
{
public:
    enum class Isolation {
        ReadCommitted,        // read_committed, rec_version, wait
        ReadCommittedNoWait,  // read_committed, rec_version, nowait
        Snapshot,             // concurrency, wait
        ReadOnly,             // read_committed, rec_version, read
    };

    explicit Transaction(Connection &connection, Isolation isolation = Isolation::ReadCommitted);
    ~Transaction();   // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Connection &connection() const { return *m_connection; }
    Isolation isolation() const { return m_isolation; }
    void setIsolation(Isolation isolation);

    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    bool inTransaction() const { return m_handle != nullptr; }

    // A long transaction that stays open for a session (started once, ended with retaining) holds
    // back the engine's garbage collection from its start: every version of the rows other
    // transactions change is kept, and the rows written at each sale (series, closing, stock)
    // grow longer version chains all day. Marked so, it is ended and started again, unseen,
    // when another transaction of its connection that ran statements commits, as long as nothing
    // has run in it since it started (it holds no work and no cursor of its own) and it is at
    // least minimumAgeMs old (each start costs the engine a header write: not at every commit).
    void setRenewedWhileIdle(bool on, int minimumAgeMs = 1000)
    {
        m_renewedWhileIdle = on;
        m_renewAgeMs = minimumAgeMs;
    }
    bool renewedWhileIdle() const { return m_renewedWhileIdle; }
    // A statement has run in this transaction since it started.
    bool used() const { return m_used; }

    // Engine access for Statement.
    Firebird::ITransaction *handle() const { return m_handle; }
    void markUsed() { m_used = true; }
    // A new engine transaction with this isolation, owned by the caller.
    Firebird::ITransaction *startEngineTransaction() const;
    static Firebird::ITransaction *startEngineTransaction(Connection &c, Isolation isolation);

    // Open cursors register here: before the transaction ends they read their remaining rows.
    void addEndListener(const void *key, std::function<void()> fn);
    void removeEndListener(const void *key);

private:
    friend class Connection;
    void notifyEnd();
    void dropHandle();   // the connection went away
    void renewIfIdle();

    Connection *m_connection;
    Isolation m_isolation;
    Firebird::ITransaction *m_handle = nullptr;
    bool m_used = false;
    bool m_renewedWhileIdle = false;
    int m_renewAgeMs = 1000;
    QElapsedTimer m_started;
    QList<QPair<const void *, std::function<void()>>> m_listeners;
};
