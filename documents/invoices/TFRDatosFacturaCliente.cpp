#include "documents/invoices/TFRDatosFacturaCliente.h"

#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/invoices/TServicioFactura.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"

TFRDatosFacturaCliente::TFRDatosFacturaCliente(QWidget *owner) : TFRDatosFacturaClientePadre(owner)
{
    setObjectName(QStringLiteral("TFRDatosFacturaCliente"));
}

TFRDatosFacturaCliente::~TFRDatosFacturaCliente() = default;

bool TFRDatosFacturaCliente::ConTicketBAI()
{
    // Other series never ask; No leaves the invoice for the synchronisation window.
    return TServicioFactura(dm.connection()).PideTicketBAI(CodigoFactura()) && TUtilMensajes::Pregunta(QStringLiteral("MSG_FRA_TBAI"));
}

void TFRDatosFacturaCliente::TrasConfirmar()
{
    // The record committed with the invoice; its files and its submission follow the commit.
    TFicherosTBAI::EnviarPendientes(dm.connection());
    if (!m_avisoTbai.isEmpty())
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_FACTURA_SIN_TBAI"), {m_avisoTbai});
}
