#pragma once

// Windows and routines that later libraries provide to the application shell, by name, each
// registered once together with the rights it asks of the logged-in user.
//
//   // at start-up of the library that owns the window:
//   TRegistroVentanas::RegistrarVentana<TFRPralTPV>("TFRPralTPV", TRegistroVentanas::Propio());
//   TRegistroVentanas::RegistrarAccion("AccionDocumento.AcAbonoFactura",
//                                      {TRegistroVentanas::Escribe("FrGestionFACTURAS")},
//                                      [](QWidget *o, const QVariantMap &p) { ... }, "Abono");
//
//   // in the shell:
//   if (TRegistroVentanas::Disponible("TFRPralTPV")) { auto w = TRegistroVentanas::CrearVentana("TFRPralTPV", this); ... }
//
// Names are stable identifiers, never captions: the class name of a window ("TFrEnlaceCentral"),
// of a routine ("GestionClientes", "TTFRBrowseTable"), or "AccionDocumento." followed by the name of
// a list action ("AccionDocumento.AcTicket"). Each name also has its row in the forms list
// (TFORMULARIO.NOMBREINTERNO), so an administrator can take a window or an action away from a user.
//
// Both CrearVentana and Ejecutar ask the declared rights before anything of the window or routine is
// made: a name registered without a right, with nobody logged in, or for a user without the right,
// is refused with the user's message. Nothing here lets a window or routine skip that question.

#include <QDialog>
#include <QList>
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
    // Runs a routine that opens its own windows (the form launcher's Gestion... routines). The same
    // signature sets a list action's caption and state from the list's row ("dataset", "accion").
    using Accion = std::function<void(QWidget *owner, const QVariantMap &parametros)>;

    // One form whose right is asked: read access (Lee) or full access (Escribe). An empty form name
    // stands for the name being registered.
    struct Derecho {
        QString formulario;
        bool escritura = false;
    };
    // What running a name asks: every right listed; `libre` for the few tools every user has
    // whatever the rights (the about box). An empty list with `libre` false refuses everybody.
    // `sinEjercicio`: a tool of the company database (companies and fiscal years), which the
    // administrator uses before any fiscal year, and so any user, is connected; once one is, its
    // rights are asked as any other's.
    struct Derechos {
        QList<Derecho> formularios;
        bool libre = false;
        bool sinEjercicio = false;
        Derechos() = default;
        Derechos(std::initializer_list<Derecho> d) : formularios(d) {}
    };
    static Derecho Lee(const QString &formulario) { return {formulario, false}; }
    static Derecho Escribe(const QString &formulario) { return {formulario, true}; }
    // Read access to the registered name's own form: a window that decides itself what a read-only
    // user may change in it.
    static Derechos Propio() { return {Lee(QString())}; }
    static Derechos Libre()
    {
        Derechos d;
        d.libre = true;
        return d;
    }
    static Derechos DeEmpresa(std::initializer_list<Derecho> formularios)
    {
        Derechos d(formularios);
        d.sinEjercicio = true;
        return d;
    }

    // The text shown on whatever is not available yet.
    static QString TextoNoDisponible();

    static void RegistrarVentana(const QString &nombre, const Derechos &derechos, FabricaVentana fabrica);
    // A window built from its owner alone: RegistrarVentana<TFrDatosColor>("TFrDatosColor", Propio()).
    template <class T>
    static void RegistrarVentana(const QString &nombre, const Derechos &derechos)
    {
        RegistrarVentana(nombre, derechos, [](QWidget *owner) -> std::unique_ptr<QDialog> { return std::make_unique<T>(owner); });
    }
    // `texto`: the caption of a list action that runs this routine; `estado`: follows the list's
    // current row to change that caption or switch the action off (run with "dataset" and "accion").
    static void RegistrarAccion(const QString &nombre, const Derechos &derechos, Accion accion, const QString &texto = {},
                                Accion estado = {});

    // The rights registered with `nombre`, each with its form named (empty when none).
    static QList<Derecho> DerechosDe(const QString &nombre);
    // Whether `nombre` was registered as a tool every user has.
    static bool EsLibre(const QString &nombre);
    // Every form some registered name asks a right of.
    static QStringList FormulariosDerechos();
    // Empty when the logged-in user may run `nombre`; otherwise the refusal to show (the text of
    // what is not available for a name not registered; "No tiene permiso para acceder a este
    // formulario" for a name without rights, for no right, for a
    // missing row, and for read only where it writes; the missing-form text for a form the database
    // does not list). With nobody logged in, everything but a free tool is refused.
    static QString Rechazo(const QString &nombre);
    // The caption registered for a list action; empty when there is none.
    static QString Texto(const QString &nombre);
    static bool TieneEstado(const QString &nombre);
    // Runs the action's state routine, when it has one (it only reads; no right is asked).
    static void ActualizarEstado(const QString &nombre, QWidget *owner, const QVariantMap &parametros);
    // Removes a name of either kind with its rights (tests put the registry back as they found it).
    static void Quitar(const QString &nombre);

    static bool Disponible(const QString &nombre);
    // Raises "No disponible en esta versión: <nombre>" when the name is not registered as a window,
    // and the refusal when the user lacks a right the window declares (nothing of it is made then).
    static std::unique_ptr<QDialog> CrearVentana(const QString &nombre, QWidget *owner);
    // Raises the same text when the name is not registered as a routine, and the refusal when the
    // user lacks a right the routine declares (nothing of the routine runs then).
    static void Ejecutar(const QString &nombre, QWidget *owner, const QVariantMap &parametros = {});
    // Every name registered, and those registered as routines.
    static QStringList Nombres();
    static QStringList Rutinas();
};
