#pragma once

// Private to platform/db: statements prepared on one connection, kept for the next Statement that
// runs the same text in the same kind of transaction. Preparing costs a round trip and the
// engine's parse; a counter runs the same few statements all day.
//
// A prepared statement is used by one Statement at a time: prepare() takes it out of the cache and
// the Statement gives it back when it is re-prepared or destroyed. Idle statements are bounded
// (least recently used go first), freed when the connection closes, and dropped when a schema
// change runs on the connection, since a statement prepared before it may describe columns that
// changed. Each connection owns its cache (Connection::statementCache), single thread only, as
// the connection itself.

#include "platform/db/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
}

// How one column of a message is read or written.
struct FbColumn {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// Layout of one input parameter as we send it.
struct FbParamSig {
    unsigned type = 0;
    unsigned length = 0;
    unsigned charset = 0;
    int scale = 0;
    int subType = 0;
    bool operator==(const FbParamSig &o) const
    {
        return type == o.type && length == o.length && charset == o.charset && scale == o.scale
            && subType == o.subType;
    }
};

// One statement prepared by the engine with everything read about it, and the message buffers
// its executions reuse.
struct PreparedStatement {
    PreparedStatement() = default;
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    Firebird::IStatement *stmt = nullptr;
    unsigned type = 0;
    Firebird::IMessageMetadata *inEngine = nullptr;   // parameters as the engine describes them
    QList<FbColumn> inEngineCols;
    Firebird::IMessageMetadata *inMeta = nullptr;     // parameters as we last sent them
    std::vector<FbParamSig> inSig;
    QList<FbColumn> inCols;
    std::vector<unsigned char> inBuf;
    Firebird::IMessageMetadata *outMeta = nullptr;
    QList<FbColumn> outCols;
    std::vector<unsigned char> outBuf;
    QList<FieldDef> fields;
    QStringList paramNames;
    quint64 generation = 0;   // of the cache when prepared
    // A read that may run in the connection's long-lived read transaction (a SELECT or a procedure
    // call) and is not one of the monitoring tables, whose snapshot a transaction keeps from its
    // first read of them.
    bool shareable = false;
    // Run as a read, the engine refused it: it writes (a procedure that writes, a SELECT of one).
    bool writesFound = false;
};

class Connection;
class Transaction;

class StatementCache
{
public:
    static constexpr int kDefaultCapacity = 256;

    // The cache of a connection, made on first use.
    static StatementCache &of(Connection &connection);
    // A transaction of the connection ended (commit, rollback, retaining or destroyed): a schema
    // change made in it clears the cache once more, now that the change is visible.
    static void transactionEnded(const Connection &connection, const Transaction *transaction);
    // A schema change ran in `transaction` (null: auto-commit, already visible).
    void schemaChange(const Transaction *transaction);

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The key of a text run in a kind of transaction (`kind` distinguishes isolations and the
    // text's parameter style).
    static QString key(const QString &sql, int kind);

    // An idle statement for key, or null (the caller prepares one and counts it).
    std::unique_ptr<PreparedStatement> take(const QString &key);
    // Back from its Statement: kept unless a schema change came since it was prepared.
    void give(const QString &key, std::unique_ptr<PreparedStatement> p);
    // A schema change: idle statements are freed and those in use are not kept when given back.
    void invalidate();
    // Frees every idle statement (the connection is closing).
    void clear();

    // The input parameter names of a stored procedure as the catalogue gave them, kept until the
    // next schema change (a procedure run at every sale reads the catalogue once); null when
    // not known.
    const QStringList *procedureInputs(const QString &procedure) const;
    void setProcedureInputs(const QString &procedure, const QStringList &inputs);

    quint64 generation() const { return m_generation; }
    void setCapacity(int capacity);
    int capacity() const { return m_capacity; }
    int idleCount() const { return m_count; }
    // Engine prepares and reuses since the connection was made; tests and benchmarks read them.
    // The connection's own catalogue reads (what procedures write) are not counted.
    void countPrepare()
    {
        if (!m_uncounted)
            ++m_prepares;
    }
    void setUncounted(bool on) { m_uncounted = on; }
    bool uncounted() const { return m_uncounted; }
    quint64 prepares() const { return m_prepares; }
    quint64 reuses() const { return m_reuses; }

private:
    struct Idle {
        std::unique_ptr<PreparedStatement> p;
        quint64 used = 0;
    };
    void evictOldest();
    static quint64 nextGeneration();

    std::unordered_map<QString, std::vector<Idle>> m_idle;
    int m_count = 0;
    int m_capacity = kDefaultCapacity;
    quint64 m_generation = nextGeneration();
    struct Inputs {
        QStringList names;
        quint64 generation = 0;
    };
    std::unordered_map<QString, Inputs> m_procedures;
    std::vector<const Transaction *> m_changing;   // transactions holding an uncommitted change
    quint64 m_clock = 0;
    quint64 m_prepares = 0;
    quint64 m_reuses = 0;
    bool m_uncounted = false;
};
