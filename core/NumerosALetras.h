#pragma once
// Numbers and amounts written in Spanish words, in capitals without accents, for printed collection
// and payment documents. Every word is preceded by one blank; a negative number starts with "MENOS".
#include <QString>
#include <QtGlobal>

// Words of an integer: 0 gives an empty text, 1 " UNO", 21000 " VEINTIUN MIL", 1000000 " UN MILLON".
// Throws std::out_of_range beyond 999.999.999.999 in either sign.
QString numeroAletra(qint64 numero);

namespace NumerosALetras {

// Integer part in words, then " con" and the cents in words when there are any, one blank between
// words (" DOCE con CINCUENTA"). The amount is rounded half away from zero to cents first. Throws std::out_of_range for NaN, infinities and
// amounts numeroAletra cannot write.
QString importeLetra(double importe);

} // namespace NumerosALetras
