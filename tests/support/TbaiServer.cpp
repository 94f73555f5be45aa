#include "support/TbaiServer.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <sys/prctl.h>

namespace qvtest {

TbaiServer::~TbaiServer()
{
    stop();
}

QString TbaiServer::clientCa()
{
    return sourceDir() + QStringLiteral("/tests/fixtures/ticketbai/ca.pem");
}

QString TbaiServer::caFile() const
{
    return m_dir + QStringLiteral("/servidor.pem");
}

bool TbaiServer::start(const QString &dir)
{
    m_error.clear();
    m_dir = dir;
    QDir().mkpath(dir);
    // The server goes with the program that started it, even one that crashes or is killed.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("/usr/bin/python3"), {sourceDir() + QStringLiteral("/tests/servers/tbai_server.py"),
                                                        QStringLiteral("--dir"), dir, QStringLiteral("--client-ca"),
                                                        clientCa()});
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("el servidor TicketBAI no arranca: ") + m_process.errorString();
        return false;
    }
    while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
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

void TbaiServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool TbaiServer::answer(const QJsonObject &respuesta)
{
    m_process.write(QJsonDocument(respuesta).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(5000);
    // Wait until the server has queued it ("REQ" lines of earlier requests may come first).
    for (;;) {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return false;
        if (m_process.readLine().trimmed() == "OK")
            return true;
    }
}

bool TbaiServer::answer(int status, const QString &body, double delay)
{
    QJsonObject o{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
    if (delay > 0)
        o.insert(QStringLiteral("delay"), delay);
    return answer(o);
}

QString TbaiServer::respuestaTBAI(const QString &estado, const QString &csv, const QStringList &codigos)
{
    QString validacion;
    for (const QString &c : codigos)
        validacion += QStringLiteral("<ResultadosValidacion><Codigo>%1</Codigo><Descripcion>Motivo %1</Descripcion>"
                                     "<Azalpena>Arrazoia %1</Azalpena></ResultadosValidacion>")
                          .arg(c);
    // The services' shape: the root in the namespace of the registration answers, its children
    // unqualified.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<ns2:TicketBaiResponse xmlns:ns2=\"urn:ticketbai:emision\"><Salida>"
                          "<IdentificadorTBAI>TBAI-X</IdentificadorTBAI><FechaRecepcion>05-02-2022 10:00:00"
                          "</FechaRecepcion><Estado>%1</Estado><Descripcion>D</Descripcion><Azalpena>A</Azalpena>%2%3"
                          "</Salida></ns2:TicketBaiResponse>")
        .arg(estado, validacion, csv.isEmpty() ? QString() : QStringLiteral("<CSV>%1</CSV>").arg(csv));
}

int TbaiServer::requests() const
{
    return int(QDir(m_dir).entryList({QStringLiteral("req_*.json")}, QDir::Files).size());
}

QByteArray TbaiServer::body(int n) const
{
    QFile f(m_dir + QStringLiteral("/req_%1.body").arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject TbaiServer::info(int n) const
{
    QFile f(m_dir + QStringLiteral("/req_%1.json").arg(n));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

} // namespace qvtest
