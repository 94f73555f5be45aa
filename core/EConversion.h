#pragma once
// Conversion error: a text that should hold a number, a digit string or a date does not.
#include <QString>
#include <stdexcept>

class EConversion : public std::runtime_error
{
public:
    explicit EConversion(const QString &mensaje)
        : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje) {}
    QString mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;
};
