// Held documents: kept writes run again together in blocks, in order, with their values, prepared
// once for every later step.
#include "documento_retenido_fixture.h"

namespace {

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

} // namespace
