// Held documents (a window waiting for a person holds no row lock), the bound on lock waits and
// the connection's shared read transaction, on an embedded database of the test's own with a second
// attachment standing for another workstation.
#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/text/Textos.h"
#include "support/TempDir.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The program waits for the person: its event loop turns with nothing to do for `ms`.
void espera(int ms)
{
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

class DocumentoRetenidoTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        file = path(QStringLiteral("held.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        db.setDatabase(file);
        db.connect();
        // A stock row every sale writes, and a document whose line trigger writes it, as the
        // notes' lines do.
        auto ddl = [&](const QString &sql) {
            Statement st(db);
            st.prepare(sql, false);   // procedure bodies keep their ":variables"
            st.execute();
        };
        for (const char *texto : {
                 "CREATE TABLE TSTOCK (ARTICULO INTEGER NOT NULL PRIMARY KEY, UNIDADES INTEGER)",
                 "CREATE TABLE TLINEA (CODIGO INTEGER NOT NULL PRIMARY KEY, ARTICULO INTEGER, CANTIDAD INTEGER)",
                 "CREATE TABLE TSERIE (CODIGO INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER)",
                 "CREATE GENERATOR GLINEA",
             })
            ddl(QString::fromLatin1(texto));
        ddl(QStringLiteral(
            "CREATE TRIGGER TRLINEA FOR TLINEA AFTER INSERT OR UPDATE OR DELETE AS BEGIN "
            "IF (NOT INSERTING) THEN UPDATE TSTOCK SET UNIDADES = UNIDADES + OLD.CANTIDAD WHERE ARTICULO = OLD.ARTICULO; "
            "IF (NOT DELETING) THEN UPDATE TSTOCK SET UNIDADES = UNIDADES - NEW.CANTIDAD WHERE ARTICULO = NEW.ARTICULO; END"));
        ddl(QStringLiteral("CREATE PROCEDURE PSIGUIENTE RETURNS (SIGCOD INTEGER) AS BEGIN SIGCOD = GEN_ID(GLINEA, 1); END"));
        ddl(QStringLiteral("CREATE PROCEDURE PSTOCK (A INTEGER) RETURNS (U INTEGER) AS BEGIN "
                                     "SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = :A INTO :U; SUSPEND; END"));
        ddl(QStringLiteral("CREATE PROCEDURE PVENDE (A INTEGER) RETURNS (U INTEGER) AS BEGIN "
                                     "UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = :A; U = 1; SUSPEND; END"));
        db.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (1, 100)"));
        db.executeSql(QStringLiteral("INSERT INTO TSERIE VALUES (1, 0)"));
        otro.setDatabase(file);
        otro.connect();
        // These tests show what a held transaction does with every kind of write, undeclared ones
        // included.
        DocumentoRetenido::setRechazaSinDeclarar(false);
    }

    int stock() { return otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1")).toInt(); }
    // The first row `sql` gives in `t` (a read there takes a transaction let go again).
    Row fila(Transaction &t, const QString &sql, Writes declarado = Writes::ByType)
    {
        Statement st(db, &t);
        st.prepare(sql);
        st.declare(declarado);
        st.execute();
        Row r;
        EXPECT_TRUE(st.fetch(r)) << qPrintable(sql);
        st.close();
        return r;
    }
    int lineas() { return otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(); }
    // A document's write, declared as the code that makes it declares it: repeatable by default.
    void ejecuta(Transaction &t, const QString &sql, const QVariantList &valores = {}, Writes declarado = Writes::Repeatable)
    {
        Statement st(db, &t);
        st.prepare(sql);
        st.declare(declarado);
        for (int i = 0; i < valores.size(); ++i)
            st.setParam(i, valores[i]);
        st.execute();
    }
    // Another workstation's sale of article 1: waits for no lock (nowait) and commits.
    void venta()
    {
        Transaction t(otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        Statement st(otro, &t);
        st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
        st.execute();
        t.commit();
    }

    QString file;
    Connection db;
    Connection otro;
};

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

// Another workstation deleted the row a kept update changed: the step is refused with the Spanish
// text, the transaction stays let go with what it kept, and Cancel still writes nothing. The
// refusal names the write, alone or in a block of writes run together, the first block or a later
// one; the writes after it in its block do not run.
TEST_F(DocumentoRetenidoTest, AKeptWriteThatNoLongerFindsItsRowStopsTheStep)
{
    // A line's edit or removal, plain or reading back what it wrote (RETURNING, which the engine
    // types as a procedure); alone, or run again together with the writes before it (one block, or
    // past the first block). Whether the row is gone or still there, another workstation's change,
    // or none.
    struct Case {
        const char *sql;
        bool borrada;
    } cases[] = {
        {"UPDATE TLINEA SET CANTIDAD = 4 WHERE CODIGO = 7", true},
        {"UPDATE TLINEA SET CANTIDAD = 4 WHERE CODIGO = 7 RETURNING CANTIDAD", true},
        {"DELETE FROM TLINEA WHERE CODIGO = 7 RETURNING CANTIDAD", true},
        {"UPDATE TLINEA SET CANTIDAD = 4 WHERE CODIGO = 7 RETURNING CANTIDAD", false},
    };
    for (const Case &c : cases) {
        for (int antesDeEl : {0, 2, 150}) {
            const QString escritura = QString::fromLatin1(c.sql);
            SCOPED_TRACE(testing::Message() << c.sql << " / " << antesDeEl);
            otro.executeSql(QStringLiteral("INSERT INTO TLINEA VALUES (7, 1, 1)"));
            const int antes = stock();
            Transaction tx(db);
            DocumentoRetenido retenido(tx);
            tx.start();
            for (int i = 0; i < antesDeEl; ++i)
                ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('?:X') + :CANTIDAD)"), {20 + i, 1});
            ejecuta(tx, escritura);
            ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('?:X') + :CANTIDAD)"), {10, 1});
            ASSERT_TRUE(retenido.suelta());
            if (!c.borrada) {
                tx.commit();
                EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT CANTIDAD FROM TLINEA WHERE CODIGO = 7")).toInt(), 4);
                EXPECT_EQ(lineas(), 2 + antesDeEl);
                EXPECT_EQ(stock(), antes - 3 - 4 * (antesDeEl + 1));
                otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
                otro.executeSql(QStringLiteral("UPDATE TSTOCK SET UNIDADES = ? WHERE ARTICULO = 1"), {antes});
                continue;
            }
            otro.executeSql(QStringLiteral("DELETE FROM TLINEA WHERE CODIGO = 7"));
            try {
                tx.commit();
                FAIL() << "accepted over a deleted row";
            } catch (const DataSetError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Otro puesto ha cambiado o borrado este documento"))) << qPrintable(e.message());
            }
            // Which write stopped it and how, for whoever looks into a lost note (its text, not its values).
            const QString causa = DocumentoRetenido::ultimoDesajuste();
            EXPECT_TRUE(causa.startsWith(QStringLiteral("kept write %1 ").arg(antesDeEl))) << qPrintable(causa);
            EXPECT_TRUE(causa.contains(QStringLiteral("touched 0 rows, 1 when first run"))) << qPrintable(causa);
            EXPECT_TRUE(causa.contains(escritura)) << qPrintable(causa);
            EXPECT_TRUE(tx.engineReleased());
            tx.rollback();
            EXPECT_EQ(stock(), antes + 1);
            EXPECT_EQ(lineas(), 0);
        }
    }
}

// Another workstation deleted the document a kept line refers to, or added a line to the one a
// kept write removes: the key refuses the write when it runs again, and the step is refused as
// when a count differs (the Spanish text, not the engine's), with nothing written.
TEST_F(DocumentoRetenidoTest, AKeptWriteAForeignKeyNowRefusesStopsTheStep)
{
    for (const char *texto : {"CREATE TABLE TNOTA (CODIGO INTEGER NOT NULL PRIMARY KEY)",
                              "CREATE TABLE TLINEANOTA (CODIGO INTEGER NOT NULL PRIMARY KEY, "
                              "NOTA INTEGER CONSTRAINT FK_LINEANOTA REFERENCES TNOTA (CODIGO))"}) {
        Statement st(db);
        st.prepare(QString::fromLatin1(texto), false);
        st.execute();
    }
    struct Case {
        const char *escritura;   // the window's
        const char *otro;        // the other workstation's, committed meanwhile
    } cases[] = {
        {"INSERT INTO TLINEANOTA VALUES (10, 1)", "DELETE FROM TNOTA WHERE CODIGO = 1"},
        {"DELETE FROM TNOTA WHERE CODIGO = 1", "INSERT INTO TLINEANOTA VALUES (20, 1)"},
    };
    for (const Case &c : cases) {
        for (int antesDeEl : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.escritura << " / " << antesDeEl);
            otro.executeSql(QStringLiteral("DELETE FROM TLINEANOTA"));
            otro.executeSql(QStringLiteral("DELETE FROM TNOTA"));
            otro.executeSql(QStringLiteral("INSERT INTO TNOTA VALUES (1)"));
            const int antes = stock();
            Transaction tx(db);
            DocumentoRetenido retenido(tx);
            tx.start();
            for (int i = 0; i < antesDeEl; ++i)
                ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {30 + i});
            ejecuta(tx, QString::fromLatin1(c.escritura));
            ASSERT_TRUE(retenido.suelta());
            otro.executeSql(QString::fromLatin1(c.otro));
            const QString tras = otro.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM TNOTA) || '/' || "
                                                                 "(SELECT COUNT(*) FROM TLINEANOTA) FROM RDB$DATABASE")).toString();
            try {
                tx.commit();
                FAIL() << "accepted over another workstation's change";
            } catch (const DataSetError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Otro puesto ha cambiado o borrado este documento"))) << qPrintable(e.message());
            }
            const QString causa = DocumentoRetenido::ultimoDesajuste();
            EXPECT_TRUE(causa.contains(QStringLiteral("refused by key FK_LINEANOTA"))) << qPrintable(causa);
            EXPECT_TRUE(tx.engineReleased());
            tx.rollback();
            EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM TNOTA) || '/' || "
                                                      "(SELECT COUNT(*) FROM TLINEANOTA) FROM RDB$DATABASE")).toString(), tras);
            EXPECT_EQ(lineas(), 0);
            EXPECT_EQ(stock(), antes);
        }
    }
}

// Writes run again together keep their order, values and effects: text that looks like a
// parameter inside a literal stays text, named and positional values land where they were, writes
// that returned values run again among the others, a rollback to a savepoint between them still
// undoes what came after it.
TEST_F(DocumentoRetenidoTest, WritesRunAgainTogetherKeepTheirOrderValuesAndSavepoints)
{
    const int antes = stock();
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    for (int i = 1; i <= 40; ++i)
        ejecuta(tx, i % 4 ? QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('?:X') + :CANTIDAD)")
                          : QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('RETURNING') - 6 + :CANTIDAD) "
                                           "RETURNING CODIGO, (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1)"),
                {i, i % 3});
    ejecuta(tx, QStringLiteral("UPDATE TLINEA SET CANTIDAD = CANTIDAD + ? WHERE CODIGO BETWEEN ? AND ?"), {10, 1, 5});
    tx.savepoint(QStringLiteral("S1"));
    ejecuta(tx, QStringLiteral("DELETE FROM TLINEA WHERE CODIGO > ?"), {30});
    tx.rollbackToSavepoint(QStringLiteral("S1"));
    ejecuta(tx, QStringLiteral("DELETE FROM TLINEA WHERE CODIGO > ?"), {35});
    // Each line takes 3 + i % 3; lines 1..5 ten more; 36..40 gone.
    int esperado = 0;
    for (int i = 1; i <= 35; ++i)
        esperado += 3 + i % 3 + (i <= 5 ? 10 : 0);
    ASSERT_TRUE(retenido.suelta());
    const quint64 repetidas = DocumentoRetenido::cifras().repetidas;
    const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), SUM(CANTIDAD), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
    EXPECT_EQ(DocumentoRetenido::cifras().repetidas - repetidas, 43u);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].toInt(), 35);
    EXPECT_EQ(r[1].toInt(), esperado);
    EXPECT_EQ(r[2].toInt(), antes - esperado);
    ASSERT_TRUE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(lineas(), 35);
    EXPECT_EQ(stock(), antes - esperado);
}

// What a statement does is what it declares where it is made; undeclared, its type tells: a
// SELECT reads, anything else writes in a way nobody said can be repeated. Reads and next codes
// change nothing: not kept, and outside a started transaction they share the connection's read
// transaction (no engine transaction starts for them; a procedure called there that writes is
// refused by it and runs as a write). A read through a procedure that writes, declared so, cannot be
// run again, so the document keeps its locks.
TEST_F(DocumentoRetenidoTest, WhatWritesIsToldByTheStatementsDeclaration)
{
    struct Case {
        const char *sql;
        Writes declarado;
        Writes efectivo;
    } cases[] = {
        {"SELECT COUNT(*) FROM TLINEA", Writes::ByType, Writes::Nothing},
        {"SELECT U FROM PSTOCK(1)", Writes::ByType, Writes::Nothing},
        {"EXECUTE PROCEDURE PSIGUIENTE", Writes::Nothing, Writes::Nothing},
        {"EXECUTE PROCEDURE PSIGUIENTE", Writes::ByType, Writes::ByType},
        {"SELECT U FROM PVENDE(1)", Writes::Once, Writes::Once},
        {"UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1", Writes::ByType, Writes::ByType},
        {"UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1", Writes::Repeatable, Writes::Repeatable},
    };
    for (const Case &c : cases) {
        Statement st(db);
        st.prepare(QString::fromLatin1(c.sql));
        st.declare(c.declarado);
        EXPECT_EQ(int(st.writes()), int(c.efectivo)) << c.sql;
    }
    // A step says what its writes that declare nothing are.
    {
        Transaction t(db);
        Statement st(db, &t);
        st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1"));
        Transaction::Step paso(t, Writes::Repeatable);
        EXPECT_EQ(int(st.writes()), int(Writes::Repeatable));
    }

    auto siguiente = [&] {
        return otro.selectValue(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toLongLong();
    };
    db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA"));
    const qint64 antes = siguiente();
    for (int i = 0; i < 20; ++i) {
        db.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = ?"), {1});
        db.selectValue(QStringLiteral("SELECT U FROM PSTOCK(?)"), {1});
        db.selectValue(QStringLiteral("EXECUTE PROCEDURE PSIGUIENTE"));
    }
    // The two the other attachment's own reads started, nothing for the sixty lookups.
    EXPECT_LE(siguiente() - antes, 2);
    // Called outside a transaction, a procedure that writes is refused as a read and runs as a write.
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT U FROM PVENDE(1)"));
        st.execute();
        Row r;
        EXPECT_TRUE(st.fetch(r));
        st.close();
        EXPECT_EQ(stock(), 99);
    }

    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("EXECUTE PROCEDURE PSIGUIENTE"), {}, Writes::Nothing);
    fila(tx, QStringLiteral("SELECT U FROM PSTOCK(1)"));
    EXPECT_EQ(retenido.guardadas(), 0);
    EXPECT_TRUE(retenido.suelta());
    fila(tx, QStringLiteral("SELECT U FROM PVENDE(1)"), Writes::Once);
    EXPECT_FALSE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(stock(), 98);
}

// Nothing silent: a document that writes what it cannot repeat keeps its engine transaction, and the
// first time the window then waits for the person the fall-back is logged, with the window and the
// statement (its text, never its values), and counted, once; a write undone by a rollback to a
// savepoint before it no longer holds anything; a number taken in the OK's last step, just before
// the commit, keeps nothing while anybody waits and is no fall-back.
TEST_F(DocumentoRetenidoTest, AFallBackToHoldingLocksIsLoggedWithTheWindowAndTheStatementAndCounted)
{
    struct Caso {
        const char *que;
        Writes declarado;
        bool deshecha;   // rolled back to a savepoint made before it
        bool cae;
    } casos[] = {
        {"sin declarar", Writes::ByType, false, true},
        {"una sola vez", Writes::Once, false, true},
        {"deshecha", Writes::ByType, true, false},
        {"repetible", Writes::Repeatable, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        const quint64 antes = DocumentoRetenido::caidas();
        Transaction tx(db);
        DocumentoRetenido retenido(tx, QStringLiteral("Albarán de venta 12"));
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
        tx.savepoint(QStringLiteral("ANTES"));
        ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"), {1}, c.declarado);
        if (c.deshecha)
            tx.rollbackToSavepoint(QStringLiteral("ANTES"));
        espera(DocumentoRetenido::sueltaTrasMs() * 2);
        espera(DocumentoRetenido::sueltaTrasMs() * 2);
        EXPECT_EQ(tx.engineReleased(), !c.cae);
        EXPECT_EQ(DocumentoRetenido::caidas() - antes, c.cae ? 1u : 0u);
        if (c.cae) {
            const QString dicho = DocumentoRetenido::ultimasCaidas().value(DocumentoRetenido::ultimasCaidas().size() - 1);
            EXPECT_TRUE(dicho.contains(QStringLiteral("Albarán de venta 12"))) << qPrintable(dicho);
            EXPECT_TRUE(dicho.contains(QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"))) << qPrintable(dicho);
            // A sale meets the row the document keeps: it is not let go.
            EXPECT_THROW(venta(), DbError);
        } else {
            venta();
        }
        tx.rollback();
    }
    // The OK's numbering step and its commit, with nobody waiting between them.
    const quint64 antes = DocumentoRetenido::caidas();
    Transaction tx(db);
    DocumentoRetenido retenido(tx, QStringLiteral("Factura 3"));
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
    espera(DocumentoRetenido::sueltaTrasMs() * 2);
    ConflictRetry::Ejecutar(tx, [&] {
        ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"), {1}, Writes::ByType);
    });
    tx.commit();
    EXPECT_EQ(DocumentoRetenido::caidas(), antes);
}

// A replay writes what the user saw or refuses. A dataset's insert runs again with every value it
// read back (a code a trigger took from a generator, a rate it looked up), so the row is the one the
// window shows; a trigger that would now set another value (the rate changed meanwhile) refuses the
// step, with nothing written. A keyed update checks, as a dataset's post does, that the columns it
// changes still hold what was read: another workstation's value is never overwritten.
TEST_F(DocumentoRetenidoTest, ARepeatWritesWhatTheUserSawOrRefuses)
{
    auto ddl = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    };
    ddl("CREATE TABLE TIVA (CODIGO INTEGER NOT NULL PRIMARY KEY, IVA DOUBLE PRECISION)");
    ddl("CREATE TABLE TNOTA (CODIGO INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, OBSERVACIONES VARCHAR(40))");
    ddl("CREATE TABLE TLINEAIVA (CODIGO INTEGER NOT NULL PRIMARY KEY, C_IVA INTEGER, IVA DOUBLE PRECISION, NUMERO INTEGER)");
    ddl("CREATE GENERATOR GNUMERO");
    ddl("CREATE TRIGGER TRLINEAIVA FOR TLINEAIVA BEFORE INSERT AS BEGIN "
        "IF (NEW.NUMERO IS NULL) THEN NEW.NUMERO = GEN_ID(GNUMERO, 1); "
        "SELECT IVA FROM TIVA WHERE CODIGO = NEW.C_IVA INTO NEW.IVA; END");
    db.executeSql(QStringLiteral("INSERT INTO TIVA VALUES (1, 21)"));
    db.executeSql(QStringLiteral("INSERT INTO TNOTA VALUES (1, 5, 'NADA')"));

    struct Caso {
        const char *que;
        const char *otro;   // committed by another workstation while the window waits
        bool rehusa;
    } casos[] = {
        {"nadie cambia nada", nullptr, false},
        {"otro puesto gasta numeros", "SELECT GEN_ID(GNUMERO, 10) FROM RDB$DATABASE", false},
        {"el tipo cambia", "UPDATE TIVA SET IVA = 10 WHERE CODIGO = 1", true},
        {"otro puesto cambia la observacion", "UPDATE TNOTA SET OBSERVACIONES = 'OTRA' WHERE CODIGO = 1", true},
        {"otro puesto cambia el cliente", "UPDATE TNOTA SET CLIENTE = 6 WHERE CODIGO = 1", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        otro.executeSql(QStringLiteral("UPDATE TIVA SET IVA = 21"));
        otro.executeSql(QStringLiteral("UPDATE TNOTA SET CLIENTE = 5, OBSERVACIONES = 'NADA'"));
        otro.executeSql(QStringLiteral("DELETE FROM TLINEAIVA"));
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        Table t(db);
        t.setTransaction(&tx);
        t.setTableName(QStringLiteral("TLINEAIVA"));
        t.open();
        t.insert();
        t.setFieldValue(QStringLiteral("CODIGO"), 1);
        t.setFieldValue(QStringLiteral("C_IVA"), 1);
        t.post();
        const QVariant numero = t.fieldValue(QStringLiteral("NUMERO"));
        EXPECT_DOUBLE_EQ(t.fieldValue(QStringLiteral("IVA")).toDouble(), 21);
        EXPECT_EQ(db.updateChecked(&tx, QStringLiteral("TNOTA"), {QStringLiteral("CODIGO")}, {1},
                                   {QStringLiteral("OBSERVACIONES")}, {QStringLiteral("PRIMERA")}),
                  1);
        EXPECT_EQ(retenido.guardadas(), 2);
        ASSERT_TRUE(retenido.suelta());
        if (c.otro && QByteArray(c.otro).startsWith("SELECT"))
            otro.selectValue(QString::fromLatin1(c.otro));
        else if (c.otro)
            otro.executeSql(QString::fromLatin1(c.otro));
        QString error;
        try {
            tx.commit();
        } catch (const DataSetError &e) {
            error = e.message();
        }
        EXPECT_EQ(!error.isEmpty(), c.rehusa) << qPrintable(error) << " / " << qPrintable(DocumentoRetenido::ultimoDesajuste());
        if (c.rehusa) {
            tx.rollback();
            EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEAIVA")).toInt(), 0);
            continue;
        }
        // The row as the window showed it, the number the trigger took at the post.
        EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT NUMERO FROM TLINEAIVA WHERE CODIGO = 1")), numero);
        EXPECT_DOUBLE_EQ(otro.selectValue(QStringLiteral("SELECT IVA FROM TLINEAIVA WHERE CODIGO = 1")).toDouble(), 21);
        EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT OBSERVACIONES FROM TNOTA WHERE CODIGO = 1")).toString(), QStringLiteral("PRIMERA"));
    }
}

// A dataset's update proves at the repeat that it wrote what the window showed: the columns its
// table's triggers set from other rows (a line's rate) come back as they were, or the step is refused
// with nothing written; a column its trigger sets from the row alone (a stock row's total, which a
// till moves meanwhile) follows the row. Alone (a savepoint between) or in a block.
TEST_F(DocumentoRetenidoTest, ARepeatedUpdateReadsBackWhatItsTriggersSetFromOtherRows)
{
    auto ddl = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    };
    ddl("CREATE TABLE TIVA (CODIGO INTEGER NOT NULL PRIMARY KEY, IVA DOUBLE PRECISION)");
    ddl("CREATE TABLE TLINEAIVA (CODIGO INTEGER NOT NULL PRIMARY KEY, C_IVA INTEGER, CANTIDAD INTEGER, "
        "IVA DOUBLE PRECISION, CUOTA DOUBLE PRECISION)");
    ddl("CREATE TABLE TFICHA (ARTICULO INTEGER NOT NULL PRIMARY KEY, TA INTEGER, TB INTEGER, STOCKACTUAL INTEGER, "
        "STOCKMINIMO INTEGER)");
    // Comparisons and a comment that name a column assign nothing.
    ddl("CREATE TRIGGER TRLINEAIVA FOR TLINEAIVA BEFORE UPDATE AS BEGIN "
        "IF (NEW.CANTIDAD = 0) THEN EXIT; /* NEW.C_IVA = 1; */ "
        "SELECT IVA FROM TIVA WHERE CODIGO = NEW.C_IVA INTO NEW.IVA; "
        "NEW.CUOTA = NEW.CANTIDAD * NEW.IVA / 100; END");
    ddl("CREATE TRIGGER TRFICHA FOR TFICHA BEFORE UPDATE AS BEGIN "
        "NEW.STOCKACTUAL = COALESCE(NEW.TA, 0) + COALESCE(NEW.TB, 0); END");
    db.executeSql(QStringLiteral("INSERT INTO TIVA VALUES (1, 21)"));

    struct Caso {
        const char *que;
        const char *otro;   // committed by another workstation while the window waits
        bool rehusa;
    } casos[] = {
        {"nadie cambia nada", nullptr, false},
        {"el tipo cambia", "UPDATE TIVA SET IVA = 10 WHERE CODIGO = 1", true},
        {"una caja vende del articulo", "UPDATE TFICHA SET TA = TA - 1 WHERE ARTICULO = 1", false},
    };
    for (const bool enBloque : {false, true}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.que) + (enBloque ? " (en bloque)" : " (sola)"));
            otro.executeSql(QStringLiteral("UPDATE TIVA SET IVA = 21"));
            otro.executeSql(QStringLiteral("UPDATE OR INSERT INTO TLINEAIVA VALUES (1, 1, 1, 21, 0.21)"));
            otro.executeSql(QStringLiteral("UPDATE OR INSERT INTO TLINEAIVA VALUES (2, 1, 1, 21, 0.21)"));
            otro.executeSql(QStringLiteral("UPDATE OR INSERT INTO TFICHA VALUES (1, 5, 5, 10, 0)"));
            Transaction tx(db);
            DocumentoRetenido retenido(tx);
            tx.start();
            Table lineas(db), ficha(db);
            for (Table *t : {&lineas, &ficha}) {
                t->setTransaction(&tx);
                t->setTableName(t == &lineas ? QStringLiteral("TLINEAIVA") : QStringLiteral("TFICHA"));
                t->open();
            }
            for (int linea = 1; linea <= 2; ++linea) {
                ASSERT_TRUE(lineas.locate(QStringLiteral("CODIGO"), linea));
                lineas.edit();
                lineas.setFieldValue(QStringLiteral("CANTIDAD"), 2);
                lineas.post();
                EXPECT_DOUBLE_EQ(lineas.fieldValue(QStringLiteral("CUOTA")).toDouble(), 0.42);
                if (!enBloque)
                    tx.savepoint(QStringLiteral("LINEA%1").arg(linea));
            }
            ficha.edit();
            ficha.setFieldValue(QStringLiteral("STOCKMINIMO"), 3);
            ficha.post();
            ASSERT_TRUE(retenido.suelta());
            if (c.otro)
                otro.executeSql(QString::fromLatin1(c.otro));
            QString error;
            try {
                tx.commit();
            } catch (const DataSetError &e) {
                error = e.message();
            }
            EXPECT_EQ(!error.isEmpty(), c.rehusa) << qPrintable(error) << " / " << qPrintable(DocumentoRetenido::ultimoDesajuste());
            if (c.rehusa) {
                EXPECT_EQ(error, Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
                EXPECT_TRUE(DocumentoRetenido::ultimoDesajuste().contains(QStringLiteral("TLINEAIVA.")))
                    << qPrintable(DocumentoRetenido::ultimoDesajuste());
                tx.rollback();
                EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT SUM(CANTIDAD) FROM TLINEAIVA")).toInt(), 2);
                EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT STOCKMINIMO FROM TFICHA")).toInt(), 0);
                continue;
            }
            EXPECT_DOUBLE_EQ(otro.selectValue(QStringLiteral("SELECT SUM(CUOTA) FROM TLINEAIVA")).toDouble(), 0.84);
            EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT STOCKMINIMO FROM TFICHA")).toInt(), 3);
            // The till's sale stays in the stock row the window wrote.
            EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT STOCKACTUAL FROM TFICHA")).toInt(), c.otro && !c.rehusa ? 9 : 10);
        }
    }
}

// A procedure that writes proves at the repeat that it wrote what the window holds: what it returns
// (the lines and quantities it wrote) must come back the same, alone or after a block of other
// writes; otherwise the step is refused with nothing written.
TEST_F(DocumentoRetenidoTest, ARepeatedProcedureThatWouldWriteOtherValuesRefuses)
{
    auto ddl = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    };
    // What is left to give back of a sale, and a procedure that gives back all of it and says what
    // it wrote.
    ddl("CREATE TABLE TQUEDA (CODIGO INTEGER NOT NULL PRIMARY KEY, QUEDA INTEGER)");
    ddl("CREATE TABLE TDEVUELTO (CODIGO INTEGER NOT NULL PRIMARY KEY, CANTIDAD INTEGER)");
    ddl("CREATE PROCEDURE PDEVUELVE (C INTEGER) RETURNS (LINEAS INTEGER, CANTIDAD INTEGER) AS BEGIN "
        "SELECT QUEDA FROM TQUEDA WHERE CODIGO = 1 INTO :CANTIDAD; "
        "INSERT INTO TDEVUELTO VALUES (:C, :CANTIDAD); LINEAS = ROW_COUNT; END");
    struct Caso {
        const char *que;
        const char *otro;   // committed by another workstation while the window waits
        bool rehusa;
    } casos[] = {
        {"nadie cambia nada", nullptr, false},
        {"otra caja devuelve parte", "UPDATE TQUEDA SET QUEDA = 1 WHERE CODIGO = 1", true},
    };
    for (const bool enBloque : {false, true}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.que) + (enBloque ? " (en bloque)" : " (sola)"));
            otro.executeSql(QStringLiteral("UPDATE OR INSERT INTO TQUEDA VALUES (1, 3)"));
            otro.executeSql(QStringLiteral("DELETE FROM TDEVUELTO"));
            otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
            Transaction tx(db);
            DocumentoRetenido retenido(tx);
            tx.start();
            // Writes of the same text next to each other run again as one block.
            if (enBloque)
                for (int i = 1; i <= 3; ++i)
                    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 2, 1)"), {i});
            const Row devuelto = [&] {
                Statement st(db, &tx);
                st.prepare(QStringLiteral("EXECUTE PROCEDURE PDEVUELVE(?)"));
                st.declare(Writes::Repeatable);
                st.setParam(0, 7);
                st.execute();
                return st.outputRow();
            }();
            EXPECT_EQ(devuelto.value(1).toInt(), 3);
            ASSERT_TRUE(retenido.suelta());
            if (c.otro)
                otro.executeSql(QString::fromLatin1(c.otro));
            QString error;
            try {
                tx.commit();
            } catch (const DataSetError &e) {
                error = e.message();
            }
            EXPECT_EQ(!error.isEmpty(), c.rehusa) << qPrintable(error) << " / " << qPrintable(DocumentoRetenido::ultimoDesajuste());
            if (c.rehusa) {
                EXPECT_EQ(error, Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
                EXPECT_FALSE(DocumentoRetenido::ultimoDesajuste().isEmpty());
                tx.rollback();
                EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TDEVUELTO")).toInt(), 0);
                continue;
            }
            EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT CANTIDAD FROM TDEVUELTO WHERE CODIGO = 7")).toInt(), 3);
        }
    }
}

// A step after a pause prepares only what was written since the last one: the kept writes' blocks
// are prepared once and serve every later step, so a step's preparing does not grow with the
// document.
TEST_F(DocumentoRetenidoTest, AStepPreparesOnlyWhatWasWrittenSinceTheLastOne)
{
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    for (int i = 1; i <= 400; ++i)
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {i});
    ASSERT_TRUE(retenido.suelta());
    fila(tx, QStringLiteral("SELECT COUNT(*) FROM TLINEA"));   // the first step prepares every block
    StatementCache &cache = StatementCache::of(db);
    for (int paso = 1; paso <= 3; ++paso) {
        ASSERT_TRUE(retenido.suelta());
        const quint64 antes = cache.prepares();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {1000 + paso});
        EXPECT_LE(cache.prepares() - antes, 3u) << paso;
    }
    ASSERT_TRUE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(lineas(), 403);
}

// Two held documents on two connections of one thread, stepped in turn (each connection's
// statements are its own, and so is its generation): each repeats its own writes with their own
// texts and values, and commits what it wrote.
TEST_F(DocumentoRetenidoTest, TwoHeldDocumentsOnTwoConnectionsRepeatEachTheirOwnWrites)
{
    Connection tercera;
    tercera.setDatabase(file);
    tercera.connect();
    Transaction tx(db), tx2(tercera);
    DocumentoRetenido retenido(tx), retenido2(tx2);
    auto escribe = [](Connection &c, Transaction &t, const QString &sql, const QVariantList &valores) {
        Statement st(c, &t);
        st.prepare(sql);
        st.declare(Writes::Repeatable);
        for (int i = 0; i < valores.size(); ++i)
            st.setParam(i, valores[i]);
        st.execute();
    };
    auto lee = [](Connection &c, Transaction &t) {
        Statement st(c, &t);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM TLINEA"));
        st.declare(Writes::Nothing);
        st.execute();
        Row r;
        st.fetch(r);
    };
    tx.start();
    tx2.start();
    escribe(db, tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {1});
    ASSERT_TRUE(retenido.suelta());
    lee(db, tx);
    escribe(tercera, tx2, QStringLiteral("INSERT INTO TLINEA VALUES (?, 2, 2)"), {100});
    ASSERT_TRUE(retenido2.suelta());
    lee(tercera, tx2);
    escribe(db, tx, QStringLiteral("UPDATE TLINEA SET CANTIDAD = ? WHERE CODIGO = ?"), {5, 1});
    ASSERT_TRUE(retenido.suelta());
    ASSERT_TRUE(retenido2.suelta());
    lee(db, tx);
    lee(tercera, tx2);
    tx.commit();
    tx2.commit();
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT LIST(CODIGO || ':' || CANTIDAD, ' ') FROM (SELECT CODIGO, CANTIDAD FROM TLINEA ORDER BY CODIGO)"))
                  .toString(),
              QStringLiteral("1:5 100:2"));
    EXPECT_EQ(stock(), 100 - 5);   // article 2 has no stock row
}

// Kept writes with no values among writes with values still run again together in one block, not
// one by one as the engine takes them when it refuses the block's text.
TEST_F(DocumentoRetenidoTest, WritesWithoutValuesRunAgainInTheirBlock)
{
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler previo = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { avisos << m; });
    const auto restaura = qScopeGuard([previo] { qInstallMessageHandler(previo); });
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 1, 1)"));
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {3});
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (4, 1, 1)"));
    ASSERT_TRUE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(lineas(), 3);
    EXPECT_FALSE(avisos.join(u'\n').contains(QStringLiteral("refused"))) << qPrintable(avisos.join(u'\n'));
}

// Text values of kept writes, in a text blob and in a string of the database's set, run again at
// every step (the same block each time, in a new engine transaction): what OK stores is the text, one
// byte a character in the database's set, never its UTF-8 bytes.
TEST_F(DocumentoRetenidoTest, TextInKeptWritesIsStoredByteForByteAfterEveryRepeat)
{
    db.executeSql(QStringLiteral("CREATE TABLE TNOTA (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), NOTAS BLOB SUB_TYPE TEXT)"));
    const QString texto = QStringLiteral("ñ€á Í");
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    for (int i = 1; i <= 3; ++i)
        ejecuta(tx, QStringLiteral("INSERT INTO TNOTA (CODIGO, NOMBRE, NOTAS) VALUES (?, ?, ?)"), {i, texto, texto});
    ejecuta(tx, QStringLiteral("UPDATE TNOTA SET NOTAS = ?, NOMBRE = ? WHERE CODIGO = ?"), {texto + texto, texto + texto, 2});
    const quint64 repetidas = DocumentoRetenido::cifras().repetidas;
    for (int paso = 1; paso <= 3; ++paso) {
        ASSERT_TRUE(retenido.suelta());
        const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), SUM(OCTET_LENGTH(NOTAS)), SUM(OCTET_LENGTH(NOMBRE)) FROM TNOTA"));
        ASSERT_EQ(r.size(), 3);
        EXPECT_EQ(r[0].toInt(), 3);
        EXPECT_EQ(r[1].toInt(), 4 * texto.size()) << paso;
        EXPECT_EQ(r[2].toInt(), 4 * texto.size()) << paso;
    }
    EXPECT_EQ(DocumentoRetenido::cifras().repetidas - repetidas, 12u);
    ASSERT_TRUE(retenido.suelta());
    tx.commit();
    for (int i = 1; i <= 3; ++i) {
        const QString esperado = i == 2 ? texto + texto : texto;
        const Row r = [&] {
            Statement st(otro);
            st.prepare(QStringLiteral("SELECT NOMBRE, NOTAS, OCTET_LENGTH(NOMBRE), OCTET_LENGTH(NOTAS) FROM TNOTA WHERE CODIGO = ?"));
            st.setParam(0, i);
            st.execute();
            Row f;
            EXPECT_TRUE(st.fetch(f));
            st.close();
            return f;
        }();
        ASSERT_EQ(r.size(), 4);
        EXPECT_EQ(r[0].toString(), esperado) << i;
        EXPECT_EQ(r[1].toString(), esperado) << i;
        EXPECT_EQ(r[2].toInt(), esperado.size()) << i;
        EXPECT_EQ(r[3].toInt(), esperado.size()) << i;
    }
}

// A till in the middle of a sale holds article 2 and waits for article 1, which a document's step
// holds; the step then meets article 2. Waiting, the two would be a deadlock the engine settles
// against one of them; held, the document gives way: the till sells, the document's line goes in
// after it, and each stock row is written once by each.
TEST_F(DocumentoRetenidoTest, ADocumentStepGivesWayToATillInsteadOfDeadlockingWithIt)
{
    otro.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (2, 100)"));
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));   // holds article 1 now

    std::atomic<bool> tieneEl2{false};
    QString errorCaja;
    std::thread caja([&] {
        try {
            Connection c(file, QStringLiteral("SYSDBA"), QString());
            c.connect();
            Transaction t(c);
            t.start();
            for (int articulo : {2, 1}) {
                Statement st(c, &t);
                st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = ?"));
                st.setParam(0, articulo);
                st.execute();
                tieneEl2 = true;
            }
            t.commit();
        } catch (const std::exception &e) {
            errorCaja = QString::fromUtf8(e.what());
            tieneEl2 = true;
        }
    });
    while (!tieneEl2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the till waits for article 1
    QString errorDocumento;
    try {
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 2, 1)"));
    } catch (const std::exception &e) {
        errorDocumento = QString::fromUtf8(e.what());
    }
    caja.join();
    EXPECT_EQ(errorCaja, QString());
    EXPECT_EQ(errorDocumento, QString());
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 1);
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2")).toInt(), 100 - 1 - 1);
    EXPECT_EQ(lineas(), 2);
}

// A till holds the stock row when the window's next step runs its lines again: the step gives way
// (the till never waits on it), runs again once the till has committed, and sees its lines and the
// sale; each is written once.
TEST_F(DocumentoRetenidoTest, AStepWhoseKeptLinesMeetATillsRowRunsThemAgainAfterIt)
{
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    for (int i = 1; i <= 3; ++i)
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 2) RETURNING CODIGO"), {i});
    ASSERT_TRUE(retenido.suelta());

    Transaction caja(otro, Transaction::Isolation::ReadCommittedNoWait);
    caja.start();
    Statement venta(otro, &caja);
    venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
    venta.execute();   // held until the till commits
    std::atomic<bool> cobrada{false};
    std::thread cobro([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        caja.commit();
        cobrada = true;
    });
    const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
    EXPECT_TRUE(cobrada) << "the step ran its lines again only after the till's commit";
    cobro.join();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].toInt(), 3);
    EXPECT_EQ(r[1].toInt(), 100 - 1 - 6);
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 6);
    EXPECT_EQ(lineas(), 3);
}

// A row held past the lock timeout is a conflict, never an endless wait; the retries are bounded
// and the message names the document the holder published.
TEST_F(DocumentoRetenidoTest, ALockWaitEndsInAConflictThatNamesTheDocument)
{
    Transaction titular(otro);
    titular.setDescription(QStringLiteral("Albarán de venta 12"));
    titular.start();
    {
        Statement st(otro, &titular);
        st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
        st.execute();
    }
    const int espera = Transaction::lockTimeout();
    Transaction::setLockTimeout(1);
    ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
    o.maximoMs = 1500;
    Transaction caja(db);
    QString mensaje;
    try {
        ConflictRetry::Ejecutar(caja, [&] { ejecuta(caja, QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1")); }, o);
    } catch (const ConflictoPersistente &e) {
        mensaje = e.message();
    }
    Transaction::setLockTimeout(espera);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Albarán de venta 12"))) << qPrintable(mensaje);
    EXPECT_FALSE(caja.inTransaction());
    titular.rollback();
    EXPECT_EQ(stock(), 100);
}

// The stock rows a document's lines write are shared with the tills: a step that meets one a till
// holds longer than the retries of a posting step last gives way, tries again and ends without an
// error once the till commits, whether the row is a new line's or the one an update moved the line
// to. Only a wait past the step's bound is reported, with nothing written; the wait is shown
// meanwhile; the till never waits on the step.
TEST_F(DocumentoRetenidoTest, AStepWaitsItsTurnForASharedRowATillHoldsAndEndsWithoutAnError)
{
    otro.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (2, 100)"));
    struct Caso {
        const char *que;
        bool moverLinea;   // the held row is named by an update of the line, not by its insert
        int soltarTrasMs;  // the till commits after this; -1: past the step's bound
    } casos[] = {
        {"fila de una linea nueva", false, 1200},
        {"fila de una linea movida", true, 1200},
        {"espera mas alla del limite", false, -1},
    };
    const ConflictRetry::Opciones antes = ConflictRetry::OpcionesPorDefecto();
    const int limite = DocumentoRetenido::esperaMaximaMs();
    ConflictRetry::Opciones corto = antes;   // a posting step's budget, far below the till's hold
    corto.intentos = 3;
    corto.maximoMs = 200;
    ConflictRetry::setOpcionesPorDefecto(corto);
    QList<bool> avisos;
    DocumentoRetenido::setAvisoEspera([&](bool on) { avisos << on; });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        avisos.clear();
        DocumentoRetenido::setEsperaMaximaMs(c.soltarTrasMs < 0 ? 600 : 20000);
        const int articulo = c.moverLinea ? 2 : 1;
        const int antes1 = stock();
        const int antes2 = otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2")).toInt();
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA (CODIGO, ARTICULO, CANTIDAD) VALUES (?, ?, ?)"), {1, 1, 3});
        if (c.moverLinea)
            ejecuta(tx, QStringLiteral("UPDATE TLINEA SET ARTICULO = ? WHERE CODIGO = ? AND ARTICULO IS NOT DISTINCT FROM ?"),
                    {2, 1, 1});
        ASSERT_TRUE(retenido.suelta());

        // A till in its sale holds the row.
        Transaction caja(otro);
        caja.start();
        Statement venta(otro, &caja);
        venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = ?"));
        venta.setParam(0, articulo);
        venta.execute();
        std::atomic<bool> cobrada{false};
        const DocumentoRetenido::Cifras previas = DocumentoRetenido::cifras();
        std::thread cobro;
        if (c.soltarTrasMs >= 0)
            cobro = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.soltarTrasMs));
                caja.commit();
                cobrada = true;
            });
        QString error;
        Row r;
        try {
            r = fila(tx, QStringLiteral("SELECT (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1), "
                                        "(SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2) FROM RDB$DATABASE"));
        } catch (const ConflictoPersistente &e) {
            error = e.message();
        }
        if (c.soltarTrasMs < 0) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(tx.engineReleased()) << "nothing of the step stays";
            caja.commit();
            r = fila(tx, QStringLiteral("SELECT (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1), "
                                        "(SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2) FROM RDB$DATABASE"));
        } else {
            cobro.join();
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(cobrada) << "the step took the row only after the till's commit";
            // The repeat met the till's row and gave way (each try a new engine transaction that
            // ended) before the one that went through.
            const DocumentoRetenido::Cifras ahora = DocumentoRetenido::cifras();
            EXPECT_GT(ahora.retomasFallidas, previas.retomasFallidas);
            EXPECT_EQ(ahora.retomas - previas.retomas, ahora.retomasFallidas - previas.retomasFallidas + 1);
        }
        EXPECT_EQ(avisos, (QList<bool>{true, false}));
        // The till's sale and the line: each once.
        const int linea1 = c.moverLinea ? 0 : 3, linea2 = c.moverLinea ? 3 : 0;
        const int venta1 = articulo == 1 ? 1 : 0, venta2 = articulo == 2 ? 1 : 0;
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toInt(), antes1 - venta1 - linea1);
        EXPECT_EQ(r[1].toInt(), antes2 - venta2 - linea2);
        tx.commit();
        EXPECT_EQ(stock(), antes1 - venta1 - linea1);
        otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
    }
    DocumentoRetenido::setAvisoEspera({});
    DocumentoRetenido::setEsperaMaximaMs(limite);
    ConflictRetry::setOpcionesPorDefecto(antes);
}

} // namespace
