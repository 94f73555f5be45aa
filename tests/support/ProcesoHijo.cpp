#include "support/ProcesoHijo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qvtest {

void escribeAviso(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(datos);
}

QProcess *lanzaHijo(const QString &prueba, const QList<QPair<QString, QString>> &variables)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[nombre, valor] : variables)
        env.insert(nombre, valor);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=") + prueba, QStringLiteral("--gtest_also_run_disabled_tests")});
    return p;
}

bool esperaEnCarpeta(const QString &carpeta, const std::function<bool()> &hecho, int limiteMs)
{
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        qFatal("inotify: %s", strerror(errno));
    // Watched before the first look, so nothing done in between is missed.
    if (::inotify_add_watch(fd, QFile::encodeName(carpeta).constData(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB)
        < 0)
        qFatal("inotify %s: %s", qPrintable(carpeta), strerror(errno));
    const QDeadlineTimer fin = limiteMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(limiteMs);
    bool listo = hecho();
    while (!listo && !fin.hasExpired()) {
        const qint64 resto = fin.remainingTime();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, resto < 0 ? -1 : int(std::min<qint64>(resto, 1 << 30))) > 0) {
            char sucesos[4096];
            while (::read(fd, sucesos, sizeof sucesos) > 0) {
            }
        }
        listo = hecho();
    }
    ::close(fd);
    return listo;
}

void esperaSalida(const QString &carpeta, const QString &nombre)
{
    escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".listo"), "1");
    const QString adelante = carpeta + QStringLiteral("/adelante");
    esperaEnCarpeta(carpeta, [&] { return QFile::exists(adelante); }, -1);
}

void daSalida(const QString &carpeta, const QStringList &nombres, int ms)
{
    const QDir dir(carpeta);
    const auto listos = [&] {
        return std::all_of(nombres.begin(), nombres.end(),
                           [&](const QString &n) { return QFile::exists(dir.filePath(n + QStringLiteral(".listo"))); });
    };
    esperaEnCarpeta(carpeta, listos, ms);
    escribeAviso(dir.filePath(QStringLiteral("adelante")), "1");
}

} // namespace qvtest
