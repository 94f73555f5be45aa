#include "pos/RegistroCaja.h"

#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "pos/TFRDatosCaja.h"
#include "pos/TFrCerrarCaja.h"
#include "pos/TFrDatosCierre.h"
#include "pos/TFrIngresosGastos.h"

#include <memory>

void RegistrarCaja()
{
    TRegistroVentanas::RegistrarVentana<TFrCerrarCaja>(QStringLiteral("TFrCerrarCaja"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosCierre>(QStringLiteral("TFrDatosCierre"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosCaja>(QStringLiteral("TFRDatosCaja"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrIngresosGastos>(QStringLiteral("TFrIngresosGastos"), TRegistroVentanas::Propio());
    // The lists the desk record opens, so that the forms table knows them for user rights.
    TPermisos::RegistrarFormulario(QStringLiteral("FRGestionDeCierres"));
    TPermisos::RegistrarFormulario(QStringLiteral("FRBusquedaFormaPago"));
}
