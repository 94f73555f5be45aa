// A database reached through a server started by the test ("host/port:path"), and the attachment
// lost when that server goes away. Skipped where no server program can be started.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"

namespace {

class DbServerTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << qPrintable(server.reason());
        password = server.password();
        database = server.database(path(QStringLiteral("server.fdb")));
        try {
            Connection::createDatabase(database, QStringLiteral("SYSDBA"), password);
        } catch (const DbError &e) {
            FAIL() << qPrintable(e.message());
        }
    }

    qvtest::FirebirdServer server;
    QString password;
    QString database;
};

TEST_F(DbServerTest, ServerDatabaseWorksAndALostServerIsReportedAsSuch)
{
    Connection db(database, QStringLiteral("SYSDBA"), password);
    EXPECT_FALSE(db.isEmbedded());
    db.connect();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 1);
    db.executeSql(QStringLiteral("CREATE TABLE TZONA (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30))"));
    db.executeSql(QStringLiteral("INSERT INTO TZONA VALUES (?, ?)"), {1, QStringLiteral("Año €")});
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TZONA WHERE CODIGO = 1")).toString(), QStringLiteral("Año €"));

    Connection wrong(database, QStringLiteral("SYSDBA"), password + QStringLiteral("x"));
    EXPECT_THROW(wrong.connect(), DbError);

    server.kill();
    try {
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TZONA"));
        ADD_FAILURE() << "the server is gone";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.connectionLost()) << qPrintable(e.details());
    }
    db.disconnect();
    EXPECT_FALSE(db.connected());
}

} // namespace
