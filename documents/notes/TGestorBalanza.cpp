#include "documents/notes/TGestorBalanza.h"

#include "core/TIdioma.h"
#include "documents/notes/PesoBalanza.h"

#include <QLocalServer>
#include <QPointer>
#include <QSocketNotifier>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A message line and its end; anything longer is not a weight and is not buffered further.
constexpr int kMaxLectura = PesoBalanza::kMaxMensaje + 2;

// Hands each accepted connection over as its bare descriptor. A weight is read straight from it
// once the loop sees it readable: one read, where a buffered socket first asks the kernel how much
// is waiting and copies it through its own buffer.
class Servidor : public QLocalServer
{
public:
    Servidor(QObject *parent, std::function<void(int)> alEntrar) : QLocalServer(parent), m_alEntrar(std::move(alEntrar)) {}

protected:
    void incomingConnection(quintptr descriptor) override { m_alEntrar(int(descriptor)); }

private:
    std::function<void(int)> m_alEntrar;
};
}

namespace balanza_carpeta {

QString permisos(mode_t m)
{
    return QString::number(m & 0777, 8).rightJustified(4, u'0');
}

// Why `carpeta` is not a folder of this user's alone, checked on the folder opened (never through a
// link), so nothing can be swapped in between; empty when it is. `recienCreada`: made by this
// process a moment ago, whose mode the umask may have narrowed and is set again.
QString motivo(const QString &carpeta, bool recienCreada)
{
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            return TraduceMensaje(QStringLiteral("RSE_BAL_NO_CARPETA"));
        return TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_ABRE"), {QString::fromLocal8Bit(std::strerror(errno))});
    }
    struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return TraduceMensaje(QStringLiteral("RSE_BAL_NO_CARPETA"));
    if (st.st_uid != ::getuid())
        return TraduceMensajeFmt(QStringLiteral("RSE_BAL_OTRO_DUENO"), {QString::number(st.st_uid)});
    if ((st.st_mode & 0777) != 0700 && !(recienCreada && ::fchmod(fd, 0700) == 0))
        return TraduceMensajeFmt(QStringLiteral("RSE_BAL_PERMISOS"), {permisos(st.st_mode)});
    return {};
}

} // namespace balanza_carpeta

QString TGestorBalanza::CarpetaPrivada(QString *error)
{
    using namespace balanza_carpeta;
    // The session's runtime folder, when there is one of this user's alone.
    const QString sesion = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!sesion.isEmpty() && QDir::isAbsolutePath(sesion) && motivo(sesion, false).isEmpty())
        return sesion;
    // Otherwise a folder of our own in the user's home, where no other user can make it first (a
    // shared temporary folder would let anyone take the name before us, and the scale program,
    // looking there, would give them the weights). The home itself must be the user's and closed
    // to other users' writing, or the folder in it could be swapped.
    const QString casa = QDir::homePath();
    QString por;
    struct stat st {};
    if (::stat(QFile::encodeName(casa).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        por = TraduceMensaje(QStringLiteral("RSE_BAL_NO_CARPETA"));
    else if (st.st_uid != ::getuid())
        por = TraduceMensajeFmt(QStringLiteral("RSE_BAL_OTRO_DUENO"), {QString::number(st.st_uid)});
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        por = TraduceMensajeFmt(QStringLiteral("RSE_BAL_CASA_ABIERTA"), {permisos(st.st_mode)});
    if (!por.isEmpty()) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_CARPETA_INSEGURA"), {casa, por});
        return {};
    }
    const QString carpeta = QDir(casa).filePath(QLatin1String(kCarpetaEnCasa));
    const bool creada = ::mkdir(QFile::encodeName(carpeta).constData(), 0700) == 0;
    if (!creada && errno != EEXIST)
        por = TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_CREA"), {QString::fromLocal8Bit(std::strerror(errno))});
    else
        por = motivo(carpeta, creada);
    if (por.isEmpty())
        return carpeta;
    if (error)
        *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_CARPETA_INSEGURA"), {carpeta, por});
    return {};
}

QString TGestorBalanza::NombrePorDefecto(QString *error)
{
    const QString carpeta = CarpetaPrivada(error);
    return carpeta.isEmpty() ? QString() : QDir(carpeta).filePath(QStringLiteral("Gestor de la balanza"));
}

TGestorBalanza::TGestorBalanza(QObject *parent)
    : QObject(parent)
    , m_servidor(new Servidor(this, [this](int fd) { aceptar(fd); }))
{
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
}

TGestorBalanza::~TGestorBalanza()
{
    m_servidor->close();
    for (auto it = m_conexiones.begin(); it != m_conexiones.end(); ++it) {
        delete it->aviso;
        ::close(it.key());
    }
}

void TGestorBalanza::aceptar(int fd)
{
    // Never blocking: a notice that finds nothing to read leaves the loop free.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        return;
    }
    Conexion c;
    c.aviso = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(c.aviso, &QSocketNotifier::activated, this, [this, fd] { leer(fd); });
    m_conexiones.insert(fd, c);
}

bool TGestorBalanza::Escuchar(const QString &nombre, QString *error)
{
    if (nombre.isEmpty()) {
        if (error && error->isEmpty())
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_SIN_ESCUCHA"), {nombre, QString()});
        return false;
    }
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

void TGestorBalanza::leer(int fd)
{
    auto it = m_conexiones.find(fd);
    if (it == m_conexiones.end())
        return;
    // One read per notice: what does not fit is read at the next turn of the loop, so a flood of
    // talk never keeps the window from its other work.
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        cerrar(fd);   // the scale program hung up, or the connection broke
        return;
    }
    Conexion &e = *it;
    QList<QByteArray> mensajes;
    const char *p = buffer;
    const char *const fin = buffer + n;
    while (p < fin) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(fin - p)));
        const char *hasta = lf ? lf : fin;
        if (!e.cortado) {
            const qsizetype cabe = kMaxLectura + 1 - e.linea.size();
            e.linea.append(p, std::min<qsizetype>(hasta - p, cabe));
            if (e.linea.size() > kMaxLectura) {
                // Too long for a weight: reported once as such, the rest of the line dropped.
                mensajes << e.linea;
                e.linea.clear();
                e.cortado = true;
            }
        }
        if (!lf)
            break;
        if (!e.cortado)
            mensajes << e.linea + '\n';
        e.linea.clear();
        e.cortado = false;
        p = lf + 1;
    }
    // Handed over once the connection's state is whole: a receiver may run the loop or close the
    // window.
    const QPointer<TGestorBalanza> vivo(this);
    for (const QByteArray &m : std::as_const(mensajes)) {
        emit mensaje(m);
        if (!vivo)
            return;
    }
}

void TGestorBalanza::cerrar(int fd)
{
    auto it = m_conexiones.find(fd);
    if (it == m_conexiones.end())
        return;
    const Conexion e = *it;
    m_conexiones.erase(it);
    // Off before the descriptor goes: the notice may be the one running now.
    e.aviso->setEnabled(false);
    e.aviso->deleteLater();
    ::close(fd);
    if (!e.linea.isEmpty() && !e.cortado)
        emit mensaje(e.linea);
}
