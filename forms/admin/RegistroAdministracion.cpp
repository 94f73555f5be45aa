#include "forms/admin/RegistroAdministracion.h"

#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "data/TFrDatosUsuarioPermisos.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/TFRAcercaDeQVA.h"
#include "forms/admin/TFRConfiguracionQVA.h"
#include "forms/admin/TFRConsultasSQLExplorer.h"
#include "forms/admin/TFRErroresRecibos.h"
#include "forms/admin/TFRMantenimiento.h"
#include "forms/admin/TFrConfiguracionLocal.h"
#include "forms/admin/TFrImportacionDatos.h"
#include "forms/admin/TUtilAdministracion.h"

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormTFRConfiguracionQVA("TFRConfiguracionQVA");
} // namespace

void RegistrarAdministracion()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRConfiguracionQVA"), TRegistroVentanas::Propio(), [](QWidget *o) {
        // The class selector's permission check comes before anything is built.
        TUtilAdministracion::DM().RaisePermisosAccTotal(kFormTFRConfiguracionQVA.nombre());
        return std::make_unique<TFRConfiguracionQVA>(o);
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrConfiguracionLocal"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFrConfiguracionLocal>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrImportacionDatos"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFrImportacionDatos>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRConsultasSQLExplorer"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFRConsultasSQLExplorer>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRMantenimiento"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFRMantenimiento>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRErroresRecibos"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFRErroresRecibos>(o); });
    // The users' list opens this record form for the row it put in insert or edit state.
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrDatosUsuarioPermisos"), TRegistroVentanas::Propio(), [](QWidget *o) {
        TDM &dm = TUtilAdministracion::DM();
        return std::make_unique<TFrDatosUsuarioPermisos>(dm.TUsuario, dm.connection(), o);
    });
    // Every user may read what program this is, whatever the rights, also before choosing a company.
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRAcercaDeQVA"), TRegistroVentanas::Libre(),
                                        [](QWidget *o) { return std::make_unique<TFRAcercaDeQVA>(o); });
}
