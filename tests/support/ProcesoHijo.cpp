#include "support/ProcesoHijo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>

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

void esperaSalida(const QString &carpeta, const QString &nombre)
{
    escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".listo"), "1");
    while (!QFile::exists(carpeta + QStringLiteral("/adelante")))
        QThread::msleep(5);
}

void daSalida(const QString &carpeta, const QStringList &nombres, int ms)
{
    const QDir dir(carpeta);
    const auto listos = [&] {
        return std::all_of(nombres.begin(), nombres.end(),
                           [&](const QString &n) { return QFile::exists(dir.filePath(n + QStringLiteral(".listo"))); });
    };
    QElapsedTimer reloj;
    reloj.start();
    while (!listos() && reloj.elapsed() < ms)
        QThread::msleep(10);
    escribeAviso(dir.filePath(QStringLiteral("adelante")), "1");
}

} // namespace qvtest
