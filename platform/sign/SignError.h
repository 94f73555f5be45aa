#pragma once

#include <QString>
#include <stdexcept>

// Failure of the certificate or signing layer. The kind lets the caller give the user its own text
// (a missing file and a wrong password call for different advice); the message holds the library's
// detail for the log and never a password.
class SignError : public std::runtime_error
{
public:
    enum class Kind { FileMissing, NoPrivateKey, BadDocument, Signing };

    SignError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};
