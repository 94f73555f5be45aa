/*
 * Logs the data module in for tests, either as SYSDBA with a master password set here, or as a
 * named user with no password.
 */
#include "SuperUsuario.h"

#include "data/TDM.h"
#include "data/TPermisos.h"

namespace qvtest {

void EntraSuperUsuario(TDM &dm)
{
    const QString clave = QStringLiteral("CLAVE-MAESTRA-DE-PRUEBAS");
    // The same text becomes the password below, so the SYSDBA login uses the master password just
    // stored.
    TPermisos::FijarClaveMaestra(dm.config(), clave);
    dm.usuario = QStringLiteral("SYSDBA");
    dm.password = clave;
}

void EntraComo(TDM &dm, const QString &usuario)
{
    TPermisos::AltaFormulariosPrograma(dm.connection());
    dm.usuario = usuario;
    dm.password.clear();
}

} // namespace qvtest
