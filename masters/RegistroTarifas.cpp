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

namespace {
template <typename T>
void registra(const char *nombre)
{
    TRegistroVentanas::RegistrarVentana(QString::fromLatin1(nombre),
                                        [](QWidget *owner) -> std::unique_ptr<QDialog> { return std::make_unique<T>(owner); });
}
} // namespace

void RegistrarTarifas()
{
    registra<TFRTarifas>("TFRTarifas");
    registra<TFRIncrementoTarifas>("TFRIncrementoTarifas");
    registra<TFrConsultaStock>("TFrConsultaStock");
    registra<TFRDatosAlmacen>("TFRDatosAlmacen");
    registra<TFRDatosMovAlmacen>("TFRDatosMovAlmacen");
    registra<TFRCDatosFamilia>("TFRCDatosFamilia");
    registra<TFrDatosTemporada>("TFrDatosTemporada");
    registra<TFrDatosColor>("TFrDatosColor");
    registra<TFrDatosPromocionPuntos>("TFrDatosPromocionPuntos");
    registra<TFRGestionTiposMovimiento>("TFRGestionTiposMovimiento");
}
