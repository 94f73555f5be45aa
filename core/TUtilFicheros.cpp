#include "core/TUtilFicheros.h"
#include "core/TIdioma.h"

#include "core/DesktopUrlOpener.h"
#include "core/EUtilError.h"
#include "core/QProcessLauncher.h"
#include "core/TConstantes.h"
#include "platform/ini/AtomicWriter.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"
#include "platform/net/ClaveDescargas.h"
#include "platform/net/ListaFirmada.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

QString withSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

QString native(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

// Creates the folder with any missing parents.
void creaRuta(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_CREA_CARPETA"), {native(dir)}));
}

struct Estado
{
    QMutex mutex;
    std::optional<CurlTransfer::Account> cuenta;  // set by the program; else the workstation settings
    std::optional<QString> clavePublica;          // likewise
    QString sitio = QStringLiteral("https://www.qv40zev.es/");
    ILauncher *launcher = nullptr;
    IUrlOpener *opener = nullptr;
};

Estado &estado()
{
    static Estado e;
    return e;
}

ILauncher &launcher()
{
    static QProcessLauncher real;
    ILauncher *l = estado().launcher;
    return l ? *l : real;
}

IUrlOpener &opener()
{
    static DesktopUrlOpener real;
    IUrlOpener *o = estado().opener;
    return o ? *o : real;
}

void arranca(const QString &programa, const QStringList &args)
{
    if (!launcher().start(programa, args, QString()))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_EJECUTA"), {native(programa)}));
}

} // namespace

// --- folders and files ----------------------------------------------------------------------------

QString TUtilFicheros::AppDir()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString TUtilFicheros::RutaApp()
{
    return AppDir();
}

QString TUtilFicheros::GetSpecialFolder(int CSIDL)
{
    QStandardPaths::StandardLocation loc;
    switch (CSIDL) {
    case 0: case 16: loc = QStandardPaths::DesktopLocation; break;
    case 5: loc = QStandardPaths::DocumentsLocation; break;
    case 26: case 28: loc = QStandardPaths::GenericDataLocation; break;
    case 13: loc = QStandardPaths::MusicLocation; break;
    case 14: loc = QStandardPaths::MoviesLocation; break;
    case 39: loc = QStandardPaths::PicturesLocation; break;
    case 32: loc = QStandardPaths::GenericCacheLocation; break;
    default: return QString();
    }
    QString p = QStandardPaths::writableLocation(loc);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString TUtilFicheros::GetEscritorio()
{
    return GetSpecialFolder(16);
}

QString TUtilFicheros::GetEscritorioQV40()
{
    const QString d = GetEscritorio() + QStringLiteral("/qv40");
    creaRuta(d);
    return d;
}

QString TUtilFicheros::GetMisDocumentos()
{
    return GetSpecialFolder(5);
}

QString TUtilFicheros::GetMisDocumentosQV40()
{
    // A new account may have no documents folder yet: it is made with the program's own.
    const QString d = withSlash(GetMisDocumentos()) + QStringLiteral("qv40/");
    creaRuta(d);
    return d;
}

QString TUtilFicheros::RoamingDir()
{
    // One data folder for the whole program: the log and downloads sit beside the session folders.
    if (const TConstantes *c = TConstantes::Global())
        return c->DirDatosUsuario();
    return withSlash(GetSpecialFolder(26)) + QStringLiteral("QV40Zev/");
}

QString TUtilFicheros::GetQV40TempDir()
{
    const QString d = RoamingDir() + QStringLiteral("temp/");
    creaRuta(d);
    return d;
}

QString TUtilFicheros::GetUserTempDir()
{
    return withSlash(QDir::tempPath());
}

QString TUtilFicheros::CreateUserTempDir()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int intento = 0; intento < 100; ++intento) {
        QString nombre;
        for (int i = 0; i < 8; ++i)
            nombre += QLatin1Char(chars[QRandomGenerator::global()->bounded(62)]);
        const QString d = GetUserTempDir() + nombre + QLatin1Char('/');
        if (QFileInfo::exists(d) || !QDir().mkdir(d))
            continue;
        QDir().mkdir(d + QStringLiteral("PRIV"));
        QDir().mkdir(d + QStringLiteral("NET"));
        return d;
    }
    throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_CREA_TEMPORAL"), {native(GetUserTempDir())}));
}

QString TUtilFicheros::GenerateTempFilename()
{
    const QString dir = QDir::tempPath();
    if (dir.isEmpty() || !QDir(dir).exists())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_TEMPORAL_SIN_CARPETA")));
    QTemporaryFile f(dir + QStringLiteral("/sbbXXXXXX"));
    f.setAutoRemove(false);
    if (!f.open())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_CREA_TEMPORAL"), {QDir::toNativeSeparators(dir)}));
    const QString name = f.fileName();
    f.close();
    return name;
}

QString TUtilFicheros::GetWindowsDir()
{
    return QStringLiteral("/usr");
}

QString TUtilFicheros::SystemDirectory()
{
    return QStringLiteral("/usr/bin/");
}

QString TUtilFicheros::GetSysDir()
{
    return SystemDirectory();
}

bool TUtilFicheros::EsWow64()
{
    return false;
}

bool TUtilFicheros::BorraDirectorio(const QString &DirName)
{
    try {
        QDir dir(DirName);
        if (DirName.isEmpty() || !dir.exists())
            return false;
        // Hidden entries are not listed, so a folder holding one is left in place (as the removal
        // below then fails). Subfolders are removed only when already empty: their contents stay.
        const QFileInfoList entradas = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &e : entradas) {
            if (e.isDir() && !e.isSymLink())
                dir.rmdir(e.fileName());
            else
                QFile::remove(e.absoluteFilePath());
        }
        return QDir().rmdir(dir.absolutePath());
    } catch (...) {
        return false;
    }
}

void TUtilFicheros::FindFiles(const QString &StartDir, const QString &FileMask, bool recursively,
                              QStringList &FilesList)
{
    const QString inicio = withSlash(StartDir);
    QDir dir(inicio);
    const QStringList nombres = dir.entryList(QStringList{FileMask},
                                              QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString &n : nombres)
        FilesList << inicio + n;
    if (!recursively)
        return;
    const QStringList subs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &s : subs) {
        if (!s.startsWith(QLatin1Char('.')))
            FindFiles(inicio + s, FileMask, true, FilesList);
    }
}

qint64 TUtilFicheros::GetFileSize(const QString &p_sFilePath)
{
    QFile f(p_sFilePath);
    if (!f.open(QIODevice::ReadOnly))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ABRE_FICHERO"), {native(p_sFilePath)}));
    return f.size();
}

bool TUtilFicheros::verificaPDF(const QString &rutaPDF)
{
    return !rutaPDF.isEmpty() && QFileInfo(rutaPDF).isDir();
}

// --- program and workstation ----------------------------------------------------------------------

QString TUtilFicheros::versionPrograma()
{
    const QString v = QCoreApplication::applicationVersion().trimmed();
    if (!v.isEmpty())
        return v;
    // A program that does not name its version (a tool, a test) still is this build.
#ifdef QV_VERSION_PROYECTO
    return QStringLiteral(QV_VERSION_PROYECTO);
#else
    return QString();
#endif
}

void TUtilFicheros::BuildInfo(quint16 &V1, quint16 &V2, quint16 &V3, quint16 &V4)
{
    quint16 *out[4] = {&V1, &V2, &V3, &V4};
    const QStringList parts = versionPrograma().split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        *out[i] = i < parts.size() ? parts[i].toUShort() : 0;
}

QString TUtilFicheros::version()
{
    quint16 a, b, c, d;
    BuildInfo(a, b, c, d);
    return QStringLiteral("V%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

QString TUtilFicheros::GetBuildInfo(const QString &sArchivo)
{
    const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (propio.isEmpty() || QFileInfo(sArchivo).canonicalFilePath() != propio)
        return QString();
    quint16 a, b, c, d;
    BuildInfo(a, b, c, d);
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

TDatosPC TUtilFicheros::ObtenerDatosPC()
{
    TDatosPC datos;
    if (const passwd *pw = ::getpwuid(::geteuid()))
        datos.Usuario = QString::fromLocal8Bit(pw->pw_name);
    else
        datos.Usuario = qEnvironmentVariable("USER");

    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        datos.Nombre = QString::fromLocal8Bit(host);
    else
        datos.Nombre = QSysInfo::machineHostName();

    if (!datos.Nombre.isEmpty()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (::getaddrinfo(datos.Nombre.toLocal8Bit().constData(), nullptr, &hints, &res) == 0 && res) {
            char buf[INET_ADDRSTRLEN] = {};
            const auto *sin = reinterpret_cast<const sockaddr_in *>(res->ai_addr);
            if (::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf))
                datos.IP = QString::fromLatin1(buf);
        }
        if (res)
            ::freeaddrinfo(res);
    }
    return datos;
}

// --- program log ----------------------------------------------------------------------------------

QString TUtilFicheros::RutaLog()
{
    QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (nombre.isEmpty())
        nombre = QStringLiteral("Qv40ZevTPV");
    return RoamingDir() + nombre + QStringLiteral(".log");
}

QString TUtilFicheros::LineaLog(const QDateTime &momento, const QString &Mensaje)
{
    // Fixed Spanish abbreviations, whatever the process's locale.
    static const char *const dias[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
    static const char *const meses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                        "jul", "ago", "sep", "oct", "nov", "dic"};
    const QDate d = momento.date();
    const QTime t = momento.time();
    return QStringLiteral("[%1 %2 %3, %4:%5] ")
               .arg(QString::fromUtf8(dias[d.dayOfWeek() - 1]))
               .arg(d.day(), 2, 10, QLatin1Char('0'))
               .arg(QString::fromUtf8(meses[d.month() - 1]))
               .arg(t.hour(), 2, 10, QLatin1Char('0'))
               .arg(t.minute(), 2, 10, QLatin1Char('0'))
           + Mensaje;
}

void TUtilFicheros::log(const QString &Mensaje)
{
    try {
        const QString fichero = RutaLog();
        QDir().mkpath(QFileInfo(fichero).absolutePath());
        EscribeLog(fichero, Mensaje, QDateTime::currentDateTime());
    } catch (...) {
        // The log never raises.
    }
}

void TUtilFicheros::EscribeLog(const QString &fichero, const QString &Mensaje, const QDateTime &momento)
{
    const QByteArray linea = (LineaLog(momento, Mensaje) + QStringLiteral("\r\n")).toUtf8();
    const QByteArray ruta = QFile::encodeName(fichero);
    const QByteArray rutaLock = ruta + ".lock";

    // Every process writing this log takes the lock file first, so the size check, the rotation and
    // the write happen as one step. The kernel drops the lock if a writer dies.
    const int lockFd = ::open(rutaLock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0) {
        while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    struct stat st {};
    if (::stat(ruta.constData(), &st) == 0 && st.st_size > TamanoMaximoLog)
        std::rename(ruta.constData(), (ruta + ".1").constData());

    const int fd = ::open(ruta.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)AtomicWriter::writeFully(fd, linea); // a log line that cannot be written is not told
        ::close(fd);
    }

    if (lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
    }
}

// --- shell ----------------------------------------------------------------------------------------

bool TUtilFicheros::ShellOpen(const QString &Url, const QString &Params)
{
    const QFileInfo fi(Url);
    if (!Url.contains(QStringLiteral("://")) && fi.isFile() && fi.isExecutable())
        return launcher().start(fi.absoluteFilePath(), QProcess::splitCommand(Params), QString());
    return opener().open(QUrl::fromUserInput(Url, QDir::currentPath(), QUrl::AssumeLocalFile));
}

bool TUtilFicheros::EnlaceWeb()
{
    return opener().open(QUrl(SitioWeb()));
}

bool TUtilFicheros::EnlaceWebSoporte()
{
    return opener().open(QUrl(SitioWeb() + QStringLiteral("soporteqv.php")));
}

// --- downloads and outside programs ---------------------------------------------------------------

void TUtilFicheros::DescargarVerificado(const CurlTransfer::Account &cuenta, const QString &remoto,
                                        const QString &destino, const CurlTransfer::Options &opciones)
{
    ListaFirmada::descargaFichero(cuenta, ClavePublicaDescargas(), remoto, destino, opciones);
}

void TUtilFicheros::DescargarFicheroFTP(const QString &sArchivo, const CurlTransfer::Progress &progreso)
{
    CurlTransfer::Options opt;
    opt.progress = progreso;
    DescargarVerificado(CuentaDescargas(), QFileInfo(sArchivo).fileName(), sArchivo, opt);
}

void TUtilFicheros::DescargarFicheroFTPUserPass(const QString &shost, const QString &carpeta,
                                                const QString &usuario, const QString &clave,
                                                const QString &sArchivoLocal, const QString &sArchivoInternet,
                                                const CurlTransfer::Progress &progreso)
{
    const QFileInfo fi(sArchivoLocal);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    CurlTransfer::Options opt;
    opt.progress = progreso;
    opt.backupPath = fi.absoluteDir().filePath(base + QStringLiteral(".old"));
    // The same transport security as the vendor's own account.
    CurlTransfer::Account cuenta = CuentaDescargas();
    cuenta.host = shost;
    cuenta.folder = carpeta;
    cuenta.user = usuario;
    cuenta.password = clave;
    DescargarVerificado(cuenta, sArchivoInternet, sArchivoLocal, opt);
}

void TUtilFicheros::DescargarProgramaFTP(const QString &sArchivo, const CurlTransfer::Progress &progreso)
{
    CurlTransfer::Options opt;
    opt.progress = progreso;
    QDir().mkpath(QFileInfo(sArchivo).absolutePath());
    DescargarVerificado(CuentaDescargas(), QFileInfo(sArchivo).fileName(), sArchivo, opt);
    QFile::setPermissions(sArchivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void TUtilFicheros::testFTP(const QString &servidor, const QString &nodo, const QString &usuario,
                            const QString &pass)
{
    CurlTransfer::testConnection({servidor, nodo, usuario, pass});
    DialogService::instance().messageBox(TIdioma::instancia().traduce(QStringLiteral("Atención")), TraduceMensaje(QStringLiteral("WRN_TEST_CORRECTO")),
                                         MsgBox::Ok | MsgBox::IconInformation);
}

QString TUtilFicheros::RutaProgramaDescargado(const QString &nombre)
{
    return RoamingDir() + nombre;
}

void TUtilFicheros::AppRubricon(bool forzarActulizar)
{
    const QString programa = RutaProgramaDescargado(QStringLiteral("rubricon.exe"));
    if (QFileInfo::exists(programa) && !forzarActulizar)
        return;
    DescargarProgramaFTP(programa);
    arranca(programa, {});
}

void TUtilFicheros::ImprimirPrensalia(const QString &pRutaDB, const QString &pNombreFormulario,
                                      bool forzarActulizar)
{
    const QString programa = RutaProgramaDescargado(QStringLiteral("Prensalia.exe"));
    if (!QFileInfo::exists(programa) || forzarActulizar)
        DescargarProgramaFTP(programa);
    // Two arguments, each whole: a database path with blanks reaches the program in one piece.
    arranca(programa, {pRutaDB, pNombreFormulario});
}

void TUtilFicheros::EjecutaRemoto()
{
    const QString programa = RutaProgramaDescargado(QStringLiteral("TeamViewerQS.exe"));
    DescargarProgramaFTP(programa);
    arranca(programa, {});
}

void TUtilFicheros::EjecutaSoporte()
{
    EjecutaRemoto();
}

// --- settings and collaborators -------------------------------------------------------------------

CurlTransfer::Account TUtilFicheros::CuentaDescargasPorDefecto()
{
    return {QStringLiteral("ftp.qv40zev.es"), QStringLiteral("descargas"), QStringLiteral("remotequill"),
            QStringLiteral("zx5831")};
}

CurlTransfer::Account TUtilFicheros::CuentaDescargas()
{
    {
        QMutexLocker l(&estado().mutex);
        if (estado().cuenta)
            return *estado().cuenta;
    }
    CurlTransfer::Account c = CuentaDescargasPorDefecto();
    const TConstantes *constantes = TConstantes::Global();
    if (!constantes)
        return c;
    // Workstation settings replace the built-in account key by key; the password lives with the
    // other secrets, never in the ini file.
    const IniFile ini(constantes->CIniFile());
    const QString seccion = QStringLiteral("CONFIG");
    c.host = ini.ReadString(seccion, QStringLiteral("ServidorDescargas"), c.host);
    c.folder = ini.ReadString(seccion, QStringLiteral("CarpetaDescargas"), c.folder);
    c.user = ini.ReadString(seccion, QStringLiteral("UsuarioDescargas"), c.user);
    c.password = SecretStore(constantes->CFicheroSecretos()).Value(QStringLiteral("ClaveDescargas"), c.password);
    LeeSeguridadDescargas(constantes->CIniFile(), c);
    return c;
}

void TUtilFicheros::LeeSeguridadDescargas(const QString &ficheroIni, CurlTransfer::Account &cuenta)
{
    const IniFile ini(ficheroIni);
    const QString seccion = QStringLiteral("CONFIG");
    if (ini.ReadString(seccion, QStringLiteral("ExigirTLSDescargas")).trimmed().compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0)
        cuenta.tls = CurlTransfer::Tls::Required;
    cuenta.caFile = ini.ReadString(seccion, QStringLiteral("CertificadosDescargas"), cuenta.caFile).trimmed();
}

QString TUtilFicheros::ClavePublicaDescargas()
{
    {
        QMutexLocker l(&estado().mutex);
        if (estado().clavePublica)
            return *estado().clavePublica;
    }
    // Never from the workstation's ini: whoever can write it could have any program run.
    return ClaveDescargas::deConfianza();
}

void TUtilFicheros::setClavePublicaDescargas(const QString &clave)
{
    QMutexLocker l(&estado().mutex);
    estado().clavePublica = clave;
}

void TUtilFicheros::setCuentaDescargas(const CurlTransfer::Account &cuenta)
{
    QMutexLocker l(&estado().mutex);
    estado().cuenta = cuenta;
}

void TUtilFicheros::restableceCuentaDescargas()
{
    QMutexLocker l(&estado().mutex);
    estado().cuenta.reset();
    estado().clavePublica.reset();
}

QString TUtilFicheros::SitioWeb()
{
    QMutexLocker l(&estado().mutex);
    return estado().sitio;
}

void TUtilFicheros::setSitioWeb(const QString &url)
{
    QMutexLocker l(&estado().mutex);
    estado().sitio = withSlash(url);
}

void TUtilFicheros::setLauncher(ILauncher *l)
{
    estado().launcher = l;
}

void TUtilFicheros::setUrlOpener(IUrlOpener *o)
{
    estado().opener = o;
}
