#include "masters/articles/RegistroFichasArticulo.h"

#include "data/TRegistroVentanas.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFRDatosArticuloProveedores.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrCodigosBarras.h"
#include "masters/articles/TFrEnlaceWeb.h"
#include "masters/articles/TFrTraspasarArticulo.h"

void RegistrarFichasArticulo()
{
    TRegistroVentanas::RegistrarVentana<TFRCDatosArticulo>(QStringLiteral("TFRCDatosArticulo"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrEnlaceWeb>(QStringLiteral("TFrEnlaceWeb"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrCodigosBarras>(QStringLiteral("TFrCodigosBarras"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRStocksArticulo>(QStringLiteral("TFRStocksArticulo"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosArticuloProveedores>(QStringLiteral("TFRDatosArticuloProveedores"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrTraspasarArticulo>(QStringLiteral("TFrTraspasarArticulo"), TRegistroVentanas::Propio());
    // The article list's "Códigos de Barras": the bar codes of the listed article's current row,
    // which the window changes (full access to the action and to the list).
    TRegistroVentanas::RegistrarAccion(
        QStringLiteral("AccionDocumento.AcCodigosBarras"),
        {TRegistroVentanas::Escribe({}), TRegistroVentanas::Escribe(QStringLiteral("FRBArticulos"))},
        [](QWidget *o, const QVariantMap &p) {
        auto *ds = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        if (!ds || !ds->active() || ds->isEmpty())
            return;
        TFrCodigosBarras w(o, ds->fieldValue(QStringLiteral("CODIGO")).toString().trimmed());
        DialogService::instance().execDialog(w);
    },
        QStringLiteral("Códigos de Barras"));
}
