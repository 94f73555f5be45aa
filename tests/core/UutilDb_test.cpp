// Refreshing queries over an embedded database when another workstation changed the rows.
#include "core/TUtilDatos.h"
#include "core/Uutil.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ScriptRunner.h"
#include "support/TempDir.h"

namespace {

class RefrescoTest : public qvtest::TempDirTest
{
protected:
    Connection db;
    void SetUp() override
    {
        const QString file = path(QStringLiteral("r.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString());
        db.setDatabase(file);
        db.connect();
        ScriptRunner(db).run(QStringLiteral(
            "CREATE TABLE TCLIENTE (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40));\n"
            "INSERT INTO TCLIENTE VALUES (1, 'Ana');\nINSERT INTO TCLIENTE VALUES (2, 'Bea');\n"
            "INSERT INTO TCLIENTE VALUES (3, 'Carmen');\nINSERT INTO TCLIENTE VALUES (4, 'Dolores');\nCOMMIT WORK;\n"));
    }
    std::unique_ptr<Query> consulta(const QString &campos)
    {
        auto q = std::make_unique<Query>(db);
        q->setSqlText(QStringLiteral("SELECT %1 FROM TCLIENTE ORDER BY NOMBRE").arg(campos));
        q->open();
        return q;
    }
};

} // namespace

// Both refresh routines keep the user on the row, and fall back to the first row without an error
// when another workstation deleted it.
TEST_F(RefrescoTest, RefreshKeepsTheRowOrStartsAtTheFirstOneWhenItWasDeleted)
{
    const struct
    {
        const char *name;
        QString campos;
        std::function<void(DataSet &)> refresca;
    } cases[] = {
        {"RefrescaTabla", QStringLiteral("CODIGO, NOMBRE"), [](DataSet &d) { RefrescaTabla(d); }},
        {"RefrescaQuery by CODIGO", QStringLiteral("CODIGO, NOMBRE"), [](DataSet &d) { TUtilDatos::RefrescaQuery(d); }},
        {"RefrescaQuery by bookmark", QStringLiteral("NOMBRE"), [](DataSet &d) { TUtilDatos::RefrescaQuery(d); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.executeSql(QStringLiteral("DELETE FROM TCLIENTE WHERE CODIGO > 4"));
        db.executeSql(QStringLiteral("UPDATE OR INSERT INTO TCLIENTE (CODIGO, NOMBRE) VALUES (3, 'Carmen')"));
        auto q = consulta(c.campos);
        ASSERT_TRUE(q->locate(QStringLiteral("NOMBRE"), QStringLiteral("Carmen")));
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE VALUES (5, 'Aurora')"));  // lands before her
        c.refresca(*q);
        EXPECT_EQ((*q)[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Carmen"));
        EXPECT_EQ(q->recNo(), 4);

        db.executeSql(QStringLiteral("DELETE FROM TCLIENTE WHERE CODIGO = 3"));
        EXPECT_NO_THROW(c.refresca(*q));
        EXPECT_EQ(q->recNo(), 1);
        EXPECT_EQ((*q)[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Ana"));
        EXPECT_FALSE(q->controlsDisabled());
    }
}
