// Query helpers, the database error translator on real engine errors raised through the schema's
// own constraints and exceptions, the error handlers of the tables, and the text helpers.
#include "TemplateDb.h"
#include "data/DbContext.h"
#include "data/EDBNoTienePermisos.h"
#include "data/TPostErrorHandlers.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/UUtil2.h"
#include "data/TextosMotor.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

// Readable QString values in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Fixture over the fiscal test database that wraps `db` in a DbContext and installs it as the
// global context. The helpers called below with no connection argument (EjecutaSQL,
// EjecutaSQLTransaccion, ValorCampoConsulta, DivisaPorDefecto and others) then act on this
// database, and `ctx` gives the tests its transaction and completeness switch.
class UUtil2Db : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        // If the base fixture fails fatally, SetUp stops here, so no context is built over a
        // database that was never prepared.
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        ctx = std::make_unique<DbContext>(db);
        // The global holds a raw pointer into `ctx`, which ties the order of the steps in
        // TearDown.
        DbContext::SetGlobal(ctx.get());
    }
    void TearDown() override
    {
        // The global is cleared before the context is destroyed, so nothing can reach a freed
        // DbContext through it while teardown runs.
        DbContext::SetGlobal(nullptr);
        ctx.reset();
        // The base fixture goes last, once neither the context nor the global refers to its
        // database.
        FiscalDbTest::TearDown();
    }

    // The engine error a statement raises (auto-commit); fails the test when it runs cleanly.
    DbError errorDe(const QString &sql)
    {
        // The statement runs on its own, so when it fails no transaction is left open for the next
        // step of the test.
        try {
            db.executeSql(sql);
        } catch (const DbError &e) {
            // The engine error is returned by value, so a test can translate it later, even after
            // switching the language or releasing a lock.
            return e;
        }
        // A statement that succeeds is a non-fatal failure. The caller still gets a DbError built
        // from an empty text and goes on, and its own checks then fail against the expected
        // translation.
        ADD_FAILURE() << "no falló: " << sql.toStdString();
        return DbError(QString());
    }

    // The text TraduceErrorBD raises for an error; empty when it returns instead.
    static QString traduccion(const std::exception &e)
    {
        // TraduceErrorBD reports a translation by throwing DataSetError, so its return value is
        // discarded here. Any other exception it throws passes through to the test.
        try {
            TraduceErrorBD(e);
        } catch (const DataSetError &t) {
            return t.message();
        }
        // Reached only when TraduceErrorBD returned instead of raising. An empty result therefore
        // means there was no translation.
        return QString();
    }

    void insertaCliente(int codigo)
    {
        // The code is bound as a parameter and the name is fixed, which gives later inserts that
        // refer to a customer a valid target.
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (?, 'CLIENTE')"), {codigo});
    }

    // Owned by the fixture for the whole test. TearDown resets it only after the global pointer is
    // cleared.
    std::unique_ptr<DbContext> ctx;
};

// ---------------------------------------------------------------- translator on real errors

struct CasoError {
    // Also names the instantiated test, so it must be unique and usable as a gtest name.
    const char *nombre;
    // Split on ";;" and run in order before the failing statement. Tables created here exist only
    // for this case.
    const char *preparar;   // statements run first (";;"-separated), may be empty
    const char *sql;        // the failing statement
    const char *esperado;   // the translation (exact), or the start of it when `prefijo`
    // When true, only the beginning of the translation is compared with `esperado`. When false,
    // the whole text must match.
    bool prefijo;
};

// Lets gtest print a case by its name rather than as raw bytes in failure output.
void PrintTo(const CasoError &c, std::ostream *os)
{
    *os << c.nombre;
}

// Combines the database fixture with the parameter interface, so each CasoError runs on its own
// prepared database.
class TraduccionReal : public UUtil2Db, public ::testing::WithParamInterface<CasoError>
{
};

TEST_P(TraduccionReal, RaisesTheSpanishText)
{
    const CasoError &c = GetParam();
    // SkipEmptyParts makes an empty `preparar` run nothing and keeps a trailing ";;" from
    // producing an empty statement.
    for (const QString &s : QString::fromUtf8(c.preparar).split(QStringLiteral(";;"), Qt::SkipEmptyParts))
        db.executeSql(s);
    // The failing statement runs only after all preparation, so every constraint it breaks is in
    // place.
    const DbError e = errorDe(QString::fromUtf8(c.sql));
    const QString t = traduccion(e);
    // On a prefix match the message shows the translation itself. On an exact match it shows the
    // engine's details, which help when the wrong rule fired.
    if (c.prefijo)
        EXPECT_TRUE(t.startsWith(QString::fromUtf8(c.esperado))) << t.toStdString();
    else
        EXPECT_EQ(t, QString::fromUtf8(c.esperado)) << e.details().toStdString();
}

// Each case becomes a test named Esquema/TraduccionReal.RaisesTheSpanishText/<nombre>. For
// ClaveAjenaCliente, customer 999999 does not exist, so the foreign key refuses the insert and the
// expected text is the fixed sentence for that constraint.
INSTANTIATE_TEST_SUITE_P(
    Esquema, TraduccionReal,
    ::testing::Values(
        CasoError{"ClaveAjenaCliente", "", "INSERT INTO TRIESGO (CODIGO, C_CLIENTE) VALUES (1, 999999)",
                  "El cliente no es correcto", false},
        // A constraint outside the table of numbers: a sentence naming the field and the value.
        CasoError{"ClaveAjenaSinDefinir",
                  "CREATE TABLE TF1HIJO (C_ZONA INTEGER, CONSTRAINT INTEG_500 FOREIGN KEY (C_ZONA) REFERENCES TZONA (CODIGO))",
                  "INSERT INTO TF1HIJO (C_ZONA) VALUES (424242)",
                  "No existe ningún registro con el valor \"424242\" para el campo \"Zona\"", false},
        CasoError{"AlmacenQueNoExiste",
                  "INSERT INTO TARTICULO (CODIGO) VALUES ('F1ALM');;INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (903, 'C')",
                  "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_COLOR, C_ALMACEN) VALUES ('F1ALM', 903, 99)",
                  "No existe ningún registro con el valor \"99\" para el campo \"Almacén\"", false},
        CasoError{"RegistroConDatosQueLoUsan",
                  "CREATE TABLE TF1PADRE (CODIGO INTEGER NOT NULL PRIMARY KEY);;"
                  "CREATE TABLE TF1USO (C_PADRE INTEGER, CONSTRAINT INTEG_501 FOREIGN KEY (C_PADRE) REFERENCES TF1PADRE (CODIGO));;"
                  "INSERT INTO TF1PADRE (CODIGO) VALUES (5);;INSERT INTO TF1USO (C_PADRE) VALUES (5)",
                  "DELETE FROM TF1PADRE",
                  "No se puede borrar ni modificar el registro de Código \"5\": otros datos se refieren a él", false},
        CasoError{"UnicoSinDefinir",
                  "CREATE TABLE TF1UNICO (NOMBREBANCO VARCHAR(20), CONSTRAINT INTEG_502 UNIQUE (NOMBREBANCO));;"
                  "INSERT INTO TF1UNICO (NOMBREBANCO) VALUES ('CAJA')",
                  "INSERT INTO TF1UNICO (NOMBREBANCO) VALUES ('CAJA')",
                  "Ya existe un registro con el valor \"CAJA\" en el campo \"Nombre del banco\"", false},
        CasoError{"TextoDemasiadoLargo", "", "INSERT INTO TTALLA (CODIGO, DA) VALUES ('F1', '1234567')",
                  "El texto es demasiado largo para su campo: tiene 7 caracteres y caben 6", false},
        CasoError{"NumeroDemasiadoGrande", "", "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (99999999999, 'X')",
                  "Un número es demasiado grande para su campo", false},
        CasoError{"ClavePrimariaColor", "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (901, 'A')",
                  "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (901, 'B')", "El código ya existe", false},
        CasoError{"ClavePrimariaArticulo", "INSERT INTO TARTICULO (CODIGO) VALUES ('F1ART')",
                  "INSERT INTO TARTICULO (CODIGO) VALUES ('F1ART')", "Este código de artículo ya existe", false},
        CasoError{"ExcepcionAlbaranFacturado", "", "EXECUTE BLOCK AS BEGIN EXCEPTION EALBARANFACTURADO; END",
                  "El albarán ya está contenido en una factura y no se puede modificar", false},
        CasoError{"ExcepcionClienteNoExiste", "", "EXECUTE BLOCK AS BEGIN EXCEPTION ECLIENTENOEXISTE; END",
                  "El Cliente no existe", false},
        // An empty required column: the user is told to fill it, by its caption.
        CasoError{"NuloEnColumnaObligatoria", "", "INSERT INTO TTALLA (CODIGO) VALUES (NULL)",
                  "El campo 'Código' debe tener un valor", false}),
    [](const ::testing::TestParamInfo<CasoError> &i) { return std::string(i.param.nombre); });

// In Basque the sentence and the field's caption are Basque; the value is the user's.
TEST_F(UUtil2Db, EngineRefusalsAreToldInTheWorkstationLanguage)
{
    // An article and a color are created so that the only missing reference in the later insert is
    // warehouse 77.
    db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO) VALUES ('F1EUS')"));
    db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (905, 'C')"));
    // The error is captured while the default language is installed, so the test also shows that
    // translation follows the language in force at translation time.
    const DbError e = errorDe(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_COLOR, C_ALMACEN) VALUES ('F1EUS', 905, 77)"));
    // instalar returns the language it replaces, and it is put back before the check. A failed
    // expectation therefore does not leave Basque installed for later tests.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const QString t = traduccion(e);
    TIdioma::instalar(std::move(previo));
    EXPECT_EQ(t, QStringLiteral("Ez dago \"77\" balioa duen erregistrorik \"Biltegia\" eremurako"));
}

// A refusal raised by a trigger or a procedure says its own words, in the workstation's language,
// never the engine's frame ("exception 12", the exception's name, "At block line"): the wording the
// trigger filled in (a remittance, an invoice) keeps its parts; a wording the packets do not know
// yet is said as the trigger said it.
TEST_F(UUtil2Db, UserExceptionsSayTheirOwnWordsInTheWorkstationLanguage)
{
    // A user exception whose text no language packet holds, so both expected columns of its case
    // are the exception's own Spanish text.
    db.executeSql(QStringLiteral("CREATE EXCEPTION EF1PRUEBA 'Texto propio de la excepcion'"));
    const struct {
        const char *sql, *espanol, *euskera;
    } casos[] = {
        {"EXECUTE BLOCK AS BEGIN EXCEPTION EMITIDOTBAI; END",
         "No se puede modificar. Debe anular el ticket/factura o crear uno rectificativo",
         "Ezin da aldatu. Tiketa edo faktura baliogabetu behar duzu, edo zuzentzaile bat sortu"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION EFACTURANOBORRABLE 'La factura tiene recibos en la remesa ' || 17 || '; no se puede borrar'; END",
         "La factura tiene recibos en la remesa 17; no se puede borrar", "Fakturak ordainagiriak ditu 17 igorpenean; ezin da ezabatu"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION PEDIDOACUMULADO; END", "No se puede eliminar un pedido acumulado",
         "Ezin da metatutako eskaera bat ezabatu"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION EF1PRUEBA; END", "Texto propio de la excepcion", "Texto propio de la excepcion"},
    };
    // Each case checks the same error three ways: the raised Spanish text, the text from
    // TextosMotor::TextoError, and the raised text under Basque.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sql);
        const DbError e = errorDe(QString::fromUtf8(c.sql));
        EXPECT_EQ(traduccion(e), QString::fromUtf8(c.espanol)) << e.message().toStdString();
        // TextoError returns the same wording without raising, for callers that show the text
        // instead of failing.
        EXPECT_EQ(TextosMotor::TextoError(e), QString::fromUtf8(c.espanol));
        // The language is switched around the single Basque translation and restored before the
        // next case. In the remittance case the number 17 filled in by the block survives in the
        // Basque sentence.
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
        EXPECT_EQ(traduccion(e), QString::fromUtf8(c.euskera));
        TIdioma::instalar(std::move(previo));
    }
}

TEST_F(UUtil2Db, DuplicateInvoiceNumberOfASeries)
{
    // Both invoices need an existing customer, 7001.
    insertaCliente(7001);
    const QString alta = QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE) VALUES (%1, 'A', 77, 7001)");
    // The first invoice takes number 77 in series A. The second one below differs only in CODIGO
    // (9002 against 9001), so it is refused for repeating 77 in that series.
    db.executeSql(alta.arg(9001));
    const DbError e = errorDe(alta.arg(9002));
    EXPECT_EQ(traduccion(e), QStringLiteral("El número de factura ya existe para esa serie"));
}

// A row another workstation holds past the wait: the text names the document that holds it when
// its holder published one, else the plain text of a row in use.
TEST_F(UUtil2Db, ARowHeldByAnotherWorkstationNamesItsDocument)
{
    // The current wait is saved and restored at the end, since setLockTimeout changes a value
    // shared beyond this test.
    const int espera = Transaction::lockTimeout();
    // A wait of 1 keeps the blocked update from waiting long on the holder before the engine gives
    // up.
    Transaction::setLockTimeout(1);
    // Two passes over the same scenario: one where the holder published a document description,
    // and one with an empty description.
    for (const QString &documento : {QStringLiteral("Albarán de venta 7"), QString()}) {
        // A second connection to the same database plays the other workstation. It connects as
        // SYSDBA with an empty password.
        Connection otro(db.database(), QStringLiteral("SYSDBA"), QString());
        otro.connect();
        Transaction titular(otro);
        // The description is set before start, which is when the holder's transaction begins.
        titular.setDescription(documento);
        titular.start();
        {
            Statement st(otro, &titular);
            st.prepare(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = 'A'"));
            // Writing the column onto itself changes nothing, but the update still holds a lock on
            // series A's row until rollback.
            st.execute();
        }
        // The fixture's connection then updates the same row and is refused once the wait runs
        // out.
        const DbError e = errorDe(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = 'A'"));
        const QString t = traduccion(e);
        // With no description the expected text is the packet's message for a locked row, looked
        // up through TraduceMensaje so it follows the installed language.
        if (documento.isEmpty())
            EXPECT_EQ(t, TraduceMensaje(QStringLiteral("RSE_REGISTRO_BLOQUEADO")));
        else
            EXPECT_TRUE(t.startsWith(documento + QStringLiteral(", abierto en otro puesto"))) << t.toStdString();
        // Rollback releases the lock, so the next pass starts against a free row.
        titular.rollback();
    }
    Transaction::setLockTimeout(espera);
}

// Inside a retried step (a till's numbering posts the ticket through its table) a conflict is not
// turned into the user's text: it reaches the retry, which runs the step again after the other.
TEST_F(UUtil2Db, AConflictInsideARetriedStepReachesTheRetry)
{
    // Same setup as the previous test: a short wait and another connection holding the lock on
    // series A's row.
    const int espera = Transaction::lockTimeout();
    Transaction::setLockTimeout(1);
    Connection otro(db.database(), QStringLiteral("SYSDBA"), QString());
    otro.connect();
    Transaction titular(otro);
    titular.start();
    {
        Statement st(otro, &titular);
        st.prepare(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = 'A'"));
        st.execute();
    }
    // The lock error is captured, then the lock is released and the wait restored, so the retry
    // below runs against a free row.
    const DbError e = errorDe(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = 'A'"));
    titular.rollback();
    Transaction::setLockTimeout(espera);
    // A single attempt: the first conflict ends the retry instead of running the step again.
    ConflictRetry::Opciones una = ConflictRetry::OpcionesPorDefecto();
    una.intentos = 1;
    Transaction paso(db);
    QString visto;
    try {
        // The step raises the captured error on every run. If TraduceErrorBD turned it into a
        // DataSetError, `visto` would hold the user's text instead of "la reintentó".
        ConflictRetry::Ejecutar(paso, [&] { TraduceErrorBD(e); }, una);
    } catch (const ConflictoPersistente &) {
        visto = QStringLiteral("la reintentó");
    } catch (const DataSetError &x) {
        visto = x.message();
    }
    EXPECT_EQ(visto, QStringLiteral("la reintentó"));
    // After giving up, the retry leaves `paso` with no open transaction.
    EXPECT_FALSE(paso.inTransaction());
}

TEST_F(UUtil2Db, IncompleteModuleRaisesTheRawEntries)
{
    const DbError e = errorDe(QStringLiteral("INSERT INTO TRIESGO (CODIGO, C_CLIENTE) VALUES (1, 999999)"));
    // With the module marked incomplete, the translator raises the engine's raw entries instead of
    // the Spanish sentence.
    ctx->setComplete(false);
    const QString t = traduccion(e);
    // The raw text is split on carriage returns, one line per entry. This foreign-key error gives
    // two lines.
    const QStringList lineas = t.split(QLatin1Char('\r'));
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("2605 [Cat:38 Sub:5 ]- (0)  : "))) << t.toStdString();
    // The second entry carries the engine's text, which names constraint INTEG_52.
    EXPECT_TRUE(lineas[1].contains(QStringLiteral("INTEG_52")));
}

TEST_F(UUtil2Db, ErrorsThatAreNotEngineErrorsReturnMinusOne)
{
    // Neither a DataSetError nor a plain std::exception has engine entries, so both return -1
    // rather than raise.
    EXPECT_EQ(TraduceErrorBD(DataSetError(QStringLiteral("x"))), -1);
    EXPECT_EQ(TraduceErrorBD(std::runtime_error("x")), -1);
    // The data layer's own errors carry no engine entries.
    EXPECT_EQ(TraduceErrorBD(DbError(QStringLiteral("El registro ha sido modificado por otro usuario"))), -1);
}

// ---------------------------------------------------------------- translator rules on entry lists

struct CasoEntradas {
    const char *nombre;
    // The entries as the engine reports them: two numbers and a text each, in the order the
    // translator scans them.
    QList<EntradaErrorBD> entradas;
    // Empty means no raised text is expected, and `devuelto` is checked instead.
    const char *esperado;   // raised text; empty: returns
    // Compared only when nothing was raised, since a raise leaves `r` at its initial 0.
    int devuelto;
};

void PrintTo(const CasoEntradas &c, std::ostream *os)
{
    *os << c.nombre;
}

class ReglasEntradas : public ::testing::TestWithParam<CasoEntradas>
{
};

// Drives the translator on entry lists built by hand, with no database. The runtime_error only
// carries the call, and the list decides the result.
TEST_P(ReglasEntradas, FollowTheTable)
{
    const CasoEntradas &c = GetParam();
    QString texto;
    int r = 0;
    try {
        // Only DataSetError is caught. Any other exception the translator throws fails the test as
        // unexpected.
        r = TraduceErrorBD(std::runtime_error("x"), c.entradas);
    } catch (const DataSetError &e) {
        texto = e.message();
    }
    EXPECT_EQ(texto, QString::fromUtf8(c.esperado));
    // The return value counts only when the translator returned. A raised text already decides the
    // case.
    if (texto.isEmpty()) {
        EXPECT_EQ(r, c.devuelto);
    }
}

// Examples from the table: an empty list returns -1. The lone 11950 entry is raised as its code, a
// space and its text ("11950 Sin memoria"). In ConexionPerdida the quoted host "tienda1" is lifted
// into the sentence. In ValorNoValido the value "abc" and the caption of PRECIO are lifted. In
// SinReglaDevuelveCodigo nothing matches, so 9735, the first number of the first entry, is
// returned.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ReglasEntradas,
    ::testing::Values(
        CasoEntradas{"Vacia", {}, "", -1},
        CasoEntradas{"Capacidad", {{11950, 0, QStringLiteral("Sin memoria")}}, "11950 Sin memoria", 0},
        CasoEntradas{"OmiteYSigue",
                     {{11972, 0, QStringLiteral("a")}, {8708, 0, QStringLiteral("b")}},
                     "El registro fue movido/borrado", 0},
        CasoEntradas{"ConexionPerdida",
                     {{13059, 0, QStringLiteral("General SQL error.")},
                      {13059, -903, QStringLiteral("Unable to complete network request to host \"tienda1\".")}},
                     "Error conectando con la base de datos de \"tienda1\". Se está cerrando la canalización", 0},
        CasoEntradas{"ConexionPerdidaSinHost",
                     {{13059, 0, QStringLiteral("General SQL error.")},
                      {13059, -903, QStringLiteral("Error writing data to the connection.")}},
                     "Se ha perdido la conexión con el servidor de datos. Compruebe la red y el servidor de datos.",
                     0},
        CasoEntradas{"SinNumeroInteg",
                     {{13059, 0, QStringLiteral("General SQL error.")}, {13059, -625, QStringLiteral("sin numero")}},
                     "El código primario interno del informe ya existe o es incorrecto", 0},
        CasoEntradas{"ValorNoValido",
                     {{9732, 0, QStringLiteral("")},
                      {13059, -625, QStringLiteral("validation error for column PRECIO, value \"abc\"")}},
                     // The field by its caption, never its column name.
                     "El valor \"abc\" no es válido para el campo \"Precio\"", 0},
        CasoEntradas{"SinReglaDevuelveCodigo", {{9735, 0, QStringLiteral("x")}, {13059, -1, QStringLiteral("y")}}, "",
                     9735}),
    [](const ::testing::TestParamInfo<CasoEntradas> &i) { return std::string(i.param.nombre); });

// A refusal for lack of rights is raised as EDBNoTienePermisos, a class of its own, so callers can
// catch it apart from other translated errors.
TEST(ReglasPermisos, NoRightsRaisesItsOwnClass)
{
    EXPECT_THROW(TraduceErrorServidor({{10504, 0, QString()}, {13059, -551, QStringLiteral("no permission")}}),
                 EDBNoTienePermisos);
}

TEST_F(UUtil2Db, NoRightsOnARealTable)
{
    // A connection built field by field as user F1SINPERMISOS, with no password set, to the
    // fixture's database.
    Connection otro;
    otro.setDatabase(db.database());
    otro.setUser(QStringLiteral("F1SINPERMISOS"));
    otro.connect();
    try {
        // Counting customers needs read rights on TCLIENTE, which this user lacks, so the engine
        // refuses the select.
        otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE"));
        ADD_FAILURE() << "un usuario sin permisos leyó la tabla";
    } catch (const DbError &e) {
        // The real engine error goes through TraduceErrorBD and must arrive as the same class the
        // hand-built entries produced.
        EXPECT_THROW(TraduceErrorBD(e), EDBNoTienePermisos) << e.details().toStdString();
    }
}

// ---------------------------------------------------------------- error handlers of the tables

TEST_F(UUtil2Db, DeletingACustomerWithDocumentsIsRefused)
{
    // The customer gets a delivery note that refers to it, so deleting the customer breaks a
    // reference.
    insertaCliente(7100);
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_CLIENTE) VALUES (7100, 7100)"));
    Table t(db);
    t.setTableName(QStringLiteral("TCLIENTE"));
    // The general delete handler is attached before open, so the refusal reaches the test as its
    // translated DataSetError.
    t.onDeleteError = TPostErrorHandlers::TGeneralDeleteError;
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 7100));
    try {
        t.deleteRecord();
        ADD_FAILURE() << "se borró un cliente con albaranes";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El registro no puede ser modificado o borrado ya que esta relacionado con otros datos"));
    }
    // The refused delete left the customer stored.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO = 7100")).toInt(), 1);
}

TEST_F(UUtil2Db, PostErrorKeepsTheRecordAndShowsTheTranslation)
{
    // Code 950 is stored first, so the insert below repeats the primary key.
    db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (950, 'ROJO')"));
    Table t(db);
    t.setTableName(QStringLiteral("TCOLOR"));
    // With the general post handler the refusal arrives as a DataSetError that carries the
    // translation.
    t.onPostError = TPostErrorHandlers::TGeneralPostError;
    t.open();
    t.insert();
    t[QStringLiteral("CODIGO")].setAsInteger(950);
    t[QStringLiteral("DESCRIPCION")].setAsString(QStringLiteral("OTRO"));
    try {
        t.post();
        ADD_FAILURE() << "se grabó un código repetido";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El código ya existe"));
    }
    // After the refused post the table is still inserting, so the user can correct the code
    // without typing the row again.
    EXPECT_EQ(t.state(), DataSetState::Insert);
    // The values typed into the refused row are kept.
    EXPECT_EQ(t[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("OTRO"));
}

TEST_F(UUtil2Db, EditErrorRaisesTheTranslationOrTheErrorItself)
{
    Table t(db);
    t.setTableName(QStringLiteral("TCOLOR"));
    t.open();
    // Starts at Retry so the check below shows that the handler itself set the action to Fail.
    DataAction a = DataAction::Retry;
    // A foreign-key error from another table. The handler translates the error it is given,
    // whichever table it is attached to.
    const DbError fk = errorDe(QStringLiteral("INSERT INTO TRIESGO (CODIGO, C_CLIENTE) VALUES (1, 999999)"));
    try {
        TPostErrorHandlers::TGeneralEditError(t, fk, a);
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El cliente no es correcto"));
    }
    // Fail tells the table not to retry the edit.
    EXPECT_EQ(a, DataAction::Fail);
    // Within the handling of an error with no translation, that same error goes on.
    try {
        try {
            // An error with no translation. The handler is called inside its catch block, so it
            // can raise the exception being handled.
            throw std::runtime_error("propio");
        } catch (const std::exception &e) {
            TPostErrorHandlers::TGeneralEditError(t, e, a);
        }
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        // The same runtime_error with its own text comes out, not a DataSetError.
        EXPECT_STREQ(e.what(), "propio");
    }
}

TEST_F(UUtil2Db, InvoiceNumberTakenMeanwhileTakesANewOneOnYes)
{
    insertaCliente(7200);
    // Invoice 9100 takes number 500 in series A, so a new invoice with 500 collides.
    db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE) VALUES (9100, 'A', 500, 7200)"));
    // The scripted service is handed over to install as a unique_ptr. The raw pointer stays only
    // to script answers.
    auto *dialogos = new ScriptedDialogService;
    auto anterior = DialogService::install(std::unique_ptr<DialogService>(dialogos));
    int pedidos = 0;
    Table t(db);
    t.setTableName(QStringLiteral("TFACTURA"));
    // The post handler delegates to TFacturaPostError with a callback that counts its calls and
    // gives the row number 501.
    t.onPostError = [&](DataSet &d, const std::exception &e, DataAction &a) {
        TPostErrorHandlers::TFacturaPostError(d, e, a, [&](DataSet &x) {
            ++pedidos;
            x[QStringLiteral("NUMEROFACTURA")].setAsInteger(501);
        });
    };
    t.open();
    t.insert();
    t[QStringLiteral("CODIGO")].setAsInteger(9101);
    t[QStringLiteral("C_SERIE")].setAsString(QStringLiteral("A"));
    t[QStringLiteral("NUMEROFACTURA")].setAsInteger(500);
    t[QStringLiteral("C_CLIENTE")].setAsInteger(7200);
    // A Yes answer for a box whose text contains the series name. It is consumed by the first
    // matching box.
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("en la serie \"A\""));
    // On Yes the handler asks for a new number through the callback, and the post then succeeds
    // with 501.
    EXPECT_NO_THROW(t.post());
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = 9101")).toInt(), 501);

    // No: the post fails with the translation and nothing is stored.
    t.insert();
    t[QStringLiteral("CODIGO")].setAsInteger(9102);
    t[QStringLiteral("C_SERIE")].setAsString(QStringLiteral("A"));
    t[QStringLiteral("NUMEROFACTURA")].setAsInteger(500);
    t[QStringLiteral("C_CLIENTE")].setAsInteger(7200);
    // A No answer for the next box, whatever its text.
    dialogos->answerBox(TUtilMensajes::No);
    try {
        t.post();
        ADD_FAILURE() << "se grabó un número repetido";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El número de factura ya existe para esa serie"));
    }
    // On No the callback is not called, so the count stays at 1.
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE CODIGO = 9102")).toInt(), 0);
    // Cancel drops the refused row, which is still inserting, before the previous dialog service
    // comes back.
    t.cancel();
    DialogService::install(std::move(anterior));
}

// ---------------------------------------------------------------- query helpers

TEST_F(UUtil2Db, ValorCampoConsultaReadsOneFieldOfTheFirstRow)
{
    db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (960, 'AZUL')"));
    const QString sql = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TCOLOR WHERE CODIGO = ?");
    // Field indexes count from 0: index 1 is DESCRIPCION, and index 0 returns CODIGO as the text
    // "960".
    EXPECT_EQ(ValorCampoConsulta(sql, 1, {960}), QStringLiteral("AZUL"));
    EXPECT_EQ(ValorCampoConsulta(sql, 0, {960}), QStringLiteral("960"));
    // No row for 961 gives an empty string rather than an error.
    EXPECT_EQ(ValorCampoConsulta(sql, 1, {961}), QString());
    try {
        // The select has two columns, so index 2 is out of range and raises.
        ValorCampoConsulta(sql, 2, {960});
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No hay tantos campos"));
    }
}

TEST_F(UUtil2Db, EjecutaSQLTransaccionCommitsItsOwnAndLeavesTheCallersOpen)
{
    // Called with no caller transaction: the statement commits on its own and leaves the
    // transaction closed, and the row is visible to the fixture's connection.
    EjecutaSQLTransaccion(QString(), QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (970, 'A')"));
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 970")).toInt(), 1);

    // A caller transaction is opened before the call.
    ctx->DBFArvelo().start();
    EjecutaSQLTransaccion(QString(), QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (971, 'B')"));
    // Inside a caller's transaction the helper does not commit and leaves the transaction open.
    EXPECT_TRUE(ctx->DBFArvelo().inTransaction());
    // A failing statement raises the engine's DbError without ending the caller's transaction.
    EXPECT_THROW(EjecutaSQLTransaccion(QString(), QStringLiteral("INSERT INTO TCOLOR (CODIGO) VALUES (971)")), DbError);
    EXPECT_TRUE(ctx->DBFArvelo().inTransaction());
    // Rolling back removes 971, which proves the helper had not committed it.
    ctx->DBFArvelo().rollback();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 971")).toInt(), 0);

    // Outside a transaction a failing statement leaves nothing open.
    EXPECT_THROW(EjecutaSQLTransaccion(QString(), QStringLiteral("INSERT INTO TCOLOR (CODIGO) VALUES (970)")), DbError);
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
}

TEST_F(UUtil2Db, EjecutaSQLJoinsTheCallersTransactionAndCountsRows)
{
    {
        // The guard is destroyed without commit, so the insert is rolled back when the block ends.
        TransactionGuard g(ctx->DBFArvelo());
        // EjecutaSQL returns the number of rows changed, 1 for a single insert.
        EXPECT_EQ(EjecutaSQL(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (980, 'X')")), 1);
    }   // rolled back
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 980")).toInt(), 0);
    // The statement is passed as a list of lines, which the helper puts together. It runs against
    // the connection named "Farvelo" and commits, since the fixture's connection sees the row
    // afterwards.
    EXPECT_EQ(EjecutaSQLBaseDatos(QStringLiteral("Farvelo"),
                                  {QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION)"), QStringLiteral("VALUES (981, 'Y')")}),
              1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 981")).toInt(), 1);
}

TEST_F(UUtil2Db, ExisteValorCampoLooksUpWithoutMovingTheTable)
{
    for (int c : {901, 902, 903})
        db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, 'C')"), {c});
    Table colores(db);
    colores.setTableName(QStringLiteral("TCOLOR"));
    // The table is ordered by CODIGO and set on 902, so any movement caused by a lookup would show
    // in the check below.
    colores.setIndexFieldNames(QStringLiteral("CODIGO"));
    colores.open();
    ASSERT_TRUE(colores.locate(QStringLiteral("CODIGO"), 902));
    // A single-row in-memory dataset supplies the field whose value is looked up.
    MemDataSet cabecera;
    cabecera.addFieldDef(QStringLiteral("C_COLOR"), FieldType::Integer);
    cabecera.createDataSet();
    cabecera.append();
    Field &campo = cabecera[QStringLiteral("C_COLOR")];
    const struct {
        QVariant valor;
        bool existe;
    } casos[] = {{903, true}, {901, true}, {999, false}, {QVariant(), false}};
    for (const auto &c : casos) {
        campo.setValue(c.valor);
        // The field's current value is searched in column CODIGO of `colores`.
        EXPECT_EQ(ExisteValorCampo(campo, colores, QStringLiteral("CODIGO")), c.existe) << c.valor.toString().toStdString();
        EXPECT_EQ(colores[QStringLiteral("CODIGO")].asInteger(), 902);   // the grid's row stays
    }
}

TEST_F(UUtil2Db, MaximoCampoAndCuentaRegistros)
{
    db.executeSql(QStringLiteral("CREATE TABLE TF1NUM (CODIGO INTEGER, GRUPO INTEGER)"));
    Table t(db);
    t.setTableName(QStringLiteral("TF1NUM"));
    // On an empty table the maximum is 0, not null.
    EXPECT_EQ(MaximoCampo(t, QStringLiteral("CODIGO")), 0);
    db.executeSql(QStringLiteral("INSERT INTO TF1NUM VALUES (4, 1)"));
    db.executeSql(QStringLiteral("INSERT INTO TF1NUM VALUES (9, 1)"));
    db.executeSql(QStringLiteral("INSERT INTO TF1NUM VALUES (2, 2)"));
    // The maximum of 4, 9 and 2 is 9.
    EXPECT_EQ(MaximoCampo(t, QStringLiteral("CODIGO")), 9);
    // Group 1 holds codes 4 and 9, so the count is 2.
    EXPECT_EQ(CuentaRegistros(t, QStringLiteral("GRUPO"), 1), 2);
    // A field argument that is an expression rather than a name is refused with DataSetError
    // instead of being run.
    EXPECT_THROW(CuentaRegistros(t, QStringLiteral("GRUPO = 1 OR 1"), 1), DataSetError);
}

TEST_F(UUtil2Db, DefaultCurrencyAndVat)
{
    // The guard rolls the changes back at the end of the test, so the defaults change only here.
    TransactionGuard g(ctx->DBFArvelo());
    db.executeSql(QStringLiteral("UPDATE TDIVISA SET PORDEFECTO = 0"));
    db.executeSql(QStringLiteral("UPDATE TIVA SET PORDEFECTO = 0"));
    // With no currency or VAT rate flagged as default, the helpers return "PTAS" and rate 1.
    EXPECT_EQ(DivisaPorDefecto(), QStringLiteral("PTAS"));
    EXPECT_EQ(IvaPorDefecto(), 1);
    db.executeSql(QStringLiteral("UPDATE TIVA SET PORDEFECTO = 1 WHERE CODIGO = 3"));
    // Once code 3 is flagged as the default, it is returned.
    EXPECT_EQ(IvaPorDefecto(), 3);
    Table iva(db);
    iva.setTableName(QStringLiteral("TIVA"));
    // Given a table, the helper also leaves that table on the default row, as the next check
    // shows.
    EXPECT_EQ(IvaPorDefecto(&iva), 3);
    EXPECT_EQ(iva[QStringLiteral("CODIGO")].asInteger(), 3);
}

// ---------------------------------------------------------------- text helpers

TEST(ExtraeTexto, Cases)
{
    struct {
        const char *texto, *prefijo, *terminadores, *esperado;
    } casos[] = {
        {"constraint \"INTEG_52\" on table", "INTEG_", " \"", "52"},
        {"violation of constraint \"FACTUNICA\" on", "constraint \"", " \"", "FACTUNICA"},
        {"abcINTEG_77", "INTEG_", " \"", "7"},          // the last character is never taken
        {"exception 2\nEALBARAN", "exception ", "\n", "2"},
        {"xyz", "ab", " ", "y"},                        // no prefix: starts at its length
    };
    // Text from after the prefix up to the first character found in `terminadores`, which is a set
    // of single characters. In "constraint \"INTEG_52\" on table" the quote after 52 ends the
    // value.
    for (const auto &c : casos)
        EXPECT_EQ(ExtraeTexto(QString::fromUtf8(c.texto), QString::fromUtf8(c.prefijo), QString::fromUtf8(c.terminadores)),
                  QString::fromUtf8(c.esperado))
            << c.texto;
}

TEST(TextoRestriccion, NumbersOfTheTable)
{
    struct {
        int numero;
        const char *esperado;
    } casos[] = {
        {-11, "El código interno de la forma de pago ya existe"}, {3, "El código ya existe"},
        {49, "El código ya existe"}, {44, nullptr}, {52, "El cliente no es correcto"},
        {139, "El código del artículo no es correcto"}, {150, "La agencia no puede tener más de 4 dígitos"},
        {226, "El código de cierre no es correcto"}, {500, nullptr},
    };
    // A number outside the table says what failed, never the engine's words.
    const QString inesperado = TraduceMensaje(QStringLiteral("RSE_BD_ERROR_INESPERADO"));
    // Numbers 44 and 500 have no entry, so both give the packet's unexpected-error text. The
    // second argument "m" never shows in any expected text.
    for (const auto &c : casos)
        EXPECT_EQ(TextoRestriccion(c.numero, QStringLiteral("m")), c.esperado ? QString::fromUtf8(c.esperado) : inesperado) << c.numero;
    // In Basque, in Basque.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    // Number 52 gives the Basque form of the same sentence.
    EXPECT_EQ(TextoRestriccion(52, QStringLiteral("m")), QStringLiteral("Bezeroa ez da zuzena"));
    TIdioma::instalar(std::move(previo));
}

TEST(TextoDelimitado, Cases)
{
    const QString linea = QStringLiteral("V 1.0.18;NUEVA;1/10/2015");
    const QString pc = QStringLiteral(";");
    // Field numbers count from 1. Field 1 is the text before the first ";".
    EXPECT_EQ(CampoDelimitado(linea, pc, 1), QStringLiteral("V 1.0.18"));
    EXPECT_EQ(CampoDelimitado(linea, pc, 2), QStringLiteral("NUEVA"));
    // Only text followed by a delimiter counts as a field, so the last field of "V
    // 1.0.18;NUEVA;1/10/2015" is empty until a ";" is appended.
    EXPECT_EQ(CampoDelimitado(linea, pc, 3), QString());
    EXPECT_EQ(CampoDelimitado(linea + pc, pc, 3), QStringLiteral("1/10/2015"));
    // Everything after the second delimiter: "1/10/2015".
    EXPECT_EQ(RestoTrasDelimitador(linea, pc, 2), QStringLiteral("1/10/2015"));
    EXPECT_EQ(NumeroCampos(QStringLiteral("a;b;c"), pc), 3);
    // A text with no delimiter counts 0 fields, although "a;b;c" counts 3.
    EXPECT_EQ(NumeroCampos(QStringLiteral("abc"), pc), 0);
}

TEST(ValidaEmail, Cases)
{
    struct {
        const char *texto;
        bool valido;
    } casos[] = {{"a@b.c", true}, {"", true}, {"@b.c", false}, {"a@.com", false}, {"a@b.", false}, {"a@bc", false},
                 {"ana.perez@tienda.es", true}};
    // An empty address is accepted. A missing local part, an empty or trailing domain part, or a
    // domain with no dot is refused.
    for (const auto &c : casos)
        EXPECT_EQ(ValidaEmail(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

} // namespace
