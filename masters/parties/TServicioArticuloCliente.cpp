#include "masters/parties/TServicioArticuloCliente.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "core/TUtilCadena.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <cmath>

std::optional<double> TServicioArticuloCliente::LeerNumero(const QString &texto)
{
    QString t = texto.trimmed();
    const QChar sep = SeparadorDecimal();
    if (sep == QLatin1Char(','))
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    t.replace(sep, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {

void compruebaUnico(DataSet &tabla, const QVariant &cliente, const QString &articulo)
{
    const QVariant ya = tabla.lookup(QStringLiteral("C_CLIENTE;C_ARTICULO"), QVariantList{cliente, articulo},
                                     QStringLiteral("C_ARTICULO"));
    if (!ya.isNull())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_ARTICULO_CLIENTE_EXISTE"), {articulo}));
}

} // namespace

void TServicioArticuloCliente::NuevoPrecio(DataSet &tabla, const QVariant &cliente, const QString &articulo,
                                           const QString &precio, const QString &descuento)
{
    const auto p = LeerNumero(precio);
    if (!p)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_PRECIO_NO_NUMERO"), {precio}));
    const auto d = LeerNumero(descuento);
    if (!d)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_DESCUENTO_NO_NUMERO"), {descuento}));
    compruebaUnico(tabla, cliente, articulo);
    tabla.append();
    tabla.setFieldValue(QStringLiteral("DESCUENTO"), *d);
    tabla.setFieldValue(QStringLiteral("PRECIO"), *p);
    tabla.setFieldValue(QStringLiteral("C_ARTICULO"), articulo);
    tabla.setFieldValue(QStringLiteral("C_CLIENTE"), cliente);
    try {
        tabla.post();
    } catch (...) {
        tabla.cancel();
        throw;
    }
}

void TServicioArticuloCliente::CambiarArticulo(DataSet &tabla, const QString &articulo)
{
    if (tabla.fieldValue(QStringLiteral("C_ARTICULO")).toString() == articulo)
        return;
    compruebaUnico(tabla, tabla.fieldValue(QStringLiteral("C_CLIENTE")), articulo);
    if (!tabla.isEditing())
        tabla.edit();
    tabla.setFieldValue(QStringLiteral("C_ARTICULO"), articulo);
}
