// The updater against a local FTP server: versions, modes, the master question, the checked
// install with one ".old", and what stays untouched when the server, the hash, the version file
// or the running program say no.
#include "core/ILauncher.h"
#include "core/QProcessLauncher.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/CloseRequest.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/FreePort.h"
#include "support/FtpServer.h"
#include "support/TempDir.h"
#include "support/TinyDisk.h"
#include "updater/TFrActQv40.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QThread>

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
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(u'|').toStdString();
    }

    std::unique_ptr<TFrActQv40> ventana(const QStringList &argumentos = {}, ILauncher *l = nullptr)
    {
        TFrActQv40::Entorno e;
        e.carpetaPrograma = carpeta;
        e.raizConfiguracion = tmp.filePath(QStringLiteral("config"));
        e.raizDatos = tmp.filePath(QStringLiteral("datos"));
        e.launcher = l ? l : &lanzador;
        e.esperaCierreMs = 3000;
        auto v = std::make_unique<TFrActQv40>(argumentos, e);
        v->Terminar = [this] { ++terminado; };
        return v;
    }
    // What the server publishes for the main program: version file, program and its digest.
    void publica(const QString &version, const QByteArray &prog, const QByteArray &sha256 = "ok")
    {
        const QString dir = ftp + QStringLiteral("licencias/Zev/");
        escribir(dir + QStringLiteral("version.xml"), versionXml(version));
        escribir(dir + QLatin1String(TFrActQv40::kProgramaZev), prog);
        QFile::remove(dir + QStringLiteral("Qv40ZevTPV.sha256"));
        if (!sha256.isEmpty())
            escribir(dir + QStringLiteral("Qv40ZevTPV.sha256"),
                     (sha256 == "ok" ? QCryptographicHash::hash(prog, QCryptographicHash::Sha256).toHex() : sha256)
                         + "  Qv40ZevTPV\n");
    }
    QString local() const { return carpeta + QLatin1String(TFrActQv40::kProgramaZev); }
    QString old() const { return carpeta + QStringLiteral("Qv40ZevTPV.old"); }
    QString master() const { return IniFile(ini).ReadString(QStringLiteral("ACCESO"), QStringLiteral("MASTER")); }
    QString log(TFrActQv40 &v) const { return v.MEstado->toPlainText(); }

    ScopedScriptedDialogs dialogos;
    qvtest::FtpServer servidor;
    Lanzador lanzador;
    QString carpeta, ftp, ini;
    int terminado = 0;
};

} // namespace

TEST(KalvexVersiones, NumberOfAVersionKeepsThePublishedWeights)
{
    const std::pair<const char *, int> buenos[] = {
        {"4.0.1.5", 40150}, {"4.0.1.12", 40112}, {"4.0.1.50", 40150}, {"4.1.0.0", 41000}, {"4.0.10.0", 41000},
        {"V4.0.1.12", 40112}, {"1.3.1.1", 13110}, {"4.0.1.12 ", 40112}};
    for (const auto &[texto, numero] : buenos)
        EXPECT_EQ(TFrActQv40::VersionANumero(QString::fromLatin1(texto)), numero) << texto;
    for (const char *malo : {"", "4.0.1", "4.0.1.5.6", "a.b.c.d", "4.0.1.x", "4.-1.0.0", "VV4.0.1.1"})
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

TEST_F(KalvexTest, NothingIsReplacedOrStartedWhenTheServerHashOrVersionFileSayNo)
{
    const QByteArray viejo = programa(QStringLiteral("4.0.1.1"));
    const QByteArray nuevo = programa(QStringLiteral("4.0.2.0"), "nuevo");
    struct Caso {
        const char *nombre;
        std::function<void()> prepara;
        QString error;
    };
    const Caso casos[] = {
        {"wrong hash", [&] { publica(QStringLiteral("4.0.2.0"), nuevo, QByteArray(64, 'a')); }, QStringLiteral("SHA-256")},
        {"no hash published", [&] { publica(QStringLiteral("4.0.2.0"), nuevo, QByteArray()); }, QStringLiteral("no publica una suma SHA-256")},
        {"hash that is no digest", [&] { publica(QStringLiteral("4.0.2.0"), nuevo, "hola"); }, QStringLiteral("no publica una suma SHA-256")},
        {"malformed version file",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(ftp + QStringLiteral("licencias/Zev/version.xml"), "<Versiones><version><appVersion>4.0");
         },
         QStringLiteral("El fichero de versiones publicado no es válido")},
        {"version file with a DTD",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             escribir(ftp + QStringLiteral("licencias/Zev/version.xml"),
                      "<!DOCTYPE x [<!ENTITY a \"4.0.2.0\">]><Versiones><version><appVersion>&a;</appVersion></version></Versiones>");
         },
         QStringLiteral("El fichero de versiones publicado no es válido")},
        {"bad published version", [&] { publica(QStringLiteral("cuatro"), nuevo); }, QStringLiteral("La versión \"cuatro\" no es válida")},
        {"no program on the server",
         [&] {
             publica(QStringLiteral("4.0.2.0"), nuevo);
             QFile::remove(ftp + QStringLiteral("licencias/Zev/Qv40ZevTPV"));
         },
         QString()},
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
        for (int i = 0; i < 100 && !QFile::exists(registro + QStringLiteral(".escucha")); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(CloseRequest::running(QStringLiteral("QV 4.0")));
        if (!cierra)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("sigue abierta"));
        lanzador.llamadas.clear();
        auto v = ventana();
        v->SBActualizarClick();
        EXPECT_TRUE(log(*v).contains(QStringLiteral("Cerrando la aplicación: QV 4.0"))) << log(*v).toStdString();
        if (cierra) {
            EXPECT_TRUE(corriendo.state() == QProcess::NotRunning || corriendo.waitForFinished(5000));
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
    for (int i = 0; i < 100 && leer(registro).isEmpty(); ++i)
        QThread::msleep(50);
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

    auto v = ventana({QStringLiteral("/TRANSP")});
    ASSERT_EQ(v->modo(), TFrActQv40::ModoTransp);
    v->SBActualizarClick();
    EXPECT_TRUE(log(*v).contains(QStringLiteral("Proceso terminado")));
    EXPECT_FALSE(log(*v).contains(QStringLiteral("Descargando")));
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("BrezalTransp|")});
    EXPECT_EQ(terminado, 1);

    // A newer version whose program the server lacks: the error is shown, the sibling still starts.
    escribir(ftp + QStringLiteral("docs/version.xml"), versionXml(QStringLiteral("2.0.0.2")));
    dialogos->answerBox(MsgBox::IdOk);
    lanzador.llamadas.clear();
    auto w = ventana({QStringLiteral("/TRANSP")});
    w->SBActualizarClick();
    EXPECT_EQ(lanzador.llamadas, QStringList{QStringLiteral("BrezalTransp|")});
    EXPECT_EQ(leer(hermano), programa(QStringLiteral("2.0.0.1")));
}
