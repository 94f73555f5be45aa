// Held documents: a window waiting for a person holds no row lock. When the engine transaction is let
// go and what comes back at the next step.
#include "documento_retenido_fixture.h"

namespace {

// The document's lines wrote the stock row; let go, the row is free for a sale; the next step sees
// the document's own lines again; OK writes them once, Cancel leaves the stock as it was.
TEST_F(DocumentoRetenidoTest, ALetGoDocumentLeavesTheStockRowToASaleAndWritesItsLinesOnce)
{
    for (bool aceptar : {true, false}) {
        const int antes = stock();
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        for (int i = 1; i <= 3; ++i)
            ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, ?)"), {i});
        EXPECT_EQ(retenido.guardadas(), 3);
        ASSERT_TRUE(retenido.suelta());
        EXPECT_TRUE(tx.inTransaction());
        venta();   // a nowait sale would fail at once on a held lock
        EXPECT_EQ(stock(), antes - 1);
        // Read in the transaction: its own lines and their effect, over the sale.
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(), 0) << "outside it";
        const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toInt(), 3);
        EXPECT_EQ(r[1].toInt(), antes - 1 - 6);
        ASSERT_TRUE(retenido.suelta());
        if (aceptar)
            tx.commit();
        else
            tx.rollback();
        EXPECT_FALSE(tx.inTransaction());
        EXPECT_EQ(stock(), aceptar ? antes - 1 - 6 : antes - 1) << aceptar;
        EXPECT_EQ(lineas(), aceptar ? 3 : 0) << aceptar;
        otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
    }
}

// The program waits for the person: with its event loop turning and no statement for a moment, the
// engine transaction is let go by itself. Not while a step runs (Transaction::Step).
TEST_F(DocumentoRetenidoTest, LetsGoWhenTheEventLoopIdlesButNotInsideAStep)
{
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 5)"));
    {
        Transaction::Step paso(tx);
        espera(DocumentoRetenido::sueltaTrasMs() * 3);
        EXPECT_FALSE(tx.engineReleased());
    }
    espera(DocumentoRetenido::sueltaTrasMs() * 3);
    EXPECT_TRUE(tx.engineReleased());
    venta();
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 5);
}

// The rows are let go the moment the program waits for input, not once the idle time has passed:
// a till selling meanwhile never waits for the window's timer. A step's statements, run one after
// another with no wait in between, stay in one engine transaction.
TEST_F(DocumentoRetenidoTest, LetsGoAsSoonAsTheProgramWaitsForInput)
{
    const int antes = DocumentoRetenido::sueltaTrasMs();
    DocumentoRetenido::setSueltaTrasMs(60000);
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    const quint64 retomas = DocumentoRetenido::cifras().retomas;
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 5)"));
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 1, 2)"));
    EXPECT_FALSE(tx.engineReleased());
    espera(30);
    EXPECT_TRUE(tx.engineReleased());
    venta();
    EXPECT_EQ(fila(tx, QStringLiteral("SELECT COUNT(*) FROM TLINEA"))[0].toInt(), 2);
    EXPECT_EQ(DocumentoRetenido::cifras().retomas, retomas + 1);
    espera(30);
    EXPECT_TRUE(tx.engineReleased());
    tx.commit();
    DocumentoRetenido::setSueltaTrasMs(antes);
    EXPECT_EQ(stock(), 100 - 1 - 7);
}

// What a savepoint's rollback undid is not run again; a step that takes a number keeps the engine
// transaction until the commit; one undone by a rollback to an earlier savepoint no longer does.
TEST_F(DocumentoRetenidoTest, SavepointsAndNumberStepsDecideWhatIsRunAgain)
{
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));
    EXPECT_THROW(ConflictRetry::Ejecutar(tx, [&] {
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 1, 10)"));
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));   // duplicate key
    }),
                 DbError);
    EXPECT_EQ(retenido.guardadas(), 1);
    ASSERT_TRUE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(lineas(), 1);
    EXPECT_EQ(stock(), 99);

    tx.start();
    tx.savepoint(QStringLiteral("ACEPTAR"));
    // The step's write declares nothing: a number taken is not to be run again.
    ConflictRetry::Ejecutar(tx, [&] {
        ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = 1"), {}, Writes::ByType);
    });
    EXPECT_TRUE(retenido.caida());
    EXPECT_FALSE(retenido.suelta());
    tx.rollbackToSavepoint(QStringLiteral("ACEPTAR"));
    EXPECT_FALSE(retenido.caida());
    EXPECT_TRUE(retenido.suelta());
    tx.rollback();
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT NUMERO FROM TSERIE")).toInt(), 0);
}

// In the test programs a held transaction refuses a write that says nothing of itself, alone or in
// a step that says nothing (the step's savepoint undoes it); a step that says its writes are not to be repeated keeps the engine
// transaction (a fall-back), one that says they are keeps them to run again. A procedure declared
// repeatable that returns nothing is refused and falls back the same way: nothing would compare it.
TEST_F(DocumentoRetenidoTest, TheTestProgramsRefuseAWriteThatDeclaresNothing)
{
    DocumentoRetenido::setRechazaSinDeclarar(true);
    const QString numera = QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = 1");
    {
        Statement ddl(db);
        ddl.prepare(QStringLiteral("CREATE PROCEDURE PNUMERA RETURNS (N INTEGER) AS BEGIN %1; N = ROW_COUNT; END").arg(numera), false);
        ddl.execute();
    }
    struct Caso {
        const char *que;
        std::function<void(Transaction &)> escribe;
        bool rehusa, caida;
        int guardadas;
    };
    const Caso casos[] = {
        {"sola, sin declarar", [&](Transaction &tx) { ejecuta(tx, numera, {}, Writes::ByType); }, true, true, 0},
        {"paso que no dice nada",
         [&](Transaction &tx) { ConflictRetry::Ejecutar(tx, [&] { ejecuta(tx, numera, {}, Writes::ByType); }); }, true, false, 0},
        {"paso de una vez",
         [&](Transaction &tx) { ConflictRetry::Ejecutar(tx, [&] { ejecuta(tx, numera, {}, Writes::ByType); }, ConflictRetry::UnaVez()); },
         false, true, 0},
        {"paso repetible",
         [&](Transaction &tx) {
             ConflictRetry::Ejecutar(tx, [&] { ejecuta(tx, numera, {}, Writes::ByType); }, ConflictRetry::Repetible());
         },
         false, false, 1},
        // Run again, a procedure is compared by what it returns: one that returns nothing cannot be.
        {"procedimiento repetible que no devuelve nada",
         [&](Transaction &tx) { ejecuta(tx, QStringLiteral("EXECUTE BLOCK AS BEGIN %1; END").arg(numera), {}, Writes::Repeatable); }, true,
         true, 0},
        {"procedimiento repetible que devuelve lo que escribe",
         [&](Transaction &tx) { ejecuta(tx, QStringLiteral("EXECUTE PROCEDURE PNUMERA"), {}, Writes::Repeatable); }, false, false, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        Transaction tx(db);
        DocumentoRetenido retenido(tx, QStringLiteral("Albarán 1"));
        tx.start();
        QString error;
        try {
            c.escribe(tx);
        } catch (const DataSetError &e) {
            error = e.message();
        }
        EXPECT_EQ(!error.isEmpty(), c.rehusa) << qPrintable(error);
        if (c.rehusa)
            EXPECT_TRUE(error.contains(numera)) << qPrintable(error);
        EXPECT_EQ(retenido.caida(), c.caida);
        EXPECT_EQ(retenido.guardadas(), c.guardadas);
        tx.rollback();
    }
    DocumentoRetenido::setRechazaSinDeclarar(false);
}

// Letting go undoes the step's work to the point its engine transaction started before ending it;
// a retaining end takes that point with it, so the next one is marked: either way the work let go
// leaves the row to a sale, comes back on the next step and is written once at OK.
TEST_F(DocumentoRetenidoTest, LetGoAfterARetainingEndStillLeavesTheRowFree)
{
    for (bool retenida : {false, true}) {
        const int antes = stock();
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
        if (retenida)
            tx.commitRetaining();   // the first line is written for good
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 2)"));
        ASSERT_TRUE(retenido.suelta());
        venta();
        EXPECT_EQ(fila(tx, QStringLiteral("SELECT COUNT(*) FROM TLINEA"))[0].toInt(), 2) << retenida;
        ASSERT_TRUE(retenido.suelta());
        venta();
        tx.commit();
        EXPECT_EQ(stock(), antes - 2 - 3) << retenida;
        EXPECT_EQ(lineas(), 2) << retenida;
        otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
        otro.executeSql(QStringLiteral("UPDATE TSTOCK SET UNIDADES = ? WHERE ARTICULO = 1"), {antes});
    }
}

} // namespace
