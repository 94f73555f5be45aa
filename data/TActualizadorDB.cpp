#include "data/TActualizadorDB.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/DefinicionesEsquema.h"
#include "data/PasswordHash.h"
#include "data/TDMDB.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

const QString TActualizadorDB::kSeparador = QString(21, QLatin1Char('-'));
const QString TActualizadorDB::kAsteriscos = QString(23, QLatin1Char('*'));

namespace {

// The engine's message is several lines; the error memo keeps one line per item.
QString unaLinea(const QString &texto)
{
    QStringList partes;
    for (const QString &l : texto.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            partes << l.trimmed();
    return partes.join(QLatin1Char(' '));
}

QString accesoActualizar() { return QString::fromLatin1(TLocalConfig::kSeccionAcceso); }

// Restores the list's cursor and lets its grid follow again, whatever way the loop ends.
class CursorGuardado
{
public:
    explicit CursorGuardado(DataSet &d) : m_d(d), m_rec(d.recNo()) { m_d.disableControls(); }
    ~CursorGuardado()
    {
        try {
            if (m_rec > 0)
                m_d.setRecNo(m_rec);
        } catch (...) {
        }
        m_d.enableControls();
    }

private:
    DataSet &m_d;
    int m_rec;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TActualizadorDB::TActualizadorDB() : TEjercicio(DBEmp)
{
    CDSActualizaciones.addFieldDef(QStringLiteral("codigo"), FieldType::String, 20);
    CDSActualizaciones.addFieldDef(QStringLiteral("descripcion"), FieldType::String, 120);
    CDSActualizaciones.addFieldDef(QStringLiteral("fecha"), FieldType::Date);
    CDSActualizaciones.addFieldDef(QStringLiteral("DDL"), FieldType::Memo);
    CDSActualizaciones.createDataSet();
    leerCredenciales(nullptr);

    QString error;
    const QList<SchemaBuilder::Upgrade> lista = SchemaBuilder::upgradeList(&error);
    cargarLista(lista);
    m_errorLista = error;

    recursoImpresos = [](const QString &nombre) {
        // Touching the schema resources first makes sure they are registered.
        SchemaBuilder::resourceText(QStringLiteral(":/upgrades/list.txt"));
        QFile f(QStringLiteral(":/upgrades/%1.xml").arg(nombre));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    TEjercicio.sql() << QStringLiteral("select a.CODIGO, a.DESCRIPCION Ejercicio, a.RUTA, b.nombre empresa")
                     << QStringLiteral("from TEJERCICIO a left outer join tempresa b on a.c_empresa = b.codigo")
                     << QStringLiteral("order by b.codigo, a.codigo");
}

TActualizadorDB::~TActualizadorDB()
{
    TEjercicio.close();
    FActualizar.disconnect();
    DBEmp.disconnect();
}

void TActualizadorDB::cargarLista(const QList<SchemaBuilder::Upgrade> &lista)
{
    m_errorLista.clear();
    CDSActualizaciones.emptyDataSet();
    for (const SchemaBuilder::Upgrade &u : lista) {
        CDSActualizaciones.append();
        try {
            CDSActualizaciones[QStringLiteral("codigo")].setAsString(u.code);
            CDSActualizaciones[QStringLiteral("descripcion")].setAsString(u.description);
            CDSActualizaciones[QStringLiteral("fecha")].setAsDateTime(u.date.startOfDay());
            CDSActualizaciones[QStringLiteral("DDL")].setAsString(u.script);
            CDSActualizaciones.post();
        } catch (const std::exception &) {
            CDSActualizaciones.cancel();
        }
    }
    CDSActualizaciones.first();
}

void TActualizadorDB::leerCredenciales(const TLocalConfig *config)
{
    const QString usuarioDefecto = QString::fromLatin1(TLocalConfig::kUsuarioAdministradorDefecto);
    const QString claveDefecto = QString::fromLatin1(TLocalConfig::kClaveAdministradorDefecto);
    if (!config) {
        usuario = usuarioDefecto;
        clave = claveDefecto;
        return;
    }
    usuario = config->LeerRegistro(QString::fromLatin1(kUsuarioAdministrador), usuarioDefecto, accesoActualizar()).trimmed();
    if (usuario.isEmpty())
        usuario = usuarioDefecto;
    SecretStore secretos(config->FicheroSecretos());
    const QString v = secretos.Value(accesoActualizar() + u'/' + QString::fromLatin1(TDMDB::kClaveAdministrador));
    clave = v.isEmpty() ? claveDefecto : v;
}

QString TActualizadorDB::rutaCompleta(const QString &ruta) const
{
    QString d = datadir;
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/')) && !d.endsWith(QLatin1Char('\\')))
        d += QLatin1Char('/');
    return d + ruta;
}

void TActualizadorDB::anotar(const QString &linea)
{
    lineasLog << linea;
    if (alAnotar)
        alAnotar(linea);
}

void TActualizadorDB::anotarError(const QString &linea)
{
    lineasError << linea;
    if (alAnotarError)
        alAnotarError(linea);
}

void TActualizadorDB::conecta(Connection &c, const QString &ruta)
{
    c.disconnect();
    c.setDatabase(ruta);
    if (Connection::isLocalPath(ruta)) {
        // An embedded file: a missing one would otherwise be created by nobody and fail obscurely.
        if (!QFileInfo::exists(ruta))
            throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_EXISTE_BASE_DATOS"), {ruta}));
        c.setUser(QStringLiteral("SYSDBA"));
        c.setPassword(QString());
    } else {
        c.setUser(usuario);
        c.setPassword(clave);
    }
    c.connect();
}

void TActualizadorDB::abrirEjercicios()
{
    if (!m_errorLista.isEmpty())
        throw EActualizacion(m_errorLista);
    TEjercicio.close();
    DBEmp.disconnect();
    try {
        conecta(DBEmp, rutaCompleta(QString::fromLatin1(kFicheroMultiEmpresa)));
        TEjercicio.open();
    } catch (const std::exception &e) {
        TEjercicio.close();
        DBEmp.disconnect();
        const auto *db = dynamic_cast<const DbError *>(&e);
        const auto *act = dynamic_cast<const EActualizacion *>(&e);
        const QString motivo = db ? db->message() : act ? act->message() : QString::fromUtf8(e.what());
        throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_NO_CONECTA_EMPRESAS"), {motivo}));
    }
}

void TActualizadorDB::AcActualizarDB()
{
    if (!TEjercicio.active())
        throw EActualizacion(TraduceMensaje(QStringLiteral("RSE_ACT_SIN_EJERCICIOS")));
    // Whatever way the run ends, no fiscal year stays attached.
    struct Desconecta {
        Connection &c;
        ~Desconecta() { c.disconnect(); }
    } desconecta{FActualizar};

    for (TEjercicio.first(); !TEjercicio.eof(); TEjercicio.next()) {
        const QString empresa = TEjercicio[QStringLiteral("EMPRESA")].asString();
        const QString ejercicio = TEjercicio[QStringLiteral("EJERCICIO")].asString();
        const QString ruta = TEjercicio[QStringLiteral("RUTA")].asString();
        anotar(QStringLiteral("Aplicando DB: ") + empresa + QStringLiteral(" -- ") + ejercicio
               + QStringLiteral(" -- ") + ruta);
        const QString completa = rutaCompleta(ruta);
        try {
            conecta(FActualizar, completa);
        } catch (const std::exception &e) {
            FActualizar.disconnect();
            const auto *db = dynamic_cast<const DbError *>(&e);
            const auto *act = dynamic_cast<const EActualizacion *>(&e);
            const QString motivo = db ? db->message() : act ? act->message() : QString::fromUtf8(e.what());
            throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_NO_ABRE_EJERCICIO"), {ejercicio, empresa, completa, motivo}));
        }
        aplicarPendientes(ruta);
        FActualizar.disconnect();
        anotar(QStringLiteral("Actualización terminada"));
        anotar(kSeparador);
    }
}

namespace {

const QString kMarcaRun = QStringLiteral("*");

bool tieneTablaPasos(Connection &db, Transaction *tx = nullptr)
{
    Statement st(db, tx);
    st.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
    st.setParam(0, QString::fromLatin1(TActualizadorDB::kTablaPasos));
    st.execute();
    Row row;
    return st.fetch(row);
}

// code -> items of the scripts under way; the run's own row under kMarcaRun.
QHash<QString, QSet<int>> leePasos(Connection &db)
{
    QHash<QString, QSet<int>> r;
    if (!tieneTablaPasos(db))
        return r;
    Statement st(db);
    st.prepare(QStringLiteral("SELECT CODIGO, PASO FROM %1").arg(QLatin1String(TActualizadorDB::kTablaPasos)));
    st.execute();
    Row row;
    while (st.fetch(row))
        r[row.value(0).toString()].insert(row.value(1).toInt());
    return r;
}

QSet<QString> leeVersiones(Connection &db)
{
    QSet<QString> r;
    Statement st(db);
    st.prepare(QStringLiteral("SELECT CODIGO FROM TVERSIONES"));
    st.execute();
    Row row;
    while (st.fetch(row))
        r.insert(row.value(0).toString());
    return r;
}

void escribePaso(Connection &db, Transaction &tx, const QString &codigo, int paso)
{
    Statement st(db, &tx);
    st.prepare(QStringLiteral("INSERT INTO %1 (CODIGO, PASO) VALUES (?, ?)").arg(QLatin1String(TActualizadorDB::kTablaPasos)));
    st.setParam(0, codigo);
    st.setParam(1, paso);
    st.execute();
}

// Null code: the whole journal (marks of scripts another version of the program left included).
void borraPasos(Connection &db, const QString &codigo)
{
    Transaction tx(db, Transaction::Isolation::ReadCommittedNoWait);
    TransactionGuard guard(tx);
    Statement st(db, &tx);
    const QString tabla = QLatin1String(TActualizadorDB::kTablaPasos);
    if (codigo.isNull()) {
        st.prepare(QStringLiteral("DELETE FROM %1").arg(tabla));
    } else {
        st.prepare(QStringLiteral("DELETE FROM %1 WHERE CODIGO = ?").arg(tabla));
        st.setParam(0, codigo);
    }
    st.execute();
    st.close();
    guard.commit();
}

} // namespace

TActualizadorDB::Estado TActualizadorDB::estado(Connection &db, const QStringList &codigos)
{
    if (!leePasos(db).isEmpty())
        return Estado::Cortada;
    const QSet<QString> presentes = leeVersiones(db);
    for (const QString &c : codigos)
        if (!presentes.contains(c))
            return Estado::Atrasada;
    return Estado::AlDia;
}

void TActualizadorDB::actualizarEjercicio(const QString &rutaEjercicio)
{
    struct Desconecta {
        Connection &c;
        ~Desconecta() { c.disconnect(); }
    } desconecta{FActualizar};
    conecta(FActualizar, rutaEjercicio);
    aplicarPendientes(rutaEjercicio);
}

void TActualizadorDB::aplicarPendientes(const QString &ruta)
{
    QSet<QString> presentes;
    QHash<QString, QSet<int>> pasos;
    try {
        presentes = leeVersiones(FActualizar);
        pasos = leePasos(FActualizar);
    } catch (const DbError &e) {
        throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_TVERSIONES"), {ruta, e.message()}));
    }

    auto bloqueError = [this, &ruta](const QString &mensaje, int linea) {
        anotarError(ruta);
        anotarError(unaLinea(mensaje));
        anotarError(QString::number(linea));
        anotarError(kAsteriscos);
        anotarError(QString(23, QLatin1Char(' ')));
    };

    diferenciasEsquema.clear();
    bool hayTrabajo = !pasos.isEmpty();   // a run under way, or marks another version left
    {
        CursorGuardado cursor(CDSActualizaciones);
        for (CDSActualizaciones.first(); !CDSActualizaciones.eof() && !hayTrabajo; CDSActualizaciones.next()) {
            const QString codigo = CDSActualizaciones[QStringLiteral("codigo")].asString();
            hayTrabajo = !presentes.contains(codigo) || pasos.contains(codigo);
        }
    }
    if (!hayTrabajo)
        return;

    // The run's own mark goes in before any script, committed: a cut from here on is seen.
    if (!tieneTablaPasos(FActualizar)) {
        try {
            FActualizar.executeSql(QStringLiteral("CREATE TABLE %1 (CODIGO VARCHAR(20) NOT NULL, PASO INTEGER NOT NULL)")
                                       .arg(QLatin1String(kTablaPasos)));
        } catch (const DbError &) {
            if (!tieneTablaPasos(FActualizar))   // not another workstation's doing
                throw;
        }
    }
    {
        Transaction tx(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
        TransactionGuard guard(tx);
        escribePaso(FActualizar, tx, kMarcaRun, 0);
        guard.commit();
    }
    // One run at a time: every workstation opening the year would otherwise finish it too. The
    // marks of the run are held locked until its scripts are done; a second run finds them held
    // and stops at once, and what it reads afterwards is what the first one left.
    Transaction cerrojo(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
    try {
        cerrojo.start();
        Statement st(FActualizar, &cerrojo);
        st.prepare(QStringLiteral("UPDATE %1 SET PASO = 0 WHERE CODIGO = ?").arg(QLatin1String(kTablaPasos)));
        st.setParam(0, kMarcaRun);
        st.execute();
    } catch (const DbError &) {
        throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_OTRO_PUESTO"), {ruta}));
    }
    try {
        presentes = leeVersiones(FActualizar);
        pasos = leePasos(FActualizar);
    } catch (const DbError &e) {
        throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_TVERSIONES"), {ruta, e.message()}));
    }

    CursorGuardado cursor(CDSActualizaciones);
    for (CDSActualizaciones.first(); !CDSActualizaciones.eof(); CDSActualizaciones.next()) {
        const QString codigo = CDSActualizaciones[QStringLiteral("codigo")].asString();
        const QSet<int> hechos = pasos.value(codigo);
        if (presentes.contains(codigo) && !pasos.contains(codigo))
            continue;
        const QString descripcion = CDSActualizaciones[QStringLiteral("descripcion")].asString();
        const QString ddl = CDSActualizaciones[QStringLiteral("DDL")].asString();
        if (ddl.trimmed().isEmpty()) {
            // Not applied: said so, instead of logging it as done.
            bloqueError(QStringLiteral("No existe el script de la versión %1; no se ha aplicado.").arg(codigo), 0);
            continue;
        }
        if (alPaso)
            alPaso(codigo, -1);
        {
            Transaction tx(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
            ScriptRunner runner(FActualizar, &tx);
            runner.setErrorHandler([&](const QString &, int lineIndex, const DbError &error) {
                bloqueError(error.message(), lineIndex);
                return ScriptRunner::ErrorAction::Continue;
            });
            ScriptRunner::Journal diario;
            diario.done = [&hechos](int item) { return hechos.contains(item); };
            diario.mark = [this, &codigo](Transaction &t, int item) { escribePaso(FActualizar, t, codigo, item); };
            diario.committed = [this, &codigo](int item) {
                if (alPaso)
                    alPaso(codigo, item);
            };
            runner.setJournal(std::move(diario));
            tx.start();
            runner.run(ddl);
            if (tx.inTransaction())
                tx.commit();
        }
        // The report refresh can run again: it is done before the marks go.
        if (codigo.startsWith(QLatin1Char('R')))
            refrescarImpresos(codigo);
        borraPasos(FActualizar, codigo);
        anotar(descripcion);
    }

    cifraClaves(ruta);

    // The run is over only when the database holds the current schema.
    diferenciasEsquema = DefinicionesEsquema::comparaConVigente(FActualizar);
    cerrojo.rollback();
    if (diferenciasEsquema.isEmpty()) {
        borraPasos(FActualizar, QString());
        return;
    }
    anotarError(ruta);
    anotarError(TraduceMensaje(QStringLiteral("RSE_ACT_ESQUEMA_DISTINTO")));
    for (const QString &d : diferenciasEsquema)
        anotarError(d);
    anotarError(kAsteriscos);
    anotarError(QString(23, QLatin1Char(' ')));
}

void TActualizadorDB::cifraClaves(const QString &ruta)
{
    // The seed's placeholder is no password: hashed, it would become one.
    static const QString kMarcador = QStringLiteral("#CLAVE_INICIAL#");
    try {
        Transaction tx(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
        TransactionGuard guard(tx);
        QList<QPair<QString, QString>> claras;
        {
            Statement st(FActualizar, &tx);
            st.prepare(QStringLiteral("SELECT NOMBRE, CLAVE FROM TUSUARIO WHERE CLAVE IS NOT NULL AND CLAVE <> ''"));
            st.execute();
            Row row;
            while (st.fetch(row)) {
                const QString clave = row.value(1).toString();
                if (clave != kMarcador && !PasswordHash::isHash(clave))
                    claras.append({row.value(0).toString(), clave});
            }
        }
        for (const auto &[nombre, clave] : claras) {
            Statement st(FActualizar, &tx);
            // Matched on the old value too: a row changed meanwhile is left to its new value.
            st.prepare(QStringLiteral("UPDATE TUSUARIO SET CLAVE = ? WHERE NOMBRE = ? AND CLAVE = ?"));
            st.setParam(0, PasswordHash::hash(clave));
            st.setParam(1, nombre);
            st.setParam(2, clave);
            st.execute();
        }
        guard.commit();
        if (!claras.isEmpty())
            anotar(TraduceMensajeFmt(QStringLiteral("RSE_ACT_CLAVES_CIFRADAS"), {QString::number(claras.size())}));
    } catch (const DbError &e) {
        // A column still too narrow refuses the hash: said, never cut; the passwords stay as they were.
        anotarError(ruta);
        anotarError(unaLinea(e.message()));
        anotarError(QString::number(0));
        anotarError(kAsteriscos);
        anotarError(QString(23, QLatin1Char(' ')));
    }
}

void TActualizadorDB::refrescarImpresos(const QString &codigo)
{
    const QString nombre = SchemaBuilder::scriptName(QStringLiteral("1") + codigo);
    const QByteArray paquete = recursoImpresos ? recursoImpresos(nombre) : QByteArray();
    if (paquete.isEmpty())
        return;
    MemDataSet CDSImpreso;
    CDSImpreso.loadFromXml(paquete);
    if (!CDSImpreso.findField(QStringLiteral("MOSTRAR")))
        throw EActualizacion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_SIN_MOSTRAR"), {codigo}));

    // Columns copied: those both the packet and this database's REPORTS have.
    QSet<QString> columnasReports;
    {
        Statement st(FActualizar);
        st.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                  "WHERE RDB$RELATION_NAME = 'REPORTS'"));
        st.execute();
        Row row;
        while (st.fetch(row))
            columnasReports.insert(row.value(0).toString().trimmed().toUpper());
    }
    static const QStringList kCopiadas = {
        QStringLiteral("REPORTNAME"), QStringLiteral("REPORTDATA"), QStringLiteral("VERSION"),
        QStringLiteral("NDIALOGO"), QStringLiteral("TIPOINFORME"), QStringLiteral("PARAMETROS"),
        QStringLiteral("PARAMETROSADICIONALES"), QStringLiteral("ORDEN"), QStringLiteral("COLOR"),
        QStringLiteral("PERFIL"), QStringLiteral("TIPO"), QStringLiteral("PRINCIPAL"),
        QStringLiteral("PORDEFECTO"), QStringLiteral("COPIAS"), QStringLiteral("SEGUIMIENTO"),
        QStringLiteral("C_FORMULARIO")};
    QStringList columnas;
    for (const QString &c : kCopiadas)
        if (columnasReports.contains(c) && CDSImpreso.findField(c))
            columnas << c;

    anotar(QStringLiteral("Modificando impresos: ") + QString::number(CDSImpreso.recordCount()));

    Transaction tx(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
    TransactionGuard guard(tx);
    for (CDSImpreso.first(); !CDSImpreso.eof(); CDSImpreso.next()) {
        const QString mostrar = CDSImpreso[QStringLiteral("MOSTRAR")].asString();
        QVariant codigoImpreso;
        {
            Statement busca(FActualizar, &tx);
            busca.prepare(QStringLiteral("SELECT FIRST 1 CODIGO FROM REPORTS WHERE MOSTRAR = ? ORDER BY CODIGO"));
            busca.setParam(0, mostrar);
            busca.execute();
            Row row;
            if (busca.fetch(row))
                codigoImpreso = row.value(0);
            busca.close();
        }
        Statement escribe(FActualizar, &tx);
        if (codigoImpreso.isValid() && !codigoImpreso.isNull()) {
            anotar(QStringLiteral("Modificando impreso: ") + mostrar);
            if (columnas.isEmpty())
                continue;
            QStringList asignaciones;
            for (const QString &c : columnas)
                asignaciones << c + QStringLiteral(" = ?");
            escribe.prepare(QStringLiteral("UPDATE REPORTS SET %1 WHERE CODIGO = ?").arg(asignaciones.join(QStringLiteral(", "))));
            int i = 0;
            for (const QString &c : columnas)
                escribe.setParam(i++, CDSImpreso[c].value());
            escribe.setParam(i, codigoImpreso);
        } else {
            anotar(QStringLiteral("Añadiendo impreso: ") + mostrar);
            Statement siguiente(FActualizar, &tx);
            siguiente.prepare(QStringLiteral("EXECUTE PROCEDURE PC_REPORTSIGUIENTE"));
            siguiente.execute();
            const QVariant nuevo = siguiente.outputRow().value(0);
            const QStringList todas = QStringList{QStringLiteral("CODIGO"), QStringLiteral("MOSTRAR")} + columnas;
            QStringList marcas;
            for (int k = 0; k < todas.size(); ++k)
                marcas << QStringLiteral("?");
            escribe.prepare(QStringLiteral("INSERT INTO REPORTS (%1) VALUES (%2)")
                                .arg(todas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
            int i = 0;
            escribe.setParam(i++, nuevo);
            escribe.setParam(i++, mostrar);
            for (const QString &c : columnas)
                escribe.setParam(i++, CDSImpreso[c].value());
        }
        escribe.execute();
    }
    guard.commit();
}
