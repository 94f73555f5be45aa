#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;
class DataSet;
class Query;
class QObject;
class TOpcionesImpresosForm;

// The REPORTS catalogue as the print window and the listings catalogue use it: which reports a
// user sees for a window, direct printing's choice, and the list maintenance.
class TCatalogoImpresos
{
public:
    // The super user of the report lists: the name "sysdba" exactly and the master password.
    static bool EsSuperUsuario(const QString &usuario, const QString &clave);

    // Reports of the window `nombreFormulario` the user may use, default ones first then by ORDEN.
    // Only cards when `soloFichas`; no permission check when `soporteUsuario` is false. The super
    // user sees every report attached to the window.
    static void CargarImpresos(Query &lista, const QString &nombreFormulario, bool soloFichas,
                               bool soporteUsuario, const QString &usuario, const QString &clave);

    // The card direct printing prints: the first card of the window's list for the user; when the
    // window's name lists none, the list of `nombrePadre` (the parent class's name without its "T").
    // Returns false when there is none (the query is left on the last selection tried).
    static bool SeleccionDirecta(Query &q, const QString &nombreFormulario, const QString &nombrePadre,
                                 const QString &usuario, const QString &clave);

    // Name of the parent class of `form` without its first letter ("TTFRBrowse" -> "TFRBrowse").
    static QString NombreClasePadre(const QObject *form);

    // ---- list maintenance on the main data module's REPORTS table `impresos` ----
    using AbrirEditor = std::function<bool()>;   // the editor on the row in insert/edit; true = accepted

    // New report attached to the window; the creator may use it at once.
    static void Nuevo(DataSet &impresos, Connection &db, const QString &nombreFormulario,
                      const QString &usuario, const AbrirEditor &editor);
    static void Modificar(DataSet &impresos, const QVariant &codigo, const AbrirEditor &editor);
    // Attaches an unattached report (chosen by `elegir`, which returns its CODIGO or null) to the window.
    static void Anadir(DataSet &impresos, Connection &db, const QString &nombreFormulario,
                       const std::function<QVariant()> &elegir);
    // Detaches the report from its window after asking; the row stays.
    static void Quitar(DataSet &impresos, const QVariant &codigo);
    static void Duplicar(DataSet &impresos, Connection &db, const QVariant &codigo, const QString &usuario,
                         const AbrirEditor &editor);

    // Grants `usuario` the use of report `codigo` unless he has a row for it.
    static void PermitirAlCreador(Connection &db, int codigo, const QString &usuario);
    static QVariant CodigoFormulario(Connection &db, const QString &nombreFormulario);

    // ---- the screen listing of a window, kept in its TFORMULARIO row ----
    struct ListadoPantalla {
        QVariant codigo;     // the window's TFORMULARIO row
        QByteArray datos;    // its layout; empty when it has none yet
    };
    // Throws EUtilError (RSE_NO_FORMULARIO) when the window has no row.
    static ListadoPantalla LeerListadoPantalla(Connection &db, const QString &nombreFormulario);
    // Stores the layout; a write by key, repeated as it ran where the caller's transaction is held.
    static void GuardarListadoPantalla(Connection &db, const QVariant &codigo, const QByteArray &datos);
};
