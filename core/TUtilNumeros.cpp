#include "core/TUtilNumeros.h"

#include "core/UtilRedondeo.h"
#include "platform/db/Field.h"

#include <cmath>

void TUtilNumeros::AlternaCampo(Field &campo)
{
    campo.setAsInteger(!campo.isNull() && campo.asInteger() == 1 ? 0 : 1);
}

double TUtilNumeros::VariantToFloat(const QVariant &valor, double defecto)
{
    if (valor.isNull() || !valor.isValid())
        return defecto;
    return valor.toDouble();
}

double TUtilNumeros::Redondea(int decimales, double valor)
{
    const double p = std::pow(10.0, decimales < 0 ? 0 : decimales);
    const double r = UtilRedondeo::escaladoRedondeado(valor, decimales) / p;
    return r == 0 ? 0.0 : r;  // no "-0"
}
