/*
 * Checks Spanish tax numbers, computes bank account and EAN check digits, and validates e-mail
 * lists and postal-code provinces. Digit texts pass through valorDigito, which throws EConversion
 * on the first non-digit, so the EAN and account routines fail rather than compute from stray
 * characters. TesteaNif splits the letter from the number and refuses anything but plain digits
 * that fit in 32 bits. It then keeps letter-first identifiers as typed, or rebuilds the number
 * with its expected letter. The global EAN routines forward to the UtilIdentificadores namespace,
 * where the shared logic lives.
 */
#include "core/UtilIdentificadores.h"
#include "core/TIdioma.h"

#include "core/EConversion.h"
#include "core/EIncorrectNif.h"
#include "core/EInvalidNif.h"
#include "core/TUtilCadena.h"
#include "core/TUtilMensajes.h"

#include <stdexcept>

namespace {

// Indexed by the number modulo 23, so it must keep exactly 23 letters in this order.
const char kLetrasNif[] = "TRWAGMYFPDXBNJZSQVHLCKE";

// Only the 26 unaccented letters count; an ñ or accented letter is neither a letter nor a digit
// here, so TesteaNif ends up refusing it.
bool esLetraAscii(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool esDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Returns 0..9; the whole text is passed only so the error message can name it.
int valorDigito(QChar c, const QString &texto)
{
    if (!esDigito(c))
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_NUMERO"), {texto}));
    return c.unicode() - '0';
}

// Left-pads with zeros to `ancho`; a longer text is refused rather than cut, since cutting would
// compute the digits of another account.
QString cifrasCuenta(const QString &texto, int ancho, const QString &nombre)
{
    if (texto.size() > ancho)
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_DEMASIADAS_CIFRAS"), {nombre, texto, ancho}));
    QString r = QString(ancho - texto.size(), QLatin1Char('0')) + texto;
    // Every character, padding included, goes through valorDigito, so a letter or blank throws
    // before any weight is applied; "123" at width 4 becomes "0123".
    for (QChar c : r)
        valorDigito(c, texto);
    return r;
}

// Weighted sum modulo 11: results 10 and 11 map to 1 and 0 so the digit fits one place, e.g. a sum
// of 23 gives 11 - 1 = 10, hence 1. The caller must pass at least as many weights as digits.
int controlCuenta(const QString &digitos, const int *pesos)
{
    int suma = 0;
    for (int i = 0; i < digitos.size(); ++i)
        suma += (digitos.at(i).unicode() - '0') * pesos[i];
    int d = 11 - suma % 11;
    if (d == 10)
        return 1;
    if (d == 11)
        return 0;
    return d;
}

// A blank address counts as valid. Otherwise it needs no whitespace, something before the first
// '@', a domain whose first dot is neither its first nor its last character, and no second '@'.
bool emailSimpleValido(const QString &direccion)
{
    const QString a = direccion.trimmed();
    if (a.isEmpty())
        return true;
    for (QChar c : a)
        if (c.isSpace())
            return false;
    const int arroba = a.indexOf(QLatin1Char('@'));
    if (arroba <= 0)
        return false;
    const QString dominio = a.mid(arroba + 1);
    const int punto = dominio.indexOf(QLatin1Char('.'));
    if (punto < 0 || punto == 0 || punto == dominio.size() - 1)
        return false;
    return !dominio.contains(QLatin1Char('@'));
}

// Entry i-1 serves postal codes whose thousands part is i, so the 52 entries must keep this order;
// the text is read with fromUtf8, so the file must stay UTF-8 for A CORUÑA.
const char *const kProvincias[] = {
    "ALAVA", "ALBACETE", "ALICANTE", "ALMERIA", "AVILA", "BADAJOZ", "BALEARES", "BARCELONA", "BURGOS",
    "CACERES", "CADIZ", "CASTELLON", "CIUDAD REAL", "CORDOBA", "A CORUÑA", "CUENCA", "GIRONA", "GRANADA",
    "GUADALAJARA", "GUIPUZCOA", "HUELVA", "HUESCA", "JAEN", "LEON", "LLEIDA", "LA RIOJA", "LUGO", "MADRID",
    "MALAGA", "MURCIA", "NAVARRA", "OURENSE", "ASTURIAS", "PALENCIA", "LAS PALMAS", "PONTEVEDRA",
    "SALAMANCA", "TENERIFE", "CANTABRIA", "SEGOVIA", "SEVILLA", "SORIA", "TARRAGONA", "TERUEL", "TOLEDO",
    "VALENCIA", "VALLADOLID", "VIZCAYA", "ZAMORA", "ZARAGOZA", "CEUTA", "MELILLA",
};

} // namespace

bool TesteaNif(QString &valor)
{
    const QString t = valor.trimmed();
    // Refusing a blank value here is what lets front() and back() below assume a non-empty text.
    if (t.isEmpty())
        throw EInvalidNif();

    QString numero;
    QChar letra = QLatin1Char(' ');
    const bool empiezaPorLetra = esLetraAscii(t.front());
    // A leading letter wins, so everything after it, including any trailing letter, must then be
    // digits alone.
    if (empiezaPorLetra) {
        letra = t.front();
        numero = t.mid(1);
    } else if (esLetraAscii(t.back())) {
        numero = t.chopped(1);
        letra = t.back();
    } else if (esDigito(t.back())) {
        numero = t;
    }

    // Only plain decimal digits that fit in 32 bits; no sign, no blanks inside.
    if (numero.isEmpty() || !UtilIdentificadores::nifSinLetras(numero))
        throw EInvalidNif();
    for (QChar c : numero)
        if (!esDigito(c))
            throw EInvalidNif();
    bool ok = false;
    // Parsed as 64-bit so a long digit string is caught by the range check instead of wrapping;
    // anything above 2147483647 is refused.
    const qulonglong n = numero.toULongLong(&ok);
    if (!ok || n > 2147483647ULL)
        throw EInvalidNif();

    // Identifiers that begin with a letter (company and foreigner numbers) are taken as typed: their
    // digits, leading zeros included, are part of the identifier.
    if (empiezaPorLetra) {
        valor = t;
        return true;
    }

    // For 12345678, 12345678 % 23 = 14, so the expected letter is entry 14 of the table.
    const QChar esperada = QLatin1Char(kLetrasNif[n % 23]);
    // QString::number drops leading zeros, so "00123456" is normalised to "123456" plus its
    // letter.
    const QString numeroTexto = QString::number(n);
    if (letra == esperada) {
        valor = numeroTexto + letra;
        return true;
    }
    // valor is rewritten before the throw so a caller catching EIncorrectNif already holds the
    // corrected identifier.
    valor = numeroTexto + esperada;
    throw EIncorrectNif(TraduceMensajeFmt(QStringLiteral("RSE_NIF_LETRA"), {esperada}), esperada, numeroTexto);
}

bool EsEANValido(const QString &codigo)
{
    return UtilIdentificadores::eanValido(codigo, false);
}

QString DigitoControlEAN13(const QString &codigo)
{
    // Only 12 data digits are accepted here, although digitoControlEAN itself takes any length.
    if (codigo.size() != 12)
        throw std::invalid_argument((codigo + QStringLiteral(" no tiene la longitud correcta")).toStdString());
    return QString(UtilIdentificadores::digitoControlEAN(codigo));
}

namespace UtilIdentificadores {

bool nifSinLetras(const QString &texto)
{
    for (QChar c : texto)
        if (esLetraAscii(c))
            return false;
    return true;
}

QString digitoCuenta(const QString &entidad, const QString &agencia, const QString &cuenta)
{
    static const int pesos[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    const QString banco = cifrasCuenta(entidad, 4, QStringLiteral("La entidad"))
        + cifrasCuenta(agencia, 4, QStringLiteral("La oficina"));
    const QString numero = cifrasCuenta(cuenta, 10, QStringLiteral("La cuenta"));
    // pesos + 2 uses the last eight weights (4, 8, 5, 10, 9, 7, 3, 6) for the eight bank and
    // branch digits; the ten account digits use all ten.
    const int d1 = controlCuenta(banco, pesos + 2);
    const int d2 = controlCuenta(numero, pesos);
    return QString::number(d1 * 10 + d2);
}

QChar digitoControlEAN(const QString &datos)
{
    int suma = 0;
    int peso = 3;
    // Weights alternate 3 and 1 starting from the rightmost data digit, so the same loop serves
    // any code length. The final % 10 turns 10 into 0: a sum of 60 gives 0, a sum of 57 gives 3.
    for (int i = datos.size() - 1; i >= 0; --i) {
        suma += valorDigito(datos.at(i), datos) * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return QLatin1Char(char('0' + (10 - suma % 10) % 10));
}

bool eanValido(const QString &codigo, bool admite14)
{
    const int n = codigo.size();
    if (n != 8 && n != 13 && !(admite14 && n == 14))
        return false;
    // Called only to throw EConversion when the check character is not a digit; the data digits
    // are checked inside digitoControlEAN.
    valorDigito(codigo.back(), codigo);
    return digitoControlEAN(codigo.left(n - 1)) == codigo.back();
}

QString generarValidEAN(const QString &ean)
{
    QString r;
    // A 13-character input has its last character replaced by a freshly computed check digit;
    // other lengths leave r empty, show the internal-error warning and return the empty text.
    if (ean.size() == 12 || ean.size() == 13)
        r = ean.left(12) + digitoControlEAN(ean.left(12));
    if (r.size() != 13) {
        TUtilMensajes::Aviso(QStringLiteral("WRN_ERROR_INTERNO"), TUtilMensajes::IconoAviso);
    }
    return r;
}

QString generaEAN13(int contador)
{
    if (contador < 0)
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_CONTADOR_CB_NEGATIVO"), {contador}));
    // Prefix "20" plus the counter zero-padded to 10 digits gives the 12 data digits; 45 becomes
    // "200000000045" before its check digit.
    return generarValidEAN(QStringLiteral("20") + QStringLiteral("%1").arg(contador, 10, 10, QLatin1Char('0')));
}

bool validaEMail(const QString &email)
{
    if (!email.contains(QLatin1Char(';')))
        return emailSimpleValido(email);
    QString lista = email;
    if (!lista.endsWith(QLatin1Char(';')))
        lista += QLatin1Char(';');
    const int n = TUtilCadena::GetTokenCount(lista, QLatin1Char(';'));
    for (int i = 1; i < n; ++i)
        if (!emailSimpleValido(TUtilCadena::GetToken(lista, QLatin1Char(';'), i)))
            return false;
    return true;
}

QString provinciaCorrespondiente(int cpostal)
{
    if (cpostal < 0 || cpostal > 99999)
        throw std::out_of_range("Valor incorrecto para el codigo postal");
    // Only the thousands part counts: 28001 / 1000 = 28, entry 27, MADRID. Codes 0..999 or from
    // 53000 up give an empty text, while values outside 0..99999 throw.
    const int provincia = cpostal / 1000;
    if (provincia < 1 || provincia > 52)
        return QString();
    return QString::fromUtf8(kProvincias[provincia - 1]);
}

} // namespace UtilIdentificadores
