/*
 * Keeps one connection's prepared statements, keyed by transaction kind and text, and lends each
 * to one user at a time, taking it back only while the cache's generation is unchanged. A schema
 * change draws a fresh generation from a process-wide counter and frees every idle statement and
 * cached procedure input. A change made inside a transaction is remembered, and the cache is
 * cleared again when that transaction ends. Idle statements are bounded by the capacity: each one
 * given back gets a clock stamp, and the smallest stamp is evicted first.
 */
#include "platform/db/StatementCache.h"

#include "platform/db/Connection.h"
#include "platform/db/FbApi.h"

#include <algorithm>
#include <atomic>

PreparedStatement::~PreparedStatement()
{
    fbRelease(inMeta);
    fbRelease(inEngine);
    fbRelease(outMeta);
    fbRelease(stmt);   // frees the engine's statement
}

StatementCache::~StatementCache()
{
    clear();
}

StatementCache &StatementCache::of(Connection &connection)
{
    return connection.statementCache();
}

void StatementCache::transactionEnded(const Connection &connection, const Transaction *transaction)
{
    StatementCache *cache = connection.existingStatementCache();
    if (!cache)
        return;
    std::vector<const Transaction *> &v = cache->m_changing;
    auto t = std::find(v.begin(), v.end(), transaction);
    // Only transactions recorded by schemaChange reach the second invalidation; any other ending
    // leaves the cache as it is.
    if (t == v.end())
        return;
    v.erase(t);
    cache->invalidate();
}

void StatementCache::schemaChange(const Transaction *transaction)
{
    invalidate();
    // A null transaction is auto-commit, already visible, so nothing waits for it; a transaction
    // already recorded is not added twice, so one end removes it.
    if (transaction && std::find(m_changing.begin(), m_changing.end(), transaction) == m_changing.end())
        m_changing.push_back(transaction);
}

quint64 StatementCache::nextGeneration()
{
    // Never repeated, even across connections and threads (the start attaches the companies'
    // database in a thread of its own): a statement is only ever given back to its own.
    static std::atomic<quint64> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

QString StatementCache::key(const QString &sql, int kind)
{
    QString k;
    k.reserve(sql.size() + 2);
    // The kind becomes a one-character prefix, e.g. kind 2 and "SELECT 1" give "2SELECT 1".
    k += QChar(ushort(0x30 + kind));
    k += sql;
    return k;
}

std::unique_ptr<PreparedStatement> StatementCache::take(const QString &key)
{
    auto it = m_idle.find(key);
    if (it == m_idle.end() || it->second.empty())
        return nullptr;
    // The most recently given statement of that key is handed out first.
    std::unique_ptr<PreparedStatement> p = std::move(it->second.back().p);
    it->second.pop_back();
    if (it->second.empty())
        m_idle.erase(it);
    --m_count;
    if (!m_uncounted)
        ++m_reuses;
    return p;
}

void StatementCache::give(const QString &key, std::unique_ptr<PreparedStatement> p)
{
    // Another generation, no engine handle or zero capacity: the pointer is destroyed here and its
    // destructor releases the engine objects.
    if (!p || !p->stmt || p->generation != m_generation || m_capacity <= 0)
        return;   // freed here
    m_idle[key].push_back(Idle{std::move(p), ++m_clock});
    ++m_count;
    while (m_count > m_capacity)
        evictOldest();
}

void StatementCache::evictOldest()
{
    auto oldest = m_idle.end();
    size_t at = 0;
    quint64 best = ~quint64(0);
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
        for (size_t i = 0; i < it->second.size(); ++i)
            if (it->second[i].used < best) {
                best = it->second[i].used;
                oldest = it;
                at = i;
            }
    if (oldest == m_idle.end())
        return;
    oldest->second.erase(oldest->second.begin() + qsizetype(at));
    if (oldest->second.empty())
        m_idle.erase(oldest);
    --m_count;
}

void StatementCache::invalidate()
{
    m_generation = nextGeneration();
    clear();
}

void StatementCache::clear()
{
    m_idle.clear();   // the statements' destructors free them on the engine
    m_count = 0;
    m_procedures.clear();
}

const QStringList *StatementCache::procedureInputs(const QString &procedure) const
{
    auto it = m_procedures.find(procedure);
    return it != m_procedures.end() && it->second.generation == m_generation ? &it->second.names : nullptr;
}

void StatementCache::setProcedureInputs(const QString &procedure, const QStringList &inputs)
{
    m_procedures[procedure] = Inputs{inputs, m_generation};
}

void StatementCache::setCapacity(int capacity)
{
    // A negative capacity counts as zero, evicting every idle statement, and give() then keeps
    // none.
    m_capacity = qMax(0, capacity);
    while (m_count > m_capacity)
        evictOldest();
}
