// A database reached through a server started by the test ("host/port:path"), and the attachment
// lost when that server goes away. Skipped where no server program can be started.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *kServer = "/usr/sbin/firebird";
const char *kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

class DbServerTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        QFile pw(QString::fromLatin1(kPasswordFile));
        if (::geteuid() != 0 || !QFile::exists(QString::fromLatin1(kServer)) || !pw.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "no database server can be started here";
        const QRegularExpression re(QStringLiteral("ISC_PASSWORD=\"?([^\"\\s]*)"));
        password = re.match(QString::fromLatin1(pw.readAll())).captured(1);
        port = freePort();
        server.start(QString::fromLatin1(kServer), {QStringLiteral("-p"), QString::number(port)});
        ASSERT_TRUE(server.waitForStarted());
        database = QStringLiteral("localhost/%1:%2").arg(port).arg(path(QStringLiteral("server.fdb")));
        // The server needs a moment before it listens.
        QString lastError;
        for (int attempt = 0; attempt < 100; ++attempt) {
            try {
                Connection::createDatabase(database, QStringLiteral("SYSDBA"), password);
                return;
            } catch (const DbError &e) {
                lastError = e.message();
                QThread::msleep(100);
            }
        }
        FAIL() << qPrintable(lastError);
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }

    QProcess server;
    int port = 0;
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
    server.waitForFinished();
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
