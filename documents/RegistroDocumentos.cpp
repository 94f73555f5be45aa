#include "documents/RegistroDocumentos.h"

#include "data/TRegistroVentanas.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "documents/accounting/TFRExportarContaplusRec.h"
#include "documents/actions/TDMAcciones.h"
#include "documents/actions/TFrProcesoFacturacionCompra.h"
#include "documents/actions/TFrProcesoFacturacionVenta.h"
#include "documents/accounting/TFRExportarContaproRec.h"
#include "documents/accounting/TFRExportarScPlus.h"
#include "documents/exchange/TFrEnlaceCentral.h"
#include "documents/invoices/TFRDatosFacturaAgricultores.h"
#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "documents/notes/TFRDatosPedidoAbierto.h"
#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "documents/orders/TFRDatosNuevosArticulosAlbaranCompra.h"
#include "documents/orders/TFRDatosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoVenta.h"
#include "documents/orders/TFRDatosPedidoVentaOri.h"
#include "documents/orders/TFrPedidoPrevisionExperto.h"
#include "documents/quotes/TFRDatosPresupuesto.h"
#include "documents/treasury/TFRDatosCobro.h"
#include "documents/treasury/TFRDatosDocumentoCobro.h"
#include "documents/treasury/TFRDatosDocumentoPago.h"
#include "documents/treasury/TFRDatosPago.h"
#include "documents/treasury/TFrNuevoCobro.h"
#include "documents/treasury/TFrNuevoPago.h"

void RegistrarDocumentos()
{
    // Record forms of the order lists (forms/ opens them by these names).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoCompra>(QStringLiteral("TFRDatosPedidoCompra"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVenta>(QStringLiteral("TFRDatosPedidoVenta"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoAbierto>(QStringLiteral("TFRDatosPedidoAbierto"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosPresupuesto>(QStringLiteral("TFRDatosPresupuesto"), TRegistroVentanas::Propio());
    // The original order of a duplicated one (document actions) and the new articles of a
    // purchase note (its form opens them by name).
    TRegistroVentanas::RegistrarVentana<TFRDatosPedidoVentaOri>(QStringLiteral("TFRDatosPedidoVentaOri"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosNuevosArticulosAlbaranCompra>(QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"), TRegistroVentanas::Propio());
    // Accounting exports, opened by the main window.
    TRegistroVentanas::RegistrarVentana<TFRExportarContaplusRec>(QStringLiteral("TFRExportarContaplusRec"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRExportarContaproRec>(QStringLiteral("TFRExportarContaproRec"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRExportarScPlus>(QStringLiteral("TFRExportarScPlus"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosAlbaranVenta>(QStringLiteral("TFrDatosAlbaranVenta"), TRegistroVentanas::Propio());
    // The purchase forecast wizard, opened by the main window inside its transaction.
    TRegistroVentanas::RegistrarVentana<TFrPedidoPrevisionExperto>(QStringLiteral("TFrPedidoPrevisionExperto"), TRegistroVentanas::Propio());
    // The central-office link, opened by the main window.
    TRegistroVentanas::RegistrarVentana<TFrEnlaceCentral>(QStringLiteral("TFrEnlaceCentral"), TRegistroVentanas::Propio());
    // Document actions of the lists, each with its caption and rights, and the invoicing runs of
    // the main window.
    TDMAcciones::Registrar();
    TArranque::CrearAcciones() = []() -> std::shared_ptr<void> {
        TDM *dm = TDM::Global();
        if (!dm)
            return nullptr;
        auto acciones = std::shared_ptr<TDMAcciones>(new TDMAcciones(*dm));
        TDMAcciones::SetGlobal(acciones.get());
        return acciones;
    };
    TRegistroVentanas::RegistrarVentana<TFrProcesoFacturacionVenta>(QStringLiteral("TFrProcesoFacturacionVenta"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrProcesoFacturacionCompra>(QStringLiteral("TFrProcesoFacturacionCompra"), TRegistroVentanas::Propio());
    // Receipts, payment documents and their remittances: record forms of their lists, the
    // selection windows of a new remittance (the lists' document actions are the actions module's).
    TRegistroVentanas::RegistrarVentana<TFRDatosDocumentoCobro>(QStringLiteral("TFRDatosDocumentoCobro"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosDocumentoPago>(QStringLiteral("TFRDatosDocumentoPago"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosCobro>(QStringLiteral("TFRDatosCobro"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosPago>(QStringLiteral("TFRDatosPago"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrNuevoCobro>(QStringLiteral("TFrNuevoCobro"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrNuevoPago>(QStringLiteral("TFrNuevoPago"), TRegistroVentanas::Propio());
    // Record forms of the invoice lists.
    TRegistroVentanas::RegistrarVentana<TFRDatosFacturaCliente>(QStringLiteral("TFRDatosFacturaCliente"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosFacturaAgricultores>(QStringLiteral("TFRDatosFacturaAgricultores"), TRegistroVentanas::Propio());
}
