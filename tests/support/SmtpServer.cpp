#include "support/SmtpServer.h"

#include "support/FreePort.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

namespace qvtest {

SmtpServer::~SmtpServer()
{
    stop();
}

bool SmtpServer::start(const QString &out, const Options &o)
{
    m_error.clear();
    m_out = out;
    m_port = freePort();
    QStringList args{sourceDir() + QStringLiteral("/tests/servers/smtp_server.py"), QStringLiteral("--port"),
                     QString::number(m_port), QStringLiteral("--out"), out};
    if (!o.cert.isEmpty())
        args << QStringLiteral("--cert") << o.cert << QStringLiteral("--key") << o.key;
    if (!o.user.isEmpty())
        args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
    if (o.refuseData)
        args << QStringLiteral("--refuse-data");
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("el servidor SMTP no arranca: ") + m_process.errorString();
        return false;
    }
    while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
    }
    const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
    if (!line.startsWith(QStringLiteral("PORT "))) {
        m_error = line + QLatin1Char(' ') + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    return true;
}

QList<QByteArray> SmtpServer::received() const
{
    QList<QByteArray> r;
    for (int n = 1;; ++n) {
        QFile f(m_out + QStringLiteral("/%1.eml").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            break;
        r << f.readAll();
    }
    return r;
}

void SmtpServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace qvtest
