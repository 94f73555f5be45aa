#include "documents/RegistroDocumentos.h"

#include "data/TRegistroVentanas.h"
#include "documents/accounting/TFRExportarContaplusRec.h"
#include "documents/accounting/TFRExportarContaproRec.h"
#include "documents/accounting/TFRExportarScPlus.h"
#include "documents/invoices/TFRDatosFacturaAgricultores.h"
#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "documents/notes/TFRDatosPedidoAbierto.h"
#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "documents/orders/AccionConfirmarPedido.h"
#include "documents/orders/TFRDatosNuevosArticulosAlbaranCompra.h"
#include "documents/orders/TFRDatosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoVenta.h"
#include "documents/orders/TFRDatosPedidoVentaOri.h"
#include "documents/quotes/TFRDatosPresupuesto.h"

void RegistrarDocumentos()
{
    // Record forms of the order lists (forms/ opens them by these names).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoCompra>(QStringLiteral("TFRDatosPedidoCompra"));
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVenta>(QStringLiteral("TFRDatosPedidoVenta"));
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoAbierto>(QStringLiteral("TFRDatosPedidoAbierto"));
    TRegistroVentanas::RegistrarVentana<TFRDatosPresupuesto>(QStringLiteral("TFRDatosPresupuesto"));
    AccionConfirmarPedido::Registrar();
    // The original order of a duplicated one (document actions) and the new articles of a
    // purchase note (its form opens them by name).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVentaOri>(QStringLiteral("TFRDatosPedidoVentaOri"));
    TRegistroVentanas::RegistrarVentana<TFRDatosNuevosArticulosAlbaranCompra>(
        QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"));
    // Accounting exports, opened by the main window.
    TRegistroVentanas::RegistrarVentana<TFRExportarContaplusRec>(QStringLiteral("TFRExportarContaplusRec"));
    TRegistroVentanas::RegistrarVentana<TFRExportarContaproRec>(QStringLiteral("TFRExportarContaproRec"));
    TRegistroVentanas::RegistrarVentana<TFRExportarScPlus>(QStringLiteral("TFRExportarScPlus"));
    TRegistroVentanas::RegistrarVentana<TFrDatosAlbaranVenta>(QStringLiteral("TFrDatosAlbaranVenta"));
    // Record forms of the invoice lists.
    TRegistroVentanas::RegistrarVentana<TFRDatosFacturaCliente>(QStringLiteral("TFRDatosFacturaCliente"));
    TRegistroVentanas::RegistrarVentana<TFRDatosFacturaAgricultores>(QStringLiteral("TFRDatosFacturaAgricultores"));
}
