#include "forms/admin/TUtilAdministracion.h"

#include "core/DesktopUrlOpener.h"
#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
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
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_GUARDA"), {ruta, error}));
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
        throw Error("RSE_SIN_EJERCICIO");
    return *TDM::Global();
}

Connection &TUtilAdministracion::Ejercicio()
{
    return DM().connection();
}

void TUtilAdministracion::Traduce(QWidget *ventana)
{
    int n = 0;
    for (QLabel *l : ventana->findChildren<QLabel *>())
        if (l->objectName().isEmpty())
            l->setObjectName(QStringLiteral("LEtiqueta%1").arg(++n));
    for (QAbstractButton *b : ventana->findChildren<QAbstractButton *>())
        if (b->objectName().isEmpty())
            b->setObjectName(QStringLiteral("BBoton%1").arg(++n));
    TIdioma::instancia().DiccionarioFormlario(ventana);
}

DataSetError TUtilAdministracion::Error(const char *clave, const QVariantList &argumentos)
{
    return DataSetError(TIdioma::instancia().TraduceFormat(QString::fromLatin1(clave), argumentos));
}
