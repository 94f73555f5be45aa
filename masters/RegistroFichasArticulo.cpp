#include "masters/RegistroFichasArticulo.h"

#include "data/TRegistroVentanas.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"
#include "masters/TFRCDatosArticulo.h"
#include "masters/TFRDatosArticuloProveedores.h"
#include "masters/TFRStocksArticulo.h"
#include "masters/TFrCodigosBarras.h"
#include "masters/TFrEnlaceWeb.h"
#include "masters/TFrTraspasarArticulo.h"

void RegistrarFichasArticulo()
{
    TRegistroVentanas::RegistrarVentana<TFRCDatosArticulo>(QStringLiteral("TFRCDatosArticulo"));
    TRegistroVentanas::RegistrarVentana<TFrEnlaceWeb>(QStringLiteral("TFrEnlaceWeb"));
    TRegistroVentanas::RegistrarVentana<TFrCodigosBarras>(QStringLiteral("TFrCodigosBarras"));
    TRegistroVentanas::RegistrarVentana<TFRStocksArticulo>(QStringLiteral("TFRStocksArticulo"));
    TRegistroVentanas::RegistrarVentana<TFRDatosArticuloProveedores>(QStringLiteral("TFRDatosArticuloProveedores"));
    TRegistroVentanas::RegistrarVentana<TFrTraspasarArticulo>(QStringLiteral("TFrTraspasarArticulo"));
    // The article list's "Codigos de Barras": the bar codes of the listed article's current row.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AccionDocumento.Codigos de Barras"), [](QWidget *o, const QVariantMap &p) {
        auto *ds = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        if (!ds || !ds->active() || ds->isEmpty())
            return;
        TFrCodigosBarras w(o, ds->fieldValue(QStringLiteral("CODIGO")).toString().trimmed());
        DialogService::instance().execDialog(w);
    });
}
