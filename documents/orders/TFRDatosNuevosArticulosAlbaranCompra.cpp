#include "documents/orders/TFRDatosNuevosArticulosAlbaranCompra.h"

#include "masters/common/TablaRegistro.h"

TFRDatosNuevosArticulosAlbaranCompra::TFRDatosNuevosArticulosAlbaranCompra(QWidget *owner)
    : TFRDatosNuevosArticulosAlbaran(owner, DmRegistro().TPedido, DmRegistro().TDtPedido)
{
    setObjectName(QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"));
}
