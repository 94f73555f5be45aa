/*
 * Administrative maintenance over a database connection and the local configuration. It
 * cross-checks customers flagged as suppliers against suppliers flagged as customers, reads
 * generators and restarts them, runs a parameterised SQL script as one transaction, and sets or
 * checks a maintenance password kept as a hash. Helpers in the anonymous namespace load each table
 * whole into a hash by code and compare the two in memory. Refusals raise
 * TUtilAdministracion::Error with a message key and its arguments.
 */
#include "forms/admin/TMantenimientoServicio.h"
#include "data/TextosMotor.h"

#include "forms/admin/TUtilAdministracion.h"
#include "core/TCript.h"
#include "core/TLocalConfig.h"
#include "core/Uutil.h"
#include "data/PasswordHash.h"
#include "data/TPermisos.h"
#include "forms/admin/TCatalogoTablas.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QHash>
#include <QRegularExpression>

namespace {
// One row of TCLIENTE or TPROVEEDOR as the cross-check reads it: its code, its counterpart's code
// in the other table, the flag saying it is also the other kind, and the three same-data flags.
struct Parte {
    QVariant codigo, contraparte;
    int es = 0;   // ESPROVEEDOR / ESCLIENTE
    // In column order: DATOSIGUALES, DATOSBANCARIOSIGUALES, DATOSADICIONALESIGUALES.
    int iguales[3] = {0, 0, 0};
};

// Every row of the table by code, with the columns the cross-check reads.
QHash<qint64, Parte> partes(Connection &db, const QString &tabla, const QString &es, const QString &contraparte)
{
    Statement st(db);
    // The caller's table and column names are spliced in as text, so the column order here must
    // match the indexes read below.
    st.prepare(QStringLiteral("SELECT CODIGO, %1, %2, DATOSIGUALES, DATOSBANCARIOSIGUALES, DATOSADICIONALESIGUALES "
                              "FROM %3").arg(contraparte, es, tabla));
    st.execute();
    QHash<qint64, Parte> r;
    Row row;
    while (st.fetch(row)) {
        Parte p;
        p.codigo = row.value(0);
        p.contraparte = row.value(1);
        p.es = row.value(2).toInt();
        for (int i = 0; i < 3; ++i)
            p.iguales[i] = row.value(3 + i).toInt();
        // Keyed by CODIGO as an integer; if two rows shared a code, the one fetched last would
        // stay.
        r.insert(p.codigo.toLongLong(), p);
    }
    st.close();
    return r;
}

// Five message formats, in the order verifica tests them: %1 is the row's code, %2 its
// counterpart's, and noAsignado takes the row's code again as %3.
struct Textos {
    const char *sinCodigo, *noExiste, *noEs, *noAsignado, *sincro;
};

// Only rows whose flag is exactly 1 are checked, and each gives at most one line: the first
// failing test among no counterpart, counterpart missing, counterpart not flagged back,
// counterpart pointing elsewhere, and differing flags.
void verifica(const QHash<qint64, Parte> &unos, const QHash<qint64, Parte> &otros, const Textos &t,
              TMantenimientoServicio::Verificacion &v)
{
    QList<qint64> codigos = unos.keys();
    // QHash order is unspecified, so codes are sorted to report them in ascending order.
    std::sort(codigos.begin(), codigos.end());
    for (qint64 c : codigos) {
        const Parte &p = unos.value(c);
        if (p.es != 1)
            continue;
        const QString cod = p.codigo.toString(), otro = p.contraparte.toString();
        QString linea;
        if (p.contraparte.isNull())
            linea = QString::fromUtf8(t.sinCodigo).arg(cod);
        else if (!otros.contains(p.contraparte.toLongLong()))
            linea = QString::fromUtf8(t.noExiste).arg(cod, otro);
        else {
            const Parte &o = otros.value(p.contraparte.toLongLong());
            // Here only a flag of 0 counts as not being the other kind.
            if (o.es == 0)
                linea = QString::fromUtf8(t.noEs).arg(cod, otro);
            else if (o.contraparte.isNull() || o.contraparte.toLongLong() != c)
                linea = QString::fromUtf8(t.noAsignado).arg(cod, otro, cod);
            else if (o.iguales[0] != p.iguales[0] || o.iguales[1] != p.iguales[1] || o.iguales[2] != p.iguales[2])
                linea = QString::fromUtf8(t.sincro).arg(cod, otro);
        }
        if (!linea.isEmpty()) {
            v.lineas << linea;
            // Only fault lines set errores; the headings and dashes the caller adds do not.
            v.errores = true;
        }
    }
}

// The table a generator numbers: T + the generator's name without "GC_", when it has a whole-number
// CODIGO.
QString tablaDe(Connection &db, const QString &generador)
{
    // The one name the rule below does not fit: GC_MOVIMIENTOCAJA numbers TMOVIMIENTOSCAJA, not
    // TMOVIMIENTOCAJA.
    static const QHash<QString, QString> excepciones{{QStringLiteral("GC_MOVIMIENTOCAJA"), QStringLiteral("TMOVIMIENTOSCAJA")}};
    if (!generador.startsWith(QLatin1String("GC_")))
        return {};
    // For example GC_CLIENTE gives TCLIENTE.
    const QString tabla = excepciones.value(generador, QStringLiteral("T") + generador.mid(3));
    if (!TCatalogoTablas::Tablas(db).contains(tabla))
        return {};
    const auto t = TCatalogoTablas::Describe(db, tabla);
    const int i = t.indice(QStringLiteral("CODIGO"));
    // An empty result means no table bounds this generator.
    if (i < 0 || !fieldtype::isInteger(t.columnas.at(i).tipo))
        return {};
    return tabla;
}

// Only ASCII a-z are raised, so letters such as ñ or á stay as they are and fail the A-Z/0-9 check
// in CambiaContrasena. The result does not depend on the locale.
QString mayusculas(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}
} // namespace

TMantenimientoServicio::Verificacion TMantenimientoServicio::VerificaClientesProveedores(Connection &db)
{
    // Each table is checked against the other, once in each direction, with its own flag and
    // counterpart columns.
    const auto clientes = partes(db, QStringLiteral("TCLIENTE"), QStringLiteral("ESPROVEEDOR"), QStringLiteral("C_PROVEEDOR"));
    const auto proveedores = partes(db, QStringLiteral("TPROVEEDOR"), QStringLiteral("ESCLIENTE"), QStringLiteral("C_CLIENTE"));
    const QString guiones(32, QLatin1Char('-'));
    Verificacion v;
    v.lineas << QStringLiteral("Clientes") << guiones;
    verifica(clientes, proveedores,
             {"El Cliente %1 es proveedor y no tiene asignado código de proveedor",
              "El Cliente %1 es proveedor y tiene asignado un código de proveedor que no existe (%2)",
              "El Cliente %1 tiene asignado al Proveedor %2 pero éste no es cliente",
              "El Cliente %1 tiene asignado al Proveedor %2 pero éste no lo esta al cliente %3",
              "El cliente %1 y el proveedor %2 no tienen las mismas opciones de Sincronización"},
             v);
    v.lineas << QString() << QStringLiteral("Proveedores") << guiones;
    verifica(proveedores, clientes,
             {"El Proveedor %1 es Cliente y no tiene asignado código de Cliente",
              "El Proveedor %1 es cliente y tiene asignado un código de Cliente que no existe (%2)",
              "El Proveedor %1 tiene asignado al Cliente %2 pero éste no es proveedor",
              "El Proveedor %1 tiene asignado al Cliente %2 pero éste no lo esta al proveedor %3",
              "El Proveedor %1 y el Cliente %2 no tienen las mismas opciones de Sincronización"},
             v);
    return v;
}

QStringList TMantenimientoServicio::Generadores(Connection &db)
{
    return TCatalogoTablas::Generadores(db);
}

qint64 TMantenimientoServicio::ValorGenerador(Connection &db, const QString &generador)
{
    // The name must be in the catalog before it is quoted into the SQL text; an unknown one
    // raises.
    if (!Generadores(db).contains(generador))
        throw TUtilAdministracion::Error("RSE_GENERADOR_NO_EXISTE", {generador});
    // GEN_ID with an increment of 0 reads the current value without advancing it.
    return db.selectValue(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(TCatalogoTablas::Cita(generador)))
        .toLongLong();
}

qint64 TMantenimientoServicio::CodigoMaximo(Connection &db, const QString &generador)
{
    const QString tabla = tablaDe(db, generador);
    // With no bounding table the floor is 0, so only a negative new value is refused.
    if (tabla.isEmpty())
        return 0;
    // MAX over an empty table is NULL, which converts to 0.
    return db.selectValue(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(TCatalogoTablas::Cita(tabla))).toLongLong();
}

bool TMantenimientoServicio::CambiaGenerador(Connection &db, const QString &generador, const QString &texto)
{
    // At most 18 digits, so toLongLong cannot overflow a qint64, whose largest value has 19
    // digits.
    static const QRegularExpression entero(QStringLiteral("^-?\\d{1,18}$"));
    const QString t = texto.trimmed();
    if (!entero.match(t).hasMatch())
        throw TUtilAdministracion::Error("RSE_GENERADOR_NO_ENTERO", {texto});
    const qint64 nuevo = t.toLongLong();
    const qint64 actual = ValorGenerador(db, generador);
    // An unchanged value returns false and runs no ALTER.
    if (nuevo == actual)
        return false;
    const qint64 maximo = CodigoMaximo(db, generador);
    // The new value may equal the highest code: with a highest CODIGO of 150, 149 raises and 150
    // is accepted.
    if (nuevo < maximo)
        throw TUtilAdministracion::Error("RSE_GENERADOR_MENOR", {QString::number(nuevo), QString::number(maximo)});
    db.executeSql(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(TCatalogoTablas::Cita(generador)).arg(nuevo));
    return true;
}

QStringList TMantenimientoServicio::ParametrosScript(const QString &script)
{
    QStringList r;
    // Names come back in order of first appearance across the statements, each once, and empty
    // names are skipped.
    for (const auto &item : ScriptRunner::split(script)) {
        QStringList nombres;
        Statement::convertNamedParams(item.text, &nombres);
        for (const QString &n : std::as_const(nombres))
            if (!n.isEmpty() && !r.contains(n))
                r << n;
    }
    return r;
}

int TMantenimientoServicio::EjecutaScript(Connection &db, const QString &script, const QVariantMap &parametros)
{
    ScriptRunner::Fault fallo;
    const auto items = ScriptRunner::split(script, &fallo);
    // A split fault raises before any statement runs; lineIndex counts from zero, hence the +1.
    if (!fallo.message.isEmpty())
        throw TUtilAdministracion::Error("RSE_SCRIPT_DEFECTUOSO", {QString::number(fallo.lineIndex + 1), fallo.message});
    Transaction tr(db);
    // The guard is committed only after every statement has run; any exception leaves the loop
    // before that commit.
    TransactionGuard guard(tr);
    int n = 0;
    for (const auto &item : items) {
        ++n;
        const QString sentencia = item.text.trimmed();
        const QString primera = sentencia.section(QLatin1Char(' '), 0, 0).toUpper();
        // The whole script is one transaction committed at the end, so a COMMIT or ROLLBACK of its
        // own is refused. n is the statement's position and the line is 1-based.
        if (primera == u"COMMIT" || primera == u"ROLLBACK")
            throw TUtilAdministracion::Error("RSE_SCRIPT_TRANSACCION", {QString::number(n), QString::number(item.lineIndex + 1)});
        try {
            Statement st(db, &tr);
            QStringList nombres;
            // Placeholders are bound by position in the order convertNamedParams lists them; a
            // name absent from parametros gets an empty QVariant.
            Statement::convertNamedParams(sentencia, &nombres);
            st.prepare(sentencia, true);
            for (int i = 0; i < nombres.size(); ++i)
                st.setParam(i, parametros.value(nombres.at(i)));
            st.execute();
            st.close();
        } catch (const DbError &e) {
            // Database errors are reported with statement number, line and the engine's text;
            // other exceptions pass through unchanged.
            throw TUtilAdministracion::Error("RSE_SCRIPT_ERROR", {QString::number(n), QString::number(item.lineIndex + 1), TextosMotor::TextoError(e)});
        }
    }
    guard.commit();
    return n;
}

void TMantenimientoServicio::CambiaContrasena(TLocalConfig &cfg, const QString &nueva, const QString &confirmacion)
{
    if (nueva != confirmacion)
        throw TUtilAdministracion::Error("RSE_CONTRASENAS_DISTINTAS");
    // Uppercased before checking and hashing, so "abc1" and "ABC1" are the same password.
    const QString v = mayusculas(nueva);
    for (QChar ch : v)
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')))
            throw TUtilAdministracion::Error("RSE_CARACTER_NO_PERMITIDO", {QString(ch)});
    // Tested after the loop, because an empty text passes it.
    if (v.isEmpty())
        throw TUtilAdministracion::Error("RSE_CONTRASENA_VACIA");
    if (TPermisos::EsClaveMaestra(v, &cfg))
        throw TUtilAdministracion::Error("RSE_CLAVE_MAESTRA");
    // Only the hash is stored.
    cfg.EscribirRegistro(QString::fromLatin1(kClave), PasswordHash::hash(v), QString::fromLatin1(TLocalConfig::kSeccionConfig));
}

bool TMantenimientoServicio::ContrasenaValida(TLocalConfig &cfg, const QString &tecleada)
{
    const QString v = mayusculas(tecleada);
    // An empty entry is never valid, even when nothing is stored.
    if (v.isEmpty())
        return false;
    if (TPermisos::EsClaveMaestra(v, &cfg))
        return true;
    const QString guardada = cfg.LeerRegistro(QString::fromLatin1(kClave), QString(),
                                              QString::fromLatin1(TLocalConfig::kSeccionConfig));
    // With nothing stored, only the master key is accepted.
    if (guardada.isEmpty())
        return false;
    if (PasswordHash::isHash(guardada))
        return PasswordHash::verify(v, guardada);
    // An encoded value of an older version: checked once, then kept as a hash.
    TCript c;
    c.Patron = AlfabetoConfigCifrado();
    c.setKey1(ClaveConfigCifrado());
    QString claro;
    try {
        claro = mayusculas(c.Desencriptar(guardada));
    } catch (...) {
        return false;
    }
    if (claro.isEmpty() || claro != v)
        return false;
    // After a match the stored value becomes a hash, so later checks take the PasswordHash path.
    cfg.EscribirRegistro(QString::fromLatin1(kClave), PasswordHash::hash(v), QString::fromLatin1(TLocalConfig::kSeccionConfig));
    return true;
}
