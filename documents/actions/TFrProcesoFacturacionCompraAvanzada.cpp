#include "documents/actions/TFrProcesoFacturacionCompraAvanzada.h"

TFrProcesoFacturacionCompraAvanzada::TFrProcesoFacturacionCompraAvanzada(QWidget *owner)
    : TFrProcesoFacturacionVentaAvanzada(owner)
{
    prepararCompra();
}
