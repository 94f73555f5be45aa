/*
 * Spells integers and amounts in Spanish words by cutting the value into groups of three digits.
 * palabras handles the millions, hastaMillon the thousands and grupo a single 0..999 group, using
 * the fixed word tables. Each level tells the one below whether its group stands before MIL or
 * MILLON, so that "uno" is shortened there. numeroAletra and importeLetra check the range and the
 * sign before calling palabras, and importeLetra first turns the amount into whole cents.
 */
#include "core/NumerosALetras.h"

#include "core/UtilRedondeo.h"

#include <cmath>
#include <stdexcept>

namespace {

// This is the largest magnitude written, so the millions part stays at 999999 or less and fits the
// int in palabras.
constexpr qint64 kMaximo = 999999999999LL;

const char *const kUnidades[] = {"", " UNO", " DOS", " TRES", " CUATRO", " CINCO", " SEIS", " SIETE",
                                 " OCHO", " NUEVE"};
const char *const kDiez[] = {" DIEZ", " ONCE", " DOCE", " TRECE", " CATORCE", " QUINCE", " DIECISEIS",
                             " DIECISIETE", " DIECIOCHO", " DIECINUEVE"};
const char *const kVeinte[] = {" VEINTE", " VEINTIUNO", " VEINTIDOS", " VEINTITRES", " VEINTICUATRO",
                               " VEINTICINCO", " VEINTISEIS", " VEINTISIETE", " VEINTIOCHO", " VEINTINUEVE"};
const char *const kDecenas[] = {"", "", "", " TREINTA", " CUARENTA", " CINCUENTA", " SESENTA", " SETENTA",
                                " OCHENTA", " NOVENTA"};
const char *const kCentenas[] = {"", " CIENTO", " DOSCIENTOS", " TRESCIENTOS", " CUATROCIENTOS",
                                 " QUINIENTOS", " SEISCIENTOS", " SETECIENTOS", " OCHOCIENTOS",
                                 " NOVECIENTOS"};

// 0..999. `apocope`: the group stands before MIL or MILLON(ES), where "uno" becomes "un".
QString grupo(int n, bool apocope)
{
    const int c = n / 100;
    const int r = n % 100;
    QString s;
    if (c == 1 && r == 0)
        s += QLatin1String(" CIEN");
    else
        s += QLatin1String(kCentenas[c]);
    const int d = r / 10;
    const int u = r % 10;
    if (d == 0) {
        s += (u == 1 && apocope) ? QLatin1String(" UN") : QLatin1String(kUnidades[u]);
    } else if (d == 1) {
        s += QLatin1String(kDiez[u]);
    } else if (d == 2) {
        s += (u == 1 && apocope) ? QLatin1String(" VEINTIUN") : QLatin1String(kVeinte[u]);
    } else {
        // From thirty up, units join with " Y": 31 gives " TREINTA Y UNO", or " TREINTA Y UN"
        // before MIL or MILLON.
        s += QLatin1String(kDecenas[d]);
        if (u == 1)
            s += apocope ? QLatin1String(" Y UN") : QLatin1String(" Y UNO");
        else if (u > 1)
            s += QLatin1String(" Y") + QLatin1String(kUnidades[u]);
    }
    return s;
}

// 0..999999.
QString hastaMillon(int n, bool apocope)
{
    const int miles = n / 1000;
    QString s;
    // One thousand is a plain " MIL", never " UN MIL". Above that the thousands group is always
    // shortened, so 21000 gives " VEINTIUN MIL" followed by an empty group for the zero remainder.
    if (miles == 1)
        s = QStringLiteral(" MIL");
    else if (miles > 1)
        s = grupo(miles, true) + QLatin1String(" MIL");
    return s + grupo(n % 1000, apocope);
}

QString palabras(qint64 n)
{
    const int millones = int(n / 1000000);
    QString s;
    // Millions follow the same rule: 1 gives " UN MILLON" and 2 gives " DOS MILLONES". The part
    // below a million is never shortened, because no word follows it.
    if (millones == 1)
        s = QStringLiteral(" UN MILLON");
    else if (millones > 1)
        s = hastaMillon(millones, true) + QLatin1String(" MILLONES");
    return s + hastaMillon(int(n % 1000000), false);
}

} // namespace

QString numeroAletra(qint64 numero)
{
    if (numero < -kMaximo || numero > kMaximo)
        throw std::out_of_range("Número demasiado grande para escribirlo en letras");
    // "MENOS" has no leading blank because the words after it bring their own. Zero yields an
    // empty text.
    if (numero < 0)
        return QStringLiteral("MENOS") + palabras(-numero);
    return palabras(numero);
}

namespace NumerosALetras {

QString importeLetra(double importe)
{
    if (!std::isfinite(importe) || std::fabs(importe) > double(kMaximo) + 0.99)
        throw std::out_of_range("Importe demasiado grande para escribirlo en letras");
    // The rounding works on the magnitude, so it is the same for both signs. For example 12,5
    // gives 1250 cents, which splits into 12 whole and 50 cents and writes as " DOCE con
    // CINCUENTA".
    const qint64 centimos = qint64(UtilRedondeo::escaladoRedondeado(std::fabs(importe), 2));
    const qint64 entero = centimos / 100;
    const qint64 fraccion = centimos % 100;
    // The first check allows up to kMaximo + 0,99, so rounding such an amount up can reach kMaximo
    // + 1 whole units; this check catches that case.
    if (entero > kMaximo)
        throw std::out_of_range("Importe demasiado grande para escribirlo en letras");
    // The sign belongs to the whole amount, also when only cents are left (-0,50).
    QString s = (importe < 0 && centimos != 0) ? QStringLiteral("MENOS") : QString();
    s += palabras(entero);
    // The cents' words bring their own leading blank: one blank on each side of "con".
    if (fraccion != 0)
        s += QLatin1String(" con") + palabras(fraccion);
    return s;
}

} // namespace NumerosALetras
