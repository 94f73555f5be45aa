#include "forms/TUtilAdministracion.h"

#include "core/DesktopUrlOpener.h"
#include "core/TConstantes.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {
IUrlOpener *g_abridor = nullptr;
}

QString TUtilAdministracion::CarpetaDatos()
{
    QString d;
    if (const TConstantes *c = TConstantes::Global())
        d = c->DirDatosUsuario();
    if (d.isEmpty())
        d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(d);
    return d;
}

IUrlOpener &TUtilAdministracion::Abridor()
{
    static DesktopUrlOpener escritorio;
    return g_abridor ? *g_abridor : escritorio;
}

void TUtilAdministracion::setAbridor(IUrlOpener *abridor)
{
    g_abridor = abridor;
}

QString TUtilAdministracion::GuardaYAbre(const QString &nombre, const QStringList &lineas)
{
    const QString ruta = QDir(CarpetaDatos()).filePath(nombre);
    QString error;
    if (!AtomicFile::write(ruta, (lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), &error))
        throw DataSetError(QStringLiteral("No se puede guardar %1: %2").arg(ruta, error));
    Abridor().open(QUrl::fromLocalFile(ruta));
    return ruta;
}

bool TUtilAdministracion::HayEjercicio()
{
    const TDM *d = TDM::Global();
    return d && d->dmdb().EjercicioConectado();
}

TDM &TUtilAdministracion::DM()
{
    if (!HayEjercicio())
        throw DataSetError(QStringLiteral("No hay ningún ejercicio conectado."));
    return *TDM::Global();
}

Connection &TUtilAdministracion::Ejercicio()
{
    return DM().connection();
}
