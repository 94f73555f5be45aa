// The connections to the fiscal-year database (three access stacks as one unit), the central
// office and a branch, through real embedded databases and, when it can start here, a server.
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "TemplateDb.h"
#include "data/PrecargaMotor.h"
#include "data/SchemaBuilder.h"
#include "data/TDMDB.h"
#include "data/TDMEmp.h"
#include "data/TDatosEmpresa.h"
#include "data/TDMTiendas.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ini/SecretStore.h"
#include "support/FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

class TDMDBTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        templ = qvtest::fiscalTemplate();
        buildReport = templ.isEmpty() ? QStringLiteral("sin plantilla") : QString();
    }

    void SetUp() override
    {
        ASSERT_TRUE(buildReport.isEmpty()) << qPrintable(buildReport);
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")),
                                                tmp.filePath(QStringLiteral("secretos")));
        dmdb = std::make_unique<TDMDB>(nullptr, config.get());
    }

    // A fresh copy of the template database.
    QString copia(const QString &nombre)
    {
        const QString f = tmp.filePath(nombre);
        EXPECT_TRUE(QFile::copy(templ, f));
        QFile(f).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return f;
    }
    static QString mensaje(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const TErrorConexion &e) {
            return e.message();
        } catch (const DataSetError &e) {
            return e.message();
        } catch (const DbError &e) {
            return QStringLiteral("DbError: ") + e.message();
        }
        return QString();
    }
    void noHayNingunoConectado()
    {
        EXPECT_FALSE(dmdb->DBFArvelo.Connected());
        EXPECT_FALSE(dmdb->FDArvelo.Connected());
        EXPECT_FALSE(dmdb->IBFArvelo.Connected());
    }

    static QString templ;
    static QString buildReport;
    QTemporaryDir tmp;
    std::unique_ptr<TLocalConfig> config;
    std::unique_ptr<TDMDB> dmdb;
};
QString TDMDBTest::templ;
QString TDMDBTest::buildReport;

// The long stack's transaction stays open all session, yet what the other stacks commit leaves no
// row versions that it keeps from the engine's collection (the oldest active moves on).
TEST_F(TDMDBTest, TheLongStackDoesNotHoldBackOldVersions)
{
    dmdb->ConectarEjercicio(copia(QStringLiteral("e3.fdb")));
    Connection &c = dmdb->Ejercicio();
    auto oldestActive = [&] {
        return c.selectValue(QStringLiteral("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE")).toLongLong();
    };
    const qint64 antes = oldestActive();
    // Renewed only once it is old enough (a second in the shops): here any age is, instead of
    // waiting for the clock. Whether it is renewed at all stays what the data module set.
    Transaction &larga = dmdb->FDArvelo.transaction();
    larga.setRenewedWhileIdle(larga.renewedWhileIdle(), 0);
    {
        TransactionGuard g(dmdb->DBFArvelo.transaction());
        c.executeSql(QStringLiteral("UPDATE TSERIE SET DESCRIPCION = 'VENTA' WHERE CODIGO = 'A'"));
        g.commit();
    }
    EXPECT_GT(oldestActive(), antes);
    EXPECT_TRUE(dmdb->FDArvelo.InTransaction());
}

TEST_F(TDMDBTest, TheThreeStacksConnectAndDisconnectAsOneUnit)
{
    noHayNingunoConectado();
    const QString ruta = copia(QStringLiteral("e1.fdb"));
    dmdb->ConectarEjercicio(ruta);
    for (TDMDB::Acceso *a : {&dmdb->DBFArvelo, &dmdb->FDArvelo, &dmdb->IBFArvelo}) {
        EXPECT_TRUE(a->Connected()) << qPrintable(a->Nombre());
        EXPECT_EQ(a->DatabaseName(), ruta);
    }
    // Only the long stack holds a transaction from the start.
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
    EXPECT_TRUE(dmdb->FDArvelo.InTransaction());
    EXPECT_FALSE(dmdb->IBFArvelo.InTransaction());

    // Work left pending on the long stack is rolled back by the disconnection.
    {
        Statement st(dmdb->Ejercicio(), &dmdb->FDArvelo.transaction());
        st.prepare(QStringLiteral("UPDATE TSERIE SET DESCRIPCION = 'PENDIENTE' WHERE CODIGO = 'A'"));
        st.execute();
    }
    dmdb->FDArvelo.CommitRetaining();   // kept: retaining leaves the transaction open
    EXPECT_TRUE(dmdb->FDArvelo.InTransaction());
    {
        Statement st(dmdb->Ejercicio(), &dmdb->FDArvelo.transaction());
        st.prepare(QStringLiteral("UPDATE TSERIE SET DESCRIPCION = 'PERDIDA' WHERE CODIGO = 'A'"));
        st.execute();
    }
    dmdb->DesconectarEjercicio();
    noHayNingunoConectado();
    EXPECT_THROW(dmdb->DBFArvelo.transaction(), TErrorConexion);

    dmdb->ConectarEjercicio(ruta);
    EXPECT_EQ(dmdb->Ejercicio().selectValue(QStringLiteral("SELECT DESCRIPCION FROM TSERIE WHERE CODIGO = 'A'")).toString(),
              QStringLiteral("PENDIENTE"));
    // A second connection replaces the first on all three stacks.
    const QString otra = copia(QStringLiteral("e2.fdb"));
    dmdb->ConectarEjercicio(otra);
    for (TDMDB::Acceso *a : {&dmdb->DBFArvelo, &dmdb->FDArvelo, &dmdb->IBFArvelo})
        EXPECT_EQ(a->DatabaseName(), otra);
}

TEST_F(TDMDBTest, BadDatabasePathsGiveASpanishMessageAndLeaveNothingConnected)
{
    const QString buena = copia(QStringLiteral("buena.fdb"));
    const QString noBd = tmp.filePath(QStringLiteral("texto.fdb"));
    QFile f(noBd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es una base de datos");
    f.close();
    const struct {
        QString ruta;
        QString texto;
    } casos[] = {
        {tmp.filePath(QStringLiteral("no/existe/EMPRESA1.FDB")), QStringLiteral("No existe la base de datos \"")},
        {QString(), QStringLiteral("No se ha indicado la base de datos.")},
        {noBd, QStringLiteral("No se puede conectar a la base de datos \"")},
    };
    for (const auto &c : casos) {
        dmdb->ConectarEjercicio(buena);   // a failure also closes what was open before
        const QString m = mensaje([&] { dmdb->ConectarEjercicio(c.ruta); });
        EXPECT_TRUE(m.startsWith(c.texto)) << qPrintable(m);
        EXPECT_FALSE(m.contains(QStringLiteral("valid database"))) << qPrintable(m);
        noHayNingunoConectado();
    }
}

TEST_F(TDMDBTest, ServerPathsSplitAtTheFirstColon)
{
    const struct {
        const char *ruta, *server, *database;
    } casos[] = {
        {"SERVIDOR:/datos/EMPRESA1.FDB", "SERVIDOR", "/datos/EMPRESA1.FDB"},
        {"SERVIDOR:C:\\datos\\EMPRESA1.FDB", "SERVIDOR", "C:\\datos\\EMPRESA1.FDB"},
        {"/datos/EMPRESA1.FDB", "", "/datos/EMPRESA1.FDB"},
    };
    for (const auto &c : casos) {
        const auto p = TDMDB::Parametros(QString::fromLatin1(c.ruta), TDMDB::kTimeoutDelegacion);
        EXPECT_EQ(p.Server, QString::fromLatin1(c.server));
        EXPECT_EQ(p.Database, QString::fromLatin1(c.database));
        EXPECT_EQ(p.LoginTimeout, 20);
    }
}

TEST_F(TDMDBTest, TheNoWaitStackFailsAtOnceOnARowAnotherStackHolds)
{
    dmdb->ConectarEjercicio(copia(QStringLiteral("e.fdb")));
    {
        Statement st(dmdb->Ejercicio(), &dmdb->FDArvelo.transaction());
        st.prepare(QStringLiteral("UPDATE TSERIE SET DESCRIPCION = 'X' WHERE CODIGO = 'A'"));
        st.execute();
    }
    TransactionGuard g(dmdb->IBT());
    Statement st(dmdb->Ejercicio(), &dmdb->IBT());
    st.prepare(QStringLiteral("UPDATE TSERIE SET DESCRIPCION = 'Y' WHERE CODIGO = 'A'"));
    EXPECT_THROW(st.execute(), DbError);
}

TEST_F(TDMDBTest, TheStoredPasswordDecidesTheLoginPromptAndTheAdministratorPasswordIsASetting)
{
    EXPECT_TRUE(dmdb->LoginPrompt());
    EXPECT_EQ(dmdb->UsuarioBD(), QStringLiteral("sysdba"));
    EXPECT_EQ(dmdb->ClaveAdministrador(), QString::fromLatin1(TLocalConfig::kClaveAdministradorDefecto));
    config->EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), QStringLiteral("otra"),
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    TDMDB conClave(nullptr, config.get());
    EXPECT_FALSE(conClave.LoginPrompt());
    EXPECT_EQ(conClave.PasswordBD(), QStringLiteral("otra"));
    // The password is a secret: it never stays in the ini file.
    QFile ini(config->FicheroIni());
    if (ini.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(ini.readAll().contains("otra"));
    }
}

TEST_F(TDMDBTest, SessionFoldersAreMadeUnderTheUsersDataFolder)
{
    TConstantes c;
    c.setRaizDatos(tmp.filePath(QStringLiteral("datos")));
    c.setRaizConfiguracion(tmp.filePath(QStringLiteral("cfg")));
    TDMDB d(&c, config.get());
    EXPECT_TRUE(d.NetDir().startsWith(tmp.filePath(QStringLiteral("datos")))) << qPrintable(d.NetDir());
    EXPECT_TRUE(d.NetDir().endsWith(QStringLiteral("NET/")));
    EXPECT_TRUE(QDir(d.NetDir()).exists());
    EXPECT_TRUE(QDir(d.PrivDir()).exists());
}

// ---- central office ----

class CentralTest : public TDMDBTest
{
protected:
    void SetUp() override
    {
        TDMDBTest::SetUp();
        central = copia(QStringLiteral("central.fdb"));
        Connection c(central, qvtest::kDbUser, QString());
        c.connect();
        c.executeSql(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR, USUARIO, CONTRASENA) "
                                    "VALUES (1, 'CENTRO', 'SRV:/d/c.fdb', 'TIENDA1', 'clave1')"));
        c.executeSql(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR, USUARIO, CONTRASENA) "
                                    "VALUES (2, 'PUERTO', 'SRV:/d/p.fdb', 'TIENDA2', 'clave2')"));
        c.disconnect();
        dmdb->ConectarEjercicio(copia(QStringLiteral("tienda.fdb")));
    }
    void datosCentral(const QVariant &ruta, const QString &usuario, const QString &clave)
    {
        dmdb->Ejercicio().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DATADIR_CENTRAL = ?, "
                                                    "USUARIO_CENTRAL = ?, CONTRASENA_CENTRAL = ?"),
                                     {ruta, usuario, clave});
    }
    int local(const QString &sql) { return dmdb->Ejercicio().selectValue(sql).toInt(); }
    QString central;
};

TEST_F(CentralTest, ConnectingTheCentralOfficeRecordsTheBranchAndCopiesTheBranchList)
{
    datosCentral(central, QStringLiteral("TIENDA2"), QStringLiteral("clave2"));
    ScopedScriptedDialogs dialogos;
    dialogos->answerBox(0, QStringLiteral("Conexión verificada."));
    dmdb->ConectarDelegacion(true);
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_TRUE(dmdb->FDCentral().connected());
    EXPECT_EQ(local(QStringLiteral("SELECT C_DELEGACION FROM TEMPRESA_EJERCICIO")), 2);
    EXPECT_EQ(local(QStringLiteral("SELECT COUNT(*) FROM TDELEGACION")), 2);
    // The shop's credentials at the central office are not copied.
    EXPECT_EQ(local(QStringLiteral("SELECT COUNT(*) FROM TDELEGACION WHERE USUARIO IS NOT NULL")), 0);

    // Bringing the same rows again inserts nothing.
    Table destino(dmdb->Ejercicio());
    destino.setTableName(QStringLiteral("TDELEGACION"));
    QString altas;
    dmdb->ConsultaToDbLocal(QStringLiteral("SELECT CODIGO, DESCRIPCION, DATADIR, CORREO FROM TDELEGACION"), destino,
                            altas, 0, QStringLiteral("CODIGO"));
    EXPECT_EQ(altas, QStringLiteral("Rev. TDELEGACION, Registros : 2, Altas: 0"));

    // A query with no row leaves the caller's value alone.
    QString resultado = QStringLiteral("antes");
    dmdb->AbreConsultaDirectaCentral(QStringLiteral("SELECT CODIGO FROM TDELEGACION WHERE CODIGO = 99"), false,
                                     resultado);
    EXPECT_EQ(resultado, QStringLiteral("antes"));
}

TEST_F(CentralTest, CentralFailuresGiveTheirMessagesAndRecordNothing)
{
    const QString noExiste = tmp.filePath(QStringLiteral("no_existe.fdb"));
    const struct {
        QVariant ruta;   // "@" stands for the central office's database
        QString usuario, clave, texto;
    } casos[] = {
        {QVariant(), QStringLiteral("TIENDA1"), QStringLiteral("clave1"),
         QStringLiteral("Debe tener asignada la ruta de la central")},
        {noExiste, QStringLiteral("TIENDA1"), QStringLiteral("clave1"),
         QStringLiteral("No se puede conectar a la central ") + noExiste},
        {QStringLiteral("@"), QStringLiteral("TIENDA1"), QStringLiteral("mala"), QStringLiteral("Datos de acceso incorrectos")},
        // A password built to widen the SQL text is only a wrong password.
        {QStringLiteral("@"), QStringLiteral("TIENDA1"), QStringLiteral("x' OR '1'='1"),
         QStringLiteral("Datos de acceso incorrectos")},
    };
    for (const auto &c : casos) {
        datosCentral(c.ruta == QVariant(QStringLiteral("@")) ? QVariant(central) : c.ruta, c.usuario, c.clave);
        EXPECT_EQ(mensaje([&] { dmdb->ConectarDelegacion(false); }), c.texto);
        EXPECT_EQ(local(QStringLiteral("SELECT COUNT(*) FROM TEMPRESA_EJERCICIO WHERE C_DELEGACION IS NOT NULL")), 0);
        EXPECT_EQ(local(QStringLiteral("SELECT COUNT(*) FROM TDELEGACION")), 0);
    }
}

TEST_F(CentralTest, ABranchThatCannotBeReachedGivesTheBranchMessage)
{
    dmdb->parametrosConexion(dmdb->FDTienda(), central);
    EXPECT_TRUE(dmdb->FDTienda().connected());
    EXPECT_EQ(mensaje([&] { dmdb->parametrosConexion(dmdb->FDTienda(), tmp.filePath(QStringLiteral("x.fdb"))); }),
              QStringLiteral("No se puede conectar a la delegación"));
    EXPECT_FALSE(dmdb->FDTienda().connected());
}

TEST_F(TDMDBTest, ShopsAreReadFromTheSettingsFileAndMissingKeysAreWritten)
{
    const QString xml = tmp.filePath(QStringLiteral("config.xml"));
    const QString tienda = copia(QStringLiteral("t1.fdb"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<Root><Tienda1 Database=\"%1\" Server=\"\"/></Root>").arg(tienda).toUtf8());
    f.close();
    {
        TDMTiendas t(xml);
        EXPECT_EQ(t.dbtienda1, tienda);
        EXPECT_EQ(t.dbtienda2, TDMTiendas::DatabaseDefecto());
        EXPECT_EQ(t.iptienda2, QStringLiteral("localhost"));
        EXPECT_TRUE(t.Connect(1));
        EXPECT_EQ(t.Estado(), QStringLiteral("Base de datos conectada: ") + tienda);
        EXPECT_FALSE(t.Connect(3));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray escrito = f.readAll();
    EXPECT_TRUE(escrito.contains("Tienda2")) << escrito.constData();
}

// ---- companies and fiscal years ----

class TDMEmpTest : public TDMDBTest
{
protected:
    void SetUp() override
    {
        TDMDBTest::SetUp();
        datos = tmp.filePath(QStringLiteral("datos")) + u'/';
        QDir().mkpath(datos);
        constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("cfg")));
        constantes.setRaizDatos(tmp.filePath(QStringLiteral("usuario")));
        QDir().mkpath(constantes.DirIni());
        IniFile ini(constantes.CIniFile());
        ini.WriteString(QStringLiteral("ACCESO"), QStringLiteral("DataDir"), datos);
        cfg = std::make_unique<TLocalConfig>(constantes);
        dmdb = std::make_unique<TDMDB>(&constantes, cfg.get());
        qvtest::copyTemplate(qvtest::multiCompanyTemplate(), datos + QStringLiteral("qvmultiemp.gdb"));
        ASSERT_TRUE(QFile::copy(templ, datos + QStringLiteral("EMPRESA1.FDB")));
        QFile(datos + QStringLiteral("EMPRESA1.FDB")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        emp = std::make_unique<TDMEmp>(*dmdb, &DatosEmpresa, &constantes);
        emp->AbrirModuloPrincipal = [this] { ++aperturas; };
    }
    void TearDown() override
    {
        emp.reset();
        dmdb.reset();
    }
    void multi(const QString &sql)
    {
        Connection c(datos + QStringLiteral("qvmultiemp.gdb"), qvtest::kDbUser, QString());
        c.connect();
        c.executeSql(sql);
    }
    QVariant valorMulti(const QString &sql)
    {
        Connection c(datos + QStringLiteral("qvmultiemp.gdb"), qvtest::kDbUser, QString());
        c.connect();
        return c.selectValue(sql);
    }
    // The companies database as it was made before its yes/no columns had domains.
    void aLaAntigua()
    {
        multi(QStringLiteral("ALTER TABLE TEJERCICIO ALTER COLUMN VISIBLE TYPE SMALLINT"));
        multi(QStringLiteral("ALTER TABLE TEJERCICIO ALTER COLUMN BORRADO TYPE SMALLINT"));
        multi(QStringLiteral("DROP DOMAIN DBOLTRUE"));
        multi(QStringLiteral("DROP DOMAIN DBOLFALSE"));
        ASSERT_EQ(dominios(), QStringLiteral("|"));
    }
    // The domains of VISIBLE and BORRADO, "VISIBLE|BORRADO", "" for one that has none of its own.
    QString dominios()
    {
        return valorMulti(QStringLiteral(
                              "SELECT LIST(IIF(F.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(F.RDB$FIELD_SOURCE)), '|') FROM "
                              "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TEJERCICIO' "
                              "AND RDB$FIELD_NAME IN ('VISIBLE', 'BORRADO') ORDER BY RDB$FIELD_NAME DESC) F"))
            .toString();
    }
    // The table's metadata version: any ALTER of it makes a new one.
    int formatoEjercicio()
    {
        return valorMulti(QStringLiteral("SELECT RDB$FORMAT FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEJERCICIO'")).toInt();
    }

    TConstantes constantes;
    std::unique_ptr<TLocalConfig> cfg;
    QString datos;
    TDatosEmpresa DatosEmpresa;
    std::unique_ptr<TDMEmp> emp;
    int aperturas = 0;
};

TEST_F(TDMEmpTest, ConnectingAYearFillsTheCompanyRecordAndTheYearsOwnRow)
{
    multi(QStringLiteral("UPDATE TEMPRESA SET NOMBRE = 'ZAPATERIA', RAZONSOCIAL = 'ZAPATOS SL', NIF = 'B12345678', "
                         "CPOSTAL = 20001, TELEFONO = '943000000', DIRCONTABILIDAD = '/conta' WHERE CODIGO = 1"));
    multi(QStringLiteral("UPDATE TEJERCICIO SET DESCRIPCION = '2026' WHERE CODIGO = 1"));
    emp->AbrirEmpresas();
    EXPECT_EQ(emp->DataDir(), datos);
    ASSERT_EQ(emp->TEjercicio[QStringLiteral("RUTA")].asString(), QStringLiteral("EMPRESA1.FDB"));
    const QString ruta = emp->DataDir() + emp->TEjercicio[QStringLiteral("RUTA")].asString();
    // The main module (its login's audit row) already sees the year being entered.
    QString alAbrir;
    emp->AbrirModuloPrincipal = [&] {
        ++aperturas;
        alAbrir = DatosEmpresa.AliasEmpresa + QStringLiteral(" - ") + DatosEmpresa.DescripcionEjercicio;
    };
    emp->conectar_ejercicio(ruta);

    EXPECT_EQ(aperturas, 1);
    EXPECT_EQ(alAbrir, QStringLiteral("ZAPATERIA - 2026"));
    EXPECT_TRUE(dmdb->DBFArvelo.Connected());
    EXPECT_EQ(DatosEmpresa.CodigoEmpresa, 1);
    EXPECT_EQ(DatosEmpresa.CodigoEjercicio, 1);
    EXPECT_EQ(DatosEmpresa.NombreEmpresa, QStringLiteral("ZAPATOS SL"));
    EXPECT_EQ(DatosEmpresa.AliasEmpresa, QStringLiteral("ZAPATERIA"));
    EXPECT_EQ(DatosEmpresa.DescripcionEjercicio, QStringLiteral("2026"));
    EXPECT_EQ(DatosEmpresa.cp, QStringLiteral("20001"));
    EXPECT_EQ(DatosEmpresa.DigitosN5, 4);
    EXPECT_EQ(DatosEmpresa.DirectorioContabilidad, QStringLiteral("/conta"));
    EXPECT_TRUE(DatosEmpresa.Logotipo.isNull());

    Connection &db = dmdb->Ejercicio();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TEMPRESA_EJERCICIO")).toInt(), 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT RAZONSOCIAL FROM TEMPRESA_EJERCICIO")).toString(), QStringLiteral("ZAPATOS SL"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT DESCRIPCION FROM TEMPRESA_EJERCICIO")).toString(), QStringLiteral("2026"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT C_EJERCICIO FROM TEMPRESA_EJERCICIO")).toInt(), 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CPOSTAL FROM TEMPRESA_EJERCICIO")).toInt(), 20001);

    emp->CerrarEmpresas();
    emp->desconectar_ejercicio();
    EXPECT_FALSE(dmdb->DBFArvelo.Connected());
    EXPECT_FALSE(dmdb->FDArvelo.Connected());
    EXPECT_EQ(DatosEmpresa.CodigoEmpresa, 1);   // kept: the window finds the last year again
}

// Each log-in copies the company into the year's own row, the chain head every TicketBAI record of
// a till locks: a second attachment (a till selling) holds it. A log-in with nothing new leaves the
// row alone; one with a changed company waits for the sale, meets its commit and tries again.
TEST_F(TDMEmpTest, ALoginWritesTheYearsRowOnlyWhenTheCompanyChangedAndWaitsForASaleHoldingIt)
{
    const QString ruta = datos + QStringLiteral("EMPRESA1.FDB");
    const auto entra = [&] {
        emp->AbrirEmpresas();
        emp->conectar_ejercicio(ruta);
        emp->CerrarEmpresas();
    };
    entra();
    Connection caja(ruta, qvtest::kDbUser, QString());
    caja.connect();
    Transaction &venta = caja.defaultTransaction();
    const auto retenFila = [&] {
        venta.start();
        caja.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RUTATBAI = RUTATBAI"));
    };
    const auto razon = [&] {
        Transaction t(caja, Transaction::Isolation::ReadOnly);
        t.start();
        const QString r = Statement::allRows(caja, &t, QStringLiteral("SELECT RAZONSOCIAL FROM TEMPRESA_EJERCICIO")).value(0).value(0).toString();
        t.commit();
        return r;
    };

    retenFila();
    const quint64 conflictos = ConflictRetry::ConflictosDelProceso();
    EXPECT_EQ(mensaje(entra), QString());
    EXPECT_EQ(ConflictRetry::ConflictosDelProceso(), conflictos);   // it never waited for the row
    venta.commit();

    multi(QStringLiteral("UPDATE TEMPRESA SET RAZONSOCIAL = 'NUEVA RAZON SL' WHERE CODIGO = 1"));
    retenFila();
    // The sale commits once the log-in waits for its row in the engine.
    const int adjunto = dmdb->Ejercicio().selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
    std::thread confirma([&] {
        for (;;) {
            if (ConflictRetry::ConflictosDelProceso() != conflictos)
                break;
            Connection mira(ruta, qvtest::kDbUser, QString());
            mira.connect();
            const int esperando = mira.selectValue(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? "
                                                                  "AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'TEMPRESA_EJERCICIO'"),
                                                   {adjunto})
                                      .toInt();
            mira.disconnect();
            if (esperando > 0)
                break;
            std::this_thread::yield();
        }
        venta.commit();
    });
    const QString m = mensaje(entra);
    confirma.join();
    EXPECT_EQ(m, QString());
    EXPECT_TRUE(dmdb->DBFArvelo.Connected());
    EXPECT_EQ(razon(), QStringLiteral("NUEVA RAZON SL"));
}

TEST_F(TDMEmpTest, AFailureAfterConnectingIsWrappedAndLeavesTheYearClosedAndUnwritten)
{
    multi(QStringLiteral("UPDATE TEMPRESA SET RAZONSOCIAL = 'OTRA SA' WHERE CODIGO = 1"));
    emp->AbrirEmpresas();
    const QString ruta = datos + QStringLiteral("EMPRESA1.FDB");
    emp->AbrirModuloPrincipal = [] { throw DataSetError(QStringLiteral("Usuario o clave incorrectos")); };
    EXPECT_EQ(mensaje([&] { emp->conectar_ejercicio(ruta); }),
              QStringLiteral("Error al intentar conectar al ejercicio.\"%1\"\nDebido al error :\n\nUsuario o clave incorrectos")
                  .arg(ruta));
    EXPECT_FALSE(dmdb->DBFArvelo.Connected());
    EXPECT_EQ(DatosEmpresa.CodigoEmpresa, 0);
    Connection c(ruta, qvtest::kDbUser, QString());
    c.connect();
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM TEMPRESA_EJERCICIO WHERE RAZONSOCIAL = 'OTRA SA'")).toInt(), 0);

    // A year database that is not there: the connection's own message, unchanged.
    emp->AbrirModuloPrincipal = nullptr;
    const QString m = mensaje([&] { emp->conectar_ejercicio(datos + QStringLiteral("NOESTA.FDB")); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("No existe la base de datos"))) << qPrintable(m);
}

TEST_F(TDMEmpTest, TheCompaniesDatabaseMissingOrEmptyGivesItsMessage)
{
    multi(QStringLiteral("DELETE FROM TEJERCICIO"));
    multi(QStringLiteral("DELETE FROM TEMPRESA"));
    EXPECT_EQ(mensaje([&] { emp->AbrirEmpresas(); }),
              QStringLiteral("No se ha creado ninguna empresa. No podrá seleccionar ningún ejercicio"));
    emp->CerrarEmpresas();
    QFile::remove(datos + QStringLiteral("qvmultiemp.gdb"));
    const QString m = mensaje([&] { emp->AbrirEmpresas(); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("No se ha podido conectar a las empresas.Error: "))) << qPrintable(m);
    EXPECT_FALSE(emp->DBMultiEmp().connected());
    // A file that is no database: said in Spanish, not in the engine's words.
    {
        QFile f(datos + QStringLiteral("qvmultiemp.gdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    EXPECT_EQ(mensaje([&] { emp->AbrirEmpresas(); }),
              QStringLiteral("No se ha podido conectar a las empresas.Error: El fichero no es una base de datos del programa o "
                             "está dañado."));
    EXPECT_FALSE(emp->DBMultiEmp().connected());
}

// The start's attachment made in advance reads both tables in its thread as the selection reads
// them: the selection that takes it over prepares nothing again.
TEST_F(TDMEmpTest, TakingTheEarlyAttachmentOverPreparesNothingItsThreadRead)
{
    emp->AbrirEmpresas();
    const quint64 propias = emp->DBMultiEmp().statementCache().prepares();
    const int empresas = emp->TEmpresa.recordCount();
    const int ejercicios = emp->TEjercicio.recordCount();
    emp->CerrarEmpresas();

    // One more statement of the thread's own shows that its attachment is the one taken over.
    const QString otra = QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    emp->AdelantaApertura(std::make_unique<PrecargaMotor>(datos + QStringLiteral("qvmultiemp.gdb"), [&](Connection &c) {
        TDMEmp::PreparaApertura(c);
        c.selectValue(otra);
    }));
    emp->AbrirEmpresas();
    EXPECT_EQ(emp->DBMultiEmp().statementCache().prepares(), propias + 1);
    EXPECT_EQ(emp->TEmpresa.recordCount(), empresas);
    EXPECT_EQ(emp->TEjercicio.recordCount(), ejercicios);
    EXPECT_GT(ejercicios, 0);
}

TEST_F(TDMEmpTest, YearsListOnlyVisibleOnesAndNewRowsTakeTheHighestCodePlusOne)
{
    multi(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA, ESTADO, VISIBLE, BORRADO) "
                         "VALUES (2, 1, 'OCULTO', 'E2.FDB', 2, 0, 0)"));
    multi(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA, ESTADO, VISIBLE, BORRADO) "
                         "VALUES (5, 1, 'BORRADO', 'E5.FDB', 2, 1, 1)"));
    multi(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA, ESTADO, VISIBLE, BORRADO) "
                         "VALUES (3, 1, 'CERRADO', 'E3.FDB', 2, 1, 0)"));
    emp->AbrirEmpresas();
    QStringList listados, estados;
    for (emp->TEjercicio.first(); !emp->TEjercicio.eof(); emp->TEjercicio.next()) {
        listados << emp->TEjercicio[QStringLiteral("DESCRIPCION")].asString();
        estados << emp->TEjercicio[QStringLiteral("ESTADOCALC")].asString();
    }
    EXPECT_EQ(listados, QStringList({QStringLiteral("EJERCICIO 1"), QStringLiteral("CERRADO")}));
    EXPECT_EQ(estados, QStringList({QStringLiteral("ABIERTO"), QStringLiteral("CERRADO")}));

    emp->TEjercicio.insert();
    EXPECT_EQ(emp->TEjercicio[QStringLiteral("CODIGO")].asInteger(), 6);   // hidden rows count too
    emp->TEjercicio[QStringLiteral("DESCRIPCION")].setText(QStringLiteral("ejercicio nuevo  "));
    emp->TEjercicio[QStringLiteral("RUTA")].setValue(QStringLiteral("E6.FDB"));
    emp->TEjercicio.post();
    EXPECT_EQ(emp->DBMultiEmp().selectValue(QStringLiteral("SELECT DESCRIPCION FROM TEJERCICIO WHERE CODIGO = 6")).toString(),
              QStringLiteral("EJERCICIO NUEVO"));
    EXPECT_EQ(emp->DBMultiEmp().selectValue(QStringLiteral("SELECT C_EMPRESA FROM TEJERCICIO WHERE CODIGO = 6")).toInt(), 1);

    emp->TEmpresa.insert();
    EXPECT_EQ(emp->TEmpresa[QStringLiteral("CODIGO")].asInteger(), 2);
    emp->TEmpresa.cancel();
}

TEST_F(TDMEmpTest, AConnectedCompanyThatIsNoLongerListedDisconnectsTheYear)
{
    emp->AbrirEmpresas();
    emp->conectar_ejercicio(datos + QStringLiteral("EMPRESA1.FDB"));
    emp->PosicionaEjercicioActual();
    EXPECT_TRUE(dmdb->DBFArvelo.Connected());
    DatosEmpresa.CodigoEjercicio = 9;
    EXPECT_EQ(mensaje([&] { emp->PosicionaEjercicioActual(); }),
              QStringLiteral("El Ejercicio actual no existe o ha sido revocado su permiso de acceso."));
    EXPECT_FALSE(dmdb->DBFArvelo.Connected());
}

// A companies database made before its yes/no columns had their domains takes them when the program
// opens it, keeping its rows and defaults; the next opening finds nothing to do.
TEST_F(TDMEmpTest, AnOldCompaniesDatabaseTakesItsYesNoDomainsWhenOpenedOnce)
{
    aLaAntigua();
    emp->AbrirEmpresas();
    EXPECT_EQ(dominios(), QStringLiteral("DBOLTRUE|DBOLFALSE"));
    EXPECT_EQ(emp->TEjercicio[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("EJERCICIO 1"));
    // A row stored without them still takes the column defaults.
    emp->DBMultiEmp().executeSql(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, RUTA) VALUES (7, 1, 'E7.FDB')"));
    EXPECT_EQ(valorMulti(QStringLiteral("SELECT VISIBLE || '/' || BORRADO FROM TEJERCICIO WHERE CODIGO = 7")).toString(),
              QStringLiteral("1/0"));

    const int formato = formatoEjercicio();
    emp->CerrarEmpresas();
    emp->AbrirEmpresas();
    EXPECT_EQ(formatoEjercicio(), formato);
    EXPECT_EQ(dominios(), QStringLiteral("DBOLTRUE|DBOLFALSE"));
}

// Another workstation bringing the database up to date at the same moment (its work not yet
// committed): this opening goes on with the database as it is, nothing half done, and a later one
// finds it done or does it.
TEST_F(TDMEmpTest, ACompaniesDatabaseBeingChangedElsewhereOpensAsItIsAndIsUpdatedLater)
{
    aLaAntigua();
    {
        Connection otro(datos + QStringLiteral("qvmultiemp.gdb"), qvtest::kDbUser, QString());
        otro.connect();
        TransactionGuard g(otro.defaultTransaction());
        otro.executeSql(QStringLiteral("CREATE DOMAIN DBOLFALSE AS SMALLINT DEFAULT 0"));
        emp->AbrirEmpresas();
        EXPECT_EQ(emp->TEjercicio[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("EJERCICIO 1"));
        EXPECT_EQ(valorMulti(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'DBOLTRUE'")).toInt(), 0);
        EXPECT_EQ(dominios(), QStringLiteral("|"));
        emp->CerrarEmpresas();
    }
    emp->AbrirEmpresas();
    EXPECT_EQ(dominios(), QStringLiteral("DBOLTRUE|DBOLFALSE"));
}

// ---- a real server ----

TEST_F(TDMDBTest, AServerDatabaseConnectsWithTheStoredPasswordAndALostServerIsReported)
{
    qvtest::FirebirdServer servidor;
    if (!servidor.start())
        GTEST_SKIP() << qPrintable(servidor.reason());
    const QString clave = servidor.password();
    const QString ruta = servidor.database(tmp.filePath(QStringLiteral("srv.fdb")));
    try {
        Connection::createDatabase(ruta, qvtest::kDbUser, clave);
    } catch (const DbError &e) {
        GTEST_SKIP() << "el servidor Firebird no acepta conexiones: " << qPrintable(e.message());
    }

    // No stored password: the user is asked; a cancel connects nothing.
    {
        TDMDB sinClave(nullptr, config.get());
        ASSERT_TRUE(sinClave.LoginPrompt());
        sinClave.PedirCredenciales = [](QString &, QString &) { return false; };
        EXPECT_EQ(mensaje([&] { sinClave.ConectarEjercicio(ruta); }), QStringLiteral("Conexión cancelada por el usuario."));
        EXPECT_FALSE(sinClave.DBFArvelo.Connected());
        sinClave.PedirCredenciales = [&](QString &, QString &p) {
            p = clave;
            return true;
        };
        sinClave.ConectarEjercicio(ruta);
        EXPECT_TRUE(sinClave.IBFArvelo.Connected());
    }

    // Wrong stored password: the server refuses; nothing stays connected.
    config->EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), QStringLiteral("mala"),
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    TDMDB d(nullptr, config.get());
    const QString m = mensaje([&] { d.ConectarEjercicio(ruta); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("No se puede conectar a la base de datos \"") + ruta)) << qPrintable(m);
    EXPECT_FALSE(d.DBFArvelo.Connected());

    config->EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), clave,
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    d.ConectarEjercicio(ruta);
    EXPECT_TRUE(d.DBFArvelo.Connected());
    EXPECT_TRUE(d.FDArvelo.InTransaction());
    EXPECT_EQ(d.Ejercicio().selectValue(QStringLiteral("SELECT 7 FROM RDB$DATABASE")).toInt(), 7);
    d.CompruebaConexion();

    servidor.kill();
    const QString perdida = mensaje([&] { d.CompruebaConexion(); });
    EXPECT_TRUE(perdida.startsWith(QStringLiteral("Se ha perdido la conexión con la base de datos"))) << qPrintable(perdida);
    EXPECT_FALSE(d.DBFArvelo.Connected());
    EXPECT_FALSE(d.FDArvelo.Connected());
}

// The central office on a server: reached with the central's own account over SRP and wire
// encryption; the shop's administrator password is never the one sent; a server that offers only
// the old login, or no encryption, is refused before anything is asked of it.
TEST_F(TDMDBTest, TheCentralIsReachedOnlyWithItsOwnAccountOverSrpAndEncryption)
{
    const QString acceso = QString::fromLatin1(TLocalConfig::kSeccionAcceso);
    struct Caso {
        const char *nombre;
        QStringList config;      // of the central's server
        bool cuenta;             // the central's account set on this workstation
        const char *mensaje;     // start of the refusal; null: connects
    } casos[] = {
        {"sin cuenta de la central", {}, false, "Falta el usuario o la clave de la central"},
        {"solo el acceso antiguo", {QStringLiteral("AuthServer = Legacy_Auth"), QStringLiteral("WireCrypt = Enabled")}, true,
         "No se puede conectar a la central"},
        {"sin cifrado", {QStringLiteral("WireCrypt = Disabled")}, true, "No se puede conectar a la central"},
        {"SRP y cifrado", {}, true, nullptr},
    };
    // The shop's own administrator password is something else: it must never be what works.
    SecretStore(config->FicheroSecretos()).SetValue(acceso + QStringLiteral("/ClaveAdministrador"), QStringLiteral("de-la-tienda"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        qvtest::FirebirdServer servidor;
        servidor.setConfig(c.config);
        // The central's account on a server of the old method is one of that method.
        const bool antiguo = c.config.join(u' ').contains(QStringLiteral("Legacy_Auth"));
        const QString usuario = antiguo ? QStringLiteral("LEGADO") : servidor.user();
        if (antiguo)
            servidor.addLegacyUser(usuario, QStringLiteral("clave9"));
        if (!servidor.start())
            GTEST_SKIP() << qPrintable(servidor.reason());
        const QString central = copia(QStringLiteral("central-%1.fdb").arg(int(&c - casos)));
        {
            Connection cc(central, qvtest::kDbUser, QString());
            cc.connect();
            cc.executeSql(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, USUARIO, CONTRASENA) "
                                         "VALUES (3, 'CENTRO', 'TIENDA3', 'clave3')"));
        }
        if (!c.mensaje) {
            // The installed server shares its security database with every other server of the
            // machine: when another holds it, logins cannot be tried here.
            try {
                Connection prueba(servidor.database(central), servidor.user(), servidor.password());
                prueba.connect();
            } catch (const DbError &e) {
                GTEST_SKIP() << "el servidor Firebird no acepta conexiones: " << qPrintable(e.message());
            }
        }
        const QString clave = antiguo ? QStringLiteral("clave9") : servidor.password();
        if (antiguo) {
            // That server takes the old login from a client that offers it: the client's own
            // settings would send it the password's hash.
            Connection cualquiera(servidor.database(central), usuario, clave);
            EXPECT_NO_THROW(cualquiera.connect());
        }
        config->EscribirRegistro(QString::fromLatin1(TDMDB::kUsuarioCentral), c.cuenta ? usuario : QString(), acceso);
        config->EscribirRegistro(QString::fromLatin1(TDMDB::kClaveCentral), c.cuenta ? clave : QString(), acceso);
        TDMDB d(nullptr, config.get());
        d.ConectarEjercicio(copia(QStringLiteral("tienda-%1.fdb").arg(int(&c - casos))));
        d.Ejercicio().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DATADIR_CENTRAL = ?, USUARIO_CENTRAL = 'TIENDA3', "
                                                "CONTRASENA_CENTRAL = 'clave3'"),
                                 {servidor.database(central)});
        const QString m = mensaje([&] { d.ConectarDelegacion(false); });
        const QVariant delegacion = d.Ejercicio().selectValue(QStringLiteral("SELECT C_DELEGACION FROM TEMPRESA_EJERCICIO"));
        if (!c.mensaje) {
            EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
            EXPECT_EQ(delegacion.toInt(), 3);
        } else {
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensaje))) << qPrintable(m);
            EXPECT_FALSE(m.contains(QStringLiteral("Error occurred"))) << qPrintable(m);
            EXPECT_TRUE(delegacion.isNull());
            EXPECT_FALSE(d.FDCentral().connected());
        }
        // The password never lands in the ini file.
        QFile ini(tmp.filePath(QStringLiteral("qv.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(c.cuenta && ini.readAll().contains(clave.toUtf8()));
    }
}

} // namespace
