#include "masters/RegistroTerceros.h"

#include "data/TRegistroVentanas.h"
#include "masters/TFRArticuloCliente.h"
#include "masters/TFRCDSeccion.h"
#include "masters/TFRCDZona.h"
#include "masters/TFRCDatosAgente.h"
#include "masters/TFRCDatosBanco.h"
#include "masters/TFRCDatosClienteAZ.h"
#include "masters/TFRCDatosProveedorQVA.h"
#include "masters/TFRDatosCentroPesaje.h"
#include "masters/TFrActualizarAgentePedidoCliente.h"
#include "masters/TFrDatosClienteAltaRapida.h"

namespace {
template <typename T>
void registra(const char *nombre)
{
    TRegistroVentanas::RegistrarVentana(QString::fromLatin1(nombre),
                                        [](QWidget *owner) -> std::unique_ptr<QDialog> { return std::make_unique<T>(owner); });
}
} // namespace

void RegistrarTerceros()
{
    registra<TFRCDatosClienteAZ>("TFRCDatosClienteAZ");
    registra<TFrDatosClienteAltaRapida>("TFrDatosClienteAltaRapida");
    registra<TFRCDatosProveedorQVA>("TFRCDatosProveedorQVA");
    registra<TFRCDatosAgente>("TFRCDatosAgente");
    registra<TFrActualizarAgentePedidoCliente>("TFrActualizarAgentePedidoCliente");
    registra<TFRCDatosBanco>("TFRCDatosBanco");
    registra<TFRArticuloCliente>("TFRArticuloCliente");
    registra<TFRCDZona>("TFRCDZona");
    registra<TFRCDSeccion>("TFRCDSeccion");
    registra<TFRDatosCentroPesaje>("TFRDatosCentroPesaje");
}
