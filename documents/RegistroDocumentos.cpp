#include "documents/RegistroDocumentos.h"

#include "data/TRegistroVentanas.h"
#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "documents/orders/TFRDatosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoVenta.h"

void RegistrarDocumentos()
{
    // Record forms of the order lists (forms/ opens them by these names).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoCompra>(QStringLiteral("TFRDatosPedidoCompra"));
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVenta>(QStringLiteral("TFRDatosPedidoVenta"));
    TRegistroVentanas::RegistrarVentana<TFrDatosAlbaranVenta>(QStringLiteral("TFrDatosAlbaranVenta"));
}
