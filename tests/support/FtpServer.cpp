#include "support/FtpServer.h"

#include "support/TempDir.h"

namespace qvtest {

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start(const QString &root, const QString &user, const QString &password)
{
    m_error.clear();
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {sourceDir() + QStringLiteral("/tests/servers/ftp_server.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--user"), user, QStringLiteral("--password"), password});
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("el servidor FTP no arranca: ") + m_process.errorString();
        return false;
    }
    // Its first line, "PORT n", comes once it accepts connections.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
    }
    const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
    if (!line.startsWith(QStringLiteral("PORT "))) {
        m_error = line + QLatin1Char(' ') + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    m_port = line.mid(5);
    return true;
}

void FtpServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace qvtest
