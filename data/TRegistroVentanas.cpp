#include "data/TRegistroVentanas.h"

#include "platform/db/DataSetError.h"

#include <QHash>

namespace {
struct Registro {
    QHash<QString, TRegistroVentanas::FabricaVentana> ventanas;
    QHash<QString, TRegistroVentanas::Accion> acciones;
};

Registro &registroRegistroVentanas()
{
    static Registro r;
    return r;
}

[[noreturn]] void noDisponible(const QString &nombre)
{
    throw DataSetError(TRegistroVentanas::TextoNoDisponible() + QStringLiteral(": ") + nombre);
}
} // namespace

QString TRegistroVentanas::TextoNoDisponible()
{
    return QStringLiteral("No disponible en esta versión");
}

void TRegistroVentanas::RegistrarVentana(const QString &nombre, FabricaVentana fabrica)
{
    registroRegistroVentanas().acciones.remove(nombre);
    if (fabrica)
        registroRegistroVentanas().ventanas.insert(nombre, std::move(fabrica));
    else
        registroRegistroVentanas().ventanas.remove(nombre);
}

void TRegistroVentanas::RegistrarAccion(const QString &nombre, Accion accion)
{
    registroRegistroVentanas().ventanas.remove(nombre);
    if (accion)
        registroRegistroVentanas().acciones.insert(nombre, std::move(accion));
    else
        registroRegistroVentanas().acciones.remove(nombre);
}

void TRegistroVentanas::Quitar(const QString &nombre)
{
    registroRegistroVentanas().ventanas.remove(nombre);
    registroRegistroVentanas().acciones.remove(nombre);
}

bool TRegistroVentanas::Disponible(const QString &nombre)
{
    return registroRegistroVentanas().ventanas.contains(nombre) || registroRegistroVentanas().acciones.contains(nombre);
}

std::unique_ptr<QDialog> TRegistroVentanas::CrearVentana(const QString &nombre, QWidget *owner)
{
    const auto it = registroRegistroVentanas().ventanas.constFind(nombre);
    if (it == registroRegistroVentanas().ventanas.constEnd())
        noDisponible(nombre);
    // A copy: the factory may register or remove names while it runs.
    const FabricaVentana fabrica = it.value();
    auto ventana = fabrica(owner);
    if (!ventana)
        noDisponible(nombre);
    return ventana;
}

void TRegistroVentanas::Ejecutar(const QString &nombre, QWidget *owner, const QVariantMap &parametros)
{
    const auto it = registroRegistroVentanas().acciones.constFind(nombre);
    if (it == registroRegistroVentanas().acciones.constEnd())
        noDisponible(nombre);
    const Accion accion = it.value();
    accion(owner, parametros);
}

QStringList TRegistroVentanas::Nombres()
{
    QStringList n = registroRegistroVentanas().ventanas.keys() + registroRegistroVentanas().acciones.keys();
    n.sort();
    return n;
}
