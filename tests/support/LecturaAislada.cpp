#include "support/LecturaAislada.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cstdio>
#include <exception>
#include <new>
#include <sys/resource.h>

namespace qvtest::LecturaAislada {

namespace {

constexpr const char *kMarca = "QV-LECTURA ";

qint64 campoKb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(qsizetype(qstrlen(campo))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

qint64 picoKb(bool reinicia)
{
    if (reinicia) {
        QFile c(QStringLiteral("/proc/self/clear_refs"));
        if (c.open(QIODevice::WriteOnly))
            c.write("5");
    }
    return campoKb("VmHWM:");
}

int informa(const std::function<qint64()> &lee, qint64 limiteMb, const std::function<QString(std::exception_ptr)> &mensajeDe)
{
    if (limiteMb > 0) {
        const rlim_t tope = rlim_t(campoKb("VmData:") + limiteMb * 1024) * 1024;
        const rlimit r{tope, tope};
        ::setrlimit(RLIMIT_DATA, &r);
    }
    const qint64 antes = picoKb(true);
    qint64 filas = -1;
    QString mensaje;
    try {
        filas = lee();
    } catch (const std::bad_alloc &) {
        mensaje = QStringLiteral("SIN MEMORIA");
    } catch (...) {
        if (mensajeDe)
            mensaje = mensajeDe(std::current_exception());
        if (mensaje.isEmpty()) {
            try {
                throw;
            } catch (const std::exception &e) {
                mensaje = QString::fromUtf8(e.what());
            } catch (...) {
                mensaje = QStringLiteral("excepción desconocida");
            }
        }
    }
    const qint64 pico = picoKb(false) - antes;
    std::printf("%spico_kb=%lld filas=%lld\n", kMarca, static_cast<long long>(pico), static_cast<long long>(filas));
    std::printf("%smensaje=%s\n", kMarca, mensaje.simplified().toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

Medida ejecuta(const QString &programa, const QStringList &argumentos, const QList<QPair<QString, QString>> &variables,
               int ms)
{
    Medida m;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[nombre, valor] : variables)
        env.insert(nombre, valor);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(30000))
        return m;
    if (!p.waitForFinished(ms))
        p.kill(), p.waitForFinished(5000);
    m.texto = QString::fromUtf8(p.readAll());
    m.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    static const QRegularExpression cifras(QStringLiteral("^QV-LECTURA pico_kb=(-?\\d+) filas=(-?\\d+)$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression texto(QStringLiteral("^QV-LECTURA mensaje=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch c = cifras.match(m.texto);
    if (c.hasMatch()) {
        m.informo = true;
        m.picoKb = c.captured(1).toLongLong();
        m.filas = c.captured(2).toLongLong();
        m.mensaje = texto.match(m.texto).captured(1);
    }
    return m;
}

} // namespace qvtest::LecturaAislada
