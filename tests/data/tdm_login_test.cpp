// Login of the main data module: salted password check, three attempts, Cancel, the super-user,
// the audit row of a login, and the opening of the main tables afterwards.
#include "tdm_fixture.h"
#include "data/TPermisos.h"

#include "core/TIdioma.h"
#include "data/PasswordHash.h"
#include "data/TFrActualizar.h"
#include "data/TRegistroVentanas.h"

#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds two users with hashed passwords, one stored upper-case with explicit rights and one stored
// lower-case, and sets the company data the audit row uses.
class LoginTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        // Stops if the base SetUp hit a fatal assertion, so no SQL runs on a missing database.
        if (HasFatalFailure())
            return;
        sql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE, CLAVE, EDITARIMPRESOS, ACCESOPROPIEDADES) VALUES (?, ?, 1, 0)"),
            {QStringLiteral("ANA"), PasswordHash::hash(QStringLiteral("SECRETO"), 1000)});
        sql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES (?, ?)"),
            {QStringLiteral("luis"), PasswordHash::hash(QStringLiteral("clave"), 1000)});
        dm->DatosEmpresa.NombreEmpresa = QStringLiteral("ZAPATOS SL");
        dm->DatosEmpresa.AliasEmpresa = QStringLiteral("ZAPATERIA");
        dm->DatosEmpresa.DescripcionEjercicio = QStringLiteral("2026");
    }
    // One attempt: the texts typed (null: leave the prefilled ones) and the button pressed.
    void intento(const char *nombre, const char *clave, bool acceder = true)
    {
        // Queues one answer for the login dialog. Each answer records the texts the dialog was
        // opened with as "name/password", then types and presses a button and returns the dialog's
        // result.
        dialogos->answerDialog(
            [nombre, clave, acceder, this](QDialog &d) {
                auto *n = d.findChild<QLineEdit *>(QStringLiteral("ENombre"));
                auto *c = d.findChild<QLineEdit *>(QStringLiteral("EPassword"));
                prefijados << n->text() + QLatin1Char('/') + c->text();
                if (nombre)
                    n->setText(QString::fromUtf8(nombre));
                if (clave)
                    c->setText(QString::fromUtf8(clave));
                d.findChild<QPushButton *>(acceder ? QStringLiteral("BAcceder") : QStringLiteral("BCancelar"))->click();
                return d.result();
            },
            QStringLiteral("TFRAccesoUsuario"));
    }
    QStringList prefijados;
};

const QString kRechazo = QStringLiteral("Error de usuario. Los datos de acceso no son válidos");

TEST_F(LoginTest, Attempts)
{
    struct Intento {
        const char *nombre, *clave;
        bool acceder;
    };
    struct Caso {
        const char *nombre;
        QList<Intento> intentos;
        bool aceptado;
        const char *usuario;
        bool cancelado = false;
    };
    const QList<Caso> casos = {
        {"right password, typed in lower case", {{"ana", "secreto", true}}, true, "ANA"},
        {"wrong, then right", {{"ANA", "MAL", true}, {"ANA", "SECRETO", true}}, true, "ANA"},
        {"wrong three times", {{"ANA", "A", true}, {"ANA", "B", true}, {"ANA", "C", true}}, false, ""},
        {"cancel with the right texts", {{"ANA", "SECRETO", false}}, false, "", true},
        // "Acceder" upper-cases both texts: a lower-case row never matches.
        {"row stored in lower case", {{"luis", "clave", true}, {"LUIS", "CLAVE", true}, {"luis", "clave", true}}, false, ""},
        {"the hash itself as password, then cancel", {{"ANA", nullptr, true}, {"X", "X", false}}, false, "", true},
        // No master password has been set: the super-user does not exist, the published word neither.
        {"no master password", {{"sysdba", "zekto", true}, {"sysdba", "", true}, {"SYSDBA", "ZEKTO", true}}, false, ""},
        {"super-user", {{"sysdba", "maestra1", true}}, true, "SYSDBA"},
    };
    // The stored hash of the first user, used as the prefilled password in the case that tries the
    // hash itself.
    const QString hash = valor(QStringLiteral("SELECT CLAVE FROM TUSUARIO WHERE NOMBRE = 'ANA'")).toString();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A refused case leaves the year disconnected, so the next case reconnects first.
        if (!dmdb->EjercicioConectado())
            dmdb->ConectarEjercicio(ruta);
        // Only that one case has the hash as its remembered password; every other case clears it.
        config->setMiPasswordLocal(QString::fromLatin1(c.nombre).startsWith(QLatin1String("the hash itself"))
                                       ? hash : QString());
        // The master password is set only for the last case, so the earlier case that tries the
        // super-user still has none.
        if (QLatin1String(c.nombre) == QLatin1String("super-user"))
            TPermisos::FijarClaveMaestra(*config, QStringLiteral("Maestra1"));
        for (qsizetype n = 0; n < c.intentos.size(); ++n) {
            const Intento &i = c.intentos[n];
            intento(i.nombre, i.clave, i.acceder);
            // A refused attempt that is not the last says so at once, with the tries left.
            if (i.acceder && n + 1 < c.intentos.size())
                dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El usuario o la clave no son correctos. Intentos restantes: %1.")
                                                      .arg(2 - n));
        }
        const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt();
        const QString usuarioAntes = dm->usuario;
        const QString m = mensaje([&] { dm->CompruebaUsuario(); });
        // No scripted answer is left over, so every attempt and box was actually shown.
        EXPECT_EQ(dialogos->pending(), 0);
        if (c.cancelado) {
            // Nobody else logs in and nothing is said; the caller keeps the year it had.
            EXPECT_EQ(m, QStringLiteral("<abort>"));
            EXPECT_TRUE(dmdb->EjercicioConectado());
            EXPECT_EQ(dm->usuario, usuarioAntes);
            EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt(), antes);
        } else if (c.aceptado) {
            EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
            EXPECT_EQ(dm->usuario, QString::fromLatin1(c.usuario));
            EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt(), antes + 1);
            // The newest login audit row names the user who logged in.
            EXPECT_EQ(valor(QStringLiteral("SELECT FIRST 1 C_DOCUMENTO FROM TLOG WHERE DOCUMENTO = 'Acceso Usuario' "
                                           "ORDER BY CODIGO DESC")).toString(),
                      QString::fromLatin1(c.usuario));
        } else {
            // A refusal after three attempts raises the fixed message, disconnects the year and
            // clears the password.
            EXPECT_EQ(m, kRechazo);
            EXPECT_FALSE(dmdb->EjercicioConectado());
            EXPECT_TRUE(dm->password.isEmpty());
        }
    }
}

// A shop's users table from before the hashes: CLAVE of 20 characters holding clear passwords. The
// upgrade widens it and hashes each clear password once: the old password still logs in, and a
// second run leaves every hash as it is.
TEST_F(LoginTest, AnOldUsersTableIsUpgradedAndItsClearPasswordStillLogsIn)
{
    // The year is disconnected so a raw connection can rewrite the users table as an older one.
    dmdb->DesconectarEjercicio();
    {
        Connection c(ruta, qvtest::kDbUser, QString());
        c.connect();
        for (const char *s : {"ALTER TABLE TUSUARIO DROP CLAVE", "ALTER TABLE TUSUARIO ADD CLAVE VARCHAR(20)",
                              "UPDATE TUSUARIO SET CLAVE = 'VIEJA' WHERE NOMBRE = 'ANA'",
                              "UPDATE TUSUARIO SET CLAVE = '#CLAVE_INICIAL#' WHERE NOMBRE = 'luis'",
                              "DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.75.09'"})
            c.executeSql(QString::fromLatin1(s));
    }
    // Runs the upgrade on the database file and expects no error lines and no schema differences.
    auto actualiza = [&] {
        TActualizadorDB act;
        act.actualizarEjercicio(ruta);
        EXPECT_TRUE(act.lineasError.isEmpty()) << qPrintable(act.lineasError.join(QLatin1Char('\n')));
        EXPECT_TRUE(act.diferenciasEsquema.isEmpty()) << qPrintable(act.diferenciasEsquema.join(QLatin1Char('\n')));
    };
    // Checks that CLAVE was widened to 120 characters and returns the stored passwords of both
    // users.
    auto claves = [&] {
        Connection c(ruta, qvtest::kDbUser, QString());
        c.connect();
        EXPECT_EQ(c.selectValue(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                                               "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'TUSUARIO' "
                                               "AND R.RDB$FIELD_NAME = 'CLAVE'")).toInt(),
                  120);
        return QStringList{c.selectValue(QStringLiteral("SELECT CLAVE FROM TUSUARIO WHERE NOMBRE = 'ANA'")).toString(),
                           c.selectValue(QStringLiteral("SELECT CLAVE FROM TUSUARIO WHERE NOMBRE = 'luis'")).toString()};
    };
    actualiza();
    const QStringList primera = claves();
    // The clear password became a hash that still verifies against it.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("VIEJA"), primera[0])) << qPrintable(primera[0]);
    EXPECT_EQ(primera[1], QStringLiteral("#CLAVE_INICIAL#")) << "the seed's placeholder is no password";

    dmdb->ConectarEjercicio(ruta);
    // Typed in lower case, it is expected to log in, since the login upper-cases both texts before
    // checking.
    intento("ana", "vieja");
    EXPECT_TRUE(dm->CompruebaUsuario());
    EXPECT_EQ(dm->usuario, QStringLiteral("ANA"));

    // Run again (the script forgotten once more): nothing is hashed twice.
    dmdb->DesconectarEjercicio();
    {
        Connection c(ruta, qvtest::kDbUser, QString());
        c.connect();
        c.executeSql(QStringLiteral("DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.75.09'"));
    }
    actualiza();
    // The second run must leave both values exactly as the first run left them.
    EXPECT_EQ(claves(), primera);
    dmdb->ConectarEjercicio(ruta);
}

// Each attempt reopens the dialog with the remembered texts, not with the ones typed in the failed
// attempt before it.
TEST_F(LoginTest, EachAttemptStartsFromTheRememberedTexts)
{
    config->setMiUsuarioLocal(QStringLiteral("ANA"));
    config->setMiPasswordLocal(QStringLiteral("SECRETO"));
    intento("OTRO", "MAL");
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Intentos restantes: 2."));
    intento(nullptr, nullptr);   // the remembered texts as they are
    dm->CompruebaUsuario();
    // Both openings showed the remembered texts, though the first attempt typed other ones.
    EXPECT_EQ(prefijados, (QStringList{QStringLiteral("ANA/SECRETO"), QStringLiteral("ANA/SECRETO")}));
    EXPECT_EQ(dm->usuario, QStringLiteral("ANA"));
}

// The audit description is the company alias, not its name, followed by the year's description.
TEST_F(LoginTest, TheAuditRowNamesTheCompanyAndTheYearEntered)
{
    intento("ANA", "SECRETO");
    dm->CompruebaUsuario();
    EXPECT_EQ(valor(QStringLiteral("SELECT FIRST 1 DESCRIPCION FROM TLOG WHERE DOCUMENTO = 'Acceso Usuario' "
                                   "ORDER BY CODIGO DESC")).toString(),
              QStringLiteral("ZAPATERIA - 2026"));
}

TEST_F(LoginTest, RightsFollowTheUserRow)
{
    intento("ANA", "SECRETO");
    dm->CompruebaUsuario();
    EXPECT_TRUE(dm->EditarImpresos);
    EXPECT_FALSE(dm->AccesoPropiedades);
    // After the master password is set, the super-user is expected to get both rights, whatever
    // the user rows say.
    TPermisos::FijarClaveMaestra(dm->config(), QStringLiteral("Maestra1"));
    intento("sysdba", "maestra1");
    dm->CompruebaUsuario();
    EXPECT_TRUE(dm->EditarImpresos);
    EXPECT_TRUE(dm->AccesoPropiedades);
}

TEST_F(LoginTest, InicializarDBOpensTheMainTablesAfterTheLogin)
{
    intento("ANA", "SECRETO");
    dm->inicializarDB();
    const QList<DataSet *> tablas = dm->TablasPrincipales();
    // The main table list is expected to hold 63 tables, all of them active after a login.
    EXPECT_EQ(tablas.size(), 63);
    for (DataSet *t : tablas)
        EXPECT_TRUE(t->active()) << qPrintable(t->objectName());
    EXPECT_TRUE(dm->Fsplash.isNull());
    // The closing query must have SQL but is expected not to be open.
    EXPECT_TRUE(dm->QCierre.sql().size() > 0 && !dm->QCierre.active());

    // A refused login opens nothing more and leaves the year disconnected.
    dm->TFamilia.close();
    dmdb->ConectarEjercicio(ruta);
    intento("ANA", "A");
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Intentos restantes: 2."));
    intento("ANA", "B");
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Intentos restantes: 1."));
    intento("ANA", "C");
    EXPECT_EQ(mensaje([&] { dm->inicializarDB(); }), kRechazo);
    EXPECT_FALSE(dm->TFamilia.active());
    EXPECT_FALSE(dmdb->EjercicioConectado());
    EXPECT_TRUE(dm->Fsplash.isNull());

    // A cancelled one opens nothing either, and leaves the connection to its caller.
    dmdb->ConectarEjercicio(ruta);
    intento("ANA", "SECRETO", false);
    EXPECT_EQ(mensaje([&] { dm->inicializarDB(); }), QStringLiteral("<abort>"));
    EXPECT_FALSE(dm->TFamilia.active());
    EXPECT_TRUE(dm->Fsplash.isNull());
}

TEST_F(LoginTest, InBasqueTheOpenedTablesShowTheirLabelsInBasque)
{
    // Installing a language returns the previous one, which is put back at the end.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    intento("ANA", "SECRETO");
    dm->inicializarDB();
    EXPECT_EQ(dm->TRegularizacion[QStringLiteral("FECHA")].displayLabel(), QStringLiteral("Data"));
    EXPECT_EQ(dm->TArticulo[QStringLiteral("SELECCION")].displayLabel(), QStringLiteral("Hautaketa"));
    TIdioma::instalar(std::move(previo));
}

TEST_F(LoginTest, TheOpeningProgressIsGoneWhileTheLoginAsksAndBackForTheTables)
{
    // Lists the label texts of the visible progress windows.
    const auto progresoEnPantalla = [] {
        QStringList r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ProgressWindow *>(w) && w->isVisible())
                r << w->findChild<QLabel *>(QStringLiteral("LProgreso"))->text();
        return r;
    };
    QStringList alPedirUsuario{QStringLiteral("<sin pedir>")};
    dialogos->answerDialog(
        [&](QDialog &d) {
            alPedirUsuario = progresoEnPantalla();
            d.findChild<QLineEdit *>(QStringLiteral("ENombre"))->setText(QStringLiteral("ANA"));
            d.findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(QStringLiteral("SECRETO"));
            d.findChild<QPushButton *>(QStringLiteral("BAcceder"))->click();
            return d.result();
        },
        QStringLiteral("TFRAccesoUsuario"));
    // The year's own jobs run once the tables are open, still behind the progress.
    QStringList trasLasTablas;
    // A named job registered here runs after the tables open; passing nullptr under the same name
    // removes it.
    TDM::AlAbrirEjercicio(QStringLiteral("prueba del progreso"), [&](TDM &) { trasLasTablas = progresoEnPantalla(); });
    dm->inicializarDB();
    TDM::AlAbrirEjercicio(QStringLiteral("prueba del progreso"), nullptr);
    // The progress is expected to be hidden while the login asks, shown with "Abriendo Tablas"
    // while the job runs, and gone at the end.
    EXPECT_EQ(alPedirUsuario.join(u'|'), QString());
    EXPECT_EQ(trasLasTablas.join(u'|'), QStringLiteral("Abriendo Tablas"));
    EXPECT_EQ(progresoEnPantalla().join(u'|'), QString());
}

TEST_F(LoginTest, EveryUserHasFullRightsOnTheFormsTheProgramKnowsIncludingNewOnes)
{
    intento("ANA", "SECRETO");
    dm->inicializarDB();
    for (const char *f : {"AlmacenDefecto", "TFrProcesoFacturacion", "TFRMantenimiento"})
        EXPECT_TRUE(dm->RaisePermisosAccTotal(QString::fromLatin1(f))) << f;
    // Returns the stored right of one user on one form, looked up by its upper-case internal name;
    // 0 is expected for full rights.
    const auto derecho = [this](const char *usuario, const char *form) {
        return valor(QStringLiteral("SELECT P.TIPOPERMISO FROM TPERMISO P JOIN TFORMULARIO F ON F.CODIGO = P.C_FORMULARIO "
                                    "WHERE P.NOMBRE = ? AND F.NOMBREINTERNO = ?"),
                     {QString::fromLatin1(usuario), QString::fromLatin1(form)});
    };
    EXPECT_EQ(derecho("ADMIN", "ALMACENDEFECTO"), QVariant(0));

    // A window of a later version, registered after the year was created: rows at the next login.
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrVentanaNueva"), TRegistroVentanas::Propio(),
                                        [](QWidget *) { return std::unique_ptr<QDialog>(); });
    // A window registered after the year was created has no permission rows until the next login.
    EXPECT_EQ(dm->validausuario(QStringLiteral("TFrVentanaNueva")), TPermisos::NoExiste);
    intento("ANA", "SECRETO");
    dm->inicializarDB();
    // Removed from the registry after that login; its permission rows are expected to stay.
    TRegistroVentanas::Quitar(QStringLiteral("TFrVentanaNueva"));
    EXPECT_EQ(dm->validausuario(QStringLiteral("TFrVentanaNueva")), TPermisos::Todo);
    EXPECT_EQ(derecho("ADMIN", "TFRVENTANANUEVA"), QVariant(0));
    // A right the administrator took away is not given back.
    sql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = 2 WHERE NOMBRE = 'ANA' AND C_FORMULARIO = "
                       "(SELECT CODIGO FROM TFORMULARIO WHERE NOMBREINTERNO = 'ALMACENDEFECTO')"));
    intento("ANA", "SECRETO");
    dm->inicializarDB();
    EXPECT_EQ(dm->validausuario(QStringLiteral("AlmacenDefecto")), TPermisos::SinPermiso);
}

TEST_F(LoginTest, TheDefaultInvoiceFilterWorksAndABadOneIsNamedAndLeftOut)
{
    // One invoice dated three years back and one dated today, so the default filter's effect can
    // be counted.
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, FECHAFACTURA) VALUES (1, 'A', 1, ?)"),
        {QDateTime(QDate::currentDate().addYears(-3), QTime(0, 0))});
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, FECHAFACTURA) VALUES (2, 'A', 2, ?)"),
        {QDateTime(QDate::currentDate(), QTime(0, 0))});
    config->setFiltroBase(true);   // with the workstation's default text
    {
        TDM conFiltro(*dmdb, config.get());
        // With the filter on, the invoice query is expected to have 4 lines, one more than without
        // it.
        ASSERT_EQ(conFiltro.QFacturas.sql().size(), 4);
        intento("ANA", "SECRETO");
        conFiltro.inicializarDB();
        // The default filter must open without any box.
        for (const auto &v : dialogos->shown())
            EXPECT_NE(v.kind, QStringLiteral("box")) << qPrintable(v.text);
        conFiltro.QFacturas.open();
        EXPECT_EQ(conFiltro.QFacturas.recordCount(), 1);   // only last year's invoices
    }
    dmdb->ConectarEjercicio(ruta);
    config->setFiltroBaseFactura(QStringLiteral("and F.NOEXISTE = 1"));
    TDM malo(*dmdb, config.get());
    intento("ANA", "SECRETO");
    // A filter naming an unknown column is expected to bring up one box naming the setting, and
    // the query goes back to its 3 lines.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("[CONFIG] FiltroBaseFacturas"));
    malo.inicializarDB();
    EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(';'));
    EXPECT_EQ(malo.QFacturas.sql().size(), 3);
    malo.QFacturas.open();
    EXPECT_EQ(malo.QFacturas.recordCount(), 2);
}

TEST(TDMConsultas, OrderBySpliceRule)
{
    struct Caso {
        QStringList sql;
        int linea;
        QStringList despues;
    };
    const QList<Caso> casos = {
        {{"SELECT *", "FROM T", "order by A"}, 2, {"SELECT *", "FROM T", "X", "order by A"}},
        {{"SELECT * FROM T ORDER BY A"}, 0, {"SELECT * FROM T ORDER BY A"}},
        {{"SELECT *", "FROM T"}, 0, {"SELECT *", "FROM T"}},
        {{"A", "ORDER BY B", "C", "Order By D"}, 3, {"A", "ORDER BY B", "C", "X", "Order By D"}},
    };
    // Taken by value because the insertion modifies the list.
    for (Caso c : casos) {
        EXPECT_EQ(TDM::LineaOrderBy(c.sql), c.linea);
        TDM::InsertaAntesOrderBy(c.sql, QStringLiteral("X"));
        EXPECT_EQ(c.sql, c.despues);
    }
}

} // namespace

TEST_F(LoginTest, AnInvoiceFilterThatWouldWriteOrMoveACounterIsLeftOut)
{
    // The setting is SQL by design; opening the invoice list must never change the database.
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, FECHAFACTURA) VALUES (1, 'A', 1, ?)"),
        {QDateTime(QDate::currentDate(), QTime(0, 0))});
    config->setFiltroBase(true);
    // Each filter would advance a counter, call a procedure or chain a second statement; each must
    // be refused with the box.
    const char *const filtros[] = {
        "and GEN_ID(GC_FACTURA, 1000) > 0 or 1=1",
        "and gen_id (GC_FACTURA,1) > 0",
        "and NEXT VALUE FOR GC_FACTURA > 0",
        "and exists (select 1 from PC_FACTURASIGUIENTE)",
        "and 1=1; DELETE FROM TFACTURA",
    };
    for (const char *f : filtros) {
        SCOPED_TRACE(f);
        const int contador = generador(QStringLiteral("GC_FACTURA"));
        dmdb->ConectarEjercicio(ruta);
        config->setFiltroBaseFactura(QString::fromUtf8(f));
        TDM malo(*dmdb, config.get());
        intento("ANA", "SECRETO");
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("[CONFIG] FiltroBaseFacturas"));
        malo.inicializarDB();
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(';'));
        EXPECT_EQ(malo.QFacturas.sql().size(), 3);
        malo.QFacturas.open();
        malo.QFacturas.close();
        // The counter and the invoice count are unchanged after opening and closing the list.
        EXPECT_EQ(generador(QStringLiteral("GC_FACTURA")), contador);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), 1);
    }
    // The list itself cannot write, whatever its text says.
    dmdb->ConectarEjercicio(ruta);
    config->setFiltroBaseFactura(QString());
    TDM bueno(*dmdb, config.get());
    // The invoice list runs in a read-only transaction, so even an accepted filter text cannot
    // write.
    EXPECT_EQ(bueno.QFacturas.transaction()->isolation(), Transaction::Isolation::ReadOnly);
}
