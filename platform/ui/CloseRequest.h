#pragma once

// Closing a running program by its window caption, between two processes of the same user: the
// program listens on a local socket named after its caption and, asked, closes its windows its
// normal way; the asker waits, bounded, until the program has ended (its socket is gone).
//
//   CloseRequestServer escucha(QStringLiteral("QV 4.0"), [] { QApplication::closeAllWindows(); });
//   CloseRequest::Result r = CloseRequest::ask(QStringLiteral("QV 4.0"), 30000);
//
// The socket lives in the user's runtime folder (QLocalServer's default: TMPDIR), named after the
// caption and the user id, so two users of one machine never reach each other's program.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class CloseRequestServer : public QObject
{
    Q_OBJECT
public:
    // Listens for `caption`; `close` runs on the event loop when a request arrives (after the
    // answer is sent). A stale socket of a crashed program is taken over.
    CloseRequestServer(const QString &caption, std::function<void()> close, QObject *parent = nullptr);
    ~CloseRequestServer() override;
    bool listening() const;

private:
    QLocalServer *m_server;
    std::function<void()> m_close;
};

namespace CloseRequest {

enum class Result {
    NotRunning,     // nobody listens for that caption
    Closed,         // it was asked and has ended
    StillRunning,   // asked, but still running when the wait ran out
};

// The socket name for a caption.
QString socketName(const QString &caption);
// Whether a program with that caption listens.
bool running(const QString &caption);
// Asks the program captioned `caption` to close and waits up to `waitMs` for it to end.
Result ask(const QString &caption, int waitMs);

} // namespace CloseRequest
