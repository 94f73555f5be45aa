// Statements prepared once per connection and reused: what a reused statement must still do right.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "support/TempDir.h"

#include <memory>

namespace {

// Uses a named parameter, while kInsert uses positional ones. Later tests bind both by index as
// well as by name.
const QString kSelectByKey = QStringLiteral("SELECT NOMBRE FROM TART WHERE CODIGO = :CODIGO");
const QString kInsert = QStringLiteral("INSERT INTO TART (CODIGO, NOMBRE) VALUES (?, ?)");

// Each test starts with TART holding codes 1 to 3, named "ART 1" to "ART 3".
class DbStatementCacheTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("cache.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        db.setDatabase(file);
        db.connect();
        // The rows are inserted through kInsert, so that text is already prepared, and counted by
        // the cache, before any test body runs.
        db.executeSql(QStringLiteral("CREATE TABLE TART (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))"));
        for (int i = 1; i <= 3; ++i)
            db.executeSql(kInsert, {i, QStringLiteral("ART %1").arg(i)});
    }

    // The cache belongs to one connection. A second Connection to the same file has its own, as
    // the last tests show.
    StatementCache &cache() { return StatementCache::of(db); }

    // NOMBRE of the row with `codigo` through a Statement of its own (null when there is none).
    QVariant nombre(const QVariant &codigo)
    {
        // A new Statement on each call, so repeated calls to nombre() exercise the cache's reuse
        // rather than one held statement.
        Statement st(db);
        st.prepare(kSelectByKey);
        st.setParam(QStringLiteral("CODIGO"), codigo);
        st.execute();
        Row row;
        return st.fetch(row) ? row.value(0) : QVariant();
    }

    QList<int> codes()
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT CODIGO FROM TART ORDER BY CODIGO"));
        st.execute();
        QList<int> out;
        Row row;
        while (st.fetch(row))
            out << row.value(0).toInt();
        return out;
    }

    QString file;
    Connection db;
};

TEST_F(DbStatementCacheTest, SameTextIsPreparedOnceAndEachUseGetsItsOwnValues)
{
    // The prepare counter is compared against a snapshot, because the set-up has already prepared
    // statements.
    const quint64 before = cache().prepares();
    // Values of other kinds and sizes than the last use: the message is laid out again, not reused
    // with the previous layout.
    const struct {
        QVariant codigo;
        QVariant nombre;
    } cases[] = {
        {10, QStringLiteral("A")},
        {11, QStringLiteral("A much longer name.")},
        {12, QVariant()},
        {qint64(13), QStringLiteral("ñandú")},
        {14.0, QStringLiteral("B")},
    };
    for (const auto &c : cases) {
        // Five Statement objects share one text. Each one binds an int, an int64, a double, a null
        // or strings of different lengths, so every reuse must take its own values and layout.
        Statement ins(db);
        ins.prepare(kInsert);
        ins.setParam(0, c.codigo);
        ins.setParam(1, c.nombre);
        ins.execute();
    }
    // nombre() gets the same variant that was inserted, so the double 14.0 looks up CODIGO 14.
    for (const auto &c : cases)
        EXPECT_EQ(nombre(c.codigo), c.nombre) << c.codigo.toString().toStdString();
    // Five inserts and five selects add one prepare: the select's first use. The insert text was
    // already prepared in the set-up.
    EXPECT_EQ(cache().prepares() - before, 1u) << "the select once; the insert was prepared by the set-up";
}

TEST_F(DbStatementCacheTest, ACursorLeftOpenIsClosedBeforeTheNextUser)
{
    const QString sql = QStringLiteral("SELECT CODIGO FROM TART ORDER BY CODIGO");
    {
        // st is destroyed after one fetch, with rows 2 and 3 unread. codes() uses the same text
        // and, if it reuses the statement, must start a new cursor on all three rows.
        Statement st(db);
        st.prepare(sql);
        st.execute();
        Row row;
        ASSERT_TRUE(st.fetch(row));   // two rows left unread
    }
    EXPECT_EQ(codes(), (QList<int>{1, 2, 3}));
}

TEST_F(DbStatementCacheTest, TwoStatementsWithTheSameTextReadAtOnce)
{
    const QString sql = QStringLiteral("SELECT CODIGO FROM TART ORDER BY CODIGO");
    // Two live statements with the same text must be two separate prepared statements. Otherwise
    // the inner execute would disturb the outer cursor. 3 × 3 gives 9 pairs, ending (3, 3).
    Statement outer(db), inner(db);
    outer.prepare(sql);
    inner.prepare(sql);
    outer.execute();
    QList<QPair<int, int>> pairs;
    Row a, b;
    while (outer.fetch(a)) {
        inner.execute();
        while (inner.fetch(b))
            pairs << qMakePair(a.value(0).toInt(), b.value(0).toInt());
    }
    EXPECT_EQ(pairs.size(), 9);
    EXPECT_EQ(pairs.last(), qMakePair(3, 3));
}

TEST_F(DbStatementCacheTest, OtherTransactionKindsPrepareTheirOwn)
{
    Transaction readOnly(db, Transaction::Isolation::ReadOnly);
    // Warms the default transaction's statement, so the count below covers only the read-only
    // ones.
    nombre(1);
    const quint64 before = cache().prepares();
    {
        Statement st(db, &readOnly);
        st.prepare(kSelectByKey);
    }
    {
        Statement st(db, &readOnly);
        st.prepare(kSelectByKey);
    }
    nombre(1);
    // The first read-only statement prepares and the second reuses it. The final nombre(1) reuses
    // the default one, so the difference is 1, showing that the transaction kind is part of what
    // identifies a cached statement.
    EXPECT_EQ(cache().prepares() - before, 1u);
}

TEST_F(DbStatementCacheTest, IdleStatementsAreBoundedLeastRecentlyUsedFirst)
{
    // Only idle statements count against the capacity. Trace: after using 1, 2, 1 and 3, texts 1
    // and 3 are the most recent, so 2 is the one dropped.
    cache().setCapacity(2);
    auto use = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql));
    };
    use("SELECT 1 FROM RDB$DATABASE");
    use("SELECT 2 FROM RDB$DATABASE");
    use("SELECT 1 FROM RDB$DATABASE");   // now the most recent
    use("SELECT 3 FROM RDB$DATABASE");   // pushes out "SELECT 2"
    EXPECT_EQ(cache().idleCount(), 2);
    const quint64 before = cache().prepares();
    use("SELECT 1 FROM RDB$DATABASE");
    use("SELECT 3 FROM RDB$DATABASE");
    // 1 and 3 are still idle, so neither is prepared again. 2 was dropped, so it costs one
    // prepare.
    EXPECT_EQ(cache().prepares(), before);
    use("SELECT 2 FROM RDB$DATABASE");
    EXPECT_EQ(cache().prepares(), before + 1);
    // A capacity of 0 drops every idle statement, and the next use still works by preparing anew.
    cache().setCapacity(0);
    EXPECT_EQ(cache().idleCount(), 0);
    EXPECT_EQ(nombre(2), QStringLiteral("ART 2"));
}

TEST_F(DbStatementCacheTest, ASchemaChangeIsSeenByTheNextPrepare)
{
    const QString star = QStringLiteral("SELECT * FROM TART");
    auto columns = [&] {
        Statement st(db);
        st.prepare(star);
        // The field count of "SELECT *" shows which table layout the prepared statement was made
        // against.
        return st.fields().size();
    };
    ASSERT_EQ(columns(), 2);
    struct Case {
        const char *name;
        std::function<void()> change;
        int columns;
    };
    const Case cases[] = {
        {"auto-commit DDL", [&] { db.executeSql(QStringLiteral("ALTER TABLE TART ADD PRECIO NUMERIC(15,2)")); }, 3},
        {"DDL in a transaction, the statement prepared before its commit",
         [&] {
             Transaction &tx = db.defaultTransaction();
             tx.start();
             db.executeSql(QStringLiteral("ALTER TABLE TART ADD STOCK INTEGER"));
             // Prepares "SELECT *" while the ALTER is still uncommitted, so the cache may hold a
             // statement made before the commit. After the commit, the next prepare must see 4
             // columns, not that stale layout.
             columns();
             tx.commit();
         },
         4},
        {"a script",
         [&] {
             ScriptRunner r(db);
             ASSERT_TRUE(r.run(QStringLiteral("ALTER TABLE TART DROP STOCK;\nALTER TABLE TART DROP PRECIO;\n")));
         },
         2},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_EQ(columns(), c.columns) << c.name;
    }
    // An idle statement over a table must not keep it from being dropped.
    EXPECT_NO_THROW(db.executeSql(QStringLiteral("DROP TABLE TART")));
    EXPECT_THROW(columns(), DbError);
}

// A procedure run at every sale reads its parameter names from the catalogue once; a change of
// the procedure is read again, so the values go to the parameters of their names.
TEST_F(DbStatementCacheTest, AProcedureReadsItsParametersOnceUntilTheSchemaChanges)
{
    auto ddl = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    };
    ddl("CREATE PROCEDURE PNOMBRE (CODIGO INTEGER) RETURNS (NOMBRE VARCHAR(30)) AS "
        "BEGIN SELECT NOMBRE FROM TART WHERE CODIGO = :CODIGO INTO :NOMBRE; END");
    // Sets the parameters by name in the order given, runs the procedure and returns its NOMBRE
    // output.
    auto ejecuta = [&](const QList<QPair<QString, QVariant>> &params) {
        StoredProc p(db);
        p.setStoredProcName(QStringLiteral("PNOMBRE"));
        for (const auto &v : params)
            p.setParam(v.first, v.second);
        p.execProc();
        return p.param(QStringLiteral("NOMBRE")).toString();
    };
    EXPECT_EQ(ejecuta({{QStringLiteral("CODIGO"), 1}}), QStringLiteral("ART 1"));
    // The counters are read after one call, so that the second call measures only reuse: no
    // prepares and exactly one reuse.
    const quint64 preparadas = cache().prepares(), reusadas = cache().reuses();
    EXPECT_EQ(ejecuta({{QStringLiteral("CODIGO"), 2}}), QStringLiteral("ART 2"));
    // One statement for the call and nothing else: the catalogue is not read again.
    EXPECT_EQ(cache().prepares() - preparadas, 0u);
    EXPECT_EQ(cache().reuses() - reusadas, 1u);

    // The ALTER puts PREFIJO before CODIGO. A parameter list kept from before would bind 3 to the
    // wrong position. Giving them in the other order checks that the values go by name.
    ddl("ALTER PROCEDURE PNOMBRE (PREFIJO VARCHAR(5), CODIGO INTEGER) RETURNS (NOMBRE VARCHAR(30)) AS "
        "BEGIN SELECT :PREFIJO || NOMBRE FROM TART WHERE CODIGO = :CODIGO INTO :NOMBRE; END");
    EXPECT_EQ(ejecuta({{QStringLiteral("CODIGO"), 3}, {QStringLiteral("PREFIJO"), QStringLiteral("X-")}}),
              QStringLiteral("X-ART 3"));
    ddl("DROP PROCEDURE PNOMBRE");
    // The procedure is gone, so a call by its name must fail rather than use anything cached.
    EXPECT_THROW(ejecuta({{QStringLiteral("CODIGO"), 1}}), DbError);
}

TEST_F(DbStatementCacheTest, NothingSurvivesADroppedConnection)
{
    // kept stays prepared and in use across the disconnect, while the statement from nombre(1)
    // sits idle in the cache.
    Statement kept(db);
    kept.prepare(kSelectByKey);
    nombre(1);
    ASSERT_GT(cache().idleCount(), 0);
    db.disconnect();
    // The disconnect empties the cache and unprepares kept as well.
    EXPECT_EQ(cache().idleCount(), 0);
    EXPECT_FALSE(kept.isPrepared());
    db.connect();
    const quint64 before = cache().prepares();
    EXPECT_EQ(nombre(3), QStringLiteral("ART 3"));
    // nombre(3) has just prepared this text on the new attachment and left it idle, so kept reuses
    // it. That makes one prepare in all.
    kept.prepare(kSelectByKey);
    // Index 0 binds the named :CODIGO by position.
    kept.setParam(0, 2);
    kept.execute();
    Row row;
    ASSERT_TRUE(kept.fetch(row));
    EXPECT_EQ(row.value(0), QStringLiteral("ART 2"));
    EXPECT_EQ(cache().prepares() - before, 1u) << "prepared anew on the new attachment, then reused";
}

// A statement belongs to the attachment that prepared it: another connection to the same file
// prepares its own, and closing one leaves the other's statements working.
TEST_F(DbStatementCacheTest, EachConnectionKeepsItsOwnStatements)
{
    nombre(1);
    ASSERT_GT(cache().idleCount(), 0);
    {
        auto other = std::make_unique<Connection>(file, QStringLiteral("SYSDBA"), QString());
        other->connect();
        Statement st(*other);
        st.prepare(kSelectByKey);
        // The first connection already holds this text idle, yet the other connection prepares its
        // own and reuses nothing.
        EXPECT_EQ(StatementCache::of(*other).prepares(), 1u) << "not taken from the first connection";
        EXPECT_EQ(StatementCache::of(*other).reuses(), 0u);
        st.setParam(0, 2);
        st.execute();
        Row row;
        ASSERT_TRUE(st.fetch(row));
        EXPECT_EQ(row.value(0), QStringLiteral("ART 2"));
        st.close();
        // The other connection goes while its statement is still in use, then the statement.
        other->disconnect();
        EXPECT_FALSE(st.isPrepared());
    }
    const int idle = cache().idleCount();
    const quint64 prepares = cache().prepares();
    EXPECT_EQ(nombre(3), QStringLiteral("ART 3"));
    // The first connection's idle statements and counters are untouched by the other's connect,
    // use and disconnect.
    EXPECT_EQ(cache().prepares(), prepares) << "the first connection still reuses its own";
    EXPECT_EQ(cache().idleCount(), idle);
}

TEST_F(DbStatementCacheTest, AFailedStatementLeavesTheTransactionAndTheStatementUsable)
{
    Transaction &tx = db.defaultTransaction();
    tx.start();
    Statement ins(db);
    ins.prepare(kInsert);
    const struct {
        int codigo;
        bool fails;
    } steps[] = {{4, false}, {1, true}, {5, false}, {4, true}, {6, false}};
    for (const auto &s : steps) {
        // Half of them through a statement taken from the cache, half through the one kept.
        std::unique_ptr<Statement> fresh;
        Statement *st = &ins;
        // Even codes (4, 4, 6) go through a statement taken from the cache, and odd codes (1, 5)
        // go through ins. This way a failure is followed by a success on both paths.
        if (s.codigo % 2 == 0) {
            fresh = std::make_unique<Statement>(db);
            fresh->prepare(kInsert);
            st = fresh.get();
        }
        st->setParam(0, s.codigo);
        st->setParam(1, QStringLiteral("NUEVO"));
        if (s.fails)
            EXPECT_THROW(st->execute(), DbError) << s.codigo;
        else
            EXPECT_NO_THROW(st->execute()) << s.codigo;
    }
    tx.commit();
    // The two failed inserts left nothing behind, and the commit keeps the three new rows.
    EXPECT_EQ(codes(), (QList<int>{1, 2, 3, 4, 5, 6}));

    // A text the engine refuses is never kept: it fails each time until it becomes valid.
    const QString later = QStringLiteral("SELECT CODIGO FROM TLATER");
    // A text that fails to prepare is not cached, so each attempt fails and reaches the engine
    // again. Once the table exists, the same text prepares.
    for (int i = 0; i < 2; ++i) {
        Statement st(db);
        EXPECT_THROW(st.prepare(later), DbError);
        EXPECT_FALSE(st.isPrepared());
    }
    db.executeSql(QStringLiteral("CREATE TABLE TLATER (CODIGO INTEGER)"));
    Statement st(db);
    EXPECT_NO_THROW(st.prepare(later));
}

} // namespace
