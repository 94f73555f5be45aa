#pragma once

// A connection to one Firebird database (SQL dialect 1, WIN1252 data, UTF-8 on our side).
//
// Usage:
//   Connection db;                              // or Connection db(path, user, password)
//   db.setDatabase("/data/emp1/2024.gdb");      // no host: the engine runs in-process
//   db.setDatabase("server:/data/2024.gdb");    // or "server/3051:/data/2024.gdb"
//   db.setUser(user); db.setPassword(password); // from the settings, never built in
//   db.connect();                               // throws DbError (connectionLost() on network loss)
//
//   // Auto-commit: with no transaction started each statement commits by itself.
//   Statement st(db);
//   st.prepare("UPDATE TCLIENTE SET NOMBRE = :NOMBRE WHERE CODIGO = :CODIGO");
//   st.setParam("NOMBRE", name); st.setParam("CODIGO", 12); st.execute();
//
//   // Explicit work: statements and datasets on db.defaultTransaction() join it.
//   TransactionGuard guard(db.defaultTransaction());   // starts it
//   ...statements, posts...
//   guard.commit();                                     // else the destructor rolls back
//
//   QVariant n = db.selectValue("SELECT COUNT(*) FROM TCLIENTE WHERE ZONA = ?", {zone});
//
// A Connection must outlive its transactions, statements and datasets. Single thread only.

#include "platform/db/Statement.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace Firebird {
class FbException;
class IAttachment;
class ITransaction;
}

class DbError;
class Transaction;
class Statement;
class StatementCache;


class Connection
{
public:
    Connection();
    Connection(const QString &database, const QString &user, const QString &password);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // "path" (embedded), "host:path" or "host/port:path" (server).
    void setDatabase(const QString &database);
    QString database() const { return m_database; }
    void setUser(const QString &user) { m_user = user; }
    QString user() const { return m_user; }
    void setPassword(const QString &password) { m_password = password; }
    // Seconds to wait for a server; 0 = the client's default.
    void setConnectTimeout(int seconds) { m_timeout = seconds; }
    // Client settings for this attachment alone, in firebird.conf form, one per line
    // ("AuthClient = Srp256, Srp" ...); they override the client's own configuration.
    void setClientConfig(const QString &config) { m_clientConfig = config; }

    void connect();
    // Rolls back open transactions, frees statements, detaches. Never throws.
    void disconnect();
    bool connected() const { return m_attachment != nullptr; }
    // Takes over the attachment `other` made (in another thread too, once that thread is done with
    // `other`) when this connection has none and `other` has no transaction or statement open on it;
    // the statements `other` prepared and its read transaction come along. `other` is left
    // disconnected. The caller makes sure both name the same database and user: this one's settings
    // stay for a later reconnect. Returns whether it did.
    bool takeAttachment(Connection &other);
    bool isEmbedded() const { return isLocalPath(m_database); }
    static bool isLocalPath(const QString &database);

    // Creates a dialect-1 WIN1252 database file (embedded for a path, or on a server).
    // forcedWrites off trades crash safety for speed: for throw-away test databases only.
    static void createDatabase(const QString &database, const QString &user, const QString &password,
                               int pageSize = 8192, bool forcedWrites = true);
    // Turns a database's forced writes on or off (its owner only), as createDatabase sets them.
    static void setForcedWrites(const QString &database, const QString &user, const QString &password,
                                bool forcedWrites);

    // The transaction statements and datasets use when given none: auto-commit until started.
    Transaction &defaultTransaction();

    // One statement on the default transaction; returns rows affected. `writes` declares what it
    // does (Writes: a held document keeps what is repeatable).
    int executeSql(const QString &sql, const QVariantList &params = {}, Writes writes = Writes::ByType);
    // One row written by its key as a dataset's post writes it: `columns` set to `values` only while
    // they still hold `originals` (what the caller read; none given: what they hold now in
    // `transaction`, null the default one). A column written with the value it holds is only
    // checked. Declared repeatable: a held document that runs it again refuses the step rather than
    // write over a change another workstation made meanwhile. Table and column names are the
    // program's own. Returns the rows written (0: no such row, or changed by another workstation).
    int updateChecked(Transaction *transaction, const QString &table, const QStringList &keyColumns,
                      const QVariantList &key, const QStringList &columns, const QVariantList &values,
                      const QVariantList &originals = {});
    // First column of the first row (null when there is no row); runs in the default transaction
    // when it is started, else in a short read-only one.
    QVariant selectValue(const QString &sql, const QVariantList &params = {}, Writes writes = Writes::ByType);

    // Engine access for Statement and Transaction.
    Firebird::IAttachment *attachment() const;
    // A transaction in which statements can be prepared (the caller's own when active).
    Firebird::ITransaction *prepareTransaction(Transaction *preferred);
    // The connection's long-lived read-only read-committed transaction: reads outside a started
    // transaction run in it, so a lookup starts no engine transaction (each start writes the
    // database header). Read-only read committed, it holds back no garbage collection.
    Firebird::ITransaction *readTransaction() { return prepareTransaction(nullptr); }
    // Checks that the attachment is still alive: a lost one raises DbError with connectionLost().
    void ping();
    // Asks the engine to stop whatever statement runs on this attachment now; that call then fails
    // with the engine's cancel error. Safe from another thread; does nothing when nothing runs.
    void cancelOperation();

    // Statements prepared on this attachment, kept for the next Statement that runs the same
    // text: made on first use, freed on disconnect (with the attachment that owns them) and with
    // the connection.
    StatementCache &statementCache();
    // The cache when one exists (null before the first prepare and after a disconnect).
    StatementCache *existingStatementCache() const { return m_cache.get(); }
    // A lost attachment (server gone, network down) is remembered from the first engine error that
    // says so: from then on every call fails at once with a connectionLost() error instead of
    // waiting on a dead socket, until reconnect() attaches again.
    bool lost() const { return m_lost; }
    // Drops what the old attachment held (open transactions are gone with it) and attaches again
    // with the same database, user and password. Statements prepared before are prepared again on
    // their next execute. Throws DbError and stays lost when the server is still unreachable.
    void reconnect();
    // The engine's error as a DbError; a lost connection is remembered (lost()).
    DbError engineError(const Firebird::FbException &e);

private:
    friend class Transaction;
    friend class Statement;
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);
    void registerStatement(Statement *s);
    void unregisterStatement(Statement *s);
    void checkConnected() const;

    QString m_database;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    int m_timeout = 0;
    QString m_clientConfig;
    bool m_lost = false;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_prepareTra = nullptr;
    std::unique_ptr<Transaction> m_default;
    QList<Transaction *> m_transactions;
    QList<Statement *> m_statements;
    std::unique_ptr<StatementCache> m_cache;
};
