// Held documents through a server started by the test ("host/port:path"), as the shops run them.
// Skipped where no server program can be started.
#include "EsperaMotor.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

class DocumentoRetenidoServidorTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << qPrintable(server.reason());
        password = server.password();
        database = server.database(path(QStringLiteral("server.fdb")));
        // A server just started may still be opening its security database.
        // Retried until it answers; the bound is for a server that never will, however busy the machine.
        for (const QDeadlineTimer fin(120000);;) {
            try {
                Connection::createDatabase(database, QStringLiteral("SYSDBA"), password);
                return;
            } catch (const DbError &e) {
                if (fin.hasExpired())
                    FAIL() << qPrintable(e.message());
                QThread::msleep(250);
            }
        }
    }

    qvtest::FirebirdServer server;
    QString password;
    QString database;
};

// Through a server, as the shops run: a window's step whose kept lines meet a till's stock row gives
// way and runs them again on the same prepared block once the till has committed, every try
// reading afresh whether the block wrote what it wrote the first time.
TEST_F(DocumentoRetenidoServidorTest, AHeldStepRunsItsKeptLinesAgainAfterATillThroughTheServer)
{
    Connection db(database, QStringLiteral("SYSDBA"), password);
    db.connect();
    auto ddl = [&](const char *sql) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    };
    ddl("CREATE TABLE TSTOCK (ARTICULO INTEGER NOT NULL PRIMARY KEY, UNIDADES INTEGER)");
    ddl("CREATE TABLE TLINEA (CODIGO INTEGER NOT NULL PRIMARY KEY, ARTICULO INTEGER, CANTIDAD INTEGER)");
    ddl("CREATE TRIGGER TRLINEA FOR TLINEA AFTER INSERT AS BEGIN "
        "UPDATE TSTOCK SET UNIDADES = UNIDADES - NEW.CANTIDAD WHERE ARTICULO = NEW.ARTICULO; END");
    db.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (1, 100)"));
    Connection otro(database, QStringLiteral("SYSDBA"), password);
    otro.connect();

    // Several rounds: the till takes the row at a different moment of the window's tries each time.
    const qint64 adjunto = qvtest::adjuntoDe(db);
    qvtest::MiraMotor mira(database, QStringLiteral("SYSDBA"), password);
    for (int ronda = 0; ronda < 5; ++ronda) {
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        for (int i = 1; i <= 3; ++i) {
            Statement linea(db, &tx);
            linea.prepare(QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 2) RETURNING CODIGO"));
            linea.declare(Writes::Repeatable);
            linea.setParam(0, ronda * 10 + i);
            linea.execute();
        }
        ASSERT_TRUE(retenido.suelta());
        const quint64 fallidas = DocumentoRetenido::cifras().retomasFallidas;
        const qint64 vistos = mira.encuentros(adjunto);

        Transaction caja(otro, Transaction::Isolation::ReadCommittedNoWait);
        caja.start();
        Statement venta(otro, &caja);
        venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
        venta.execute();
        // The till commits once the window's step has met its row one time more than in the round
        // before: a later try of the step each round, never a moment of the clock.
        std::atomic<bool> cobrada{false}, pasoAcabado{false};
        std::thread cobro([&] {
            qvtest::MiraMotor(database, QStringLiteral("SYSDBA"), password)
                .esperaEncuentros(adjunto, vistos + ronda, [&] { return pasoAcabado.load(); });
            caja.commit();
            cobrada = true;
        });
        Row r;
        try {
            Statement st(db, &tx);
            st.prepare(QStringLiteral("SELECT COUNT(*) FROM TLINEA WHERE CODIGO > ?"));
            st.setParam(0, ronda * 10);
            st.execute();
            ASSERT_TRUE(st.fetch(r));
            st.close();
        } catch (const std::exception &e) {
            pasoAcabado = true;
            cobro.join();
            FAIL() << e.what() << " / " << qPrintable(DocumentoRetenido::ultimoDesajuste());
        }
        pasoAcabado = true;
        cobro.join();
        EXPECT_TRUE(cobrada);
        EXPECT_GT(DocumentoRetenido::cifras().retomasFallidas, fallidas) << "the step met the till's row";
        EXPECT_EQ(r.value(0).toInt(), 3);
        tx.commit();
    }
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK")).toInt(), 100 - 5 * (1 + 6));
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(), 15);
}

} // namespace
