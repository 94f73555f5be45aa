/*
 * Owns one Firebird attachment: it builds the parameter block, attaches, detaches and attaches
 * again, and keeps a list of every Transaction and Statement made on it so their engine handles
 * can be dropped before the attachment goes. A lost link is recorded in m_lost by engineError, and
 * checkConnected then fails every later call at once until disconnect or a successful reconnect
 * clears it. Prepares run in the caller's live transaction or in one shared read-only transaction,
 * and both that transaction and the StatementCache are freed with the attachment. Single
 * statements, checked row updates and single-value reads are built on Statement.
 */
#include "platform/db/Connection.h"
#include "platform/db/DatabaseCharset.h"
#include "platform/text/Textos.h"

#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

using namespace Firebird;

namespace {

// DPB shared by attach and create.
IXpbBuilder *buildDpb(FbStatus &st, const QString &database, const QString &user,
                      const QString &password, int timeout, const QString &clientConfig = QString())
{
    // The caller disposes the builder; errors from any insert come out as the FbException that
    // connect and attachOnce catch.
    IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    // The link's own character set is always UTF8, so Qt strings travel as UTF-8 whatever the
    // database stores.
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, int(FbApi::kDialect));
    // Zero or a negative value inserts nothing and keeps the client's default; attachOnce always
    // passes 0.
    if (timeout > 0)
        dpb->insertInt(&st, isc_dpb_connect_timeout, timeout);
    // A path with no host opens the file in this process.
    QStringList config;
    if (Connection::isLocalPath(database))
        config << QStringLiteral("Providers=Engine12");
    if (!clientConfig.isEmpty())
        config << clientConfig;
    // Settings are joined one per line into a single isc_dpb_config string: a local path with
    // clientConfig "AuthClient = Srp" gives "Providers=Engine12\nAuthClient = Srp".
    if (!config.isEmpty())
        dpb->insertString(&st, isc_dpb_config, config.join(QLatin1Char('\n')).toUtf8().constData());
    return dpb;
}

} // namespace

Connection::Connection() = default;

Connection::Connection(const QString &database, const QString &user, const QString &password)
    : m_database(database), m_user(user), m_password(password)
{
}

Connection::~Connection()
{
    disconnect();
    m_default.reset();
    m_cache.reset();
    // Whatever still refers to this connection keeps a dangling pointer; detach it from us.
}

void Connection::setDatabase(const QString &database)
{
    m_database = database;
}

bool Connection::isLocalPath(const QString &database)
{
    // "host:path" and "host/port:path" name a server; a plain path (or a drive letter path)
    // does not.
    const int colon = database.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    if (colon == 1 && database.at(0).isLetter())
        return true;   // "C:\..." : a drive letter, not a host
    // Traced: "C:\db.gdb" is local (drive letter); "server:/d.gdb" has its colon before any slash,
    // so remote; "server/3051:/d.gdb" has "server/3051" before the colon, matching host/port, so
    // remote; "/data/a:b.gdb" has a slash first and no port form, so local.
    const int slash = database.indexOf(QLatin1Char('/'));
    const int backslash = database.indexOf(QLatin1Char('\\'));
    // A colon after the first path separator belongs to the path ("/data/a:b.gdb").
    if ((slash >= 0 && slash < colon && !database.left(colon).contains(QRegularExpression(QStringLiteral("^[^/]+/\\d+$"))))
        || (backslash >= 0 && backslash < colon))
        return true;
    return false;
}

void Connection::connect()
{
    // Calling connect while already attached does nothing.
    if (m_attachment)
        return;
    if (m_database.isEmpty())
        throw DbError(Textos::texto("RSE_BD_SIN_NOMBRE"));
    FbStatus st;
    IXpbBuilder *dpb = nullptr;
    try {
        // A failed attach goes through toDbError, not engineError, so it does not set m_lost.
        dpb = buildDpb(st, m_database, m_user, m_password, m_timeout, m_clientConfig);
        m_attachment = FbApi::provider()->attachDatabase(&st, m_database.toUtf8().constData(),
                                                         dpb->getBufferLength(&st),
                                                         dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        throw FbApi::toDbError(e);
    }
}

void Connection::disconnect()
{
    // A connection closed on purpose is not a lost one (whatever its handles say on the way out).
    struct Olvida {
        bool &lost;
        ~Olvida() { lost = false; }
    } olvida{m_lost};
    // The guard also runs on this early return, so disconnect clears m_lost even when nothing is
    // attached.
    if (!m_attachment)
        return;
    // The objects themselves live on; only the engine interfaces they hold are let go while the
    // attachment that owns them still exists.
    for (Statement *s : std::as_const(m_statements))
        s->dropHandles();
    for (Transaction *t : std::as_const(m_transactions))
        t->dropHandle();
    // Prepared statements belong to the attachment: none survives it. A later connect starts a
    // new cache, whose generation no statement prepared before matches.
    m_cache.reset();
    // The shared prepare/read transaction goes with the attachment; prepareTransaction starts a
    // new one after the next connect.
    fbRelease(m_prepareTra);
    FbStatus st;
    try {
        m_attachment->detach(&st);   // releases on success
        m_attachment = nullptr;
    } catch (const FbException &) {
        fbRelease(m_attachment);     // lost connection: just let the interface go
    }
}

bool Connection::takeAttachment(Connection &other)
{
    // Refused when this side already holds any engine state, or the other side has no attachment
    // or has lost it.
    if (m_attachment || m_prepareTra || m_cache || !other.m_attachment || other.m_lost)
        return false;
    // A default transaction that never started holds nothing.
    if (other.m_default && !other.m_default->inTransaction())
        other.m_default.reset();
    if (!other.m_transactions.isEmpty() || !other.m_statements.isEmpty())
        return false;
    // Both handles are nulled on `other`, so its own disconnect returns early and frees nothing
    // that was handed over.
    m_attachment = std::exchange(other.m_attachment, nullptr);
    m_prepareTra = std::exchange(other.m_prepareTra, nullptr);
    m_cache = std::move(other.m_cache);
    m_lost = false;
    return true;
}

namespace {

// Creates or attaches `database` with what `fill` adds to its parameters, and detaches at once:
// for what a database keeps in its header.
template <class Fill>
void attachOnce(bool create, const QString &database, const QString &user, const QString &password, Fill fill)
{
    FbStatus st;
    IXpbBuilder *dpb = nullptr;
    try {
        // A timeout of 0 and no client settings: only the defaults plus what `fill` adds reach the
        // engine.
        dpb = buildDpb(st, database, user, password, 0);
        fill(st, dpb);
        const QByteArray path = database.toUtf8();
        IAttachment *att = create ? FbApi::provider()->createDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                                      dpb->getBuffer(&st))
                                  : FbApi::provider()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                                      dpb->getBuffer(&st));
        dpb->dispose();
        // Nulled so that, if detach throws, the catch does not dispose the builder a second time.
        dpb = nullptr;
        att->detach(&st);
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        throw FbApi::toDbError(e);
    }
}

} // namespace

void Connection::createDatabase(const QString &database, const QString &user,
                                const QString &password, int pageSize, bool forcedWrites)
{
    attachOnce(true, database, user, password, [&](FbStatus &st, IXpbBuilder *dpb) {
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        // This sets the database's default character set; the link itself still speaks UTF8 from
        // buildDpb.
        dpb->insertString(&st, isc_dpb_set_db_charset, DatabaseCharset::name());
        // Only switching forced writes off is requested; when they are on nothing is inserted and
        // the engine's default stands.
        if (!forcedWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 0);
    });
}

void Connection::setForcedWrites(const QString &database, const QString &user, const QString &password,
                                 bool forcedWrites)
{
    attachOnce(false, database, user, password, [&](FbStatus &st, IXpbBuilder *dpb) {
        dpb->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
    });
}

StatementCache &Connection::statementCache()
{
    // Made lazily; disconnect resets it, so the first call after a reconnect starts a fresh cache.
    if (!m_cache)
        m_cache = std::make_unique<StatementCache>();
    return *m_cache;
}

Transaction &Connection::defaultTransaction()
{
    // Created on first use and owned here; disconnect only drops its handle, so the same object
    // stays across reconnects.
    if (!m_default)
        m_default = std::make_unique<Transaction>(*this);
    return *m_default;
}

int Connection::executeSql(const QString &sql, const QVariantList &params, Writes writes)
{
    Statement s(*this);
    s.prepare(sql);
    s.declare(writes);
    // Parameters bind by position: params[0] goes to the first "?".
    for (int i = 0; i < params.size(); ++i)
        s.setParam(i, params[i]);
    s.execute();
    return s.rowsAffected();
}

int Connection::updateChecked(Transaction *transaction, const QString &table, const QStringList &keyColumns,
                              const QVariantList &key, const QStringList &columns, const QVariantList &values,
                              const QVariantList &originals)
{
    // Names are spliced into the SQL text, so each must be a letter or underscore followed by at
    // most 62 letters, digits, "_" or "$": "TCLIENTE" passes, "A B" is refused.
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    QStringList nombres = keyColumns;
    nombres << columns << table;
    for (const QString &n : std::as_const(nombres))
        if (!nombre.match(n).hasMatch())
            throw DbError(Textos::texto("RSE_BD_TABLA_SIN_CAMPO", {table, n}));
    // Key values must match key columns, values must match columns (at least one), and originals,
    // when given, must match columns too.
    if (keyColumns.size() != key.size() || columns.size() != values.size() || columns.isEmpty()
        || (!originals.isEmpty() && originals.size() != columns.size()))
        throw DbError(Textos::texto("RSE_BD_MODIFICAR_FALTA_CLAVE", {table}));
    QStringList donde;
    for (const QString &k : keyColumns)
        donde << k + QStringLiteral(" = ?");
    QVariantList antes = originals;
    if (antes.isEmpty()) {
        // What the columns hold now, read in the same transaction the update runs in.
        Statement lee(*this, transaction);
        lee.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(QStringLiteral(", ")), table,
                                                                      donde.join(QStringLiteral(" AND "))));
        for (int i = 0; i < key.size(); ++i)
            lee.setParam(i, key[i]);
        lee.execute();
        Row fila;
        const bool hay = lee.fetch(fila);
        lee.close();
        // A missing row returns 0 without attempting the update.
        if (!hay)
            return 0;
        antes = QVariantList(fila.begin(), fila.end());
    }
    QStringList sets, comprueba;
    for (const QString &c : columns) {
        sets << c + QStringLiteral(" = ?");
        // IS NOT DISTINCT FROM lets a null original match a null column, which "= ?" never would.
        comprueba << c + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    Statement escribe(*this, transaction);
    // For columns {A,B} and key {CODIGO}: "UPDATE T SET A = ?, B = ? WHERE CODIGO = ? AND A IS NOT
    // DISTINCT FROM ? AND B IS NOT DISTINCT FROM ?", bound below in that same order: values, key,
    // originals.
    escribe.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4")
                        .arg(table, sets.join(QStringLiteral(", ")), donde.join(QStringLiteral(" AND ")),
                             comprueba.join(QStringLiteral(" AND "))));
    escribe.declare(Writes::Repeatable);
    escribe.declareTable(table);
    int p = 0;
    for (const QVariant &v : values)
        escribe.setParam(p++, v);
    for (const QVariant &k : key)
        escribe.setParam(p++, k);
    for (const QVariant &v : std::as_const(antes))
        escribe.setParam(p++, v);
    escribe.execute();
    // 0 here also means the row no longer held `antes` when the update ran.
    return escribe.rowsAffected();
}

QVariant Connection::selectValue(const QString &sql, const QVariantList &params, Writes writes)
{
    // Inside the caller's transaction when one is open; else a short read-only one.
    Transaction readOnly(*this, Transaction::Isolation::ReadOnly);
    // The read-only transaction object is always built but only used when the default one has not
    // started.
    Statement s(*this, defaultTransaction().inTransaction() ? &defaultTransaction() : &readOnly);
    s.prepare(sql);
    s.declare(writes);
    for (int i = 0; i < params.size(); ++i)
        s.setParam(i, params[i]);
    s.execute();
    Row row;
    QVariant v;
    if (s.isSelect()) {
        if (s.fetch(row) && !row.isEmpty())
            v = row.first();
    } else if (!s.outputRow().isEmpty()) {
        v = s.outputRow().first();
    }
    s.close();
    return v;
}

void Connection::cancelOperation()
{
    IAttachment *att = m_attachment;
    if (!att)
        return;
    FbStatus st;
    try {
        // fb_cancel_raise makes the running call fail with the engine's cancel error rather than
        // end quietly.
        att->cancelOperation(&st, fb_cancel_raise);
    } catch (const FbException &) {
        // Nothing was running: there was nothing to stop.
    }
}

IAttachment *Connection::attachment() const
{
    checkConnected();
    return m_attachment;
}

DbError Connection::engineError(const FbException &e)
{
    DbError err = FbApi::toDbError(e);
    // Together with a failed reconnect, this is the only place m_lost is set; checkConnected then
    // fails every call at once.
    if (err.connectionLost())
        m_lost = true;
    return err;
}

void Connection::reconnect()
{
    disconnect();
    try {
        connect();
    } catch (const DbError &) {
        // Still unreachable: every call keeps failing at once until the next attempt.
        m_lost = true;
        throw;
    }
}

ITransaction *Connection::prepareTransaction(Transaction *preferred)
{
    checkConnected();
    // A transaction whose engine was let go is not taken again just to prepare a statement.
    if (preferred && preferred->liveHandle())
        return preferred->liveHandle();
    // Started once and reused for every prepare and read outside a started transaction, until
    // disconnect releases it.
    if (!m_prepareTra)
        m_prepareTra = Transaction::startEngineTransaction(*this, Transaction::Isolation::ReadOnly);
    return m_prepareTra;
}

void Connection::ping()
{
    checkConnected();
    FbStatus st;
    try {
        m_attachment->ping(&st);
    } catch (const FbException &e) {
        // Routed through engineError so that a dead link is recorded as lost.
        throw engineError(e);
    }
}

void Connection::checkConnected() const
{
    // Checked before the attachment: a lost connection still holds its attachment pointer, so
    // connected() stays true while every call fails here.
    if (m_lost)
        throw DbError(QStringLiteral("Se ha perdido la conexión con el servidor de datos"), {}, 0, true);
    if (!m_attachment)
        throw DbError(Textos::texto("RSE_BD_SIN_CONEXION"));
}

void Connection::registerTransaction(Transaction *t)
{
    // These lists let disconnect drop every handle and let takeAttachment refuse a handover while
    // anything is still registered.
    m_transactions.append(t);
}

void Connection::unregisterTransaction(Transaction *t)
{
    m_transactions.removeAll(t);
}

void Connection::registerStatement(Statement *s)
{
    m_statements.append(s);
}

void Connection::unregisterStatement(Statement *s)
{
    m_statements.removeAll(s);
}
