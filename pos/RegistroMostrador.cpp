#include "pos/RegistroMostrador.h"

#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "platform/ui/DialogService.h"
#include "pos/TDatosCobro.h"
#include "pos/TFRPralTPV.h"
#include "pos/TFrCobrarTicket.h"

#include <memory>

void RegistrarMostrador()
{
    TRegistroVentanas::RegistrarVentana<TFRPralTPV>(QStringLiteral("TFRPralTPV"));
    // The lists the counter opens, so that the forms table knows them for user rights.
    TPermisos::RegistrarFormulario(QStringLiteral("FRGestionDeCajas"));
    TPermisos::RegistrarFormulario(QStringLiteral("FRGestionDeTickets"));
    PedirCobroTicket() = [](QWidget *owner, TDatosCobro &datos) {
        TFrCobrarTicket f(owner, datos);
        if (DialogService::instance().execDialog(f) != QDialog::Accepted)
            return false;
        datos = f.resultado();
        return true;
    };
}
