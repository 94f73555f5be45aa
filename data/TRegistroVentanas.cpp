#include "data/TRegistroVentanas.h"

#include "platform/db/DataSetError.h"

#include <QHash>

namespace {
struct Registro {
    QHash<QString, TRegistroVentanas::FabricaVentana> ventanas;
    QHash<QString, TRegistroVentanas::Accion> acciones;
};

Registro &registro()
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
    registro().acciones.remove(nombre);
    if (fabrica)
        registro().ventanas.insert(nombre, std::move(fabrica));
    else
        registro().ventanas.remove(nombre);
}

void TRegistroVentanas::RegistrarAccion(const QString &nombre, Accion accion)
{
    registro().ventanas.remove(nombre);
    if (accion)
        registro().acciones.insert(nombre, std::move(accion));
    else
        registro().acciones.remove(nombre);
}

void TRegistroVentanas::Quitar(const QString &nombre)
{
    registro().ventanas.remove(nombre);
    registro().acciones.remove(nombre);
}

bool TRegistroVentanas::Disponible(const QString &nombre)
{
    return registro().ventanas.contains(nombre) || registro().acciones.contains(nombre);
}

std::unique_ptr<QDialog> TRegistroVentanas::CrearVentana(const QString &nombre, QWidget *owner)
{
    const auto it = registro().ventanas.constFind(nombre);
    if (it == registro().ventanas.constEnd())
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
    const auto it = registro().acciones.constFind(nombre);
    if (it == registro().acciones.constEnd())
        noDisponible(nombre);
    const Accion accion = it.value();
    accion(owner, parametros);
}

QStringList TRegistroVentanas::Nombres()
{
    QStringList n = registro().ventanas.keys() + registro().acciones.keys();
    n.sort();
    return n;
}
