#include "pos/RegistroTBAI.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Connection.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TFrDebugModeTBAI.h"
#include "pos/TFrInsertaFecha.h"
#include "pos/TFrSincronizaTBAI.h"
#include "pos/TSincronizaTBAI.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"

#include <QDate>
#include <QDebug>

void RegistrarTBAI()
{
    TRegistroVentanas::RegistrarVentana<TFrSincronizaTBAI>(QStringLiteral("TFrSincronizaTBAI"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrInsertaFecha>(QStringLiteral("TFrInsertaFecha"), TRegistroVentanas::Propio());
    // Parameters: "fecha" (QDate).
    // Sent by the invoicing runs, under their right.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFrSincronizaTBAI.Ejecutar"),
                                       {TRegistroVentanas::Escribe(QStringLiteral("TFrProcesoFacturacion"))}, [](QWidget *, const QVariantMap &p) {
        TFrSincronizaTBAI::Ejecutar(p.value(QStringLiteral("fecha")).toDate());
    });
    // Parameters: "codigo" (int), "esTicket" (bool).
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFrDebugModeTBAI"), TRegistroVentanas::Propio(), [](QWidget *, const QVariantMap &p) {
        TFrDebugModeTBAI::createFromTicket(p.value(QStringLiteral("codigo")).toInt(), p.value(QStringLiteral("esTicket")).toBool());
    });
    TTicketBAI::EnvioTrasCommit() = [](Connection &c, int codigo, bool esTicket) {
        TEnvioTBAI::EnviarRegistro(c, codigo, esTicket);
    };
    TTicketBAI::VisorDepuracion() = [](int codigo, bool esTicket) { TFrDebugModeTBAI::createFromTicket(codigo, esTicket); };
    // A record stored whose file the disk refused: said at once (the counter's line keeps it).
    TTicketBAI::AvisoFicheroNoEscrito() = [](const QString &motivo) {
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TBAI_FICHERO_NO_ESCRITO"), {motivo}));
    };
    // Each fiscal year opened: the record files a program that died left unwritten, and the counter's
    // count of records not accepted, both read from small sets (the marks, the index of those rows).
    TDM::AlAbrirEjercicio(QStringLiteral("TicketBAI"), [](TDM &dm) {
        TEstadoEnvioTBAI::instancia().Limpiar();
        TFicherosTBAI::EscribirFicherosPendientes(dm.connection());
        TEstadoEnvioTBAI::instancia().SinAceptar(TSincronizaTBAI::ContarSinAceptar(dm.connection()));
    });
}
