// Next codes, give-backs, series numbering, helper functions and the audit-log key, run through
// the database they live in.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The members are declared in the order dir, file, db, so db is destroyed before the QTemporaryDir
// that holds the database copy is removed.
class CodesTest : public ::testing::Test
{
protected:
    // Each test works on its own copy of the run's template database.
    void SetUp() override
    {
        const QString templ = qvtest::fiscalTemplate();
        // A fatal assertion in SetUp ends SetUp here, and gtest then skips the test body, so no
        // test runs against a missing template.
        ASSERT_FALSE(templ.isEmpty());
        // The copy goes inside dir, so each test's changes vanish with its temporary directory and
        // never reach the shared template.
        file = qvtest::copyTemplate(templ, dir.filePath(QStringLiteral("copia.fdb")));
        db.setDatabase(file);
        db.setUser(qvtest::kDbUser);
        db.connect();
    }
    void TearDown() override { db.disconnect(); }

    // Binds params by position from index 0 and returns one column of the output row, which is
    // where EXECUTE PROCEDURE puts its returned values; output picks which column.
    QVariant exec(const QString &sql, const QVariantList &params = {}, int output = 0)
    {
        Statement st(db);
        st.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        return st.outputRow().value(output);
    }
    // GEN_ID with an increment of 0 reads the generator's current value without advancing it. The
    // name is spliced into the SQL text because a generator cannot be bound as a parameter.
    int generator(const QString &name)
    {
        return db.selectValue(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name)).toInt();
    }

    QTemporaryDir dir;
    QString file;
    Connection db;
};

TEST_F(CodesTest, NextCodeSkipsCodesInUse)
{
    // Customers 1 and 2 typed by hand: the generator's next values are skipped.
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'UNO')"));
    // With codes 1 and 2 already taken, the first call returns 3 and the second returns 4, so the
    // procedure steps past codes that exist in TCLIENTE.
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (2, 'DOS')"));
    EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PC_CLIENTESIGUIENTE")).toInt(), 3);
    EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PC_CLIENTESIGUIENTE")).toInt(), 4);
    // A negative series for hidden delivery notes.
    const int n1 = exec(QStringLiteral("EXECUTE PROCEDURE PC_ALBARANNEGATIVOSIGUIENTE")).toInt();
    // The negative series counts downward from -1, and each call moves one step further from zero.
    const int n2 = exec(QStringLiteral("EXECUTE PROCEDURE PC_ALBARANNEGATIVOSIGUIENTE")).toInt();
    EXPECT_EQ(n1, -1);
    EXPECT_EQ(n2, -2);
}

TEST_F(CodesTest, BarCodeSeedIsThirteenDigits)
{
    const QString s = exec(QStringLiteral("EXECUTE PROCEDURE PC_BARRASSIGUIENTE")).toString();
    ASSERT_EQ(s.size(), 13);
    for (const QChar c : s)
        EXPECT_TRUE(c.isDigit()) << qPrintable(s);
    // The first value handed out is 1000000001, which is padded with leading zeros to 13
    // characters.
    EXPECT_EQ(s, QStringLiteral("0001000000001"));   // the generator starts at 1000000000
}

// In every case the generator steps back by one only when the code given back equals its current
// value and is positive. For example, with the generator at 6 and code 5, it stays at 6.
TEST_F(CodesTest, GiveBackStepsBackOnlyWhenTheCodeIsStillTheLast)
{
    struct Case {
        const char *name;
        int generatorBefore;
        QVariant code;       // null: the form without a code
        int generatorAfter;
    } cases[] = {
        {"last code given back", 5, 5, 4},
        {"another workstation took one since", 6, 5, 6},
        {"without a code the code stays a gap", 5, QVariant(), 5},
        {"generator at 0 stays at 0", 0, 0, 0},
        {"negative code ignored", 3, -3, 3},
    };
    for (const Case &c : cases) {
        // The generator is reset before each case, so no case depends on the one before it.
        db.executeSql(QStringLiteral("SET GENERATOR GC_CLIENTE TO %1").arg(c.generatorBefore));
        // A null code takes the form of the procedure without arguments instead of binding a null
        // parameter.
        if (c.code.isNull())
            db.executeSql(QStringLiteral("EXECUTE PROCEDURE PRETRASACONTADORCLIENTE"));
        else
            exec(QStringLiteral("EXECUTE PROCEDURE PRETRASACONTADORCLIENTE(?)"), {c.code});
        EXPECT_EQ(generator(QStringLiteral("GC_CLIENTE")), c.generatorAfter) << c.name;
    }
    // The cancelled code is the next one handed out.
    db.executeSql(QStringLiteral("SET GENERATOR GC_CLIENTE TO 0"));
    // This code is given back straight away, so the generator returns to the value it had before
    // the call.
    const int code = exec(QStringLiteral("EXECUTE PROCEDURE PC_CLIENTESIGUIENTE")).toInt();
    exec(QStringLiteral("EXECUTE PROCEDURE PRETRASACONTADORCLIENTE(?)"), {code});
    EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PC_CLIENTESIGUIENTE")).toInt(), code);
}

TEST_F(CodesTest, InvoiceNumberIsTheNextFreeOfTheSeries)
{
    // The series counter is set to 10 and invoices 11 and 12 are added. With own number 0, the
    // search skips 11 and 12 and settles on 13.
    db.executeSql(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = 10 WHERE CODIGO = 'A'"));
    db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA) VALUES (1, 'A', 11)"));
    db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA) VALUES (2, 'A', 12)"));
    struct Case {
        const char *serie;
        int ownNumber;
        int expected;
    } cases[] = {
        {"A", 0, 13},    // 11 and 12 are taken
        {"A", 11, 11},   // the invoice's own number is not counted
        {"A", 12, 12},   // 11 is taken; 12 is the invoice's own
        {"C", 0, 1},     // a series without invoices
        {"Z", 0, 1},     // a series that does not exist
    };
    for (const Case &c : cases)
        EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PNUMEROFACTURAVALIDO(?, ?)"),
                       {QString::fromUtf8(c.serie), c.ownNumber}).toInt(), c.expected)
            << c.serie << " " << c.ownNumber;
    // The unique key still refuses a repeated number in a series.
    EXPECT_THROW(db.executeSql(QStringLiteral(
                     "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA) VALUES (3, 'A', 11)")),
                 DbError);
}

// No lot row is inserted anywhere, yet the second call with 0 returns 2. So the procedure itself
// records the number it hands out, and passing the own number 1 returns 1 without advancing.
TEST_F(CodesTest, LotNumbersAdvanceThroughTheProcedure)
{
    const int first = exec(QStringLiteral("EXECUTE PROCEDURE PNUMEROLOTEVALIDO('A', 0)")).toInt();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PNUMEROLOTEVALIDO('A', 1)")).toInt(), 1);
    EXPECT_EQ(exec(QStringLiteral("EXECUTE PROCEDURE PNUMEROLOTEVALIDO('A', 0)")).toInt(), 2);
}

// The results come back as doubles, so each case is compared within a 1e-9 tolerance rather than
// for exact equality.
TEST_F(CodesTest, RoundingAndZeroHelpers)
{
    struct Case {
        const char *expr;
        double expected;
    } cases[] = {
        {"F_REDONDEAR(1.005, 2)", 1.01},      // binary 1.00499... still rounds up
        {"F_REDONDEAR(-1.005, 2)", -1.01},    // half away from zero
        {"F_REDONDEAR(2.5, 0)", 3},
        {"F_REDONDEAR(-2.5, 0)", -3},
        {"F_REDONDEAR(1.004, 2)", 1.0},
        {"F_REDONDEAR(123.456, 1)", 123.5},
        {"F_TRUNCATE(-3.7)", -3},
        {"F_TRUNCATE(3.99)", 3},
        {"F_CERONULL(NULL)", 0},
        {"F_CERONULL(4.5)", 4.5},
        {"F_CERONEGATIVO(-2)", 0},
        {"F_CERONEGATIVO(3)", 3},
    };
    // Each expression is spliced into a SELECT from RDB$DATABASE, which has exactly one row, so it
    // yields exactly one value.
    for (const Case &c : cases)
        EXPECT_NEAR(db.selectValue(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(QString::fromUtf8(c.expr))).toDouble(),
                    c.expected, 1e-9)
            << c.expr;
}

// The date literals are month/day/year. For example, '01/10/2024' is 10 January, and adding 30
// days gives 9 February, the expected date of the first case. 2024 is a leap year, so adding one
// year to 29 February 2024 lands on 28 February 2025.
TEST_F(CodesTest, DueDateAndAddYear)
{
    struct Case {
        const char *expr;
        QDate expected;
    } cases[] = {
        {"F_DIAPAGO('01/10/2024', 0, 30, 5, 20, 0)", QDate(2024, 2, 9)},    // no payment days
        {"F_DIAPAGO('01/10/2024', 1, 30, 5, 20, 0)", QDate(2024, 2, 20)},   // next payment day
        {"F_DIAPAGO('01/10/2024', 1, 30, 31, 0, 0)", QDate(2024, 2, 29)},   // day 31 in February
        {"F_DIAPAGO('01/25/2024', 1, 0, 5, 20, 0)", QDate(2024, 2, 5)},     // past both: next month
        {"F_DIAPAGO('07/25/2024', 1, 0, 5, 0, 8)", QDate(2024, 9, 5)},      // August without payments
        {"F_ADDYEAR('02/29/2024', 1)", QDate(2025, 2, 28)},
        {"F_ADDYEAR('03/15/2024', -2)", QDate(2022, 3, 15)},
    };
    // Only the date part is compared, so any time part in the returned value does not matter.
    for (const Case &c : cases)
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(QString::fromUtf8(c.expr)))
                      .toDateTime().date(),
                  c.expected)
            << c.expr;
}

// A row with no CODIGO and a row with CODIGO 0 both receive generated keys 1 and 2, while the
// explicit 50 is kept as given.
TEST_F(CodesTest, AuditLogRowsGetTheirKey)
{
    db.executeSql(QStringLiteral("INSERT INTO TLOG (DOCUMENTO) VALUES ('Acceso Usuario')"));
    db.executeSql(QStringLiteral("INSERT INTO TLOG (CODIGO, DOCUMENTO) VALUES (0, 'FACTURA COMPLETA')"));
    db.executeSql(QStringLiteral("INSERT INTO TLOG (CODIGO, DOCUMENTO) VALUES (50, 'DETALLE ALBARAN VENTA')"));
    // LIST over the ordered subquery joins the keys in ascending order, which makes the expected
    // string deterministic.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM TLOG ORDER BY CODIGO)")).toString(),
              QStringLiteral("1,2,50"));
}

TEST_F(CodesTest, NewUserGetsARowPerFormAndReport)
{
    db.executeSql(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO('Gestion Impresos', 'Gestion impresos')"));
    // This call differs from the one above only in letter case, and the count below shows it adds
    // no second row.
    db.executeSql(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO('GESTION IMPRESOS', 'OTRA')"));   // no twin
    EXPECT_EQ(db.selectValue(QStringLiteral(
                  "SELECT COUNT(*) FROM TFORMULARIO WHERE NOMBREINTERNO = 'GESTION IMPRESOS'")).toInt(), 1);
    db.executeSql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME) VALUES (9999, 'FACTURA')"));
    // The count is taken after the extra report is inserted, so it includes it together with the
    // reports already in the template.
    const int reports = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM REPORTS")).toInt();   // with the shipped ones
    db.executeSql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE) VALUES ('PEPE')"));
    const int forms = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFORMULARIO")).toInt();
    // Inserting the user alone creates one permission row per form and one per report.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'PEPE'")).toInt(), forms);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISOREPORT WHERE NOMBRE = 'PEPE'")).toInt(), reports);
    // Removing the user removes its rows.
    db.executeSql(QStringLiteral("DELETE FROM TUSUARIO WHERE NOMBRE = 'PEPE'"));
    // Deleting the user leaves no TPERMISO rows under its name.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'PEPE'")).toInt(), 0);
}

} // namespace
