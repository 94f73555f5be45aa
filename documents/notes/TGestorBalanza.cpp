#include "documents/notes/TGestorBalanza.h"

#include "core/TIdioma.h"
#include "documents/notes/PesoBalanza.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace {
// A message line and its end; anything longer is not a weight and is not buffered further.
constexpr int kMaxLectura = PesoBalanza::kMaxMensaje + 2;
}

TGestorBalanza::TGestorBalanza(QObject *parent)
    : QObject(parent)
    , m_servidor(new QLocalServer(this))
{
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_servidor->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] { leer(s); });
            connect(s, &QLocalSocket::disconnected, this, [this, s] {
                leer(s);
                // What was left without a line end still counts as the message.
                const QByteArray resto = s->property("resto").toByteArray() + s->readAll();
                if (!resto.isEmpty() && !s->property("cortado").toBool())
                    emit mensaje(resto.left(kMaxLectura + 1));
                s->deleteLater();
            });
        }
    });
}

TGestorBalanza::~TGestorBalanza()
{
    m_servidor->close();
}

bool TGestorBalanza::Escuchar(const QString &nombre, QString *error)
{
    if (m_servidor->listen(nombre))
        return true;
    // A window that died without closing leaves its endpoint behind.
    if (m_servidor->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(nombre);
        if (m_servidor->listen(nombre))
            return true;
    }
    if (error)
        *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_SIN_ESCUCHA"), {nombre, m_servidor->errorString()});
    return false;
}

QString TGestorBalanza::NombreCompleto() const
{
    return m_servidor->fullServerName();
}

void TGestorBalanza::leer(QLocalSocket *s)
{
    QByteArray buffer = s->property("resto").toByteArray();
    while (s->bytesAvailable() > 0) {
        buffer += s->read(kMaxLectura + 1 - buffer.size() > 0 ? kMaxLectura + 1 - buffer.size() : 1);
        int fin;
        while ((fin = buffer.indexOf('\n')) >= 0) {
            if (!s->property("cortado").toBool())
                emit mensaje(buffer.left(fin + 1));
            s->setProperty("cortado", false);
            buffer.remove(0, fin + 1);
        }
        if (buffer.size() > kMaxLectura) {
            // Too long for a weight: reported once as such, the rest of the line dropped.
            if (!s->property("cortado").toBool())
                emit mensaje(buffer);
            s->setProperty("cortado", true);
            buffer.clear();
        }
    }
    s->setProperty("resto", buffer);
}
