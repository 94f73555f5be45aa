// Creates a new data folder: the multi-company database (one company, one fiscal year), that fiscal
// year's database (base schema, every upgrade script, seed rows) with the first user's password,
// and with --demo the demo rows. Optionally points a workstation ini file at the folder.
//
//   QvCrearDatos --dir /srv/qv/datos --user ADMIN            (asks for the password on the terminal)
//   QvCrearDatos --dir /srv/qv/datos --user ADMIN --password-file - < clave.txt
//   QvCrearDatos --dir /tmp/demo --demo                     (user ADMIN, password "admin")
//   QvCrearDatos --dir F --demo --ini ~/.config/QV40Zev/QVZev.ini
//   QvCrearDatos --dir F --plantilla EJERCICIO.FDB          (fiscal year copied from a database
//                                                            built before; pending scripts applied)
//
// The password never goes on the command line, where every local user could read it in the process
// list: it comes from a file, from standard input or from the terminal.
//
// Nothing existing is ever replaced, and a failure leaves no database behind: the whole folder is
// built under a hidden temporary name beside it and renamed as the very last step, so a run killed at
// any moment leaves either no folder or a complete one. What a killed run left behind is removed by
// the next run. Exit code 0 on success, 1 on any error.

#include "ClaveTerminal.h"
#include "core/TLocalConfig.h"
#include "data/PasswordHash.h"
#include "data/SchemaBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ShippedReports.h"
#include "platform/sign/CertificadoPruebas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <stdexcept>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kPlaceholder = QStringLiteral("#CLAVE_INICIAL#");
const QString kUsuarioDemo = QStringLiteral("ADMIN");
const QString kClaveDemo = QStringLiteral("admin");
const QString kDba = QStringLiteral("SYSDBA");
// What the demo folder holds besides its databases: the test certificate its tickets are signed
// with (made here, for this folder only), the folder of its TicketBAI records, and the files that
// stand for its ticket printer and cash drawer.
const QString kCertificadoDemo = QStringLiteral("certificado-demo.p12");
const QString kCarpetaTBAIDemo = QStringLiteral("tbai");
// Where the demo bank's SEPA files are written.
const QString kCarpetaSepaDemo = QStringLiteral("sepa");
// Where the demo's accounting exports go (the company's accounting folder).
const QString kCarpetaContabilidadDemo = QStringLiteral("contabilidad");
// The demo's ticket printer is a folder: each printout is kept there as a text file to read.
const QString kImpresoraDemo = QStringLiteral("impresora-tickets");
const QString kCajonDemo = QStringLiteral("cajon.txt");
const QString kDispositivoDemo = QStringLiteral("DEMO-TPV-01");
constexpr int kLongitudUsuario = 20;   // TUSUARIO.NOMBRE

using ClaveTerminal::Fallo;

QTextStream &salida()
{
    static QTextStream s(stdout);
    return s;
}

void progreso(const QString &linea)
{
    salida() << linea << Qt::endl;
}

const char *kUso =
    "Uso: QvCrearDatos --dir CARPETA [--demo] [--user NOMBRE] [--password-file FICHERO|-] [--ini FICHERO]\n"
    "                  [--plantilla FICHERO]\n"
    "  --dir            carpeta de datos que se crea (nueva o vacía): qvmultiemp.gdb y la base de datos\n"
    "                   del ejercicio\n"
    "  --demo           carga los datos de demostración (usuario y contraseña por defecto: ADMIN / admin)\n"
    "  --user           nombre del primer usuario (por defecto ADMIN)\n"
    "  --password-file  fichero cuya primera línea es la contraseña del primer usuario; con \"-\" se lee\n"
    "                   de la entrada estándar. Sin él (y sin --demo) se pide en el terminal\n"
    "  --ini            fichero ini del puesto en el que se escribe la carpeta de datos ([ACCESO] DataDir)\n"
    "  --plantilla      base de datos de ejercicio ya creada que se copia en lugar de crearla\n";

// Set by the creator's own test: stop at the named point until killed, as a power cut would.
const char *kVariablePausa = "QVCREARDATOS_PAUSA";

struct Opciones {
    QString dir;
    bool demo = false;
    QString usuario;
    QString clave;
    bool hayClave = false;
    QString ficheroClave;
    QString ini;
    QString plantilla;
    bool ayuda = false;
};

Opciones leeOpciones(const QStringList &args)
{
    Opciones o;
    auto valor = [&](int &i) -> QString {
        if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
            throw Fallo(QStringLiteral("Falta el valor de la opción %1.").arg(args.at(i)));
        return args.at(++i);
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--dir"))
            o.dir = valor(i);
        else if (a == QLatin1String("--demo"))
            o.demo = true;
        else if (a == QLatin1String("--user"))
            o.usuario = valor(i).trimmed();
        else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password=")))
            throw Fallo(QStringLiteral("La contraseña no se admite en la línea de órdenes, donde la ve cualquier usuario "
                                       "del equipo: use --password-file FICHERO, --password-file - (entrada estándar) "
                                       "o escríbala cuando se le pida."));
        else if (a == QLatin1String("--password-file")) {
            // "-" is a value here, not an option.
            if (i + 1 >= args.size())
                throw Fallo(QStringLiteral("Falta el valor de la opción %1.").arg(a));
            o.ficheroClave = args.at(++i);
        } else if (a == QLatin1String("--ini"))
            o.ini = valor(i);
        else if (a == QLatin1String("--plantilla"))
            o.plantilla = valor(i);
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.ayuda = true;
        else
            throw Fallo(QStringLiteral("Opción desconocida: %1").arg(a));
    }
    if (o.ayuda)
        return o;
    if (o.dir.trimmed().isEmpty())
        throw Fallo(QStringLiteral("Indique la carpeta de datos con --dir."));
    if (o.usuario.size() > kLongitudUsuario)
        throw Fallo(QStringLiteral("El nombre de usuario no puede tener más de %1 caracteres.").arg(kLongitudUsuario));
    if (!o.plantilla.isEmpty() && !QFileInfo(o.plantilla).isFile())
        throw Fallo(QStringLiteral("No existe la plantilla \"%1\".").arg(o.plantilla));
    // Only the demo rows have a password of their own; any other first user needs one.
    const bool necesitaClave = !o.demo || !o.usuario.isEmpty();
    if (!o.ficheroClave.isEmpty()) {
        o.clave = ClaveTerminal::LeeDeFichero(o.ficheroClave);
        o.hayClave = true;
    } else if (necesitaClave) {
        const QString quien = o.usuario.isEmpty() ? kUsuarioDemo : o.usuario;
        o.clave = ClaveTerminal::Pregunta(QStringLiteral("Contraseña del usuario %1: ").arg(quien));
        if (o.clave.isEmpty() && !ClaveTerminal::HayTerminal())
            throw Fallo(QStringLiteral("Indique la contraseña del usuario %1 con --password-file FICHERO o "
                                       "--password-file - (entrada estándar), o ejecute el programa en un terminal "
                                       "para que se la pida.").arg(quien));
        if (!o.clave.isEmpty() && ClaveTerminal::Pregunta(QStringLiteral("Repítala: ")) != o.clave)
            throw Fallo(QStringLiteral("Las dos contraseñas escritas no coinciden."));
        o.hayClave = true;
    }
    if (o.hayClave && o.clave.isEmpty())
        throw Fallo(QStringLiteral("La contraseña no puede estar vacía."));
    return o;
}

QString motivo(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    if (auto *f = dynamic_cast<const Fallo *>(&e))
        return f->mensaje;
    return QString::fromUtf8(e.what());
}

void compruebaSchema(const SchemaBuilder &b, const QString &que)
{
    if (!b.ok())
        throw Fallo(QStringLiteral("Ha fallado la creación de %1:\n%2").arg(que, b.failureReport()));
}

// The folder this run builds in, beside the data folder; removed unless the run completes.
class CarpetaTemporal
{
public:
    explicit CarpetaTemporal(const QString &ruta) : m_ruta(ruta) {}
    ~CarpetaTemporal()
    {
        if (!m_conservar)
            QDir(m_ruta).removeRecursively();
    }
    QString ruta() const { return m_ruta; }
    void conservar() { m_conservar = true; }

private:
    QString m_ruta;
    bool m_conservar = false;
};

QString nombreTemporal(const QString &nombre, qint64 pid)
{
    return QStringLiteral(".%1.creando-%2").arg(nombre).arg(pid);
}

bool procesoVivo(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// What runs that were killed left behind, and only that: this program's temporary folders beside the
// data folder and, from older versions, its temporary databases inside it, whose process is gone.
void limpiaRestos(const QString &padre, const QString &nombre, const QString &carpeta)
{
    const QRegularExpression carpetas(QStringLiteral("^\\.%1\\.creando-(\\d+)$").arg(QRegularExpression::escape(nombre)));
    for (const QFileInfo &fi : QDir(padre).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = carpetas.match(fi.fileName());
        if (!m.hasMatch() || procesoVivo(m.captured(1).toLongLong()))
            continue;
        if (QDir(fi.absoluteFilePath()).removeRecursively())
            progreso(QStringLiteral("Eliminados los restos de una creación interrumpida: %1").arg(fi.absoluteFilePath()));
    }
    const QRegularExpression ficheros(QStringLiteral("^\\..+\\.(fdb|gdb)\\.(\\d+)\\.tmp$"),
                                      QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo &fi : QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = ficheros.match(fi.fileName());
        if (!m.hasMatch() || procesoVivo(m.captured(2).toLongLong()))
            continue;
        if (QFile::remove(fi.absoluteFilePath()))
            progreso(QStringLiteral("Eliminados los restos de una creación interrumpida: %1").arg(fi.absoluteFilePath()));
    }
}

// The data folder may exist only empty: it is replaced as a whole at the end.
void compruebaDestino(const QString &carpeta)
{
    const QFileInfo info(carpeta);
    if (!info.exists())
        return;
    if (!info.isDir())
        throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\": ya existe un fichero con ese nombre.").arg(carpeta));
    const QFileInfoList dentro = QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : dentro) {
        const QString ext = fi.suffix().toLower();
        if (fi.isFile() && (ext == QLatin1String("gdb") || ext == QLatin1String("fdb")))
            throw Fallo(QStringLiteral("Ya existe la base de datos \"%1\": no se sobrescribe.").arg(fi.absoluteFilePath()));
    }
    if (!dentro.isEmpty())
        throw Fallo(QStringLiteral("La carpeta \"%1\" ya existe y no está vacía: indique una carpeta nueva o vacía.").arg(carpeta));
}

void pausaDePrueba(const char *punto)
{
    if (qgetenv(kVariablePausa) != punto)
        return;
    progreso(QStringLiteral("En pausa: %1").arg(QString::fromLatin1(punto)));
    for (;;)
        ::pause();
}

// The fiscal year the multi-company seed lists: its file name relative to the data folder.
QString rutaEjercicio(const QString &multi)
{
    Connection db(multi, kDba, QString());
    db.connect();
    const QString ruta = db.selectValue(QStringLiteral("SELECT FIRST 1 RUTA FROM TEJERCICIO ORDER BY CODIGO")).toString().trimmed();
    db.disconnect();
    if (ruta.isEmpty() || QDir::isAbsolutePath(ruta) || ruta.contains(QLatin1String("..")))
        throw Fallo(QStringLiteral("El ejercicio de la base de datos de empresas no tiene un nombre de fichero válido."));
    return ruta;
}

void ponUsuario(Connection &db, const QString &usuario, const QString &clave)
{
    TransactionGuard guard(db.defaultTransaction());
    Statement st(db);
    st.prepare(QStringLiteral("UPDATE TUSUARIO SET NOMBRE = :NOMBRE, CLAVE = :CLAVE WHERE CLAVE = :MARCA"));
    st.setParam(QStringLiteral("NOMBRE"), usuario);
    // The login upper-cases what is typed before comparing: store the password the same way.
    st.setParam(QStringLiteral("CLAVE"), PasswordHash::hash(clave.toUpper()));
    st.setParam(QStringLiteral("MARCA"), kPlaceholder);
    st.execute();
    if (st.rowsAffected() != 1)
        throw Fallo(QStringLiteral("La base de datos del ejercicio no tiene un primer usuario por configurar."));
    guard.commit();
}

void cargaDemo(Connection &db)
{
    QFile f(QStringLiteral(":/crear/demo.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Fallo(QStringLiteral("No se encuentran los datos de demostración en el programa."));
    const QString texto = QString::fromUtf8(f.readAll());
    QStringList errores;
    ScriptRunner runner(db);
    runner.setErrorHandler([&](const QString &sql, int linea, const DbError &e) {
        errores << QStringLiteral("línea %1: %2\n%3").arg(linea + 1).arg(e.message(), sql.left(200));
        return ScriptRunner::ErrorAction::Continue;
    });
    runner.run(texto);
    if (!errores.isEmpty())
        throw Fallo(QStringLiteral("Han fallado los datos de demostración:\n") + errores.join(QLatin1Char('\n')));
}

// The demo shop's own layout "QRTBAI": the TicketBAI QR of each ticket printed through the report
// engine on the ticket printer, with the identifier under it.
void cargaQRTBAIDemo(Connection &db)
{
    QFile f(QStringLiteral(":/crear/qrtbai.qvr"));
    if (!f.open(QIODevice::ReadOnly))
        throw Fallo(QStringLiteral("No se encuentran los datos de demostración en el programa."));
    const QByteArray layout = f.readAll();
    TransactionGuard g(db.defaultTransaction());
    Statement siguiente(db, &db.defaultTransaction());
    siguiente.prepare(QStringLiteral("EXECUTE PROCEDURE PC_REPORTSIGUIENTE"));
    siguiente.execute();
    const int codigo = siguiente.outputRow().value(0).toInt();
    db.executeSql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, REPORTDATA, MOSTRAR, ORDEN, PERFIL, PRINCIPAL, "
                                 "PORDEFECTO, COPIAS, FASTREPORT) VALUES (?, 'QRTBAI', ?, 'Código QR TicketBAI', 0, 0, 0, 0, 1, ?)"),
                  {codigo, layout, report::ShippedReports::EngineFlag});
    g.commit();
}

// The demo company signs the tickets of series A for the authorities' test environment, its
// records going to the folder's own "tbai" folder; the demo bank's SEPA files go to its "sepa"
// folder. `temporal` is where the folder is being built, `carpeta` the name it will have.
QString preparaTBAIDemo(Connection &db, const QString &temporal, const QString &carpeta)
{
    for (const QString &sub : {kCarpetaTBAIDemo, kCarpetaSepaDemo, kImpresoraDemo})
        if (!QDir(temporal).mkpath(sub))
            throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\".").arg(QDir(carpeta).filePath(sub)));
    {
        TransactionGuard g(db.defaultTransaction());
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RUTATBAI = ?"),
                      {QDir(carpeta).filePath(kCarpetaTBAIDemo) + QLatin1Char('/')});
        db.executeSql(QStringLiteral("UPDATE TBANCO SET RUTANORMA = ?"), {QDir(carpeta).filePath(kCarpetaSepaDemo) + QLatin1Char('/')});
        g.commit();
    }
    const QString titular = db.selectValue(QStringLiteral("SELECT FIRST 1 RAZONSOCIAL FROM TEMPRESA_EJERCICIO")).toString();
    const QString nif = db.selectValue(QStringLiteral("SELECT FIRST 1 NIF FROM TEMPRESA_EJERCICIO")).toString();
    // A password of this folder's certificate alone, kept in the workstation's secrets file.
    static const char kSimbolos[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString clave;
    for (int i = 0; i < 24; ++i)
        clave += QLatin1Char(kSimbolos[QRandomGenerator::system()->bounded(int(sizeof kSimbolos) - 1)]);
    CertificadoPruebas::Crear(QDir(temporal).filePath(kCertificadoDemo), clave, titular.trimmed(), nif.trimmed());
    return clave;
}

// The demo company's accounting: the sub-account roots of every series, so that the three
// accounting exports run from the demo as they stand (the company's sub-accounts have 3, 1 and 4
// digits at levels 3, 4 and 5: sales 7000000, customers 4300000 followed by the customer's code),
// and the folder the exports propose. The roots are the usual ones of the Spanish chart of
// accounts: 700 sales, 430 customers, 477 output VAT (1 at level 4: its surcharge), 473 the
// withholding customers make, 600 purchases, 400 suppliers, 472 input VAT (1: its surcharge) and
// 475 1 the withholding made on suppliers.
void preparaContabilidadDemo(Connection &db, const QString &temporal, const QString &carpeta)
{
    if (!QDir(temporal).mkpath(kCarpetaContabilidadDemo))
        throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\".").arg(QDir(carpeta).filePath(kCarpetaContabilidadDemo)));
    TransactionGuard g(db.defaultTransaction());
    db.executeSql(QStringLiteral(
        "UPDATE TSERIE SET VENTASNIVEL3 = 700, VENTASNIVEL4 = 0, VENTASNIVEL5 = 0, CLIENTENIVEL3 = 430, CLIENTENIVEL4 = 0, "
        "IVAREPERCUTIDONIVEL3 = 477, IVAREPERCUTIDONIVEL4 = 0, RECARGOREPERCUTIDONIVEL3 = 477, RECARGOREPERCUTIDONIVEL4 = 1, "
        "RETENCIONCNIVEL3 = 473, RETENCIONCNIVEL4 = 0, RETENCIONCNIVEL5 = 0, COMPRASNIVEL3 = 600, COMPRASNIVEL4 = 0, "
        "COMPRASNIVEL5 = 0, PROVEEDORNIVEL3 = 400, PROVEEDORNIVEL4 = 0, IVASOPORTADONIVEL3 = 472, IVASOPORTADONIVEL4 = 0, "
        "RECARGOSOPORTADONIVEL3 = 472, RECARGOSOPORTADONIVEL4 = 1, RETENCIONPNIVEL3 = 475, RETENCIONPNIVEL4 = 1, "
        "RETENCIONPNIVEL5 = 0"));
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DIRCONTABILIDAD = ?"),
                  {QDir(carpeta).filePath(kCarpetaContabilidadDemo)});
    g.commit();
}

// The demo workstation: its default warehouse, TicketBAI with the folder's certificate and a device
// serial number, the records sent from the synchronisation window (a sale never waits for the
// network), tickets kept as text files of the folder that a user can read, and the drawer's codes
// written to a file.
void escribeIniDemo(const QString &fichero, const QString &carpeta, const QString &claveCertificado)
{
    const QString secretos = QDir(QFileInfo(fichero).absolutePath()).filePath(QStringLiteral("QV40Zev.claves"));
    const QString config = QString::fromLatin1(TLocalConfig::kSeccionConfig);
    const struct {
        const char *clave;
        QString valor;
    } ajustes[] = {
        {"AlmacenDefecto", QStringLiteral("1")},
        {"HabilitarTBAI", QStringLiteral("1")},
        {"CertificadoTBAI", QDir(carpeta).filePath(kCertificadoDemo)},
        {"PassCertTBAI", claveCertificado},
        {"NumeroSerieDispositivoTBAI", kDispositivoDemo},
        {"ModoSincronoTicketBAI", QStringLiteral("0")},
        {"PrintPuerto", QStringLiteral("1")},
        {"PrinterPort", QDir(carpeta).filePath(kImpresoraDemo)},
        {"CajonPort", QDir(carpeta).filePath(kCajonDemo)},
        // The maintenance tools' password of the demo, the one the README gives ("admin").
        {"mantenimiento", PasswordHash::hash(QStringLiteral("ADMIN"))},
    };
    try {
        for (const auto &a : ajustes)
            TLocalConfig::EscribirTexto(fichero, secretos, config, QString::fromLatin1(a.clave), a.valor);
    } catch (const std::exception &e) {
        throw Fallo(QStringLiteral("Las bases de datos están creadas, pero no se ha podido escribir la configuración "
                                   "del puesto en \"%1\": %2").arg(fichero, QString::fromUtf8(e.what())));
    }
}

void escribeIni(const QString &fichero, const QString &carpeta)
{
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    IniFile ini(fichero);
    if (!ini.WriteString(QString::fromLatin1(TLocalConfig::kSeccionAcceso),
                         QString::fromLatin1(TLocalConfig::kAccesoDataDir), carpeta))
        throw Fallo(QStringLiteral("Las bases de datos están creadas, pero no se ha podido escribir el fichero "
                                   "\"%1\": %2").arg(fichero, ini.ErrorString()));
}

int crea(const Opciones &o)
{
    const QString carpeta = QDir::cleanPath(QFileInfo(o.dir).absoluteFilePath());
    const QFileInfo info(carpeta);
    const QString nombre = info.fileName();
    const QString padre = info.absolutePath();
    if (nombre.isEmpty() || !QDir().mkpath(padre) || !QFileInfo(padre).isDir())
        throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\".").arg(carpeta));
    limpiaRestos(padre, nombre, carpeta);
    compruebaDestino(carpeta);

    CarpetaTemporal temporal(QDir(padre).filePath(nombreTemporal(nombre, QCoreApplication::applicationPid())));
    if (!QDir().mkdir(temporal.ruta()))
        throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\": no se puede escribir en \"%2\".").arg(carpeta, padre));
    const QDir dir(temporal.ruta());

    progreso(QStringLiteral("Creando la base de datos de empresas..."));
    const QString multi = dir.filePath(QStringLiteral("qvmultiemp.gdb"));
    {
        SchemaBuilder b;
        b.createMultiCompanyDatabase(multi, kDba, QString());
        compruebaSchema(b, QStringLiteral("la base de datos de empresas"));
    }
    const QString ruta = rutaEjercicio(multi);
    const QString fiscal = dir.filePath(ruta);
    if (o.plantilla.isEmpty()) {
        progreso(QStringLiteral("Creando la base de datos del ejercicio %1 (esquema y scripts de actualización)...").arg(ruta));
        SchemaBuilder b;
        b.createFiscalYearDatabase(fiscal, kDba, QString());
        compruebaSchema(b, QStringLiteral("la base de datos del ejercicio"));
    } else {
        progreso(QStringLiteral("Copiando la base de datos del ejercicio %1 de la plantilla...").arg(ruta));
        if (!QFile::copy(o.plantilla, fiscal))
            throw Fallo(QStringLiteral("No se ha podido copiar la plantilla \"%1\".").arg(o.plantilla));
        QFile(fiscal).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    const QString usuario = o.usuario.isEmpty() ? kUsuarioDemo : o.usuario;
    const QString clave = o.hayClave ? o.clave : kClaveDemo;
    QString claveCertificado;
    {
        Connection db(fiscal, kDba, QString());
        db.connect();
        if (!o.plantilla.isEmpty()) {
            SchemaBuilder b;
            const QStringList aplicados = b.applyPendingUpgrades(db);
            compruebaSchema(b, QStringLiteral("la base de datos del ejercicio"));
            if (!aplicados.isEmpty())
                progreso(QStringLiteral("Scripts de actualización aplicados: %1").arg(aplicados.size()));
        }
        progreso(QStringLiteral("Configurando el usuario %1...").arg(usuario));
        ponUsuario(db, usuario, clave);
        if (o.demo) {
            progreso(QStringLiteral("Cargando los datos de demostración..."));
            cargaDemo(db);
            cargaQRTBAIDemo(db);
            progreso(QStringLiteral("Creando el certificado de pruebas TicketBAI de la carpeta..."));
            claveCertificado = preparaTBAIDemo(db, temporal.ruta(), carpeta);
            preparaContabilidadDemo(db, temporal.ruta(), carpeta);
        }
        db.disconnect();
    }
    if (o.demo) {
        // The company list carries the demo company's name, tax number, address and accounting
        // folder too: the fiscal year takes them from there each time it is opened.
        Connection m(multi, kDba, QString());
        m.connect();
        Connection f(fiscal, kDba, QString());
        f.connect();
        const QString columnas = QStringLiteral("NOMBRE, RAZONSOCIAL, NIF, DOMICILIO, POBLACION, PROVINCIA, CPOSTAL, TELEFONO, DIRCONTABILIDAD");
        QVariantList valores;
        for (const QString &c : columnas.split(QStringLiteral(", ")))
            valores << f.selectValue(QStringLiteral("SELECT FIRST 1 %1 FROM TEMPRESA_EJERCICIO").arg(c));
        f.disconnect();
        {
            TransactionGuard g(m.defaultTransaction());
            m.executeSql(QStringLiteral("UPDATE TEMPRESA SET %1 = ?").arg(QString(columnas).replace(QStringLiteral(", "), QStringLiteral(" = ?, "))),
                         valores);
            g.commit();
        }
        m.disconnect();
    }

    // Complete: one rename gives the folder its name. An empty folder of that name (made by the
    // administrator beforehand) is replaced, keeping its permissions; anything else is never touched.
    pausaDePrueba("antes-de-renombrar");
    compruebaDestino(carpeta);
    if (QFileInfo::exists(carpeta))
        QFile::setPermissions(temporal.ruta(), QFileInfo(carpeta).permissions());
    if (std::rename(QFile::encodeName(temporal.ruta()).constData(), QFile::encodeName(carpeta).constData()) != 0)
        throw Fallo(QStringLiteral("No se ha podido dar el nombre \"%1\" a la carpeta de datos: %2")
                        .arg(carpeta, QString::fromLocal8Bit(std::strerror(errno))));
    temporal.conservar();

    progreso(QStringLiteral("Creada la carpeta de datos \"%1\":").arg(carpeta));
    progreso(QStringLiteral("  %1").arg(QDir(carpeta).filePath(QStringLiteral("qvmultiemp.gdb"))));
    progreso(QStringLiteral("  %1").arg(QDir(carpeta).filePath(ruta)));
    if (o.hayClave)
        progreso(QStringLiteral("Usuario: %1").arg(usuario));
    else
        progreso(QStringLiteral("Usuario: %1  Contraseña: %2 (cámbiela antes de usar estos datos en serio)").arg(usuario, clave));

    if (!o.ini.isEmpty()) {
        escribeIni(o.ini, carpeta + QLatin1Char('/'));
        if (o.demo)
            escribeIniDemo(o.ini, carpeta, claveCertificado);
        progreso(QStringLiteral("Escrita la carpeta de datos en \"%1\".").arg(o.ini));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream errores(stderr);
    try {
        const Opciones o = leeOpciones(app.arguments());
        if (o.ayuda) {
            salida() << QString::fromUtf8(kUso);
            return 0;
        }
        return crea(o);
    } catch (const std::exception &e) {
        errores << "Error: " << motivo(e) << Qt::endl;
        if (dynamic_cast<const Fallo *>(&e) && app.arguments().size() <= 1)
            errores << QString::fromUtf8(kUso);
        return 1;
    }
}
