/*
 * Answers the logged-in user's permission questions by querying TFORMULARIO, TPERMISO and
 * TPERMISOREPORT with bound parameters. The super-user overrides every answer; that check compares
 * the login against a salted hash of the master password from the workstation settings and is
 * cached per login state. Static routines change permission rows through UPDATEs under a
 * TransactionGuard, register the program's known forms through PINSERTARFORMULARIO, and hash typed
 * passwords. EnlazaCampos attaches the field handlers to an open dataset at once and chains them
 * onto afterOpen, so later opens get them again.
 */
#include "data/TPermisos.h"
#include "core/TIdioma.h"

#include "core/TLocalConfig.h"
#include "data/DbContext.h"
#include "data/PasswordHash.h"
#include "data/TDMPadre.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/TransactionGuard.h"

#include <QDebug>

namespace {

// Written only by SetGlobal; Global returns it as it stands, null before the first call.
TPermisos *g_permisos = nullptr;

const QString kUsuarioSuper = QStringLiteral("sysdba");
const QString kClaveMaestraClave = QStringLiteral("ClaveMaestra");

// A null config falls back to the program's global settings; if that is null too, hashMaestra
// answers empty.
const TLocalConfig *configMaestra(const TLocalConfig *config)
{
    return config ? config : TLocalConfig::Global();
}

// The stored hash of the master password; empty while none is set. A clear value becomes its hash
// here, so it is never kept readable longer than one read.
QString hashMaestra(const TLocalConfig *config)
{
    const TLocalConfig *c = configMaestra(config);
    if (!c)
        return {};
    const QString seccion = QString::fromLatin1(TLocalConfig::kSeccionAcceso);
    const auto v = TLocalConfig::LeerTexto(c->FicheroIni(), c->FicheroSecretos(), seccion, kClaveMaestraClave);
    // A missing entry and an empty one both mean no master password; an entry already in hash form
    // is returned as read, with no write.
    if (!v || v->isEmpty())
        return {};
    if (PasswordHash::isHash(*v))
        return *v;
    // A clear value is hashed and written back. If the write fails, only a warning is logged and
    // the hash is still returned, so this check works and the next read hashes the clear value
    // again.
    const QString hash = PasswordHash::hash(*v);
    try {
        TLocalConfig::EscribirTexto(c->FicheroIni(), c->FicheroSecretos(), seccion, kClaveMaestraClave, hash);
    } catch (const std::exception &e) {
        qWarning().noquote() << "No se ha podido guardar cifrada la clave maestra:" << e.what();
    }
    return hash;
}

// Runs one write as an action: its own transaction committed at the end, or the caller's open one.
int ejecutaEnTransaccion(Connection &db, const QString &sql, const QVariantList &params)
{
    TransactionGuard guard(db.defaultTransaction());
    // Returns the count of rows the write touched, which the Asigna routines use to detect a
    // missing row.
    const int filas = db.executeSql(sql, params);
    guard.commit();
    return filas;
}

// Adds `extra` after whatever the event already does.
void encadena(DataSet::Event &evento, const DataSet::Event &extra)
{
    // The old handler is copied before `evento` is replaced; the new lambda calls that copy, so
    // the old handler runs first and the lambda never calls itself.
    DataSet::Event previo = evento;
    evento = [previo, extra](DataSet &d) {
        if (previo)
            previo(d);
        extra(d);
    };
}

void mayusculas(DataSet &d, const char *campo)
{
    // Only a column present in the dataset gets the handler; a missing column is skipped with no
    // error.
    if (Field *f = d.findField(QString::fromLatin1(campo)))
        f->onSetText = [](Field &x, const QString &t) { TDMPadre::AsignaMayusculas(x, t); };
}

void getText(DataSet &d, const char *campo, const Field::GetText &h)
{
    if (Field *f = d.findField(QString::fromLatin1(campo)))
        f->onGetText = h;
}

void enlazaUsuario(DataSet &d)
{
    // Assigned directly, so it replaces any onSetText NOMBRE already had instead of chaining after
    // it.
    if (Field *f = d.findField(QStringLiteral("NOMBRE")))
        f->onSetText = &TPermisos::TUsuarioNOMBRESetText;
    getText(d, "CLAVE", &TPermisos::TUsuarioCLAVEGetText);
    // A hash cut to the column's width would never verify: such a value is refused.
    if (Field *f = d.findField(QStringLiteral("CLAVE")))
        f->setRefusesOverlong(true);
}

void enlazaPermiso(DataSet &d)
{
    mayusculas(d, "NOMBRE");
    getText(d, "TIPOPERMISO", &TPermisos::TPermisoTIPOPERMISOGetText);
}

void enlazaPermisoReport(DataSet &d)
{
    mayusculas(d, "NOMBRE");
    getText(d, "TIPOPERMISO", &TPermisos::TPermisoReportTIPOPERMISOGetText);
}

void enlazaFormulario(DataSet &d)
{
    mayusculas(d, "NOMBREINTERNO");
    mayusculas(d, "DESCRIPCION");
}

void enlaza(DataSet *d, void (*fn)(DataSet &))
{
    if (!d)
        return;
    // Bound now when the dataset is already open, and chained onto afterOpen so each later open
    // binds them again.
    if (d->active())
        fn(*d);
    encadena(d->afterOpen, fn);
}

} // namespace

// Only pointers to the login strings are kept, so a later login is seen without building a new
// object.
TPermisos::TPermisos(Connection &db, const QString &usuario, const QString &password, const TLocalConfig *config)
    : m_db(&db), m_usuario(&usuario), m_password(&password), m_config(config)
{
}

TPermisos *TPermisos::Global()
{
    return g_permisos;
}

void TPermisos::SetGlobal(TPermisos *permisos)
{
    g_permisos = permisos;
}

// ---- the super-user ----

bool TPermisos::HayClaveMaestra(const TLocalConfig *config)
{
    // Even this question can write the settings, since reading a clear master password stores its
    // hash.
    return !hashMaestra(config).isEmpty();
}

bool TPermisos::EsClaveMaestra(const QString &tecleada, const TLocalConfig *config)
{
    // An empty entry is refused before any read, whatever the settings hold.
    if (tecleada.isEmpty())
        return false;
    const QString hash = hashMaestra(config);
    return !hash.isEmpty() && PasswordHash::verify(tecleada, hash);
}

void TPermisos::FijarClaveMaestra(const TLocalConfig &config, const QString &clave)
{
    // An empty clave writes an empty value, which hashMaestra reads as no master password. Any
    // other value goes through ClaveParaGuardar, so it is upper-cased before hashing.
    TLocalConfig::EscribirTexto(config.FicheroIni(), config.FicheroSecretos(), QString::fromLatin1(TLocalConfig::kSeccionAcceso),
                                kClaveMaestraClave, clave.isEmpty() ? QString() : ClaveParaGuardar(clave));
}

bool TPermisos::EsSuperUsuario(const QString &usuario, const QString &password, const TLocalConfig *config)
{
    // Any name other than sysdba, compared ignoring case, is refused before the settings are read.
    if (usuario.compare(kUsuarioSuper, Qt::CaseInsensitive) != 0)
        return false;
    return EsClaveMaestra(password, config);
}

// The cache holds copies of the name and password it was computed for, so any change to the
// referenced login strings forces a new check; setConfig clears it when the settings source
// changes.
bool TPermisos::ubberusuario() const
{
    // The hash costs a noticeable moment: worked out again only when the login state changes.
    if (!m_super || m_super->usuario != *m_usuario || m_super->password != *m_password)
        m_super = Super{*m_usuario, *m_password, EsSuperUsuario(*m_usuario, *m_password, m_config)};
    return m_super->es;
}

// ---- questions ----

int TPermisos::validausuario(const QString &Formulario) const
{
    // Starts at NoExiste, so both a missing form and a missing permission row answer 3 unless the
    // super-user rule applies.
    int nivel = NoExiste;
    // The first form of that name by code, as a locate on the forms table finds it.
    const QVariant formulario = m_db->selectValue(
        QStringLiteral("SELECT FIRST 1 CODIGO FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = ? ORDER BY CODIGO"),
        {Formulario.toUpper()});
    if (!formulario.isNull()) {
        const int codigo = validausuariocodigo(formulario.toInt());
        if (codigo != NoExiste)
            nivel = codigo;
    }
    // Checked last and overrides everything: sysdba with the master password asking for an
    // unregistered name still gets 0.
    if (ubberusuario())
        nivel = Todo;
    return nivel;
}

bool TPermisos::RaisePermisosAccTotal(const QString &Formname) const
{
    // Code 0 answers true and 1 answers false; 2, 3 and any other value raise, so a caller
    // continues only with at least read access.
    switch (validausuario(Formname)) {
    case Todo:
        return true;
    case SoloLectura:
        return false;
    case SinPermiso:
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_PERMISO_FORMULARIO")));
    case NoExiste:
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_EXISTE_PERMISO"), {Formname}));
    default:
        // A code no window stores: refused like a missing one would be.
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_PERMISO_FORMULARIO")));
    }
}

// Keyed on the login name as it is at the moment of the call.
int TPermisos::validausuariocodigo(int codigo) const
{
    // A row with a NULL code gives 0; only a missing row gives no value.
    const QVariant fila = m_db->selectValue(
        QStringLiteral("SELECT COALESCE(TIPOPERMISO, 0) FROM TPERMISO WHERE NOMBRE = ? AND C_FORMULARIO = ?"),
        {*m_usuario, codigo});
    return fila.isNull() ? int(NoExiste) : fila.toInt();
}

bool TPermisos::PermisoImpreso(int codigo) const
{
    const QVariant v = m_db->selectValue(
        QStringLiteral("SELECT TIPOPERMISO FROM TPERMISOREPORT WHERE NOMBRE = ? AND C_REPORT = ?"),
        {*m_usuario, codigo});
    // Only an exact 0 grants; NULL, 1, 2 or no row refuse. The super-user check runs only when the
    // row does not grant.
    const bool permitido = !v.isNull() && v.toInt() == Todo;
    return permitido || ubberusuario();
}

// ---- the forms the program knows ----

namespace {
// The names the main window asks for besides its windows (its own actions).
QStringList &formulariosShell()
{
    // A function-local static: the list is built on first use, and names added by
    // RegistrarFormulario stay for the life of the process.
    static QStringList nombres{QStringLiteral("AlmacenDefecto"), QStringLiteral("TFrProcesoFacturacion"),
                               QStringLiteral("TFRMantenimiento")};
    return nombres;
}
} // namespace

void TPermisos::RegistrarFormulario(const QString &nombre)
{
    // Blank names and names already listed, compared ignoring case, are skipped.
    if (!nombre.trimmed().isEmpty() && !formulariosShell().contains(nombre, Qt::CaseInsensitive))
        formulariosShell().append(nombre.trimmed());
}

QStringList TPermisos::FormulariosPrograma()
{
    QStringList todos;
    // The forms a right names get their rows too, so no declared right meets a missing form.
    for (const QString &n : formulariosShell() + TRegistroVentanas::Nombres() + TRegistroVentanas::FormulariosDerechos())
        if (!todos.contains(n, Qt::CaseInsensitive))
            todos.append(n);
    return todos;
}

void TPermisos::AltaFormulario(const DbContext &ctx, const QString &nombre)
{
    ctx.enTransaccion(Transaction::Isolation::ReadCommitted, true, [&](Transaction &t) {
        Statement st(ctx.conexion(), &t);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO(?, ?)"));
        st.declare(Writes::Once);
        // The same name feeds both parameters, cut to 200 and 120 characters.
        st.setParam(0, nombre.left(200));
        st.setParam(1, nombre.left(120));
        st.execute();
        st.close();
    });
}

int TPermisos::AltaFormulariosPrograma(Connection &db)
{
    int altas = 0;
    for (const QString &nombre : FormulariosPrograma()) {
        // Upper-cased before both the lookup and the insert, so "TFrX" is stored as "TFRX" and
        // found by the same UPPER comparison validausuario uses.
        const QString interno = nombre.toUpper().left(200);
        // A form already present costs one read and opens no transaction.
        if (!db.selectValue(QStringLiteral("SELECT 1 FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = ?"), {interno}).isNull())
            continue;
        try {
            // Each form has its own guard and commit, so a later failure leaves the forms added
            // before it committed.
            TransactionGuard guard(db.defaultTransaction());
            Statement st(db, &db.defaultTransaction());
            st.prepare(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO(?, ?)"));
            st.setParam(0, interno);
            st.setParam(1, interno.left(120));
            st.execute();
            st.close();
            guard.commit();
            ++altas;
        } catch (const DbError &e) {
            // Another workstation registered it first (unique name); anything else is raised.
            if (db.selectValue(QStringLiteral("SELECT 1 FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = ?"), {interno})
                    .isNull())
                throw;
        }
    }
    // Counts only committed inserts; forms found present, or added by another workstation during
    // the race, are not counted.
    return altas;
}

// ---- changes ----

void TPermisos::AsignaPermiso(Connection &db, const QString &usuario, int c_formulario, int tipo)
{
    const int filas = ejecutaEnTransaccion(
        db, QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = ? WHERE C_FORMULARIO = ? AND NOMBRE = ?"),
        {tipo, c_formulario, usuario});
    // Zero rows updated means the user has no row for that form; the message gets the form code
    // and then the user name.
    if (filas == 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_FORMULARIO_USUARIO"), {c_formulario, usuario}));
}

void TPermisos::AsignaPermisoReport(Connection &db, const QString &usuario, int c_report, int tipo)
{
    const int filas = ejecutaEnTransaccion(
        db, QStringLiteral("UPDATE TPERMISOREPORT SET TIPOPERMISO = ? WHERE C_REPORT = ? AND NOMBRE = ?"),
        {tipo, c_report, usuario});
    if (filas == 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_INFORME_USUARIO"), {c_report, usuario}));
}

void TPermisos::PermisoTodosFormularios(Connection &db, const QString &usuario, int tipo)
{
    // The row count is ignored: a user with no rows changes nothing and raises nothing.
    ejecutaEnTransaccion(db, QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = ? WHERE NOMBRE = ?"), {tipo, usuario});
}

void TPermisos::PermisoTodosReports(Connection &db, const QString &usuario, int tipo)
{
    ejecutaEnTransaccion(db, QStringLiteral("UPDATE TPERMISOREPORT SET TIPOPERMISO = ? WHERE NOMBRE = ?"),
                         {tipo, usuario});
}

void TPermisos::PermisoReportsPorFormulario(Connection &db, const QString &usuario, bool incluirSoloLectura)
{
    // Conditions on the user's form code are fixed texts; only the user name is a value.
    const QString permitido = incluirSoloLectura ? QStringLiteral("< 2") : QStringLiteral("= 0");
    const QString refusado = incluirSoloLectura ? QStringLiteral(">= 2") : QStringLiteral("<> 0");
    const QString plantilla = QStringLiteral(
        "UPDATE TPERMISOREPORT SET TIPOPERMISO = %1 WHERE NOMBRE = ? AND C_REPORT IN "
        "(SELECT A.CODIGO FROM REPORTS A, TPERMISO C WHERE A.C_FORMULARIO = C.C_FORMULARIO "
        "AND C.TIPOPERMISO %2 AND C.NOMBRE = ?)");
    // Both updates share one guard and commit together. A form whose TPERMISO code is NULL matches
    // neither condition, so its reports keep their code.
    TransactionGuard guard(db.defaultTransaction());
    db.executeSql(plantilla.arg(QStringLiteral("0"), permitido), {usuario, usuario});
    db.executeSql(plantilla.arg(QStringLiteral("2"), refusado), {usuario, usuario});
    guard.commit();
}

// ---- passwords ----

QString TPermisos::ClaveParaGuardar(const QString &tecleada)
{
    // Upper-cased before hashing, so "abc" and "ABC" are hashed as the same text.
    return PasswordHash::hash(tecleada.toUpper());
}

// ---- field handlers ----

void TPermisos::TUsuarioNewRecord(DataSet &d)
{
    // Set only when the column exists; EnlazaCampos chains it after any earlier onNewRecord
    // handler.
    if (Field *f = d.findField(QStringLiteral("ACCESO_TOTAL")))
        f->setAsInteger(0);
}

void TPermisos::TUsuarioNOMBRESetText(Field &Sender, const QString &Text)
{
    // Raises before the upper-casing, so nothing is assigned for a name containing "%".
    if (Text.contains(QLatin1Char('%')))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_USUARIO_PORCENTAJE")));
    TDMPadre::AsignaMayusculas(Sender, Text);
}

void TPermisos::TUsuarioCLAVEGetText(Field &, QString &Text, bool DisplayText)
{
    // The editing text is empty, so an editor bound to CLAVE starts blank instead of showing the
    // hash.
    Text = DisplayText ? QStringLiteral("*************") : QString();
}

QString TPermisos::TextoPermisoFormulario(int codigo)
{
    switch (codigo) {
    case Todo:
        return QStringLiteral("Todo");
    case SoloLectura:
        return QStringLiteral("Solo Lectura");
    case SinPermiso:
        return QStringLiteral("Sin Permiso");
    default:
        return QString();
    }
}

QString TPermisos::TextoPermisoReport(int codigo)
{
    // Reports have no read-only level, so code 1 shows blank; 0 and 2 use the form texts.
    return codigo == SoloLectura ? QString() : TextoPermisoFormulario(codigo);
}

void TPermisos::TPermisoTIPOPERMISOGetText(Field &Sender, QString &Text, bool DisplayText)
{
    // NULL gives empty text in both modes; otherwise editing shows the bare number, for example 2
    // as "2", and display shows its name.
    if (Sender.isNull())
        Text.clear();
    else if (!DisplayText)
        Text = QString::number(Sender.asInteger());
    else
        Text = TextoPermisoFormulario(Sender.asInteger());
}

void TPermisos::TPermisoReportTIPOPERMISOGetText(Field &Sender, QString &Text, bool DisplayText)
{
    if (Sender.isNull())
        Text.clear();
    else if (!DisplayText)
        Text = QString::number(Sender.asInteger());
    else
        Text = TextoPermisoReport(Sender.asInteger());
}

void TPermisos::EnlazaCampos(DataSet *TUsuario, DataSet *TPermiso, DataSet *TPermisoReport, DataSet *TFormulario)
{
    enlaza(TUsuario, &enlazaUsuario);
    // onNewRecord is a dataset event, so it is chained once here instead of being rebound after
    // each open like the field handlers.
    if (TUsuario)
        encadena(TUsuario->onNewRecord, &TPermisos::TUsuarioNewRecord);
    enlaza(TPermiso, &enlazaPermiso);
    enlaza(TPermisoReport, &enlazaPermisoReport);
    enlaza(TFormulario, &enlazaFormulario);
}
