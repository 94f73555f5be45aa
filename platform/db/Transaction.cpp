#include "platform/db/Transaction.h"
#include "platform/text/Textos.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

using namespace Firebird;


namespace {

int g_lockTimeout = 3;
int g_parkAfterMs = 150;
int g_waitBoundMs = 30000;
std::function<void(bool)> g_waitNotice;
// A step that has waited this long shows that it waits.
constexpr int kNoticeAfterMs = 400;
quint64 g_resumes = 0;
quint64 g_replayed = 0;
Transaction::HeldTimes g_heldTimes;
QString g_lastMismatch;
Q_LOGGING_CATEGORY(lcRetenida, "qv.db.retenida")

// A held transaction's step met a till's row for the `tries`-th time in a row: the pause before it
// runs again. Random, so the tries do not land together right after a till's commit; capped low,
// so the step ends soon after the rows are free. Shorter pauses at the cap let the windows in
// more often, and every replay that gets in holds the rows the next till needs.
void pauseAfterConflict(int tries)
{
    ConflictRetry::Pausa(ConflictRetry::OpcionesPorDefecto(), qMin(tries, 10));
}

// A block of kept writes that gave no row at all (not even its count): tried again.
class ReplaySinRespuesta : public DataSetError
{
public:
    using DataSetError::DataSetError;
};

constexpr unsigned kStmtRollback = 11;    // isc_info_sql_stmt_rollback
constexpr unsigned kStmtSavepoint = 14;   // isc_info_sql_stmt_savepoint

// The three savepoint statements: what they do and the savepoint they name.
enum class Savepoint { None, Make, Release, RollbackTo };
Savepoint savepointOf(const QString &sql, QString &name)
{
    static const QRegularExpression make(QStringLiteral("^\\s*SAVEPOINT\\s+(\\S+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression release(QStringLiteral("^\\s*RELEASE\\s+SAVEPOINT\\s+(\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression back(QStringLiteral("^\\s*ROLLBACK\\s+(?:WORK\\s+)?TO\\s+(?:SAVEPOINT\\s+)?(\\S+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto [re, kind] : {std::pair{&make, Savepoint::Make}, std::pair{&release, Savepoint::Release},
                            std::pair{&back, Savepoint::RollbackTo}}) {
        const QRegularExpressionMatch m = re->match(sql);
        if (m.hasMatch()) {
            name = m.captured(1).remove(QLatin1Char(';')).toUpper();
            return kind;
        }
    }
    return Savepoint::None;
}

} // namespace

Transaction::Transaction(Connection &connection, Isolation isolation)
    : m_connection(&connection), m_isolation(isolation)
{
    m_connection->registerTransaction(this);
}

Transaction::~Transaction()
{
    QObject::disconnect(m_waitsForInput);
    m_idle.reset();
    if (m_handle) {
        notifyEnd();
        fbRelease(m_handle);   // release() of an active transaction rolls it back
    }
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
void Transaction::setParkAfterMs(int ms) { g_parkAfterMs = qMax(0, ms); }
void Transaction::setWaitBoundMs(int ms) { g_waitBoundMs = qMax(0, ms); }
int Transaction::waitBoundMs() { return g_waitBoundMs; }
void Transaction::setWaitNotice(std::function<void(bool)> notice) { g_waitNotice = std::move(notice); }
int Transaction::parkAfterMs() { return g_parkAfterMs; }
quint64 Transaction::resumes() { return g_resumes; }
quint64 Transaction::replayedStatements() { return g_replayed; }
Transaction::HeldTimes Transaction::heldTimes() { return g_heldTimes; }

void Transaction::heldEngineEnded()
{
    if (!m_engineClock.isValid())
        return;
    const quint64 us = quint64(m_engineClock.nsecsElapsed() / 1000);
    m_engineClock.invalidate();
    ++g_heldTimes.count;
    g_heldTimes.totalUs += us;
    g_heldTimes.longestUs = qMax(g_heldTimes.longestUs, us);
}

// Ending an engine transaction that wrote makes the engine write every page it changed to disk
// (forced writes) before the rows are free again: a rollback holds them through the undo and that
// flush. Undone first to a savepoint taken when it started, its rows carry no version of it any
// more, so a till that comes meanwhile writes them at once; only one already waiting for them waits
// for the end.
void Transaction::markParkPoint()
{
    m_parkPoint = false;
    if (!m_handle)
        return;
    FbStatus st;
    try {
        m_connection->attachment()->execute(&st, m_handle, 0, "SAVEPOINT QV_APARCAR", FbApi::kDialect, nullptr,
                                            nullptr, nullptr, nullptr);
        m_parkPoint = true;
    } catch (const FbException &) {
        // The park then undoes it all with the rollback itself, as without one.
    }
}

void Transaction::releaseRows()
{
    if (!m_parkPoint || !m_handle)
        return;
    m_parkPoint = false;
    FbStatus st;
    try {
        m_connection->attachment()->execute(&st, m_handle, 0, "ROLLBACK TO SAVEPOINT QV_APARCAR", FbApi::kDialect,
                                            nullptr, nullptr, nullptr, nullptr);
    } catch (const FbException &) {
        return;   // the rollback that follows undoes it
    }
    heldEngineEnded();   // what it wrote is held no longer
}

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

ITransaction *Transaction::startHeldAware()
{
    // Held, it never waits for a row: a till holding it could be waiting for one of ours (a
    // deadlock the engine would settle against either side). It gives way instead: see yieldTo.
    return startEngineTransaction(*m_connection, m_isolation, m_holds > 0);
}

void Transaction::start()
{
    if (inTransaction())
        throw DbError(Textos::texto("RSE_BD_TRANSACCION_ACTIVA"));
    m_handle = startHeldAware();
    m_used = false;
    m_written = false;
    m_kept.clear();
    m_unparkable = false;
    m_keeping = m_holds > 0;
    if (m_keeping) {
        m_engineClock.start();
        markParkPoint();
    }
    began();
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
    restartIdle();
}

void Transaction::ended()
{
    m_parkPoint = false;
    m_paramTypes.clear();
    heldEngineEnded();
    m_yields = 0;
    m_kept.clear();
    showWaiting(false);
    m_pinAt = -1;
    m_keeping = false;
    m_unparkable = false;
    m_parked = false;
    stopIdle();
}

void Transaction::commit()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    // A parked transaction's work is written now, in one short engine transaction.
    resume();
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
            ended();
        }
        throw err;
    }
    ended();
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
    if (!m_renewedWhileIdle || !m_handle || m_written || m_holds > 0 || !m_listeners.isEmpty()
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
    if (m_parked) {
        // Nothing of it is in the engine: forgetting what was kept is the whole rollback.
        ended();
        m_used = m_written = false;
        return;
    }
    notifyEnd();
    FbStatus st;
    try {
        m_handle->rollback(&st);
        m_handle = nullptr;
        m_used = m_written = false;
        ended();
        StatementCache::transactionEnded(*m_connection, this);
    } catch (const FbException &e) {
        // A transaction that cannot be rolled back is gone anyway (lost connection).
        fbRelease(m_handle);
        ended();
        StatementCache::transactionEnded(*m_connection, this);
        throw m_connection->engineError(e);
    }
}

void Transaction::commitRetaining()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    resume();
    FbStatus st;
    try {
        m_handle->commitRetaining(&st);
        m_used = false;   // its work is committed: it holds none now
        m_written = false;
        m_kept.clear();
        m_unparkable = false;
        m_pinAt = -1;
        StatementCache::transactionEnded(*m_connection, this);
        if (m_keeping)
            markParkPoint();   // the retaining end took its savepoints
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
}

void Transaction::rollbackRetaining()
{
    if (!inTransaction())
        throw DbError(Textos::texto("RSE_BD_SIN_TRANSACCION"));
    if (m_parked) {
        m_kept.clear();
        m_used = m_written = false;
        m_unparkable = false;
        m_pinAt = -1;
        return;
    }
    FbStatus st;
    try {
        m_handle->rollbackRetaining(&st);
        m_used = false;
        m_written = false;
        m_kept.clear();
        m_unparkable = false;
        m_pinAt = -1;
        StatementCache::transactionEnded(*m_connection, this);
        if (m_keeping)
            markParkPoint();
    } catch (const FbException &e) {
        throw m_connection->engineError(e);
    }
}

// ---- held transactions ----

Transaction::Hold::Hold(Transaction &t) : m_t(t)
{
    if (m_t.m_holds++ > 0)
        return;
    if (m_t.m_handle && !m_t.m_keeping) {
        // Held from here: what it wrote before cannot be run again, so then it never parks.
        m_t.m_keeping = true;
        m_t.m_unparkable = m_t.m_written;
        m_t.m_engineClock.start();
        if (!m_t.m_unparkable)
            m_t.markParkPoint();
    }
    m_t.restartIdle();
}

Transaction::Hold::~Hold()
{
    // What is kept stays until the transaction ends: its owner commits or rolls back later.
    if (--m_t.m_holds == 0) {
        m_t.stopIdle();
        QObject::disconnect(m_t.m_waitsForInput);
        m_t.m_waitsForInput = {};
    }
}

Transaction::Atomic::Atomic(Transaction &t) : m_t(t)
{
    ++m_t.m_atomic;
}

Transaction::Atomic::~Atomic()
{
    if (--m_t.m_atomic == 0)
        m_t.restartIdle();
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
    st.setParam(0, m_description.left(250));
    st.execute();
    Row r;
    st.fetch(r);   // the context is set as the row is read
    st.close();
}

void Transaction::restartIdle()
{
    if (m_holds == 0 || !m_keeping || m_unparkable || m_pinAt >= 0 || m_atomic > 0 || !m_handle
        || !QCoreApplication::instance())
        return;
    if (!m_idle) {
        m_idle = std::make_unique<QTimer>();
        m_idle->setSingleShot(true);
        QObject::connect(m_idle.get(), &QTimer::timeout, [this] { park(); });
    }
    m_idle->start(g_parkAfterMs);
    // The moment the program has nothing left to do for the window is the moment to let go of the
    // rows: waiting the timer out would hold them while the person reads the screen.
    if (!m_waitsForInput)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            m_waitsForInput = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, m_idle.get(), [this] {
                if (m_idle->isActive())
                    park();
            });
}

void Transaction::stopIdle()
{
    if (m_idle)
        m_idle->stop();
}

bool Transaction::park()
{
    if (!m_handle || m_holds == 0 || !m_keeping || m_unparkable || m_pinAt >= 0 || m_atomic > 0 || m_replaying)
        return false;
    QElapsedTimer reloj;
    reloj.start();
    notifyEnd();   // open cursors read their remaining rows, as before a commit
    const qint64 leido = reloj.nsecsElapsed();
    releaseRows();
    g_heldTimes.parkDrainUs += quint64(leido / 1000);
    g_heldTimes.parkReleaseUs += quint64((reloj.nsecsElapsed() - leido) / 1000);
    FbStatus st;
    try {
        m_handle->rollback(&st);
        m_handle = nullptr;
    } catch (const FbException &e) {
        // Lost with the connection: what was kept is still here, the next resume reports the loss.
        fbRelease(m_handle);
        m_connection->engineError(e);
    }
    ++g_heldTimes.parks;
    g_heldTimes.parkUs += quint64(reloj.nsecsElapsed() / 1000);
    StatementCache::transactionEnded(*m_connection, this);
    heldEngineEnded();
    m_parked = true;
    stopIdle();
    return true;
}

ITransaction *Transaction::handle()
{
    if (m_parked)
        resume();
    return m_handle;
}

namespace {

// Shows that a step waits for another workstation once it has waited a moment, until it ends.
class AvisoEspera
{
public:
    explicit AvisoEspera(const QElapsedTimer &reloj) : m_reloj(reloj) {}
    ~AvisoEspera()
    {
        if (m_mostrado && g_waitNotice)
            g_waitNotice(false);
    }
    void mira()
    {
        if (!m_mostrado && g_waitNotice && m_reloj.elapsed() >= kNoticeAfterMs) {
            m_mostrado = true;
            g_waitNotice(true);
        }
    }

private:
    const QElapsedTimer &m_reloj;
    bool m_mostrado = false;
};

} // namespace

void Transaction::resume()
{
    if (!m_parked)
        return;
    QElapsedTimer reloj;
    reloj.start();
    AvisoEspera aviso(reloj);
    // Prepared while nothing is locked, once for every try: the engine's parse of a block is not
    // paid for with the rows its first statements write, nor again after giving way to a till.
    std::vector<ReplayStep> plan = planReplay();
    for (int intento = 1;; ++intento) {
        try {
            m_engineClock.start();
            m_handle = startHeldAware();
            m_parked = false;
            ++g_resumes;
            markParkPoint();
            began();   // the document's name goes before its first write, not after its last
            runReplay(plan);
            ++g_heldTimes.resumes;
            g_heldTimes.resumeUs += quint64(m_engineClock.nsecsElapsed() / 1000);
            return;
        } catch (...) {
            // Back to parked, with what was kept: the window may try again or cancel.
            const std::exception_ptr error = std::current_exception();
            notifyEnd();
            if (m_handle) {
                // Ended at once: a till that met one of the rows this try took waits for the end
                // itself, so undoing to the savepoint first would only make it wait longer.
                m_parkPoint = false;
                FbStatus st;
                try {
                    m_handle->rollback(&st);
                    m_handle = nullptr;
                } catch (const FbException &) {
                    fbRelease(m_handle);
                }
            }
            heldEngineEnded();
            m_parked = true;
            bool conflicto = false, sinRespuesta = false;
            try {
                std::rethrow_exception(error);
            } catch (const ReplaySinRespuesta &) {
                sinRespuesta = true;
            } catch (const std::exception &e) {
                conflicto = ConflictRetry::EsConflicto(e);
            } catch (...) {
            }
            if (!(conflicto || sinRespuesta) || reloj.elapsed() >= g_waitBoundMs) {
                if (sinRespuesta)
                    throw ConflictoPersistente(ConflictRetry::MensajeConflicto());
                if (!conflicto)
                    std::rethrow_exception(error);
                throw ConflictoPersistente(ConflictRetry::MensajeConflicto(error, *m_connection));
            }
            ++g_heldTimes.failedResumes;
            pauseAfterConflict(intento);
            aviso.mira();
        }
    }
}

std::vector<Transaction::ReplayStep> Transaction::planReplay()
{
    std::vector<ReplayStep> plan;
    for (qsizetype i = 0; i < m_kept.size();) {
        const qsizetype hasta = planBlock(i, plan);
        if (hasta > i) {
            i = hasta;
            continue;
        }
        const Kept &k = m_kept[i];
        ReplayStep paso{i, i + 1, std::make_unique<Statement>(*m_connection, this), false};
        paso.statement->prepare(k.sql, k.named);
        for (int j = 0; j < k.params.size() && j < paso.statement->paramCount(); ++j)
            paso.statement->setParam(j, k.params[j]);
        plan.push_back(std::move(paso));
        ++i;
    }
    return plan;
}

// Which kept write stopped a replay, and how: logged, and kept for tests and benchmarks. The
// statement's text only: its values may be a customer's data.
void Transaction::noteMismatch(qsizetype index, qsizetype from, qsizetype to, int rows, bool noRow)
{
    const Kept *k = index < m_kept.size() ? &m_kept[index] : nullptr;
    g_lastMismatch = noRow ? QStringLiteral("kept writes %1-%2 run together gave no row (%3 kept)").arg(from).arg(to - 1).arg(m_kept.size())
                           : QStringLiteral("kept write %1 of %2-%3 (%4 kept) touched %5 rows, %6 when first run: %7")
                                 .arg(index)
                                 .arg(from)
                                 .arg(to - 1)
                                 .arg(m_kept.size())
                                 .arg(rows)
                                 .arg(k ? k->rows : -1)
                                 .arg(k ? k->sql.simplified().left(300) : QString());
    qCWarning(lcRetenida).noquote() << g_lastMismatch;
}

QString Transaction::lastMismatch() { return g_lastMismatch; }

void Transaction::runReplay(std::vector<ReplayStep> &plan)
{
    const QScopedValueRollback<bool> repitiendo(m_replaying, true);
    g_lastMismatch.clear();   // it names the replay that stopped, not an earlier one
    for (ReplayStep &paso : plan) {
        Statement &st = *paso.statement;
        try {
            st.execute();
            if (paso.block) {
                // A block that returns values is a cursor: its row tells how many writes ran whole
                // and, when one stopped it, the rows that one touched.
                Row fila;
                const bool leida = st.fetch(fila);
                st.close();
                const qsizetype hechas = leida ? fila.value(0).toInt() : -1;
                g_replayed += quint64(paso.to - paso.from);
                if (!leida) {
                    // No answer is no count: nothing says the document changed. Tried again, as
                    // after a conflict; refusing here would lose the window's work for nothing.
                    noteMismatch(paso.from, paso.from, paso.to, -1, true);
                    throw ReplaySinRespuesta(Textos::texto("RSE_CONFLICTO_PUESTOS"));
                }
                if (hechas != paso.to - paso.from) {
                    noteMismatch(paso.from + hechas, paso.from, paso.to, fila.value(1).toInt(), false);
                    throw DataSetError(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
                }
            } else {
                ++g_replayed;
                const int filas = m_kept[paso.from].rows;
                if (filas >= 0 && st.rowsAffected() != filas) {
                    noteMismatch(paso.from, paso.from, paso.to, st.rowsAffected(), false);
                    throw DataSetError(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
                }
                st.close();
            }
        } catch (const DbError &e) {
            // These writes ran with the same values, in the same order, in this transaction: a
            // declared key that refuses them now names a row another workstation deleted or
            // added meanwhile (the document's header, a row a line refers to). Nothing is
            // written, as when a count differs; the engine's text would tell the user nothing.
            if (!e.hasCode(isc_foreign_key))
                throw;
            g_lastMismatch = QStringLiteral("kept writes %1-%2 (%3 kept) refused by key %4")
                                 .arg(paso.from)
                                 .arg(paso.to - 1)
                                 .arg(m_kept.size())
                                 .arg(e.constraintName());
            qCWarning(lcRetenida).noquote() << g_lastMismatch;
            throw DataSetError(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
        }
    }
}

// Kept writes from `from` on run together as one block: one round trip instead of one or two per
// statement, so the rows the first of them locks are held for the engine's work, not for the
// network's. What a write returned was read when it first ran: run again, its RETURNING clause is
// left out. Adds the block to `plan` and returns where it ended; `from` when the statement there
// must run alone (a savepoint, a procedure, a parameter with no PSQL type, a block the engine
// refused).
qsizetype Transaction::planBlock(qsizetype from, std::vector<ReplayStep> &plan)
{
    constexpr int kMaxSentencias = 128;
    constexpr int kMaxTexto = 30000;
    constexpr int kMaxMensaje = 40000;
    constexpr unsigned kStmtExecProcedure = 8;   // also a write with RETURNING
    QString declaraciones, cuerpo;
    QList<QVariant> valores;
    int mensaje = 0;
    qsizetype hasta = from;
    while (hasta < m_kept.size() && hasta - from < kMaxSentencias) {
        const Kept &k = m_kept[hasta];
        if (!k.savepoint.isEmpty() || ((k.type < 2 || k.type > 4) && k.type != kStmtExecProcedure))
            break;
        // A positional statement's ":" would be read as a name; such a rare text runs alone.
        if (!k.named && k.sql.contains(QLatin1Char(':')))
            break;
        // The lines of a document repeat a few texts: each is asked of the engine once.
        const QString clave = (k.named ? QStringLiteral("N") : QStringLiteral("P")) + k.sql;
        auto tipo = m_paramTypes.constFind(clave);
        if (tipo == m_paramTypes.cend()) {
            Statement st(*m_connection, this);
            st.prepare(k.sql, k.named);
            tipo = m_paramTypes.insert(clave, st.paramTypesPsql());
        }
        const QStringList tipos = *tipo;
        if (tipos.contains(QString()) || tipos.size() != k.params.size())
            break;
        // The statement's markers (outside strings and comments) become the block's variables.
        QStringList marcas;
        qsizetype devuelve = -1;
        QString sentencia = Statement::convertNamedParams(k.sql, &marcas, int(valores.size()), &devuelve);
        if (devuelve >= 0)
            sentencia.truncate(devuelve);
        else if (k.type == kStmtExecProcedure)
            break;   // a procedure, not a write with RETURNING
        if (marcas.size() != tipos.size())
            break;   // a value inside the clause left out
        static const QRegularExpression largoTexto(QStringLiteral("^(?:VAR)?CHAR\\((\\d+)\\)"));
        for (const QString &t : std::as_const(tipos)) {
            const QRegularExpressionMatch m = largoTexto.match(t);
            mensaje += m.hasMatch() ? m.captured(1).toInt() * 4 + 2 : 8;
        }
        sentencia = sentencia.trimmed();
        while (sentencia.endsWith(QLatin1Char(';')))
            sentencia.chop(1);
        if (hasta > from && (cuerpo.size() + sentencia.size() > kMaxTexto || mensaje > kMaxMensaje))
            break;
        for (int i = 0; i < tipos.size(); ++i) {
            if (!declaraciones.isEmpty())
                declaraciones += QStringLiteral(", ");
            declaraciones += QStringLiteral("P%1 %2 = ?").arg(valores.size() + i).arg(tipos[i]);
        }
        valores += k.params;
        cuerpo += sentencia + QStringLiteral(";\n");
        if (k.rows >= 0)
            cuerpo += QStringLiteral("FILAS = ROW_COUNT;\nIF (FILAS <> %1) THEN BEGIN SUSPEND; EXIT; END\n").arg(k.rows);
        cuerpo += QStringLiteral("HECHAS = %1;\n").arg(hasta - from + 1);
        ++hasta;
    }
    if (hasta - from < 2)
        return from;
    const QString bloque = QStringLiteral("EXECUTE BLOCK%1 RETURNS (HECHAS INTEGER, FILAS INTEGER) AS BEGIN\nHECHAS = 0;\n%2SUSPEND;\nEND")
                               .arg(declaraciones.isEmpty() ? QString() : QStringLiteral(" (") + declaraciones + QLatin1Char(')'), cuerpo);
    auto st = std::make_unique<Statement>(*m_connection, this);
    try {
        st->prepare(bloque, false);
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        return from;   // one by one, as the engine takes them
    }
    for (int i = 0; i < valores.size(); ++i)
        st->setParam(i, valores[i]);
    plan.push_back(ReplayStep{from, hasta, std::move(st), true});
    return hasta;
}

bool Transaction::yieldTo(const std::exception &conflict)
{
    if (!m_handle || m_holds == 0 || !ConflictRetry::EsConflicto(conflict))
        return false;
    if (m_yields == 0)
        m_yieldClock.start();
    if (m_yieldClock.elapsed() >= g_waitBoundMs || !park()) {
        m_yields = 0;
        showWaiting(false);
        return false;
    }
    ++m_yields;
    ++g_heldTimes.yields;
    pauseAfterConflict(m_yields);
    if (m_yieldClock.elapsed() >= kNoticeAfterMs)
        showWaiting(true);
    return true;
}

void Transaction::showWaiting(bool on)
{
    if (m_waitShown == on || !g_waitNotice)
        return;
    m_waitShown = on;
    g_waitNotice(on);
}

void Transaction::pin()
{
    if (!m_keeping || m_pinAt >= 0)
        return;
    m_pinAt = m_kept.size();
    stopIdle();
}

void Transaction::markUsed(bool mayWrite)
{
    m_used = true;
    if (mayWrite)
        m_written = true;
    if (m_idle && m_idle->isActive())
        m_idle->start(g_parkAfterMs);
    else if (m_holds > 0)
        restartIdle();
}

void Transaction::keep(const QString &sql, bool namedParams, const QList<QVariant> &params, unsigned type, int rows,
                       bool repeatable)
{
    m_yields = 0;   // a write went through: the next conflict starts its count again
    showWaiting(false);
    if (!repeatable) {
        m_unparkable = true;
        stopIdle();
        return;
    }
    if (type == kStmtSavepoint || type == kStmtRollback) {
        QString name;
        switch (savepointOf(sql, name)) {
        case Savepoint::Make:
            m_kept.append(Kept{sql, namedParams, {}, -1, name});
            return;
        case Savepoint::Release:
            for (qsizetype i = m_kept.size() - 1; i >= 0; --i)
                if (m_kept[i].savepoint == name) {
                    m_kept.removeAt(i);
                    break;
                }
            return;
        case Savepoint::RollbackTo:
            // The savepoint stays; what was done after it is undone, and so forgotten here.
            for (qsizetype i = m_kept.size() - 1; i >= 0; --i)
                if (m_kept[i].savepoint == name) {
                    m_kept.resize(i + 1);
                    if (m_pinAt > m_kept.size()) {
                        m_pinAt = -1;   // what pinned it is undone
                        restartIdle();
                    }
                    break;
                }
            return;
        case Savepoint::None:
            // A whole rollback or a commit as a statement: what it did cannot be told apart.
            m_unparkable = true;
            stopIdle();
            return;
        }
    }
    m_kept.append(Kept{sql, namedParams, params, rows, {}, type});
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
    ended();
}
