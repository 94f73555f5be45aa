// Held documents: a repeat writes what the user saw or refuses the step, with nothing written.
#include "documento_retenido_fixture.h"

namespace {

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

} // namespace
