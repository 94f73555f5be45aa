#pragma once

#include <QString>
#include <stdexcept>

// Failure of a core utility (files, settings, cipher), carrying the Spanish text for the user.
class EUtilError : public std::runtime_error
{
public:
    explicit EUtilError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
