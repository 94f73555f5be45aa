#include "pos/RegistroTPV.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "pos/TCajaActual.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TFrAparcados.h"
#include "pos/TVentaTicket.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"

#include "platform/ui/DialogService.h"

#include <QDebug>
#include <memory>

void RegistrarVentanasTPV()
{
    TArranque::CrearCajaActual() = []() -> std::shared_ptr<void> {
        TDM *dm = TDM::Global();
        if (!dm)
            return nullptr;
        auto caja = std::shared_ptr<TCajaActual>(new TCajaActual(*dm), [](TCajaActual *c) {
            if (TCajaActual::Global() == c)
                TCajaActual::SetGlobal(nullptr);
            delete c;
        });
        caja->Imprimir = [](const QString &plantilla) { TFRTPVPrint::Imprimir(plantilla, 1); };
        TCajaActual::SetGlobal(caja.get());
        // The movement is stored before it is printed: a printer failure is only a warning.
        dm->ImprimirMovCaja = [] {
            try {
                TFRTPVPrint::Imprimir(QStringLiteral("iMovCaja.txt"), 1);
            } catch (...) {
                const QString texto = DialogService::exceptionText(std::current_exception());
                if (!texto.isEmpty()) {
                    qWarning().noquote() << "Movimiento de caja guardado; no se pudo imprimir:" << texto;
                    TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_MOVCAJA_SIN_IMPRIMIR"), {texto}));
                }
            }
        };
        return caja;
    };
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRTPVPrint"), TRegistroVentanas::Propio(), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFRTPVPrint>(owner);
    });

    // ---- the ticket window and the new-ticket routine of the point-of-sale window ----
    // The parked-tickets dialog the ticket window opens (registered so every window can be reached by name).
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrAparcados"), TRegistroVentanas::Propio(), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFrAparcados>(owner);
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRDatosTicket"), TRegistroVentanas::Propio(), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFRDatosTicket>(owner);
    });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("NuevoTicketTPV"), {TRegistroVentanas::Escribe(QStringLiteral("TFRPralTPV"))}, [](QWidget *owner, const QVariantMap &p) {
        TDM *dm = TDM::Global();
        if (!dm)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
        const QString serie = p.value(QStringLiteral("serie"), QStringLiteral("A")).toString();
        Transaction &tx = dm->connection().defaultTransaction();
        try {
            // Pending work is committed; the sale gets a transaction of its own.
            TVentaTicket venta(*dm);
            venta.IniciarVenta(serie);
            TFRDatosTicket f(owner, dm);
            if (DialogService::instance().execDialog(f) != QDialog::Accepted && tx.inTransaction())
                tx.rollback();
        } catch (...) {
            if (dm->TTicket.isEditing())
                dm->TTicket.cancel();
            try {
                if (tx.inTransaction())
                    tx.rollback();
                dm->TTicket.refresh();
            } catch (...) {
            }
            throw;
        }
        if (dm->TTicket.active())
            dm->TTicket.refresh();
    });
}
