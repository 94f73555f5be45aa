// A database reached through a server started by the test ("host/port:path"), and the attachment
// lost when that server goes away. Skipped where no server program can be started.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <thread>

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
        // A server just started may still be opening its security database.
        // Retried until it answers; the bound is for a server that never will, however busy the machine.
        for (const QDeadlineTimer fin(120000);;) {
            try {
                Connection::createDatabase(database, QStringLiteral("SYSDBA"), password);
                return;
            } catch (const DbError &e) {
                if (fin.hasExpired())
                    FAIL() << qPrintable(e.message());
                QThread::msleep(250);
            }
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

TEST_F(DbServerTest, ALostServerIsRememberedAndTheSameConnectionComesBackWithItsStatements)
{
    Connection db(database, QStringLiteral("SYSDBA"), password);
    db.connect();
    db.executeSql(QStringLiteral("CREATE TABLE TZONA (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30))"));
    db.executeSql(QStringLiteral("INSERT INTO TZONA VALUES (1, 'NORTE')"));
    // Held as a dataset holds its statements: prepared once, bound, run again later.
    Statement nombre(db);
    nombre.prepare(QStringLiteral("SELECT NOMBRE FROM TZONA WHERE CODIGO = :CODIGO"));
    nombre.setParam("CODIGO", 1);
    nombre.execute();
    Row fila;
    ASSERT_TRUE(nombre.fetch(fila));
    nombre.close();
    db.defaultTransaction().start();
    db.executeSql(QStringLiteral("INSERT INTO TZONA VALUES (2, 'SIN CONFIRMAR')"));

    server.kill();
    EXPECT_THROW(db.executeSql(QStringLiteral("INSERT INTO TZONA VALUES (3, 'X')")), DbError);
    EXPECT_TRUE(db.lost());
    // While lost, every call fails at once with the same kind of error, never a wait on the socket.
    for (int i = 0; i < 3; ++i) {
        try {
            db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TZONA"));
            ADD_FAILURE() << "the server is gone";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost()) << qPrintable(e.message());
        }
    }
    // Still down: the attempt fails and the connection stays lost.
    EXPECT_THROW(db.reconnect(), DbError);
    EXPECT_TRUE(db.lost());

    ASSERT_TRUE(server.start()) << qPrintable(server.reason());
    for (const QDeadlineTimer fin(120000);;) {
        try {
            db.reconnect();
            break;
        } catch (const DbError &) {
            ASSERT_FALSE(fin.hasExpired()) << "the server is back but the connection is not";
            QThread::msleep(500);
        }
    }
    EXPECT_FALSE(db.lost());
    EXPECT_FALSE(db.defaultTransaction().inTransaction()) << "the open transaction went with the server";
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TZONA")).toInt(), 1) << "the uncommitted row is gone";
    nombre.execute();
    ASSERT_TRUE(nombre.fetch(fila));
    EXPECT_EQ(fila.value(0).toString(), QStringLiteral("NORTE")) << "prepared again with its bound value";
    nombre.close();
}

} // namespace
