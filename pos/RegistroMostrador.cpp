#include "pos/RegistroMostrador.h"
#include "core/TIdioma.h"

#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "platform/ui/DialogService.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "pos/TAccionesTicket.h"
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
    // The tickets list's actions on its current row.
    auto enLista = [](void (*accion)(DataSet &, TDM *)) {
        return [accion](QWidget *, const QVariantMap &p) {
            auto *lista = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
            if (!lista)
                throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_LISTA_TICKETS")));
            accion(*lista, nullptr);
        };
    };
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AccionDocumento.F10 -Ticket "), enLista(&TAccionesTicket::ImprimirTicket));
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AccionDocumento.Imprimir Vale"), enLista(&TAccionesTicket::ImprimirVale));
    PedirCobroTicket() = [](QWidget *owner, TDatosCobro &datos) {
        TFrCobrarTicket f(owner, datos);
        if (DialogService::instance().execDialog(f) != QDialog::Accepted)
            return false;
        datos = f.resultado();
        return true;
    };
}
