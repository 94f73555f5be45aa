#include "platform/ini/FirmaFichero.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <sys/stat.h>

namespace {

qint64 ms(const timespec &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool igual(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FirmaFichero FirmaFichero::de(const QString &fichero)
{
    FirmaFichero f;
    struct stat st {};
    if (fichero.isEmpty() || ::stat(QFile::encodeName(fichero).constData(), &st) != 0)
        return f;
    f.m_existe = true;
    f.m_dispositivo = st.st_dev;
    f.m_inodo = st.st_ino;
    f.m_tamano = st.st_size;
    f.m_modificado = st.st_mtim;
    f.m_cambiado = st.st_ctim;
    return f;
}

bool FirmaFichero::operator==(const FirmaFichero &o) const
{
    return m_existe == o.m_existe && m_dispositivo == o.m_dispositivo && m_inodo == o.m_inodo && m_tamano == o.m_tamano
           && igual(m_modificado, o.m_modificado) && igual(m_cambiado, o.m_cambiado);
}

bool FirmaFichero::asentada(qint64 ahoraMs) const
{
    return !m_existe || ahoraMs - std::max(ms(m_modificado), ms(m_cambiado)) >= kAsentadaMs;
}

QByteArray FirmaFichero::contenido(const QString &fichero)
{
    QFile f(fichero);
    if (!f.exists())
        return QByteArray("");
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray b = f.readAll();
    return b.isNull() ? QByteArray("") : b;
}

namespace {
std::atomic<qint64> g_adelantoMs{0};
}

void FirmaFichero::setAdelantoMs(qint64 ms) { g_adelantoMs = ms; }

bool FirmaFichero::sigueIgual(const QString &fichero, FirmaFichero &firma, const QByteArray &bytes)
{
    const FirmaFichero ahora = de(fichero);
    if (ahora == firma && ahora.asentada(QDateTime::currentMSecsSinceEpoch() + g_adelantoMs))
        return true;
    // Just written, or changed in a way its times may not show: the same bytes are the same file.
    if (bytes.isNull() || contenido(fichero) != bytes)
        return false;
    firma = ahora;
    return true;
}
