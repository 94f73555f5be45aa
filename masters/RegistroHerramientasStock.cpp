#include "masters/RegistroHerramientasStock.h"

#include "data/TDMEmp.h"
#include "data/TRegistroVentanas.h"
#include "masters/TFRDatosEjercicio.h"
#include "masters/TFRDatosEmpresa.h"
#include "masters/TFRDatosRegularizacion.h"
#include "masters/TFrCerrarEjercicio.h"
#include "masters/TFrImportacionEAN.h"
#include "masters/TFrRegularizacionAutomatica.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"

namespace {
template <typename T>
void registra(const char *nombre)
{
    TRegistroVentanas::RegistrarVentana(QString::fromLatin1(nombre),
                                        [](QWidget *owner) -> std::unique_ptr<QDialog> { return std::make_unique<T>(owner); });
}
} // namespace

void RegistrarHerramientasStock()
{
    registra<TFRDatosEmpresa>("TFRDatosEmpresa");
    registra<TFRDatosEjercicio>("TFRDatosEjercicio");
    registra<TFrImportacionEAN>("TFrImportacionEAN");
    registra<TFrRegularizacionAutomatica>("TFrRegularizacionAutomatica");
    registra<TFRDatosRegularizacion>("TFRDatosRegularizacion");
    // The fiscal-years browse's "new" button: a new year from the selected one, with a company copy.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("AcCerrarEjercicio"), [](QWidget *owner, const QVariantMap &) {
        TDMEmp *e = TDMEmp::Global();
        if (!e || !e->TEjercicio.active() || e->TEjercicio.isEmpty())
            throw SilentAbort();
        TFrCerrarEjercicio::CreateFromRecord(e->TEjercicio.fieldValue(QStringLiteral("CODIGO")).toInt(), true, owner);
    });
}
