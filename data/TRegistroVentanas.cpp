/*
 * Keeps one process-wide registry that maps a name to either a window factory or a routine, with
 * the rights running it asks and, for list actions, an optional caption and state routine.
 * Registering clears every table for the name first, so a name lives as one kind only and
 * registering it again replaces it. CrearVentana and Ejecutar look the name up, ask Rechazo before
 * anything is built or run, and raise DataSetError on a missing name or a refusal.
 */
#include "data/TRegistroVentanas.h"

#include "core/TIdioma.h"
#include "data/TPermisos.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"

#include <QHash>

namespace {
// Five tables keyed by the same name: a name is in ventanas or acciones, never both, and derechos
// has an entry for each name in either.
struct Registro {
    QHash<QString, TRegistroVentanas::FabricaVentana> ventanas;
    QHash<QString, TRegistroVentanas::Accion> acciones;
    QHash<QString, TRegistroVentanas::Derechos> derechos;
    QHash<QString, QString> textos;
    QHash<QString, TRegistroVentanas::Accion> estados;
};

Registro &registroVentanas()
{
    // Built on first call, so libraries can register from their own start-up code whatever order
    // statics are initialised in.
    static Registro r;
    return r;
}

[[noreturn]] void noDisponible(const QString &nombre)
{
    throw DataSetError(TRegistroVentanas::TextoNoDisponible() + QStringLiteral(": ") + nombre);
}

void quita(const QString &nombre)
{
    Registro &r = registroVentanas();
    r.ventanas.remove(nombre);
    r.acciones.remove(nombre);
    r.derechos.remove(nombre);
    r.textos.remove(nombre);
    r.estados.remove(nombre);
}

void rechazaSiFalta(const QString &nombre)
{
    if (const QString rechazo = TRegistroVentanas::Rechazo(nombre); !rechazo.isEmpty())
        throw DataSetError(rechazo);
}
} // namespace

QString TRegistroVentanas::TextoNoDisponible()
{
    return QStringLiteral("No disponible en esta versión");
}

void TRegistroVentanas::RegistrarVentana(const QString &nombre, const Derechos &derechos, FabricaVentana fabrica)
{
    quita(nombre);
    // An empty factory turns registration into a removal, since the old entry is already gone.
    if (!fabrica)
        return;
    registroVentanas().ventanas.insert(nombre, std::move(fabrica));
    registroVentanas().derechos.insert(nombre, derechos);
}

void TRegistroVentanas::RegistrarAccion(const QString &nombre, const Derechos &derechos, Accion accion, const QString &texto,
                                        Accion estado)
{
    quita(nombre);
    if (!accion)
        return;
    Registro &r = registroVentanas();
    r.acciones.insert(nombre, std::move(accion));
    r.derechos.insert(nombre, derechos);
    // Empty captions and state routines are not stored, so Texto returns empty and TieneEstado
    // false for them.
    if (!texto.isEmpty())
        r.textos.insert(nombre, texto);
    if (estado)
        r.estados.insert(nombre, std::move(estado));
}

QList<TRegistroVentanas::Derecho> TRegistroVentanas::DerechosDe(const QString &nombre)
{
    // An unknown name yields an empty list; an empty form becomes the name itself, e.g. Propio()
    // under "TFrDatosColor" gives one read right on "TFrDatosColor".
    QList<Derecho> r = registroVentanas().derechos.value(nombre).formularios;
    for (Derecho &d : r)
        if (d.formulario.isEmpty())
            d.formulario = nombre;
    return r;
}

bool TRegistroVentanas::EsLibre(const QString &nombre)
{
    return registroVentanas().derechos.value(nombre).libre;
}

QStringList TRegistroVentanas::FormulariosDerechos()
{
    QStringList r;
    const Registro &reg = registroVentanas();
    // Duplicates are dropped ignoring case, keeping the first spelling met.
    for (auto it = reg.derechos.cbegin(); it != reg.derechos.cend(); ++it)
        for (const Derecho &d : DerechosDe(it.key()))
            if (!r.contains(d.formulario, Qt::CaseInsensitive))
                r.append(d.formulario);
    r.sort();
    return r;
}

QString TRegistroVentanas::Rechazo(const QString &nombre)
{
    // The first check that applies decides: unregistered, free, no rights declared, no connection,
    // then each right in turn.
    if (!Disponible(nombre))
        return TextoNoDisponible() + QStringLiteral(": ") + nombre;
    if (EsLibre(nombre))
        return {};
    const QList<Derecho> derechos = DerechosDe(nombre);
    // A name that declares nothing is refused: a right forgotten never opens a window to everybody.
    if (derechos.isEmpty())
        return TraduceMensaje(QStringLiteral("RSE_SIN_PERMISO_FORMULARIO"));
    const TPermisos *permisos = TPermisos::Global();
    const bool conEjercicio = permisos && permisos->connection().connected();
    // Because the empty-rights check comes first, DeEmpresa with no forms is refused even with
    // nothing connected.
    if (!conEjercicio && registroVentanas().derechos.value(nombre).sinEjercicio)
        return {};
    if (!conEjercicio)
        return TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO"));
    for (const Derecho &d : derechos) {
        const int nivel = permisos->validausuario(d.formulario);
        // Full access passes any right, read-only passes only read rights; the first right that
        // fails gives the refusal, with a separate message naming a form the permissions do not
        // know.
        if (nivel == TPermisos::Todo || (nivel == TPermisos::SoloLectura && !d.escritura))
            continue;
        if (nivel == TPermisos::NoExiste)
            return TraduceMensajeFmt(QStringLiteral("RSE_NO_EXISTE_PERMISO"), {d.formulario});
        return TraduceMensaje(QStringLiteral("RSE_SIN_PERMISO_FORMULARIO"));
    }
    return {};
}

QString TRegistroVentanas::Texto(const QString &nombre)
{
    return registroVentanas().textos.value(nombre);
}

bool TRegistroVentanas::TieneEstado(const QString &nombre)
{
    return registroVentanas().estados.contains(nombre);
}

void TRegistroVentanas::ActualizarEstado(const QString &nombre, QWidget *owner, const QVariantMap &parametros)
{
    const Accion estado = registroVentanas().estados.value(nombre);
    if (estado)
        estado(owner, parametros);
}

void TRegistroVentanas::Quitar(const QString &nombre)
{
    quita(nombre);
}

bool TRegistroVentanas::Disponible(const QString &nombre)
{
    return registroVentanas().ventanas.contains(nombre) || registroVentanas().acciones.contains(nombre);
}

std::unique_ptr<QDialog> TRegistroVentanas::CrearVentana(const QString &nombre, QWidget *owner)
{
    const auto it = registroVentanas().ventanas.constFind(nombre);
    if (it == registroVentanas().ventanas.constEnd())
        noDisponible(nombre);
    // A copy: the factory may register or remove names while it runs.
    const FabricaVentana fabrica = it.value();
    // Rights are asked before the factory runs, so a refused user gets nothing built; a factory
    // returning null is reported as not available.
    rechazaSiFalta(nombre);
    auto ventana = fabrica(owner);
    if (!ventana)
        noDisponible(nombre);
    return ventana;
}

void TRegistroVentanas::Ejecutar(const QString &nombre, QWidget *owner, const QVariantMap &parametros)
{
    const auto it = registroVentanas().acciones.constFind(nombre);
    if (it == registroVentanas().acciones.constEnd())
        noDisponible(nombre);
    // Copied out of the table as in CrearVentana, and run only after the rights check.
    const Accion accion = it.value();
    rechazaSiFalta(nombre);
    accion(owner, parametros);
}

QStringList TRegistroVentanas::Rutinas()
{
    QStringList n = registroVentanas().acciones.keys();
    n.sort();
    return n;
}

QStringList TRegistroVentanas::Nombres()
{
    // No name appears twice, since registration keeps windows and routines apart.
    QStringList n = registroVentanas().ventanas.keys() + registroVentanas().acciones.keys();
    n.sort();
    return n;
}
