// Which columns a table's own BEFORE UPDATE triggers set from other rows, read from the catalogue:
// what a held document compares when it runs a dataset's update again.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TriggerColumns.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

QSet<QString> columnas(std::initializer_list<const char *> nombres)
{
    QSet<QString> s;
    for (const char *n : nombres)
        s.insert(QString::fromLatin1(n));
    return s;
}

// Assignments as a trigger's body writes them; a comparison, a comment, a string or an INSERT's
// column list names a column without setting it.
class TriggerColumnsTest : public qvtest::TempDirTest
{
};

TEST_F(TriggerColumnsTest, AssignmentsAreToldFromComparisonsCommentsAndInserts)
{
    const struct {
        const char *cuerpo;
        QSet<QString> asignadas;
    } casos[] = {
        {"AS BEGIN NEW.A = 1; IF (NEW.B = 2) THEN NEW.C = 3; ELSE NEW.D = 4; END", columnas({"A", "C", "D"})},
        {"AS BEGIN IF (NEW.X IS NULL OR NEW.Y = 0) THEN EXIT; END", columnas({})},
        {"AS BEGIN -- NEW.A = 1;\n /* NEW.B = 2; */ X = 'NEW.C = 3'; END", columnas({})},
        {"AS BEGIN SELECT IVA, RECARGO FROM TIVA WHERE CODIGO = NEW.C_IVA INTO NEW.IVA, :NEW.RECARGO; END",
         columnas({"IVA", "RECARGO"})},
        {"AS BEGIN INSERT INTO T (A, B) VALUES (NEW.A, NEW.B); END", columnas({})},
        {"AS BEGIN FOR SELECT A FROM T INTO :V DO NEW.TOTAL = NEW.TOTAL + V; END", columnas({"TOTAL"})},
        {"AS BEGIN EXECUTE PROCEDURE P NEW.A RETURNING_VALUES NEW.B, :X; END", columnas({"B"})},
        {"as begin new.precio = 1; end", columnas({"PRECIO"})},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cuerpo);
        EXPECT_EQ(TriggerColumns::Assigned(QString::fromLatin1(c.cuerpo)), c.asignadas);
    }
}

// Only BEFORE triggers that fire on update count, and only those that read more than their row.
TEST_F(TriggerColumnsTest, OnlyBeforeUpdateTriggersThatReadOtherRowsCount)
{
    const QString file = path(QStringLiteral("disparadores.fdb"));
    Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
    Connection db;
    db.setDatabase(file);
    db.connect();
    for (const char *sql : {
             "CREATE TABLE TTIPO (CODIGO INTEGER NOT NULL PRIMARY KEY, TIPO DOUBLE PRECISION)",
             "CREATE TABLE TL (CODIGO INTEGER NOT NULL PRIMARY KEY, C_TIPO INTEGER, TIPO DOUBLE PRECISION, "
             "A INTEGER, B INTEGER, C INTEGER, D INTEGER, E INTEGER)",
             "CREATE TRIGGER T1 FOR TL BEFORE INSERT OR UPDATE AS BEGIN "
             "SELECT TIPO FROM TTIPO WHERE CODIGO = NEW.C_TIPO INTO NEW.TIPO; END",
             "CREATE TRIGGER T2 FOR TL BEFORE INSERT AS BEGIN "
             "SELECT TIPO FROM TTIPO WHERE CODIGO = NEW.C_TIPO INTO NEW.A; END",
             "CREATE TRIGGER T3 FOR TL AFTER UPDATE AS DECLARE VARIABLE X INTEGER; BEGIN "
             "SELECT COUNT(*) FROM TTIPO INTO :X; END",
             "CREATE TRIGGER T4 FOR TL BEFORE UPDATE AS BEGIN NEW.C = COALESCE(NEW.D, 0) + 1; END",
             "CREATE TRIGGER T5 FOR TL BEFORE UPDATE OR DELETE AS BEGIN "
             "IF (NOT DELETING) THEN NEW.E = (SELECT MAX(TIPO) FROM TTIPO); END",
             "CREATE TRIGGER T6 FOR TL INACTIVE BEFORE UPDATE AS BEGIN "
             "SELECT TIPO FROM TTIPO WHERE CODIGO = 1 INTO NEW.B; END",
         }) {
        Statement st(db);
        st.prepare(QString::fromLatin1(sql), false);
        st.execute();
    }
    EXPECT_EQ(TriggerColumns::SetFromOtherRows(db, nullptr, QStringLiteral("TL")), columnas({"TIPO", "E"}));
    EXPECT_EQ(TriggerColumns::SetFromOtherRows(db, nullptr, QStringLiteral("TTIPO")), columnas({}));
}

} // namespace
