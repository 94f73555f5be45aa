/*
 * Holds the name of the configuration folder and derives every path from it: DirIni (the program
 * folder when fini_local is set, otherwise the configuration root plus that name), the ini files,
 * the secrets file and the user data folder. The program folder and the two roots fall back to the
 * application directory and QStandardPaths while their setters have not run. One instance can be
 * published through SetGlobal and Global. Registry values are read through fLocalConfig when it is
 * set and otherwise from the files directly. InicializarFicherosConfiguracion seeds the folder
 * from the program folder, and NETDir claims a numbered session folder held by a lock for this
 * object's lifetime.
 */
#include "core/TConstantes.h"
#include "core/TUtilFicheros.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "platform/ini/EIniFileError.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// The destructor clears this only when it points to the object being destroyed.
TConstantes *gConstantes = nullptr;

QString conBarra(const QString &dir)
{
    // Empty stays empty, so an unknown root is not turned into "/".
    return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/';
}

// The copies of the two ini files are named as the program reads them (CIniFile): Linux tells
// "qv40Zev.ini" from "QV40Zev.ini".
QString nombreDestino(const QString &nombre)
{
    if (nombre.compare(QLatin1String("qv40Zev.ini"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("QV40Zev.ini");
    if (nombre.compare(QLatin1String("qv40.ini"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("QV40.ini");
    return nombre;
}

// The file beside the program, spelled as given or, failing that, in any case.
QString buscarFuente(const QString &dir, const QString &nombre)
{
    // The exact spelling is tried first; otherwise the first entry equal to it in any case is
    // taken.
    if (QFileInfo::exists(dir + nombre))
        return dir + nombre;
    const QStringList hallados = QDir(dir).entryList(QDir::Files);
    for (const QString &h : hallados)
        if (h.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir + h;
    return QString();
}

} // namespace

const QStringList &TConstantes::FicherosConfiguracion()
{
    static const QStringList kFicheros = {
        QStringLiteral("qv40.ini"),      QStringLiteral("qv40Zev.ini"),  QStringLiteral("QRDLANG.SPA"),
        QStringLiteral("iTicket.txt"),   QStringLiteral("iCierre.txt"),  QStringLiteral("iMovCaja.txt"),
        QStringLiteral("iAperturaCajon.txt"), QStringLiteral("iAlbaran.txt"), QStringLiteral("iVale.txt"),
        QStringLiteral("iPromocion.txt"), QStringLiteral("iTicket2.txt"), QStringLiteral("iCorte.txt"), QStringLiteral("ECP.ini"),
    };
    return kFicheros;
}

TConstantes::TConstantes(const QString &CarpetaINI)
    : NombreCarpetaINI(conBarra(QString(CarpetaINI).replace(u'\\', u'/')))
{
}

TConstantes::~TConstantes()
{
    if (gConstantes == this)
        gConstantes = nullptr;
}

TConstantes *TConstantes::Global()
{
    return gConstantes;
}

void TConstantes::SetGlobal(TConstantes *c)
{
    gConstantes = c;
}

void TConstantes::setDirPrograma(const QString &dir)
{
    fDirPrograma = dir;
}

void TConstantes::setRaizConfiguracion(const QString &dir)
{
    fRaizConfiguracion = dir;
}

void TConstantes::setRaizDatos(const QString &dir)
{
    fRaizDatos = dir;
}

QString TConstantes::DirPrograma() const
{
    // isNull, not isEmpty: a directory set to an empty string stays empty instead of falling back.
    return conBarra(fDirPrograma.isNull() ? QCoreApplication::applicationDirPath() : fDirPrograma);
}

QString TConstantes::raizConfiguracion() const
{
    return fRaizConfiguracion.isNull() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                       : fRaizConfiguracion;
}

QString TConstantes::raizDatos() const
{
    return fRaizDatos.isNull() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : fRaizDatos;
}

QString TConstantes::DirIni() const
{
    if (fini_local)
        return DirPrograma();
    // An unknown root leaves the bare relative folder name.
    return conBarra(raizConfiguracion()) + NombreCarpetaINI;
}

QString TConstantes::CIniFile() const
{
    const QString dir = DirIni();
    // Chosen by a case-sensitive search of the folder path, so a folder ending ".../QV40Zev/" uses
    // QV40Zev.ini and any other uses QV40.ini.
    return dir + (dir.contains(QLatin1String("QV40Zev")) ? QStringLiteral("QV40Zev.ini") : QStringLiteral("QV40.ini"));
}

QString TConstantes::CCierreFile() const
{
    return DirIni() + QStringLiteral("cierre.sql");
}

QString TConstantes::CIniFileComSetting() const
{
    return DirIni() + QStringLiteral("ComSetting.ini");
}

QString TConstantes::CIniFileECP() const
{
    return DirIni() + QStringLiteral("ECP.ini");
}

QString TConstantes::CFicheroSecretos() const
{
    // Always under the configuration root, even when fini_local puts the ini files beside the
    // program.
    return conBarra(raizConfiguracion()) + NombreCarpetaINI + QStringLiteral("QV40Zev.claves");
}

QString TConstantes::DirDatosUsuario() const
{
    return conBarra(raizDatos()) + NombreCarpetaINI;
}

QString TConstantes::leerRegistro(const QString &Key, const QString &ValorPorDefecto, const QString &grupo) const
{
    if (fLocalConfig)
        return fLocalConfig->LeerRegistro(Key, ValorPorDefecto, grupo);
    return TLocalConfig::LeerRegistroEn(CIniFile(), CFicheroSecretos(), Key, ValorPorDefecto, grupo);
}

QString TConstantes::RutaDatos() const
{
    // An empty setting stays empty, with no slash added.
    return conBarra(leerRegistro(QStringLiteral("RutaDatos"), QString(), QString::fromLatin1(TLocalConfig::kSeccionConfig)));
}

QString TConstantes::DataDir() const
{
    // Everything before the first colon is upper-cased: "localhost:/opt/x/datos" becomes
    // "LOCALHOST:/opt/x/datos/". A colon at position 0 changes nothing.
    const QString defecto = QStringLiteral("localhost:") + DirPrograma() + QStringLiteral("datos");
    QString v = leerRegistro(QString::fromLatin1(TLocalConfig::kAccesoDataDir), defecto,
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    const qsizetype dosPuntos = v.indexOf(u':');
    if (dosPuntos > 0)
        v = v.left(dosPuntos).toUpper() + v.mid(dosPuntos);
    return conBarra(v);
}

QString TConstantes::IPServidor() const
{
    return leerRegistro(QString::fromLatin1(TLocalConfig::kAccesoIPServidor), QStringLiteral("localhost"),
                        QString::fromLatin1(TLocalConfig::kSeccionAcceso));
}

bool TConstantes::FiredacDebugMode() const
{
    const QString seccion = QString::fromLatin1(TLocalConfig::kSeccionConfig);
    const QString clave = QStringLiteral("FDAC");
    IniFile ini(CIniFile());
    // An empty FDAC is written back as false; a failed write raises with the ini error.
    if (ini.ReadString(seccion, clave).isEmpty() && !ini.WriteBool(seccion, clave, false))
        throw EIniFileError(ini.ErrorString());
    return ini.ReadBool(seccion, clave, false);
}

QString TConstantes::NETDir()
{
    const QString base = DirDatosUsuario();
    // Tries S1/, S2/, and so on with no upper bound. An existing folder without NET is skipped,
    // and sesion always holds the last candidate tried.
    for (int n = 1;; ++n) {
        const QString candidato = base + QStringLiteral("S%1/").arg(n);
        sesion = candidato;
        const bool existe = QDir(candidato).exists();
        if (existe && !QDir(candidato + QStringLiteral("NET")).exists())
            continue;
        if (!existe && !QDir().mkpath(candidato))
            throw EConfiguracionInicial(TraduceMensajeFmt(QStringLiteral("RSE_CARPETA_SESION_NO_CREA"), {candidato}));
        // The lock beside NET marks the folder as in use; one left by a program that ended is taken over.
        auto bloqueo = std::make_unique<QLockFile>(candidato + QStringLiteral("sesion.lck"));
        bloqueo->setStaleLockTime(0);
        // tryLock(0) does not wait; a folder locked by another running program is passed over.
        if (!bloqueo->tryLock(0))
            continue;
        QDir net(candidato + QStringLiteral("NET"));
        // Whatever NET holds is wiped when the folder is claimed; if it cannot be removed, the
        // next number is tried.
        if (net.exists() && !net.removeRecursively())
            continue;
        if (!QDir().mkpath(candidato + QStringLiteral("NET")) || !QDir().mkpath(candidato + QStringLiteral("PRIV")))
            throw EConfiguracionInicial(TraduceMensajeFmt(QStringLiteral("RSE_CARPETA_SESION_NO_CREA"), {candidato}));
        // The lock lives as long as this object, so the folder stays marked in use until it is
        // destroyed.
        fSesiones.push_back(std::move(bloqueo));
        return candidato;
    }
}

QString TConstantes::Version() const
{
    const QStringList partes = TUtilFicheros::versionPrograma().split(u'.');
    QStringList numeros;
    for (int i = 0; i < 4; ++i)
        numeros << QString::number(i < partes.size() ? partes[i].trimmed().toInt() : 0);
    return numeros.join(u'.');
}

QString TConstantes::AppPrensalia() const
{
    const QString nombre = QStringLiteral("Prensalia.exe");
    // The copy beside the program wins; otherwise the user data copy is used and downloaded only
    // when absent and fDescargar is set. The path is returned even if that download did not
    // produce the file.
    if (QFileInfo::exists(DirPrograma() + nombre))
        return DirPrograma() + nombre;
    const QString destino = DirDatosUsuario() + nombre;
    if (!QFileInfo::exists(destino) && fDescargar) {
        QDir().mkpath(DirDatosUsuario());
        fDescargar(destino);
    }
    return destino;
}

void TConstantes::setLangQRD(const QString &fichero)
{
    // A missing file leaves the previous language file in place.
    if (QFileInfo::exists(fichero))
        fLangQRD = fichero;
}

void TConstantes::InicializarFicherosConfiguracion()
{
    const QString dir = DirIni();
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        throw EConfiguracionInicial(TraduceMensajeFmt(QStringLiteral("RSE_CARPETA_CONFIG_NO_CREA"), {dir}));
    const QString programa = DirPrograma();
    for (const QString &nombre : FicherosConfiguracion()) {
        // Copies take the spelling the program reads. An existing copy is never overwritten, and a
        // file missing beside the program is skipped without error.
        const QString destino = dir + nombreDestino(nombre);
        if (QFileInfo::exists(destino))
            continue; // a workstation keeps its own settings and templates
        const QString fuente = buscarFuente(programa, nombre);
        if (fuente.isEmpty())
            continue;
        if (!QFile::copy(fuente, destino))
            throw EConfiguracionInicial(TraduceMensajeFmt(QStringLiteral("RSE_ROAMINGLISTA"), {fuente, destino}));
        // A read-only installation must not give the user a settings file he cannot write.
        QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Set after the copies so that a freshly seeded language file is picked up.
    setLangQRD(dir + QStringLiteral("QRDLANG.SPA"));
}
