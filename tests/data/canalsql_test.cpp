// The direct SQL channel and the transaction helpers: reads and commands inside the caller's
// transaction never end it; on their own they commit only what succeeded and was asked for.
#include "TemplateDb.h"
#include "data/DbContext.h"
#include "data/TCanalSQL.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// TCanalSQL is built without a context, so SetUp installs the global DbContext before creating it.
// TearDown destroys the channel before clearing the global and freeing the context.
class CanalSQL : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // TF1CANAL has a text BLOB column so the memo test can store multi-line text.
        db.executeSql(QStringLiteral("CREATE TABLE TF1CANAL (CODIGO INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(20), NOTA BLOB SUB_TYPE 1)"));
        ctx = std::make_unique<DbContext>(db);
        DbContext::SetGlobal(ctx.get());
        canal = std::make_unique<TCanalSQL>();
    }
    void TearDown() override
    {
        canal.reset();
        DbContext::SetGlobal(nullptr);
        ctx.reset();
        FiscalDbTest::TearDown();
    }

    // Rows as another workstation sees them (committed work only).
    int filasConfirmadas(const QString &where = QStringLiteral("1=1"))
    {
        // A second connection sees only committed rows, which makes it the check that nothing was
        // committed behind the caller's back.
        Connection otro;
        otro.setDatabase(db.database());
        otro.connect();
        return otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TF1CANAL WHERE ") + where).toInt();
    }

    std::unique_ptr<DbContext> ctx;
    std::unique_ptr<TCanalSQL> canal;
};

TEST_F(CanalSQL, ReadInsideTheCallersTransactionSeesAndKeepsItsPendingWork)
{
    Transaction &t = ctx->DBFArvelo();
    t.start();
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (1, 'PENDIENTE')"));
    // The second argument is tried both ways. Neither value may commit or close a transaction the
    // caller already started, and the read must still see the caller's uncommitted row.
    for (bool aplicar : {false, true}) {
        EXPECT_EQ(canal->AbreConsultaDirecta(QStringLiteral("SELECT TEXTO FROM TF1CANAL WHERE CODIGO = ?"), aplicar, {1}),
                  QStringLiteral("PENDIENTE"));
        EXPECT_TRUE(t.inTransaction());
        EXPECT_EQ(filasConfirmadas(), 0) << "the channel committed the caller's work";
    }
    t.rollback();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TF1CANAL")).toInt(), 0);
}

TEST_F(CanalSQL, FailedCommandInsideTheCallersTransactionIsRaisedAndLeavesItOpen)
{
    Transaction &t = ctx->DBFArvelo();
    t.start();
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (1, 'MIO')"));
    // The first command breaks the primary key because row 1 already exists, and the second is
    // malformed SQL. Both throw DbError to the caller, the caller's transaction stays open, and
    // its own pending insert still commits afterwards, giving one row.
    EXPECT_THROW(canal->EjecutaComandoDirecto(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (1)"), true), DbError);
    EXPECT_THROW(canal->AbreConsultaDirecta(QStringLiteral("SELEC mal"), true), DbError);
    ASSERT_TRUE(t.inTransaction());
    EXPECT_EQ(filasConfirmadas(), 0);
    t.commit();
    EXPECT_EQ(filasConfirmadas(), 1);
}

TEST_F(CanalSQL, FailedCommandOnItsOwnIsRolledBackNeverCommitted)
{
    // The block writes a row and then fails: none of it may reach the database.
    const QString bloque = QStringLiteral(
        "EXECUTE BLOCK AS BEGIN INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (5, 'MEDIO'); "
        "EXCEPTION EALBARANFACTURADO; END");
    // When no transaction was open, the channel's own transaction is rolled back on error: the row
    // inserted before the exception never becomes visible, and no transaction is left open.
    EXPECT_THROW(canal->EjecutaComandoDirecto(bloque, true), DbError);
    EXPECT_THROW(canal->AbreConsultaDirecta(QStringLiteral("SELECT * FROM TF1NOEXISTE"), true), DbError);
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
    EXPECT_EQ(filasConfirmadas(), 0);
}

TEST_F(CanalSQL, CommandOnItsOwnIsCommitted)
{
    // Values bound as parameters keep their apostrophe. The literal filter has to double it as
    // 'O''HARA' to match.
    canal->EjecutaComandoDirecto(QStringLiteral("INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (?, ?)"), false,
                                 {7, QStringLiteral("O'HARA")});
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
    EXPECT_EQ(filasConfirmadas(QStringLiteral("TEXTO = 'O''HARA'")), 1);
}

TEST_F(CanalSQL, ResultStaysInTheChannelAndClonesKeepTheirRows)
{
    for (int i = 1; i <= 3; ++i)
        db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (?, ?)"), {i, QStringLiteral("T%1").arg(i)});
    // AbreConsultaDirecta returns the first column of the first row as text, here "1". All three
    // rows stay in CDSQuery for browsing.
    EXPECT_EQ(canal->AbreConsultaDirecta(QStringLiteral("SELECT CODIGO, TEXTO FROM TF1CANAL ORDER BY CODIGO"), false),
              QStringLiteral("1"));
    MemDataSet &r = canal->CDSQuery();
    ASSERT_TRUE(r.active());
    EXPECT_EQ(r.recordCount(), 3);
    r.next();
    EXPECT_EQ(r[QStringLiteral("TEXTO")].asString(), QStringLiteral("T2"));

    MemDataSet clon;
    // The clone copies its rows into the caller's dataset. A later query with no rows returns an
    // empty string and empties CDSQuery, but the clone keeps its two rows, T2 and T3.
    canal->AbreConsultaDirectaClon(QStringLiteral("SELECT TEXTO FROM TF1CANAL WHERE CODIGO > 1 ORDER BY CODIGO"), clon);
    EXPECT_EQ(canal->AbreConsultaDirecta(QStringLiteral("SELECT TEXTO FROM TF1CANAL WHERE CODIGO = 99"), false), QString());
    EXPECT_TRUE(canal->CDSQuery().isEmpty());
    ASSERT_EQ(clon.recordCount(), 2);
    clon.first();
    EXPECT_EQ(clon[QStringLiteral("TEXTO")].asString(), QStringLiteral("T2"));
}

TEST_F(CanalSQL, ProcedureOutputsAreTheResultRow)
{
    // A procedure call yields one result row holding its output parameter SIGCOD, and the returned
    // string is that output. The test expects 13 characters.
    const QString s = canal->AbreConsultaDirecta(QStringLiteral("EXECUTE PROCEDURE PC_BARRASSIGUIENTE"), true);
    EXPECT_EQ(s.size(), 13) << s.toStdString();
    EXPECT_EQ(canal->CDSQuery().recordCount(), 1);
    EXPECT_EQ(canal->CDSQuery().fieldByName(QStringLiteral("SIGCOD"))->asString(), s);
}

// MAX over no rows yields NULL. With both flags false that becomes 0. With both flags true it
// throws DataSetError carrying exactly the given message.
TEST_F(CanalSQL, ToIntegerCases)
{
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO, TEXTO) VALUES (1, 'A1')"));
    const QString maxVacio = QStringLiteral("SELECT MAX(CODIGO) FROM TF1CANAL WHERE CODIGO > 100");
    EXPECT_EQ(canal->AbreConsultaDirectaToInteger(maxVacio, QStringLiteral("No hay"), false, false), 0);
    try {
        canal->AbreConsultaDirectaToInteger(maxVacio, QStringLiteral("No existe ninguna caja abierta"), true, true);
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No existe ninguna caja abierta"));
    }
    const QString texto = QStringLiteral("SELECT TEXTO FROM TF1CANAL WHERE CODIGO = 1");
    try {
        // A non-numeric first value, 'A1', throws a conversion error whose message ends with the
        // SQL text, even with both flags false.
        canal->AbreConsultaDirectaToInteger(texto, QString(), false, false);
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error en convesion a entero para consulta directa: ") + texto);
    }
    EXPECT_EQ(canal->AbreConsultaDirectaToInteger(QStringLiteral("SELECT COUNT(*) FROM TF1CANAL"), QString(), true, false), 1);
}

TEST_F(CanalSQL, MemoIsStoredByCode)
{
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (3)"));
    // The string list is joined with newlines into the first parameter and the code binds the
    // second. The call commits on its own and leaves no transaction open.
    canal->abreConsultaMemo(QStringLiteral("UPDATE TF1CANAL SET NOTA = ? WHERE CODIGO = ?"),
                            {QStringLiteral("<a>"), QStringLiteral("ñ</a>")}, 3);
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT NOTA FROM TF1CANAL WHERE CODIGO = 3")).toString(),
              QStringLiteral("<a>\nñ</a>"));
}

TEST_F(CanalSQL, ViewerGetsEveryRowAndTheCaption)
{
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (1)"));
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (2)"));
    QString titulo;
    int filas = 0;
    // The viewer is a static callback that receives the whole result and the caption. Passing a
    // caption routes the query to it. Once it is cleared, the same call throws DataSetError
    // instead.
    TCanalSQL::setVisor([&](MemDataSet &d, const QString &t) {
        titulo = t;
        filas = d.recordCount();
        return true;
    });
    EXPECT_TRUE(canal->AbreConsultaDirecta(QStringLiteral("SELECT CODIGO FROM TF1CANAL"), "Consulta"));
    EXPECT_EQ(titulo, QStringLiteral("Consulta"));
    EXPECT_EQ(filas, 2);
    TCanalSQL::setVisor({});
    EXPECT_THROW(canal->AbreConsultaDirecta(QStringLiteral("SELECT CODIGO FROM TF1CANAL"), QStringLiteral("x")), DataSetError);
}

// commitStartTransaction commits the posted row, so another connection counts one, and immediately
// starts a new transaction. The table stays on row 11. The closing rollback ends the new
// transaction.
TEST_F(CanalSQL, CommitStartTransactionCommitsPendingWorkAndStartsAnew)
{
    Table t(db);
    t.setTableName(QStringLiteral("TF1CANAL"));
    t.open();
    ctx->DBFArvelo().start();
    t.insert();
    t[QStringLiteral("CODIGO")].setAsInteger(11);
    t.post();
    canal->commitStartTransaction(t, true);
    EXPECT_TRUE(ctx->DBFArvelo().inTransaction());
    EXPECT_EQ(filasConfirmadas(), 1);
    EXPECT_EQ(t[QStringLiteral("CODIGO")].asInteger(), 11);
    ctx->DBFArvelo().rollback();
}

TEST_F(CanalSQL, CommitAllTransactionsCommitsBothStacks)
{
    // With no transaction open, CommitAllTransactions does nothing.
    canal->CommitAllTransactions();   // nothing open: nothing happens
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());

    // A second, read-committed transaction is installed as the context's long one. Rows 21 and 22
    // are pending in two separate transactions. CommitAllTransactions commits both without error,
    // ends the main transaction and keeps the long one active.
    Transaction largo(db, Transaction::Isolation::ReadCommitted);
    ctx->setFDArvelo(&largo);
    largo.start();
    Statement st(db, &largo);
    st.prepare(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (21)"));
    st.execute();
    ctx->DBFArvelo().start();
    db.executeSql(QStringLiteral("INSERT INTO TF1CANAL (CODIGO) VALUES (22)"));
    canal->CommitAllTransactions();
    EXPECT_FALSE(ctx->DBFArvelo().inTransaction());
    EXPECT_TRUE(largo.inTransaction()) << "the long transaction keeps its context";
    EXPECT_EQ(filasConfirmadas(), 2);
    EXPECT_TRUE(canal->UltimoError().isEmpty());
    largo.rollback();
    // The long transaction is a local, so the context's pointer is cleared before it goes out of
    // scope.
    ctx->setFDArvelo(nullptr);
}

} // namespace
