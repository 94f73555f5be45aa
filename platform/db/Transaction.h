#pragma once

#include "platform/db/Statement.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace Firebird {
class ITransaction;
}

class Connection;
class DbError;
class Statement;

// A transaction on one connection. While it is not started, statements given this transaction
// run in auto-commit mode: a read runs in the connection's shared read-only transaction (no engine
// transaction is started for it), anything else in a short engine transaction of this isolation,
// committed when the statement ends (or when its cursor has been read to the end).
//
// Waiting for a row: a read-write transaction that waits for a row another one holds waits at most
// lockTimeout() seconds, then the engine answers with a conflict (ConflictRetry retries it; the
// error translator names who holds the row).
//
// A follower (one at a time) may watch the transaction's work: it is told of every write and of
// every savepoint, and may let the engine transaction go while the transaction stays open for its
// users (releaseEngine); the next statement, or the commit, asks it to take the engine again
// (Follower::engineNeeded). A held document window is such a follower (data/DocumentoRetenido).
class Transaction
{
public:
    enum class Isolation {
        ReadCommitted,        // read_committed, rec_version, wait (bounded by lockTimeout)
        ReadCommittedNoWait,  // read_committed, rec_version, nowait
        Snapshot,             // concurrency, wait (bounded by lockTimeout)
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
    // Open for its users: started and not ended (also while its engine transaction is let go).
    bool inTransaction() const { return m_handle != nullptr || m_released; }

    // Savepoints through the transaction, so that its follower knows what a rollback undoes.
    void savepoint(const QString &name);
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);

    // A long transaction that stays open for a session (started once, ended with retaining) holds
    // back the engine's garbage collection from its start: every version of the rows other
    // transactions change is kept, and the rows written at each sale (series, closing, stock)
    // grow longer version chains all day. Marked so, it is ended and started again, unseen,
    // when another transaction of its connection that wrote commits, as long as it has written
    // nothing since it started and holds no open cursor (reads alone keep nothing a new start
    // would not see) and it is at least minimumAgeMs old (each start costs the engine a header
    // write: not at every commit).
    void setRenewedWhileIdle(bool on, int minimumAgeMs = 1000)
    {
        m_renewedWhileIdle = on;
        m_renewAgeMs = minimumAgeMs;
    }
    bool renewedWhileIdle() const { return m_renewedWhileIdle; }
    // A statement has run in this transaction since it started.
    bool used() const { return m_used; }
    // A statement that writes (Writes) has run in this transaction since it started (or its last
    // retaining end).
    bool written() const { return m_written; }

    // What the transaction's work is, for the user another workstation's conflict names
    // ("Albarán de venta 12"): published to the engine while it runs (USER_TRANSACTION context
    // variable QV_DOCUMENTO), empty for none.
    void setDescription(const QString &description);
    QString description() const { return m_description; }

    // Settings shared by every transaction of the program.
    static void setLockTimeout(int seconds);   // 0: wait without limit
    static int lockTimeout();

    // ---- a follower of the transaction's work ----
    // One write that ran, as its statement declared it. `rows` asks the engine how many rows it
    // touched (one more call: only when wanted).
    struct Write {
        const QString &sql;
        bool namedParams;
        const QList<QVariant> &params;
        unsigned type;            // the engine's statement type
        Writes declared;          // as declared, or the step's default (ByType: nobody said)
        const QList<QVariant> &output;   // what it returned (RETURNING, procedure outputs)
        std::function<int()> rows;
        const Repetition *repetition = nullptr;   // a dataset's insert (Statement::repeatAs)
        QString table;            // the one table it writes, when its maker said (Statement::declareTable)
    };
    class Follower
    {
    public:
        virtual ~Follower() = default;
        // The engine transaction was let go and a statement, or the commit, needs it: take it again
        // (takeEngine) and bring it back to where it was, or throw.
        virtual void engineNeeded() = 0;
        // A statement that writes ran (not while the follower itself runs statements: see busy()).
        virtual void wrote(const Write &write) = 0;
        // A statement ran (read or write).
        virtual void ran() = 0;
        // An engine transaction started (start, takeEngine).
        virtual void engineStarted() = 0;
        // Whether the engine transactions it starts must never wait for a row.
        virtual bool noWait() const = 0;
        // A statement met another transaction's row (a conflict): true when it is to run again.
        virtual bool conflict(const DbError &error) = 0;
        enum class Savepoint { Made, Released, RolledBackTo };
        virtual void savepoint(Savepoint what, const QString &name) = 0;
        // The work is committed or undone for good (`retaining`: the transaction goes on). Returns
        // true when the follower is done with the transaction (it is dropped then).
        virtual bool ended(bool retaining) = 0;
        // The commit (or a retaining commit) is about to end the live engine transaction: the last
        // work it must do in it, or throw to leave the transaction open.
        virtual void committing() {}
        // Whether a read must see the engine transaction's work (when let go: it is taken again).
        virtual bool readsNeedEngine() const = 0;
        // The follower runs statements of its own (its repeats): they are not reported to it.
        virtual bool busy() const = 0;
    };
    // Owned by the transaction from here; null drops the current one.
    void setFollower(std::unique_ptr<Follower> follower);
    Follower *follower() const { return m_follower.get(); }

    // For the follower. Ends the engine transaction while the transaction stays open for its users:
    // open cursors read their remaining rows first, as before a commit, and the work is undone to
    // the point the engine transaction started at (see takeEngine) before it ends, so its rows are
    // free while the engine writes its pages.
    // Returns how long reading the cursors and undoing took, in microseconds (for benchmarks).
    struct ReleaseTimes {
        quint64 drainUs = 0, undoUs = 0;
    };
    ReleaseTimes releaseEngine(bool undoFirst = true);
    // Starts a new engine transaction for a transaction let go (`noWait`: it never waits for a
    // row); `markStart`: a savepoint at its start, for releaseEngine.
    void takeEngine(bool noWait, bool markStart);
    bool engineReleased() const { return m_released; }
    // Marks where the live engine transaction is now, for releaseEngine (a follower that comes
    // after the start).
    void markEngineStart();
    // When let go, asks the follower to take the engine again now (a refusal is raised here).
    void resumeEngine();

    // A step that must run in one engine transaction (a posting step under ConflictRetry, an OK
    // that numbers and commits): the follower never lets the engine go inside one. `undeclared` is
    // what the step's writes that declare nothing are taken for. Steps nest.
    class Step
    {
    public:
        explicit Step(Transaction &t, Writes undeclared = Writes::ByType);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        Transaction &m_t;
        Writes m_before;
    };
    bool inStep() const { return m_steps > 0; }
    // What a write that declared nothing is taken for here (the innermost step's default).
    Writes undeclaredWrites() const { return m_undeclared; }

    // Engine access for Statement: the engine transaction, taken again first when it was let go;
    // null when not started.
    Firebird::ITransaction *handle();
    // The engine transaction as it is now, never taken again (null when not started or let go).
    Firebird::ITransaction *liveHandle() const { return m_handle; }
    // A statement ran in it; `writes`: it changed the database.
    void markUsed(bool writes = true);
    // From Statement: a write ran (told to the follower); a conflict met (asks the follower).
    void noteWrite(const Write &write);
    bool giveWay(const DbError &conflict);
    // Whether a read may run in the connection's shared read transaction instead of this one.
    bool readsShareable() const;

    // A new engine transaction with this isolation, owned by the caller.
    Firebird::ITransaction *startEngineTransaction() const;
    static Firebird::ITransaction *startEngineTransaction(Connection &c, Isolation isolation);
    // The same, never waiting for a row when `noWait` (the read-only isolation never waits).
    static Firebird::ITransaction *startEngineTransaction(Connection &c, Isolation isolation, bool noWait);

    // Open cursors register here: before the transaction ends they read their remaining rows.
    void addEndListener(const void *key, std::function<void()> fn);
    void removeEndListener(const void *key);

private:
    friend class Connection;
    void notifyEnd();
    void dropHandle();   // the connection went away
    void renewIfIdle();
    void ended(bool retaining);
    void began();
    void publishDescription();
    void executeOwn(const char *sql);   // a statement of the transaction's own (savepoints)

    Connection *m_connection;
    Isolation m_isolation;
    Firebird::ITransaction *m_handle = nullptr;
    bool m_released = false;
    bool m_used = false;
    bool m_written = false;
    bool m_renewedWhileIdle = false;
    bool m_startMark = false;   // a savepoint marks where the engine transaction started
    int m_renewAgeMs = 1000;
    int m_steps = 0;
    Writes m_undeclared = Writes::ByType;
    QElapsedTimer m_started;
    QList<QPair<const void *, std::function<void()>>> m_listeners;
    std::unique_ptr<Follower> m_follower;
    QString m_description;
};
