#include "platform/ui/CloseRequest.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <unistd.h>

namespace {
const QByteArray kPeticion("CERRAR\n");
const QByteArray kRespuesta("CERRANDO\n");
} // namespace

QString CloseRequest::socketName(const QString &caption)
{
    QString limpio = caption;
    for (QChar &c : limpio)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    return QStringLiteral("qvcierre-%1-%2").arg(limpio).arg(::getuid());
}

CloseRequestServer::CloseRequestServer(const QString &caption, std::function<void()> close, QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_close(std::move(close))
{
    const QString nombre = CloseRequest::socketName(caption);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(nombre)) {
        // A socket file left by a program that ended without closing it: nobody answers there.
        QLocalSocket prueba;
        prueba.connectToServer(nombre);
        if (!prueba.waitForConnected(500)) {
            QLocalServer::removeServer(nombre);
            m_server->listen(nombre);
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine())
                    return;
                if (s->readLine() != kPeticion) {
                    s->disconnectFromServer();
                    return;
                }
                s->write(kRespuesta);
                s->flush();
                // The asker keeps the connection until this process ends.
                QTimer::singleShot(0, this, [this] {
                    if (m_close)
                        m_close();
                });
            });
        }
    });
}

CloseRequestServer::~CloseRequestServer() = default;

bool CloseRequestServer::listening() const
{
    return m_server->isListening();
}

bool CloseRequest::running(const QString &caption)
{
    QLocalSocket s;
    s.connectToServer(socketName(caption));
    return s.waitForConnected(2000);
}

CloseRequest::Result CloseRequest::ask(const QString &caption, int waitMs)
{
    QLocalSocket s;
    s.connectToServer(socketName(caption));
    if (!s.waitForConnected(2000))
        return Result::NotRunning;
    s.write(kPeticion);
    s.flush();
    QDeadlineTimer fin(waitMs);
    QByteArray leido;
    while (!leido.contains('\n') && s.state() == QLocalSocket::ConnectedState && !fin.hasExpired()) {
        s.waitForReadyRead(int(qMin<qint64>(200, qMax<qint64>(1, fin.remainingTime()))));
        leido += s.readAll();
    }
    if (leido != kRespuesta)
        return s.state() == QLocalSocket::ConnectedState ? Result::StillRunning : Result::Closed;
    // The socket closes when the program's process ends.
    while (s.state() == QLocalSocket::ConnectedState && !fin.hasExpired())
        s.waitForDisconnected(int(qMin<qint64>(200, qMax<qint64>(1, fin.remainingTime()))));
    if (s.state() == QLocalSocket::ConnectedState)
        return Result::StillRunning;
    // The process may still be ending: its listening socket answers until it is gone.
    while (!fin.hasExpired()) {
        QLocalSocket otra;
        otra.connectToServer(socketName(caption));
        if (!otra.waitForConnected(200))
            return Result::Closed;
        otra.disconnectFromServer();
        QThread::msleep(100);
    }
    return Result::StillRunning;
}
