// The schema upgrade over every fiscal year of the multi-company database: the engine alone, and
// its window on the offscreen platform.
#include "data/SchemaBuilder.h"
#include "data/TFrActualizar.h"
#include "core/TLocalConfig.h"
#include "platform/ini/SecretStore.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "TemplateDb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Twenty-one hyphens: the separator the engine writes after "Actualización terminada" at the end
// of each run, as every expected log below shows.
const QString kHyphens = QString(21, QLatin1Char('-'));

// One list entry as the engine takes it; the date is fixed and none of the tests here checks it.
SchemaBuilder::Upgrade entrada(const QString &code, const QString &description, const QString &script)
{
    SchemaBuilder::Upgrade u;
    u.code = code;
    u.description = description;
    u.date = QDate(2020, 6, 26);
    u.script = script;
    return u;
}

// A script that inserts its own TVERSIONES row, as every script of the list does.
QString conVersion(const QString &code, const QString &description, const QString &body)
{
    return QStringLiteral("SET AUTODDL ON;\n%1\ninsert into tversiones (codigo, descripcion, fechaAPLICACION) "
                          "values (\"%2\",\"%3\", \"06/26/20\");\nCOMMIT WORK;\n")
        .arg(body, code, description);
}

// Each test gets a fresh temporary directory with the multi-company database and one fiscal-year
// file, EMPRESA1.FDB, which the expected logs show listed as EJERCICIO 1 of EMPRESA.
class ActualizarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString fiscal = qvtest::fiscalTemplate();
        const QString multi = qvtest::multiCompanyTemplate();
        ASSERT_FALSE(fiscal.isEmpty());
        ASSERT_FALSE(multi.isEmpty());
        // Kept so a test can put a fresh EMPRESA1.FDB back between cases.
        fiscalTemplate = fiscal;
        qvtest::copyTemplate(multi, ruta(QStringLiteral("qvmultiemp.gdb")));
        qvtest::copyTemplate(fiscal, ruta(QStringLiteral("EMPRESA1.FDB")));
    }

    QString ruta(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // Ends in a separator; one test passes the path without it to show the engine adds it.
    QString datadir() const { return dir.path() + QLatin1Char('/'); }

    // Opens its own connection on each call and joins the columns of a row with '|', so a row
    // compares as one string, such as "50|ventas|2|3"; numbers come out through
    // QVariant::toString, hence "2" and "0.5" for the NUMERIC column.
    QStringList select(const QString &file, const QString &sql)
    {
        Connection db(file, qvtest::kDbUser, QString());
        db.connect();
        Statement st(db);
        st.prepare(sql);
        st.execute();
        QStringList out;
        Row row;
        while (st.fetch(row)) {
            QStringList cols;
            for (const QVariant &v : row)
                cols << v.toString();
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    void exec(const QString &file, const QString &sql)
    {
        Connection db(file, qvtest::kDbUser, QString());
        db.connect();
        db.executeSql(sql);
    }
    // Sorted by code, so a before-and-after comparison does not depend on the order the rows were
    // inserted in.
    QStringList versiones(const QString &file)
    {
        return select(file, QStringLiteral("SELECT CODIGO FROM TVERSIONES ORDER BY CODIGO"));
    }

    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir dir;
    QString fiscalTemplate;
};

// ---- the engine ----

TEST_F(ActualizarTest, DatabaseHoldingEveryCodeRunsNothing)
{
    // Snapshot taken before the run, to show afterwards that nothing was added.
    const QStringList antes = versiones(ruta(QStringLiteral("EMPRESA1.FDB")));
    TActualizadorDB m;
    // An empty errorLista means the built-in list loaded; CDSActualizaciones holds one record per
    // entry of that list.
    EXPECT_TRUE(m.errorLista().isEmpty()) << qPrintable(m.errorLista());
    EXPECT_EQ(m.CDSActualizaciones.recordCount(), int(SchemaBuilder::upgradeList().size()));
    m.datadir = dir.path();   // a missing trailing separator is added
    // abrirEjercicios reads the fiscal years from the multi-company database; AcActualizarDB then
    // applies the pending scripts to each year's file.
    m.abrirEjercicios();
    m.AcActualizarDB();
    // With every code already present, the log holds only the year's header, the end line and the
    // separator: no script descriptions.
    EXPECT_EQ(m.lineasLog, (QStringList{QStringLiteral("Aplicando DB: EMPRESA -- EJERCICIO 1 -- EMPRESA1.FDB"),
                                        QStringLiteral("Actualización terminada"), kHyphens}));
    EXPECT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    EXPECT_EQ(versiones(ruta(QStringLiteral("EMPRESA1.FDB"))), antes);
}

// The body creates a table, inserts into a table that does not exist, then inserts into the new
// table; the failure must be reported without stopping the script.
TEST_F(ActualizarTest, FailingStatementWritesFiveLinesAndTheScriptStillCounts)
{
    TActualizadorDB m;
    m.cargarLista({entrada(QStringLiteral("V 9.9.90"), QStringLiteral("PRUEBA FALLO"),
                           conVersion(QStringLiteral("V 9.9.90"), QStringLiteral("PRUEBA FALLO"),
                                      QStringLiteral("CREATE TABLE TPRUEBAACT (A INTEGER);\n"
                                                     "INSERT INTO TNOEXISTE (A) VALUES (1);\n"
                                                     "INSERT INTO TPRUEBAACT (A) VALUES (7);")))});
    m.datadir = datadir();
    m.abrirEjercicios();
    m.AcActualizarDB();

    // Asserted rather than expected so the indexing below stays in range; the error block is the
    // file name, the message, the statement's line, 23 asterisks and 23 spaces.
    ASSERT_EQ(m.lineasError.size(), 5) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    EXPECT_EQ(m.lineasError[0], QStringLiteral("EMPRESA1.FDB"));
    EXPECT_TRUE(m.lineasError[1].contains(QStringLiteral("TNOEXISTE"))) << qPrintable(m.lineasError[1]);
    // The database message is flattened to a single line.
    EXPECT_FALSE(m.lineasError[1].contains(QLatin1Char('\n')));
    EXPECT_EQ(m.lineasError[2], QStringLiteral("2"));   // 0-based line of the statement in the script
    EXPECT_EQ(m.lineasError[3], QString(23, QLatin1Char('*')));
    EXPECT_EQ(m.lineasError[4], QString(23, QLatin1Char(' ')));

    // The description is still logged: a failed statement does not drop the script from the run.
    EXPECT_EQ(m.lineasLog, (QStringList{QStringLiteral("Aplicando DB: EMPRESA -- EJERCICIO 1 -- EMPRESA1.FDB"),
                                        QStringLiteral("PRUEBA FALLO"), QStringLiteral("Actualización terminada"),
                                        kHyphens}));
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    // The script's own tail inserted the version row, so the script counts as applied despite its
    // failure.
    EXPECT_TRUE(versiones(file).contains(QStringLiteral("V 9.9.90")));
    // The statements after the failing one ran.
    EXPECT_EQ(select(file, QStringLiteral("SELECT A FROM TPRUEBAACT")), QStringList{QStringLiteral("7")});
}

// The list is given out of code order, V 9.9.92 before V 9.9.91; the second script's insert needs
// the table the first creates, so it only works if the list order is followed.
TEST_F(ActualizarTest, ListOrderDecidesAndAScriptRunsOnce)
{
    TActualizadorDB m;
    m.cargarLista({entrada(QStringLiteral("V 9.9.92"), QStringLiteral("PRIMERA"),
                           conVersion(QStringLiteral("V 9.9.92"), QStringLiteral("PRIMERA"),
                                      QStringLiteral("CREATE TABLE TORDEN (N INTEGER);"))),
                   entrada(QStringLiteral("V 9.9.91"), QStringLiteral("SEGUNDA"),
                           conVersion(QStringLiteral("V 9.9.91"), QStringLiteral("SEGUNDA"),
                                      QStringLiteral("INSERT INTO TORDEN (N) VALUES (2);")))});
    m.datadir = datadir();
    m.abrirEjercicios();
    m.AcActualizarDB();
    EXPECT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    // mid(1, 2) skips the year's header line.
    EXPECT_EQ(m.lineasLog.mid(1, 2), (QStringList{QStringLiteral("PRIMERA"), QStringLiteral("SEGUNDA")}));

    // A second pass finds both codes and runs nothing (the insert would otherwise run again).
    m.lineasLog.clear();
    m.AcActualizarDB();
    // Three lines: header, end line and separator, with no script description.
    EXPECT_EQ(m.lineasLog.size(), 3) << qPrintable(m.lineasLog.join(QLatin1Char('\n')));
    // Still one row: the insert did not run a second time.
    EXPECT_EQ(select(ruta(QStringLiteral("EMPRESA1.FDB")), QStringLiteral("SELECT N FROM TORDEN")),
              QStringList{QStringLiteral("2")});
}

TEST_F(ActualizarTest, MissingFiscalYearStopsTheRun)
{
    // Year 1's file is missing; year 2 comes after it and must be left alone.
    const QString multi = ruta(QStringLiteral("qvmultiemp.gdb"));
    // Year 2 is added pointing to EMPRESA2.FDB, and the file is renamed, so year 1's file is gone
    // while year 2's exists.
    exec(multi, QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA) "
                               "VALUES (2, 1, 'EJERCICIO 2', 'EMPRESA2.FDB')"));
    ASSERT_TRUE(QFile::rename(ruta(QStringLiteral("EMPRESA1.FDB")), ruta(QStringLiteral("EMPRESA2.FDB"))));

    TActualizadorDB m;
    // An empty body, so the only trace of the script is its version row, which tells whether a
    // year was touched.
    m.cargarLista({entrada(QStringLiteral("V 9.9.93"), QStringLiteral("PENDIENTE"),
                           conVersion(QStringLiteral("V 9.9.93"), QStringLiteral("PENDIENTE"), QString()))});
    m.datadir = datadir();
    m.abrirEjercicios();
    try {
        m.AcActualizarDB();
        FAIL() << "a missing fiscal year must stop the run";
    } catch (const EActualizacion &e) {
        // The message names the missing file's full path.
        EXPECT_TRUE(e.message().contains(ruta(QStringLiteral("EMPRESA1.FDB")))) << qPrintable(e.message());
    }
    // Only year 1's header was logged: no end line and no separator.
    EXPECT_EQ(m.lineasLog, QStringList{QStringLiteral("Aplicando DB: EMPRESA -- EJERCICIO 1 -- EMPRESA1.FDB")});
    EXPECT_FALSE(versiones(ruta(QStringLiteral("EMPRESA2.FDB"))).contains(QStringLiteral("V 9.9.93")));
    // The connection is closed even though the run ended with an exception.
    EXPECT_FALSE(m.FActualizar.connected());
}

// Without the multi-company database, abrirEjercicios throws, and a run attempted after it throws
// too, logging nothing.
TEST_F(ActualizarTest, MultiCompanyDatabaseMissing)
{
    ASSERT_TRUE(QFile::remove(ruta(QStringLiteral("qvmultiemp.gdb"))));
    TActualizadorDB m;
    m.datadir = datadir();
    try {
        m.abrirEjercicios();
        FAIL() << "expected an error";
    } catch (const EActualizacion &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se ha podido conectar a las empresas.Error: ")))
            << qPrintable(e.message());
    }
    EXPECT_THROW(m.AcActualizarDB(), EActualizacion);
    EXPECT_TRUE(m.lineasLog.isEmpty());
}

TEST_F(ActualizarTest, ReportEntryRefreshesReportsByMostrar)
{
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    // An existing report with code 50 for MOSTRAR VENTAS, which the package must update rather
    // than duplicate.
    exec(file, QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, MOSTRAR, VERSION) VALUES (50, 'viejo', 'VENTAS', '1')"));

    // The package holds two reports: VENTAS, already in the database, and NUEVO, which is not.
    MemDataSet paquete;
    paquete.addFieldDef(QStringLiteral("MOSTRAR"), FieldType::String, 50);
    paquete.addFieldDef(QStringLiteral("REPORTNAME"), FieldType::String, 40);
    paquete.addFieldDef(QStringLiteral("VERSION"), FieldType::String, 10);
    paquete.addFieldDef(QStringLiteral("COPIAS"), FieldType::Integer);
    paquete.createDataSet();
    paquete.appendRecord({QStringLiteral("VENTAS"), QStringLiteral("ventas"), QStringLiteral("2"), 3});
    paquete.appendRecord({QStringLiteral("NUEVO"), QStringLiteral("nuevo"), QStringLiteral("1"), 1});
    const QByteArray xml = paquete.saveToXml();

    TActualizadorDB m;
    QString pedido;
    // The hook replaces where the package comes from and records the name the engine asks for.
    m.recursoImpresos = [&](const QString &nombre) {
        pedido = nombre;
        return xml;
    };
    m.cargarLista({entrada(QStringLiteral("R 1.0.05"), QStringLiteral("IMPRESOS"),
                           conVersion(QStringLiteral("R 1.0.05"), QStringLiteral("IMPRESOS"), QString()))});
    m.datadir = datadir();
    m.abrirEjercicios();
    m.AcActualizarDB();

    EXPECT_EQ(pedido, QStringLiteral("11005"));
    EXPECT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    // One count line for the package's records, then one line per record, modifying or adding
    // according to whether its MOSTRAR exists, then the script's description.
    EXPECT_EQ(m.lineasLog.mid(1, 4), (QStringList{QStringLiteral("Modificando impresos: 2"),
                                                   QStringLiteral("Modificando impreso: VENTAS"),
                                                   QStringLiteral("Añadiendo impreso: NUEVO"),
                                                   QStringLiteral("IMPRESOS")}));
    // The report is matched by MOSTRAR: it keeps code 50 and takes the package's name, version and
    // copies.
    EXPECT_EQ(select(file, QStringLiteral("SELECT CODIGO, REPORTNAME, VERSION, COPIAS FROM REPORTS "
                                          "WHERE MOSTRAR = 'VENTAS'")),
              QStringList{QStringLiteral("50|ventas|2|3")});
    const QStringList nuevo = select(file, QStringLiteral("SELECT CODIGO, REPORTNAME FROM REPORTS WHERE MOSTRAR = 'NUEVO'"));
    ASSERT_EQ(nuevo.size(), 1);
    // The new report gets a code other than 50; which code is not checked.
    EXPECT_NE(nuevo[0].section(QLatin1Char('|'), 0, 0), QStringLiteral("50"));
    EXPECT_EQ(nuevo[0].section(QLatin1Char('|'), 1), QStringLiteral("nuevo"));
}

// ---- a run cut short ----

// Two scripts that commit part-way, as the list's do: a data step that must not run twice (a
// breakdown doubled) and a unique key dropped and made again (the invoice number's).
QList<SchemaBuilder::Upgrade> listaQueConfirmaAPlazos()
{
    // Both codes start with "V 9.9.8", so a STARTING WITH 'V 9.9.8' query finds exactly these two;
    // the update doubles the bases to 2 and 0.5, and a second pass would give 4 and 1.
    const QString desglose = QStringLiteral("V 9.9.81"), clave = QStringLiteral("V 9.9.82");
    return {entrada(desglose, QStringLiteral("DESGLOSE"),
                    conVersion(desglose, QStringLiteral("DESGLOSE"),
                               QStringLiteral("CREATE TABLE TPRUEBADESGLOSE (C INTEGER, BASE NUMERIC(15,2));\n"
                                              "COMMIT WORK;\n"
                                              "INSERT INTO TPRUEBADESGLOSE (C, BASE) VALUES (1, 1.00);\n"
                                              "INSERT INTO TPRUEBADESGLOSE (C, BASE) VALUES (2, 0.25);\n"
                                              "COMMIT WORK;\n"
                                              "UPDATE TPRUEBADESGLOSE SET BASE = BASE * 2;\n"
                                              "COMMIT WORK;"))),
            entrada(clave, QStringLiteral("CLAVE"),
                    conVersion(clave, QStringLiteral("CLAVE"),
                               QStringLiteral("UPDATE TFACTURA SET SERIENUMERADA = C_SERIE WHERE NUMEROFACTURA IS NOT NULL;\n"
                                              "COMMIT WORK;\n"
                                              "ALTER TABLE TFACTURA DROP CONSTRAINT FACTUNICA;\n"
                                              "COMMIT WORK;\n"
                                              "ALTER TABLE TFACTURA ADD CONSTRAINT FACTUNICA UNIQUE (SERIENUMERADA, NUMEROFACTURA);\n"
                                              "COMMIT WORK;")))};
}

QStringList codigosDe(const QList<SchemaBuilder::Upgrade> &lista)
{
    QStringList r;
    for (const auto &u : lista)
        r << u.code;
    return r;
}

// Thrown from the step hook to stop a run at a chosen point; the tests expect it to come out of
// AcActualizarDB unchanged.
struct Corte {};

// Looks for the constraint by name in the system table; exactly one row means the key exists.
bool tieneFactunica(Connection &db)
{
    return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                         "WHERE RDB$CONSTRAINT_NAME = 'FACTUNICA'")).toInt() == 1;
}

// Opens its own connection and asks the engine whether the listed codes are fully applied (AlDia)
// or left part-way (Cortada).
TActualizadorDB::Estado estadoDe(const QString &file, const QStringList &codigos)
{
    Connection db(file, qvtest::kDbUser, QString());
    db.connect();
    return TActualizadorDB::estado(db, codigos);
}

// A kill anywhere between two commits loses what followed the first: cutting the run right after
// each commit, and before each script, covers every point a kill, a signal or a power cut can
// leave. The next run finishes the work once: nothing doubled, no statement redone, the key back.
TEST_F(ActualizarTest, ARunCutAtAnyCommitIsFinishedOnceByTheNext)
{
    const auto lista = listaQueConfirmaAPlazos();
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    QList<QPair<QString, int>> puntos;
    {
        TActualizadorDB m;
        m.cargarLista(lista);
        m.datadir = datadir();
        // The first, uncut run only records every point where the hook fires, as a pair of script
        // code and step item.
        m.alPaso = [&](const QString &c, int item) { puntos.append({c, item}); };
        m.abrirEjercicios();
        m.AcActualizarDB();
        ASSERT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    }
    // The reference result every cut-and-finished run must reproduce.
    const QStringList desglose = select(file, QStringLiteral("SELECT C, BASE FROM TPRUEBADESGLOSE ORDER BY C"));
    ASSERT_EQ(desglose, (QStringList{QStringLiteral("1|2"), QStringLiteral("2|0.5")}));
    // Before each script, after each COMMIT WORK and after each DDL statement (committed alone):
    // 1 + 4 + 1 in the first, 1 + 4 + 2 in the second.
    ASSERT_EQ(puntos.size(), 13);
    EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::AlDia);

    // For each recorded point: a fresh file, a run cut there, a check that it is left Cortada,
    // then a full run that must finish the work exactly once.
    for (const auto &punto : puntos) {
        SCOPED_TRACE(QStringLiteral("cut in %1 at item %2").arg(punto.first).arg(punto.second).toStdString());
        // Restores the untouched fiscal-year file, so each cut starts from the same state.
        qvtest::copyTemplate(fiscalTemplate, file);
        {
            TActualizadorDB m;
            m.cargarLista(lista);
            m.datadir = datadir();
            m.alPaso = [&](const QString &c, int item) {
                if (c == punto.first && item == punto.second)
                    throw Corte{};
            };
            m.abrirEjercicios();
            EXPECT_THROW(m.AcActualizarDB(), Corte);
            // A cut run still closes its connection.
            EXPECT_FALSE(m.FActualizar.connected());
        }
        EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::Cortada);

        TActualizadorDB m;
        m.cargarLista(lista);
        m.datadir = datadir();
        m.abrirEjercicios();
        m.AcActualizarDB();
        EXPECT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
        EXPECT_TRUE(m.diferenciasEsquema.isEmpty()) << qPrintable(m.diferenciasEsquema.join(QLatin1Char('\n')));
        EXPECT_EQ(select(file, QStringLiteral("SELECT C, BASE FROM TPRUEBADESGLOSE ORDER BY C")), desglose);
        EXPECT_EQ(select(file, QStringLiteral("SELECT CODIGO FROM TVERSIONES WHERE CODIGO STARTING WITH 'V 9.9.8' "
                                              "ORDER BY CODIGO")),
                  codigosDe(lista));
        // TVERSIONESPASO ends empty once the run is over, whatever point it was cut at.
        EXPECT_EQ(select(file, QStringLiteral("SELECT COUNT(*) FROM TVERSIONESPASO")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::AlDia);
        Connection db(file, qvtest::kDbUser, QString());
        db.connect();
        EXPECT_TRUE(tieneFactunica(db));
        // The first invoice goes in; the second, with the same series and number, must be refused,
        // which proves the key is really enforced and not just listed.
        db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA) VALUES (1, 'A', 1)"));
        EXPECT_THROW(db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA) VALUES (2, 'A', 1)")),
                     DbError) << "the key must refuse a repeated number";
    }
}

// An older program's cut run dropped the invoice number's key and recorded its script as applied:
// the next upgrade that finds work finds the key missing. Its scripts still count, but the run is
// not over: the difference is said, and it stays so until the key is made again.
TEST_F(ActualizarTest, AKeyMissingAfterTheScriptsLeavesTheRunUnfinishedAndSaysSo)
{
    // Only the breakdown script, so the run finds work, while the key is dropped before it starts.
    const auto lista = listaQueConfirmaAPlazos().mid(0, 1);
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    exec(file, QStringLiteral("ALTER TABLE TFACTURA DROP CONSTRAINT FACTUNICA"));

    TActualizadorDB m;
    m.cargarLista(lista);
    m.datadir = datadir();
    m.abrirEjercicios();
    m.AcActualizarDB();
    // The script is recorded as applied although the schema differs.
    EXPECT_EQ(versiones(file).filter(QStringLiteral("V 9.9.8")), codigosDe(lista));
    ASSERT_EQ(m.diferenciasEsquema, QStringList{QStringLiteral("Falta la clave UNIQUE TFACTURA (SERIENUMERADA,NUMEROFACTURA) FACTUNICA")});
    // The difference is reported in the same five-line block as a failed statement: file, heading,
    // difference, asterisks, spaces.
    EXPECT_EQ(m.lineasError, (QStringList{QStringLiteral("EMPRESA1.FDB"),
                                          QStringLiteral("Tras la actualización, el esquema de la base de datos no es el vigente:"),
                                          m.diferenciasEsquema[0], QString(23, QLatin1Char('*')), QString(23, QLatin1Char(' '))}));
    // The state stays Cortada while the key is missing.
    EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::Cortada);

    // Once the key is made again, the next run finds the current schema and the run is over.
    exec(file, QStringLiteral("ALTER TABLE TFACTURA ADD CONSTRAINT FACTUNICA UNIQUE (SERIENUMERADA, NUMEROFACTURA)"));
    // A new engine, so nothing from the first run's lists carries over.
    TActualizadorDB otra;
    otra.cargarLista(lista);
    otra.datadir = datadir();
    otra.abrirEjercicios();
    otra.AcActualizarDB();
    EXPECT_TRUE(otra.lineasError.isEmpty()) << qPrintable(otra.lineasError.join(QLatin1Char('\n')));
    EXPECT_TRUE(otra.diferenciasEsquema.isEmpty()) << qPrintable(otra.diferenciasEsquema.join(QLatin1Char('\n')));
    EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::AlDia);
}

// Two workstations opening the same year at once: the second finds the first one's run under way,
// stops with a message and applies nothing; the first finishes alone.
TEST_F(ActualizarTest, ASecondRunWhileOneIsUnderWayStopsAndSaysSo)
{
    const auto lista = listaQueConfirmaAPlazos();
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    bool probado = false;
    TActualizadorDB m;
    m.cargarLista(lista);
    m.datadir = datadir();
    // The hook runs inside the first run; at the chosen point a second engine tries the same file
    // while the first is under way.
    m.alPaso = [&](const QString &c, int item) {
        // Right after the first script's first commit.
        if (probado || c != lista[0].code || item < 0)
            return;
        // Set before the second attempt so later steps of the first run do not try again.
        probado = true;
        TActualizadorDB otro;
        otro.cargarLista(lista);
        try {
            // actualizarEjercicio runs one file directly, without abrirEjercicios.
            otro.actualizarEjercicio(file);
            ADD_FAILURE() << "a second run went on beside the first";
        } catch (const EActualizacion &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Otro puesto está actualizando"))) << qPrintable(e.message());
        }
        EXPECT_TRUE(otro.lineasLog.isEmpty()) << qPrintable(otro.lineasLog.join(QLatin1Char('\n')));
        // The refused run leaves no connection open.
        EXPECT_FALSE(otro.FActualizar.connected());
    };
    m.abrirEjercicios();
    m.AcActualizarDB();
    EXPECT_TRUE(probado);
    EXPECT_TRUE(m.lineasError.isEmpty()) << qPrintable(m.lineasError.join(QLatin1Char('\n')));
    // The first run's result is unaffected by the refused second one.
    EXPECT_EQ(select(file, QStringLiteral("SELECT C, BASE FROM TPRUEBADESGLOSE ORDER BY C")),
              (QStringList{QStringLiteral("1|2"), QStringLiteral("2|0.5")}));
    EXPECT_EQ(estadoDe(file, codigosDe(lista)), TActualizadorDB::Estado::AlDia);
}

// An older program's run cut after the invoices' VAT breakdown was copied and committed, but before
// the script was recorded, runs that script again from its first line: the copy must not double.
TEST_F(ActualizarTest, TheInvoiceBreakdownCopyDoesNotDoubleWhenItsScriptRunsAgain)
{
    const QString file = ruta(QStringLiteral("EMPRESA1.FDB"));
    // One invoice with one delivery-note line of quantity 1, price 1 and VAT 20, and TFACTURAIVA
    // emptied, so only the script fills it: one row with base 1 and quota 0.2.
    exec(file, QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_DIVISA) VALUES (1, 'A', 'EURO')"));
    exec(file, QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, FECHAALBARAN, C_DIVISA, C_FACTURA) "
                              "VALUES (1, 'A', '2026-03-02', 'EURO', 1)"));
    exec(file, QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, IVA) VALUES (1, 1, 1, 1, 20)"));
    exec(file, QStringLiteral("DELETE FROM TFACTURAIVA"));
    QList<SchemaBuilder::Upgrade> lista;
    // The real V 1.4.01 script is taken from the built-in list.
    for (const auto &u : SchemaBuilder::upgradeList())
        if (u.code == QLatin1String("V 1.4.01"))
            lista << u;
    ASSERT_EQ(lista.size(), 1);
    const QString desglose = QStringLiteral("SELECT COUNT(*), SUM(BASEIMPONIBLE), SUM(CUOTAIVA) FROM TFACTURAIVA WHERE C_FACTURA = 1");
    QStringList antes;
    // Each pass deletes the version row, so the script runs again from its first line; the second
    // result must equal the first.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        exec(file, QStringLiteral("DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.4.01'"));
        TActualizadorDB m;
        m.cargarLista(lista);
        m.datadir = datadir();
        m.abrirEjercicios();
        m.AcActualizarDB();
        if (vez == 0)
            antes = select(file, desglose);
        else
            EXPECT_EQ(select(file, desglose), antes);
    }
    EXPECT_EQ(antes, QStringList{QStringLiteral("1|1|0.2")});
}

// With no settings the built-in account is used; once the ACCESO section holds a user and the
// secret store holds the password, leerCredenciales takes both.
TEST(ActualizarCredenciales, AdministratorAccountComesFromTheSettings)
{
    QTemporaryDir d;
    const QString ini = QDir(d.path()).filePath(QStringLiteral("QVZev.ini"));
    const QString secretos = QDir(d.path()).filePath(QStringLiteral("secretos"));

    TActualizadorDB m;   // no configuration: the built-in account
    EXPECT_EQ(m.usuario, QStringLiteral("sysdba"));
    EXPECT_EQ(m.clave, QStringLiteral("vorpalqux"));

    TLocalConfig config(ini, secretos);
    m.leerCredenciales(&config);   // nothing stored yet: still the defaults
    EXPECT_EQ(m.usuario, QStringLiteral("sysdba"));
    EXPECT_EQ(m.clave, QStringLiteral("vorpalqux"));

    // The user name goes in the ini file, the password only in the secret store.
    config.EscribirRegistro(QStringLiteral("UsuarioAdministrador"), QStringLiteral("ADMINQV"), QStringLiteral("ACCESO"));
    ASSERT_TRUE(SecretStore(secretos).SetValue(QStringLiteral("ACCESO/ClaveAdministrador"), QStringLiteral("otra")));
    m.leerCredenciales(&config);
    EXPECT_EQ(m.usuario, QStringLiteral("ADMINQV"));
    EXPECT_EQ(m.clave, QStringLiteral("otra"));
    // The password is a secret: it never lands in the ini file.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("otra"));
}

// ---- the window ----

// Lets the window's queued work (the automatic run) happen; a bounded number of passes.
void procesaEventos()
{
    // Five passes let queued work, such as the automatic run, happen without waiting indefinitely.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

TEST_F(ActualizarTest, WindowOpensOffscreen)
{
    // Scripted dialogs: any box the test did not expect is recorded instead of blocking.
    ScopedScriptedDialogs dialogs;
    TFrActualizar w(nullptr, datadir());
    w.show();
    procesaEventos();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Actualización de QV"));
    EXPECT_EQ(w.AcActualizarDB->text(), QStringLiteral("Actualizar DB"));
    EXPECT_EQ(w.AcSalir->text(), QStringLiteral("Salir"));
    ASSERT_EQ(w.PCPaginas->count(), 4);
    const QStringList paginas = {QStringLiteral("Actualizaciones"), QStringLiteral("Errores"),
                                 QStringLiteral("Versiones"), QStringLiteral("DLL")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.PCPaginas->tabText(i), paginas[i]);
    // The template lists one fiscal year, and the grid shows its RUTA in column 3.
    EXPECT_EQ(w.GEjercicios->dataModel()->rowCount(), 1);
    EXPECT_EQ(w.GEjercicios->dataModel()->columnOf(QStringLiteral("RUTA")), 3);
    // The versions grid lists the whole built-in list.
    EXPECT_EQ(w.GVersiones->dataModel()->rowCount(), int(SchemaBuilder::upgradeList().size()));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs->unexpected().isEmpty());

    // The tool-bar action runs the upgrade and logs into the memo.
    w.AcActualizarDB->trigger();
    // The log goes into MScript, starting with the year's header.
    EXPECT_TRUE(w.MScript->toPlainText().startsWith(QStringLiteral("Aplicando DB: EMPRESA -- EJERCICIO 1")));
    w.AcSalir->trigger();
    EXPECT_FALSE(w.isVisible());
}

// Three cases: a complete run closes the window; a missing year file or a failing statement leaves
// it open.
TEST_F(ActualizarTest, AutomaticRunClosesTheWindowOnlyWhenAllWentWell)
{
    struct Caso {
        const char *nombre;
        bool quitarEjercicio;      // the fiscal-year file is missing: the run stops with a message
        bool sentenciaFallida;     // a statement fails: written in MErrores
        bool cierra;
    };
    const Caso casos[] = {
        {"everything applied", false, false, true},
        {"fiscal year missing", true, false, false},
        {"failing statement", false, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        qvtest::copyTemplate(fiscalTemplate, ruta(QStringLiteral("EMPRESA1.FDB")));
        // Removing the year's file makes the run stop with a box, which the script answers with
        // OK.
        if (c.quitarEjercicio) {
            ASSERT_TRUE(QFile::remove(ruta(QStringLiteral("EMPRESA1.FDB"))));
        }
        ScopedScriptedDialogs dialogs;
        if (c.quitarEjercicio)
            dialogs->answerBox(MsgBox::IdOk, QStringLiteral("No existe la base de datos"));
        TFrActualizar w(nullptr, datadir());
        // motor() gives the window's engine, whose list is swapped for one whose only statement
        // fails.
        if (c.sentenciaFallida)
            w.motor().cargarLista({entrada(QStringLiteral("V 9.9.94"), QStringLiteral("FALLO"),
                                           conVersion(QStringLiteral("V 9.9.94"), QStringLiteral("FALLO"),
                                                      QStringLiteral("DROP TABLE TNOEXISTE;")))});
        // Set before show, so showing the window queues the automatic run.
        w.act_db = true;
        w.show();
        procesaEventos();
        EXPECT_EQ(!w.isVisible(), c.cierra);
        EXPECT_TRUE(w.MScript->toPlainText().startsWith(QStringLiteral("Aplicando DB: ")));
        EXPECT_EQ(dialogs->pending(), 0);
        EXPECT_TRUE(dialogs->unexpected().isEmpty()) << qPrintable(dialogs->unexpected().join(QLatin1Char('\n')));
        if (c.sentenciaFallida) {
            // After a failed statement the window switches to the errors page, which holds the
            // five-line block.
            EXPECT_EQ(w.PCPaginas->currentWidget(), w.MErrores);
            EXPECT_EQ(w.MErrores->toPlainText().split(QLatin1Char('\n')).size(), 5);
        }
        // Shown again, it does not run again.
        const QString log = w.MScript->toPlainText();
        // Hiding and showing the window again must not start a second run.
        w.hide();
        w.show();
        procesaEventos();
        EXPECT_EQ(w.MScript->toPlainText(), log);
    }
}

TEST_F(ActualizarTest, WindowShowsCreationErrorAndStillOpens)
{
    // Without the multi-company database, two boxes come in order: the connection error, then the
    // notice that no database was updated.
    ASSERT_TRUE(QFile::remove(ruta(QStringLiteral("qvmultiemp.gdb"))));
    ScopedScriptedDialogs dialogs;
    dialogs->answerBox(MsgBox::IdOk, QStringLiteral("No se ha podido conectar a las empresas.Error: "));
    dialogs->answerBox(MsgBox::IdOk, QStringLiteral("no se ha actualizado ninguna base de datos"));
    TFrActualizar w(nullptr, datadir());
    w.act_db = true;
    w.show();
    procesaEventos();
    // The window stays open with an empty fiscal-year grid, while the versions grid still lists
    // the built-in list.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.GEjercicios->dataModel()->rowCount(), 0);
    EXPECT_EQ(w.GVersiones->dataModel()->rowCount(), int(SchemaBuilder::upgradeList().size()));
    EXPECT_EQ(dialogs->pending(), 0);
    EXPECT_TRUE(dialogs->unexpected().isEmpty()) << qPrintable(dialogs->unexpected().join(QLatin1Char('\n')));
}

} // namespace
