#include "documents/notes/TGestorBalanza.h"

#include "core/TIdioma.h"
#include "documents/notes/PesoBalanza.h"

#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// A message line and its end; anything longer is not a weight and is not buffered further.
constexpr int kMaxLectura = PesoBalanza::kMaxMensaje + 2;
}

QString TGestorBalanza::NombrePorDefecto()
{
    QString usuario;
    for (const char *v : {"USER", "LOGNAME", "USERNAME"}) {
        usuario = qEnvironmentVariable(v).trimmed();
        if (!usuario.isEmpty())
            break;
    }
    return Nombre(usuario);
}

QString TGestorBalanza::Nombre(const QString &usuario)
{
    QString u;
    for (QChar c : usuario.trimmed())
        u += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    if (u.isEmpty()) {
#ifdef Q_OS_UNIX
        u = QString::number(::getuid());
#else
        u = QStringLiteral("usuario");
#endif
    }
    return QStringLiteral("Gestor de la balanza-") + u;
}

TGestorBalanza::TGestorBalanza(QObject *parent)
    : QObject(parent)
    , m_servidor(new QLocalServer(this))
{
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_servidor->nextPendingConnection()) {
            m_estados.insert(s, Estado());
            connect(s, &QLocalSocket::readyRead, this, [this, s] { leer(s); });
            connect(s, &QLocalSocket::disconnected, this, [this, s] {
                leer(s);
                // What was left without a line end still counts as the message.
                const Estado e = m_estados.take(s);
                if (!e.linea.isEmpty() && !e.cortado)
                    emit mensaje(e.linea);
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
    auto it = m_estados.find(s);
    if (it == m_estados.end())
        return;
    Estado &e = *it;
    char buffer[256];
    qint64 n;
    while ((n = s->read(buffer, sizeof buffer)) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (!e.cortado)
                    emit mensaje(e.linea + '\n');
                e.linea.clear();
                e.cortado = false;
            } else if (!e.cortado) {
                e.linea += c;
                if (e.linea.size() > kMaxLectura) {
                    // Too long for a weight: reported once as such, the rest of the line dropped.
                    emit mensaje(e.linea);
                    e.linea.clear();
                    e.cortado = true;
                }
            }
        }
    }
}
