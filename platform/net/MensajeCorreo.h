#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Internet messages (MIME) built and read with GMime: the mails the program sends, their ".eml"
// copies and those copies read back for sending again.
class MensajeCorreoError : public std::runtime_error
{
public:
    explicit MensajeCorreoError(const QString &m) : std::runtime_error(m.toStdString()), texto(m) {}
    QString texto;
};

struct MensajeCorreo
{
    QString de;                 // From and Sender
    QStringList para;           // To
    QString responderA;         // Reply-To; empty: none
    QString acuseLectura;       // Disposition-Notification-To; empty: none
    QString asunto;
    QString texto;              // text/plain part; always present
    QString html;               // text/html alternative; empty: none
    bool prioridadAlta = false;
    QString programa;           // X-Mailer
    QString adjuntoNombre;      // file name shown; empty: no attachment
    QByteArray adjunto;
    QString adjuntoTipo = QStringLiteral("application/octet-stream");

    // The message in Internet format with CRLF lines. Throws MensajeCorreoError.
    QByteArray construir() const;
    // Reads a message; throws MensajeCorreoError when the bytes are no Internet message.
    static MensajeCorreo leer(const QByteArray &bytes, QMap<QString, QString> *cabeceras = nullptr);
    // A saved message with new From/Sender, To, Reply-To, read receipt and subject, high priority,
    // the rest (parts, attachment) as it was. Throws MensajeCorreoError.
    static QByteArray redirigir(const QByteArray &bytes, const QString &de, const QStringList &para,
                                const QString &asunto);

    // "a@b, c@d; e@f" as a list of addresses, blanks trimmed, empties dropped.
    static QStringList direcciones(const QString &texto);
};
