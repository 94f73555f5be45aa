#pragma once
// A readable tax number whose control letter is wrong or missing. Carries the letter the number
// requires, so the caller can show it and store the corrected number.
#include <QChar>
#include <QString>
#include <stdexcept>

class EIncorrectNif : public std::runtime_error
{
public:
    EIncorrectNif(const QString &mensaje, QChar letra, const QString &numero)
        : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje), LetraCorrecta(letra),
          NifSinLetra(numero) {}
    QString mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;

public:
    QChar LetraCorrecta;   // the letter the number requires
    QString NifSinLetra;   // the number part, decimal, without leading zeros
};
