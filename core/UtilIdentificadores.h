#pragma once
// Plain routines of the Spanish identifier checks and EAN check digits. The string toolbox offers the
// same checks as operations; both share this code.
#include <QChar>
#include <QString>

// Checks a tax number and rewrites `valor` in normal form. Throws EInvalidNif when it cannot be read,
// EIncorrectNif when its letter is wrong or missing (`valor` then already holds the right letter).
bool TesteaNif(QString &valor);
// True for an 8- or 13-digit code whose last digit is its check digit; false for other lengths.
// Throws EConversion when the code holds a non-digit.
bool EsEANValido(const QString &codigo);
// Check digit of a 12-digit code. Throws std::invalid_argument ("<code> no tiene la longitud
// correcta") for another length, EConversion for a non-digit.
QString DigitoControlEAN13(const QString &codigo);

namespace UtilIdentificadores {

bool nifSinLetras(const QString &texto);
QString digitoCuenta(const QString &entidad, const QString &agencia, const QString &cuenta);
// Check digit of an EAN code's data digits (the code without its last character), any length.
QChar digitoControlEAN(const QString &datos);
bool eanValido(const QString &codigo, bool admite14);
QString generarValidEAN(const QString &ean);
QString generaEAN13(int contador);
bool validaEMail(const QString &email);
QString provinciaCorrespondiente(int cpostal);

} // namespace UtilIdentificadores
