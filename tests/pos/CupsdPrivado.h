#pragma once
// A private CUPS scheduler for the tests, as CUPS's own tests run one: its own configuration
// folder, a free port on 127.0.0.1, FileDevice Yes, and one raw queue whose output lands in a file.
// The queue writes through a small backend of the test folder: on this system the scheduler's
// own "file:" output needs a filter (gziptoany) that is not installed.
#include <QProcess>
#include <QString>

class CupsdPrivado
{
public:
    explicit CupsdPrivado(const QString &carpeta, const QString &cola = QStringLiteral("TICKETS"));
    ~CupsdPrivado();

    // False when the scheduler could not start here; razon() says why.
    bool activo() const { return m_activo; }
    QString razon() const { return m_razon; }
    // What the queue printed so far, waiting up to `ms` for a job to land.
    QByteArray salida(int ms = 10000) const;
    // Forgets what was printed so far.
    void vaciar() const;
    QString servidor() const { return QStringLiteral("127.0.0.1:%1").arg(m_puerto); }

private:
    QString m_carpeta;
    QProcess m_proceso;
    int m_puerto = 0;
    bool m_activo = false;
    QString m_razon;
};
