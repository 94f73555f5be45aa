#pragma once
// The local TicketBAI services of the submission tests (tests/servers/tbai_server.py): HTTPS on
// 127.0.0.1 requiring a client certificate of the test CA; each test queues its answers.
//
//   qvtest::TbaiServer server;
//   ASSERT_TRUE(server.start(dir)) << server.error();
//   server.answer(200, "<TicketBaiResponse>...</TicketBaiResponse>");
//   config.baseUrl = server.baseUrl();  config.ficheroCA = server.caFile();
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qvtest {

class TbaiServer
{
public:
    TbaiServer() = default;
    ~TbaiServer();
    TbaiServer(const TbaiServer &) = delete;
    TbaiServer &operator=(const TbaiServer &) = delete;

    // Starts serving with `dir` for its certificate and the kept requests; false with error().
    bool start(const QString &dir);
    QString error() const { return m_error; }
    void stop();

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:") + m_port; }
    // The server's certificate, the one root the client must trust.
    QString caFile() const;
    // The CA that issued the test signer (the client certificate the server accepts).
    static QString clientCa();

    // Queues the answer of the next request (see the script's header for the keys).
    bool answer(const QJsonObject &respuesta);
    bool answer(int status, const QString &body, double delay = 0);
    // An answer of the Gipuzkoa/Araba services.
    static QString respuestaTBAI(const QString &estado, const QString &csv, const QStringList &codigos = {});

    // Requests kept so far and their parts.
    int requests() const;
    QByteArray body(int n) const;
    QJsonObject info(int n) const;

private:
    QProcess m_process;
    QString m_dir;
    QString m_port;
    QString m_error;
};

} // namespace qvtest
