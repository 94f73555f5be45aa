// Creates a new data folder: the multi-company database (one company, one fiscal year), that fiscal
// year's database (base schema, every upgrade script, seed rows) with the first user's password,
// and with --demo the demo rows. Optionally points a workstation ini file at the folder.
//
//   QvCrearDatos --dir /srv/qv/datos --user ADMIN --password '...'
//   QvCrearDatos --dir /tmp/demo --demo                     (user ADMIN, password "admin")
//   QvCrearDatos --dir F --demo --ini ~/.config/QV40Zev/QVZev.ini
//   QvCrearDatos --dir F --plantilla EJERCICIO.FDB          (fiscal year copied from a database
//                                                            built before; pending scripts applied)
//
// Nothing existing is ever replaced, and a failure leaves no database behind: both files are built
// under temporary names and renamed only when complete. Exit code 0 on success, 1 on any error.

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

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <stdexcept>

namespace {

const QString kPlaceholder = QStringLiteral("#CLAVE_INICIAL#");
const QString kUsuarioDemo = QStringLiteral("ADMIN");
const QString kClaveDemo = QStringLiteral("admin");
const QString kDba = QStringLiteral("SYSDBA");
constexpr int kLongitudUsuario = 20;   // TUSUARIO.NOMBRE

class Fallo : public std::runtime_error
{
public:
    explicit Fallo(const QString &m) : std::runtime_error(m.toStdString()), mensaje(m) {}
    QString mensaje;
};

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
    "Uso: QvCrearDatos --dir CARPETA [--demo] [--user NOMBRE --password CLAVE] [--ini FICHERO]\n"
    "                  [--plantilla FICHERO]\n"
    "  --dir        carpeta de datos que se crea (qvmultiemp.gdb y la base de datos del ejercicio)\n"
    "  --demo       carga los datos de demostración (usuario y contraseña por defecto: ADMIN / admin)\n"
    "  --user       nombre del primer usuario (por defecto ADMIN)\n"
    "  --password   contraseña del primer usuario (obligatoria sin --demo)\n"
    "  --ini        fichero ini del puesto en el que se escribe la carpeta de datos ([ACCESO] DataDir)\n"
    "  --plantilla  base de datos de ejercicio ya creada que se copia en lugar de crearla\n";

struct Opciones {
    QString dir;
    bool demo = false;
    QString usuario;
    QString clave;
    bool hayClave = false;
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
        else if (a == QLatin1String("--password")) {
            o.clave = valor(i);
            o.hayClave = true;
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
    if (!o.usuario.isEmpty() && !o.hayClave)
        throw Fallo(QStringLiteral("Indique la contraseña del usuario %1 con --password.").arg(o.usuario));
    if (!o.hayClave && !o.demo)
        throw Fallo(QStringLiteral("Indique la contraseña del primer usuario con --password "
                                   "(solo los datos de demostración tienen una por defecto)."));
    if (o.hayClave && o.clave.isEmpty())
        throw Fallo(QStringLiteral("La contraseña no puede estar vacía."));
    if (o.usuario.size() > kLongitudUsuario)
        throw Fallo(QStringLiteral("El nombre de usuario no puede tener más de %1 caracteres.").arg(kLongitudUsuario));
    if (!o.plantilla.isEmpty() && !QFileInfo(o.plantilla).isFile())
        throw Fallo(QStringLiteral("No existe la plantilla \"%1\".").arg(o.plantilla));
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

// The temporary files of this run; removed unless the run completes.
class Temporales
{
public:
    ~Temporales()
    {
        for (const QString &f : m_ficheros)
            QFile::remove(f);
    }
    QString nuevo(const QDir &dir, const QString &nombre)
    {
        const QString f = dir.filePath(QStringLiteral(".%1.%2.tmp").arg(nombre).arg(QCoreApplication::applicationPid()));
        QFile::remove(f);   // left by an earlier run of this same process id
        m_ficheros << f;
        return f;
    }
    void conservar(const QString &f) { m_ficheros.removeAll(f); }

private:
    QStringList m_ficheros;
};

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
    QDir dir(carpeta);
    if (!QDir().mkpath(carpeta) || !QFileInfo(carpeta).isDir())
        throw Fallo(QStringLiteral("No se puede crear la carpeta \"%1\".").arg(carpeta));
    {
        QTemporaryFile prueba(dir.filePath(QStringLiteral(".prueba-XXXXXX")));
        if (!prueba.open())
            throw Fallo(QStringLiteral("No se puede escribir en la carpeta \"%1\".").arg(carpeta));
    }

    const QString multi = dir.filePath(QStringLiteral("qvmultiemp.gdb"));
    if (QFileInfo::exists(multi))
        throw Fallo(QStringLiteral("Ya existe la base de datos \"%1\": no se sobrescribe.").arg(multi));

    Temporales temporales;
    progreso(QStringLiteral("Creando la base de datos de empresas..."));
    const QString multiTmp = temporales.nuevo(dir, QStringLiteral("qvmultiemp.gdb"));
    {
        SchemaBuilder b;
        b.createMultiCompanyDatabase(multiTmp, kDba, QString());
        compruebaSchema(b, QStringLiteral("la base de datos de empresas"));
    }
    const QString ruta = rutaEjercicio(multiTmp);
    const QString fiscal = dir.filePath(ruta);
    if (QFileInfo::exists(fiscal))
        throw Fallo(QStringLiteral("Ya existe la base de datos \"%1\": no se sobrescribe.").arg(fiscal));

    const QString fiscalTmp = temporales.nuevo(dir, ruta);
    if (o.plantilla.isEmpty()) {
        progreso(QStringLiteral("Creando la base de datos del ejercicio %1 (esquema y scripts de actualización)...").arg(ruta));
        SchemaBuilder b;
        b.createFiscalYearDatabase(fiscalTmp, kDba, QString());
        compruebaSchema(b, QStringLiteral("la base de datos del ejercicio"));
    } else {
        progreso(QStringLiteral("Copiando la base de datos del ejercicio %1 de la plantilla...").arg(ruta));
        if (!QFile::copy(o.plantilla, fiscalTmp))
            throw Fallo(QStringLiteral("No se ha podido copiar la plantilla \"%1\".").arg(o.plantilla));
        QFile(fiscalTmp).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    const QString usuario = o.usuario.isEmpty() ? kUsuarioDemo : o.usuario;
    const QString clave = o.hayClave ? o.clave : kClaveDemo;
    {
        Connection db(fiscalTmp, kDba, QString());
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
        }
        db.disconnect();
    }

    // Complete: the final names, never over an existing file.
    if (!QFile::rename(fiscalTmp, fiscal))
        throw Fallo(QStringLiteral("No se ha podido dar el nombre \"%1\" a la base de datos del ejercicio.").arg(fiscal));
    temporales.conservar(fiscalTmp);
    if (!QFile::rename(multiTmp, multi)) {
        QFile::remove(fiscal);
        throw Fallo(QStringLiteral("No se ha podido dar el nombre \"%1\" a la base de datos de empresas.").arg(multi));
    }
    temporales.conservar(multiTmp);

    progreso(QStringLiteral("Creada la carpeta de datos \"%1\":").arg(carpeta));
    progreso(QStringLiteral("  %1").arg(multi));
    progreso(QStringLiteral("  %1").arg(fiscal));
    if (o.hayClave)
        progreso(QStringLiteral("Usuario: %1").arg(usuario));
    else
        progreso(QStringLiteral("Usuario: %1  Contraseña: %2 (cámbiela antes de usar estos datos en serio)").arg(usuario, clave));

    if (!o.ini.isEmpty()) {
        escribeIni(o.ini, carpeta + QLatin1Char('/'));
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
