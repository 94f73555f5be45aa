// Start-up of the program on a data folder: command line, refused data folders, and the road from
// the first showing (company selection, login) to the main window with its database actions.
#include "arranque_fixture.h"
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "data/PasswordHash.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TDMEmp.h"
#include "data/TFRAccesoUsuario.h"
#include "data/TFRCredencialesServidor.h"
#include "data/TFRMDSelEmpresas.h"
#include "data/TFRPral25TPV.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/ClaveProveedor.h"
#include "support/FtpServer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDialog>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

struct CasoArgumentos {
    QStringList argumentos;
    bool iniLocal;
    bool actDB;
};

void PrintTo(const CasoArgumentos &c, std::ostream *os)
{
    *os << '[' << c.argumentos.join(QLatin1Char(' ')).toStdString() << ']';
}

class ArgumentosTest : public ::testing::TestWithParam<CasoArgumentos>
{
};

TEST_P(ArgumentosTest, SoloCuentaElUltimo)
{
    const CasoArgumentos &c = GetParam();
    EXPECT_EQ(TArranque::EsIniLocal(c.argumentos), c.iniLocal) << c.argumentos.join(u' ').toStdString();
    EXPECT_EQ(TArranque::EsActDB(c.argumentos), c.actDB) << c.argumentos.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArgumentosTest,
    ::testing::Values(CasoArgumentos{{}, false, false}, CasoArgumentos{{QStringLiteral("/ini_local")}, true, false},
                      CasoArgumentos{{QStringLiteral("/INI_LOCAL"), QStringLiteral("/ACT_DB")}, false, true},
                      CasoArgumentos{{QStringLiteral("/ACT_DB"), QStringLiteral("/INI_LOCAL")}, true, false},
                      CasoArgumentos{{QStringLiteral("/INI_LOCALX")}, false, false},
                      CasoArgumentos{{QStringLiteral("/act_db"), QStringLiteral("otro")}, false, false}));


TEST_F(ArranqueTest, SeleccionYAccesoHabilitanLasAccionesDeBaseDeDatos)
{
    // A routine of a later library, so that a database action is available at all.
    int abiertos = 0;
    TRegistroVentanas::RegistrarAccion(QStringLiteral("GestionClientes"), TRegistroVentanas::Propio(),
                                       [&](QWidget *, const QVariantMap &p) {
                                           ++abiertos;
                                           EXPECT_EQ(p.value(QStringLiteral("modo")).toString(), QStringLiteral("gestion"));
                                       });
    struct Quita {
        ~Quita() { TRegistroVentanas::Quitar(QStringLiteral("GestionClientes")); }
    } quita;

    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    TFRPral25TPV *w = arranque.Ventana();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->AcClientes->isEnabled());
    EXPECT_TRUE(w->AcEmpresas->isEnabled());

    respondeSeleccion();
    respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    w->show();
    EXPECT_EQ(boxes->pending(), 0);

    ASSERT_TRUE(TFRPral25TPV::BaseConectada());
    EXPECT_TRUE(w->AcClientes->isEnabled());
    EXPECT_TRUE(w->LEmpresa->text().startsWith(QStringLiteral("Empresa: ")));
    EXPECT_TRUE(w->LEmpresa->text().contains(QStringLiteral("     Ejercicio: ")));
    EXPECT_EQ(arranque.DM()->usuario, QStringLiteral("ADMIN"));
    // Not built in this version: visibly unavailable, whatever the connection.
    EXPECT_FALSE(w->AcTPV->isEnabled());
    EXPECT_EQ(w->AcTPV->toolTip(), QStringLiteral("No disponible en esta versión"));

    w->AcClientes->trigger();
    EXPECT_EQ(abiertos, 1);

    arranque.DMDB()->DesconectarEjercicio();
    w->AcClientes->trigger();   // re-checked before running: nothing opens
    EXPECT_EQ(abiertos, 1);
    EXPECT_FALSE(w->AcClientes->isEnabled());
    EXPECT_TRUE(w->AcEmpresas->isEnabled());
}

TEST_F(ArranqueTest, ElProgramaDeEtiquetasQueFaltaSeDescargaComprobado)
{
    const QString srv = tmp.filePath(QStringLiteral("srv"));
    QDir().mkpath(srv + QStringLiteral("/pub"));
    const QByteArray programa = "#!/bin/sh\nexit 0\n";
    const qvtest::ClaveProveedor vendedor;
    auto publica = [&](const QByteArray &contenido) {
        QFile f(srv + QStringLiteral("/pub/Prensalia.exe"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    };
    publica(programa);
    vendedor.firma(srv + QStringLiteral("/pub"));
    publica("otro contenido"); // what arrives does not match what the vendor signed
    qvtest::FtpServer server;
    ASSERT_TRUE(server.start(srv, QStringLiteral("u"), QStringLiteral("p"))) << server.error().toStdString();
    TUtilFicheros::setCuentaDescargas({server.host(), QStringLiteral("pub"), QStringLiteral("u"), QStringLiteral("p")});
    TUtilFicheros::setClavePublicaDescargas(vendedor.publica());
    struct Restablece {
        ~Restablece() { TUtilFicheros::restableceCuentaDescargas(); }
    } restablece;

    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    EXPECT_ANY_THROW(arranque.Constantes()->AppPrensalia());
    const QString destino = arranque.Constantes()->DirDatosUsuario() + QStringLiteral("Prensalia.exe");
    EXPECT_FALSE(QFileInfo::exists(destino));

    publica(programa);
    EXPECT_EQ(arranque.Constantes()->AppPrensalia(), destino);
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), programa);
}

TEST_F(ArranqueTest, LosTextosDelToolkitVanEnCastellanoMientrasDuraElPrograma)
{
    const auto textos = [] {
        QDialogButtonBox caja(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        return caja.button(QDialogButtonBox::Ok)->text() + u'/' + caja.button(QDialogButtonBox::Cancel)->text();
    };
    {
        TArranque arranque(opciones);
        ASSERT_TRUE(arranque.Iniciar());
        EXPECT_EQ(textos(), QStringLiteral("Aceptar/Cancelar"));
    }
    EXPECT_EQ(textos(), QStringLiteral("OK/Cancel")); // nothing left behind after shutdown
}

TEST_F(ArranqueTest, FechasEImportesSiguenElLocaleEspanolMientrasDuraElPrograma)
{
    // The machine's own locale (English here) gives way to Spain's while the program runs.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto textos = [] {
        QDateEdit fecha(QDate(2026, 12, 1));
        return QLocale().toString(74.0, 'f', 2) + u'|'
               + QLocale().toString(QDate(2026, 12, 1), QStringLiteral("d MMM yyyy")) + u'|' + fecha.text();
    };
    {
        TArranque arranque(opciones);
        ASSERT_TRUE(arranque.Iniciar());
        EXPECT_EQ(textos(), QStringLiteral("74,00|1 dic 2026|1/12/26"));
    }
    EXPECT_EQ(textos(), QStringLiteral("74.00|1 Dec 2026|12/1/26"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(ArranqueTest, UnPuestoNuevoUsaLasCarpetasDelPrograma)
{
    QString dirIni, dirDatos;
    {
        TArranque arranque(opciones);
        ASSERT_TRUE(arranque.Iniciar());
        dirIni = arranque.Constantes()->DirIni();
        dirDatos = arranque.Constantes()->DirDatosUsuario();
        TUtilFicheros::log(QStringLiteral("prueba de arranque"));
        EXPECT_TRUE(TUtilFicheros::RutaLog().startsWith(dirDatos)) << TUtilFicheros::RutaLog().toStdString();
    }
    QFile f(dirIni + QStringLiteral("config.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(xml.contains(u'\\')) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Database=\"%1QV1.vacia.fDB\"").arg(dirDatos))) << xml.toStdString();
}

TEST_F(ArranqueTest, UnaCarpetaDelUsuarioSinEscrituraSeDiceUnaVezEnCastellano)
{
    // A plain file where a folder should be: nothing can be made under it, even by the superuser.
    const QString bloqueo = tmp.filePath(QStringLiteral("fichero"));
    QFile f(bloqueo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const bool configuracion : {true, false}) {
        TArranque::Opciones o = opciones;
        (configuracion ? o.raizConfiguracion : o.raizDatos) = bloqueo + QStringLiteral("/xdg");
        const QString carpeta = bloqueo + QStringLiteral("/xdg/QV40Zev/");
        boxes->answerBox(MsgBox::Ok, QStringLiteral("No se puede escribir en la carpeta \"%1\"").arg(carpeta));
        TArranque arranque(o);
        EXPECT_FALSE(arranque.Iniciar());
        EXPECT_EQ(arranque.Ventana(), nullptr);
        EXPECT_EQ(boxes->pending(), 0) << configuracion;
    }
    EXPECT_EQ(boxes->shown().size(), 2);
    EXPECT_EQ(TConstantes::Global(), nullptr);
}

TEST_F(ArranqueTest, CancelarElAccesoDeOtroEjercicioDejaElQueHabia)
{
    // A second year of the same company, in its own database, with its own ADMIN.
    const QString ruta2 = QStringLiteral("segundo.gdb");
    qvtest::copyTemplate(qvtest::fiscalTemplate(), QDir(datos).filePath(ruta2));
    {
        Connection db(QDir(datos).filePath(ruta2), QStringLiteral("SYSDBA"), QString());
        db.connect();
        db.executeSql(QStringLiteral("DELETE FROM TUSUARIO"));
        db.executeSql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('ADMIN', ?)"),
                      {PasswordHash::hash(QStringLiteral("ADMIN"))});
        db.disconnect();
        Connection multi(QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
        multi.connect();
        multi.executeSql(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA) VALUES (?, ?, 'OTRO', ?)"),
                         {ejercicio + 100, empresa, ruta2});
        multi.disconnect();
    }
    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    TFRPral25TPV *w = arranque.Ventana();
    respondeSeleccion();
    respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    w->show();
    ASSERT_TRUE(TFRPral25TPV::BaseConectada());
    const QString base = arranque.DMDB()->Ejercicio().database();
    const QString etiqueta = w->LEmpresa->text();
    ASSERT_TRUE(base.endsWith(ruta));
    const auto habilitadas = [w] {
        QStringList r;
        for (QAction *a : w->Acciones())
            if (a->isEnabled())
                r << a->objectName();
        return r;
    };
    const QStringList antes = habilitadas();

    // The other year is chosen and its login left with Cancel, then with Escape: not a word is
    // said and the first year stays open, with its user and its tables.
    for (const bool escape : {false, true}) {
        bool conectado = true;
        boxes->answerDialog(
            [&](QDialog &d) {
                conectado = static_cast<TFRMDSelEmpresas &>(d).SeleccionaEjercicio(empresa, ejercicio + 100);
                return int(QDialog::Rejected);
            },
            QStringLiteral("TFRMDSelEmpresas"));
        boxes->answerDialog(
            [escape](QDialog &d) {
                auto &login = static_cast<TFRAccesoUsuario &>(d);
                login.ENombre->setText(QStringLiteral("ADMIN"));
                login.EPassword->setText(QStringLiteral("ADMIN"));
                if (escape) {
                    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(&d, &tecla);
                } else {
                    login.BCancelar->click();
                }
                return d.result();
            },
            QStringLiteral("TFRAccesoUsuario"));
        w->AcEmpresas->trigger();
        EXPECT_EQ(boxes->pending(), 0);
        EXPECT_FALSE(conectado);
        ASSERT_TRUE(TFRPral25TPV::BaseConectada()) << escape;
        EXPECT_EQ(arranque.DMDB()->Ejercicio().database(), base);
        EXPECT_EQ(w->LEmpresa->text(), etiqueta);
        EXPECT_EQ(arranque.DM()->usuario, QStringLiteral("ADMIN"));
        EXPECT_EQ(habilitadas(), antes);
        DataSet &formas = arranque.DM()->TFormaPago;
        ASSERT_TRUE(formas.active());
        EXPECT_NO_THROW(formas.refresh());
    }
    for (const auto &b : boxes->shown())
        EXPECT_NE(b.kind, QStringLiteral("box")) << b.text.toStdString();
}

// Bad input at the selection: the main window stays, without a company, its database actions off.
struct CasoFallo {
    const char *nombre;
    bool borraEjercicio;
    int intentosErroneos;
    const char *mensaje;
};

void PrintTo(const CasoFallo &c, std::ostream *os)
{
    *os << c.nombre;
}

class ArranqueFalloTest : public ArranqueTest, public ::testing::WithParamInterface<CasoFallo>
{
};

TEST_P(ArranqueFalloTest, VuelveASeleccionSinEmpresa)
{
    const CasoFallo &c = GetParam();
    if (c.borraEjercicio) {
        ASSERT_TRUE(QFile::remove(QDir(datos).filePath(ruta)));
    }
    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    bool conectado = true;
    respondeSeleccion(&conectado);
    for (int i = 0; i < c.intentosErroneos; ++i) {
        respondeLogin(QStringLiteral("ADMIN"), QStringLiteral("mala"));
        if (i + 1 < c.intentosErroneos)
            boxes->answerBox(MsgBox::IdOk, QStringLiteral("Intentos restantes: %1.").arg(2 - i));
    }
    boxes->answerBox(MsgBox::IdOk, QString::fromUtf8(c.mensaje));
    arranque.Ventana()->show();
    EXPECT_EQ(boxes->pending(), 0);
    EXPECT_FALSE(conectado);
    EXPECT_FALSE(TFRPral25TPV::BaseConectada());
    EXPECT_EQ(arranque.Ventana()->LEmpresa->text(), TFRPral25TPV::TextoSinEmpresa());
    for (QAction *a : arranque.Ventana()->Acciones()) {
        if (arranque.Ventana()->EsAccionDB(a)) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    EXPECT_TRUE(arranque.Ventana()->AcEmpresas->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Casos, ArranqueFalloTest,
                         ::testing::Values(CasoFallo{"SinFicheroDeEjercicio", true, 0, "base de datos"},
                                           CasoFallo{"TresClavesErroneas", false, 3,
                                                     "Los datos de acceso no son válidos"}),
                         [](const auto &info) { return std::string(info.param.nombre); });

TEST_F(ArranqueTest, SinBaseDeEmpresasNoArranca)
{
    ASSERT_TRUE(QFile::remove(QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb"))));
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("No se encuentra la base de datos de empresas"));
    TArranque arranque(opciones);
    EXPECT_FALSE(arranque.Iniciar());
    EXPECT_EQ(arranque.Ventana(), nullptr);
    EXPECT_EQ(arranque.DM(), nullptr);
    EXPECT_EQ(boxes->pending(), 0);
}

TEST_F(ArranqueTest, CarpetaEnUsoPorOtraCopiaNoArranca)
{
    QLockFile otra(QDir(datos).filePath(QStringLiteral("Qv40ZevTPV.lock")));
    ASSERT_TRUE(otra.tryLock(0));
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("ya está abierto"));
    TArranque arranque(opciones);
    EXPECT_FALSE(arranque.Iniciar());
    EXPECT_EQ(arranque.DMDB(), nullptr);
    EXPECT_EQ(boxes->pending(), 0);
}

// The upgrade window runs for "/ACT_DB" as the last argument, before any data module exists.
TEST_F(ArranqueTest, ActDBEjecutaLaActualizacionAntesDeLosModulos)
{
    const QList<std::pair<QStringList, bool>> casos = {
        {{QStringLiteral("/act_db")}, true},
        {{QStringLiteral("/ACT_DB"), QStringLiteral("/INI_LOCAL")}, false},
        {{}, false}};
    for (const auto &[argumentos, actualiza] : casos) {
        TArranque::Opciones o = opciones;
        o.argumentos = argumentos;
        TArranque arranque(o);
        int veces = 0;
        arranque.ActualizarEsquema = [&] {
            ++veces;
            EXPECT_EQ(TDMDB::Global(), nullptr);
            EXPECT_NE(TConstantes::Global(), nullptr);
        };
        ASSERT_TRUE(arranque.Iniciar());
        EXPECT_EQ(veces, actualiza ? 1 : 0) << argumentos.join(u' ').toStdString();
        EXPECT_EQ(arranque.Constantes()->ini_local(), TArranque::EsIniLocal(argumentos));
    }
}

// The start attaches the companies' database in advance while it builds its modules; the selection
// it shows still brings an old companies' database up to date (the attachment made in advance is let
// go before any table is altered), Enter on the year opens it and the log-in follows.
TEST_F(ArranqueTest, LaSeleccionDelArranquePoneAlDiaLaBaseDeEmpresasYAbreElEjercicioConIntro)
{
    const QString multi = QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb"));
    const auto dominios = [&] {
        Connection db(multi, QStringLiteral("SYSDBA"), QString());
        db.connect();
        return db.selectValue(QStringLiteral(
                                  "SELECT LIST(IIF(F.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(F.RDB$FIELD_SOURCE)), '|') FROM "
                                  "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TEJERCICIO' "
                                  "AND RDB$FIELD_NAME IN ('VISIBLE', 'BORRADO') ORDER BY RDB$FIELD_NAME DESC) F"))
            .toString();
    };
    {
        // The yes/no columns as an older version stored them.
        Connection db(multi, QStringLiteral("SYSDBA"), QString());
        db.connect();
        for (const char *sql : {"ALTER TABLE TEJERCICIO ALTER COLUMN VISIBLE TYPE SMALLINT",
                                "ALTER TABLE TEJERCICIO ALTER COLUMN BORRADO TYPE SMALLINT", "DROP DOMAIN DBOLTRUE",
                                "DROP DOMAIN DBOLFALSE"})
            db.executeSql(QString::fromLatin1(sql));
    }
    ASSERT_EQ(dominios(), QStringLiteral("|"));

    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    TFRPral25TPV *w = arranque.Ventana();
    bool visto = false;
    boxes->answerDialog(
        [&](QDialog &d) {
            d.show();
            d.activateWindow();
            QApplication::processEvents();
            auto &sel = static_cast<TFRMDSelEmpresas &>(d);
            // The attachment made early in the start is the selection's own: one, not two.
            EXPECT_EQ(TDMEmp::Global()->DBMultiEmp().selectValue(QStringLiteral(
                          "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0")).toInt(), 1);
            EXPECT_TRUE(sel.DBGEmpresas->dataSet()->locate(QStringLiteral("CODIGO"), empresa));
            EXPECT_TRUE(sel.DBGEjercicios->dataSet()->locate(QStringLiteral("CODIGO"), ejercicio));
            QWidget *f = d.focusWidget();
            EXPECT_TRUE(f && (f == sel.DBGEjercicios || sel.DBGEjercicios->isAncestorOf(f)));
            visto = true;
            if (f) {
                QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(f, &intro);
            }
            return d.result();
        },
        QStringLiteral("TFRMDSelEmpresas"));
    respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    w->show();
    EXPECT_TRUE(visto);
    EXPECT_EQ(boxes->pending(), 0);
    ASSERT_TRUE(TFRPral25TPV::BaseConectada());
    EXPECT_EQ(arranque.DM()->usuario, QStringLiteral("ADMIN"));
    EXPECT_EQ(dominios(), QStringLiteral("DBOLTRUE|DBOLFALSE"));
}

// A server reached with no stored password asks the person through the program's own box: the
// password is typed into the box's focus, kept as typed (a server tells upper from lower case); a
// cancelled box connects nothing.
TEST_F(ArranqueTest, UnServidorSinClaveGuardadaPideUsuarioYClave)
{
    TArranque arranque(opciones);
    ASSERT_TRUE(arranque.Iniciar());
    ASSERT_TRUE(arranque.DMDB()->PedirCredenciales);
    const auto teclea = [](QWidget *w, const QString &texto, int tecla) {
        for (const QChar c : texto) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &k);
        }
        QKeyEvent fin(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(w, &fin);
    };
    boxes->answerDialog(
        [&](QDialog &d) {
            d.show();
            d.activateWindow();
            QApplication::processEvents();
            auto &c = static_cast<TFRCredencialesServidor &>(d);
            EXPECT_EQ(c.EUsuario->text(), QStringLiteral("sysdba"));
            EXPECT_EQ(d.focusWidget(), c.EClave);   // the user proposed: the password first
            if (QWidget *f = d.focusWidget())
                teclea(f, QStringLiteral("Clave-7x"), Qt::Key_Return);
            return d.result();
        },
        QStringLiteral("TFRCredencialesServidor"));
    QString usuario = QStringLiteral("sysdba"), clave;
    EXPECT_TRUE(arranque.DMDB()->PedirCredenciales(usuario, clave));
    EXPECT_EQ(usuario, QStringLiteral("sysdba"));
    EXPECT_EQ(clave, QStringLiteral("Clave-7x"));

    boxes->answerDialog(
        [](QDialog &d) {
            static_cast<TFRCredencialesServidor &>(d).BCancelar->click();
            return d.result();
        },
        QStringLiteral("TFRCredencialesServidor"));
    usuario.clear();
    clave.clear();
    EXPECT_FALSE(arranque.DMDB()->PedirCredenciales(usuario, clave));
    EXPECT_TRUE(clave.isEmpty());
    EXPECT_EQ(boxes->pending(), 0);
}

#ifdef QV_PRUEBA_CARGA_DIFERIDA
// A library of the tests that does not exist, linked to open at its first use as the optional ones.
extern "C" void qvp_ausente();

// The libraries left to their first use are opened once the start is over, before the main loop:
// one that cannot be opened is said then, and the program goes on.
TEST_F(ArranqueTest, AntesDelBucleAbreLasBibliotecasDiferidasYDiceLaQueFalta)
{
    ASSERT_NE(reinterpret_cast<void *>(&qvp_ausente), nullptr);
    QStringList dichos;
    TArranque arranque(opciones);
    arranque.MostrarError = [&](const QString &texto) {
        dichos << texto;
        // The main loop, once entered, ends at once.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    respondeSeleccion();
    respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    EXPECT_EQ(arranque.Ejecutar(), 0);
    EXPECT_EQ(boxes->pending(), 0);
    ASSERT_EQ(dichos.size(), 1);
    EXPECT_TRUE(dichos[0].startsWith(QStringLiteral("No se puede cargar la biblioteca libqv_no_existe.so.9 (")))
        << dichos[0].toStdString();
    EXPECT_TRUE(dichos[0].endsWith(QStringLiteral("avise a su administrador."))) << dichos[0].toStdString();
}
#endif

TEST_F(ArranqueTest, ApagadoDejaLosGlobalesVacios)
{
    {
        TArranque arranque(opciones);
        ASSERT_TRUE(arranque.Iniciar());
        EXPECT_EQ(TConstantes::Global(), arranque.Constantes());
        EXPECT_FALSE(TConstantes::Global()->ini_local());
    }
    EXPECT_EQ(TConstantes::Global(), nullptr);
    EXPECT_EQ(TLocalConfig::Global(), nullptr);
    EXPECT_EQ(TDMDB::Global(), nullptr);
    // The folder is free again for the next start.
    TArranque otra(opciones);
    EXPECT_TRUE(otra.Iniciar());
}

// The desktop's end (logout, shutdown: SIGTERM) while the start waits for the person, at the company
// selection or at the login inside it: the window is cancelled, the start goes no further (no main
// loop), every database is closed and the program ends with 0.
class FinDuranteElArranque : public ArranqueTest, public ::testing::WithParamInterface<const char *>
{
protected:
    // Other attachments than this one to the database at `fichero`.
    static int otrasConexiones(const QString &fichero)
    {
        Connection db(fichero, QStringLiteral("SYSDBA"), QString());
        db.connect();
        const int n = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                                    "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
                          .toInt();
        db.disconnect();
        return n;
    }
};

TEST_P(FinDuranteElArranque, CancelaYCierraSinEntrarEnElBucle)
{
    const QString ventana = QString::fromLatin1(GetParam());
    const QString multi = QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb"));
    const QString fiscal = QDir(datos).filePath(ruta);
    int abiertasMientras = 0;
    bool cancelada = false;
    // Shown as the program shows it; the signal arrives once its loop waits for the person.
    const auto conSenal = [&](QDialog &d) {
        abiertasMientras = otrasConexiones(ventana == QLatin1String("TFRAccesoUsuario") ? fiscal : multi);
        QTimer::singleShot(0, &d, [] { ::kill(::getpid(), SIGTERM); });
        const int r = d.exec();
        cancelada = r == QDialog::Rejected && !d.isVisible();
        return r;
    };
    if (ventana == QLatin1String("TFRMDSelEmpresas")) {
        boxes->answerDialog(conSenal, ventana);
    } else {
        boxes->answerDialog(
            [this](QDialog &d) {
                return static_cast<TFRMDSelEmpresas &>(d).SeleccionaEjercicio(empresa, ejercicio) ? int(QDialog::Accepted)
                                                                                                   : int(QDialog::Rejected);
            },
            QStringLiteral("TFRMDSelEmpresas"));
        boxes->answerDialog(conSenal, ventana);
    }
    TArranque arranque(opciones);
    EXPECT_EQ(arranque.Ejecutar(), 0);
    EXPECT_EQ(boxes->pending(), 0);
    EXPECT_TRUE(cancelada);
    EXPECT_EQ(arranque.Ventana(), nullptr);
    EXPECT_EQ(arranque.DMDB(), nullptr);
    EXPECT_EQ(TDMDB::Global(), nullptr);
    EXPECT_GE(abiertasMientras, 1);
    EXPECT_EQ(otrasConexiones(multi), 0);
    EXPECT_EQ(otrasConexiones(fiscal), 0);
    // The folder is free again for the next start.
    TArranque otra(opciones);
    EXPECT_TRUE(otra.Iniciar());
}

INSTANTIATE_TEST_SUITE_P(Ventanas, FinDuranteElArranque, ::testing::Values("TFRMDSelEmpresas", "TFRAccesoUsuario"),
                         [](const auto &i) { return std::string(i.param); });

} // namespace
