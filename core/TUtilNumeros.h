#pragma once

#include <QVariant>

class Field;

// Rounding and flag conversions. Stateless: every operation is class-level.
class TUtilNumeros
{
public:
    // Sets an integer field to 1 when its value is not 1, else to 0 (the dataset must be in edit).
    static void AlternaCampo(Field &campo);
    static bool IntToBool(int valor) { return valor != 0; }
    static int BoolToInt(bool valor) { return valor ? 1 : 0; }
    static double NoNegativo(double valor) { return valor < 0 ? 0 : valor; }
    // The default for a null or empty variant, else the variant as a number.
    static double VariantToFloat(const QVariant &valor, double defecto);
    // Half away from zero at `decimales`, on the value corrected for binary error, so an amount that
    // reads 2.675 gives 2.68 although its double lies just below.
    static double Redondea(int decimales, double valor);
};
