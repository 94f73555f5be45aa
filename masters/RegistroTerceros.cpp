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

void RegistrarTerceros()
{
    TRegistroVentanas::RegistrarVentana<TFRCDatosClienteAZ>(QStringLiteral("TFRCDatosClienteAZ"));
    TRegistroVentanas::RegistrarVentana<TFrDatosClienteAltaRapida>(QStringLiteral("TFrDatosClienteAltaRapida"));
    TRegistroVentanas::RegistrarVentana<TFRCDatosProveedorQVA>(QStringLiteral("TFRCDatosProveedorQVA"));
    TRegistroVentanas::RegistrarVentana<TFRCDatosAgente>(QStringLiteral("TFRCDatosAgente"));
    TRegistroVentanas::RegistrarVentana<TFrActualizarAgentePedidoCliente>(QStringLiteral("TFrActualizarAgentePedidoCliente"));
    TRegistroVentanas::RegistrarVentana<TFRCDatosBanco>(QStringLiteral("TFRCDatosBanco"));
    TRegistroVentanas::RegistrarVentana<TFRArticuloCliente>(QStringLiteral("TFRArticuloCliente"));
    TRegistroVentanas::RegistrarVentana<TFRCDZona>(QStringLiteral("TFRCDZona"));
    TRegistroVentanas::RegistrarVentana<TFRCDSeccion>(QStringLiteral("TFRCDSeccion"));
    TRegistroVentanas::RegistrarVentana<TFRDatosCentroPesaje>(QStringLiteral("TFRDatosCentroPesaje"));
}
