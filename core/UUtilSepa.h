#pragma once
// Bank account, creditor identifier and SEPA text routines. Free routines without state: each returns
// its result or throws EUtilError with a Spanish text; none shows a window. Runs on the UI thread.

#include <QDate>
#include <QDomElement>
#include <QString>
#include <QVariant>

class DataSet;

namespace UUtilSepa {

// Two ISO 7064 MOD 97-10 check digits of text + country + "00" (letters A..Z count 10..35). The
// remainder is taken by streaming the digits, so the length is unbounded. A character that is neither
// a digit nor an upper-case letter throws. The country is taken in any case.
QString DigitosControlIBAN(const QString &texto, const QString &pais);

// Country + check digits + the 20-digit Spanish account (each field zero-filled, a longer field cut to
// its first characters). The four fields arrive as plain digit texts.
QString FormatearIBAN(const QString &entidad, const QString &oficina, const QString &dc,
                      const QString &cuenta, const QString &pais);

// A float account column as the plain digits FormatearIBAN expects (no exponent, no decimals).
QString CuentaComoTexto(double cuenta);

QString CleanIBAN(const QString &texto);
// True when the IBAN can go in a SEPA file: a SEPA country, that country's length, right check digits
// and, for Spain, 20 digits whose two account control digits are right. Never throws.
bool ValidarIBAN(const QString &texto);

// True for a BIC in the ISO 9362 form the SEPA schemas take (8 or 11 characters, upper case, no
// blanks or line breaks). Never throws.
bool ValidarBIC(const QString &texto);

// True for a SEPA creditor identifier (AT-02) as a file may carry it: country letters, two check
// digits, a business code of three letters or digits and the national identifier, upper case and
// nothing else (no blanks), at most 35 characters, and the check digits those of the national
// identifier and country (the business code takes no part). Never throws.
bool ValidarAT02(const QString &texto);

// True for a country code of ISO 3166-1 (two upper-case letters officially assigned).
bool EsPaisISO(const QString &codigo);

QString FormatearNIF(const QString &nif);
// SEPA creditor identifier (AT-02): country, check digits of the cleaned NIF, suffix, cleaned NIF.
QString FormatearAT02(const QString &nif, const QString &pais, const QString &sufijo);

// The text cut to `ancho` characters, or padded with `relleno` repeated (ancho - length) times.
QString RellenarCadena(bool izquierda, int ancho, const QString &texto, const QString &relleno);

// Every Latin letter written with the basic letters A-Z a-z: marks dropped (ü u, à a, ç c, ñ n),
// ligatures and special letters spelt out (ß ss, or SS after a capital; æ ae, ø o) and the ordinal
// indicators as letters (ª a, º o). Other characters stay as they are.
QString TransliteraLatino(const QString &texto);

// Latin letters transliterated, characters outside the SEPA set dropped, apostrophes as "&apos;",
// cut to maxLen without ever leaving a fragment of an "&apos;".
QString ConvierteCaracterSepa(const QString &texto, int maxLen);

// Amount with a point and two decimals, rounded half away from zero (".50" for 0.5). A negative or
// non-finite amount throws, and so does one of 10^13 or more, whose cents could no longer be exact.
QString DevuelveDineroXml(double importe);

// The field's value; a null or empty field first gets `defecto` stored and posted.
QVariant AsignarSiVacio(DataSet &tabla, const QString &campo, const QVariant &defecto);

// Appends <nombre>texto</nombre> to padre. A received "&apos;" becomes one apostrophe, which the XML
// writer emits as is, so the file never holds "&amp;apos;".
QDomElement AnadirNodo(QDomElement padre, const QString &nombre, const QString &texto);

// Postal-address block: Ctry, the address line and "postal code town province" as a second line.
QDomElement InsertaDireccion(QDomElement padre, const QString &nombre, const QString &direccion,
                             const QString &poblacion, const QString &provincia, const QString &pais,
                             const QVariant &cpostal);

QString GenerarIdMensajeSepa(const QString &codigo, int cuaderno, const QDate &fecha);
QString GenerarIdPagoSepa(const QString &codigo, const QDate &fecha);
QString GenerarIdReciboSepa(const QString &codigo, const QDate &fecha);
QString FormatearMandatoSepa(int codigo);

// Folder of the vendor's file server that holds bic.xml.
inline constexpr const char *kCarpetaBIC = "licencias";
// Replaces the local file with the server's copy of its file name, once complete and matching the
// folder's signed digest list; otherwise the old file stays. The account is the program's download
// account (workstation settings over the built-in defaults).
void DescargarFicheroBIC(const QString &ruta);

} // namespace UUtilSepa
