/*
 * Updater dialog: a click closes the running program, fetches a signed list from the download
 * server, downloads version.xml checked against the list's SHA-256, compares its appVersion with
 * the version mark inside the local executable and, if the published one is newer, downloads the
 * executable (also checked against the list) and starts it. The mode, fixed in the constructor
 * from the arguments and the program folder, picks the settings file, data folder, server folder
 * and program that is replaced and started. cuenta rebuilds the server account on each call from
 * mode defaults overridden by the settings and secrets files. The signed list is cached in m_lista
 * and reset at the start of each version check, so one flow uses one list.
 */
#include "updater/TFrActQv40.h"

#include "platform/net/ClaveDescargas.h"

#include "core/QProcessLauncher.h"
#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "platform/ini/BoundedXml.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"
#include "platform/ui/CloseRequest.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cstdlib>
#include <stdexcept>

namespace {

const QString kSeccionConfig = QStringLiteral("CONFIG");
const QString kSeccionAcceso = QStringLiteral("ACCESO");
const QString kClaveMaster = QStringLiteral("MASTER");
// Argument handed to the main program after an update on the master workstation (see
// ActualizarGestion).
const QString kActDB = QStringLiteral("/ACT_DB");
const QString kFicheroVersion = QStringLiteral("version.xml");

// Paths are built by plain concatenation, so every folder gets a trailing slash: "/opt/qv" becomes
// "/opt/qv/", and "/opt/qv/" is kept as it is.
QString conBarra(const QString &s)
{
    return s.endsWith(u'/') ? s : s + u'/';
}

// A non-empty value from the Entorno replaces the Qt standard location; either way the result ends
// in a slash.
QString raiz(const QString &dada, QStandardPaths::StandardLocation donde)
{
    return conBarra(dada.isEmpty() ? QStandardPaths::writableLocation(donde) : dada);
}

// The copy kept of a file replaced by a download: its name with the extension ".old".
QString rutaOld(const QString &ruta)
{
    // Examples: "/x/prog.exe" gives "/x/prog.old", "/x/a.tar.gz" gives "/x/a.tar.old" (only the
    // last suffix goes), and "/x/prog" gives "/x/prog.old".
    const QFileInfo fi(ruta);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.absoluteDir().filePath(base + QStringLiteral(".old"));
}

// One field of a version: a plain decimal integer of 32 bits.
int entero(const QString &campo, const QString &texto)
{
    bool ok = false;
    // Trimmed first, so " 12 " gives 12; an empty field, a sign ("+3", "-1") or a value outside
    // int fails and throws with the whole version text.
    const QString t = campo.trimmed();
    const int v = t.toInt(&ok, 10);
    if (!ok || t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-'))
        throw std::invalid_argument(TraduceMensajeFmt(QStringLiteral("RSE_ACT_VERSION_NO_VALIDA"), {texto}).toStdString());
    return v;
}

} // namespace

// Delegates with a default Entorno, so every setting comes from the application folder and the
// standard locations.
TFrActQv40::TFrActQv40(const QStringList &argumentos, QWidget *parent) : TFrActQv40(argumentos, Entorno(), parent)
{
}

TFrActQv40::TFrActQv40(const QStringList &argumentos, Entorno entorno, QWidget *parent)
    : QDialog(parent), m_entorno(std::move(entorno))
{
    // An empty program folder means the folder of the running executable; the slash added next
    // lets RutaTransp and RutaProgramaPrincipal append file names directly.
    if (m_entorno.carpetaPrograma.isEmpty())
        m_entorno.carpetaPrograma = QCoreApplication::applicationDirPath();
    m_entorno.carpetaPrograma = conBarra(m_entorno.carpetaPrograma);
    // The mode is fixed once, before any path getter runs, since every path, account and title
    // below depends on it.
    m_modo = ModoPara(m_entorno.carpetaPrograma, argumentos);
    m_programa = ProgramaIndicado(argumentos);
    // With no launcher given, the dialog owns a QProcessLauncher; m_launcherPropio keeps it alive
    // for the dialog's lifetime while m_entorno.launcher only points at it.
    if (!m_entorno.launcher) {
        m_launcherPropio = std::make_unique<QProcessLauncher>();
        m_entorno.launcher = m_launcherPropio.get();
    }

    setObjectName(QStringLiteral("TFrActQv40"));
    // Indexed by the mode's numeric value, so the order of these titles must follow the order of
    // the Modo values.
    static const char *const kTitulos[] = {"Actulizar Gestión QV40", "Actulizar BrezalTrans", "Actualización Gestión Brezal"};
    setWindowTitle(QString::fromUtf8(kTitulos[m_modo]));
    auto *capas = new QVBoxLayout(this);
    LEstado = new QLabel(QStringLiteral("Estado de validación"), this);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    MEstado = new QPlainTextEdit(this);
    MEstado->setObjectName(QStringLiteral("MEstado"));
    MEstado->setReadOnly(true);
    Barra = new QProgressBar(this);
    Barra->setObjectName(QStringLiteral("Barra"));
    // A 0..0 range shows a busy bar until a transfer reports its total size.
    Barra->setRange(0, 0);
    Barra->setValue(0);
    SBActualizar = new QPushButton(QStringLiteral("ACTUALIZAR"), this);
    SBActualizar->setObjectName(QStringLiteral("SBActualizar"));
    capas->addWidget(LEstado);
    capas->addWidget(MEstado, 1);
    capas->addWidget(Barra);
    capas->addWidget(SBActualizar);
    resize(460, 320);
    connect(SBActualizar, &QPushButton::clicked, this, &TFrActQv40::SBActualizarClick);
    // By default a successful flow ends the process with exit code 0; SBActualizarClick calls this
    // only when no exception escaped.
    Terminar = [] { std::exit(0); };
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFrActQv40::~TFrActQv40() = default;

QString TFrActQv40::ProgramaIndicado(const QStringList &argumentos)
{
    const QLatin1String marca(TConstantes::kArgumentoPrograma);
    // The first argument that starts with the marker and has something after it wins; the rest is
    // made absolute against the current directory. The bare marker is ignored, and with no match
    // the result is empty.
    for (const QString &a : argumentos) {
        if (a.startsWith(marca) && a.size() > marca.size())
            return QFileInfo(a.mid(marca.size())).absoluteFilePath();
    }
    return QString();
}

TFrActQv40::Modo TFrActQv40::ModoPara(const QString &carpetaPrograma, const QStringList &argumentos)
{
    // Told by the main program, the mode never depends on where this file happens to lie.
    if (!ProgramaIndicado(argumentos).isEmpty())
        return ModoZev;
    // Otherwise the main program's file in the program folder selects ModoZev; failing that, no
    // arguments means ModoGestion and any argument at all means ModoTransp.
    if (QFileInfo::exists(conBarra(carpetaPrograma) + QLatin1String(kProgramaZev)))
        return ModoZev;
    return argumentos.isEmpty() ? ModoGestion : ModoTransp;
}

// ---- paths ----

QString TFrActQv40::CarpetaIniActualizador() const
{
    const QString config = raiz(m_entorno.raizConfiguracion, QStandardPaths::GenericConfigLocation);
    switch (m_modo) {
    case ModoGestion: return config + QStringLiteral("QV40/");
    case ModoZev: return config + QStringLiteral("QV40Zev/");   // the main program's own settings
    // ModoTransp has no ini folder of its own, so both this and FicheroIniActualizador give an
    // empty string for it.
    case ModoTransp: break;
    }
    return QString();
}

QString TFrActQv40::FicheroIniActualizador() const
{
    switch (m_modo) {
    case ModoGestion: return CarpetaIniActualizador() + QStringLiteral("QV40.ini");
    case ModoZev: return CarpetaIniActualizador() + QStringLiteral("QV40Zev.ini");
    case ModoTransp: break;
    }
    return QString();
}

QString TFrActQv40::ficheroAjustes() const
{
    const QString ini = FicheroIniActualizador();
    if (!ini.isEmpty())
        return ini;
    // Only ModoTransp reaches this fallback to the shared settings file under the configuration
    // root.
    return raiz(m_entorno.raizConfiguracion, QStandardPaths::GenericConfigLocation) + QStringLiteral("Kalvex/Kalvex.ini");
}

QString TFrActQv40::ficheroSecretos() const
{
    const QFileInfo ini(ficheroAjustes());
    // The secrets sit beside the settings with the extension ".claves": ".../QV40/QV40.ini" gives
    // ".../QV40/QV40.claves".
    return ini.absoluteDir().filePath(ini.completeBaseName() + QStringLiteral(".claves"));
}

QString TFrActQv40::RutaProgramaPrincipal() const
{
    // A program named by the caller's argument beats the program folder plus the mode's file name.
    if (!m_programa.isEmpty())
        return m_programa;
    return m_entorno.carpetaPrograma + QLatin1String(m_modo == ModoZev ? kProgramaZev : kProgramaGestion);
}

QString TFrActQv40::RutaTransp() const
{
    return m_entorno.carpetaPrograma + QLatin1String(kProgramaTransp);
}

QString TFrActQv40::RutaVersionXML() const
{
    // A downloaded file: the user's data folder, never the program folder, which may be read-only.
    static const char *const kCarpetas[] = {"QV40/", "Kalvex/", "QV40Zev/"};
    // Indexed by the mode's numeric value like the titles, so this order must follow Modo as well.
    return raiz(m_entorno.raizDatos, QStandardPaths::GenericDataLocation) + QLatin1String(kCarpetas[m_modo]) + kFicheroVersion;
}

QString TFrActQv40::programaDelModo() const
{
    return m_modo == ModoTransp ? RutaTransp() : RutaProgramaPrincipal();
}

CurlTransfer::Account TFrActQv40::cuenta() const
{
    // Built afresh on each call, rereading the files: mode defaults first, then the host and user
    // from the settings, the password from the secrets file, and last whatever
    // LeeSeguridadDescargas reads from the same settings file.
    CurlTransfer::Account c;
    c.host = QLatin1String(kServidorPorDefecto);
    c.folder = m_modo == ModoTransp ? QStringLiteral("docs/") : m_modo == ModoZev ? QStringLiteral("licencias/Zev")
                                                                                  : QStringLiteral("licencias/");
    c.user = m_modo == ModoTransp ? QStringLiteral("ofic_operador07") : QStringLiteral("remotequill");
    c.password = m_modo == ModoTransp ? QStringLiteral("Valdemo582") : QStringLiteral("zx5831");
    const IniFile ini(ficheroAjustes());
    c.host = ini.ReadString(kSeccionConfig, QStringLiteral("ServidorDescargas"), c.host);
    c.user = ini.ReadString(kSeccionConfig, QStringLiteral("UsuarioActualizacion"), c.user);
    c.password = SecretStore(ficheroSecretos()).Value(QStringLiteral("ClaveActualizacion"), c.password);
    TUtilFicheros::LeeSeguridadDescargas(ficheroAjustes(), c);
    return c;
}

QString TFrActQv40::clavePublica() const
{
    // Never from the user's settings: whoever can write them could have any program installed.
    return ClaveDescargas::deConfianza();
}

const ListaFirmada &TFrActQv40::lista(const QString &para)
{
    // Only the first call after a reset downloads; later calls return the cached list whatever
    // `para` is, so `para` matters only on that first call.
    if (!m_lista)
        m_lista = ListaFirmada::descarga(cuenta(), clavePublica(), para);
    return *m_lista;
}

// ---- flow ----

void TFrActQv40::log(const QString &linea)
{
    MEstado->appendPlainText(linea);
    // Repaints the log during the blocking flow while keeping clicks and keys queued, so the
    // handler cannot be entered again mid-update.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrActQv40::arranca(const QString &programa, const QStringList &argumentos)
{
    if (!m_entorno.launcher->start(programa, argumentos, QString()))
        throw std::runtime_error(
            TraduceMensajeFmt(QStringLiteral("RSE_ACT_NO_ARRANCA"), {QDir::toNativeSeparators(programa)}).toStdString());
}

void TFrActQv40::SBActualizarClick()
{
    // The button is re-enabled only on failure; on success Terminar runs (by default ending the
    // process), so it stays disabled.
    SBActualizar->setEnabled(false);
    try {
        if (m_modo == ModoTransp)
            ActualizarTransp();
        else
            ActualizarGestion();
    } catch (...) {
        SBActualizar->setEnabled(true);
        DialogService::showException(std::current_exception());
        return;
    }
    if (Terminar)
        Terminar();
}

void TFrActQv40::CerrarAplicacion(const QString &titulo)
{
    // Nothing happens when no window with that title runs; otherwise it is asked to close, waiting
    // up to esperaCierreMs.
    if (!CloseRequest::running(titulo))
        return;
    log(TraduceMensajeFmt(QStringLiteral("MSG_ACT_CERRANDO"), {titulo}));
    // Its file is never replaced while it runs.
    if (CloseRequest::ask(titulo, m_entorno.esperaCierreMs) == CloseRequest::Result::StillRunning)
        throw std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_ACT_NO_CIERRA"), {titulo}).toStdString());
}

void TFrActQv40::ActualizarGestion()
{
    // Which windows are closed depends on the mode; the strings are window titles, not file names.
    if (m_modo == ModoGestion) {
        CerrarAplicacion(QStringLiteral("Gestión Arvelo"));
        CerrarAplicacion(QStringLiteral("QV 5.0 XE6"));
    } else {
        CerrarAplicacion(QStringLiteral("QV 4.0"));
    }
    log(TraduceMensaje(QStringLiteral("MSG_ACT_COMPROBANDO")));
    // Ends true only when a newer version exists and its download returned; DescargarPrograma
    // either returns true or throws.
    bool actualizado = HayNuevaVersion();
    if (actualizado) {
        log(TraduceMensaje(QStringLiteral("MSG_ACT_DESCARGANDO")));
        actualizado = DescargarPrograma();
    }
    log(TraduceMensaje(QStringLiteral("MSG_ACT_TERMINADO")));
    if (!actualizado)
        DialogService::instance().messageBox(QStringLiteral("Atención"), TraduceMensaje(QStringLiteral("MSG_ACT_NO_REQUIERE")),
                                             MsgBox::Ok | MsgBox::IconInformation);

    // Reading the ini never writes it: a missing key is asked for, then written.
    IniFile ini(FicheroIniActualizador());
    // A missing or blank MASTER is asked once (default Yes, since 1 is the first button) and
    // stored as "S" or "N", creating the ini folder first. This flow runs only in the modes that
    // have an ini file, so the path is never empty.
    if (ini.ReadString(kSeccionAcceso, kClaveMaster).trimmed().isEmpty()) {
        const bool maestro = PreguntaSiNo(TraduceMensaje(QStringLiteral("MSG_ACT_PUESTO_MAESTRO")), 1);
        QDir().mkpath(QFileInfo(ini.FileName()).absolutePath());
        if (!ini.WriteString(kSeccionAcceso, kClaveMaster, maestro ? QStringLiteral("S") : QStringLiteral("N")))
            throw std::runtime_error(ini.ErrorString().toStdString());
    }
    // Reload so the read below sees the value just written.
    ini.Reload();
    const bool maestro = ini.ReadString(kSeccionAcceso, kClaveMaster).trimmed() == QLatin1String("S");
    // /ACT_DB is passed only when this is the master workstation and a new program was actually
    // downloaded.
    arranca(RutaProgramaPrincipal(), maestro && actualizado ? QStringList{kActDB} : QStringList());
}

void TFrActQv40::ActualizarTransp()
{
    // The sibling program is started whatever happened, the error shown after.
    std::exception_ptr error;
    // A failure is held, not thrown, so the program is started anyway; rethrowing afterwards makes
    // SBActualizarClick show it and skip Terminar.
    try {
        CerrarAplicacion(QStringLiteral("Brezal Transparencia"));
        if (HayNuevaVersion()) {
            log(TraduceMensaje(QStringLiteral("MSG_ACT_DESCARGANDO")));
            DescargarPrograma();
        }
        log(TraduceMensaje(QStringLiteral("MSG_ACT_TERMINADO")));
    } catch (...) {
        error = std::current_exception();
    }
    arranca(RutaTransp(), {});
    if (error)
        std::rethrow_exception(error);
}

bool TFrActQv40::HayNuevaVersion()
{
    const CurlTransfer::Account c = cuenta();
    const QString ruta = RutaVersionXML();
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    // The list of this flow is fetched afresh, and the version file is what it says.
    m_lista.reset();
    const QString sha256 = lista(kFicheroVersion).sha256De(kFicheroVersion);
    // version.xml goes to the user's data folder, checked against the list's digest and limited to
    // kMaxVersionXml bytes; the previous copy is kept as version.old.
    DescargarFTP(c.host, c.folder, ruta, c.password, c.user, sha256, kMaxVersionXml);

    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_ACT_VERSION_XML"), {f.errorString()}).toStdString());
    // Reading at most one byte past the limit means an oversized file still reaches the size check
    // with more than the limit.
    const QByteArray xml = f.read(kMaxVersionXml + 1);
    QString error;
    const BoundedXml::Limits limites{kMaxVersionXml, 16};
    QDomDocument doc;
    if (!BoundedXml::check(xml, limites, &error) || !doc.setContent(xml, &error))
        throw std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_ACT_VERSION_XML"), {error}).toStdString());
    // Only the path root, then its first child element, then appVersion is read; an appVersion
    // anywhere else is not found.
    const QDomElement version = doc.documentElement().firstChildElement().firstChildElement(QStringLiteral("appVersion"));
    const QString remota = version.text().trimmed();
    if (version.isNull() || remota.isEmpty())
        throw std::runtime_error(
            TraduceMensajeFmt(QStringLiteral("RSE_ACT_VERSION_XML"), {QStringLiteral("appVersion")}).toStdString());
    // The remote text is parsed before the local version is read, so a malformed appVersion throws
    // before anything is logged about versions.
    const qint64 numeroRemoto = VersionANumero(remota);

    int a = 0, b = 0, r = 0, d = 0;
    // A program without its version (or missing) counts as older than any published one.
    const bool conVersion = VersionFichero(programaDelModo(), a, b, r, d);
    const QString local = QStringLiteral("%1.%2.%3.%4 ").arg(a).arg(b).arg(r).arg(d);
    log(TraduceMensajeFmt(QStringLiteral("MSG_ACT_VERSION_ACTUAL"), {local}));
    log(TraduceMensajeFmt(QStringLiteral("MSG_ACT_VERSION_DISPONIBLE"), {remota}));
    return !conVersion || VersionANumero(local) < numeroRemoto;
}

void TFrActQv40::DescargarFTP(const QString &host, const QString &carpeta, const QString &rutaLocal, const QString &clave,
                              const QString &usuario, const QString &sha256, qint64 maxBytes)
{
    // Each transfer starts from the busy bar, whatever an earlier download left on it.
    Barra->setRange(0, 0);
    Barra->setValue(0);
    CurlTransfer::Options opciones;
    opciones.expectedSha256 = sha256;
    opciones.backupPath = rutaOld(rutaLocal);
    opciones.maxBytes = maxBytes;
    opciones.lowSpeedSeconds = m_entorno.segundosSinAvance;
    // The bar follows the transfer a few times a second: more would cost the download itself.
    QElapsedTimer reloj;
    reloj.start();
    // Updates happen at most every 100 ms, plus the final call when the received bytes reach the
    // total; the bar counts KiB, so 5,242,880 bytes gives a maximum of 5120. A total of 0 leaves
    // the range busy, and returning true always lets the transfer continue.
    opciones.progress = [this, &reloj](qint64 recibido, qint64 total) {
        if (reloj.elapsed() < 100 && recibido < total)
            return true;
        reloj.restart();
        if (total > 0 && Barra->maximum() != int(total / 1024))
            Barra->setRange(0, int(total / 1024));
        Barra->setValue(int(recibido / 1024));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    // Starting from cuenta keeps any fields LeeSeguridadDescargas set; only the four given ones
    // are replaced.
    CurlTransfer::Account cuentaFtp = cuenta();
    cuentaFtp.host = host;
    cuentaFtp.folder = carpeta;
    cuentaFtp.user = usuario;
    cuentaFtp.password = clave;
    // The remote file name is the local one, so the server folder must hold files named exactly
    // like the installed program and version.xml.
    CurlTransfer::download(cuentaFtp, QFileInfo(rutaLocal).fileName(), rutaLocal, opciones);
    LEstado->clear();
}

bool TFrActQv40::DescargarPrograma()
{
    const CurlTransfer::Account c = cuenta();
    const QString ruta = programaDelModo();
    const QString nombre = QFileInfo(ruta).fileName();
    // A folder this user cannot write (an installed program) is said before anything is fetched.
    const QString carpeta = QFileInfo(ruta).absolutePath();
    // Checked before the download, so a read-only install fails without fetching the file.
    if (!QFileInfo(carpeta).isWritable())
        throw NetError(NetError::Kind::LocalFile, TraduceMensajeFmt(QStringLiteral("RSE_ACT_CARPETA_SOLO_LECTURA"),
                                                                    {QDir::toNativeSeparators(carpeta)}));
    // No size limit is passed here, so the parameter's default from the declaration applies.
    DescargarFTP(c.host, c.folder, ruta, c.password, c.user, lista(nombre).sha256De(nombre));
    // The owner gets read, write and execute; group and others get read and execute, so the
    // downloaded file can be run.
    QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    return true;
}

bool TFrActQv40::PreguntaSiNo(const QString &texto, int botonDefecto)
{
    int flags = MsgBox::YesNo | MsgBox::IconQuestion;
    // Buttons 2 to 4 make the second button (No) the default; any other value leaves the first
    // (Yes).
    if (botonDefecto == 2 || botonDefecto == 3 || botonDefecto == 4)
        flags |= MsgBox::DefButton2;
    return DialogService::instance().messageBox(QStringLiteral("Atención"), texto, flags) == MsgBox::IdYes;
}

// ---- versions ----

qint64 TFrActQv40::VersionANumero(const QString &texto)
{
    QString t = texto.trimmed();
    // The main program writes its own version with a leading "V".
    if (t.startsWith(u'V') || t.startsWith(u'v'))
        t = t.mid(1);
    const QStringList campos = t.split(u'.');
    if (campos.size() != 4)
        throw std::invalid_argument(TraduceMensajeFmt(QStringLiteral("RSE_ACT_VERSION_NO_VALIDA"), {texto}).toStdString());
    const qint64 a = entero(campos[0], texto), b = entero(campos[1], texto), c = entero(campos[2], texto);
    qint64 d = entero(campos[3], texto);
    if (d < 10)
        d *= 10;
    return a * 10000 + b * 1000 + c * 100 + d;
}

bool TFrActQv40::VersionFichero(const QString &fichero, int &mayor, int &menor, int &revision, int &compilacion)
{
    mayor = menor = revision = compilacion = 0;
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0)
        return false;
    // The whole file is mapped; the mapping is released when the QFile is destroyed on return.
    const uchar *mapa = f.map(0, f.size());
    if (!mapa)
        return false;
    const QByteArrayView contenido(reinterpret_cast<const char *>(mapa), f.size());
    // Built from pieces so that this program's own file carries no mark.
    const QByteArray marca = QByteArray("QVFILE") + QByteArray("VERSION=");
    // Each occurrence of the mark is tried in turn, the search resuming one byte after it, so a
    // mark followed by an invalid value does not hide a later valid one.
    for (qsizetype desde = 0;;) {
        const qsizetype i = contenido.indexOf(marca, desde);
        if (i < 0)
            return false;
        desde = i + 1;
        // At most 32 bytes after the mark are taken, fewer near the end of the file, so the search
        // never reads past the mapping.
        const QByteArrayView resto = contenido.sliced(i + marca.size(), qMin<qsizetype>(32, contenido.size() - i - marca.size()));
        const qsizetype fin = resto.indexOf('\0');
        if (fin <= 0)
            continue;
        const QList<QByteArray> n = resto.first(fin).toByteArray().split('.');
        if (n.size() != 4)
            continue;
        int v[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            v[k] = n[k].toInt(&ok);
            // Each field must be an unsigned decimal from 0 to 65535 with no sign; a field that
            // fails rejects this occurrence only.
            ok = ok && v[k] >= 0 && v[k] <= 65535 && !n[k].isEmpty() && n[k].front() != '+' && n[k].front() != '-';
        }
        if (!ok)
            continue;
        mayor = v[0], menor = v[1], revision = v[2], compilacion = v[3];
        return true;
    }
}
