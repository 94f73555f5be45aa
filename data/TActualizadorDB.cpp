#include "data/TActualizadorDB.h"

#include "core/TLocalConfig.h"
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

void TActualizadorDB::aplicarPendientes(const QString &ruta)
{
    QSet<QString> presentes;
    try {
        Statement st(FActualizar);
        st.prepare(QStringLiteral("SELECT CODIGO FROM TVERSIONES"));
        st.execute();
        Row row;
        while (st.fetch(row))
            presentes.insert(row.value(0).toString());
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

    CursorGuardado cursor(CDSActualizaciones);
    for (CDSActualizaciones.first(); !CDSActualizaciones.eof(); CDSActualizaciones.next()) {
        const QString codigo = CDSActualizaciones[QStringLiteral("codigo")].asString();
        if (presentes.contains(codigo))
            continue;
        const QString descripcion = CDSActualizaciones[QStringLiteral("descripcion")].asString();
        const QString ddl = CDSActualizaciones[QStringLiteral("DDL")].asString();
        if (ddl.trimmed().isEmpty()) {
            // Not applied: said so, instead of logging it as done.
            bloqueError(QStringLiteral("No existe el script de la versión %1; no se ha aplicado.").arg(codigo), 0);
            continue;
        }
        {
            Transaction tx(FActualizar, Transaction::Isolation::ReadCommittedNoWait);
            ScriptRunner runner(FActualizar, &tx);
            runner.setErrorHandler([&](const QString &, int lineIndex, const DbError &error) {
                bloqueError(error.message(), lineIndex);
                return ScriptRunner::ErrorAction::Continue;
            });
            tx.start();
            runner.run(ddl);
            if (tx.inTransaction())
                tx.commit();
        }
        if (codigo.startsWith(QLatin1Char('R')))
            refrescarImpresos(codigo);
        anotar(descripcion);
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

