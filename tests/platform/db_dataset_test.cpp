// Table, Query and StoredProc over an embedded database of the test's own.
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "support/TempDir.h"

#include <memory>

namespace {

const char *kSchema = R"(
CREATE TABLE TCLIENTE (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40) NOT NULL,
  ZONA INTEGER, SALDO NUMERIC(15,2) DEFAULT 0, NOMBREMAY VARCHAR(40));
CREATE TABLE TTICKET (CODIGO INTEGER NOT NULL PRIMARY KEY, C_CLIENTE INTEGER REFERENCES TCLIENTE (CODIGO),
  TOTAL NUMERIC(15,2) DEFAULT 0);
CREATE TABLE TDETALLETICKET (C_TICKET INTEGER NOT NULL REFERENCES TTICKET (CODIGO),
  CODIGO INTEGER NOT NULL, DESCRIPCION VARCHAR(254), CANTIDAD INTEGER, PRECIO NUMERIC(15,2),
  PRIMARY KEY (C_TICKET, CODIGO));
CREATE TABLE TCAMBIOS (CODIGO INTEGER NOT NULL PRIMARY KEY, IMPORTE NUMERIC(15,2), TASA DOUBLE PRECISION,
  ZONA INTEGER, NOTA VARCHAR(20), DATOS BLOB SUB_TYPE 0);
CREATE GENERATOR GC_TICKET;
SET TERM ^ ;
CREATE TRIGGER TRCLIENTE FOR TCLIENTE BEFORE INSERT OR UPDATE AS
BEGIN
  NEW.NOMBREMAY = UPPER(NEW.NOMBRE);
END^
CREATE TRIGGER TRTICKET FOR TTICKET BEFORE INSERT AS
BEGIN
  IF (NEW.CODIGO IS NULL OR NEW.CODIGO <= 0) THEN NEW.CODIGO = GEN_ID(GC_TICKET, 1);
END^
CREATE PROCEDURE PC_TICKETSIGUIENTE RETURNS (SIGCOD INTEGER) AS
BEGIN
  SIGCOD = GEN_ID(GC_TICKET, 1);
END^
CREATE PROCEDURE PVENTASCLIENTE (DESDE INTEGER) RETURNS (C_CLIENTE INTEGER, TOTAL NUMERIC(15,2)) AS
BEGIN
  FOR SELECT C_CLIENTE, SUM(TOTAL) FROM TTICKET WHERE C_CLIENTE >= :DESDE GROUP BY C_CLIENTE
    INTO :C_CLIENTE, :TOTAL DO SUSPEND;
END^
SET TERM ; ^
INSERT INTO TCLIENTE (CODIGO, NOMBRE, ZONA) VALUES (1, "Ana", 1);
INSERT INTO TCLIENTE (CODIGO, NOMBRE, ZONA) VALUES (2, "Bea", 2);
INSERT INTO TCLIENTE (CODIGO, NOMBRE, ZONA) VALUES (3, "Carmen", 1);
INSERT INTO TTICKET (CODIGO, C_CLIENTE, TOTAL) VALUES (10, 1, 5);
INSERT INTO TTICKET (CODIGO, C_CLIENTE, TOTAL) VALUES (11, 2, 7.5);
INSERT INTO TCAMBIOS (CODIGO, IMPORTE, TASA, ZONA, NOTA) VALUES (1, 12345678901.23, 0.0000000000001, 3, '');
INSERT INTO TDETALLETICKET VALUES (10, 1, 'Bota', 1, 5);
INSERT INTO TDETALLETICKET VALUES (11, 1, 'Zapato', 1, 4);
INSERT INTO TDETALLETICKET VALUES (11, 2, 'Sandalia', 1, 3.5);
COMMIT WORK;
)";

class DbDataSetTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("ds.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        db.setDatabase(file);
        db.connect();
        ScriptRunner(db).run(QString::fromUtf8(kSchema));
    }
    // A second attachment to the same file: another workstation.
    std::unique_ptr<Connection> otraConexion() const
    {
        auto c = std::make_unique<Connection>(file, QStringLiteral("SYSDBA"), QString());
        c->connect();
        return c;
    }
    // The customers in code order, on the row of `codigo`.
    static bool abreClientesEn(Table &t, int codigo)
    {
        t.setTableName(QStringLiteral("TCLIENTE"));
        t.setIndexFieldNames(QStringLiteral("CODIGO"));
        t.open();
        return t.locate(QStringLiteral("CODIGO"), codigo);
    }
    // Customers 100-1399, "Cliente N" with a balance of N / 2: a result of several batches.
    void anadeClientes()
    {
        Transaction fill(db);
        fill.start();
        Statement ins(db, &fill);
        ins.prepare(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOMBRE, SALDO) VALUES (?, ?, ?)"));
        for (int i = 100; i < 1400; ++i) {
            ins.setParam(0, i);
            ins.setParam(1, QStringLiteral("Cliente %1").arg(i));
            ins.setParam(2, i * 0.5);
            ins.execute();
        }
        fill.commit();
    }
    QString file;
    Connection db;
};

TEST_F(DbDataSetTest, TableReadsOrderedAndPostsReadBackTriggerValues)
{
    Table t(db);
    t.setTableName(QStringLiteral("tcliente"));
    t.setIndexFieldNames(QStringLiteral("NOMBRE"));
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana"));
    // A new order is asked of the server while open.
    t.setIndexFieldNames(QStringLiteral("ZONA;NOMBRE"));
    t.first();
    t.next();
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Carmen"));

    t.append();
    t.setFieldValue(QStringLiteral("CODIGO"), 4);
    t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Dolores"));
    t.post();
    // The trigger's value and the column default are there without a refresh.
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("DOLORES"));
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("SALDO")).toDouble(), 0.0);

    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 2));
    t.edit();
    t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Beatriz"));
    t.post();
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("BEATRIZ"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 2")).toString(), QStringLiteral("Beatriz"));

    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 3));
    t.deleteRecord();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE")).toInt(), 3);
}

// With no trigger on the table an insert reads back only what the engine may store otherwise
// (defaults, computed columns, single-precision floats): the row held is still the one stored.
TEST_F(DbDataSetTest, PostedRowIsTheStoredOne)
{
    db.executeSql(QStringLiteral(
        "CREATE TABLE TVALORES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), REF CHAR(6), "
        "PRECIO NUMERIC(15,2), PESO FLOAT, UNIDADES NUMERIC(9,3), ALTA TIMESTAMP, "
        "ESTADO INTEGER DEFAULT 7, DOBLE COMPUTED BY (UNIDADES * 2))"));
    Table t(db);
    t.setTableName(QStringLiteral("TVALORES"));
    t.open();
    t.append();
    t.setFieldValue(QStringLiteral("CODIGO"), 1);
    t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Añil "));
    t.setFieldValue(QStringLiteral("REF"), QStringLiteral("ab"));
    t.setFieldValue(QStringLiteral("PRECIO"), 12.345);
    t.setFieldValue(QStringLiteral("PESO"), 0.1);
    t.setFieldValue(QStringLiteral("UNIDADES"), 2.5);
    t.setFieldValue(QStringLiteral("ALTA"), QDateTime(QDate(2024, 3, 1), QTime(10, 30, 15, 250), Qt::UTC));
    t.post();
    EXPECT_EQ(t.fieldValue(QStringLiteral("ESTADO")).toInt(), 7);
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("DOBLE")).toDouble(), 5.0);

    Query q(db);
    q.setSqlText(QStringLiteral("SELECT * FROM TVALORES"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    for (const QString &name : q.fieldNames()) {
        const QVariant held = t.fieldValue(name), stored = q.fieldValue(name);
        EXPECT_EQ(held, stored) << qPrintable(name);
        EXPECT_EQ(held.typeId(), stored.typeId()) << qPrintable(name);
    }
}

// Rows appended one after another, each with the columns it has (a null is left to the default):
// every row goes in with its own set, whichever set the row before it sent.
TEST_F(DbDataSetTest, AppendedRowsWithOtherSetsOfColumnsAreStoredAsTyped)
{
    Table t(db);
    t.setTableName(QStringLiteral("TCLIENTE"));
    t.open();
    const struct {
        int codigo;
        QVariant zona, saldo;
    } filas[] = {{10, 1, {}}, {11, 1, {}}, {12, {}, {}}, {13, 2, 5.5}, {14, {}, 6.5}, {15, 3, {}}};
    for (const auto &f : filas) {
        t.append();
        t.setFieldValue(QStringLiteral("CODIGO"), f.codigo);
        t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("N%1").arg(f.codigo));
        t.setFieldValue(QStringLiteral("ZONA"), f.zona);
        t.setFieldValue(QStringLiteral("SALDO"), f.saldo);
        t.post();
    }
    for (const auto &f : filas) {
        SCOPED_TRACE(f.codigo);
        const QString esperado = QStringLiteral("%1:%2:N%3")
                                     .arg(f.zona.isNull() ? -1 : f.zona.toInt())
                                     .arg(f.saldo.isNull() ? QStringLiteral("0.00") : QString::number(f.saldo.toDouble(), 'f', 2))
                                     .arg(f.codigo);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COALESCE(ZONA, -1) || ':' || SALDO || ':' || NOMBREMAY FROM TCLIENTE "
                                                "WHERE CODIGO = ?"),
                                 {f.codigo})
                      .toString(),
                  esperado);
    }
}

TEST_F(DbDataSetTest, RefusedPostKeepsTheRecordAndCarriesTheConstraint)
{
    Table t(db);
    t.setTableName(QStringLiteral("TCLIENTE"));
    t.open();
    t.append();
    t.setFieldValue(QStringLiteral("CODIGO"), 1);   // already used
    t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Duplicado"));
    try {
        t.post();
        ADD_FAILURE() << "the duplicate key should be refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.constraintName(), QStringLiteral("INTEG_2")) << qPrintable(e.details());
    }
    EXPECT_EQ(t.state(), DataSetState::Insert);
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Duplicado"));
    t.setFieldValue(QStringLiteral("CODIGO"), 9);
    t.post();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 9")).toString(), QStringLiteral("Duplicado"));
}

TEST_F(DbDataSetTest, ChangeByAnotherUserSinceReadIsRefused)
{
    const auto other = otraConexion();
    Table mine(db), theirs(*other);
    for (Table *t : {&mine, &theirs}) {
        t->setTableName(QStringLiteral("TCLIENTE"));
        t->open();
        ASSERT_TRUE(t->locate(QStringLiteral("CODIGO"), 1));
    }
    theirs.edit();
    theirs.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Ana María"));
    theirs.post();

    // The same column: refused, and the typed value stays for the user.
    mine.edit();
    mine.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Anita"));
    try {
        mine.post();
        ADD_FAILURE() << "the other user's change should be detected";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El registro ha sido modificado por otro usuario"));
    }
    EXPECT_EQ(mine.state(), DataSetState::Edit);
    EXPECT_EQ(mine.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Anita"));
    mine.cancel();
    // A column the other user did not touch can still be written; the row read back shows theirs.
    mine.edit();
    mine.setFieldValue(QStringLiteral("ZONA"), 7);
    mine.post();
    EXPECT_EQ(mine.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana María"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 1")).toString(), QStringLiteral("Ana María"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT ZONA FROM TCLIENTE WHERE CODIGO = 1")).toInt(), 7);
}

TEST_F(DbDataSetTest, EachSetOfChangedColumnsChecksItsOwnColumnsPostAfterPost)
{
    // The update of a set of columns is built once and used again: each must still write and
    // check only its own columns, whichever set was posted before it.
    const auto other = otraConexion();
    Table t(db);
    t.setTableName(QStringLiteral("TCLIENTE"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 1));
    auto pon = [&t](const char *campo, const QVariant &v) {
        t.edit();
        t.setFieldValue(QString::fromLatin1(campo), v);
        t.post();
    };
    pon("NOMBRE", QStringLiteral("Uno"));
    pon("ZONA", 3);
    other->executeSql(QStringLiteral("UPDATE TCLIENTE SET ZONA = 4 WHERE CODIGO = 1"));
    pon("NOMBRE", QStringLiteral("Dos"));   // ZONA is not this post's: no conflict
    EXPECT_EQ(t.fieldValue(QStringLiteral("ZONA")).toInt(), 4);
    other->executeSql(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = 'Otro' WHERE CODIGO = 1"));
    EXPECT_THROW(pon("NOMBRE", QStringLiteral("Tres")), DbError);
    t.cancel();
    pon("ZONA", 5);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE || '/' || ZONA FROM TCLIENTE WHERE CODIGO = 1")).toString(),
              QStringLiteral("Otro/5"));
}

TEST_F(DbDataSetTest, EveryChangeTheColumnKeepsIsWrittenHoweverSmall)
{
    // Each edit of one column, posted alone, must reach the row exactly: a change too small for a
    // tolerance (a large amount's cents, a tiny rate), NULL and a value either way, an empty text
    // and NULL, a blob's bytes.
    const struct {
        const char *campo;
        QVariant valor;
    } casos[] = {
        {"IMPORTE", 12345678901.24},
        {"TASA", 0.0000000000002},
        {"ZONA", QVariant()},
        {"ZONA", 0},
        {"NOTA", QVariant()},
        {"NOTA", QStringLiteral("")},
        {"DATOS", QByteArray("\x00\x01", 2)},
        {"DATOS", QByteArray("\x00\x02", 2)},
    };
    Table t(db);
    t.setTableName(QStringLiteral("TCAMBIOS"));
    t.open();
    for (const auto &c : casos) {
        const QString campo = QString::fromLatin1(c.campo);
        SCOPED_TRACE((campo + QLatin1Char('=') + c.valor.toString()).toStdString());
        t.edit();
        t.setFieldValue(campo, c.valor);
        t.post();
        const QVariant leido = db.selectValue(QStringLiteral("SELECT %1 FROM TCAMBIOS WHERE CODIGO = 1").arg(campo));
        ASSERT_EQ(leido.isNull(), c.valor.isNull());
        if (c.valor.typeId() == QMetaType::Double) {
            EXPECT_EQ(leido.toDouble(), c.valor.toDouble());
        } else if (!c.valor.isNull()) {
            EXPECT_EQ(leido, c.valor);
        }
    }

    // A column changed and changed back within one edit is not written: another workstation's
    // value of it stays, and no conflict is raised.
    const auto other = otraConexion();
    other->executeSql(QStringLiteral("UPDATE TCAMBIOS SET NOTA = 'suya' WHERE CODIGO = 1"));
    t.edit();
    t.setFieldValue(QStringLiteral("NOTA"), QStringLiteral("mia"));
    t.setFieldValue(QStringLiteral("NOTA"), QStringLiteral(""));
    t.setFieldValue(QStringLiteral("ZONA"), 9);
    t.post();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOTA || '/' || ZONA FROM TCAMBIOS WHERE CODIGO = 1")).toString(),
              QStringLiteral("suya/9"));
}

TEST_F(DbDataSetTest, RefreshRecordReReadsOnlyTheCurrentRowWhereTheCursorIs)
{
    const auto other = otraConexion();
    Table t(db);
    ASSERT_TRUE(abreClientesEn(t, 2));
    other->executeSql(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = NOMBRE || ' bis', SALDO = 12.5 WHERE CODIGO IN (1, 2)"));

    int before = 0, after = 0, changed = 0;
    t.beforeRefresh = [&](DataSet &) { ++before; };
    t.afterRefresh = [&](DataSet &) { ++after; };
    QObject::connect(&t, &DataSet::dataChanged, [&] { ++changed; });
    t.refreshRecord();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_GE(changed, 1);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Bea bis"));
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("BEA BIS"));
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("SALDO")).toDouble(), 12.5);
    // The other changed row keeps what was read at open; a full refresh brings it.
    t.first();
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana"));
    t.refresh();
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana bis"));

    // A pending edit is posted first, then read back.
    t.last();
    t.edit();
    t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Carla"));
    t.refreshRecord();
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("CARLA"));

    // A row deleted on the server is an error, and the cursor does not move to another record.
    other->executeSql(QStringLiteral("DELETE FROM TCLIENTE WHERE CODIGO = 3"));
    try {
        t.refreshRecord();
        ADD_FAILURE() << "a deleted row should be reported";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ya no existe"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")).toInt(), 3);
}

TEST_F(DbDataSetTest, RefreshRecordOfNamedColumnsLeavesTheOthersAsRead)
{
    const auto other = otraConexion();
    Table t(db);
    ASSERT_TRUE(abreClientesEn(t, 3));
    other->executeSql(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = 'Beatriz', SALDO = 7.25 WHERE CODIGO = 3"));
    int after = 0;
    t.afterRefresh = [&](DataSet &) { ++after; };

    // Names in any case; each call reads the columns it names, whatever the one before asked.
    for (const QString &saldo : {QStringLiteral("saldo"), QStringLiteral("SALDO")}) {
        t.refreshRecord({saldo});
        EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("SALDO")).toDouble(), 7.25);
        EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Carmen"));
    }
    t.refreshRecord({QStringLiteral("NOMBRE"), QStringLiteral("NOMBREMAY")});
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("BEATRIZ"));
    EXPECT_EQ(after, 3);
    EXPECT_EQ(t.recNo(), 3);
    // What was re-read is the record's value: no edit pending, nothing to write.
    EXPECT_EQ(t.state(), DataSetState::Browse);

    // A column the dataset does not have is refused before anything is read.
    EXPECT_THROW(t.refreshRecord({QStringLiteral("NO_EXISTE")}), DataSetError);
    other->executeSql(QStringLiteral("DELETE FROM TCLIENTE WHERE CODIGO = 3"));
    EXPECT_THROW(t.refreshRecord({QStringLiteral("SALDO")}), DataSetError);
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")).toInt(), 3);
}

// Each list of columns keeps its own statement between re-reads (a ticket's totals after every
// line, the whole row at a cancel): reopened on another table, or on the same one after a column
// went and the others moved, every re-read still reads its own columns into their fields.
TEST_F(DbDataSetTest, RefreshRecordReadsTheRightColumnsAfterReopening)
{
    auto other = otraConexion();
    // One list asked again and again, as a ticket's totals are: its fields' places are found anew
    // once the table's columns change.
    const QStringList saldo{QStringLiteral("SALDO")};
    Table t(db);
    ASSERT_TRUE(abreClientesEn(t, 3));
    for (int vuelta = 1; vuelta <= 2; ++vuelta) {
        other->executeSql(QStringLiteral("UPDATE TCLIENTE SET SALDO = ?, NOMBRE = ? WHERE CODIGO = 3"),
                          {vuelta * 10, QStringLiteral("C%1").arg(vuelta)});
        t.refreshRecord(saldo);
        EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("SALDO")).toDouble(), vuelta * 10);
        EXPECT_NE(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("C%1").arg(vuelta));
        t.refreshRecord();
        EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("C%1").arg(vuelta));
    }

    t.close();
    t.setTableName(QStringLiteral("TTICKET"));
    t.setIndexFieldNames(QStringLiteral("CODIGO"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 11));
    other->executeSql(QStringLiteral("UPDATE TTICKET SET TOTAL = 45.5 WHERE CODIGO = 11"));
    t.refreshRecord({QStringLiteral("TOTAL")});
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("TOTAL")).toDouble(), 45.5);
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")).toInt(), 11);

    t.close();
    ASSERT_TRUE(abreClientesEn(t, 3));
    t.refreshRecord(saldo);
    t.close();
    t.setTableName(QStringLiteral("TTICKET"));
    t.open();
    t.close();
    other.reset();
    db.executeSql(QStringLiteral("ALTER TABLE TCLIENTE DROP ZONA"));
    ASSERT_TRUE(abreClientesEn(t, 3));
    ASSERT_EQ(t.findField(QStringLiteral("ZONA")), nullptr);
    db.executeSql(QStringLiteral("UPDATE TCLIENTE SET SALDO = 77, NOMBRE = 'Carla' WHERE CODIGO = 3"));
    t.refreshRecord(saldo);
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("SALDO")).toDouble(), 77);
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("C2"));
    t.refreshRecord();
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Carla"));
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("CARLA"));
}

TEST_F(DbDataSetTest, RefreshRecordReadsInTheTablesTransactionAndQueriesFallBackToRefresh)
{
    Transaction tx(db);
    tx.start();
    Table t(db);
    t.setTransaction(&tx);
    t.setTableName(QStringLiteral("TTICKET"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 11));
    // Not committed: seen only from the table's own transaction.
    Statement up(db, &tx);
    up.prepare(QStringLiteral("UPDATE TTICKET SET TOTAL = 99 WHERE CODIGO = 11"));
    up.execute();
    t.refreshRecord();
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("TOTAL")).toDouble(), 99);
    tx.rollback();

    // A dataset that cannot read one row reads them all again and stays on its record.
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT CODIGO, NOMBRE FROM TCLIENTE ORDER BY CODIGO"));
    q.open();
    q.next();
    db.executeSql(QStringLiteral("UPDATE TCLIENTE SET NOMBRE = 'Bego' WHERE CODIGO = 2"));
    q.refreshRecord();
    EXPECT_EQ(q.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Bego"));
    EXPECT_EQ(q.recNo(), 2);
}

TEST_F(DbDataSetTest, DetailFollowsTheMasterAndTakesItsLink)
{
    Table tickets(db), lines(db);
    tickets.setTableName(QStringLiteral("TTICKET"));
    tickets.setIndexFieldNames(QStringLiteral("CODIGO"));
    lines.setTableName(QStringLiteral("TDETALLETICKET"));
    lines.setIndexFieldNames(QStringLiteral("C_TICKET;CODIGO"));
    tickets.open();
    lines.setMasterSource(&tickets);
    lines.setMasterFields(QStringLiteral("CODIGO"));
    lines.setDetailFields(QStringLiteral("C_TICKET"));
    lines.open();
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("Bota"));
    tickets.next();
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("Zapato"));

    // A new ticket (code from its trigger) and a line that takes the ticket's code.
    tickets.append();
    tickets.setFieldValue(QStringLiteral("C_CLIENTE"), 3);
    tickets.post();
    const int code = tickets.fieldValue(QStringLiteral("CODIGO")).toInt();
    EXPECT_GT(code, 0);
    EXPECT_EQ(lines.recordCount(), 0);
    lines.append();
    lines.setFieldValue(QStringLiteral("CODIGO"), 1);
    lines.setFieldValue(QStringLiteral("DESCRIPCION"), QStringLiteral("Botín"));
    lines.post();
    EXPECT_EQ(lines.fieldValue(QStringLiteral("C_TICKET")).toInt(), code);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT DESCRIPCION FROM TDETALLETICKET WHERE C_TICKET = ?"), {code}).toString(),
              QStringLiteral("Botín"));
}

// A row written with appendWritten is held as the stored row a post leaves: the same values as
// the same row appended and posted, then edited, re-read and deleted as any record; a refused
// write leaves the rows as they were, and the transaction rolled back takes it away.
TEST_F(DbDataSetTest, RowWrittenWithoutAnEditBufferIsHeldAsAPostedOne)
{
    Transaction tx(db);
    tx.start();
    Table tickets(db), lines(db);
    tickets.setTransaction(&tx);
    lines.setTransaction(&tx);
    tickets.setTableName(QStringLiteral("TTICKET"));
    tickets.setIndexFieldNames(QStringLiteral("CODIGO"));
    lines.setTableName(QStringLiteral("TDETALLETICKET"));
    lines.setIndexFieldNames(QStringLiteral("C_TICKET;CODIGO"));
    tickets.open();
    lines.setMasterSource(&tickets);
    lines.setMasterFields(QStringLiteral("CODIGO"));
    lines.setDetailFields(QStringLiteral("C_TICKET"));
    lines.open();
    ASSERT_TRUE(tickets.locate(QStringLiteral("CODIGO"), 11));
    ASSERT_EQ(lines.recordCount(), 2);
    int tras = 0;
    lines.afterPost = [&](DataSet &) { ++tras; };

    // The new values start with the master's link, as append() starts them.
    Row fila = lines.newRecordValues();
    EXPECT_EQ(fila.value(lines[QStringLiteral("C_TICKET")].dataIndex()).toInt(), 11);
    const auto pon = [&](Row &r, const char *campo, const QVariant &v) {
        Field &f = lines[QString::fromLatin1(campo)];
        r[f.dataIndex()] = f.convert(v);
    };
    pon(fila, "CODIGO", 3);
    pon(fila, "DESCRIPCION", QStringLiteral("Botín"));
    pon(fila, "CANTIDAD", 2);
    pon(fila, "PRECIO", 12.345);
    lines.appendWritten(fila);
    EXPECT_EQ(tras, 1);
    EXPECT_EQ(lines.state(), DataSetState::Browse);
    EXPECT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(lines.recNo(), 3);
    const Row escrita = lines.currentValues();

    // The same row through append() and post(), for the next code: every value alike.
    lines.append();
    lines.setFieldValue(QStringLiteral("CODIGO"), 4);
    lines.setFieldValue(QStringLiteral("DESCRIPCION"), QStringLiteral("Botín"));
    lines.setFieldValue(QStringLiteral("CANTIDAD"), 2);
    lines.setFieldValue(QStringLiteral("PRECIO"), 12.345);
    lines.post();
    EXPECT_EQ(tras, 2);
    Row posteada = lines.currentValues();
    posteada[lines[QStringLiteral("CODIGO")].dataIndex()] = 3;
    EXPECT_EQ(escrita, posteada);
    for (int i = 0; i < escrita.size(); ++i)
        EXPECT_EQ(escrita[i].typeId(), lines.currentValues()[i].typeId()) << i;

    // Edited, re-read and deleted as any posted record.
    ASSERT_TRUE(lines.locate(QStringLiteral("CODIGO"), 3));
    lines.edit();
    lines.setFieldValue(QStringLiteral("CANTIDAD"), 5);
    lines.post();
    Statement otra(db, &tx);
    otra.prepare(QStringLiteral("UPDATE TDETALLETICKET SET DESCRIPCION = 'Bota alta' WHERE C_TICKET = 11 AND CODIGO = 3"));
    otra.execute();
    lines.refreshRecord();
    EXPECT_EQ(lines.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("Bota alta"));
    EXPECT_EQ(lines.fieldValue(QStringLiteral("CANTIDAD")).toInt(), 5);

    // A refused write (the code is taken) holds nothing and runs no AfterPost.
    EXPECT_THROW(lines.appendWritten(fila), DbError);
    EXPECT_EQ(tras, 3);
    EXPECT_EQ(lines.state(), DataSetState::Browse);
    EXPECT_EQ(lines.recordCount(), 4);

    ASSERT_TRUE(lines.locate(QStringLiteral("CODIGO"), 3));
    lines.deleteRecord();
    EXPECT_EQ(lines.recordCount(), 3);
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = 11");
    Statement cuantas(db, &tx);
    cuantas.prepare(cuenta);
    Row r;
    cuantas.execute();
    ASSERT_TRUE(cuantas.fetch(r));
    cuantas.close();
    EXPECT_EQ(r.value(0).toInt(), 3);

    // Another one written, then the whole ticket undone: the table holds its two lines again.
    pon(fila, "CODIGO", 5);
    lines.appendWritten(fila);
    EXPECT_EQ(lines.recordCount(), 4);
    tx.rollback();
    tx.start();
    lines.refresh();
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(db.selectValue(cuenta).toInt(), 2);

    // The link follows the master wherever it moves, reopened too.
    const int enlace = lines[QStringLiteral("C_TICKET")].dataIndex();
    ASSERT_TRUE(tickets.locate(QStringLiteral("CODIGO"), 10));
    EXPECT_EQ(lines.newRecordValues().value(enlace).toInt(), 10);
    tickets.close();
    tickets.open();
    ASSERT_TRUE(tickets.locate(QStringLiteral("CODIGO"), 11));
    EXPECT_EQ(lines.newRecordValues().value(enlace).toInt(), 11);
}

TEST_F(DbDataSetTest, StoredProceduresExecutableAndSelectable)
{
    StoredProc next(db);
    next.setStoredProcName(QStringLiteral("PC_TICKETSIGUIENTE"));
    next.execProc();
    const int first = next.param(QStringLiteral("SIGCOD")).toInt();
    next.execProc();
    EXPECT_EQ(next.param(QStringLiteral("SIGCOD")).toInt(), first + 1);
    ASSERT_EQ(next.outputDefs().size(), 1);
    EXPECT_EQ(next.outputDefs()[0].type, FieldType::Integer);

    StoredProc sales(db);
    sales.setStoredProcName(QStringLiteral("PVENTASCLIENTE"));
    ASSERT_NO_THROW(sales.prepare());
    ASSERT_EQ(sales.inputDefs().size(), 1);
    EXPECT_EQ(sales.inputDefs()[0].name, QStringLiteral("DESDE"));
    sales.setParam(QStringLiteral("DESDE"), 2);
    sales.open();
    EXPECT_EQ(sales.recordCount(), 1);
    EXPECT_EQ(sales.fieldValue(QStringLiteral("C_CLIENTE")).toInt(), 2);
    EXPECT_DOUBLE_EQ(sales.fieldValue(QStringLiteral("TOTAL")).toDouble(), 7.5);

    StoredProc missing(db);
    missing.setStoredProcName(QStringLiteral("PNOEXISTE"));
    EXPECT_THROW(missing.execProc(), DbError);
}

TEST_F(DbDataSetTest, QueryLinesParamsAndWritesToItsTable)
{
    Query q(db);
    q.sql() << QStringLiteral("SELECT A.CODIGO, A.NOMBRE, A.ZONA, A.NOMBREMAY FROM TCLIENTE A")
            << QStringLiteral("WHERE 1=1") << QStringLiteral("ORDER BY A.NOMBRE DESC");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    q.close();
    q.sql().insert(2, QStringLiteral("AND A.ZONA = :ZONA"));
    q.setParam(QStringLiteral("zona"), 1);
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("ZONA")});
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Carmen"));

    // Without an update table the rows are read-only.
    q.edit();
    q.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("X"));
    EXPECT_ANY_THROW(q.post());
    q.cancel();
    q.close();

    q.setUpdateTable(QStringLiteral("TCLIENTE"));
    q.open();
    q.edit();
    q.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Carmela"));
    q.post();
    EXPECT_EQ(q.fieldValue(QStringLiteral("NOMBREMAY")).toString(), QStringLiteral("CARMELA"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 3")).toString(), QStringLiteral("Carmela"));

    // Joined columns are shown but never written, nor asked of the user.
    Query joined(db);
    joined.setSqlText(QStringLiteral("SELECT T.CODIGO, T.C_CLIENTE, T.TOTAL, C.NOMBRE FROM TTICKET T "
                                     "JOIN TCLIENTE C ON C.CODIGO = T.C_CLIENTE ORDER BY T.CODIGO"));
    joined.setUpdateTable(QStringLiteral("TTICKET"));
    joined.open();
    EXPECT_EQ(joined.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana"));
    joined.append();
    joined.setFieldValue(QStringLiteral("C_CLIENTE"), 2);
    joined.setFieldValue(QStringLiteral("TOTAL"), 3.25);
    joined.post();
    const int ticket = joined.fieldValue(QStringLiteral("CODIGO")).toInt();
    EXPECT_GT(ticket, 0);   // from the table's trigger
    EXPECT_DOUBLE_EQ(db.selectValue(QStringLiteral("SELECT TOTAL FROM TTICKET WHERE CODIGO = ?"), {ticket}).toDouble(), 3.25);

    Query cmd(db);
    cmd.setSqlText(QStringLiteral("UPDATE TCLIENTE SET ZONA = :NUEVA WHERE ZONA = :VIEJA"));
    cmd.setParam(QStringLiteral("NUEVA"), 5);
    cmd.setParam(QStringLiteral("VIEJA"), 1);
    EXPECT_EQ(cmd.execSql(), 2);
}

TEST_F(DbDataSetTest, QueryDetailTakesParamsFromTheMaster)
{
    Table clients(db);
    clients.setTableName(QStringLiteral("TCLIENTE"));
    clients.setIndexFieldNames(QStringLiteral("CODIGO"));
    clients.open();
    Query tickets(db);
    tickets.setSqlText(QStringLiteral("SELECT CODIGO AS C_TICKET, C_CLIENTE, TOTAL FROM TTICKET WHERE C_CLIENTE = :CODIGO"));
    tickets.setMasterSource(&clients);
    tickets.setMasterFields(QStringLiteral("CODIGO"));
    tickets.setDetailFields(QStringLiteral("C_CLIENTE"));
    tickets.open();
    EXPECT_EQ(tickets.recordCount(), 1);
    EXPECT_EQ(tickets.fieldValue(QStringLiteral("C_TICKET")).toInt(), 10);
    clients.next();
    EXPECT_EQ(tickets.recordCount(), 1);
    EXPECT_EQ(tickets.fieldValue(QStringLiteral("C_TICKET")).toInt(), 11);
    clients.next();
    EXPECT_EQ(tickets.recordCount(), 0);
}

TEST_F(DbDataSetTest, LargeResultsComeInBatchesAndSurviveCommit)
{
    anadeClientes();
    Transaction &tx = db.defaultTransaction();
    tx.start();
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT CODIGO, NOMBRE FROM TCLIENTE ORDER BY CODIGO"));
    q.open();
    EXPECT_EQ(q.fieldValue(QStringLiteral("CODIGO")).toInt(), 1);
    // The commit ends the cursor's transaction; the rows not yet fetched are kept.
    tx.commit();
    EXPECT_EQ(q.recordCount(), 1303);
    q.last();
    EXPECT_EQ(q.fieldValue(QStringLiteral("CODIGO")).toInt(), 1399);

    // In auto-commit mode the cursor keeps its own transaction until the end.
    Table t(db);
    t.setTableName(QStringLiteral("TCLIENTE"));
    t.setIndexFieldNames(QStringLiteral("CODIGO"));
    t.open();
    // Searches beyond the rows fetched so far.
    EXPECT_EQ(t.lookup(QStringLiteral("CODIGO"), 1350, QStringLiteral("NOMBRE")).toString(), QStringLiteral("Cliente 1350"));
    EXPECT_TRUE(t.lookup(QStringLiteral("CODIGO"), 99999, QStringLiteral("NOMBRE")).isNull());
    EXPECT_FALSE(t.locate(QStringLiteral("CODIGO"), 99999));
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")).toInt(), 1);
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 1300));
    EXPECT_EQ(t.fieldValue(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Cliente 1300"));
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        ++n;
    EXPECT_EQ(n, 1303);
}

// Rows fetched over several batches are held where the edits, calculated values, bookmarks,
// order and refresh find them: an edit, a delete and an insert far from the first batch reach
// the rows they changed, CHAR values come trimmed in every batch.
TEST_F(DbDataSetTest, EditsAcrossTheBatchesOfALargeResultReachTheirRows)
{
    anadeClientes();
    Transaction &tx = db.defaultTransaction();
    tx.start();
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT CODIGO, NOMBRE, SALDO, CAST(NOMBRE AS CHAR(20)) AS ETIQUETA FROM TCLIENTE ORDER BY CODIGO"));
    q.setUpdateTable(QStringLiteral("TCLIENTE"));
    q.addCalculatedField(QStringLiteral("DOBLE"), FieldType::Integer);
    q.onCalcFields = [](DataSet &d) { d[QStringLiteral("DOBLE")].setAsInteger(d[QStringLiteral("CODIGO")].asInteger() * 2); };
    q.open();
    EXPECT_EQ(q[QStringLiteral("ETIQUETA")].asString(), QStringLiteral("Ana"));

    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 1200));
    EXPECT_EQ(q[QStringLiteral("ETIQUETA")].asString(), QStringLiteral("Cliente 1200"));
    EXPECT_EQ(q[QStringLiteral("DOBLE")].asInteger(), 2400);
    q.edit();
    q[QStringLiteral("NOMBRE")].setAsString(QStringLiteral("Cambiado"));
    q.post();
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 700));
    const Bookmark marca = q.bookmark();
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 701));
    q.deleteRecord();
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 150));
    q.insert();
    q[QStringLiteral("CODIGO")].setAsInteger(5000);
    q[QStringLiteral("NOMBRE")].setAsString(QStringLiteral("Nuevo"));
    q.post();
    EXPECT_EQ(q[QStringLiteral("DOBLE")].asInteger(), 10000);

    q.gotoBookmark(marca);
    EXPECT_EQ(q[QStringLiteral("CODIGO")].asInteger(), 700);
    EXPECT_EQ(q[QStringLiteral("SALDO")].asFloat(), 350.0);
    EXPECT_EQ(q.recordCount(), 1303);
    QList<int> codigos;
    for (q.first(); !q.eof(); q.next()) {
        codigos << q[QStringLiteral("CODIGO")].asInteger();
        ASSERT_EQ(q[QStringLiteral("DOBLE")].asInteger(), codigos.last() * 2);
    }
    EXPECT_EQ(codigos.indexOf(5000), codigos.indexOf(150) - 1) << "the insert stays where it was made, before 150";
    EXPECT_FALSE(codigos.contains(701));
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 1200));
    EXPECT_EQ(q[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Cambiado"));

    q.setIndexFieldNames(QStringLiteral("NOMBRE"));
    q.first();
    EXPECT_EQ(q[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Ana"));
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO"), 5000));
    q.refresh();
    EXPECT_EQ(q[QStringLiteral("CODIGO")].asInteger(), 5000) << "a refresh keeps the record";
    EXPECT_EQ(q.recordCount(), 1303);
    tx.commit();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOMBRE FROM TCLIENTE WHERE CODIGO = 1200")).toString(), QStringLiteral("Cambiado"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO IN (701, 5000)")).toInt(), 1);
}

// A table held to one key reads only that key's row: opened on none, moved by an exact locate or
// by an insert, kept by a refresh, and nothing left on the server for a commit to read.
TEST_F(DbDataSetTest, TableHeldToAKeyReadsOnlyThatRow)
{
    {
        Transaction fill(db);
        fill.start();
        Statement ins(db, &fill);
        ins.prepare(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CLIENTE, TOTAL) VALUES (?, 1, 1)"));
        for (int i = 100; i < 1400; ++i) {
            ins.setParam(0, i);
            ins.execute();
        }
        fill.commit();
    }
    Transaction &tx = db.defaultTransaction();
    tx.start();
    Table t(db);
    t.setTableName(QStringLiteral("TTICKET"));
    t.setKeyScope(QStringLiteral("codigo"));
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(t.canFetchMore());

    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 1300));
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("TOTAL")).toDouble(), 1.0);
    EXPECT_FALSE(t.locate(QStringLiteral("CODIGO"), 99999));
    EXPECT_EQ(t.rowCount(), 0) << "a miss holds no row";
    EXPECT_THROW(t.setKeyScope(QStringLiteral("C_CLIENTE")), DataSetError) << "changed only while closed";

    // An insert becomes the row held: a refresh in its transaction, then after the commit, keeps it.
    t.insert();
    t.fieldByName(QStringLiteral("C_CLIENTE"))->setValue(2);
    t.post();
    const QVariant nuevo = t.fieldValue(QStringLiteral("CODIGO"));
    EXPECT_EQ(t.keyScopeValue(), nuevo);
    t.refresh();
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")), nuevo);
    tx.commit();
    t.last();
    EXPECT_EQ(t.rowCount(), 1) << "the commit read no other ticket, nor left one to read";

    // Other fields and partial searches stay among the rows held.
    EXPECT_FALSE(t.locate(QStringLiteral("C_CLIENTE"), 1));
    EXPECT_FALSE(t.locate(QStringLiteral("CODIGO"), 10, LocateOption::PartialKey));
    EXPECT_EQ(t.fieldValue(QStringLiteral("CODIGO")), nuevo);
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 10));
    EXPECT_EQ(t.fieldValue(QStringLiteral("C_CLIENTE")).toInt(), 1);
}

} // namespace
