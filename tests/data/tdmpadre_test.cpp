// The base data module on a real fiscal-year database: next codes with two workstations (two
// attachments), give-backs, invoice numbers of a series, and the shared field handlers.
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilCadena.h"
#include "TemplateDb.h"
#include "data/SchemaBuilder.h"
#include "data/TDMDB.h"
#include "data/TDMPadre.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One workstation: its own connections module (own attachment) and base data module.
struct Puesto {
    // Each workstation builds its own connections module and connects it to the same database
    // file, so two Puestos hold two separate attachments. The base data module is built from dmdb,
    // and it works only because dmdb is declared before dm, since members are initialised in
    // declaration order.
    Puesto(const QString &ruta, TLocalConfig &config) : dmdb(nullptr, &config), dm(dmdb)
    {
        dmdb.ConectarEjercicio(ruta);
    }
    TDMDB dmdb;
    TDMPadre dm;
};

// The template database is found once per suite, and each test copies it into a fresh temporary
// directory. Codes, counters and rows therefore start from the template's state in every test, and
// no test sees another's changes.
class TDMPadreTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        templ = qvtest::fiscalTemplate();
        // An empty template path is turned into a report here, so every SetUp fails with that text
        // instead of copying from an empty path.
        buildReport = templ.isEmpty() ? QStringLiteral("sin plantilla") : QString();
    }

    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any database work when the template is missing.
        ASSERT_TRUE(buildReport.isEmpty()) << qPrintable(buildReport);
        ruta = tmp.filePath(QStringLiteral("e.fdb"));
        // QFile::copy refuses to overwrite, but the temporary directory is new for each fixture,
        // so the target never exists yet.
        ASSERT_TRUE(QFile::copy(templ, ruta));
        // Gives the owner read and write access to the copy, whatever the template's permissions,
        // so the engine can write to it.
        QFile(ruta).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The settings file and its directory live inside the temporary directory, so the
        // workstations never read or write settings outside it.
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
        a = std::make_unique<Puesto>(ruta, *config);
    }
    void TearDown() override
    {
        // The second workstation is released first, then the first. Both refer to config, which is
        // declared earlier and is destroyed after them. tmp is destroyed last, so the file goes
        // away only after every attachment has closed.
        b.reset();
        a.reset();
    }
    // Built on first use, so only the tests that need two attachments open a second connection.
    Puesto &segundo()
    {
        if (!b)
            b = std::make_unique<Puesto>(ruta, *config);
        return *b;
    }
    // Reads through workstation A's attachment, so it sees only what has been committed or what
    // A's own transaction holds.
    QVariant valor(const QString &sql) { return a->dmdb.Ejercicio().selectValue(sql); }
    // GEN_ID with a step of 0 reads the generator's current value without moving it. The name is
    // pasted into the SQL, so it is only called with fixed generator names.
    int generador(const QString &g) { return valor(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g)).toInt(); }
    void sql(const QString &s) { a->dmdb.Ejercicio().executeSql(s); }

    static QString templ;
    static QString buildReport;
    QTemporaryDir tmp;
    QString ruta;
    std::unique_ptr<TLocalConfig> config;
    std::unique_ptr<Puesto> a, b;
};
QString TDMPadreTest::templ;
QString TDMPadreTest::buildReport;

// Runs f and returns the message of the exception it throws, or an empty string if nothing is
// thrown. A DbError gets a "DbError: " prefix, so comparing the text also checks which kind of
// error was thrown.
QString mensaje(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DataSetError &e) {
        return e.message();
    } catch (const DbError &e) {
        return QStringLiteral("DbError: ") + e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// ---- next codes ----

TEST_F(TDMPadreTest, NewRecordsTakeTheNextCodeOfTheirTable)
{
    // Pointers to members let one loop drive each table of the data module together with its own
    // generator.
    const struct {
        Table TDMPadre::*tabla;
        const char *generador;
    } casos[] = {
        {&TDMPadre::TCliente, "GC_CLIENTE"},        // after insert
        {&TDMPadre::TProveedores, "GC_PROVEEDOR"},  // after insert
        {&TDMPadre::TAlbaran, "GC_ALBARAN"},        // after insert, suggested
        {&TDMPadre::TIva, "GC_IVA"},                // new record
        {&TDMPadre::TFormaPago, "GC_FORMAPAGO"},    // new record
        {&TDMPadre::TDiaNoNatural, "GC_DIANONATURAL"},
    };
    for (const auto &c : casos) {
        Table &t = a->dm.*(c.tabla);
        t.open();
        // Read before the insert, because the insert itself steps the generator. Example: with
        // GC_CLIENTE at 7, the new customer must get code 8.
        const int antes = generador(QString::fromLatin1(c.generador));
        t.insert();
        EXPECT_EQ(t[QStringLiteral("CODIGO")].asInteger(), antes + 1) << qPrintable(t.tableName());
        // Cancelling drops the record but leaves the generator where the insert put it.
        t.cancel();
    }
}

TEST_F(TDMPadreTest, ADeliveryNoteWithATypedCodeKeepsIt)
{
    a->dm.TAlbaran.open();
    // The table's own new-record handler supplies a code of 500 here, and the insert keeps it. The
    // next handler sets 0, which counts as no code, so the generator's value is used instead.
    a->dm.TAlbaran.onNewRecord = [](DataSet &d) { d[QStringLiteral("CODIGO")].setAsInteger(500); };
    a->dm.TAlbaran.insert();
    EXPECT_EQ(a->dm.TAlbaran[QStringLiteral("CODIGO")].asInteger(), 500);
    a->dm.TAlbaran.cancel();
    a->dm.TAlbaran.onNewRecord = [](DataSet &d) { d[QStringLiteral("CODIGO")].setAsInteger(0); };
    a->dm.TAlbaran.insert();
    // The generator is read after the insert, so this value is the step that insert took.
    EXPECT_EQ(a->dm.TAlbaran[QStringLiteral("CODIGO")].asInteger(), generador(QStringLiteral("GC_ALBARAN")));
    a->dm.TAlbaran.cancel();
}

TEST_F(TDMPadreTest, ACancelledCustomerGivesItsCodeBackWhenNobodyTookOneSince)
{
    TDMPadre &dm = a->dm;
    dm.TCliente.open();
    dm.TCliente.insert();
    const int codigo = dm.TCliente[QStringLiteral("CODIGO")].asInteger();
    dm.TCliente.cancel();
    // No insert took a code between this insert and the give-back, so the generator steps back by
    // one. Example: code 12 handed out, cancelled and given back means the next insert gets 12
    // again.
    dm.DevuelveCodigo(QStringLiteral("PRETRASACONTADORCLIENTE"), codigo);
    dm.TCliente.insert();
    EXPECT_EQ(dm.TCliente[QStringLiteral("CODIGO")].asInteger(), codigo);
    dm.TCliente.cancel();

    // With the generator at 0 a give-back leaves it there.
    sql(QStringLiteral("SET GENERATOR GC_BANCO TO 0"));
    // Giving back 0 when the generator already stands at 0 must not move it below 0.
    dm.DevuelveCodigo(QStringLiteral("PRETRASACONTADORBANCO"), 0);
    EXPECT_EQ(generador(QStringLiteral("GC_BANCO")), 0);
    // Names that are not identifiers never reach the SQL text.
    EXPECT_THROW(dm.DevuelveCodigo(QStringLiteral("PRETRASACONTADORCLIENTE; DROP TABLE TCLIENTE"), 1), DataSetError);
}

// Both workstations draw from the same generator through separate attachments, so their codes are
// consecutive.
TEST_F(TDMPadreTest, AGiveBackNeverHandsOutACodeAnotherWorkstationHolds)
{
    TDMPadre &dmA = a->dm;
    TDMPadre &dmB = segundo().dm;
    dmA.TCliente.open();
    dmB.TCliente.open();

    dmA.TCliente.insert();
    const int codigoA = dmA.TCliente[QStringLiteral("CODIGO")].asInteger();
    dmB.TCliente.insert();
    const int codigoB = dmB.TCliente[QStringLiteral("CODIGO")].asInteger();
    EXPECT_EQ(codigoB, codigoA + 1);

    // A abandons its record: its code is no longer the generator's last step, so it stays a gap.
    dmA.TCliente.cancel();
    // The generator now stands at codigoB, not codigoA, so this give-back does nothing. A's next
    // insert therefore gets codigoB + 1 and cannot collide with B's record.
    dmA.DevuelveCodigo(QStringLiteral("PRETRASACONTADORCLIENTE"), codigoA);
    dmA.TCliente.insert();
    const int otroA = dmA.TCliente[QStringLiteral("CODIGO")].asInteger();
    EXPECT_NE(otroA, codigoB);
    EXPECT_EQ(otroA, codigoB + 1);

    dmA.TCliente[QStringLiteral("RAZONSOCIAL")].setValue(QStringLiteral("A"));
    dmA.TCliente.post();
    dmB.TCliente[QStringLiteral("RAZONSOCIAL")].setValue(QStringLiteral("B"));
    dmB.TCliente.post();
    // Both posts succeed with their own codes, so exactly two rows carry them.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO IN (%1, %2)").arg(otroA).arg(codigoB)).toInt(), 2);

    // B gives back a code after A took a later one: nothing moves.
    const int gen = generador(QStringLiteral("GC_CLIENTE"));
    dmB.DevuelveCodigo(QStringLiteral("PRETRASACONTADORCLIENTE"), codigoB);
    EXPECT_EQ(generador(QStringLiteral("GC_CLIENTE")), gen);
}

TEST_F(TDMPadreTest, SuggestedCodesStepPastRefusedValuesAndGiveUpAfterElevenRetries)
{
    // A single integer column whose validator refuses any value below minimo and counts each
    // attempt SugiereCodigo makes.
    MemDataSet m;
    m.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    m.createDataSet();
    int intentos = 0;
    int minimo = 0;
    m[QStringLiteral("CODIGO")].onValidate = [&](Field &f) {
        ++intentos;
        if (f.asInteger() < minimo)
            throw DataSetError(QStringLiteral("ocupado"));
    };
    // The proposed value is tried first, then raised by one after each refusal. Trace: with minimo
    // 105 it tries 100 to 105, which is 6 attempts. With minimo 111 it tries 100 to 111, which is
    // 12 attempts, the first plus eleven retries.
    const struct {
        int minimo, propuesto, esperado, intentos;
    } casos[] = {
        {0, 100, 100, 1},
        {105, 100, 105, 6},
        {111, 100, 111, 12},
    };
    for (const auto &c : casos) {
        // A fresh appended row for each case, so the suggested code is written into a record being
        // edited.
        m.append();
        intentos = 0;
        minimo = c.minimo;
        a->dm.SugiereCodigo(m, m[QStringLiteral("CODIGO")], c.propuesto);
        EXPECT_EQ(m[QStringLiteral("CODIGO")].asInteger(), c.esperado);
        EXPECT_EQ(intentos, c.intentos);
        m.cancel();
    }
    m.append();
    intentos = 0;
    minimo = 112;
    // Minimo 112 would need a 13th attempt. SugiereCodigo stops after 12 and throws.
    EXPECT_THROW(a->dm.SugiereCodigo(m, m[QStringLiteral("CODIGO")], 100), DataSetError);
    EXPECT_EQ(intentos, 12);
}

// ---- invoice numbers ----

TEST_F(TDMPadreTest, ANewInvoiceTakesTheFirstSeriesAndItsNextNumber)
{
    TDMPadre &dm = a->dm;
    dm.TFactura.open();
    // The template's first series is 'A' with its counter at 0, so the proposal is series A,
    // number 1.
    dm.TFactura.insert();
    EXPECT_EQ(dm.TFactura[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    EXPECT_EQ(dm.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 1);
    dm.TFactura.post();
    EXPECT_GT(dm.TFactura[QStringLiteral("CODIGO")].asInteger(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 1);
    // No transaction was started by the caller, so the numbering update is committed inside the
    // post.
    EXPECT_FALSE(a->dmdb.DBFArvelo.InTransaction());   // its own numbering transaction is committed
    // Asking again after the post changes nothing.
    dm.AumentarNumeroFactura(dm.TFactura);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 1);

    // A number typed by hand is kept and leaves the counter alone.
    dm.TFactura.insert();
    // A number other than the proposal counts as typed by hand.
    dm.TFactura[QStringLiteral("NUMEROFACTURA")].setAsInteger(50);
    dm.TFactura.post();
    EXPECT_EQ(dm.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 50);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 1);

    // With no series at all the new invoice fails before any field is set.
    dm.TSerie.setFilter(QStringLiteral("CODIGO = 'Z'"));
    dm.TSerie.setFiltered(true);
    EXPECT_EQ(mensaje([&] { dm.TFactura.insert(); }),
              QStringLiteral("No existe ninguna serie, no podra realizar ninguna factura"));
    EXPECT_FALSE(dm.TFactura.isEditing());
}

TEST_F(TDMPadreTest, TwoWorkstationsNeverShareAnInvoiceNumber)
{
    TDMPadre &dmA = a->dm;
    TDMPadre &dmB = segundo().dm;
    dmA.TFactura.open();
    dmB.TFactura.open();
    dmA.TFactura.insert();
    dmB.TFactura.insert();
    // Both were proposed the same number; the series decides at posting time.
    EXPECT_EQ(dmA.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 1);
    EXPECT_EQ(dmB.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 1);
    dmA.TFactura.post();
    // B's post finds the counter already at 1 and takes 2, so the number shown before posting is
    // only a proposal.
    dmB.TFactura.post();
    EXPECT_EQ(dmA.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 1);
    EXPECT_EQ(dmB.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT NUMEROFACTURA) FROM TFACTURA WHERE C_SERIE = 'A'")).toInt(), 2);
}

TEST_F(TDMPadreTest, WhileOneWorkstationPostsAnInvoiceTheSeriesIsLockedForTheOther)
{
    TDMPadre &dmA = a->dm;
    Puesto &pB = segundo();
    TDMPadre &dmB = pB.dm;
    // B does not wait for locks, so the test sees the refusal instead of waiting for A.
    pB.dmdb.Ejercicio().defaultTransaction().setIsolation(Transaction::Isolation::ReadCommittedNoWait);
    dmA.TFactura.open();
    dmB.TFactura.open();

    // Because A's transaction is open, A's counter update stays uncommitted after the post and
    // keeps the series row locked for other attachments.
    a->dmdb.DBFArvelo.StartTransaction();   // A's window posts inside its own transaction
    dmA.TFactura.insert();
    dmA.TFactura.post();
    EXPECT_TRUE(a->dmdb.DBFArvelo.InTransaction());

    dmB.TFactura.insert();
    // Any exception will do here, since the engine reports the lock conflict itself.
    EXPECT_ANY_THROW(dmB.TFactura.post());
    EXPECT_TRUE(dmB.TFactura.isEditing());             // B's typed values are kept
    EXPECT_FALSE(pB.dmdb.DBFArvelo.InTransaction());   // and nothing of B stays pending

    // Once A commits, the lock is released. B's retry of the same record then reads the counter at
    // 1 and takes 2.
    a->dmdb.DBFArvelo.Commit();
    dmB.TFactura.post();
    EXPECT_EQ(dmA.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 1);
    EXPECT_EQ(dmB.TFactura[QStringLiteral("NUMEROFACTURA")].asInteger(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 2);
}

TEST_F(TDMPadreTest, ARolledBackInvoiceLeavesTheCounterWhereItWas)
{
    TDMPadre &dm = a->dm;
    dm.TFactura.open();
    // The post runs inside the caller's transaction, so rolling it back undoes both the invoice
    // row and the series counter.
    a->dmdb.DBFArvelo.StartTransaction();
    dm.TFactura.insert();
    dm.TFactura.post();
    a->dmdb.DBFArvelo.Rollback();
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), 0);
}

// ---- field handlers ----

class HandlersTest : public TDMPadreTest
{
protected:
    // Rebuilds m with one field of the given type and size 40 and appends a row, so each case
    // starts from an empty record in edit mode. A returned reference stays valid only until the
    // next call, which closes and rebuilds the dataset.
    Field &campo(const char *nombre, FieldType tipo)
    {
        m.close();
        m.clearFieldDefs();
        m.addFieldDef(QString::fromLatin1(nombre), tipo, 40);
        m.createDataSet();
        m.append();
        return m[QString::fromLatin1(nombre)];
    }
    MemDataSet m;
};

TEST_F(HandlersTest, TextSettersStoreWhatTheRulesSay)
{
    TDMPadre &dm = a->dm;
    using SetText = void (TDMPadre::*)(Field &, const QString &);
    // SiNoSetText stores 0 only for "no" in any letter case or "0", and 1 for any other text,
    // empty included. MayusculasSetText turns the text to capitals and drops only trailing spaces.
    // NIFSetText removes spaces and hyphens, keeps dots and stores null when nothing is left.
    // TAlbaranNullSetText stores null for empty text or "null" in any case.
    const struct {
        SetText handler;
        FieldType tipo;
        const char *texto;
        QVariant esperado;
    } casos[] = {
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "NO", 0},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "no", 0},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "nO", 0},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "0", 0},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "Si", 1},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "1", 1},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "x", 1},
        {&TDMPadre::SiNoSetText, FieldType::SmallInt, "", 1},
        {&TDMPadre::MayusculasSetText, FieldType::String, "  zapatería oñati  ", QStringLiteral("  ZAPATERÍA OÑATI")},
        {&TDMPadre::NIFSetText, FieldType::String, "12.345.678 z", QStringLiteral("12.345.678Z")},
        {&TDMPadre::NIFSetText, FieldType::String, "b-1234 5678 ", QStringLiteral("B12345678")},
        {&TDMPadre::NIFSetText, FieldType::String, " - ", QVariant()},
        {&TDMPadre::TAlbaranNullSetText, FieldType::SmallInt, "", QVariant()},
        {&TDMPadre::TAlbaranNullSetText, FieldType::SmallInt, "nuLL", QVariant()},
        {&TDMPadre::TAlbaranNullSetText, FieldType::SmallInt, "3", 3},
    };
    for (const auto &c : casos) {
        Field &f = campo("CAMPO", c.tipo);
        // The field starts from a non-null value, so a handler that stores null can be told apart
        // from one that does nothing.
        f.setValue(c.tipo == FieldType::String ? QVariant(QStringLiteral("previo")) : QVariant(9));
        (dm.*(c.handler))(f, QString::fromUtf8(c.texto));
        // A null expected value means the field must end null. Otherwise nullness matches and the
        // values are compared as text, so a SmallInt 0 equals the case's 0.
        EXPECT_EQ(f.value().isNull(), c.esperado.isNull()) << c.texto;
        if (!c.esperado.isNull()) {
            EXPECT_EQ(f.value().toString(), c.esperado.toString()) << c.texto;
        }
    }
}

TEST_F(HandlersTest, TextGettersShowWhatTheRulesSay)
{
    TDMPadre &dm = a->dm;
    using GetText = void (TDMPadre::*)(Field &, QString &, bool);
    const struct {
        GetText handler;
        FieldType tipo;
        QVariant valor;
        const char *esperado;
    } casos[] = {
        {&TDMPadre::SiNoGetText, FieldType::SmallInt, QVariant(), ""},
        {&TDMPadre::SiNoGetText, FieldType::SmallInt, 0, "No"},
        {&TDMPadre::SiNoGetText, FieldType::SmallInt, 1, "Sí"},
        {&TDMPadre::SiNoGetText, FieldType::SmallInt, 2, "Sí"},
        {&TDMPadre::FacturaGetText, FieldType::Integer, -7, "Factura"},
        {&TDMPadre::FacturaGetText, FieldType::Integer, 0, "0"},
        {&TDMPadre::FacturaGetText, FieldType::Integer, 12, "12"},
        {&TDMPadre::FacturaGetText, FieldType::Integer, QVariant(), ""},
        {&TDMPadre::TAlbaranNullGetText, FieldType::SmallInt, QVariant(), "Null"},
        {&TDMPadre::TAlbaranNullGetText, FieldType::SmallInt, 2, "2"},
        {&TDMPadre::TReciboC_COBROGetText, FieldType::Integer, QVariant(), "Sin Cobro"},
        {&TDMPadre::TReciboC_COBROGetText, FieldType::Integer, 4, "4"},
        {&TDMPadre::DateTimeToFechaGetText, FieldType::DateTime, QDateTime(QDate(2026, 3, 7), QTime(10, 30)), "07/03/2026"},
        {&TDMPadre::DateTimeToFechaGetText, FieldType::DateTime, QVariant(), ""},
    };
    for (const auto &c : casos) {
        Field &f = campo("CAMPO", c.tipo);
        f.setValue(c.valor);
        m.post();   // a row is held: the receipt's "Sin Cobro" is for a non-empty dataset
        // Starts from "?", so a getter that leaves the text untouched fails, even in the cases
        // that expect an empty string.
        QString texto = QStringLiteral("?");
        (dm.*(c.handler))(f, texto, true);
        EXPECT_EQ(texto, QString::fromUtf8(c.esperado)) << c.esperado;
    }
}

// The yes/no columns (a default flag in the settings' lists) read and take "Bai"/"Ez" in Basque.
TEST_F(HandlersTest, YesNoInTheWorkstationsLanguage)
{
    TDMPadre &dm = a->dm;
    // Installs Basque and keeps the previous language in previo. Vuelve's destructor puts it back
    // when the scope ends, so later tests run in the earlier language.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    struct Vuelve {
        std::unique_ptr<TIdioma> &p;
        ~Vuelve() { TIdioma::instalar(std::move(p)); }
    } vuelve{previo};
    Field &f = campo("CAMPO", FieldType::SmallInt);
    // Round trip: the getter's text is fed back to the setter from a value of 9 and must restore
    // the original value. This shows the setter takes "Ez" as 0.
    for (const auto &[valor, texto] : {std::pair{0, "Ez"}, std::pair{1, "Bai"}}) {
        f.setValue(valor);
        QString t;
        dm.SiNoGetText(f, t, true);
        EXPECT_EQ(t, QString::fromLatin1(texto));
        f.setValue(9);
        dm.SiNoSetText(f, t);
        EXPECT_EQ(f.value().toInt(), valor) << texto;
    }
}

TEST_F(HandlersTest, BankCheckDigitsFollowTheSpanishRule)
{
    // The second case's parts are short. The comment shows them padded with leading zeros to 4, 4
    // and 10 digits before the digits are computed.
    const struct {
        const char *entidad, *oficina, *cuenta, *digitos;
    } casos[] = {
        {"2100", "0418", "0200051332", "45"},
        {"21", "418", "200051332", "5"},    // padded to 0021 0418 0200051332: digits 05
    };
    for (const auto &c : casos)
        EXPECT_EQ(TDMPadre::DigitosControlCCC(QString::fromLatin1(c.entidad), QString::fromLatin1(c.oficina),
                                              QString::fromLatin1(c.cuenta)),
                  QString::fromLatin1(c.digitos));
    // The same as the string utility over many accounts, where 10 and 11 occur.
    for (int n = 0; n < 200; ++n) {
        const QString e = QString::number(21 + n), o = QString::number(38 + 7 * n), cu = QString::number(1234 + 977 * n);
        EXPECT_EQ(TDMPadre::DigitosControlCCC(e, o, cu), TUtilCadena::DigitoCuenta(e, o, cu)) << n;
    }
    // A part that is not all digits is refused with DataSetError.
    EXPECT_THROW(TDMPadre::DigitosControlCCC(QStringLiteral("21A"), QStringLiteral("38"), QStringLiteral("1")), DataSetError);
}

TEST_F(HandlersTest, ACustomersBankAccountKeepsItsCheckDigitsRight)
{
    TDMPadre &dm = a->dm;
    dm.TCliente.open();
    dm.TCliente.insert();
    Table &c = dm.TCliente;
    c[QStringLiteral("ENTIDAD")].setText(QStringLiteral("2100"));
    c[QStringLiteral("AGENCIA")].setText(QStringLiteral("418"));
    // Entity and agency alone are not enough: the check digits stay null until the account number
    // is given too.
    EXPECT_TRUE(c[QStringLiteral("DIGITOCONTROL")].isNull());
    c[QStringLiteral("CUENTACORRIENTE")].setText(QStringLiteral("200051332"));
    // Agency 418 is padded like the short parts of the static check, giving the same 45 as 2100
    // 0418 0200051332.
    EXPECT_EQ(c[QStringLiteral("DIGITOCONTROL")].asInteger(), 45);
    c[QStringLiteral("DIGITOCONTROL")].setText(QStringLiteral("12"));   // typed wrong: corrected at once
    EXPECT_EQ(c[QStringLiteral("DIGITOCONTROL")].asInteger(), 45);
    EXPECT_EQ(mensaje([&] { c[QStringLiteral("CUENTACORRIENTE")].setText(QStringLiteral("12345678901")); }),
              QStringLiteral("La longitud de C.C. no puede ser mayor de 10."));
    // The refused 11-digit account leaves the field at its earlier value.
    EXPECT_EQ(c[QStringLiteral("CUENTACORRIENTE")].asFloat(), 200051332.0);
    c[QStringLiteral("ENTIDAD")].clear();   // a missing part clears the digits
    EXPECT_TRUE(c[QStringLiteral("DIGITOCONTROL")].isNull());
    c.cancel();
}

TEST_F(HandlersTest, DatesAreStoredWithoutTimeAndAnotherYearIsWarned)
{
    TDMPadre &dm = a->dm;
    dm.TAlbaran.open();
    dm.TAlbaran.insert();
    Field &f = dm.TAlbaran[QStringLiteral("FECHAALBARAN")];
    const int anio = QDate::currentDate().year();

    // The scripted dialogs answer message boxes in the order queued. Any box with no queued answer
    // is recorded as unexpected.
    ScopedScriptedDialogs dialogos;
    // The current year is taken from the clock, so this date raises no box on any day the test
    // runs.
    f.setText(QStringLiteral("05/03/%1").arg(anio));
    EXPECT_EQ(f.asDateTime(), QDateTime(QDate(anio, 3, 5), QTime(0, 0)));
    EXPECT_EQ(f.displayText(), QStringLiteral("05/03/%1").arg(anio));

    // One answer is queued for the warning about a date in another year. pending() at 0 below
    // shows that warning appeared and used it.
    dialogos->answerBox(0, QStringLiteral("05/03/%1").arg(anio - 1));
    f.setText(QStringLiteral("05/03/%1").arg(anio - 1));
    EXPECT_EQ(f.asDateTime().date(), QDate(anio - 1, 3, 5));   // stored all the same
    EXPECT_EQ(dialogos->pending(), 0);

    // 31 February is not a valid date, so setText throws and the earlier value stays.
    EXPECT_THROW(f.setText(QStringLiteral("31/02/%1").arg(anio)), DataSetError);
    EXPECT_EQ(f.asDateTime().date(), QDate(anio - 1, 3, 5));   // the field keeps its value

    // setValue goes through the same rule as text: the 17:45 time is cut to midnight.
    f.setValue(QDateTime(QDate(anio, 6, 1), QTime(17, 45)));
    EXPECT_EQ(f.asDateTime(), QDateTime(QDate(anio, 6, 1), QTime(0, 0)));
    f.setText(QString());
    EXPECT_TRUE(f.isNull());
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
    dm.TAlbaran.cancel();
}

TEST_F(HandlersTest, OnlyTheTwoBuiltInCurrenciesCannotBeDeleted)
{
    TDMPadre &dm = a->dm;
    dm.TDivisa.open();
    dm.TDivisa.insert();
    dm.TDivisa[QStringLiteral("CODIGO")].setText(QStringLiteral("usd"));
    dm.TDivisa.post();
    // The code is turned to capitals: typed as "usd", it is stored as "USD".
    EXPECT_EQ(dm.TDivisa[QStringLiteral("CODIGO")].asString(), QStringLiteral("USD"));
    dm.TDivisa.deleteRecord();
    // The currencies are looked up by their stored capital codes. Each delete is refused with the
    // handler's message.
    for (const char *codigo : {"EURO", "PTAS"}) {
        ASSERT_TRUE(dm.TDivisa.locate(QStringLiteral("CODIGO"), QString::fromLatin1(codigo)));
        EXPECT_EQ(mensaje([&] { dm.TDivisa.deleteRecord(); }), QStringLiteral("No es posible borrar esta divisa."));
    }
    // Only USD was deleted, so the two built-in currencies are the rows that remain.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDIVISA")).toInt(), 2);
}

TEST_F(HandlersTest, TablesOpenWithTheirHandlersBound)
{
    TDMPadre &dm = a->dm;
    int tareas = 0, pasos = 0;
    // inicializarDB reports its progress through these callbacks: two tasks and nineteen steps, as
    // counted below.
    dm.Tarea = [&](const QString &, int) { ++tareas; };
    dm.Paso = [&] { ++pasos; };
    dm.inicializarDB();
    EXPECT_TRUE(dm.TCliente.active());
    EXPECT_TRUE(dm.TListado.active());
    EXPECT_EQ(pasos, 19);
    EXPECT_EQ(tareas, 2);
    // ASSERT first, so the indexing below never runs on a field that was not found.
    ASSERT_TRUE(dm.TProveedores.findField(QStringLiteral("NIF")));
    EXPECT_TRUE(bool(dm.TProveedores[QStringLiteral("NIF")].onSetText));
    EXPECT_TRUE(bool(dm.TAlbaran[QStringLiteral("CODIGO")].onGetText));
    dm.TProveedores.insert();
    // Binding the handlers also sets the default of 1 for REGIMENGENERAL on a new supplier.
    EXPECT_EQ(dm.TProveedores[QStringLiteral("REGIMENGENERAL")].asInteger(), 1);
    dm.TProveedores.cancel();
}

} // namespace
