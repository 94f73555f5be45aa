#include "masters/stock/RegistroHerramientasStock.h"

#include "data/TDMEmp.h"
#include "data/TRegistroVentanas.h"
#include "masters/stock/TFRDatosEjercicio.h"
#include "masters/stock/TFRDatosEmpresa.h"
#include "masters/stock/TFRDatosRegularizacion.h"
#include "masters/stock/TFrCerrarEjercicio.h"
#include "masters/stock/TFrImportacionEAN.h"
#include "masters/stock/TFrRegularizacionAutomatica.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"

void RegistrarHerramientasStock()
{
    // Record forms of the company database's lists, reached also before any fiscal year is open.
    TRegistroVentanas::RegistrarVentana<TFRDatosEmpresa>(QStringLiteral("TFRDatosEmpresa"),
                                                         TRegistroVentanas::DeEmpresa({TRegistroVentanas::Lee({})}));
    TRegistroVentanas::RegistrarVentana<TFRDatosEjercicio>(QStringLiteral("TFRDatosEjercicio"),
                                                           TRegistroVentanas::DeEmpresa({TRegistroVentanas::Lee({})}));
    TRegistroVentanas::RegistrarVentana<TFrImportacionEAN>(QStringLiteral("TFrImportacionEAN"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFrRegularizacionAutomatica>(QStringLiteral("TFrRegularizacionAutomatica"), TRegistroVentanas::Propio());
    TRegistroVentanas::RegistrarVentana<TFRDatosRegularizacion>(QStringLiteral("TFRDatosRegularizacion"), TRegistroVentanas::Propio());
    // The fiscal-years browse's "new" button: a new year from the selected one, with a company copy,
    // so it asks full access to the fiscal-year list.
    TRegistroVentanas::RegistrarAccion(
        QStringLiteral("AcCerrarEjercicio"),
        TRegistroVentanas::DeEmpresa(
            {TRegistroVentanas::Escribe({}), TRegistroVentanas::Escribe(QStringLiteral("TFRGESTIONEJERCICIOS"))}),
        [](QWidget *owner, const QVariantMap &) {
        TDMEmp *e = TDMEmp::Global();
        if (!e || !e->TEjercicio.active() || e->TEjercicio.isEmpty())
            throw SilentAbort();
        TFrCerrarEjercicio::CreateFromRecord(e->TEjercicio.fieldValue(QStringLiteral("CODIGO")).toInt(), true, owner);
    });
}
