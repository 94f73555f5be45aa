#pragma once

// One line on the counter's windows while the database server is away: since when, and that
// nothing is stored until it answers again. The loss itself is told once in a box (TDM); the line
// keeps the state in sight instead of a box per action. Meanwhile the line watches the server's
// port without blocking the window and reconnects as soon as it answers; then it says so once,
// for a while, and hides. Never shown for a database opened in this process (no server to lose).
#include <QDateTime>
#include <QLabel>

class QTcpSocket;
class QTimer;
class TDM;

class TLineaConexion : public QLabel
{
    Q_OBJECT
public:
    explicit TLineaConexion(TDM &dm, QWidget *parent = nullptr);
    ~TLineaConexion() override;

    // Reads the connection's state now and shows it.
    void Actualizar();

    // The server's host and port in a database name ("host/3051:/path", "host:path"); false for
    // a file opened in this process.
    static bool Servidor(const QString &base, QString &host, quint16 &puerto);

private:
    void sondea();
    void recuperada();

    TDM &m_dm;
    QTimer *m_reloj;
    QTcpSocket *m_sonda = nullptr;
    QDateTime m_desde;        // the loss seen first; invalid while connected
    QDateTime m_vuelta;       // the connection came back; the line says so until a while after
    QDateTime m_ultimaSonda;
};
