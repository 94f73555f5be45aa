#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class ITransaction;
}

class Connection;
class QTimer;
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
// ---- Held transactions: a window that waits for a person holds no row lock ----
// A document window (note, order, quote, invoice) works in one transaction from its opening to OK,
// and its posts run the triggers that write rows every till and workstation needs (stock, served
// quantities, totals). Held (Hold scope), that transaction keeps no engine transaction while the
// program waits for the person:
//  - every statement that may write (anything but a read: see Statement::mayWrite) is kept with its
//    values, in the order it ran; a rollback to a savepoint forgets what was kept after it;
//  - as soon as the event loop is about to wait for input with nothing left to do (the program waits
//    for the person: typing, a question, a sub-window), and at the latest once no statement has run
//    on it for parkAfterMs() while the loop turns, the engine transaction is rolled back: "parked".
//    Its work is first undone to a savepoint taken when it started, so its rows are free while the
//    engine writes its pages at the end of the rollback.
//    A step holds the rows it writes only while the program works for it. Open cursors read their
//    remaining rows first, as before a commit. inTransaction() stays true: for its users the
//    transaction is still open;
//  - the next statement starts a new engine transaction and first runs the kept statements again,
//    in order, with their triggers (writes together, as blocks of one round trip each, prepared
//    before the engine transaction starts, so the rows are held for the engine's work alone):
//    reads see the window's own work as before, the refusal of a line comes at that line, totals
//    and stock read back as the triggers leave them. A kept write
//    that no longer touches the rows it touched (another workstation changed or deleted a row of
//    the document meanwhile), or that a foreign key now refuses (a row it refers to, or that
//    refers to it, deleted or added meanwhile), stops the step with a Spanish message and changes
//    nothing, and the program's log (and lastMismatch) says which write and why. A block of kept
//    writes that answers nothing at all is no count: it is tried again as after a conflict. A
//    conflict with another workstation on the way is retried (DECISIONS 16's rule);
//  - commit() applies them once more and commits: the document and its triggers' effects are
//    written in one short transaction. rollback() (Cancel) forgets them: nothing was committed, and
//    Cancel writes nothing.
// A held transaction never waits for a row (its engine transactions are nowait): a till waiting
// for one of its rows while holding one it needs would be a deadlock. A statement that meets
// another's row gives way (yieldTo): the engine transaction is parked, the statement runs again
// once the row is free, after the kept ones have run again; inside an Atomic scope the conflict is
// raised as it is.
// The tills come first: a step never takes rows ahead of them nor waits for them holding anything.
// A replay (or a statement) that meets a till's row gives way at once and tries again after a
// pause of random length, a few milliseconds at first and at most 100 ms from the tenth try on:
// its tries fall anywhere in the tills' round, not right after a till's commit, when the till
// queued behind it is about to write the same rows, and the person waits at most one pause past
// the rows' release. A step waits so for at most waitBoundMs() in all; only then is the conflict
// reported, with nothing of the step written. After a moment's wait the program shows that it is
// waiting (setWaitNotice).
// Steps that must not be split run in an Atomic scope, where no park happens: a posting step under
// ConflictRetry, the OK of a window that numbers, signs and commits. Numbers of a series and the
// TicketBAI chain head are taken only there, so none stays locked while a person types.
// A transaction that wrote before it was held, or that ran something whose writes cannot be
// repeated (a read through a stored procedure that writes, EXECUTE BLOCK, SELECT ... WITH LOCK,
// DDL), is never parked until it ends: it keeps its locks as a plain transaction does.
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
    // Open for its users: started and not ended (a parked held transaction is open).
    bool inTransaction() const { return m_handle != nullptr || m_parked; }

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
    // A statement that may write has run in this transaction since it started (or its last
    // retaining end).
    bool written() const { return m_written; }

    // ---- held transactions (see above) ----
    // While one exists the transaction is held: it keeps what may write and parks when idle.
    // Scopes nest; the last one's end stops the parking (what is kept stays until the end).
    class Hold
    {
    public:
        explicit Hold(Transaction &t);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        Transaction &m_t;
    };
    // No park happens while one exists (a step that must run in one engine transaction).
    class Atomic
    {
    public:
        explicit Atomic(Transaction &t);
        ~Atomic();
        Atomic(const Atomic &) = delete;
        Atomic &operator=(const Atomic &) = delete;

    private:
        Transaction &m_t;
    };
    bool held() const { return m_holds > 0; }
    bool parked() const { return m_parked; }
    // Statements kept for the next engine transaction (held transactions).
    int keptCount() const { return int(m_kept.size()); }
    // Parks now when it can (held, idle, keeping, not in an Atomic scope); true when parked.
    bool park();
    // When parked, starts again now and runs the kept statements (a refused one is raised here,
    // the transaction parked again with what it kept); nothing when not parked.
    void unpark() { resume(); }
    // What was just written must not be run again from its text (a number taken, a counter or a
    // chain head moved): not parked again until it ends, or until a rollback to a savepoint made
    // before this point undoes it.
    void pin();
    bool pinned() const { return m_pinAt >= 0; }
    // A statement of this transaction met `conflict`: when held and parkable, parks and pauses
    // (the statement is then run again); false when the error must be raised as it is.
    bool yieldTo(const std::exception &conflict);
    // What the transaction's work is, for the user another workstation's conflict names
    // ("Albarán de venta 12"): published to the engine while it runs (USER_TRANSACTION context
    // variable QV_DOCUMENTO), empty for none.
    void setDescription(const QString &description);
    QString description() const { return m_description; }

    // Settings shared by every transaction of the program.
    static void setLockTimeout(int seconds);   // 0: wait without limit
    // How long a held transaction's step waits in all for rows other workstations hold.
    static void setWaitBoundMs(int ms);
    static int waitBoundMs();
    // Told true once a step has waited a moment for another workstation's rows, false when it
    // ends (the user interface shows a wait cursor meanwhile).
    static void setWaitNotice(std::function<void(bool)> notice);
    static int lockTimeout();
    static void setParkAfterMs(int ms);
    static int parkAfterMs();
    // Engine transactions started by held transactions to run their kept statements again, and
    // statements run again; for tests and benchmarks.
    static quint64 resumes();
    static quint64 replayedStatements();
    // How long the engine transactions of held transactions held the rows they wrote (until undone
    // by the park, or ended): in all and the longest, in microseconds, and how many; the time spent
    // starting one and running the kept statements again, and ending one when parked; the tries
    // to run the kept statements again that met another workstation's row, and the statements
    // that gave way to one (each a new engine transaction after a pause); for benchmarks.
    struct HeldTimes {
        quint64 count = 0, totalUs = 0, longestUs = 0;
        quint64 resumes = 0, resumeUs = 0;
        quint64 parks = 0, parkUs = 0;
        quint64 failedResumes = 0, yields = 0;
        // Of the parks' time: reading what open cursors had left, and undoing the work to free
        // the rows (the rest is the engine transaction's end).
        quint64 parkDrainUs = 0, parkReleaseUs = 0;
    };
    static HeldTimes heldTimes();
    // The last replay stopped because a kept write no longer touched the rows it touched: which
    // one, the rows then and now (its text, never its values), or which writes a foreign key
    // refused; empty when the last replay ran whole.
    static QString lastMismatch();

    // Engine access for Statement: the engine transaction, started again (and the kept statements
    // run) when the transaction is parked; null when not started.
    Firebird::ITransaction *handle();
    // The engine transaction as it is now, never resumed (null when not started or parked).
    Firebird::ITransaction *liveHandle() const { return m_handle; }
    // A statement ran in it; `mayWrite`: it may have changed the database.
    void markUsed(bool mayWrite = true);
    // Whether the next statement that may write must be handed to keep().
    bool keeping() const { return m_keeping && !m_replaying; }
    // A statement that may write ran (held transactions): kept to be run again. `type` is the
    // engine's statement type; `rows` the rows it touched (-1 when not to be checked); `repeatable`
    // false for one whose writes cannot be repeated (the transaction is then never parked).
    void keep(const QString &sql, bool namedParams, const QList<QVariant> &params, unsigned type, int rows,
              bool repeatable = true);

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
    struct Kept {
        QString sql;
        bool named = true;
        QList<QVariant> params;
        int rows = -1;
        QString savepoint;   // name of the savepoint this statement made, empty for others
        unsigned type = 0;   // the engine's statement type
        bool operator==(const Kept &o) const { return sql == o.sql && named == o.named && params == o.params; }
    };
    // One round trip of a replay: kept statements [from, to) as one block, or one alone,
    // prepared with its values before the engine transaction starts.
    struct ReplayStep {
        qsizetype from = 0, to = 0;
        std::unique_ptr<Statement> statement;
        bool block = false;
    };
    std::vector<ReplayStep> planReplay();
    qsizetype planBlock(qsizetype from, std::vector<ReplayStep> &plan);
    void runReplay(std::vector<ReplayStep> &plan);
    void noteMismatch(qsizetype index, qsizetype from, qsizetype to, int rows, bool noRow);
    void notifyEnd();
    void dropHandle();   // the connection went away
    void renewIfIdle();
    Firebird::ITransaction *startHeldAware();
    void resume();
    void ended();        // committed or rolled back: nothing kept any more
    void began();        // an engine transaction started (start or resume)
    void publishDescription();
    void restartIdle();
    void stopIdle();

    Connection *m_connection;
    Isolation m_isolation;
    Firebird::ITransaction *m_handle = nullptr;
    bool m_used = false;
    bool m_written = false;
    bool m_renewedWhileIdle = false;
    int m_renewAgeMs = 1000;
    QElapsedTimer m_started;
    QList<QPair<const void *, std::function<void()>>> m_listeners;

    int m_holds = 0;
    int m_atomic = 0;
    bool m_keeping = false;      // statements are kept since the engine transaction started
    bool m_unparkable = false;   // wrote before being held, or ran what cannot be repeated
    bool m_parked = false;
    bool m_replaying = false;
    qsizetype m_pinAt = -1;      // kept statements when pinned; -1: not pinned
    QList<Kept> m_kept;
    int m_yields = 0;            // conflicts given way to since the last write went through
    QElapsedTimer m_yieldClock;
    QElapsedTimer m_engineClock;   // since a held transaction's engine transaction started
    void heldEngineEnded();
    // A savepoint at the start of a held transaction's engine transaction: its park undoes the
    // work to it before ending the engine transaction.
    void markParkPoint();
    void releaseRows();
    bool m_parkPoint = false;
    // PSQL types of the values of the kept texts, asked once while the transaction lasts.
    QHash<QString, QStringList> m_paramTypes;
    QString m_description;
    bool m_waitShown = false;
    void showWaiting(bool on);
    std::unique_ptr<QTimer> m_idle;
    QMetaObject::Connection m_waitsForInput;   // the event loop is about to wait: park
};
