// The updater against a local FTP server: versions, modes, the master question, the install
// checked against the vendor's signed list with one ".old", and what stays untouched when the
// server, the list, the transfer, the version file, the program folder or the running program say no.
#include "core/ILauncher.h"
#include "core/TIdioma.h"
#include "core/QProcessLauncher.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/CloseRequest.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/ClaveProveedor.h"
#include "support/FreePort.h"
#include "support/FtpServer.h"
#include "support/ProcesoHijo.h"
#include "support/TempDir.h"
#include "support/TinyDisk.h"
#include "updater/TFrActQv40.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QThread>
#include <functional>
#include <sys/stat.h>

namespace {

const QString kUsuario = QStringLiteral("remotequill");
const QString kClave = QStringLiteral("zx5831");

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(bytes);
}

// The stand-in program with a version built in ("" for none).
QByteArray programa(const QString &version, const QByteArray &relleno = QByteArray())
{
    QByteArray b = leer(QStringLiteral(QV_PROGRAMA_FICTICIO));
    b += relleno;
    if (!version.isEmpty())
        b += QByteArray("QVFILEVERSION=") + version.toLatin1() + '\0';
    return b;
}

QByteArray versionXml(const QString &version)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Versiones><version id=\"QV40Castelar\">"
                          "<appVersion>%1</appVersion><appFecha>01/06/2026</appFecha></version></Versiones>")
        .arg(version)
        .toUtf8();
}

class Lanzador : public ILauncher
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &) override
    {
        llamadas << QFileInfo(program).fileName() + u'|' + arguments.join(u' ');
        return true;
    }
    QStringList llamadas;
};

class KalvexTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        // The close requests of this test stay in its own folder.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        carpeta = tmp.filePath(QStringLiteral("programa/"));
        ftp = tmp.filePath(QStringLiteral("ftp/"));
        QDir().mkpath(carpeta);
        QDir().mkpath(ftp + QStringLiteral("licencias/Zev"));
        QDir().mkpath(ftp + QStringLiteral("docs"));
        ASSERT_TRUE(servidor.start(ftp, kUsuario, kClave)) << servidor.error().toStdString();
        ini = tmp.filePath(QStringLiteral("config/QV40Zev/QV40Zev.ini"));
        QDir().mkpath(QFileInfo(ini).absolutePath());
        IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"), servidor.host());
        admin = std::make_unique<qvtest::ClaveAdministrador>(tmp.filePath(QStringLiteral("etc")), vendedor.publica());
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(u'|').toStdString();
    }

    std::unique_ptr<TFrActQv40> ventana(const QStringList &argumentos = {}, ILauncher *l = nullptr)
    {
        TFrActQv40::Entorno e = entorno();
        if (l)
            e.launcher = l;
        return ventana(argumentos, e);
    }
    std::unique_ptr<TFrActQv40> ventana(const QStringList &argumentos, const TFrActQv40::Entorno &e)
    {
        auto v = std::make_unique<TFrActQv40>(argumentos, e);
        v->Terminar = [this] { ++terminado; };
        return v;
    }
    // This test's folders and launcher.
    TFrActQv40::Entorno entorno()
    {
        TFrActQv40::Entorno e;
        e.carpetaPrograma = carpeta;
        e.raizConfiguracion = tmp.filePath(QStringLiteral("config"));
        e.raizDatos = tmp.filePath(QStringLiteral("datos"));
        e.launcher = &lanzador;
        e.esperaCierreMs = 3000;
        return e;
    }
    // What the vendor publishes for the main program: version file and program, the folder's
    // digest list signed again.
    void publica(const QString &version, const QByteArray &prog)
    {
        const QString dir = ftp + QStringLiteral("licencias/Zev/");
        escribir(dir + QStringLiteral("version.xml"), versionXml(version));
        escribir(dir + QLatin1String(TFrActQv40::kProgramaZev), prog);
        vendedor.firma(dir);
    }
    QString zev() const { return ftp + QStringLiteral("licencias/Zev/"); }
    QString local() const { return carpeta + QLatin1String(TFrActQv40::kProgramaZev); }
    QString old() const { return carpeta + QStringLiteral("Qv40ZevTPV.old"); }
    QString master() const { return IniFile(ini).ReadString(QStringLiteral("ACCESO"), QStringLiteral("MASTER")); }
    QString log(TFrActQv40 &v) const { return v.MEstado->toPlainText(); }

    ScopedScriptedDialogs dialogos;
    qvtest::ClaveProveedor vendedor;
    std::unique_ptr<qvtest::ClaveAdministrador> admin;
    qvtest::FtpServer servidor;
    Lanzador lanzador;
    QString carpeta, ftp, ini;
    int terminado = 0;
};

} // namespace

TEST(KalvexVersiones, NumberOfAVersionKeepsThePublishedWeights)
{
    // Fields of 32 bits never overflow the number: 214749.0.0.0 is newer than any 4.x.
    const std::pair<const char *, qint64> buenos[] = {
        {"4.0.1.5", 40150}, {"4.0.1.12", 40112}, {"4.0.1.50", 40150}, {"4.1.0.0", 41000}, {"4.0.10.0", 41000},
        {"V4.0.1.12", 40112}, {"1.3.1.1", 13110}, {"4.0.1.12 ", 40112}, {"214749.0.0.0", 2147490000},
        {"2147483647.2147483647.2147483647.2147483647", 2147483647LL * 11100 + 2147483647}};
    for (const auto &[texto, numero] : buenos)
        EXPECT_EQ(TFrActQv40::VersionANumero(QString::fromLatin1(texto)), numero) << texto;
    for (const char *malo : {"", "4.0.1", "4.0.1.5.6", "a.b.c.d", "4.0.1.x", "4.-1.0.0", "VV4.0.1.1", "2147483648.0.0.0"})
        EXPECT_THROW(TFrActQv40::VersionANumero(QString::fromLatin1(malo)), std::invalid_argument) << malo;
}

TEST(KalvexVersiones, TheBuildPutsItsVersionInTheProgramFile)
{
    int a = -1, b = -1, c = -1, d = -1;
    ASSERT_TRUE(TFrActQv40::VersionFichero(QStringLiteral(QV_PROGRAMA_PRINCIPAL), a, b, c, d));
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d), QStringLiteral(QV_VERSION_FICHERO_ESPERADA));
    // The stand-in has none of its own; a mark that is not four numbers does not count.
    EXPECT_FALSE(TFrActQv40::VersionFichero(QStringLiteral(QV_PROGRAMA_FICTICIO), a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0);
    EXPECT_FALSE(TFrActQv40::VersionFichero(QStringLiteral("/no/existe"), a, b, c, d));
}

TEST_F(KalvexTest, ModeComesFromWhatLiesBesideTheUpdater)
{
    EXPECT_EQ(TFrActQv40::ModoPara(carpeta, {}), TFrActQv40::ModoGestion);
    EXPECT_EQ(TFrActQv40::ModoPara(carpeta, {QStringLiteral("x")}), TFrActQv40::ModoTransp);
    escribir(local(), programa(QStringLiteral("4.0.1.1")));
    EXPECT_EQ(TFrActQv40::ModoPara(carpeta, {QStringLiteral("x")}), TFrActQv40::ModoZev);
    auto v = ventana({QStringLiteral("x")});
    EXPECT_EQ(v->modo(), TFrActQv40::ModoZev);
    EXPECT_EQ(v->FicheroIniActualizador(), ini);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Actualización Gestión Brezal"));
}

TEST_F(KalvexTest, NewerVersionIsInstalledCheckedAndStartedWithActDbOnTheMaster)
{
    // 4.0.1.12 counts as older than 4.0.1.5.
    const QByteArray viejo = programa(QStringLiteral("4.0.1.12"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.1.5"), "nuevo");
    escribir(local(), viejo);
    publica(QStringLiteral("4.0.1.5"), nuevo);
    auto v = ventana();
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("MAESTRO"));
    v->SBActualizarClick();
    EXPECT_EQ(terminado, 1);
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_EQ(leer(old()), viejo);
    EXPECT_TRUE(QFileInfo(local()).isExecutable());
    EXPECT_EQ(master(), QStringLiteral("S"));
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|/ACT_DB")});
    for (const char *linea : {"Comprobando versiones", "Versión actual: 4.0.1.12 ", "Última versión disponible: 4.0.1.5",
                              "Descargando última versión", "Proceso terminado"})
        EXPECT_TRUE(log(*v).contains(QString::fromUtf8(linea))) << linea << "\n" << log(*v).toStdString();
    // No partial or temporary file is left beside the program.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), (QStringList{QStringLiteral("Qv40ZevTPV"), QStringLiteral("Qv40ZevTPV.old")}));

    // A second update keeps one ".old": the previous program, the older one gone.
    const QByteArray tercero = programa(QStringLiteral("4.0.2.0"), "tercero");
    publica(QStringLiteral("4.0.2.0"), tercero);
    lanzador.llamadas.clear();
    ventana()->SBActualizarClick();
    EXPECT_EQ(leer(local()), tercero);
    EXPECT_EQ(leer(old()), nuevo);
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|/ACT_DB")});   // "S" kept, not asked again
}

// The key comes from the program or the machine's administrator, never from the user's settings:
// another key written there neither lets its own signature in nor keeps the vendor's out.
TEST_F(KalvexTest, AKeyInTheUsersSettingsIsIgnored)
{
    const qvtest::ClaveProveedor intruso;
    IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ClavePublicaDescargas"), intruso.publica());
    IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("N"));
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    escribir(local(), viejo);
    publica(QStringLiteral("4.0.2.0"), nuevo);
    ventana()->SBActualizarClick();
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|")});

    // A replacement key the administrator's file cannot vouch for stops everything, said plainly.
    lanzador.llamadas.clear();
    publica(QStringLiteral("4.0.3.0"), programa(QStringLiteral("4.0.3.0"), "tercero"));
    ASSERT_EQ(::chmod(QFile::encodeName(admin->ruta()).constData(), 0666), 0);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se confía en el fichero de clave del proveedor %1: otros usuarios "
                                                     "pueden modificarlo (permisos 0666). No se descarga nada.")
                                          .arg(admin->ruta()));
    ventana()->SBActualizarClick();
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_TRUE(lanzador.llamadas.isEmpty());
}

TEST_F(KalvexTest, MasterAnswerDecidesActDbAndIsAskedOnlyWhileEmpty)
{
    struct Caso {
        const char *nombre;
        QString publicada;   // local is 4.0.1.5
        QString guardado;    // MASTER before
        int respuesta;       // 0: no question expected
        QString despues;
        QString llamada;
    };
    const Caso casos[] = {
        {"equal versions, master", QStringLiteral("4.0.1.5"), QStringLiteral("S"), 0, QStringLiteral("S"), QStringLiteral("Qv40ZevTPV|")},
        {"equal versions, asked", QStringLiteral("4.0.1.5"), QString(), MsgBox::IdYes, QStringLiteral("S"), QStringLiteral("Qv40ZevTPV|")},
        {"newer, stored N", QStringLiteral("4.0.2.0"), QStringLiteral("N"), 0, QStringLiteral("N"), QStringLiteral("Qv40ZevTPV|")},
        {"newer, answered No", QStringLiteral("4.0.2.0"), QString(), MsgBox::IdNo, QStringLiteral("N"), QStringLiteral("Qv40ZevTPV|")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        escribir(local(), programa(QStringLiteral("4.0.1.5")));
        publica(c.publicada, programa(c.publicada, "x"));
        IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), c.guardado);
        const bool igual = c.publicada == QLatin1String("4.0.1.5");
        if (igual)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No require actualización"));
        if (c.respuesta)
            dialogos->answerBox(c.respuesta, QStringLiteral("MAESTRO"));
        lanzador.llamadas.clear();
        auto v = ventana();
        v->SBActualizarClick();
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_EQ(master(), c.despues);
        EXPECT_EQ(lanzador.llamadas, QStringList{c.llamada});
        EXPECT_EQ(log(*v).contains(QStringLiteral("Descargando")), !igual);
    }
}

TEST_F(KalvexTest, NothingIsReplacedOrStartedWhenTheServerListOrVersionFileSayNo)
{
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    const qvtest::ClaveProveedor otro;
    const QString noFirmada = QStringLiteral("no lleva una firma válida del proveedor");
    struct Caso {
        const char *nombre;
        std::function<void()> prepara;
        QString error;
    };
    const Caso casos[] = {
        {"program altered after signing",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(zev() + QLatin1String(TFrActQv40::kProgramaZev), nuevo + "troyano");
         },
         QStringLiteral("El fichero descargado Qv40ZevTPV no coincide con su suma SHA-256 publicada")},
        {"version file altered after signing",
         [&] {
             publica(QStringLiteral("4.0.1.0"), nuevo);
             escribir(zev() + QStringLiteral("version.xml"), versionXml(QStringLiteral("4.0.2.0")));
         },
         QStringLiteral("El fichero descargado version.xml no coincide con su suma SHA-256 publicada")},
        {"list altered after signing",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             QFile f(zev() + QStringLiteral("SHA256SUMS"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray t = f.readAll();
             t.replace(QCryptographicHash::hash(nuevo, QCryptographicHash::Sha256).toHex(),
                       QCryptographicHash::hash("troyano", QCryptographicHash::Sha256).toHex());
             f.seek(0);
             f.write(t);
             escribir(zev() + QLatin1String(TFrActQv40::kProgramaZev), "troyano");
         },
         noFirmada},
        {"list signed with another key",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             otro.firma(zev());
         },
         noFirmada},
        {"no signature",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             QFile::remove(zev() + QStringLiteral("SHA256SUMS.sig"));
         },
         QStringLiteral("no publica la firma (SHA256SUMS.sig) de la lista de sumas de la carpeta licencias/Zev")},
        {"no list",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             QFile::remove(zev() + QStringLiteral("SHA256SUMS"));
         },
         QStringLiteral("no publica la lista firmada de sumas SHA-256 (SHA256SUMS)")},
        // The user's settings never name the key: one set there signs nothing for this updater.
        {"list signed with the key set in the user's settings",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             otro.firma(zev());
             IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ClavePublicaDescargas"), otro.publica());
         },
         noFirmada},
        {"malformed version file",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(zev() + QStringLiteral("version.xml"), "<Versiones><version><appVersion>4.0");
             vendedor.firma(zev());
         },
         QStringLiteral("El fichero de versiones publicado no es válido")},
        {"version file with a DTD",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(zev() + QStringLiteral("version.xml"),
                      "<!DOCTYPE x [<!ENTITY a \"4.0.2.0\">]><Versiones><version><appVersion>&a;</appVersion></version></Versiones>");
             vendedor.firma(zev());
         },
         QStringLiteral("El fichero de versiones publicado no es válido")},
        {"oversized version file",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(zev() + QStringLiteral("version.xml"), QByteArray(1024 * 1024, ' ') + versionXml(QStringLiteral("4.0.2.0")));
             vendedor.firma(zev());
         },
         QStringLiteral("El fichero version.xml del servidor %1 supera el tamaño máximo admitido (64 KB)").arg(servidor.host())},
        {"bad published version", [&] { publica(QStringLiteral("cuatro"), nuevo); }, QStringLiteral("La versión \"cuatro\" no es válida")},
        {"no program on the server",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             QFile::remove(zev() + QLatin1String(TFrActQv40::kProgramaZev));
             vendedor.firma(zev());
         },
         QStringLiteral("El fichero Qv40ZevTPV no figura en la lista firmada de sumas de la carpeta licencias/Zev")},
        {"no server",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"),
                                      QStringLiteral("127.0.0.1:%1").arg(qvtest::freePort()));
         },
         QStringLiteral("No se ha podido conectar con el servidor 127.0.0.1:")},
        {"wrong account password",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("UsuarioActualizacion"), QStringLiteral("otro"));
         },
         QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(old());
        escribir(local(), viejo);
        IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"), servidor.host());
        IniFile(ini).DeleteKey(QStringLiteral("CONFIG"), QStringLiteral("UsuarioActualizacion"));
        IniFile(ini).DeleteKey(QStringLiteral("CONFIG"), QStringLiteral("ClavePublicaDescargas"));
        c.prepara();
        dialogos->answerBox(MsgBox::IdOk, c.error);
        lanzador.llamadas.clear();
        terminado = 0;
        auto v = ventana();
        v->SBActualizarClick();
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_EQ(leer(local()), viejo);
        EXPECT_FALSE(QFile::exists(old()));
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), QStringList{QStringLiteral("Qv40ZevTPV")});
        EXPECT_TRUE(lanzador.llamadas.isEmpty());
        EXPECT_EQ(terminado, 0);
        EXPECT_TRUE(v->SBActualizar->isEnabled());   // the window stays for another try
        EXPECT_FALSE(log(*v).contains(kClave));
        // Nothing but the small, checked version file reaches the user's data folder.
        const QFileInfo version(tmp.filePath(QStringLiteral("datos/QV40Zev/version.xml")));
        EXPECT_LE(version.size(), TFrActQv40::kMaxVersionXml);
    }
}

TEST_F(KalvexTest, FullDiskLeavesTheOldProgramAndNoPartialFile)
{
    // The program folder has room for the old program only.
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    qvtest::TinyDisk disco(tmp.filePath(QStringLiteral("lleno")), int(viejo.size() / 1024) + 256);
    QVTEST_NEED_TINY_DISK(disco);
    carpeta = disco.folder() + u'/';
    escribir(local(), viejo);
    disco.fill();
    publica(QStringLiteral("4.0.2.0"), programa(QStringLiteral("4.0.2.0"), "nuevo"));
    dialogos->answerBox(MsgBox::IdOk);
    auto v = ventana();
    v->SBActualizarClick();
    EXPECT_EQ(leer(local()), viejo);
    EXPECT_EQ(disco.entries(), QStringList{QStringLiteral("Qv40ZevTPV")});
    EXPECT_TRUE(lanzador.llamadas.isEmpty());
    EXPECT_EQ(terminado, 0);
}

// A transfer cut, stalled or trickling ends with its own message and leaves the program as it was.
TEST_F(KalvexTest, CutOrStalledTransfersLeaveTheProgramUntouched)
{
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), QByteArray(256 * 1024, 'n'));
    publica(QStringLiteral("4.0.2.0"), nuevo);
    const QString prog = QLatin1String(TFrActQv40::kProgramaZev);
    const struct
    {
        const char *nombre;
        QMap<QString, int> cortados, lentos;
        QString error;
    } casos[] = {
        {"program cut", {{prog, 100 * 1024}}, {}, QStringLiteral("La descarga de Qv40ZevTPV desde el servidor %1 se ha cortado antes de terminar.")},
        {"program stalls", {}, {{prog, 0}}, QStringLiteral("La descarga de Qv40ZevTPV desde el servidor %1 se ha detenido")},
        {"version file at 2 bytes a second", {}, {{QStringLiteral("version.xml"), 2}},
         QStringLiteral("La descarga de version.xml desde el servidor %1 se ha detenido: menos de 1024 bytes por segundo durante 2 segundos.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        qvtest::FtpServer::Options o;
        o.cut = c.cortados;
        o.slow = c.lentos;
        servidor.stop();
        ASSERT_TRUE(servidor.start(ftp, kUsuario, kClave, o)) << servidor.error().toStdString();
        IniFile(ini).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"), servidor.host());
        escribir(local(), viejo);
        QFile::remove(old());
        dialogos->answerBox(MsgBox::IdOk, c.error.arg(servidor.host()));
        lanzador.llamadas.clear();
        TFrActQv40::Entorno e = entorno();
        e.segundosSinAvance = 2;
        ventana({}, e)->SBActualizarClick();
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_EQ(leer(local()), viejo);
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), QStringList{prog});
        EXPECT_TRUE(lanzador.llamadas.isEmpty());
        EXPECT_EQ(terminado, 0);
    }
}

// An installed program whose folder this user cannot write: said plainly, nothing changed.
TEST_F(KalvexTest, ReadOnlyProgramFolderIsSaidAndLeftUntouched)
{
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    qvtest::TinyDisk disco(tmp.filePath(QStringLiteral("instalado")), int(viejo.size() / 1024) + 256);
    QVTEST_NEED_TINY_DISK(disco);
    carpeta = disco.folder() + u'/';
    escribir(local(), viejo);
    ASSERT_TRUE(disco.readOnly());
    publica(QStringLiteral("4.0.2.0"), programa(QStringLiteral("4.0.2.0"), "nuevo"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se puede escribir en la carpeta del programa %1: la versión nueva no se "
                                                     "ha instalado y el programa instalado no ha cambiado.")
                                          .arg(disco.folder()));
    auto v = ventana();
    v->SBActualizarClick();
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_EQ(leer(local()), viejo);
    EXPECT_EQ(disco.entries(), QStringList{QStringLiteral("Qv40ZevTPV")});
    EXPECT_TRUE(lanzador.llamadas.isEmpty());
    EXPECT_EQ(terminado, 0);
}

// Saved in the user's data folder (the program folder was read-only when it was fetched), the
// updater updates the program it is told about, not the older edition its folder suggests.
TEST_F(KalvexTest, StartedFromTheDataFolderItUpdatesTheProgramItIsTold)
{
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    escribir(local(), programa(QStringLiteral("4.0.1.1")));
    publica(QStringLiteral("4.0.2.0"), nuevo);
    // What the older edition's folder would have offered, had the mode come from the folder.
    escribir(ftp + QStringLiteral("licencias/version.xml"), versionXml(QStringLiteral("9.0.0.0")));
    escribir(ftp + QStringLiteral("licencias/QV40"), programa(QStringLiteral("9.0.0.0"), "otro"));
    vendedor.firma(ftp + QStringLiteral("licencias"));
    IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("S"));

    const QString datos = tmp.filePath(QStringLiteral("datos-usuario/"));
    QDir().mkpath(datos);
    const QStringList argumentos{QStringLiteral("/PROGRAMA=") + local()};
    EXPECT_EQ(TFrActQv40::ModoPara(datos, {}), TFrActQv40::ModoGestion);   // what the folder alone says
    EXPECT_EQ(TFrActQv40::ModoPara(datos, argumentos), TFrActQv40::ModoZev);
    TFrActQv40::Entorno e = entorno();
    e.carpetaPrograma = datos;
    auto v = ventana(argumentos, e);
    EXPECT_EQ(v->modo(), TFrActQv40::ModoZev);
    EXPECT_EQ(v->RutaProgramaPrincipal(), local());
    v->SBActualizarClick();
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_EQ(QDir(datos).entryList(QDir::Files), QStringList());
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|/ACT_DB")});
    EXPECT_EQ(terminado, 1);
}

// The vendor's side as it is done: its tool signs the folder, the server speaks only FTPS, and the
// workstation requires TLS and trusts that server's certificate.
TEST_F(KalvexTest, FolderSignedByTheVendorsToolInstallsOverRequiredTls)
{
    const QString clave = tmp.filePath(QStringLiteral("proveedor.pem"));
    escribir(clave, vendedor.privadaPem());
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    escribir(local(), programa(QStringLiteral("4.0.1.1")));
    escribir(zev() + QStringLiteral("version.xml"), versionXml(QStringLiteral("4.0.2.0")));
    escribir(zev() + QLatin1String(TFrActQv40::kProgramaZev), nuevo);
    QProcess herramienta;
    herramienta.start(QStringLiteral(QV_FIRMARDESCARGAS_EXE), {QStringLiteral("--clave"), clave, zev()});
    ASSERT_TRUE(herramienta.waitForFinished(30000));
    const QString salida = QString::fromUtf8(herramienta.readAllStandardOutput());
    EXPECT_EQ(herramienta.exitCode(), 0) << herramienta.readAllStandardError().toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("firmada la lista de 2 ficheros"))) << salida.toStdString();
    EXPECT_TRUE(salida.contains(vendedor.publica())) << salida.toStdString();

    qvtest::FtpServer::Options o;
    o.tlsDir = tmp.filePath(QStringLiteral("tls"));
    o.tlsRequired = true;
    servidor.stop();
    ASSERT_TRUE(servidor.start(ftp, kUsuario, kClave, o)) << servidor.error().toStdString();
    IniFile ajustes(ini);
    ajustes.WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"), servidor.host());
    ajustes.WriteString(QStringLiteral("CONFIG"), QStringLiteral("ExigirTLSDescargas"), QStringLiteral("S"));
    ajustes.WriteString(QStringLiteral("CONFIG"), QStringLiteral("CertificadosDescargas"), servidor.caFile());
    ajustes.WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("N"));
    ventana()->SBActualizarClick();
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|")});
}

// A Basque workstation is told in Basque which file was refused and why.
TEST_F(KalvexTest, TheRefusalIsSaidInBasqueToo)
{
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    escribir(local(), viejo);
    publica(QStringLiteral("4.0.2.0"), programa(QStringLiteral("4.0.2.0"), "nuevo"));
    qvtest::ClaveProveedor().firma(zev());
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("karpetako batura-zerrendak (%1 zerbitzarian) ez du hornitzailearen "
                                                     "baliozko sinadurarik (aldatuta dago edo beste gako batekin sinatuta "
                                                     "dago); ez da version.xml deskargatu.")
                                          .arg(servidor.host()));
    ventana()->SBActualizarClick();
    TIdioma::instalar(std::move(previo));
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_EQ(leer(local()), viejo);
}

TEST_F(KalvexTest, ProgramWithoutVersionCountsAsOlder)
{
    escribir(local(), programa(QString()));
    const QByteArray nuevo = programa(QStringLiteral("4.0.1.1"), "nuevo");
    publica(QStringLiteral("4.0.1.1"), nuevo);
    IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("S"));
    auto v = ventana();
    v->SBActualizarClick();
    EXPECT_EQ(leer(local()), nuevo);
    EXPECT_TRUE(log(*v).contains(QStringLiteral("Versión actual: 0.0.0.0 "))) << log(*v).toStdString();
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|/ACT_DB")});
}

TEST_F(KalvexTest, RunningProgramIsClosedFirstAndNeverReplacedWhileItRuns)
{
    const QString registro = tmp.filePath(QStringLiteral("registro.txt"));
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("S"));
    for (const bool cierra : {false, true}) {
        SCOPED_TRACE(cierra ? "closes" : "does not close");
        escribir(local(), viejo);
        QFile::setPermissions(local(), QFile::permissions(local()) | QFileDevice::ExeOwner);
        QFile::remove(old());
        publica(QStringLiteral("4.0.2.0"), nuevo);
        QFile::remove(registro + QStringLiteral(".escucha"));
        QProcess corriendo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_FICTICIO_REGISTRO"), registro);
        env.insert(QStringLiteral("QV_FICTICIO_ESCUCHA"), QStringLiteral("1"));
        if (!cierra)
            env.insert(QStringLiteral("QV_FICTICIO_NO_CIERRA"), QStringLiteral("1"));
        corriendo.setProcessEnvironment(env);
        corriendo.start(local(), {});
        ASSERT_TRUE(corriendo.waitForStarted());
        // It says when it listens for the closing request.
        qvtest::esperaEnCarpeta(tmp.path(), [&] { return QFile::exists(registro + QStringLiteral(".escucha")); }, 120000);
        ASSERT_TRUE(CloseRequest::running(QStringLiteral("QV 4.0")));
        if (!cierra)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("sigue abierta"));
        lanzador.llamadas.clear();
        // A program that closes is waited for until it has ended, however busy the machine; one
        // that does not close is given up on after the same short wait as elsewhere.
        TFrActQv40::Entorno e = entorno();
        if (cierra)
            e.esperaCierreMs = 120000;
        auto v = ventana({}, e);
        v->SBActualizarClick();
        EXPECT_TRUE(log(*v).contains(QStringLiteral("Cerrando la aplicación: QV 4.0"))) << log(*v).toStdString();
        if (cierra) {
            EXPECT_TRUE(corriendo.state() == QProcess::NotRunning || corriendo.waitForFinished(60000));
            EXPECT_EQ(leer(local()), nuevo);
            EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("Qv40ZevTPV|/ACT_DB")});
        } else {
            EXPECT_EQ(corriendo.state(), QProcess::Running);
            EXPECT_EQ(leer(local()), viejo);
            EXPECT_FALSE(QFile::exists(old()));
            EXPECT_TRUE(lanzador.llamadas.isEmpty());
            corriendo.kill();
            corriendo.waitForFinished();
        }
    }
}

TEST_F(KalvexTest, InstalledProgramRunsWithItsArguments)
{
    // Through the real launcher: the file installed is a program that starts and gets "/ACT_DB".
    const QString registro = tmp.filePath(QStringLiteral("arranques.txt"));
    qputenv("QV_FICTICIO_REGISTRO", registro.toLocal8Bit());
    escribir(local(), programa(QStringLiteral("4.0.1.1")));
    publica(QStringLiteral("4.0.2.0"), programa(QStringLiteral("4.0.2.0"), "nuevo"));
    IniFile(ini).WriteString(QStringLiteral("ACCESO"), QStringLiteral("MASTER"), QStringLiteral("S"));
    QProcessLauncher real;
    ventana({}, &real)->SBActualizarClick();
    // The launched program writes what it got, once started.
    qvtest::esperaEnCarpeta(tmp.path(), [&] { return !leer(registro).isEmpty(); }, 120000);
    qunsetenv("QV_FICTICIO_REGISTRO");
    EXPECT_EQ(leer(registro), QByteArray("/ACT_DB\n"));
}

TEST_F(KalvexTest, SiblingProgramModeStartsItWhateverHappened)
{
    // Mode 1: its own folder and account on the server.
    qvtest::FtpServer docs;
    ASSERT_TRUE(docs.start(ftp, QStringLiteral("ofic_operador07"), QStringLiteral("Valdemo582"))) << docs.error().toStdString();
    const QString ajustes = tmp.filePath(QStringLiteral("config/Kalvex/Kalvex.ini"));
    QDir().mkpath(QFileInfo(ajustes).absolutePath());
    IniFile(ajustes).WriteString(QStringLiteral("CONFIG"), QStringLiteral("ServidorDescargas"), docs.host());
    const QString hermano = carpeta + QLatin1String(TFrActQv40::kProgramaTransp);
    escribir(hermano, programa(QStringLiteral("2.0.0.1")));
    escribir(ftp + QStringLiteral("docs/version.xml"), versionXml(QStringLiteral("2.0.0.1")));
    vendedor.firma(ftp + QStringLiteral("docs"));

    auto v = ventana({QStringLiteral("/TRANSP")});
    ASSERT_EQ(v->modo(), TFrActQv40::ModoTransp);
    v->SBActualizarClick();
    EXPECT_TRUE(log(*v).contains(QStringLiteral("Proceso terminado")));
    EXPECT_FALSE(log(*v).contains(QStringLiteral("Descargando")));
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("BrezalTransp|")});
    EXPECT_EQ(terminado, 1);

    // A newer version whose program the server lacks: the error is shown, the sibling still starts.
    escribir(ftp + QStringLiteral("docs/version.xml"), versionXml(QStringLiteral("2.0.0.2")));
    vendedor.firma(ftp + QStringLiteral("docs"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El fichero BrezalTransp no figura en la lista firmada"));
    lanzador.llamadas.clear();
    auto w = ventana({QStringLiteral("/TRANSP")});
    w->SBActualizarClick();
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("BrezalTransp|")});
    EXPECT_EQ(leer(hermano), programa(QStringLiteral("2.0.0.1")));
}
