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
    TRegistroVentanas::RegistrarVentana<TFRPralTPV>(QStringLiteral("TFRPralTPV"), TRegistroVentanas::Propio());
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
    // They print what the list shows: read access to the action and to the list.
    const TRegistroVentanas::Derechos imprimir{TRegistroVentanas::Lee({}), TRegistroVentanas::Lee(QStringLiteral("FRGestionDeTickets"))};
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AccionDocumento.AcTicket"), imprimir, enLista(&TAccionesTicket::ImprimirTicket),
                                       QStringLiteral("F10 -Ticket "));
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AccionDocumento.AcImprimirVale"), imprimir,
                                       enLista(&TAccionesTicket::ImprimirVale), QStringLiteral("Imprimir Vale"));
    PedirCobroTicket() = [](QWidget *owner, TDatosCobro &datos) {
        TFrCobrarTicket f(owner, datos);
        if (DialogService::instance().execDialog(f) != QDialog::Accepted)
            return false;
        datos = f.resultado();
        return true;
    };
}
