#pragma once
// A tax number that cannot be read at all (empty, or its number part is not a plain integer).
#include <QString>
#include <stdexcept>

class EInvalidNif : public std::runtime_error
{
public:
    explicit EInvalidNif(const QString &mensaje = QStringLiteral("Nif inválido"))
        : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje) {}
    QString mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;
};
