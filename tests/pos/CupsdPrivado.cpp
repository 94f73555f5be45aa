/*
 * Runs a private cupsd for tests. The constructor builds a tree under the given folder and writes
 * configuration with all CUPS paths under it. That configuration has one queue whose shell backend
 * appends each job to salida.bin. It then starts cupsd in the foreground, waits until its loopback
 * port accepts connections, and points the CUPS client library at it. On any failure it records a
 * reason in m_razon and returns with m_activo false. salida waits for captured bytes to settle,
 * vaciar clears them, and the destructor resets the client server and stops the daemon.
 */
#include "CupsdPrivado.h"

#include "support/FreePort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>
#include <unistd.h>

namespace {

// Returns false if the file cannot be opened or fewer bytes than given are written; permissions
// are set only when some were passed, and only after closing.
bool escribe(const QString &ruta, const QByteArray &texto, QFile::Permissions permisos = {})
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size())
        return false;
    f.close();
    return permisos == QFile::Permissions() || f.setPermissions(permisos);
}

} // namespace

CupsdPrivado::CupsdPrivado(const QString &carpeta, const QString &cola) : m_carpeta(QDir(carpeta).absolutePath())
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFile::exists(cupsd)) {
        m_razon = QStringLiteral("cupsd no está instalado");
        return;
    }
    if (geteuid() != 0) {
        m_razon = QStringLiteral("cupsd privado solo arranca como root aquí");
        return;
    }
    m_puerto = qvtest::freePort();
    QDir d(m_carpeta);
    for (const char *s : {"spool", "cache", "state", "log", "tmp", "bin/backend"})
        d.mkpath(QString::fromLatin1(s));
    // Mode 0755 lets accounts other than the owner, such as the lp user named in cups-files.conf,
    // traverse into the folder.
    QFile::setPermissions(m_carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // ServerBin points inside the folder, so the system helper programs are linked there; link
    // failures are not checked.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), d.filePath(QStringLiteral("bin/daemon")));
    QFile::link(QStringLiteral("/usr/lib/cups/notifier"), d.filePath(QStringLiteral("bin/notifier")));
    const QByteArray raiz = m_carpeta.toUtf8();
    bool ok = escribe(d.filePath(QStringLiteral("cupsd.conf")),
                      "Listen 127.0.0.1:" + QByteArray::number(m_puerto) + "\nLogLevel warn\nBrowsing Off\n"
                      "DefaultAuthType None\nWebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
           && escribe(d.filePath(QStringLiteral("cups-files.conf")),
                      "FileDevice Yes\nServerRoot " + raiz + "\nServerBin " + raiz + "/bin\nRequestRoot " + raiz
                          + "/spool\nCacheDir " + raiz + "/cache\nStateDir " + raiz + "/state\nTempDir " + raiz
                          + "/tmp\nErrorLog " + raiz + "/log/error_log\nAccessLog " + raiz + "/log/access_log\nPageLog "
                          + raiz + "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n")
           && escribe(d.filePath(QStringLiteral("printers.conf")),
                      "<Printer " + cola.toUtf8() + ">\nDeviceURI captura:" + raiz + "/salida.bin\nState Idle\n"
                          "Accepting Yes\nShared No\n</Printer>\n")
           && escribe(d.filePath(QStringLiteral("bin/backend/captura")),
                      "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct captura \"Unknown\" \"Captura\"'; exit 0; }\n"
                      "out=\"${DEVICE_URI#captura:}\"\nif [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n",
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ok) {
        m_razon = QStringLiteral("no se pudo escribir la configuración de cupsd");
        return;
    }
    m_proceso.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess owns it and can stop it later.
    m_proceso.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("cupsd.conf")),
                            QStringLiteral("-s"), d.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_proceso.waitForStarted(5000)) {
        m_razon = QStringLiteral("cupsd no arranca: %1").arg(m_proceso.errorString());
        return;
    }
    QElapsedTimer t;
    t.start();
    // Polls for up to 120 s: each try waits 200 ms to connect, then sleeps 100 ms. If cupsd exits,
    // the loop stops early and its merged output becomes the reason.
    while (t.elapsed() < 120000) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_puerto));
        if (s.waitForConnected(200)) {
            m_activo = true;
            break;
        }
        if (m_proceso.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    if (!m_activo) {
        m_razon = QStringLiteral("cupsd no responde: %1").arg(QString::fromLocal8Bit(m_proceso.readAll()));
        return;
    }
    // From here on, CUPS client calls in this process, including cupsGetJobs in salida, go to the
    // private daemon.
    cupsSetServer(servidor().toUtf8().constData());
}

CupsdPrivado::~CupsdPrivado()
{
    cupsSetServer(nullptr);
    if (m_proceso.state() != QProcess::NotRunning) {
        // Sends a polite stop with 5 s of grace, then kills it and waits briefly to reap it.
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(5000))
            m_proceso.kill();
        m_proceso.waitForFinished(2000);
    }
}

// Polls every 100 ms until ms runs out. For example, reads of empty, 512 bytes with a job active,
// then 512 bytes with none return on the third read. On timeout it returns the last read, which
// may be partial or empty. A missing file leaves the last read untouched.
QByteArray CupsdPrivado::salida(int ms) const
{
    const QString ruta = m_carpeta + QStringLiteral("/salida.bin");
    QElapsedTimer t;
    t.start();
    QByteArray ultimo;
    // The job is complete once the file stops growing and no job is left in the queue.
    while (t.elapsed() < ms) {
        QFile f(ruta);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            cups_job_t *jobs = nullptr;
            // A null destination counts active jobs on every queue. The list is freed at once
            // because only the count is used, and only a count of exactly zero counts as idle.
            const int n = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, jobs);
            if (n == 0 && b == ultimo && !b.isEmpty())
                return b;
            ultimo = b;
        }
        QThread::msleep(100);
    }
    return ultimo;
}

void CupsdPrivado::vaciar() const
{
    // The backend appends, so without this each salida would also return earlier jobs' bytes.
    QFile::remove(m_carpeta + QStringLiteral("/salida.bin"));
}
