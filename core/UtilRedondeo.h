#pragma once
// Money rounding shared by the amount texts: half away from zero at the given decimals, on the value
// first corrected for binary error (12.005 is stored as 12.00499999..., and must still give 12.01).
#include <QString>
#include <cmath>
#include <cstdint>

namespace UtilRedondeo {

// The value times 10^decimales, rounded half away from zero to an integer. The product is first
// read back through its shortest 15-significant-digit text, which removes the representation error
// of the binary double without touching values that really lie below the half.
inline double escaladoRedondeado(double valor, int decimales)
{
    const double escalado = valor * std::pow(10.0, decimales < 0 ? 0 : decimales);
    const double corregido = QString::number(escalado, 'g', 15).toDouble();
    return std::round(corregido);   // std::round: halves away from zero
}

} // namespace UtilRedondeo
