// Held transactions (a window waiting for a person holds no row lock), the bound on lock waits and
// the connection's shared read transaction, on an embedded database of the test's own with a second
// attachment standing for another workstation.
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "support/TempDir.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// The program waits for the person: its event loop turns with nothing to do for `ms`.
void espera(int ms)
{
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

class HeldTransactionTest : public qvtest::TempDirTest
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
    }

    int stock() { return otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1")).toInt(); }
    // The first row `sql` gives in `t` (a read there resumes a parked transaction).
    Row fila(Transaction &t, const QString &sql)
    {
        Statement st(db, &t);
        st.prepare(sql);
        st.execute();
        Row r;
        EXPECT_TRUE(st.fetch(r)) << qPrintable(sql);
        st.close();
        return r;
    }
    int lineas() { return otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(); }
    void ejecuta(Transaction &t, const QString &sql, const QVariantList &valores = {})
    {
        Statement st(db, &t);
        st.prepare(sql);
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

// The document's lines wrote the stock row; parked, the row is free for a sale; the next step sees
// the document's own lines again; OK applies them once, Cancel leaves the stock as it was.
TEST_F(HeldTransactionTest, ParkedDocumentLeavesTheStockRowToASaleAndAppliesItsLinesOnce)
{
    for (bool aceptar : {true, false}) {
        const int antes = stock();
        Transaction tx(db);
        Transaction::Hold hold(tx);
        tx.start();
        for (int i = 1; i <= 3; ++i)
            ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, ?)"), {i});
        EXPECT_EQ(tx.keptCount(), 3);
        ASSERT_TRUE(tx.park());
        EXPECT_TRUE(tx.inTransaction());
        venta();   // a nowait sale would fail at once on a held lock
        EXPECT_EQ(stock(), antes - 1);
        // Read in the transaction: its own lines and their effect, over the sale.
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(), 0) << "outside it";
        const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toInt(), 3);
        EXPECT_EQ(r[1].toInt(), antes - 1 - 6);
        ASSERT_TRUE(tx.park());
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
// transaction parks by itself. Not while a step runs in an Atomic scope.
TEST_F(HeldTransactionTest, ParksWhenTheEventLoopIdlesButNotInsideAnAtomicStep)
{
    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 5)"));
    {
        Transaction::Atomic paso(tx);
        espera(Transaction::parkAfterMs() * 3);
        EXPECT_FALSE(tx.parked());
    }
    espera(Transaction::parkAfterMs() * 3);
    EXPECT_TRUE(tx.parked());
    venta();
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 5);
}

// The rows are let go the moment the program waits for input, not once the idle time has passed:
// a till selling meanwhile never waits for the window's timer. A step's statements, run one after
// another with no wait in between, stay in one engine transaction.
TEST_F(HeldTransactionTest, ParksAsSoonAsTheProgramWaitsForInput)
{
    const int antes = Transaction::parkAfterMs();
    Transaction::setParkAfterMs(60000);
    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    const quint64 reanudadas = Transaction::resumes();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 5)"));
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 1, 2)"));
    EXPECT_FALSE(tx.parked());
    espera(30);
    EXPECT_TRUE(tx.parked());
    venta();
    EXPECT_EQ(fila(tx, QStringLiteral("SELECT COUNT(*) FROM TLINEA"))[0].toInt(), 2);
    EXPECT_EQ(Transaction::resumes(), reanudadas + 1);
    espera(30);
    EXPECT_TRUE(tx.parked());
    tx.commit();
    Transaction::setParkAfterMs(antes);
    EXPECT_EQ(stock(), 100 - 1 - 7);
}

// What a savepoint's rollback undid is not run again; a step that takes a number pins the
// transaction until the commit; one undone by a rollback to an earlier savepoint no longer does.
TEST_F(HeldTransactionTest, SavepointsAndNumberStepsDecideWhatIsRunAgain)
{
    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));
    EXPECT_THROW(ConflictRetry::Ejecutar(tx, [&] {
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 1, 10)"));
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));   // duplicate key
    }),
                 DbError);
    EXPECT_EQ(tx.keptCount(), 1);
    ASSERT_TRUE(tx.park());
    tx.commit();
    EXPECT_EQ(lineas(), 1);
    EXPECT_EQ(stock(), 99);

    tx.start();
    ejecuta(tx, QStringLiteral("SAVEPOINT ACEPTAR"));
    ConflictRetry::Ejecutar(tx, [&] { ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = 1")); });
    EXPECT_TRUE(tx.pinned());
    EXPECT_FALSE(tx.park());
    ejecuta(tx, QStringLiteral("ROLLBACK TO SAVEPOINT ACEPTAR"));
    EXPECT_FALSE(tx.pinned());
    EXPECT_TRUE(tx.park());
    tx.rollback();
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT NUMERO FROM TSERIE")).toInt(), 0);
}

// The park undoes the step's work to the point its engine transaction started before ending it; a
// retaining end takes that point with it, so the next park marks its own: either way the parked
// work leaves the row to a sale, comes back on the next step and is applied once at OK.
TEST_F(HeldTransactionTest, ParkAfterARetainingEndStillLeavesTheRowFree)
{
    for (bool retenida : {false, true}) {
        const int antes = stock();
        Transaction tx(db);
        Transaction::Hold hold(tx);
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
        if (retenida)
            tx.commitRetaining();   // the first line is written for good
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 2)"));
        ASSERT_TRUE(tx.park());
        venta();
        EXPECT_EQ(fila(tx, QStringLiteral("SELECT COUNT(*) FROM TLINEA"))[0].toInt(), 2) << retenida;
        ASSERT_TRUE(tx.park());
        venta();
        tx.commit();
        EXPECT_EQ(stock(), antes - 2 - 3) << retenida;
        EXPECT_EQ(lineas(), 2) << retenida;
        otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
        otro.executeSql(QStringLiteral("UPDATE TSTOCK SET UNIDADES = ? WHERE ARTICULO = 1"), {antes});
    }
}

// Another workstation deleted the row a kept update changed: the step is refused with the Spanish
// text, the transaction stays parked with what it kept, and Cancel still writes nothing.
TEST_F(HeldTransactionTest, AKeptWriteThatNoLongerFindsItsRowStopsTheStep)
{
    // A line's edit or removal, plain or reading back what it wrote (RETURNING, which the engine
    // types as a procedure); alone, or run again together with the writes before it (one block).
    // Whether the row is gone or still there, another workstation's change, or none.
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
        for (int antesDeEl : {0, 2}) {
            const QString escritura = QString::fromLatin1(c.sql);
            SCOPED_TRACE(testing::Message() << c.sql << " / " << antesDeEl);
            otro.executeSql(QStringLiteral("INSERT INTO TLINEA VALUES (7, 1, 1)"));
            const int antes = stock();
            Transaction tx(db);
            Transaction::Hold hold(tx);
            tx.start();
            for (int i = 0; i < antesDeEl; ++i)
                ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('?:X') + :CANTIDAD)"), {20 + i, 1});
            ejecuta(tx, escritura);
            ASSERT_TRUE(tx.park());
            if (!c.borrada) {
                tx.commit();
                EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT CANTIDAD FROM TLINEA WHERE CODIGO = 7")).toInt(), 4);
                EXPECT_EQ(lineas(), 1 + antesDeEl);
                EXPECT_EQ(stock(), antes - 3 - 4 * antesDeEl);
                otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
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
            const QString causa = Transaction::lastMismatch();
            EXPECT_TRUE(causa.startsWith(QStringLiteral("kept write %1 ").arg(antesDeEl))) << qPrintable(causa);
            EXPECT_TRUE(causa.contains(QStringLiteral("touched 0 rows, 1 when first run"))) << qPrintable(causa);
            EXPECT_TRUE(causa.contains(escritura)) << qPrintable(causa);
            EXPECT_TRUE(tx.parked());
            tx.rollback();
            EXPECT_EQ(stock(), antes + 1);
            EXPECT_EQ(lineas(), 0);
        }
    }
}

// Another workstation deleted the document a kept line refers to, or added a line to the one a
// kept write removes: the key refuses the write when it runs again, and the step is refused as
// when a count differs (the Spanish text, not the engine's), with nothing written.
TEST_F(HeldTransactionTest, AKeptWriteAForeignKeyNowRefusesStopsTheStep)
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
            Transaction::Hold hold(tx);
            tx.start();
            for (int i = 0; i < antesDeEl; ++i)
                ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 1)"), {30 + i});
            ejecuta(tx, QString::fromLatin1(c.escritura));
            ASSERT_TRUE(tx.park());
            otro.executeSql(QString::fromLatin1(c.otro));
            const QString tras = otro.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM TNOTA) || '/' || "
                                                                 "(SELECT COUNT(*) FROM TLINEANOTA) FROM RDB$DATABASE")).toString();
            try {
                tx.commit();
                FAIL() << "accepted over another workstation's change";
            } catch (const DataSetError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Otro puesto ha cambiado o borrado este documento"))) << qPrintable(e.message());
            }
            const QString causa = Transaction::lastMismatch();
            EXPECT_TRUE(causa.contains(QStringLiteral("refused by key FK_LINEANOTA"))) << qPrintable(causa);
            EXPECT_TRUE(tx.parked());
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
// that returned values (as a dataset's insert reads back what triggers set) run again among the
// others, a rollback to a savepoint between them still undoes what came after it.
TEST_F(HeldTransactionTest, WritesRunAgainTogetherKeepTheirOrderValuesAndSavepoints)
{
    const int antes = stock();
    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    for (int i = 1; i <= 40; ++i)
        ejecuta(tx, i % 4 ? QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('?:X') + :CANTIDAD)")
                          : QStringLiteral("INSERT INTO TLINEA VALUES (:CODIGO, 1, CHAR_LENGTH('RETURNING') - 6 + :CANTIDAD) "
                                           "RETURNING CODIGO, (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1)"),
                {i, i % 3});
    ejecuta(tx, QStringLiteral("UPDATE TLINEA SET CANTIDAD = CANTIDAD + ? WHERE CODIGO BETWEEN ? AND ?"), {10, 1, 5});
    ejecuta(tx, QStringLiteral("SAVEPOINT S1"));
    ejecuta(tx, QStringLiteral("DELETE FROM TLINEA WHERE CODIGO > ?"), {30});
    ejecuta(tx, QStringLiteral("ROLLBACK TO SAVEPOINT S1"));
    ejecuta(tx, QStringLiteral("DELETE FROM TLINEA WHERE CODIGO > ?"), {35});
    // Each line takes 3 + i % 3; lines 1..5 ten more; 36..40 gone.
    int esperado = 0;
    for (int i = 1; i <= 35; ++i)
        esperado += 3 + i % 3 + (i <= 5 ? 10 : 0);
    ASSERT_TRUE(tx.park());
    const quint64 repetidas = Transaction::replayedStatements();
    const Row r = fila(tx, QStringLiteral("SELECT COUNT(*), SUM(CANTIDAD), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
    EXPECT_EQ(Transaction::replayedStatements() - repetidas, 43u);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].toInt(), 35);
    EXPECT_EQ(r[1].toInt(), esperado);
    EXPECT_EQ(r[2].toInt(), antes - esperado);
    ASSERT_TRUE(tx.park());
    tx.commit();
    EXPECT_EQ(lineas(), 35);
    EXPECT_EQ(stock(), antes - esperado);
}

// Reads and next codes change nothing: not kept, and outside a started transaction they share the
// connection's read transaction (no engine transaction starts for them). What may write is kept;
// a read through a procedure that writes cannot be run again, so the transaction keeps its locks.
TEST_F(HeldTransactionTest, WhatMayWriteIsToldByTheStatementAndTheProcedureSource)
{
    struct Case {
        const char *sql;
        bool mayWrite;
    } cases[] = {
        {"SELECT COUNT(*) FROM TLINEA", false},
        {"SELECT U FROM PSTOCK(1)", false},
        {"EXECUTE PROCEDURE PSIGUIENTE", false},
        {"SELECT U FROM PVENDE(1)", true},
        {"UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1", true},
    };
    for (const Case &c : cases) {
        Statement st(db);
        st.prepare(QString::fromLatin1(c.sql));
        EXPECT_EQ(st.mayWrite(), c.mayWrite) << c.sql;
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

    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("EXECUTE PROCEDURE PSIGUIENTE"));
    ejecuta(tx, QStringLiteral("SELECT U FROM PSTOCK(1)"));
    EXPECT_EQ(tx.keptCount(), 0);
    EXPECT_TRUE(tx.park());
    fila(tx, QStringLiteral("SELECT U FROM PVENDE(1)"));
    EXPECT_FALSE(tx.park());
    tx.commit();
    EXPECT_EQ(stock(), 99);
}

// A till in the middle of a sale holds article 2 and waits for article 1, which a document's step
// holds; the step then meets article 2. Waiting, the two would be a deadlock the engine settles
// against one of them; held, the document gives way: the till sells, the document's line goes in
// after it, and each stock row is written once by each.
TEST_F(HeldTransactionTest, ADocumentStepGivesWayToATillInsteadOfDeadlockingWithIt)
{
    otro.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (2, 100)"));
    Transaction tx(db);
    Transaction::Hold hold(tx);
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
// sale; each is applied once.
TEST_F(HeldTransactionTest, AStepWhoseKeptLinesMeetATillsRowRunsThemAgainAfterIt)
{
    Transaction tx(db);
    Transaction::Hold hold(tx);
    tx.start();
    for (int i = 1; i <= 3; ++i)
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 2) RETURNING CODIGO"), {i});
    ASSERT_TRUE(tx.park());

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
TEST_F(HeldTransactionTest, ALockWaitEndsInAConflictThatNamesTheDocument)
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
TEST_F(HeldTransactionTest, AStepWaitsItsTurnForASharedRowATillHoldsAndEndsWithoutAnError)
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
    const int limite = Transaction::waitBoundMs();
    ConflictRetry::Opciones corto = antes;   // a posting step's budget, far below the till's hold
    corto.intentos = 3;
    corto.maximoMs = 200;
    ConflictRetry::setOpcionesPorDefecto(corto);
    QList<bool> avisos;
    Transaction::setWaitNotice([&](bool on) { avisos << on; });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        avisos.clear();
        Transaction::setWaitBoundMs(c.soltarTrasMs < 0 ? 600 : 20000);
        const int articulo = c.moverLinea ? 2 : 1;
        const int antes1 = stock();
        const int antes2 = otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2")).toInt();
        Transaction tx(db);
        Transaction::Hold hold(tx);
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA (CODIGO, ARTICULO, CANTIDAD) VALUES (?, ?, ?)"), {1, 1, 3});
        if (c.moverLinea)
            ejecuta(tx, QStringLiteral("UPDATE TLINEA SET ARTICULO = ? WHERE CODIGO = ? AND ARTICULO IS NOT DISTINCT FROM ?"),
                    {2, 1, 1});
        ASSERT_TRUE(tx.park());

        // A till in its sale holds the row.
        Transaction caja(otro);
        caja.start();
        Statement venta(otro, &caja);
        venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = ?"));
        venta.setParam(0, articulo);
        venta.execute();
        std::atomic<bool> cobrada{false};
        const quint64 reanudaciones = Transaction::resumes();
        const Transaction::HeldTimes previas = Transaction::heldTimes();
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
            EXPECT_TRUE(tx.parked()) << "nothing of the step stays";
            caja.commit();
            r = fila(tx, QStringLiteral("SELECT (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1), "
                                        "(SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2) FROM RDB$DATABASE"));
        } else {
            cobro.join();
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(cobrada) << "the step took the row only after the till's commit";
            // The replay met the till's row and gave way (each try a replay that ended) before the
            // one that went through.
            EXPECT_GT(Transaction::heldTimes().failedResumes, previas.failedResumes);
            EXPECT_EQ(Transaction::resumes() - reanudaciones,
                      Transaction::heldTimes().failedResumes - previas.failedResumes + 1);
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
    Transaction::setWaitNotice({});
    Transaction::setWaitBoundMs(limite);
    ConflictRetry::setOpcionesPorDefecto(antes);
}

} // namespace
