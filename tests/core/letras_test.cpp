// Numbers and amounts in Spanish words (capitals, no accents, each word preceded by a blank).
#include "core/NumerosALetras.h"
#include "core/TUtilCadena.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(NumeroALetras, Words)
{
    // Positive numbers start with a blank, negatives start with "MENOS" with no blank before it,
    // and zero gives the empty text.
    struct Row { qint64 n; const char *words; };
    const Row rows[] = {
        {0, ""},
        {1, " UNO"},
        {-1, "MENOS UNO"},
        {2, " DOS"},
        {10, " DIEZ"},
        {16, " DIECISEIS"},
        {20, " VEINTE"},
        {21, " VEINTIUNO"},
        {22, " VEINTIDOS"},
        {26, " VEINTISEIS"},
        {29, " VEINTINUEVE"},
        {31, " TREINTA Y UNO"},
        {40, " CUARENTA"},
        {99, " NOVENTA Y NUEVE"},
        {100, " CIEN"},
        {101, " CIENTO UNO"},
        {115, " CIENTO QUINCE"},
        {200, " DOSCIENTOS"},
        {500, " QUINIENTOS"},
        {700, " SETECIENTOS"},
        {900, " NOVECIENTOS"},
        {1000, " MIL"},
        {1001, " MIL UNO"},
        {2000, " DOS MIL"},
        {21000, " VEINTIUN MIL"},
        {31000, " TREINTA Y UN MIL"},
        {100000, " CIEN MIL"},
        {101000, " CIENTO UN MIL"},
        {1000000, " UN MILLON"},
        {1000001, " UN MILLON UNO"},
        {2000000, " DOS MILLONES"},
        {21000000, " VEINTIUN MILLONES"},
        {2500000, " DOS MILLONES QUINIENTOS MIL"},
        {1234567, " UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE"},
        {1000000000, " MIL MILLONES"},
        {1001000000, " MIL UN MILLONES"},
        {2147483647,
         " DOS MIL CIENTO CUARENTA Y SIETE MILLONES CUATROCIENTOS OCHENTA Y TRES MIL SEISCIENTOS CUARENTA Y SIETE"},
        {-2147483648LL,
         "MENOS DOS MIL CIENTO CUARENTA Y SIETE MILLONES CUATROCIENTOS OCHENTA Y TRES MIL SEISCIENTOS CUARENTA Y OCHO"},
        {999999999999LL,
         " NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL"
         " NOVECIENTOS NOVENTA Y NUEVE"},
    };
    // One is UNO as a last word but shortens to UN before MIL and MILLON, so 21000 is VEINTIUN
    // MIL. A thousand is MIL without UN, while a million is UN MILLON. The free routine and the
    // TUtilCadena method must agree on every row.
    for (const auto &r : rows) {
        EXPECT_EQ(numeroAletra(r.n), QString::fromLatin1(r.words)) << r.n;
        EXPECT_EQ(TUtilCadena::numeroAletra(r.n), QString::fromLatin1(r.words)) << r.n;
    }
    // The accepted range is ±999999999999, one below a million millions, and anything outside
    // raises std::out_of_range. -2147483648 is within range because the argument is qint64.
    EXPECT_THROW(numeroAletra(1000000000000LL), std::out_of_range);
    EXPECT_THROW(numeroAletra(-1000000000000LL), std::out_of_range);
}

TEST(NumeroALetras, Amounts)
{
    struct Row { double v; const char *words; };
    // The amount is rounded to cents and its integer part is written as in numeroAletra. " con"
    // and the cents in words follow only when the cents are not zero, so 12 gives " DOCE" and
    // 1.005 gives UNO con UNO. An amount that rounds to zero, such as -0.001, gives the empty
    // text.
    const Row rows[] = {
        {12.5, " DOCE con CINCUENTA"},
        {12, " DOCE"},
        {-1.25, "MENOS UNO con VEINTICINCO"},
        {0.999, " UNO"},                        // rounds to 1,00
        {12.345, " DOCE con TREINTA Y CINCO"},  // 12.3449999... in binary: half still rounds up
        {1.005, " UNO con UNO"},
        {12.344, " DOCE con TREINTA Y CUATRO"},
        {21.21, " VEINTIUNO con VEINTIUNO"},
        {0.5, " con CINCUENTA"},
        {-0.5, "MENOS con CINCUENTA"},          // the sign is not lost with no integer part
        {-0.001, ""},
        {0, ""},
        {1000000.01, " UN MILLON con UNO"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::ImporteLetra(r.v), QString::fromLatin1(r.words)) << r.v;
    // NaN, infinity and amounts past the numeroAletra range all raise std::out_of_range.
    EXPECT_THROW(TUtilCadena::ImporteLetra(std::nan("")), std::out_of_range);
    EXPECT_THROW(TUtilCadena::ImporteLetra(INFINITY), std::out_of_range);
    EXPECT_THROW(TUtilCadena::ImporteLetra(1e13), std::out_of_range);
}
