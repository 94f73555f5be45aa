#pragma once

// The fixture of the held-document tests: an embedded database of the test's own (a stock row every
// sale writes, lines whose trigger writes it, a series, procedures that read and write) with a second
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

// Waiting for the engine, never for the clock: returns once a statement of attachment `adjunto`
// whose text contains `texto` is running in the engine (one waiting for a row another transaction
// holds stays running), or once `basta()` says the wait is over another way. Looks through an
// attachment of its own, with a new read-only transaction each time (the monitoring tables are a
// snapshot per transaction).
inline void esperaSentenciaEnCurso(const QString &base, qint64 adjunto, const QString &texto,
                                   const std::function<bool()> &basta)
{
    Connection mira(base, QStringLiteral("SYSDBA"), QString());
    mira.connect();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? "
                                       "AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING ?");
    while (!basta()) {
        Transaction t(mira, Transaction::Isolation::ReadOnly);
        t.start();
        const int enCurso = Statement::allRows(mira, &t, sql, {adjunto, texto}).value(0).value(0).toInt();
        t.commit();
        if (enCurso > 0)
            break;
        std::this_thread::yield();
    }
    mira.disconnect();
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

} // namespace
