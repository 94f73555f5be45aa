#include "pos/RegistroTPV.h"

#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "pos/TCajaActual.h"
#include "pos/TFRTPVPrint.h"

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
        dm->ImprimirMovCaja = [] { TFRTPVPrint::Imprimir(QStringLiteral("iMovCaja.txt"), 1); };
        return caja;
    };
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRTPVPrint"), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFRTPVPrint>(owner);
    });
}
