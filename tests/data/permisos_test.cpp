// Users and permissions without windows: the answer for a form by class name and for a report,
// the super-user, the rows a new user gets, the changes the permission grids make, and the field
// handlers of the user and permission tables.
#include "TemplateDb.h"
#include "core/TLocalConfig.h"
#include "data/PasswordHash.h"
#include "data/SchemaBuilder.h"
#include "data/TPermisos.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Forms and reports of the fixture (codes far from any seeded ones).
constexpr int kFrmClientes = 901;
// After SetUp, PEPE holds 0 on clientes, 1 on articulos, 2 on exportar, NULL on nulo and no row on
// sin fila, so each form reaches one answer. JUAN keeps the 0 the triggers give every row.
constexpr int kFrmArticulos = 902;
constexpr int kFrmExportar = 903;
constexpr int kFrmSinFila = 904;
constexpr int kFrmNulo = 905;
// Each report hangs on one form: factura on clientes, albaran on articulos, etiqueta on exportar
// and nulo on sin fila, the pairs PermisoReportsPorFormulario follows.
constexpr int kRepFactura = 951;
constexpr int kRepAlbaran = 952;
constexpr int kRepEtiqueta = 953;
constexpr int kRepNulo = 954;

// Adds two users, the forms and reports above with PEPE's rows set to one code each, and a master
// password in a workstation config kept on its own files.
class Permisos : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        exec("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('PEPE', 'x')");
        exec("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('JUAN', 'x')");
        // Rows for both users come from the schema's triggers, each with code 0.
        formulario(kFrmClientes, "TFRCLIENTES");
        formulario(kFrmArticulos, "TFRARTICULOS");
        formulario(kFrmExportar, "TFEXPORTAREXCEL");
        formulario(kFrmSinFila, "TFRSINFILA");
        formulario(kFrmNulo, "TFRNULO");
        report(kRepFactura, "FACTURA", kFrmClientes);
        report(kRepAlbaran, "ALBARAN", kFrmArticulos);
        report(kRepEtiqueta, "ETIQUETA", kFrmExportar);
        report(kRepNulo, "NULO", kFrmSinFila);
        permiso("PEPE", kFrmArticulos, 1);
        permiso("PEPE", kFrmExportar, 2);
        // A NULL code is not 0: the form answer reads it as full access, while PermisoImpreso
        // refuses it.
        permiso("PEPE", kFrmNulo, QVariant());
        // Deleting PEPE's row, rather than setting a code, gives a form the user has no row for.
        // validausuario answers 3 for it and AsignaPermiso refuses it.
        db.executeSql(QStringLiteral("DELETE FROM TPERMISO WHERE NOMBRE = 'PEPE' AND C_FORMULARIO = ?"), {kFrmSinFila});
        permisoReport("PEPE", kRepAlbaran, 2);
        permisoReport("PEPE", kRepNulo, QVariant());
        // Likewise the etiqueta report has no row for PEPE, which only the super-user gets past.
        db.executeSql(QStringLiteral("DELETE FROM TPERMISOREPORT WHERE NOMBRE = 'PEPE' AND C_REPORT = ?"),
                      {kRepEtiqueta});
        // The administrator has set a master password on this workstation.
        config = std::make_unique<TLocalConfig>(path(QStringLiteral("puesto.ini")), path(QStringLiteral("secretos")));
        // The static TPermisos calls read the workstation config through this global. TearDown
        // clears it before the fixture, and config with it, goes away.
        TLocalConfig::SetGlobal(config.get());
        // Set as Maestra1, it is later accepted as MAESTRA1 and refused as maestra1. So the stored
        // value stands for the upper-cased word, and the password asked with is compared as it
        // comes.
        TPermisos::FijarClaveMaestra(*config, QStringLiteral("Maestra1"));
    }
    void TearDown() override
    {
        TLocalConfig::SetGlobal(nullptr);
        FiscalDbTest::TearDown();
    }

    void exec(const char *sql) { db.executeSql(QString::fromLatin1(sql)); }
    void formulario(int codigo, const char *nombre)
    {
        db.executeSql(QStringLiteral("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (?, ?, ?)"),
                      {codigo, QString::fromLatin1(nombre), QString::fromLatin1(nombre)});
    }
    void report(int codigo, const char *nombre, int c_formulario)
    {
        db.executeSql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, C_FORMULARIO) VALUES (?, ?, ?)"),
                      {codigo, QString::fromLatin1(nombre), c_formulario});
    }
    // Only updates the row the triggers made; where that row was deleted, nothing changes and
    // nothing is created.
    void permiso(const char *usuario, int c_formulario, const QVariant &tipo)
    {
        db.executeSql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = ? WHERE NOMBRE = ? AND C_FORMULARIO = ?"),
                      {tipo, QString::fromLatin1(usuario), c_formulario});
    }
    void permisoReport(const char *usuario, int c_report, const QVariant &tipo)
    {
        db.executeSql(QStringLiteral("UPDATE TPERMISOREPORT SET TIPOPERMISO = ? WHERE NOMBRE = ? AND C_REPORT = ?"),
                      {tipo, QString::fromLatin1(usuario), c_report});
    }
    QVariant codigoForm(const char *usuario, int c_formulario)
    {
        return db.selectValue(QStringLiteral("SELECT TIPOPERMISO FROM TPERMISO WHERE NOMBRE = ? AND C_FORMULARIO = ?"),
                              {QString::fromLatin1(usuario), c_formulario});
    }
    QVariant codigoReport(const char *usuario, int c_report)
    {
        return db.selectValue(QStringLiteral("SELECT TIPOPERMISO FROM TPERMISOREPORT WHERE NOMBRE = ? AND C_REPORT = ?"),
                              {QString::fromLatin1(usuario), c_report});
    }

    std::unique_ptr<TLocalConfig> config;
    QString usuario = QStringLiteral("PEPE");
    QString password = QStringLiteral("CUALQUIERA");
    // Initialised from usuario and password, which are declared before it. The tests change those
    // two between questions and expect each answer to follow the new values.
    TPermisos permisos{db, usuario, password};
};

// codigo is the validausuario answer: 0 full, 1 read-only, 2 no access, 3 no row for that user and
// form.
struct CasoFormulario {
    const char *usuario;
    const char *password;
    const char *formulario;
    int codigo;           // validausuario
    int resultado;        // RaisePermisosAccTotal: 1 true, 0 false, -1 raises
    const char *mensaje;  // part of the message when it raises
};

TEST_F(Permisos, FormAnswerFollowsTheUsersRowTheNameAndTheSuperUser)
{
    // Worked case: PEPE on TFRARTICULOS reads 1, so RaisePermisosAccTotal returns false without
    // raising. On TFEXPORTAREXCEL the 2 raises, and where no row is found the 3 raises a message
    // naming the form as it was asked.
    const CasoFormulario casos[] = {
        {"PEPE", "X", "TFRCLIENTES", 0, 1, nullptr},
        {"PEPE", "X", "TFRARTICULOS", 1, 0, nullptr},
        {"PEPE", "X", "TFEXPORTAREXCEL", 2, -1, "No tiene permiso para acceder a este formulario"},
        {"PEPE", "X", "TFExportarExcel", 2, -1, "No tiene permiso"},      // form name ignores case
        {"PEPE", "X", "TFRNULO", 0, 1, nullptr},                          // NULL reads as full
        {"PEPE", "X", "TFRSINFILA", 3, -1, "No existe el permiso para el formulario TFRSINFILA"},
        {"PEPE", "X", "TFrNoExiste", 3, -1, "No existe el permiso para el formulario TFrNoExiste"},
        {"pepe", "X", "TFRCLIENTES", 3, -1, "No existe el permiso"},       // user name is exact
        {"JUAN", "X", "TFRARTICULOS", 0, 1, nullptr},
        {"SysDba", "MAESTRA1", "TFEXPORTAREXCEL", 0, 1, nullptr},         // super-user, any case
        {"sysdba", "MAESTRA1", "TFrNoExiste", 0, 1, nullptr},
        {"SYSDBA", "maestra1", "TFRCLIENTES", 3, -1, "No existe el permiso"}, // not as the login sends it
        {"SYSDBA", "ZEKTO", "TFRCLIENTES", 3, -1, "No existe el permiso"},    // the old built-in one
    };
    for (const CasoFormulario &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.usuario, c.password, c.formulario).toStdString());
        usuario = QString::fromLatin1(c.usuario);
        password = QString::fromLatin1(c.password);
        const QString nombre = QString::fromLatin1(c.formulario);
        EXPECT_EQ(permisos.validausuario(nombre), c.codigo);
        // A negative resultado means the call must throw DataSetError; the message is only checked
        // to contain the case's text.
        if (c.resultado >= 0) {
            EXPECT_EQ(permisos.RaisePermisosAccTotal(nombre), c.resultado == 1);
        } else {
            try {
                permisos.RaisePermisosAccTotal(nombre);
                ADD_FAILURE() << "no refusal";
            } catch (const DataSetError &e) {
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.mensaje))) << e.message().toStdString();
            }
        }
    }
}

TEST_F(Permisos, ReportAnswerIsTrueOnlyForARowWithZeroOrTheSuperUser)
{
    // For a plain user, only a row holding exactly 0 allows printing. The super-user passes on any
    // report, one without a row included.
    const struct {
        const char *usuario;
        const char *password;
        int report;
        bool permitido;
    } casos[] = {
        {"PEPE", "X", kRepFactura, true},
        {"PEPE", "X", kRepAlbaran, false},   // 2
        {"PEPE", "X", kRepEtiqueta, false},  // no row
        {"PEPE", "X", kRepNulo, false},      // NULL is not "0"
        {"PEPE", "X", 999, false},           // no such report
        {"sYsDbA", "MAESTRA1", kRepAlbaran, true},
        {"sYsDbA", "MAESTRA1", kRepEtiqueta, true},
        {"SYSDBA", "OTRA", kRepFactura, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.usuario)).arg(c.report).toStdString());
        usuario = QString::fromLatin1(c.usuario);
        password = QString::fromLatin1(c.password);
        EXPECT_EQ(permisos.PermisoImpreso(c.report), c.permitido);
    }
}

TEST_F(Permisos, CodeByFormCodeHasNoSuperUserRule)
{
    // Asked by code, NULL also reads as 0 and a missing row as 3.
    EXPECT_EQ(permisos.validausuariocodigo(kFrmArticulos), 1);
    EXPECT_EQ(permisos.validausuariocodigo(kFrmNulo), 0);
    EXPECT_EQ(permisos.validausuariocodigo(kFrmSinFila), 3);
    usuario = QStringLiteral("sysdba");
    password = QStringLiteral("MAESTRA1");
    EXPECT_TRUE(permisos.ubberusuario());
    // SYSDBA has no rows of its own, so even as super-user the answer by code stays 3.
    EXPECT_EQ(permisos.validausuariocodigo(kFrmClientes), 3);
}

TEST_F(Permisos, MasterPasswordHasNoDefaultAndIsKeptOnlyAsAHash)
{
    const QString sysdba = QStringLiteral("sysdba");
    // Unset: the super-user is off, the published word included.
    {
        // A config on fresh files holds no master password, so no word makes sysdba a super-user,
        // and the form question falls back to the missing row.
        TLocalConfig nuevo(path(QStringLiteral("nuevo.ini")), path(QStringLiteral("nuevos")));
        TLocalConfig::SetGlobal(&nuevo);
        EXPECT_FALSE(TPermisos::HayClaveMaestra());
        for (const char *clave : {"ZEKTO", "", "MAESTRA1"})
            EXPECT_FALSE(TPermisos::EsSuperUsuario(sysdba, QString::fromLatin1(clave))) << clave;
        usuario = sysdba;
        password = QStringLiteral("ZEKTO");
        EXPECT_FALSE(permisos.ubberusuario());
        EXPECT_EQ(permisos.validausuario(QStringLiteral("TFRCLIENTES")), 3);
        // Restored inside the block, before nuevo is destroyed, so the global is never left on an
        // object that is gone.
        TLocalConfig::SetGlobal(config.get());
    }
    // Set by the administrator: a salted hash in the secrets, nothing in the ini or in clear.
    EXPECT_TRUE(TPermisos::EsSuperUsuario(QStringLiteral("SYSDBA"), QStringLiteral("MAESTRA1")));
    // Only the user name sysdba, in any case, can be the super-user: ADMIN with the right word is
    // refused.
    EXPECT_FALSE(TPermisos::EsSuperUsuario(QStringLiteral("ADMIN"), QStringLiteral("MAESTRA1")));
    EXPECT_FALSE(TPermisos::EsSuperUsuario(sysdba, QStringLiteral("ZEKTO")));
    const QByteArray ini = readFile(QStringLiteral("puesto.ini")), secretos = readFile(QStringLiteral("secretos"));
    EXPECT_FALSE(ini.contains("ClaveMaestra"));
    // Upper-casing the secrets file catches the word if it were stored in any case.
    EXPECT_FALSE(secretos.toUpper().contains("MAESTRA1"));
    EXPECT_TRUE(secretos.contains("pbkdf2-sha256$"));
    // Removed: off again.
    TPermisos::FijarClaveMaestra(*config, QString());
    EXPECT_FALSE(TPermisos::HayClaveMaestra());
    EXPECT_FALSE(TPermisos::EsSuperUsuario(sysdba, QStringLiteral("MAESTRA1")));

    // A clear value left in an old ini file still works once, and is kept as a hash from then on.
    const QString viejo = writeFile(QStringLiteral("viejo.ini"), "[ACCESO]\r\nClaveMaestra=OTRACLAVE\r\n");
    TLocalConfig antiguo(viejo, path(QStringLiteral("viejos")));
    TLocalConfig::SetGlobal(&antiguo);
    // The first question accepts the clear value and moves it. Afterwards neither the ini nor the
    // new secrets file holds the word, and the last check passes on the hash alone.
    EXPECT_TRUE(TPermisos::EsSuperUsuario(QStringLiteral("SYSDBA"), QStringLiteral("OTRACLAVE")));
    EXPECT_FALSE(TPermisos::EsSuperUsuario(sysdba, QStringLiteral("ZEKTO")));
    EXPECT_FALSE(readFile(QStringLiteral("viejo.ini")).contains("OTRACLAVE"));
    EXPECT_FALSE(readFile(QStringLiteral("viejos")).contains("OTRACLAVE"));
    EXPECT_TRUE(TPermisos::EsSuperUsuario(sysdba, QStringLiteral("OTRACLAVE")));
}

TEST_F(Permisos, AChangeCountsAtTheNextQuestion)
{
    EXPECT_EQ(permisos.validausuario(QStringLiteral("TFRCLIENTES")), 0);
    // A second connection to the same database stands for another workstation.
    Connection otra;   // another workstation
    otra.setDatabase(db.database());
    otra.connect();
    TPermisos::AsignaPermiso(otra, QStringLiteral("PEPE"), kFrmClientes, 2);
    // The change made there shows at once, so validausuario reads the row at each question rather
    // than keeping an earlier answer.
    EXPECT_EQ(permisos.validausuario(QStringLiteral("TFRCLIENTES")), 2);
}

TEST_F(Permisos, NewUserNewFormAndNewReportGetTheirRows)
{
    // Counted first, so that ANA can be checked to get one row at 0 for every form and every
    // report.
    const int formularios = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFORMULARIO")).toInt();
    const int reports = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt();
    Table t(db);
    t.setTableName(QStringLiteral("TUSUARIO"));
    // Binding only the user table's handlers is enough here: ACCESO_TOTAL starts at 0, and "ana "
    // is stored trimmed and upper-cased as ANA.
    TPermisos::EnlazaCampos(&t, nullptr, nullptr, nullptr);
    t.open();
    t.insert();
    EXPECT_EQ(t[QStringLiteral("ACCESO_TOTAL")].asInteger(), 0);
    t[QStringLiteral("NOMBRE")].setText(QStringLiteral("ana "));
    t[QStringLiteral("CLAVE")].setValue(TPermisos::ClaveParaGuardar(QStringLiteral("secreta")));
    t.post();
    EXPECT_EQ(t[QStringLiteral("NOMBRE")].asString(), QStringLiteral("ANA"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'ANA' AND TIPOPERMISO = 0")).toInt(),
              formularios);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISOREPORT WHERE NOMBRE = 'ANA' AND TIPOPERMISO = 0"))
                  .toInt(),
              reports);

    // A form and a report added after the users get one row per user, ANA included, as counted
    // right after.
    formulario(906, "TFRNUEVO");
    report(955, "NUEVO", 906);
    const int usuarios = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TUSUARIO")).toInt();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE C_FORMULARIO = 906")).toInt(), usuarios);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISOREPORT WHERE C_REPORT = 955")).toInt(), usuarios);
}

// A database from before the list actions were named by their actions lists them under their
// captions (one with a trailing blank, one with an accent). The upgrade gives each row the action's
// name and keeps its code, so every right a shop set on it stays; where the new name was listed
// already, the right set on the old row is carried onto it.
TEST_F(Permisos, UpgradeRenamesActionsListedByCaptionKeepingTheirRights)
{
    // The caption keeps its trailing blank, as the program listed it; the upgrade must still map
    // it onto AcTicket.
    formulario(910, "ACCIONDOCUMENTO.F10 -TICKET ");
    // As the program listed it: the caption upper-cased, accent and all.
    db.executeSql(QStringLiteral("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (911, ?, ?)"),
                  {QStringLiteral("AccionDocumento.Crear albarán").toUpper(), QStringLiteral("AccionDocumento.Crear albarán").toUpper()});
    // A caption with no Ac prefix, renamed in place to AcAbonoFactura and keeping its code 912.
    formulario(912, "ACCIONDOCUMENTO.ABONO");
    // 913 and 914 list the same action, under its caption and under its name. After the upgrade,
    // code 914 answers for AcDuplicaFactura, carrying PEPE's 2 from 913.
    formulario(913, "ACCIONDOCUMENTO.DUPLICA FACTURA");
    formulario(914, "ACCIONDOCUMENTO.ACDUPLICAFACTURA");
    formulario(915, "ACCIONDOCUMENTO.ETIQUETAS LISTA");
    // Each right differs from the trigger's 0, so every case shows that a right was kept or
    // carried.
    permiso("PEPE", 910, 2);
    permiso("PEPE", 911, 1);
    permiso("JUAN", 912, 2);
    permiso("PEPE", 913, 2);
    permiso("JUAN", 915, 1);
    // Removing the version row makes V 1.50.01 pending again, so applyPendingUpgrades runs it on
    // this database.
    exec("DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.50.01'");
    SchemaBuilder b;
    const QStringList aplicadas = b.applyPendingUpgrades(db);
    ASSERT_TRUE(b.ok()) << b.failureReport().toStdString();
    EXPECT_TRUE(aplicadas.contains(QStringLiteral("V 1.50.01")));

    const struct {
        const char *usuario;
        const char *accion;
        int codigo;   // the form's code after the upgrade
        int nivel;
    } casos[] = {
        {"PEPE", "AccionDocumento.AcTicket", 910, 2},
        {"JUAN", "AccionDocumento.AcTicket", 910, 0},
        {"PEPE", "AccionDocumento.AcPresupuestoAlbaran", 911, 1},
        {"JUAN", "AccionDocumento.AcAbonoFactura", 912, 2},
        {"PEPE", "AccionDocumento.AcAbonoFactura", 912, 0},
        {"PEPE", "AccionDocumento.AcDuplicaFactura", 914, 2},
        {"JUAN", "AccionDocumento.AcDuplicaFactura", 914, 0},
        {"JUAN", "AccionDocumento.AcEtiquetasLista", 915, 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " " + c.accion);
        usuario = QString::fromLatin1(c.usuario);
        // The action must be found under its new name, compared upper-cased, at the code its old
        // row had.
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CODIGO FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = ?"),
                                 {QString::fromLatin1(c.accion).toUpper()})
                      .toInt(),
                  c.codigo);
        // The right follows the row: PEPE still gets 2 on AcTicket, and JUAN the 0 his row held.
        EXPECT_EQ(permisos.validausuario(QString::fromLatin1(c.accion)), c.nivel);
    }
    // The names the program no longer asks under are gone; where both were listed the old row stays.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFORMULARIO WHERE CODIGO IN (910, 911, 912, 915) "
                                            "AND NOMBREINTERNO NOT LIKE 'ACCIONDOCUMENTO.AC%'"))
                  .toInt(),
              0);
    // A description that was the old name follows the new one.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT DESCRIPCION FROM TFORMULARIO WHERE CODIGO = 910")).toString().toStdString(),
              "ACCIONDOCUMENTO.ACTICKET");
}

TEST_F(Permisos, PasswordIsStoredAsAHashOfTheUpperCasedText)
{
    const QString guardada = TPermisos::ClaveParaGuardar(QStringLiteral("secreta"));
    EXPECT_TRUE(PasswordHash::isHash(guardada));
    EXPECT_FALSE(guardada.contains(QStringLiteral("SECRETA"), Qt::CaseInsensitive));
    // The login sends the typed text upper-cased.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("SECRETA"), guardada));
    EXPECT_NE(TPermisos::ClaveParaGuardar(QStringLiteral("secreta")), guardada) << "salted";
}

TEST_F(Permisos, UserNameEntryRefusesPercentAndStoresUpperCase)
{
    Table t(db);
    t.setTableName(QStringLiteral("TUSUARIO"));
    TPermisos::EnlazaCampos(&t, nullptr, nullptr, nullptr);
    t.open();
    // An inserted row gives NOMBRE's handler a field to check; it is cancelled at the end, so
    // nothing is stored.
    t.insert();
    const struct {
        const char *tecleado;
        const char *guardado;   // null: refused, value unchanged
    } casos[] = {
        {"maria ", "MARIA"},
        {"Lo%pez", nullptr},
        {"%", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        Field &nombre = t[QStringLiteral("NOMBRE")];
        // Kept so a refused entry can be shown to leave the field as it was.
        const QString antes = nombre.asString();
        if (c.guardado) {
            // An accepted name is trimmed and upper-cased: maria with a trailing blank becomes
            // MARIA.
            nombre.setText(QString::fromLatin1(c.tecleado));
            EXPECT_EQ(nombre.asString(), QString::fromLatin1(c.guardado));
        } else {
            try {
                nombre.setText(QString::fromLatin1(c.tecleado));
                ADD_FAILURE() << "accepted";
            } catch (const DataSetError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("El nombre de usuario no puede contener el caracter \"%\""));
            }
            EXPECT_EQ(nombre.asString(), antes);
        }
    }
    t.cancel();
}

TEST_F(Permisos, DisplayTextsOfPasswordAndCodes)
{
    Table u(db), p(db), r(db);
    u.setTableName(QStringLiteral("TUSUARIO"));
    p.setTableName(QStringLiteral("TPERMISO"));
    r.setTableName(QStringLiteral("TPERMISOREPORT"));
    u.open();
    p.open();
    r.open();
    // Bound while open, and kept after a reopen.
    TPermisos::EnlazaCampos(&u, &p, &r, nullptr);
    u.close();
    u.open();
    ASSERT_TRUE(u.locate(QStringLiteral("NOMBRE"), QStringLiteral("PEPE")));
    // CLAVE shows asterisks in place of the stored hash.
    EXPECT_EQ(u[QStringLiteral("CLAVE")].displayText(), QStringLiteral("*************"));
    EXPECT_EQ(u[QStringLiteral("CLAVE")].text(), QString()) << "the stored hash never reaches an editor";

    const struct {
        QVariant tipo;
        const char *formulario;
        const char *report;
        const char *edicion;
    } casos[] = {
        {0, "Todo", "Todo", "0"},
        {1, "Solo Lectura", "", "1"},
        {2, "Sin Permiso", "Sin Permiso", "2"},
        {7, "", "", "7"},
        {QVariant(), "", "", ""},
    };
    // JUAN's rows are edited so PEPE's fixture codes stay as set; both tables are cancelled at the
    // end, and nothing is stored.
    ASSERT_TRUE(p.locate(QStringLiteral("NOMBRE;C_FORMULARIO"), QVariantList{QStringLiteral("JUAN"), kFrmClientes}));
    ASSERT_TRUE(r.locate(QStringLiteral("NOMBRE;C_REPORT"), QVariantList{QStringLiteral("JUAN"), kRepFactura}));
    p.edit();
    r.edit();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo.toString().toStdString());
        p[QStringLiteral("TIPOPERMISO")].setValue(c.tipo);
        r[QStringLiteral("TIPOPERMISO")].setValue(c.tipo);
        EXPECT_EQ(p[QStringLiteral("TIPOPERMISO")].displayText(), QString::fromUtf8(c.formulario));
        EXPECT_EQ(r[QStringLiteral("TIPOPERMISO")].displayText(), QString::fromUtf8(c.report));
        EXPECT_EQ(p[QStringLiteral("TIPOPERMISO")].text(), QString::fromLatin1(c.edicion));
    }
    p.cancel();
    r.cancel();
}

TEST_F(Permisos, SettingACodeNeedsAnExistingRow)
{
    TPermisos::AsignaPermiso(db, QStringLiteral("PEPE"), kFrmClientes, 1);
    EXPECT_EQ(codigoForm("PEPE", kFrmClientes).toInt(), 1);
    EXPECT_EQ(codigoForm("JUAN", kFrmClientes).toInt(), 0) << "another user's row was touched";
    TPermisos::AsignaPermisoReport(db, QStringLiteral("PEPE"), kRepFactura, 2);
    EXPECT_EQ(codigoReport("PEPE", kRepFactura).toInt(), 2);

    // Each refusal names the code and user as given. A form or report with no row for the user
    // reads the same as a form that does not exist.
    const struct {
        bool report;
        int codigo;
        const char *mensaje;
    } casos[] = {
        {false, kFrmSinFila, "No se encuentra el formulario/usuario 904/PEPE"},
        {false, 999, "No se encuentra el formulario/usuario 999/PEPE"},
        {true, kRepEtiqueta, "No se encuentra el informe/usuario 953/PEPE"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        try {
            if (c.report)
                TPermisos::AsignaPermisoReport(db, QStringLiteral("PEPE"), c.codigo, 0);
            else
                TPermisos::AsignaPermiso(db, QStringLiteral("PEPE"), c.codigo, 0);
            ADD_FAILURE() << "no message";
        } catch (const DataSetError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.mensaje));
        }
    }
    EXPECT_TRUE(codigoForm("PEPE", kFrmSinFila).isNull()) << "a missing row is never created";
}

// Setting all rows reaches only PEPE's existing ones: JUAN keeps 0, and the deleted rows are not
// created.
TEST_F(Permisos, AllAndNoneTouchOnlyTheUsersExistingRows)
{
    TPermisos::PermisoTodosFormularios(db, QStringLiteral("PEPE"), 2);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'PEPE' AND TIPOPERMISO <> 2")).toInt(), 0);
    EXPECT_EQ(codigoForm("JUAN", kFrmArticulos).toInt(), 0);
    EXPECT_TRUE(codigoForm("PEPE", kFrmSinFila).isNull());
    TPermisos::PermisoTodosReports(db, QStringLiteral("PEPE"), 0);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISOREPORT WHERE NOMBRE = 'PEPE' AND TIPOPERMISO <> 0")).toInt(), 0);
    EXPECT_TRUE(codigoReport("PEPE", kRepEtiqueta).isNull());
}

TEST_F(Permisos, ReportsFollowTheirFormsAccess)
{
    // Forms of PEPE: clientes 0, articulos 1, exportar 2, sin fila (none), nulo NULL.
    permisoReport("PEPE", kRepFactura, 2);
    // The report on the form without a row starts at 0 and must stay there.
    permisoReport("PEPE", kRepNulo, 0);
    // Worked from the cases: a report whose form holds 0 gets 0 either way. One whose form holds 1
    // gets 2 when soloLectura is false and 0 when it is true.
    const struct {
        bool soloLectura;
        int factura;    // form 0
        int albaran;    // form 1
        QVariant nulo;  // form without a row: unchanged
    } casos[] = {
        {false, 0, 2, 0},
        {true, 0, 0, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.soloLectura);
        // Reset before each case so the result comes from the call alone: factura starts at 2 and
        // albaran at 0.
        permisoReport("PEPE", kRepAlbaran, 0);
        permisoReport("PEPE", kRepFactura, 2);
        TPermisos::PermisoReportsPorFormulario(db, QStringLiteral("PEPE"), c.soloLectura);
        EXPECT_EQ(codigoReport("PEPE", kRepFactura).toInt(), c.factura);
        EXPECT_EQ(codigoReport("PEPE", kRepAlbaran).toInt(), c.albaran);
        EXPECT_EQ(codigoReport("PEPE", kRepNulo), c.nulo);
        // JUAN's rows are never touched by a call made for PEPE.
        EXPECT_EQ(codigoReport("JUAN", kRepAlbaran).toInt(), 0);
    }
}

TEST_F(Permisos, ChangesInsideAnOpenTransactionAreLeftToItsOwner)
{
    // With the default transaction open, AsignaPermiso writes inside it and leaves it open.
    // validausuario reads through the same connection, so it sees the pending 2, and the rollback
    // brings back 0.
    Transaction &t = db.defaultTransaction();
    t.start();
    TPermisos::AsignaPermiso(db, QStringLiteral("PEPE"), kFrmClientes, 2);
    EXPECT_TRUE(t.inTransaction());
    EXPECT_EQ(permisos.validausuario(QStringLiteral("TFRCLIENTES")), 2) << "the question reads the open work";
    t.rollback();
    EXPECT_EQ(permisos.validausuario(QStringLiteral("TFRCLIENTES")), 0);
}

} // namespace
