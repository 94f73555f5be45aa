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
    TRegistroVentanas::RegistrarVentana<TFRCDatosClienteAZ>(QStringLiteral("TFRCDatosClienteAZ"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrDatosClienteAltaRapida>(QStringLiteral("TFrDatosClienteAltaRapida"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDatosProveedorQVA>(QStringLiteral("TFRCDatosProveedorQVA"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDatosAgente>(QStringLiteral("TFRCDatosAgente"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrActualizarAgentePedidoCliente>(QStringLiteral("TFrActualizarAgentePedidoCliente"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDatosBanco>(QStringLiteral("TFRCDatosBanco"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRArticuloCliente>(QStringLiteral("TFRArticuloCliente"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDZona>(QStringLiteral("TFRCDZona"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRCDSeccion>(QStringLiteral("TFRCDSeccion"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosCentroPesaje>(QStringLiteral("TFRDatosCentroPesaje"), TRegistroVentanas::Propio());
    // The BIC table update, opened by the main window inside its transaction.
    TRegistroVentanas::RegistrarVentana<TFrActualizacionBIC>(QStringLiteral("TFrActualizacionBIC"), TRegistroVentanas::Propio());
}
