// Scripts in the interactive tool's style on an embedded database of the test's own.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Transaction.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QFile>

namespace {

// Each test of this fixture gets a newly created database file with db already attached to it, so
// every script starts from an empty schema.
class DbScriptTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("script.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        // db is default-constructed as a member, so it learns its file only here, after the file
        // has been created.
        db.setDatabase(file);
        db.connect();
    }
    QString file;
    Connection db;
};

TEST(DbScriptSplit, TerminatorsQuotesAndComments)
{
    const QString script = QStringLiteral(
        "-- heading ; with a semicolon\n"              // 0
        "CREATE TABLE A (X VARCHAR(10));\n"            // 1
        "/* block ; comment\n"                         // 2
        "   still */ INSERT INTO A VALUES ('a;b');\n"  // 3
        "INSERT INTO A VALUES (\"c;d\");\n"            // 4
        "SET TERM ^ ;\n"                               // 5
        "CREATE PROCEDURE P AS\n"                      // 6
        "BEGIN\n"                                      // 7
        "  INSERT INTO A VALUES ('x');\n"              // 8
        "END^\n"                                       // 9
        "SET TERM ; ^\n"                               // 10
        "COMMIT WORK;\n"                               // 11
        "  \n"                                         // 12
        "SELECT 1 FROM RDB$DATABASE;\n"                // 13
        "-- a closing comment is no statement\n");
    // split is static and needs no database, which is why this is a plain TEST and not one of the
    // fixture.
    const QList<ScriptRunner::Item> items = ScriptRunner::split(script);
    struct Expect {
        const char *start;
        int line;
    } expected[] = {
        {"CREATE TABLE A", 1}, {"INSERT INTO A VALUES ('a;b')", 3}, {"INSERT INTO A VALUES (\"c;d\")", 4},
        {"CREATE PROCEDURE P AS", 6}, {"COMMIT WORK", 11}, {"SELECT 1", 13},
    };
    // ASSERT rather than EXPECT, so the loop below never reads past the end of expected.
    ASSERT_EQ(items.size(), int(std::size(expected)));
    for (int i = 0; i < items.size(); ++i) {
        // Only the start is compared, so the check does not depend on how the end of each
        // statement is kept. The end of the procedure is checked separately below.
        EXPECT_TRUE(items[i].text.startsWith(QString::fromUtf8(expected[i].start))) << qPrintable(items[i].text);
        EXPECT_EQ(items[i].lineIndex, expected[i].line) << qPrintable(items[i].text);
    }
    // The procedure keeps its inner "INSERT ...;" but loses its "^" terminator, so its text ends
    // at END.
    EXPECT_TRUE(items[3].text.endsWith(QStringLiteral("END")));
}

// The handler answers Continue, so the script goes on past the failing ALTER. run() still returns
// false because one statement failed.
TEST_F(DbScriptTest, FailingStatementIsReportedAndTheScriptGoesOn)
{
    const QString script = QStringLiteral(
        "SET SQL DIALECT 1;\n"
        "SET AUTODDL ON;\n"
        "CREATE TABLE TVERSIONES (CODIGO VARCHAR(20) NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(120), FECHAAPLICACION DATE);\n"
        "CREATE GENERATOR GC_LOG;\n"
        "ALTER TABLE TNOEXISTE ADD X INTEGER;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE PSIGUIENTE RETURNS (SIGCOD INTEGER) AS\n"
        "BEGIN\n"
        "  SIGCOD = GEN_ID(GC_LOG, 1);\n"
        "  SUSPEND;\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT WORK;\n"
        "insert into tversiones (codigo, descripcion, fechaAPLICACION) values (\"V 1.0.42\",\"LOG\", \"06/26/20\");\n");
    struct Failure {
        QString statement;
        int line;
        QString message;
    };
    QList<Failure> failures;
    ScriptRunner runner(db);
    // The handler gets the statement's text, its 0-based starting line and the error. failures is
    // captured by reference so the test can read what the handler recorded.
    runner.setErrorHandler([&](const QString &sql, int line, const DbError &e) {
        failures.append({sql, line, e.message()});
        return ScriptRunner::ErrorAction::Continue;
    });
    EXPECT_FALSE(runner.run(script));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].line, 4);
    EXPECT_TRUE(failures[0].statement.startsWith(QStringLiteral("ALTER TABLE TNOEXISTE")));
    EXPECT_TRUE(failures[0].message.contains(QStringLiteral("TNOEXISTE"))) << qPrintable(failures[0].message);
    EXPECT_EQ(runner.errorCount(), 1);
    // Everything after the failure ran and was committed.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT FECHAAPLICACION FROM TVERSIONES WHERE CODIGO = 'V 1.0.42'")).toDateTime(),
              QDateTime(QDate(2020, 6, 26), QTime(0, 0)));
    // The generator is read once through GEN_ID(GC_LOG, 1), giving 1. This shows that both the
    // generator and the procedure created after the failure exist.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT SIGCOD FROM PSIGUIENTE")).toInt(), 1);
}

// With Stop, run() throws the DbError instead of returning false. The statements that ran before
// the bad one remain.
TEST_F(DbScriptTest, StopOnErrorThrowsAndAutoDdlOffWaitsForCommit)
{
    ScriptRunner stopper(db);
    stopper.setErrorHandler([](const QString &, int, const DbError &) { return ScriptRunner::ErrorAction::Stop; });
    EXPECT_THROW(stopper.run(QStringLiteral("CREATE TABLE A (X INTEGER);\nBAD STATEMENT;\nCREATE TABLE B (X INTEGER);")), DbError);
    // A count of 1 means table A stayed and table B was never created.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('A', 'B')")).toInt(), 1);

    // AUTODDL OFF: DDL belongs to the caller's transaction until COMMIT.
    Transaction tx(db);
    // Passing &tx puts the script's statements in the caller's transaction instead of one of the
    // runner's own.
    ScriptRunner runner(db, &tx);
    EXPECT_TRUE(runner.run(QStringLiteral("SET AUTODDL OFF;\nCREATE TABLE C (X INTEGER);\nINSERT INTO A VALUES (1);")));
    // After SET AUTODDL OFF, nothing in the script commits, so tx is still open when run()
    // returns.
    EXPECT_TRUE(tx.inTransaction());
    // The rollback takes back both the CREATE TABLE C and the row put into A, as the two counts
    // below confirm.
    tx.rollback();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'C'")).toInt(), 0);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM A")).toInt(), 0);
}

struct FaultCase {
    const char *what;
    QString script;
    int line;             // 0-based line the handler is given
    const char *message;  // part of the error text
};

// Ten rows the damaged scripts below would delete or change if any of their statements ran.
TEST_F(DbScriptTest, DamagedScriptsRunNothingAndNameTheLine)
{
    // Ten rows are built by doubling: 1 row, then 2 (IDs 1 and 2), then 4, then 8, and the last
    // step adds only 9 and 10, from IDs 1 and 2. Every NOMBRE is 'a'.
    ASSERT_TRUE(ScriptRunner(db).run(QStringLiteral(
        "CREATE TABLE T (ID INTEGER, NOMBRE VARCHAR(20));\n"
        "INSERT INTO T SELECT 1, 'a' FROM RDB$DATABASE;\n"
        "INSERT INTO T SELECT ID + 1, 'a' FROM T;\nINSERT INTO T SELECT ID + 2, 'a' FROM T;\n"
        "INSERT INTO T SELECT ID + 4, 'a' FROM T;\nINSERT INTO T SELECT ID + 8, 'a' FROM T WHERE ID <= 2;\n")));
    ASSERT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 10);

    const FaultCase cases[] = {
        {"cut before its terminator", QStringLiteral("INSERT INTO T VALUES (11, 'b');\nDELETE FROM T WHERE ID = 1"), 1,
         "no termina con \";\""},
        {"cut inside a procedure", QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  DELETE FROM T;\nEND"), 1,
         "no termina con \"^\""},
        {"NUL inside a statement", QStringLiteral("INSERT INTO T VALUES (11, 'b');\nDELETE FROM T") + QChar(0)
                                      + QStringLiteral("WHERE ID = 5;\n"), 1, "carácter nulo en la línea 2"},
        {"comment left open", QStringLiteral("DELETE FROM T WHERE ID = 5;\n\n/* quitado\nDELETE FROM T;\n"), 2,
         "no se cierra con */"},
        {"quote left open", QStringLiteral("INSERT INTO T VALUES (11, 'b');\nUPDATE T SET NOMBRE = 'x WHERE ID = 1;\n"), 1,
         "comillas que empieza en la línea 2"},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting at -1 makes a handler that is never called fail the line check.
        int line = -1;
        QString message;
        ScriptRunner runner(db);
        runner.setErrorHandler([&](const QString &, int l, const DbError &e) {
            line = l;
            message = e.message();
            return ScriptRunner::ErrorAction::Continue;
        });
        EXPECT_FALSE(runner.run(c.script));
        EXPECT_EQ(line, c.line);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << qPrintable(message);
        // executedCount of 0 means the whole script is refused before any statement runs, not only
        // the one that is damaged.
        EXPECT_EQ(runner.executedCount(), 0);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 10);
        // A changed row would show up as a NOMBRE of 'b' or 'x'.
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T WHERE NOMBRE <> 'a'")).toInt(), 0);
        // Without a handler the fault is thrown.
        EXPECT_THROW(ScriptRunner(db).run(c.script), DbError);
    }
}

// Terminators of two and three characters are matched whole. "SET TERM ;^^^" is recognised even
// without a space before the old terminator. The inner "EXIT;" stays part of the procedure,
// because ";" is not the terminator at that point.
TEST(DbScriptSplit, AnyTerminatorIsTakenWhole)
{
    const QString script = QStringLiteral(
        "SET TERM !! ;\n"
        "CREATE PROCEDURE P AS BEGIN EXIT; END!!\n"
        "SET TERM ; !!\n"
        "INSERT INTO T VALUES (1);\n"
        "SET TERM ^^^ ;\n"
        "SELECT 1 FROM RDB$DATABASE^^^\n"
        "SET TERM ;^^^\n"
        "SELECT 2 FROM RDB$DATABASE;\n");
    ScriptRunner::Fault fault;
    // split fills fault when it is given one, and an empty message means it found none.
    const QList<ScriptRunner::Item> items = ScriptRunner::split(script, &fault);
    EXPECT_TRUE(fault.message.isEmpty()) << qPrintable(fault.message);
    QStringList texts;
    for (const ScriptRunner::Item &it : items)
        texts << it.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END"),
                                  QStringLiteral("INSERT INTO T VALUES (1)"), QStringLiteral("SELECT 1 FROM RDB$DATABASE"),
                                  QStringLiteral("SELECT 2 FROM RDB$DATABASE")}));
}

// Every script the program carries must split cleanly, or it would now be refused as damaged.
TEST(DbScriptSplit, ShippedScriptsHaveNoFault)
{
    // Walks every .sql file under the source tree's resources directory, subdirectories included.
    QDirIterator it(qvtest::sourceDir() + QStringLiteral("/resources"), {QStringLiteral("*.sql")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        ScriptRunner::Fault fault;
        ScriptRunner::split(QString::fromUtf8(f.readAll()), &fault);
        EXPECT_TRUE(fault.message.isEmpty()) << qPrintable(path) << ": " << qPrintable(fault.message);
        ++seen;
    }
    // Fails if no file was found, so a wrong directory cannot let the test pass with nothing
    // checked.
    EXPECT_GT(seen, 0);
}

} // namespace
