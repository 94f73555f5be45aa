// Audit rows in TLOG: values cut to their columns, quotes kept, written inside the caller's
// transaction; a failed audit insert never stops the operation, is logged and reported.
#include "TemplateDb.h"
#include "core/TUtilFicheros.h"
#include "data/DbContext.h"
#include "data/TAuditLog.h"
#include "platform/db/Connection.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/TransactionGuard.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test gets a TAuditLog bound to a fresh DbContext over the fixture database, with user ANA
// and a warning callback that collects every message in avisos, so tests can check both the stored
// user and whether a failure was reported.
class AuditLog : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        ctx = std::make_unique<DbContext>(db);
        log = std::make_unique<TAuditLog>(ctx.get());
        log->setUsuario(QStringLiteral("ANA"));
        log->setAviso([this](const QString &m) { avisos << m; });
    }
    // The log and then the context are released before the base fixture tears down, because the
    // log holds a raw pointer to the context and the context wraps the fixture's db.
    void TearDown() override
    {
        log.reset();
        ctx.reset();
        FiscalDbTest::TearDown();
    }

    // Reads the first TLOG row whose DOCUMENTO matches. The columns come in a fixed order, so
    // index 1 is C_DOCUMENTO and index 13 is FECHADOCUMENTO. When no row exists it returns an
    // empty Row, which callers test with isEmpty.
    Row filaLog(const QString &documento)
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT DOCUMENTO, C_DOCUMENTO, C_CTEPROV, C_TEMPORADA, C_AGENTE, C_ARTICULO, "
                                  "DESCRIPCION, C_COLOR, CANTIDAD, PRECIO, DESCUENTO, USUARIOQV, FECHAHORA, "
                                  "FECHADOCUMENTO FROM TLOG WHERE DOCUMENTO = ?"));
        st.setParam(0, documento);
        st.execute();
        Row r;
        if (!st.fetch(r))
            r.clear();
        st.close();
        return r;
    }

    int filasLog() { return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLOG")).toInt(); }

    std::unique_ptr<DbContext> ctx;
    std::unique_ptr<TAuditLog> log;
    QStringList avisos;
};

// The values are cut to their columns: the 23-character article "ARTICULO-DE-25-CARACTER" is
// stored as its first 20 characters, and 300 'x' characters become 254. The apostrophe in "12/O'B"
// survives unchanged. The numeric arguments after the date land in C_COLOR, CANTIDAD, PRECIO and
// DESCUENTO in that order.
TEST_F(AuditLog, LineRowIsWrittenWithItsValuesCut)
{
    const QDateTime fecha(QDate(2024, 3, 5), QTime(10, 0));
    EXPECT_TRUE(log->InsertaLog(QStringLiteral("DETALLE ALBARAN VENTA"), QStringLiteral("12/O'B"), 3, 1, 2, fecha,
                                QStringLiteral("ARTICULO-DE-25-CARACTER"), QString(300, QLatin1Char('x')), 4, 2.5,
                                19.95, 10));
    const Row r = filaLog(QStringLiteral("DETALLE ALBARAN VENTA"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r[1].toString(), QStringLiteral("12/O'B"));
    EXPECT_EQ(r[2].toInt(), 3);
    EXPECT_EQ(r[3].toInt(), 1);
    EXPECT_EQ(r[4].toInt(), 2);
    EXPECT_EQ(r[5].toString(), QStringLiteral("ARTICULO-DE-25-CARAC"));
    EXPECT_EQ(r[6].toString().size(), 254);
    EXPECT_EQ(r[7].toInt(), 4);
    EXPECT_DOUBLE_EQ(r[8].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r[9].toDouble(), 19.95);
    EXPECT_DOUBLE_EQ(r[10].toDouble(), 10);
    EXPECT_EQ(r[11].toString(), QStringLiteral("ANA"));
    // FECHAHORA is the moment of writing, so it is checked only to within a minute of now, while
    // FECHADOCUMENTO must equal the date passed in.
    EXPECT_LE(qAbs(r[12].toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(r[13].toDateTime(), fecha);
    EXPECT_TRUE(avisos.isEmpty());
}

// A login entry passes zero for every numeric field and an empty article. The row must still be
// written, with those columns stored as zero and the article as an empty string.
TEST_F(AuditLog, LoginRowHasZerosAndNoArticle)
{
    EXPECT_TRUE(log->InsertaLog(QStringLiteral("Acceso Usuario"), QStringLiteral("ANA"), 0, 0, 0,
                                QDateTime::currentDateTime(), QString(), QStringLiteral("EMPRESA - 2024"), 0, 0, 0, 0));
    const Row r = filaLog(QStringLiteral("Acceso Usuario"));
    ASSERT_FALSE(r.isEmpty());
    for (int i : {2, 3, 4, 7, 8, 9, 10})
        EXPECT_EQ(r[i].toDouble(), 0) << i;
    EXPECT_EQ(r[5].toString(), QString());
    EXPECT_EQ(r[6].toString(), QStringLiteral("EMPRESA - 2024"));
}

// The audit insert has no transaction of its own. The first guard is destroyed without commit,
// which takes the TLOG row away with it; only the second, committed guard leaves a row.
TEST_F(AuditLog, RowBelongsToTheCallersTransaction)
{
    {
        TransactionGuard g(ctx->DBFArvelo());
        log->InsertaLog(QStringLiteral("FACTURA COMPLETA"), QStringLiteral("1/A"), 1, 0, 0, QDateTime(), QString(),
                        QString(), 0, 0, 100, 0);
        // the deletion fails: the guard rolls back both
    }
    EXPECT_EQ(filasLog(), 0);
    {
        TransactionGuard g(ctx->DBFArvelo());
        log->InsertaLog(QStringLiteral("FACTURA COMPLETA"), QStringLiteral("1/A"), 1, 0, 0, QDateTime(), QString(),
                        QString(), 0, 0, 100, 0);
        g.commit();
    }
    EXPECT_EQ(filasLog(), 1);
}

// The old database has TLINEA but no TLOG, so the audit insert fails inside a live transaction.
// The delete that follows must still commit, which proves the failure did not end or poison the
// caller's transaction.
TEST_F(AuditLog, MissingTableDoesNotStopTheOperationButIsLoggedAndReported)
{
    // XDG_DATA_HOME is redirected to the test folder before TUtilFicheros::RutaLog is read below,
    // so the log file checked is one this test owns.
    qputenv("XDG_DATA_HOME", path(QStringLiteral("datos")).toUtf8());
    const QString viejo = path(QStringLiteral("VIEJO.FDB"));
    Connection::createDatabase(viejo, QStringLiteral("SYSDBA"), QString());
    Connection antigua;
    antigua.setDatabase(viejo);
    antigua.connect();
    antigua.executeSql(QStringLiteral("CREATE TABLE TLINEA (CODIGO INTEGER)"));
    antigua.executeSql(QStringLiteral("INSERT INTO TLINEA VALUES (1)"));
    DbContext ctxAntigua(antigua);
    TAuditLog logAntiguo(&ctxAntigua);
    logAntiguo.setAviso([this](const QString &m) { avisos << m; });

    TransactionGuard g(ctxAntigua.DBFArvelo());
    EXPECT_FALSE(logAntiguo.InsertaLog(QStringLiteral("DETALLE ALBARAN COMPRA"), QStringLiteral("7"), 0, 0, 0,
                                       QDateTime(), QStringLiteral("A1"), QStringLiteral("LINEA"), 0, 1, 2, 0));
    antigua.executeSql(QStringLiteral("DELETE FROM TLINEA WHERE CODIGO = 1"));
    g.commit();
    EXPECT_EQ(antigua.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA")).toInt(), 0);

    // A failed insert raises exactly one warning naming TLOG and sets UltimoError. It also appends
    // a line to the log file holding the SQL with its values spelled out. The null QDateTime
    // appears there as NULL and the strings appear in single quotes.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.first().contains(QStringLiteral("TLOG"))) << avisos.first().toStdString();
    EXPECT_FALSE(logAntiguo.UltimoError().isEmpty());
    QFile f(TUtilFicheros::RutaLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QString ultima = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n')).last();
    EXPECT_TRUE(ultima.contains(QStringLiteral(" :: INSERT INTO TLOG (FECHAHORA,USUARIOQV")));
    EXPECT_TRUE(ultima.contains(QStringLiteral("'DETALLE ALBARAN COMPRA', '7', 0, 0, 0, NULL, 'A1', 'LINEA', 0, 1, 2, 0)")))
        << ultima.toStdString();
    qunsetenv("XDG_DATA_HOME");
}

// InsertaLogCDS writes nothing to the database. It appends a row to the in-memory CDSLog, taking
// LINEA from the public linea field, EVENTO from the argument and a non-null FECHA. Two calls give
// two rows, with the first call's row first.
TEST_F(AuditLog, EventListKeepsItsRows)
{
    log->linea = 4;
    log->InsertaLogCDS(QStringLiteral("Apertura"));
    log->InsertaLogCDS(QStringLiteral("Cierre"));
    MemDataSet &l = log->CDSLog();
    ASSERT_EQ(l.recordCount(), 2);
    l.first();
    EXPECT_EQ(l[QStringLiteral("LINEA")].asInteger(), 4);
    EXPECT_EQ(l[QStringLiteral("EVENTO")].asString(), QStringLiteral("Apertura"));
    EXPECT_FALSE(l[QStringLiteral("FECHA")].isNull());
}

} // namespace
