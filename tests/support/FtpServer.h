#pragma once
// The local FTP server of the download tests (tests/servers/ftp_server.py): serves one folder to
// one account on 127.0.0.1 and ends with the object.
//
//   qvtest::FtpServer server;
//   ASSERT_TRUE(server.start(root, user, password)) << server.error();
//   account.host = server.host();   // "127.0.0.1:PORT"
#include <QProcess>
#include <QString>

namespace qvtest {

class FtpServer
{
public:
    FtpServer() = default;
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // Starts serving `root` and waits for its port; false with error() when it does not come up.
    bool start(const QString &root, const QString &user, const QString &password);
    QString error() const { return m_error; }

    QString port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:") + m_port; }

    void stop();

private:
    QProcess m_process;
    QString m_port;
    QString m_error;
};

} // namespace qvtest
