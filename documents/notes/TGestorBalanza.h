#pragma once

// The local endpoint the weighing-scale program sends weights to while a purchase note is open:
// the local socket "Gestor de la balanza" in the user's private runtime folder (XDG_RUNTIME_DIR,
// owned by the user, mode 0700), so no other local user can take its name or talk to it. A
// message is one line of at most 39 characters; longer or unterminated talk is cut off.

#include <QByteArray>
#include <QHash>
#include <QObject>

class QLocalServer;
class QSocketNotifier;

class TGestorBalanza : public QObject
{
    Q_OBJECT
public:
    // The endpoint's full name in the user's private runtime folder; empty, with the Spanish
    // reason, when that folder is missing or not private to the user.
    static QString NombrePorDefecto(QString *error = nullptr);
    // The runtime folder when it is the user's own with mode 0700; empty otherwise.
    static QString CarpetaPrivada(QString *error = nullptr);

    explicit TGestorBalanza(QObject *parent = nullptr);
    ~TGestorBalanza() override;

    // Starts listening; a stale endpoint of a closed window is replaced. False with the reason.
    bool Escuchar(const QString &nombre, QString *error);
    QString NombreCompleto() const;

signals:
    // One message as sent, with its line end when it had one.
    void mensaje(const QByteArray &texto);

private:
    // A connection of the scale program: its descriptor, read as soon as the loop sees it readable,
    // and what it has sent of its current line.
    struct Conexion {
        QSocketNotifier *aviso = nullptr;
        QByteArray linea;
        bool cortado = false;   // the line outgrew a message: dropped up to its end
    };
    void aceptar(int fd);
    void leer(int fd);
    // Ends a connection; what it left without a line end still counts as a message.
    void cerrar(int fd);
    QLocalServer *m_servidor;
    QHash<int, Conexion> m_conexiones;
};
