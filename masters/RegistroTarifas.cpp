#include "masters/RegistroTarifas.h"

#include "data/TRegistroVentanas.h"
#include "masters/TFRCDatosFamilia.h"
#include "masters/TFRDatosAlmacen.h"
#include "masters/TFRDatosMovAlmacen.h"
#include "masters/TFRGestionTiposMovimiento.h"
#include "masters/TFRIncrementoTarifas.h"
#include "masters/TFRTarifas.h"
#include "masters/TFrConsultaStock.h"
#include "masters/TFrDatosColor.h"
#include "masters/TFrDatosPromocionPuntos.h"
#include "masters/TFrDatosTemporada.h"

void RegistrarTarifas()
{
    TRegistroVentanas::RegistrarVentana<TFRTarifas>(QStringLiteral("TFRTarifas"));
    TRegistroVentanas::RegistrarVentana<TFRIncrementoTarifas>(QStringLiteral("TFRIncrementoTarifas"));
    TRegistroVentanas::RegistrarVentana<TFrConsultaStock>(QStringLiteral("TFrConsultaStock"));
    TRegistroVentanas::RegistrarVentana<TFRDatosAlmacen>(QStringLiteral("TFRDatosAlmacen"));
    TRegistroVentanas::RegistrarVentana<TFRDatosMovAlmacen>(QStringLiteral("TFRDatosMovAlmacen"));
    TRegistroVentanas::RegistrarVentana<TFRCDatosFamilia>(QStringLiteral("TFRCDatosFamilia"));
    TRegistroVentanas::RegistrarVentana<TFrDatosTemporada>(QStringLiteral("TFrDatosTemporada"));
    TRegistroVentanas::RegistrarVentana<TFrDatosColor>(QStringLiteral("TFrDatosColor"));
    TRegistroVentanas::RegistrarVentana<TFrDatosPromocionPuntos>(QStringLiteral("TFrDatosPromocionPuntos"));
    TRegistroVentanas::RegistrarVentana<TFRGestionTiposMovimiento>(QStringLiteral("TFRGestionTiposMovimiento"));
}
