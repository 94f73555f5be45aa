// Connection, transactions, statements and engine errors on an embedded database of the test's own.
#include "platform/db/Connection.h"
#include "platform/db/DatabaseCharset.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/Cp1252.h"
#include "platform/db/TransactionGuard.h"
#include "support/TempDir.h"

#include <ibase.h>

#include <QDateTime>
#include <stdexcept>

namespace {

// Fixture for the engine tests: each test gets a fresh database file under the temporary
// directory, so no rows, generators or attachments carry over from one test to the next.
class DbStatementTest : public qvtest::TempDirTest
{
protected:
    // Runs before every TEST_F here, so the table, its CKSALDO check and the ECLIENTE exception
    // exist in each test, on an empty table.
    void SetUp() override
    {
        // Kept in a field because some tests open a second Connection on the same file, to watch
        // commits from outside or to force this attachment out.
        file = path(QStringLiteral("test.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        db.setDatabase(file);
        db.connect();
        // TCLIENTE holds one column for each kind of value the tests use: integer key, VARCHAR,
        // CHAR, two scaled numerics, DATE, text blob and binary blob.
        db.executeSql(QStringLiteral(
            "CREATE TABLE TCLIENTE (CODIGO INTEGER NOT NULL, NOMBRE VARCHAR(40), "
            "NIF CHAR(9), SALDO NUMERIC(15,2), DESCUENTO NUMERIC(5,2), ALTA DATE, NOTAS BLOB SUB_TYPE TEXT, "
            "FOTO BLOB, PRIMARY KEY (CODIGO), CONSTRAINT CKSALDO CHECK (SALDO >= -1000))"));
        // Only the error test raises ECLIENTE; its message text is what that test expects
        // exceptionMessage to return.
        db.executeSql(QStringLiteral("CREATE EXCEPTION ECLIENTE 'El Cliente no existe'"));
    }

    // The filter is appended after "FROM TCLIENTE ", so it must be a whole clause starting with
    // WHERE. An empty string counts every row.
    int count(const QString &where = QString())
    {
        return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE ") + where).toInt();
    }

    // Path of the database file created in SetUp.
    QString file;
    // Attachment that most tests run their statements on; its default transaction auto-commits
    // until a test starts one.
    Connection db;
};

// Each case gives the source text, the text expected after conversion, the parameter names in
// order, and the RETURNING offset.
TEST(DbStatementParams, NamedParametersSkipQuotesAndComments)
{
    // `returning`: where the statement's own RETURNING clause starts in the converted text, -1 none.
    struct Case {
        const char *sql;
        const char *converted;
        // One entry for each '?' in the converted text. A '?' that was already positional gets an
        // empty name, and a lower-case name comes back upper-cased, as ":b" gives "B".
        QStringList names;
        // Offsets are counted in the converted text. In "INSERT INTO T (A) VALUES (?) RETURNING B,
        // C" the keyword starts at index 29, just after "(?) ".
        int returning = -1;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B"}},
        {"SELECT ':X', \":Y\" FROM T WHERE C = :C", "SELECT ':X', \":Y\" FROM T WHERE C = ?", {"C"}},
        {"SELECT 'it''s :no' FROM T -- :NOPE\nWHERE D = :D_1", "SELECT 'it''s :no' FROM T -- :NOPE\nWHERE D = ?", {"D_1"}},
        {"/* :Z */ UPDATE T SET A = ? WHERE K = :K", "/* :Z */ UPDATE T SET A = ? WHERE K = ?", {"", "K"}},
        {"SELECT CAST('10:30' AS TIME) FROM T", "SELECT CAST('10:30' AS TIME) FROM T", {}},
        {"INSERT INTO T (A) VALUES (:A) RETURNING B, C", "INSERT INTO T (A) VALUES (?) RETURNING B, C", {"A"}, 29},
        {"INSERT INTO T (A, RETURNING_X) VALUES ('returning', :A) /* RETURNING */ returning B",
         "INSERT INTO T (A, RETURNING_X) VALUES ('returning', ?) /* RETURNING */ returning B", {"A"}, 71},
        {"UPDATE T SET A = (SELECT X FROM (UPDATE T2 SET Y = 1 RETURNING Y)) WHERE K = :K",
         "UPDATE T SET A = (SELECT X FROM (UPDATE T2 SET Y = 1 RETURNING Y)) WHERE K = ?", {"K"}},
    };
    for (const Case &c : cases) {
        QStringList names;
        // Starts at -2, a value the function never reports, so each check proves it wrote its own
        // answer, including -1 when the statement has no RETURNING.
        qsizetype returning = -2;
        // In the case with "returning" used several times, only the bare lower-case keyword after
        // the closing comment counts, at index 71, so the match ignores letter case.
        EXPECT_EQ(Statement::convertNamedParams(QString::fromUtf8(c.sql), &names, -1, &returning), QString::fromUtf8(c.converted))
            << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
        EXPECT_EQ(returning, c.returning) << c.sql;
    }
}

// Checks the dialect and default character set that createDatabase gave the new file, read from
// the engine's monitoring and system tables.
TEST_F(DbStatementTest, ConnectsInDialectOneWithWin1252Data)
{
    EXPECT_TRUE(db.isEmbedded());
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).toString().trimmed(),
              QStringLiteral("WIN1252"));
}

// Text reaches a text blob of the database's set converted by the engine, however the statement
// declares the value: one byte a character in the column, read back as written.
TEST_F(DbStatementTest, TextBlobsAreStoredInTheDatabaseCharacterSet)
{
    // Every character of this text exists in WIN1252, so the column should take exactly
    // texto.size() bytes, one for each character.
    const QString texto = QStringLiteral("Ñandú, árbol y 5 €");
    const struct {
        const char *como;
        const char *sql;
        QVariant valor;
    } casos[] = {
        {"insert", "INSERT INTO TCLIENTE (CODIGO, NOTAS) VALUES (1, ?)", texto},
        {"insert, bytes", "INSERT INTO TCLIENTE (CODIGO, NOTAS) VALUES (2, ?)", texto.toUtf8()},
        {"block, column type", "EXECUTE BLOCK (X TYPE OF COLUMN TCLIENTE.NOTAS = ?) AS BEGIN "
                               "INSERT INTO TCLIENTE (CODIGO, NOTAS) VALUES (3, :X); END", texto},
        {"block, text blob", "EXECUTE BLOCK (X BLOB SUB_TYPE 1 = ?) AS BEGIN "
                             "INSERT INTO TCLIENTE (CODIGO, NOTAS) VALUES (4, :X); END", texto.toUtf8()},
        {"block, text blob of the set", "EXECUTE BLOCK (X BLOB SUB_TYPE 1 CHARACTER SET WIN1252 = ?) AS BEGIN "
                                        "INSERT INTO TCLIENTE (CODIGO, NOTAS) VALUES (5, :X); END", texto},
    };
    // Each case inserts under its own key (1 to 5), so the checks read only the row that case
    // wrote.
    int codigo = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.como);
        ++codigo;
        Statement s(db);
        s.prepare(QString::fromUtf8(c.sql), false);
        s.setParam(0, c.valor);
        s.execute();
        // The byte count shows the engine converted the text into the database's set, whether the
        // value arrived as a QString, as UTF-8 bytes, or through a block variable declared in one
        // of three ways.
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT OCTET_LENGTH(NOTAS) FROM TCLIENTE WHERE CODIGO = ?"), {codigo}).toInt(),
                  texto.size());
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOTAS FROM TCLIENTE WHERE CODIGO = ?"), {codigo}).toString(), texto);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CAST(NOTAS AS BLOB SUB_TYPE 0) FROM TCLIENTE WHERE CODIGO = ?"), {codigo})
                      .toByteArray(),
                  texto.toUtf8());
    }
}

// Text handed to a block, as the program declares a block's text values, is stored in the
// database's set byte for byte, however often the block's statement runs again, in one transaction
// or the next, with other statements prepared between its runs (a text blob moved into a variable
// of the column's set was at times kept as UTF-8 there).
TEST_F(DbStatementTest, TextHandedToABlockIsStoredByteForByteEveryTime)
{
    // Every character here has a single byte in WIN1252. That gives the stored byte count that the
    // checks below expect.
    const QString texto = QStringLiteral("ñ€á Í");
    QByteArray bytes;
    // encode fails if any character cannot be held in the set, so the test stops before it could
    // compare against an incomplete byte string.
    ASSERT_TRUE(Cp1252::encode(texto, &bytes));
    const struct {
        const char *como;
        QString tipo;
        const char *columna;
    } casos[] = {
        {"text blob", DatabaseCharset::blockTextBlob(), "NOTAS"},
        {"string of the database's set", QStringLiteral("VARCHAR(40)"), "NOMBRE"},
        {"string of the column's type", QStringLiteral("TYPE OF COLUMN TCLIENTE.NOMBRE"), "NOMBRE"},
    };
    // Keeps counting across all three cases, so each case writes new keys. The first case uses 1
    // to 9, the second 10 to 18, the third 19 to 27.
    int codigo = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.como);
        const QString columna = QString::fromLatin1(c.columna);
        // UPDATE OR INSERT matching on CODIGO inserts a new row each time, because the key is
        // always new. ROW_COUNT is then 1, and SUSPEND hands it back as the block's one output
        // row.
        const QString bloque = QStringLiteral("EXECUTE BLOCK (X %1 = ?, C INTEGER = ?) RETURNS (FILAS INTEGER) AS BEGIN "
                                              "UPDATE OR INSERT INTO TCLIENTE (CODIGO, %2) VALUES (:C, :X) MATCHING (CODIGO); "
                                              "FILAS = ROW_COUNT; SUSPEND; END")
                                   .arg(c.tipo, columna);
        // Three transactions of three runs each give nine runs of the same block text per case.
        // The transactions are committed in turn, and another statement is prepared before each
        // run.
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            Transaction tx(db);
            tx.start();
            for (int paso = 0; paso < 3; ++paso) {
                ++codigo;
                // Another statement on the table, prepared anew before the block runs again.
                Statement otra(db, &tx);
                // Because codigo is written into "%1 = %1", the text differs on every pass, so it
                // is prepared again each time. The WHERE asks for CODIGO = -codigo, which matches
                // no row, so the statement changes nothing.
                otra.prepare(QStringLiteral("UPDATE TCLIENTE SET NOTAS = ?, NOMBRE = ? WHERE CODIGO = ? AND %1 = %1 "
                                            "RETURNING CODIGO, NOMBRE, NOTAS")
                                 .arg(codigo));
                otra.setParam(0, texto);
                otra.setParam(1, texto);
                otra.setParam(2, -codigo);
                otra.execute();
                Statement st(db, &tx);
                // Passing false here, as with every statement in these tests whose body uses :NAME
                // for its own variables, keeps ":C" and ":X" inside the block. Parameters are set
                // by position instead.
                st.prepare(bloque, false);
                st.setParam(0, texto);
                st.setParam(1, codigo);
                st.execute();
                Row r;
                ASSERT_TRUE(st.fetch(r));
                // Closing the cursor after its single row lets the next pass prepare a new block
                // in the same transaction.
                st.close();
                // One row written for each run. Any other count would mean the block matched an
                // existing key or inserted nothing.
                EXPECT_EQ(r.value(0).toInt(), 1);
            }
            tx.commit();
        }
        // codigo - 8 through codigo are exactly the nine keys this case wrote. For the first case
        // that is 1 to 9.
        for (int k = codigo - 8; k <= codigo; ++k) {
            // One byte a character, and those bytes read as the text: its bytes in the set.
            EXPECT_EQ(db.selectValue(QStringLiteral("SELECT OCTET_LENGTH(%1) FROM TCLIENTE WHERE CODIGO = ?").arg(columna), {k}).toInt(),
                      bytes.size())
                << k;
            EXPECT_EQ(db.selectValue(QStringLiteral("SELECT %1 FROM TCLIENTE WHERE CODIGO = ?").arg(columna), {k}).toString(), texto);
        }
    }
}

// canStore reports whether every character fits the database's set. When it does not, the optional
// out-parameter receives the offending character.
TEST(DatabaseCharset, TellsWhatTheSetCannotHold)
{
    QChar malo;
    EXPECT_TRUE(DatabaseCharset::canStore(QStringLiteral("Ñandú, árbol y 5 € «»")));
    // The euro sign fits the set but Omega does not, so Omega is the character reported.
    EXPECT_FALSE(DatabaseCharset::canStore(QStringLiteral("5 € Ω"), &malo));
    EXPECT_EQ(malo, QChar(0x03A9));
    EXPECT_FALSE(DatabaseCharset::canStore(QStringLiteral("ā"), &malo));
    EXPECT_EQ(malo, QChar(0x0101));
}

// A prefix before the first colon, either a host or a host/port, makes the path remote, even when
// that host is localhost. A drive letter's colon, or a colon after the first slash, leaves it
// local.
TEST(DbConnectionPaths, HostIsRecognised)
{
    struct Case {
        const char *database;
        bool local;
    } cases[] = {
        {"/data/2024.gdb", true},         {"C:\\QV\\DATOS\\2024.GDB", true},
        {"server:/data/2024.gdb", false}, {"server/3051:/data/2024.gdb", false},
        {"localhost:C:\\DATOS\\X.GDB", false}, {"/data/odd:name.gdb", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Connection::isLocalPath(QString::fromUtf8(c.database)), c.local) << c.database;
}

TEST_F(DbStatementTest, DialectOneLiteralsAreAccepted)
{
    // Double quotes are strings and dates are month/day/year.
    db.executeSql(QStringLiteral(
        "INSERT INTO TCLIENTE (CODIGO, NOMBRE, ALTA) VALUES (1, \"Zapatería Ñandú\", \"11/26/16\")"));
    // Prepared with named-parameter conversion left on. The double-quoted literal still passes
    // through unchanged, because quoted text is never scanned for parameters.
    Statement s(db);
    s.prepare(QStringLiteral("SELECT NOMBRE, ALTA FROM TCLIENTE WHERE NOMBRE = \"Zapatería Ñandú\""));
    s.execute();
    Row row;
    ASSERT_TRUE(s.fetch(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("Zapatería Ñandú"));
    // The expected value is a date-time at midnight on the given day: "11/26/16" is read as month,
    // day and two-digit year.
    EXPECT_EQ(row[1].toDateTime(), QDateTime(QDate(2016, 11, 26), QTime(0, 0)));
    EXPECT_FALSE(s.fetch(row));
}

TEST_F(DbStatementTest, ValuesRoundTripWithTheirTypes)
{
    // Milliseconds are included, to check that the time part keeps sub-second precision on the way
    // back.
    const QDateTime alta(QDate(2021, 3, 14), QTime(9, 26, 53, 589));
    const QByteArray foto("\x00\x01\xfe\xff", 4);
    Statement ins(db);
    // Named parameters are set by name below, in any order. Each name maps to the '?' that
    // conversion left in its place.
    ins.prepare(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE, NIF, SALDO, DESCUENTO, ALTA, NOTAS, FOTO) "
                               "VALUES (:CODIGO, :NOMBRE, :NIF, :SALDO, :DESCUENTO, :ALTA, :NOTAS, :FOTO)"));
    ins.setParam("CODIGO", 7);
    ins.setParam("NOMBRE", QStringLiteral("Calzados Peña €"));
    ins.setParam("NIF", QStringLiteral("123"));
    // 0.1 + 0.2 is slightly above 0.3 as a double. NUMERIC(15,2) keeps two decimals, so 0.3 is
    // what comes back.
    ins.setParam("SALDO", 0.1 + 0.2);
    // A numeric column given a string: the check below expects 12.5 back as a number.
    ins.setParam("DESCUENTO", QStringLiteral("12.5"));
    ins.setParam("ALTA", alta);
    ins.setParam("NOTAS", QStringLiteral("línea 1\nlínea 2 ñ"));
    ins.setParam("FOTO", foto);
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    // A second row with nulls reuses the prepared statement.
    ins.clearParams();
    ins.setParam("CODIGO", 8);
    ins.execute();

    Statement s(db);
    s.prepare(QStringLiteral("SELECT CODIGO, NOMBRE, NIF, SALDO, DESCUENTO, ALTA, NOTAS, FOTO FROM TCLIENTE ORDER BY CODIGO"));
    s.execute();
    const QList<FieldDef> &f = s.fields();
    ASSERT_EQ(f.size(), 8);
    EXPECT_EQ(f[0].name, QStringLiteral("CODIGO"));
    EXPECT_EQ(f[0].type, FieldType::Integer);
    // required comes from the NOT NULL on CODIGO. The columns with no such rule are expected to
    // allow nulls.
    EXPECT_TRUE(f[0].required);
    EXPECT_EQ(f[1].type, FieldType::String);
    EXPECT_EQ(f[1].size, 40);
    EXPECT_EQ(f[1].originTable, QStringLiteral("TCLIENTE"));
    EXPECT_EQ(f[2].type, FieldType::FixedChar);
    EXPECT_EQ(f[3].type, FieldType::Numeric);
    EXPECT_EQ(f[3].scale, 2);
    EXPECT_EQ(f[5].type, FieldType::DateTime);
    EXPECT_EQ(f[6].type, FieldType::Memo);
    EXPECT_EQ(f[7].type, FieldType::Blob);

    Row row;
    ASSERT_TRUE(s.fetch(row));
    EXPECT_EQ(row[0].toInt(), 7);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Calzados Peña €"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("123"));   // CHAR blanks trimmed
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the comparison with 0.3 does not
    // rely on exact binary equality.
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 12.5);
    EXPECT_EQ(row[5].toDateTime(), alta);
    EXPECT_EQ(row[6].toString(), QStringLiteral("línea 1\nlínea 2 ñ"));
    EXPECT_EQ(row[7].toByteArray(), foto);
    ASSERT_TRUE(s.fetch(row));
    EXPECT_EQ(row[0].toInt(), 8);
    // Starts at 1 because CODIGO is the one column set in the second row.
    for (int i = 1; i < row.size(); ++i)
        EXPECT_TRUE(row[i].isNull()) << i;
    EXPECT_FALSE(s.fetch(row));
}

// A lookup that decodes a few columns of a wide row: the others stay null until asked for while
// its cursor is open, a blob is read at once (the cursor's transaction reads it), a row fetched
// whole after it is whole, and rows read ahead when the transaction ended come whole.
TEST_F(DbStatementTest, FetchSomeDecodesTheColumnsAskedAndTheRestOnDemand)
{
    // Two rows in key order: the first is fetched whole, and the second is used for the partial
    // decoding.
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE, NIF, SALDO, DESCUENTO, NOTAS) "
                                 "VALUES (1, 'Ana', 'A1', 10.5, 2.25, 'nota 1')"));
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE, NIF, SALDO, DESCUENTO, NOTAS) "
                                 "VALUES (2, 'Bea', 'B2', 20.75, 3.5, 'nota 2')"));
    Statement s(db);
    s.prepare(QStringLiteral("SELECT CODIGO, NOMBRE, NIF, SALDO, DESCUENTO, NOTAS FROM TCLIENTE ORDER BY CODIGO"));
    s.execute();
    Row row;
    ASSERT_TRUE(s.fetch(row));   // a full row first: its values must not linger in the columns left out
    // The mask has bit 0 for CODIGO and bit 3 for SALDO, 9 in all. These are the only plain
    // columns decoded now. NOTAS, a blob, is read as well, while the cursor's transaction can
    // still read it.
    ASSERT_TRUE(s.fetchSome(row, (1u << 0) | (1u << 3)));
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 20.75);
    EXPECT_TRUE(row[1].isNull());
    EXPECT_TRUE(row[2].isNull());
    EXPECT_TRUE(row[4].isNull());
    EXPECT_EQ(row[5].toString(), QStringLiteral("nota 2"));
    // Bits 1 and 4 ask for NOMBRE and DESCUENTO from the same fetched row while the cursor is
    // still open. NIF, never asked for, stays null.
    s.decodeMore(row, (1u << 1) | (1u << 4));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Bea"));
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 3.5);
    EXPECT_TRUE(row[2].isNull());
    // There are only two rows, so fetchSome returns false once they run out, as fetch does.
    EXPECT_FALSE(s.fetchSome(row, 1u));
    s.close();

    // By key, closed at once: the rest can no longer be read from it.
    Statement k(db);
    k.prepare(QStringLiteral("SELECT CODIGO, NOMBRE, NIF FROM TCLIENTE WHERE CODIGO = ?"));
    k.setParam(0, 1);
    k.execute();
    ASSERT_TRUE(k.fetchSome(row, 1u));
    k.close();
    // The row still has undecoded columns, and the statement that could supply them is closed.
    // Asking for them is a usage error, reported as std::logic_error rather than as a database
    // error.
    EXPECT_THROW(k.decodeMore(row, 1u << 2), std::logic_error);
    // Run again and fetched whole, nothing is left to decode.
    k.execute();
    ASSERT_TRUE(k.fetch(row));
    k.close();
    // A row fetched whole has nothing left to decode, so asking again after close is harmless.
    EXPECT_NO_THROW(k.decodeMore(row, 1u << 2));
    EXPECT_EQ(row[2].toString(), QStringLiteral("A1"));

    // Rows read ahead when the cursor's transaction ended come whole.
    Transaction tx(db, Transaction::Isolation::ReadCommittedNoWait);
    // The cursor runs in a transaction of its own, so a commit can end it while rows remain.
    tx.start();
    Statement t(db, &tx);
    t.prepare(QStringLiteral("SELECT CODIGO, NOMBRE FROM TCLIENTE ORDER BY CODIGO"));
    t.execute();
    ASSERT_TRUE(t.fetchSome(row, 1u));
    EXPECT_TRUE(row[1].isNull());
    tx.commit();
    // The second row was read ahead before the commit. It comes back complete, even though only
    // bit 0 was asked for.
    ASSERT_TRUE(t.fetchSome(row, 1u));
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Bea"));
    EXPECT_NO_THROW(t.decodeMore(row, 1u << 1));
    EXPECT_FALSE(t.fetchSome(row, 1u));
}

// A parameter's text is sent as a value and never becomes part of the SQL.
TEST_F(DbStatementTest, OutsideTextStaysAValue)
{
    const QString hostile = QStringLiteral("x'; DELETE FROM TCLIENTE; --");
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE) VALUES (1, 'A')"));
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE) VALUES (?, ?)"), {2, hostile});
    // Both rows remain, so the DELETE inside the text never ran. The row can then be found by the
    // whole text.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CODIGO FROM TCLIENTE WHERE NOMBRE = ?"), {hostile}).toInt(), 2);
}

TEST_F(DbStatementTest, AutoCommitUnlessATransactionIsStarted)
{
    // A second attachment sees only committed work. That makes it the judge of when a commit
    // happened.
    Connection other(file, QStringLiteral("SYSDBA"), QString());
    other.connect();
    auto seenByOther = [&] { return other.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE")).toInt(); };

    // No transaction started: the insert is committed at once.
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (1)"));
    // Right after executeSql, the other attachment already sees the row. Nothing else committed
    // it.
    EXPECT_EQ(seenByOther(), 1);

    // Started: nothing is visible until commit, and a rollback undoes it.
    Transaction &tx = db.defaultTransaction();
    tx.start();
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (2)"));
    // Inside the started transaction, count() runs on the same attachment and sees the uncommitted
    // row.
    EXPECT_EQ(count(), 2);          // the same transaction sees its own work
    EXPECT_EQ(seenByOther(), 1);
    tx.rollback();
    EXPECT_FALSE(tx.inTransaction());
    EXPECT_EQ(count(), 1);

    {
        // The guard starts the idle default transaction, so it owns it. When it leaves scope
        // without commit, it rolls back.
        TransactionGuard guard(tx);
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (3)"));
        // No commit: the guard rolls back.
    }
    EXPECT_EQ(count(), 1);
    {
        TransactionGuard guard(tx);
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (4)"));
        {
            // The transaction is already running, so this guard joins it. Its commit below does
            // not end the transaction, and only the outer guard's commit does.
            TransactionGuard nested(tx);   // joins the outer one
            EXPECT_FALSE(nested.ownsTransaction());
            db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (5)"));
            nested.commit();
        }
        EXPECT_TRUE(tx.inTransaction());
        EXPECT_EQ(seenByOther(), 1);
        guard.commit();
    }
    // Row 1 plus rows 4 and 5, both committed by the outer guard. Row 3 was rolled back earlier.
    EXPECT_EQ(seenByOther(), 3);
}

TEST_F(DbStatementTest, RetainingKeepsTheTransactionAndItsCursor)
{
    for (int i = 1; i <= 5; ++i)
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (?)"), {i});
    // Used both by the cursor and by the updates, so the retaining calls act on the transaction
    // that the open cursor depends on.
    Transaction tx(db, Transaction::Isolation::ReadCommittedNoWait);
    tx.start();
    Statement s(db, &tx);
    s.prepare(QStringLiteral("SELECT CODIGO FROM TCLIENTE ORDER BY CODIGO"));
    s.execute();
    Row row;
    ASSERT_TRUE(s.fetch(row));
    Statement upd(db, &tx);
    upd.prepare(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = 'X' WHERE CODIGO = 1"));
    upd.execute();
    // Commits NOMBRE = 'X' but keeps the transaction and its open cursor. The next fetch still
    // returns row 2.
    tx.commitRetaining();
    EXPECT_TRUE(tx.inTransaction());
    ASSERT_TRUE(s.fetch(row));
    EXPECT_EQ(row[0].toInt(), 2);
    upd.prepare(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = 'Y' WHERE CODIGO = 2"));
    upd.execute();
    // Undoes only the 'Y' update made since the last retaining commit. Row 1 keeps its 'X'.
    tx.rollbackRetaining();
    EXPECT_TRUE(tx.inTransaction());
    // A commit ends the cursor's transaction: the remaining rows were read before it.
    tx.commit();
    // Rows 3 to 5 must have been read ahead before the commit. This loop reads them from what was
    // kept.
    QList<int> rest;
    while (s.fetch(row))
        rest << row[0].toInt();
    EXPECT_EQ(rest, (QList<int>{3, 4, 5}));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 1")).toString(), QStringLiteral("X"));
    // The rolled-back update left NOMBRE of row 2 null, its state when it was inserted.
    EXPECT_TRUE(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 2")).isNull());
}

// A session-long transaction holds back the collection of old row versions from its start. Marked
// to be renewed while idle, it follows the commits of the connection's other transactions; one
// holding work of its own is never ended behind its owner's back.
TEST_F(DbStatementTest, IdleLongTransactionFollowsTheCommitsOfOthers)
{
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, SALDO) VALUES (1, 0)"));
    // MON$OLDEST_ACTIVE is the oldest transaction the engine still counts as active. When it
    // rises, the long transaction has been replaced by a newer one.
    auto oldestActive = [&] {
        return db.selectValue(QStringLiteral("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE")).toLongLong();
    };
    // Three short transactions, each committing an update. These are the commits of others that an
    // idle, marked transaction should follow.
    auto ventas = [&] {
        for (int i = 1; i <= 3; ++i) {
            Transaction w(db);
            w.start();
            Statement u(db, &w);
            u.prepare(QStringLiteral("UPDATE TCLIENTE SET SALDO = ? WHERE CODIGO = 1"));
            u.setParam(0, i);
            u.execute();
            w.commit();
        }
    };
    // renewed marks the long transaction. read and work say what it did before the sales. advances
    // is whether the oldest active transaction is expected to move past it.
    struct Case {
        const char *name;
        bool renewed, read, work, advances;
    } cases[] = {
        {"marked, idle", true, false, false, true},
        {"not marked", false, false, false, false},
        {"marked, has only read", true, true, false, true},
        {"marked, holding an insert", true, false, true, false},
    };
    for (const Case &c : cases) {
        Transaction largo(db);
        // Set before start. The second argument is passed as 0 in every case.
        largo.setRenewedWhileIdle(c.renewed, 0);
        largo.start();
        if (c.read) {
            // A list read there: its cursor is closed, nothing of it needs this transaction.
            Statement sel(db, &largo);
            sel.prepare(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE"));
            sel.execute();
            Row r;
            while (sel.fetch(r)) {
            }
        }
        if (c.work) {
            Statement ins(db, &largo);
            ins.prepare(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (2)"));
            ins.execute();
        }
        // Read after the long transaction has done its reading or work, so the only change left to
        // measure is the one the three commits cause.
        const qint64 antes = oldestActive();
        ventas();
        EXPECT_EQ(oldestActive() > antes, c.advances) << c.name;
        // Renewed or not, it is still running from its owner's point of view.
        EXPECT_TRUE(largo.inTransaction()) << c.name;
        // Rolling back each case's transaction leaves row 2 absent, and keeps one case from
        // affecting the next.
        largo.rollback();
        // What it held was never committed on its behalf.
        EXPECT_EQ(count(QStringLiteral("WHERE CODIGO = 2")), 0) << c.name;
    }
}

// The row inserted first gives the first case a key to collide with.
TEST_F(DbStatementTest, EngineErrorsCarryTheirEntries)
{
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (1)"));
    struct Case {
        QString sql;
        qint64 code;
        QString constraint;
        QString exception;
    } cases[] = {
        {QStringLiteral("INSERT INTO TCLIENTE (CODIGO) VALUES (1)"), isc_unique_key_violation, QStringLiteral("INTEG_2"), {}},
        {QStringLiteral("UPDATE TCLIENTE SET SALDO = -5000"), isc_check_constraint, QStringLiteral("CKSALDO"), {}},
        {QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION ECLIENTE; END"), isc_except, {}, QStringLiteral("ECLIENTE")},
        {QStringLiteral("SELEC 1 FROM RDB$DATABASE"), isc_dsql_error, {}, {}},
    };
    // Each statement must fail. If executeSql returns, ADD_FAILURE records that the expected error
    // never came.
    for (const Case &c : cases) {
        try {
            db.executeSql(c.sql);
            ADD_FAILURE() << qPrintable(c.sql);
        } catch (const DbError &e) {
            // hasCode looks for the code among the error's entries. details() is printed on
            // failure, so the full status can be read.
            EXPECT_TRUE(e.hasCode(c.code)) << qPrintable(e.details());
            // The primary key was declared without a name, so the expected name is the one the
            // engine gave it. A syntax error or a raised exception names no constraint.
            EXPECT_EQ(e.constraintName(), c.constraint) << qPrintable(c.sql);
            EXPECT_EQ(e.exceptionName(), c.exception) << qPrintable(c.sql);
            EXPECT_FALSE(e.connectionLost());
            EXPECT_LT(e.sqlCode(), 0);
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // ECLIENTE is raised again here, only to check its message: the text given in CREATE EXCEPTION
    // in SetUp.
    try {
        db.executeSql(QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION ECLIENTE; END"));
    } catch (const DbError &e) {
        EXPECT_EQ(e.exceptionMessage(), QStringLiteral("El Cliente no existe"));
    }
    // The failed statements changed nothing and auto-commit stays usable.
    EXPECT_EQ(count(), 1);
}

// An executable procedure has no cursor. Its outputs come back through outputRow after execute,
// with names and types in fields().
TEST_F(DbStatementTest, ExecutableProcedureGivesItsOutputParameters)
{
    db.executeSql(QStringLiteral("CREATE GENERATOR GC_CLIENTE"));
    Statement ddl(db);
    ddl.prepare(QStringLiteral(
                    "CREATE PROCEDURE PC_CLIENTESIGUIENTE (SALTO INTEGER) RETURNS (SIGCOD INTEGER, TEXTO VARCHAR(20)) AS "
                    "BEGIN SIGCOD = GEN_ID(GC_CLIENTE, :SALTO); TEXTO = 'C' || :SIGCOD; END"),
                false);
    // The generator is new and starts at 0, so GEN_ID with a step of 5 returns 5, and TEXTO
    // becomes "C5".
    ddl.execute();
    Statement p(db);
    // Prepared with conversion on, so ":SALTO" becomes a positional parameter that can be set by
    // name.
    p.prepare(QStringLiteral("EXECUTE PROCEDURE PC_CLIENTESIGUIENTE :SALTO"));
    p.setParam("SALTO", 5);
    p.execute();
    ASSERT_EQ(p.outputRow().size(), 2);
    EXPECT_EQ(p.outputRow()[0].toInt(), 5);
    EXPECT_EQ(p.outputRow()[1].toString(), QStringLiteral("C5"));
    EXPECT_EQ(p.fields()[0].name, QStringLiteral("SIGCOD"));
}

TEST_F(DbStatementTest, UnknownDatabaseAndBrokenAttachmentAreReported)
{
    Connection missing(path(QStringLiteral("nope.fdb")), QStringLiteral("SYSDBA"), QString());
    // Connecting to a file that does not exist throws DbError and leaves the object not connected.
    EXPECT_THROW(missing.connect(), DbError);
    EXPECT_FALSE(missing.connected());

    // A second attachment forces this one out, as a server shutdown would.
    Connection admin(file, QStringLiteral("SYSDBA"), QString());
    admin.connect();
    const int myId = db.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
    // Deleting this attachment's row from MON$ATTACHMENTS ends that attachment. The id comes from
    // CURRENT_CONNECTION on the attachment being removed.
    admin.executeSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), {myId});
    try {
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE"));
        ADD_FAILURE() << "the attachment should be gone";
    } catch (const DbError &e) {
        // Unlike the statement errors in the previous test, this one must be reported as a lost
        // connection.
        EXPECT_TRUE(e.connectionLost()) << qPrintable(e.details());
    }
    // A lost attachment is disconnected and then connected again. The empty table shows it reached
    // the same file.
    db.disconnect();
    db.connect();
    EXPECT_EQ(count(), 0);
}

} // namespace
