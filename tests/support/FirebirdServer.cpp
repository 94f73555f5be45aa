#include "support/FirebirdServer.h"

#include "support/FreePort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvtest {
namespace {

const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kRaiz = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSeguridad = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
const QString kPasswordFile = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");

// ISC_PASSWORD of the installation's password file, quotes removed; empty when unreadable.
QString installedPassword()
{
    QFile f(kPasswordFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("ISC_PASSWORD=")) {
            QByteArray v = line.mid(13).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return QString::fromUtf8(v);
        }
    return QString();
}

} // namespace

FirebirdServer::~FirebirdServer()
{
    stop();
    if (m_machineLock >= 0)
        ::close(m_machineLock);
}

bool FirebirdServer::start()
{
    m_reason.clear();
    if (::geteuid() != 0 || !QFile::exists(kServer)) {
        m_reason = QStringLiteral("no se puede arrancar un servidor Firebird aquí (hace falta root y ") + kServer
            + QLatin1Char(')');
        return false;
    }
    m_password = installedPassword();
    if (m_password.isEmpty()) {
        m_reason = QStringLiteral("no se puede leer la clave de SYSDBA en ") + kPasswordFile;
        return false;
    }
    if (!m_folder.isValid()) {
        m_reason = QStringLiteral("no se puede crear la carpeta temporal del servidor");
        return false;
    }
    if (m_machineLock < 0) {
        m_machineLock = ::open("/tmp/qv-servidor-firebird.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // The lock ends with the process, however it ends.
        if (m_machineLock >= 0)
            ::flock(m_machineLock, LOCK_EX);
    }
    // Started again after kill() or stop(), it listens where its clients look for it.
    if (m_port == 0)
        m_port = freePort();
    if (m_port == 0) {
        m_reason = QStringLiteral("no hay ningún puerto libre");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_folder.path());
    if (!m_config.isEmpty()) {
        // A root of its own: every entry of the installed one but firebird.conf, which is ours, and
        // a copy of the security database, which a server opens for itself alone. (Such a server
        // serves logins, not the installed character sets: it is for trying how clients are met.)
        const QString raiz = QDir(m_folder.path()).filePath(QStringLiteral("raiz"));
        const QString seguridad = QDir(m_folder.path()).filePath(QStringLiteral("security3.fdb"));
        QDir().mkpath(raiz);
        for (const QFileInfo &e : QDir(kRaiz).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e.fileName() != QLatin1String("firebird.conf") && e.fileName() != QLatin1String("databases.conf"))
                QFile::link(e.absoluteFilePath(), QDir(raiz).filePath(e.fileName()));
        if (!QFile::exists(seguridad) && !QFile::copy(kSeguridad, seguridad)) {
            m_reason = QStringLiteral("no se puede copiar la base de datos de seguridad ") + kSeguridad;
            return false;
        }
        QFile conf(QDir(raiz).filePath(QStringLiteral("firebird.conf")));
        QFile alias(QDir(raiz).filePath(QStringLiteral("databases.conf")));
        if (!conf.open(QIODevice::WriteOnly) || !alias.open(QIODevice::WriteOnly)) {
            m_reason = QStringLiteral("no se puede escribir la configuración del servidor");
            return false;
        }
        const QString usuarios = m_legacyUsers.isEmpty() ? QString() : QStringLiteral("UserManager = Srp, Legacy_UserManager\n");
        conf.write(QStringLiteral("RemoteBindAddress = localhost\nUdfAccess = None\nSecurityDatabase = %1\n%2%3\n")
                       .arg(seguridad, usuarios, m_config.join(u'\n'))
                       .toUtf8());
        alias.write(QStringLiteral("security.db = %1\n").arg(seguridad).toUtf8());
        conf.close();
        alias.close();
        env.insert(QStringLiteral("FIREBIRD"), raiz);
        if (!m_legacyUsers.isEmpty()) {
            // Made by the tool in a process of its own, which reads this root's settings.
            QString sql;
            for (const auto &[usuario, clave] : std::as_const(m_legacyUsers))
                sql += QStringLiteral("CREATE USER %1 PASSWORD '%2' USING PLUGIN Legacy_UserManager;\n").arg(usuario, clave);
            sql += QStringLiteral("COMMIT;\n");
            QProcess isql;
            isql.setProcessEnvironment(env);
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStringLiteral("/usr/bin/isql-fb"), {QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-b"), seguridad});
            isql.write(sql.toUtf8());
            isql.closeWriteChannel();
            if (!isql.waitForFinished(30000) || isql.exitCode() != 0) {
                m_reason = QStringLiteral("no se pueden crear los usuarios del servidor: ") + QString::fromLocal8Bit(isql.readAll());
                return false;
            }
        }
    }
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(kServer, {QStringLiteral("-p"), QString::number(m_port)});
    if (!m_process.waitForStarted(10000)) {
        m_reason = QStringLiteral("el servidor Firebird no arranca: ") + m_process.errorString();
        return false;
    }
    // The process runs a moment before it listens.
    QElapsedTimer clock;
    clock.start();
    while (!listening()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_reason = QStringLiteral("el servidor Firebird terminó al arrancar: ")
                + QString::fromLocal8Bit(m_process.readAll()).trimmed();
            return false;
        }
        if (clock.elapsed() > 120000) {
            stop();
            m_reason = QStringLiteral("el servidor Firebird no acepta conexiones en el puerto %1").arg(m_port);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool FirebirdServer::listening() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

QString FirebirdServer::database(const QString &path) const
{
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(path);
}

void FirebirdServer::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void FirebirdServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

} // namespace qvtest
