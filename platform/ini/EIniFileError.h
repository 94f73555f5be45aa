#pragma once

#include <QString>
#include <stdexcept>

// A settings file (workstation ini file, secrets file) that cannot be read or written. Raised by
// the configuration classes that build on IniFile and SecretStore; those two report by return value.
class EIniFileError : public std::runtime_error
{
public:
    explicit EIniFileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
