#pragma once

// Windows and launcher routines that later libraries provide to the application shell, by name.
// The main window only creates, shows and frees them; until a library registers a name, the
// action that needs it stays visibly unavailable.
//
//   // at start-up of the library that owns the window:
//   TRegistroVentanas::RegistrarVentana("TFRPralTPV", [](QWidget *o) { return std::make_unique<TFRPralTPV>(o); });
//   TRegistroVentanas::RegistrarAccion("GestionClientes", [](QWidget *o, const QVariantMap &p) { ... });
//
//   // in the shell:
//   if (TRegistroVentanas::Disponible("TFRPralTPV")) { auto w = TRegistroVentanas::CrearVentana("TFRPralTPV", this); ... }
//
// Names are the class name of the window ("TFrEnlaceCentral") or of the routine ("GestionClientes",
// "TTFRBrowseTable"). Parameters of routines, when they take any, travel in the map (see
// TFRPral25TPV for the keys it passes).

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QWidget;

class TRegistroVentanas
{
public:
    // Creates a window (owner given); the caller shows it modally and frees it.
    using FabricaVentana = std::function<std::unique_ptr<QDialog>(QWidget *owner)>;
    // Runs a routine that opens its own windows (the form launcher's Gestion... routines).
    using Accion = std::function<void(QWidget *owner, const QVariantMap &parametros)>;

    // The text shown on whatever is not available yet.
    static QString TextoNoDisponible();

    static void RegistrarVentana(const QString &nombre, FabricaVentana fabrica);
    // A window built from its owner alone: TRegistroVentanas::RegistrarVentana<TFrDatosColor>("TFrDatosColor").
    template <class T>
    static void RegistrarVentana(const QString &nombre)
    {
        RegistrarVentana(nombre, [](QWidget *owner) -> std::unique_ptr<QDialog> { return std::make_unique<T>(owner); });
    }
    static void RegistrarAccion(const QString &nombre, Accion accion);
    // Removes a name of either kind (tests put the registry back as they found it).
    static void Quitar(const QString &nombre);

    static bool Disponible(const QString &nombre);
    // Raises "No disponible en esta versión: <nombre>" when the name is not registered as a window.
    static std::unique_ptr<QDialog> CrearVentana(const QString &nombre, QWidget *owner);
    // Raises the same text when the name is not registered as a routine.
    static void Ejecutar(const QString &nombre, QWidget *owner, const QVariantMap &parametros = {});
    static QStringList Nombres();
};
