#include "pos/RegistroCaja.h"

#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "pos/TFRDatosCaja.h"
#include "pos/TFrCerrarCaja.h"
#include "pos/TFrDatosCierre.h"
#include "pos/TFrIngresosGastos.h"

#include <memory>

namespace {

template <class T>
void registra(const char *nombre)
{
    TRegistroVentanas::RegistrarVentana(QString::fromLatin1(nombre), [](QWidget *owner) -> std::unique_ptr<QDialog> {
        return std::make_unique<T>(owner);
    });
}

} // namespace

void RegistrarCaja()
{
    registra<TFrCerrarCaja>("TFrCerrarCaja");
    registra<TFrDatosCierre>("TFrDatosCierre");
    registra<TFRDatosCaja>("TFRDatosCaja");
    registra<TFrIngresosGastos>("TFrIngresosGastos");
    // The lists the desk record opens, so that the forms table knows them for user rights.
    TPermisos::RegistrarFormulario(QStringLiteral("FRGestionDeCierres"));
    TPermisos::RegistrarFormulario(QStringLiteral("FRBusquedaFormaPago"));
}
