#include "documents/RegistroDocumentos.h"

#include "data/TRegistroVentanas.h"
#include "documents/accounting/TFRExportarContaplusRec.h"
#include "documents/accounting/TFRExportarContaproRec.h"
#include "documents/accounting/TFRExportarScPlus.h"
#include "documents/orders/TFRDatosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoVenta.h"

void RegistrarDocumentos()
{
    // Record forms of the order lists (forms/ opens them by these names).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoCompra>(QStringLiteral("TFRDatosPedidoCompra"));
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVenta>(QStringLiteral("TFRDatosPedidoVenta"));
    // Accounting exports, opened by the main window.
    TRegistroVentanas::RegistrarVentana<TFRExportarContaplusRec>(QStringLiteral("TFRExportarContaplusRec"));
    TRegistroVentanas::RegistrarVentana<TFRExportarContaproRec>(QStringLiteral("TFRExportarContaproRec"));
    TRegistroVentanas::RegistrarVentana<TFRExportarScPlus>(QStringLiteral("TFRExportarScPlus"));
}
