#pragma once
// The local SMTP server of the mail tests (tests/servers/smtp_server.py): keeps every accepted
// message as <n>.eml in `out` and ends with the object.
//
//   qvtest::SmtpServer server;
//   ASSERT_TRUE(server.start(out)) << server.error();
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qvtest {

class SmtpServer
{
public:
    struct Options
    {
        QString cert, key;          // STARTTLS required with this certificate
        QString user, password;     // login required (over TLS)
        bool refuseData = false;    // every DATA answered with 554
    };

    SmtpServer() = default;
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    bool start(const QString &out, const Options &options);
    bool start(const QString &out) { return start(out, Options()); }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The messages received so far, oldest first.
    QList<QByteArray> received() const;
    void stop();

private:
    QProcess m_process;
    QString m_out;
    int m_port = 0;
    QString m_error;
};

} // namespace qvtest
