#include "pos/RegistroTPV.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "pos/TCajaActual.h"
#include "pos/TFRTPVPrint.h"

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
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRTPVPrint"), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFRTPVPrint>(owner);
    });
}
