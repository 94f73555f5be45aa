#pragma once

// The local endpoint the weighing-scale program sends weights to while a purchase note is open:
// the local socket "Gestor de la balanza" in a folder of the user's alone (owned by the user, mode
// 0700), so no other local user can take its name, listen in its place or talk to it: the
// session's runtime folder (XDG_RUNTIME_DIR) when it is such a folder, else ".qv40zev" in the
// user's home (a home that is the user's and others cannot write), made private here. The scale
// program finds it by the same rule. A message is one line of at most 39 characters; longer or
// unterminated talk is cut off.

#include <QByteArray>
#include <QHash>
#include <QObject>

class QLocalServer;
class QSocketNotifier;

class TGestorBalanza : public QObject
{
    Q_OBJECT
public:
    // The endpoint's full name in the user's private folder; empty, with the Spanish reason, when
    // no such folder can be had (the link then does not start).
    static QString NombrePorDefecto(QString *error = nullptr);
    // The user's private folder (see above); empty, with the reason, when the home is another
    // user's or others can write in it, or its folder was made by another user, is a link or a
    // file, or others can enter it.
    static constexpr const char *kCarpetaEnCasa = ".qv40zev";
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
