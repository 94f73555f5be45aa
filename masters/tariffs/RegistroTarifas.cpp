#include "masters/tariffs/RegistroTarifas.h"

#include "data/TRegistroVentanas.h"
#include "masters/tariffs/TFRCDatosFamilia.h"
#include "masters/tariffs/TFRDatosAlmacen.h"
#include "masters/stock/TFRDatosMovAlmacen.h"
#include "masters/tariffs/TFRGestionTiposMovimiento.h"
#include "masters/tariffs/TFRIncrementoTarifas.h"
#include "masters/tariffs/TFRTarifas.h"
#include "masters/stock/TFrConsultaStock.h"
#include "masters/tariffs/TFrDatosColor.h"
#include "masters/tariffs/TFrDatosPromocionPuntos.h"
#include "masters/tariffs/TFrDatosTemporada.h"

void RegistrarTarifas()
{
    TRegistroVentanas::RegistrarVentana<TFRTarifas>(QStringLiteral("TFRTarifas"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRIncrementoTarifas>(QStringLiteral("TFRIncrementoTarifas"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrConsultaStock>(QStringLiteral("TFrConsultaStock"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosAlmacen>(QStringLiteral("TFRDatosAlmacen"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosMovAlmacen>(QStringLiteral("TFRDatosMovAlmacen"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDatosFamilia>(QStringLiteral("TFRCDatosFamilia"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosTemporada>(QStringLiteral("TFrDatosTemporada"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosColor>(QStringLiteral("TFrDatosColor"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosPromocionPuntos>(QStringLiteral("TFrDatosPromocionPuntos"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRGestionTiposMovimiento>(QStringLiteral("TFRGestionTiposMovimiento"), TRegistroVentanas::Propio());
}
