#pragma once

// The local endpoint the weighing-scale program sends weights to while a purchase note is open:
// a local socket named "Gestor de la balanza-" + the machine user's login name (so two users of
// one machine each get their own), that only the user's own processes may open. A message is one
// line of at most 39 characters; longer or unterminated talk is cut off.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;

class TGestorBalanza : public QObject
{
    Q_OBJECT
public:
    // The endpoint of the user logged in on this machine.
    static QString NombrePorDefecto();
    // The endpoint of `usuario`: characters that could make the name a path are replaced by "_";
    // an empty user name falls back to the numeric user id.
    static QString Nombre(const QString &usuario);

    explicit TGestorBalanza(QObject *parent = nullptr);
    ~TGestorBalanza() override;

    // Starts listening; a stale endpoint of a closed window is replaced. False with the reason.
    bool Escuchar(const QString &nombre, QString *error);
    QString NombreCompleto() const;

signals:
    // One message as sent (without its line end).
    void mensaje(const QByteArray &texto);

private:
    // What a connection has sent of its current line.
    struct Estado {
        QByteArray linea;
        bool cortado = false;   // the line outgrew a message: dropped up to its end
    };
    void leer(QLocalSocket *s);
    QLocalServer *m_servidor;
    QHash<QLocalSocket *, Estado> m_estados;
};
