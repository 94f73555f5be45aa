#pragma once

// Users and permissions: what the logged-in user may open (per form, asked by the form's class
// name, and per report layout), the built-in super-user, the changes the permission windows make,
// and the field handlers of the user and permission tables.
//
//   TPermisos permisos(db, dm.usuario, dm.password);   // follows the login state by reference
//   if (permisos.validausuario(QStringLiteral("TFRClientes")) == TPermisos::SinPermiso) ...
//   const bool total = permisos.RaisePermisosAccTotal(QStringLiteral("TFRClientes"));  // raises when refused
//   if (permisos.PermisoImpreso(codigoReport)) ...
//
// Codes (TIPOPERMISO): 0 full, 1 read only (forms only), 2 none; 3 is what a question answers when
// the form or the user's row is missing (never stored). A missing row counts as refused.
// Every question reads the database at the time it is asked (inside the connection's default
// transaction when it is started, else in a short read-only one), so a change made at another
// workstation counts at once. Values always travel as bound parameters.
// The rows themselves come from the schema's triggers: a new user gets one row per form and per
// report, a new form or report one row per user (code 0).

#include <QString>
#include <optional>

class Connection;
class DbContext;
class TLocalConfig;
class DataSet;
class Field;

class TPermisos
{
public:
    enum Codigo : int { Todo = 0, SoloLectura = 1, SinPermiso = 2, NoExiste = 3 };

    // `usuario` and `password` are the login state (the main data module's fields); they are read
    // at each question and must outlive this object. `config`: the workstation settings that hold
    // the master password (null: the program's own at each question).
    TPermisos(Connection &db, const QString &usuario, const QString &password, const TLocalConfig *config = nullptr);

    Connection &connection() const { return *m_db; }
    void setConfig(const TLocalConfig *config)
    {
        m_config = config;
        m_super.reset();
    }

    // The instance the running program asks (set at start-up; null until then).
    static TPermisos *Global();
    static void SetGlobal(TPermisos *permisos);

    // ---- the super-user ----
    // The master password has no default: the super-user is off until an administrator sets one
    // (QvClaveMaestra). It is kept as a salted hash among the workstation's secrets (ACCESO,
    // "ClaveMaestra"); a clear value left there by hand or by an older version is replaced by its
    // hash at the first read. `config` null: the program's settings.
    static bool HayClaveMaestra(const TLocalConfig *config = nullptr);
    // Whether `tecleada` is the master password; false while none is set.
    static bool EsClaveMaestra(const QString &tecleada, const TLocalConfig *config = nullptr);
    // Stores the master password as the login sends it (upper case), hashed; an empty one turns the
    // super-user off. Raises EIniFileError when the secrets cannot be written.
    static void FijarClaveMaestra(const TLocalConfig &config, const QString &clave);
    // Name "sysdba" in any case and the master password. Needs no TUSUARIO row.
    static bool EsSuperUsuario(const QString &usuario, const QString &password, const TLocalConfig *config = nullptr);
    // Asked at every permission question; the hash is worked out once per login state.
    bool ubberusuario() const;

    // ---- questions about the current user ----
    // Code for the form whose NOMBREINTERNO equals Formulario ignoring case; 3 when the form or the
    // user's row is missing; a NULL code reads 0; the super-user always gets 0.
    int validausuario(const QString &Formulario) const;
    // True for full access, false for read only; raises "No tiene permiso para acceder a este
    // formulario" (code 2) or "No existe el permiso para el formulario <name>" (code 3).
    bool RaisePermisosAccTotal(const QString &Formname) const;
    // Code of the user's row for TFORMULARIO.CODIGO = codigo (NULL reads 0); 3 with no row.
    // No super-user rule.
    int validausuariocodigo(int codigo) const;
    // True when the user's row for the report holds exactly 0, or for the super-user.
    bool PermisoImpreso(int codigo) const;

    // ---- changes made by the permission windows (each one transaction; joins an open one) ----
    // Sets the code of an existing row; raises "No se encuentra el formulario/usuario <form>/<user>"
    // (or "...el informe/usuario...") when the row does not exist. Nothing is created.
    static void AsignaPermiso(Connection &db, const QString &usuario, int c_formulario, int tipo);
    static void AsignaPermisoReport(Connection &db, const QString &usuario, int c_report, int tipo);
    // "Todos" (0) / "Ninguno" (2): every existing row of the user.
    static void PermisoTodosFormularios(Connection &db, const QString &usuario, int tipo);
    static void PermisoTodosReports(Connection &db, const QString &usuario, int tipo);
    // "Por Formulario": each report of a form on which the user has a row gets 0 when the user may
    // use that form (fully; with `incluirSoloLectura` also read only) and 2 otherwise; reports of
    // forms without a row for the user keep their code.
    static void PermisoReportsPorFormulario(Connection &db, const QString &usuario, bool incluirSoloLectura);

    // ---- the forms the program knows ----
    // Permission names the program asks for: every registered window and routine
    // (TRegistroVentanas), every form their rights name, and the names the application shell asks
    // under (RegistrarFormulario).
    static QStringList FormulariosPrograma();
    static void RegistrarFormulario(const QString &nombre);
    // Adds to TFORMULARIO each of those forms it lacks (PINSERTARFORMULARIO); the database then
    // gives every user a full-access row for it, so forms added after the year was created are
    // usable at once. Each form in its own committed transaction; a form another workstation added
    // meanwhile is skipped. Returns how many were added.
    static int AltaFormulariosPrograma(Connection &db);
    // Adds the form `nombre` to TFORMULARIO unless it is there (PINSERTARFORMULARIO makes no twin):
    // in the caller's open transaction of `ctx`, else in a short one of its own, committed. The
    // procedure returns nothing a repeat could compare: it is declared to run once.
    static void AltaFormulario(const DbContext &ctx, const QString &nombre);

    // ---- passwords ----
    // Value for TUSUARIO.CLAVE of a typed password: upper-cased as the login dialog sends it, then
    // salted and hashed. The clear text is never stored.
    static QString ClaveParaGuardar(const QString &tecleada);

    // ---- field handlers ----
    static void TUsuarioNewRecord(DataSet &d);                                    // ACCESO_TOTAL := 0
    // Refuses a "%"; otherwise upper case without trailing blanks.
    static void TUsuarioNOMBRESetText(Field &Sender, const QString &Text);
    // Display: 13 asterisks whatever is stored; editing: nothing (a hash is never shown).
    static void TUsuarioCLAVEGetText(Field &Sender, QString &Text, bool DisplayText);
    // Display: "Todo", "Solo Lectura", "Sin Permiso", nothing for NULL or any other value;
    // editing: the number as text.
    static void TPermisoTIPOPERMISOGetText(Field &Sender, QString &Text, bool DisplayText);
    // The same with the report texts: 0 "Todo", 2 "Sin Permiso".
    static void TPermisoReportTIPOPERMISOGetText(Field &Sender, QString &Text, bool DisplayText);
    static QString TextoPermisoFormulario(int codigo);
    static QString TextoPermisoReport(int codigo);
    // Binds the handlers above (and the upper-case handler of NOMBRE, NOMBREINTERNO, DESCRIPCION)
    // to the datasets given (any may be null): now when open, and again after every open.
    static void EnlazaCampos(DataSet *TUsuario, DataSet *TPermiso, DataSet *TPermisoReport, DataSet *TFormulario);

private:
    struct Super {
        QString usuario, password;
        bool es = false;
    };
    Connection *m_db;
    const QString *m_usuario;
    const QString *m_password;
    const TLocalConfig *m_config;
    mutable std::optional<Super> m_super;
};
