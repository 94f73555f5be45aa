#include "platform/net/ClaveDescargas.h"

#include "platform/net/ListaFirmada.h"
#include "platform/net/NetError.h"
#include "platform/text/Textos.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clave_descargas {

struct Origen {
    QString ruta;
    uid_t administrador = 0;
};

QMutex &mutex()
{
    static QMutex m;
    return m;
}

Origen &prueba()
{
    static Origen o;
    return o;
}

Origen origen()
{
    QMutexLocker l(&mutex());
    if (!prueba().ruta.isEmpty())
        return prueba();
    return {QStringLiteral(QV_FICHERO_CLAVE_DESCARGAS), 0};
}

[[noreturn]] void desconfia(const QString &ruta, const QString &motivo)
{
    throw NetError(NetError::Kind::Signature, Textos::texto("RSE_RED_CLAVE_FICHERO", {ruta, motivo}));
}

QString modo(mode_t m)
{
    return QString::number(m & 07777, 8).rightJustified(4, u'0');
}

// Every folder above the file: owned by root or the administrator, and writable by nobody else
// unless it is sticky (there no one can rename or remove another user's file).
void compruebaCarpetas(const QString &ruta, uid_t administrador)
{
    QString carpeta = QFileInfo(ruta).absolutePath();
    for (;;) {
        struct stat st {};
        if (::lstat(QFile::encodeName(carpeta).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            desconfia(ruta, Textos::texto("RSE_RED_CLAVE_CARPETA", {carpeta, modo(st.st_mode)}));
        const bool dueno = st.st_uid == 0 || st.st_uid == administrador;
        const bool abierta = (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX);
        if (!dueno || abierta || ((st.st_mode & S_IWGRP) && !(st.st_mode & S_ISVTX)))
            desconfia(ruta, Textos::texto("RSE_RED_CLAVE_CARPETA", {carpeta, modo(st.st_mode)}));
        if (carpeta == QLatin1String("/"))
            return;
        carpeta = QFileInfo(carpeta).absolutePath();
    }
}

} // namespace clave_descargas

QString ClaveDescargas::ficheroAdministrador()
{
    return clave_descargas::origen().ruta;
}

void ClaveDescargas::setFicheroPrueba(const QString &ruta, uid_t administrador)
{
    QMutexLocker l(&clave_descargas::mutex());
    clave_descargas::prueba() = {ruta, administrador};
}

QString ClaveDescargas::deConfianza()
{
    using namespace clave_descargas;
    const Origen o = origen();
    const QByteArray nombre = QFile::encodeName(o.ruta);
    // Checked on what was opened, never on the name: nothing can be swapped in between.
    const int fd = ::open(nombre.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ListaFirmada::clavePublicaPorDefecto();   // no replacement: the key built in
        if (errno == ELOOP)
            desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_ENLACE"));
        desconfia(o.ruta, QString::fromLocal8Bit(::strerror(errno)));
    }
    struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_NO_FICHERO"));
    if (st.st_uid != o.administrador)
        desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_DUENO", {QString::number(st.st_uid)}));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_PERMISOS", {modo(st.st_mode)}));
    compruebaCarpetas(o.ruta, o.administrador);

    // A key is 44 characters; the file holds one line and perhaps comments.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 || n == ssize_t(sizeof buffer))
        desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_CONTENIDO"));
    QString clave;
    for (const QByteArray &linea : QByteArray(buffer, qsizetype(n)).split('\n')) {
        const QByteArray t = linea.trimmed();
        if (t.isEmpty() || t.startsWith('#'))
            continue;
        if (!clave.isEmpty())
            desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_CONTENIDO"));
        clave = QString::fromLatin1(t);
    }
    const auto raw = QByteArray::fromBase64Encoding(clave.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (clave.isEmpty() || !raw || raw.decoded.size() != 32)
        desconfia(o.ruta, Textos::texto("RSE_RED_CLAVE_CONTENIDO"));
    return clave;
}
