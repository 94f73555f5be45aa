// A ticket's series and a ticket line's article are checked by triggers instead of declared keys,
// so a till's header and lines never wait for another till that holds its series row (the next
// number) or its article row (the stock total) until it commits. The triggers keep what the keys
// did: an unknown series or article is refused with the user's text, a renamed series or article
// takes its tickets and lines along, one that still has them is not deleted.
// Each case runs on a new database, on one upgraded from the schema with the keys, and on that
// schema itself (the reference: same outcome, same text; only the waits differ, and the stock of a
// renamed article, which the keys' cascade took twice).
#include "DosPuestos.h"
#include "TemplateDb.h"
#include "data/SchemaBuilder.h"
#include "data/TPostErrorHandlers.h"
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "support/FirebirdServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

enum class Esquema { ConClaves, Actualizado, Nuevo };

const char *nombre(Esquema e)
{
    switch (e) {
    case Esquema::ConClaves:
        return "con claves";
    case Esquema::Actualizado:
        return "actualizado";
    case Esquema::Nuevo:
        return "nuevo";
    }
    return "";
}

// The schema as it was before the triggers: the two keys declared.
const char *const kConClaves[] = {
    "DROP TRIGGER TRSERIETICKETEXISTE",
    "DROP TRIGGER TRARTICULOLINEATICKETEXISTE",
    "DROP TRIGGER TRSERIETICKETS",
    "DROP TRIGGER TRARTICULOLINEASTICKET",
    "DROP EXCEPTION ECLAVEAJENA",
    "ALTER TABLE TDETALLETICKET ADD CONSTRAINT INTEG_138 FOREIGN KEY (C_ARTICULO) REFERENCES TARTICULO (CODIGO) ON UPDATE CASCADE",
    "ALTER TABLE TTICKET ADD CONSTRAINT INTEG_178 FOREIGN KEY (C_SERIE) REFERENCES TSERIE (CODIGO) ON UPDATE CASCADE",
    "DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.36.01'",
    // The later script that changes the rename trigger runs again after this one, as in an upgrade.
    "DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.43.01'",
};

// A series B with one numbered ticket, whose line of article REF took 2 units of its stock row.
const char *const kDatos[] = {
    "INSERT INTO TSERIE (CODIGO, DESCRIPCION) VALUES ('B', 'SERIE B')",
    "INSERT INTO TSERIE (CODIGO, DESCRIPCION) VALUES ('V', 'SERIE SIN TICKETS')",
    "INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('REF', 'CAMISA')",
    "INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('LIBRE', 'SIN VENTAS')",
    "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (7, 'AZUL')",
    "EXECUTE PROCEDURE PINCREMENTARSTOCK 'REF', 1, 7, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
    "INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (9000, 'B', 0)",
    "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
    "VALUES (9000, 9000, 'REF', 1, 7, 2, 10)",
    "UPDATE TTICKET SET NUMEROTICKET = 1 WHERE CODIGO = 9000",
    // A ticket being scanned: its lines touch no stock row until it is charged.
    "INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (9001, 'A', 0)",
};

class ReferenciasTicket : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        servidor = new qvtest::FirebirdServer;
        if (!servidor->start())
            return;
        tmp = new QTemporaryDir;
        try {
            preparaBases();
        } catch (const std::exception &e) {
            fallo = QString::fromUtf8(e.what());
        }
    }
    static void preparaBases()
    {
        const QString plantilla = qvtest::fiscalTemplate();
        for (const Esquema e : {Esquema::ConClaves, Esquema::Actualizado, Esquema::Nuevo}) {
            const QString fichero = QStringLiteral("%1.FDB").arg(int(e));
            rutas[int(e)] = servidor->database(qvtest::copyTemplate(plantilla, tmp->filePath(fichero)));
            Connection c(rutas[int(e)], servidor->user(), servidor->password());
            c.connect();
            if (e != Esquema::Nuevo)
                for (const char *s : kConClaves)
                    c.executeSql(QString::fromLatin1(s));
            if (e == Esquema::Actualizado) {
                SchemaBuilder b;
                aplicadas = b.applyPendingUpgrades(c);
                informe = b.failureReport();
            }
            for (const char *s : kDatos)
                c.executeSql(QString::fromLatin1(s));
            c.disconnect();
        }
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        delete servidor;
        tmp = nullptr;
        servidor = nullptr;
    }
    void SetUp() override
    {
        if (!servidor->reason().isEmpty())
            GTEST_SKIP() << qPrintable(servidor->reason());
        ASSERT_TRUE(fallo.isEmpty()) << qPrintable(fallo);
    }

    static std::unique_ptr<Connection> conecta(Esquema e)
    {
        auto c = std::make_unique<Connection>(rutas[int(e)], servidor->user(), servidor->password());
        c->connect();
        return c;
    }

    static qvtest::FirebirdServer *servidor;
    static QTemporaryDir *tmp;
    static QString rutas[3];
    static QStringList aplicadas;
    static QString informe;
    static QString fallo;
};

qvtest::FirebirdServer *ReferenciasTicket::servidor = nullptr;
QTemporaryDir *ReferenciasTicket::tmp = nullptr;
QString ReferenciasTicket::rutas[3];
QStringList ReferenciasTicket::aplicadas;
QString ReferenciasTicket::informe;
QString ReferenciasTicket::fallo;

TEST_F(ReferenciasTicket, TheUpgradeReplacesTheKeysAndBothPathsGiveTheSameCatalogue)
{
    EXPECT_EQ(aplicadas, (QStringList{QStringLiteral("V 1.36.01"), QStringLiteral("V 1.43.01")}));
    EXPECT_TRUE(informe.isEmpty()) << qPrintable(informe);
    for (const Esquema e : {Esquema::Actualizado, Esquema::Nuevo}) {
        SCOPED_TRACE(nombre(e));
        auto c = conecta(e);
        EXPECT_EQ(c->selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                                "WHERE RDB$CONSTRAINT_NAME IN ('INTEG_138', 'INTEG_178')")).toInt(), 0);
        EXPECT_EQ(c->selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 0 AND "
                                                "RDB$TRIGGER_NAME IN ('TRSERIETICKETEXISTE', 'TRARTICULOLINEATICKETEXISTE', "
                                                "'TRSERIETICKETS', 'TRARTICULOLINEASTICKET')")).toInt(), 4);
        // The other keys of both columns' tables stay declared.
        EXPECT_EQ(c->selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME IN "
                                                "('INTEG_173', 'INTEG_171', 'INTEG_101', 'INTEG_54')")).toInt(), 4);
    }
}

// Another attachment holds the series row and the article row as a charging till does, until this
// one has posted a header of that series and a line of that article (or at most a few seconds, far
// less than this one would wait for a row). The keys made the post wait for the other's end.
TEST_F(ReferenciasTicket, HeaderAndLineDoNotWaitForAnotherTillsSeriesOrArticleRow)
{
    const int esperaAntes = Transaction::lockTimeout();
    Transaction::setLockTimeout(60);
    for (const Esquema e : {Esquema::ConClaves, Esquema::Actualizado, Esquema::Nuevo}) {
        SCOPED_TRACE(nombre(e));
        auto esta = conecta(e);
        auto otra = conecta(e);
        for (const char *sql : {"INSERT INTO TTICKET (CODIGO, C_SERIE) VALUES (9100, 'B')",
                                "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA) "
                                "VALUES (9100, 9001, 'REF', 1, 7, 1)"}) {
            SCOPED_TRACE(sql);
            Transaction cobrando(*otra);
            cobrando.start();
            // The series row locked, then numbered; a charged line's stock moved (and with it the total).
            for (const char *h : {"UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'B'",
                                  "UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET + 1 WHERE CODIGO = 'B'",
                                  "EXECUTE PROCEDURE PSTOCKLINEATICKET 'REF', 1, 7, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"})
                qvtest::ejecutaEn(*otra, cobrando, QString::fromLatin1(h));

            std::mutex m;
            std::condition_variable cv;
            bool hecho = false;
            std::atomic<bool> otraAbierta{true};
            std::thread fin([&] {
                std::unique_lock<std::mutex> l(m);
                cv.wait_for(l, std::chrono::seconds(5), [&] { return hecho; });
                otraAbierta = false;
                cobrando.rollback();
            });
            Transaction venta(*esta);
            venta.start();
            const QString error = qvtest::errorDe([&] { qvtest::ejecutaEn(*esta, venta, QString::fromLatin1(sql)); });
            const bool sinEsperar = otraAbierta;
            {
                std::lock_guard<std::mutex> l(m);
                hecho = true;
            }
            cv.notify_one();
            fin.join();
            venta.rollback();
            EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
            EXPECT_EQ(sinEsperar, e != Esquema::ConClaves);
        }
    }
    Transaction::setLockTimeout(esperaAntes);
}

struct Caso {
    const char *nombre;
    const char *sql;
    const char *texto;        // what the user is told; empty: it runs
    bool desdeTabla = false;  // the delete of `sql`'s row made through a table, as a list's delete does
};

const Caso kCasos[] = {
    {"serie desconocida", "INSERT INTO TTICKET (CODIGO, C_SERIE) VALUES (9200, 'Z')", "La serie no es correcta"},
    {"ticket que pasa a una serie desconocida", "UPDATE TTICKET SET C_SERIE = 'Z' WHERE CODIGO = 9000",
     "La serie no es correcta"},
    {"ticket sin serie", "INSERT INTO TTICKET (CODIGO) VALUES (9200)", ""},
    {"artículo desconocido", "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO) VALUES (9200, 9000, 'NADA')",
     "El código del artículo no es correcto"},
    {"línea que pasa a un artículo desconocido", "UPDATE TDETALLETICKET SET C_ARTICULO = 'NADA' WHERE CODIGO = 9000",
     "El código del artículo no es correcto"},
    {"línea sin artículo", "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, DESCRIPCION) VALUES (9200, 9000, 'VARIOS')", ""},
    {"serie con tickets borrada", "DELETE FROM TSERIE WHERE CODIGO = 'B'", "La serie no es correcta"},
    {"artículo con líneas borrado", "DELETE FROM TARTICULO WHERE CODIGO = 'REF'", "El código del artículo no es correcto"},
    {"artículo con líneas borrado desde su lista", "TARTICULO CODIGO REF",
     "El registro no puede ser modificado o borrado ya que esta relacionado con otros datos", true},
    {"serie sin tickets borrada", "DELETE FROM TSERIE WHERE CODIGO = 'V'", ""},
    {"artículo sin líneas borrado", "DELETE FROM TARTICULO WHERE CODIGO = 'LIBRE'", ""},
};

TEST_F(ReferenciasTicket, RefusalsTellTheUserWhatTheKeysToldAndChangeNothing)
{
    for (const Esquema e : {Esquema::ConClaves, Esquema::Actualizado, Esquema::Nuevo}) {
        auto c = conecta(e);
        for (const Caso &k : kCasos) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(nombre(e)), QString::fromUtf8(k.nombre)).toStdString());
            Transaction tx(*c);
            tx.start();
            QString texto;
            if (k.desdeTabla) {
                const QStringList partes = QString::fromLatin1(k.sql).split(QLatin1Char(' '));
                Table t(*c);
                t.setTransaction(&tx);
                t.setTableName(partes[0]);
                t.onDeleteError = TPostErrorHandlers::TGeneralDeleteError;
                t.open();
                ASSERT_TRUE(t.locate(partes[1], partes[2]));
                texto = qvtest::textoDe([&] { t.deleteRecord(); });
            } else {
                texto = qvtest::textoDe([&] { qvtest::ejecutaEn(*c, tx, QString::fromUtf8(k.sql)); });
            }
            EXPECT_EQ(texto, QString::fromUtf8(k.texto));
            tx.rollback();
        }
        EXPECT_EQ(c->selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_ARTICULO = 'REF'")).toInt(), 1);
        EXPECT_EQ(c->selectValue(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE C_SERIE = 'B'")).toInt(), 1);
    }
}

// A series and an article renamed take their ticket and line along, as the keys' cascade did. The
// stock row moves to the new code with the sale already taken from it: the line that follows the
// article takes nothing again (the keys' cascade took it twice, as if the line had changed article).
TEST_F(ReferenciasTicket, ARenameMovesTicketsAndLinesAndKeepsTheStock)
{
    const QString estado = QStringLiteral(
        "SELECT (SELECT LIST(C_SERIE) FROM TTICKET WHERE CODIGO = 9000) || ' ' "
        "|| (SELECT LIST(C_ARTICULO) FROM TDETALLETICKET WHERE CODIGO = 9000) || ' ' "
        "|| (SELECT LIST(C_ARTICULO || ':' || CAST(TA AS INTEGER)) FROM TARTICULOALMACEN WHERE C_ARTICULO IN ('REF', 'NUEVA')) "
        "|| ' ' || (SELECT LIST(CODIGO || ':' || CAST(STOCKTOTAL AS INTEGER)) FROM TARTICULO WHERE CODIGO IN ('REF', 'NUEVA')) "
        "FROM RDB$DATABASE");
    for (const Esquema e : {Esquema::ConClaves, Esquema::Actualizado, Esquema::Nuevo}) {
        SCOPED_TRACE(nombre(e));
        auto c = conecta(e);
        Transaction tx(*c);
        tx.start();
        qvtest::ejecutaEn(*c, tx, QStringLiteral("UPDATE TSERIE SET CODIGO = 'D' WHERE CODIGO = 'B'"));
        qvtest::ejecutaEn(*c, tx, QStringLiteral("UPDATE TARTICULO SET CODIGO = 'NUEVA' WHERE CODIGO = 'REF'"));
        Statement st(*c, &tx);
        st.prepare(estado);
        st.execute();
        Row fila;
        ASSERT_TRUE(st.fetch(fila));
        const std::string ahora = fila.value(0).toString().toStdString();
        st.close();
        tx.rollback();
        // 10 units, 2 of them sold on the numbered ticket.
        if (e == Esquema::ConClaves)
            EXPECT_EQ(ahora.substr(0, 8), "D NUEVA ");
        else
            EXPECT_EQ(ahora, "D NUEVA NUEVA:8 NUEVA:8");
    }
}

} // namespace
