#include "masters/parties/RegistroTerceros.h"

#include "data/TRegistroVentanas.h"
#include "masters/parties/TFRArticuloCliente.h"
#include "masters/parties/TFRCDSeccion.h"
#include "masters/parties/TFRCDZona.h"
#include "masters/parties/TFRCDatosAgente.h"
#include "masters/parties/TFRCDatosBanco.h"
#include "masters/parties/TFRCDatosClienteAZ.h"
#include "masters/parties/TFRCDatosProveedorQVA.h"
#include "masters/parties/TFRDatosCentroPesaje.h"
#include "masters/parties/TFrActualizacionBIC.h"
#include "masters/parties/TFrActualizarAgentePedidoCliente.h"
#include "masters/parties/TFrDatosClienteAltaRapida.h"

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
    // The BIC table update, opened by the main window inside its transaction.
    TRegistroVentanas::RegistrarVentana<TFrActualizacionBIC>(QStringLiteral("TFrActualizacionBIC"));
}
