#pragma once

#include "platform/net/NetError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// SMTP through libcurl. Every call opens and closes its own connection.
//
// Credentials never travel without TLS: an account that authenticates over a plain connection is
// refused before anything is sent (NetError Connect), whatever its settings say.
class SmtpTransfer
{
public:
    enum class Seguridad {
        Ninguna,          // plain; STARTTLS used when the server offers it
        StartTls,         // STARTTLS required
        TlsImplicito      // TLS from the first byte (smtps, usually port 465)
    };

    struct Account
    {
        QString host;
        int port = 25;
        Seguridad seguridad = Seguridad::Ninguna;
        bool autenticar = false;
        QString user;
        QString password;      // never logged nor put in an error text
        bool preferirNtlm = false;
        QString ficheroCA;     // extra trusted certificates (PEM); empty: the system's store
        long timeoutSeconds = 30;
    };

    // Connects, greets and logs in, then leaves. Throws NetError (Connect).
    static void check(const Account &account);
    // Sends `message` (Internet message format, CRLF lines) from `from` to every recipient.
    // Throws NetError: Connect (unreachable, TLS, login) or Transfer (refused, dropped).
    static void send(const Account &account, const QString &from, const QStringList &recipients,
                     const QByteArray &message);

    // Whether the libcurl in use can log in with NTLM.
    static bool ntlmDisponible();

private:
    static void perform(const Account &account, const QString &from, const QStringList &recipients,
                        const QByteArray *message);
};
