/*
 * Opens the new-articles window on the purchase order and its lines held in the main data module.
 */
#include "documents/orders/TFRDatosNuevosArticulosPedidoCompra.h"

#include "masters/common/TablaRegistro.h"

TFRDatosNuevosArticulosPedidoCompra::TFRDatosNuevosArticulosPedidoCompra(QWidget *owner)
    : TFRDatosNuevosArticulosAlbaran(owner, DmRegistro().TPedidoCompra, DmRegistro().TDtPedidoCompra)
{
    setObjectName(QStringLiteral("TFRDatosNuevosArticulosPedidoCompra"));
}
