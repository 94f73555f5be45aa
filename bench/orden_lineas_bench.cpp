// The price of a line's place in a long note (2,000 lines): a line appended (its trigger finds the
// note's last place through the note's order index) against the same line bringing its place, and
// in the lines dataset a line inserted with Insert in the middle (its place read from its two
// neighbours; every thirty or so at the same spot, the lines above move down in one statement)
// against one appended. Each iteration writes one line in the open transaction, rolled back at the end.
//
//   build/bench/orden_lineas_bench
#include "BenchSupport.h"
#include "forms/framework/OrdenLinea.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kLineas = bench::filas(2000);

Connection &db()
{
    static QTemporaryDir carpeta;
    static Connection c;
    if (!c.connected()) {
        const QString path = QDir(carpeta.path()).filePath(QStringLiteral("orden.fdb"));
        bench::creaEjercicio(path);
        c.setDatabase(path);
        c.setUser(QStringLiteral("SYSDBA"));
        c.connect();
        Transaction tx(c);
        tx.start();
        auto ejecuta = [&](const QString &s, const QVariantList &p = {}) {
            Statement st(c, &tx);
            st.prepare(s);
            for (int i = 0; i < p.size(); ++i)
                st.setParam(i, p[i]);
            st.execute();
        };
        ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO) VALUES ('ART', 'ARTICULO', 10, 1)"));
        ejecuta(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'COLOR')"));
        ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('ART', 1, 1)"));
        ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')"));
        for (int i = 1; i <= kLineas; ++i)
            ejecuta(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (?, 1, 'ART', 1, 1, 1)"),
                    {i});
        tx.commit();
    }
    return c;
}

// One line appended to note 1 by a plain insert: `orden` null lets the trigger place it.
void anade(Transaction &tx, int codigo, const QVariant &orden)
{
    Statement st(db(), &tx);
    st.prepare(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, ORDEN) "
                              "VALUES (?, 1, 'ART', 1, 1, 1, ?)"));
    st.setParam(0, codigo);
    st.setParam(1, orden);
    st.execute();
}

void BM_LineaAnadidaAlFinal(benchmark::State &state)
{
    Transaction tx(db());
    tx.start();
    int codigo = 1000000;
    for (auto _ : state)
        anade(tx, ++codigo, QVariant());
    tx.rollback();
}
BENCHMARK(BM_LineaAnadidaAlFinal)->Unit(benchmark::kMicrosecond);

// The same line bringing its place: what the order trigger's lookup adds is the difference.
void BM_LineaAnadidaConSuOrden(benchmark::State &state)
{
    Transaction tx(db());
    tx.start();
    int codigo = 1000000;
    for (auto _ : state) {
        ++codigo;
        anade(tx, codigo, double(codigo));
    }
    tx.rollback();
}
BENCHMARK(BM_LineaAnadidaConSuOrden)->Unit(benchmark::kMicrosecond);

// Insert on the line in the middle of the note's lines, as the grid does, and the post; or, for
// the dataset's own price, the line appended after the last.
void lineaEnElConjunto(benchmark::State &state, bool enMedio)
{
    Transaction tx(db());
    tx.start();
    Table lineas(db());
    lineas.setTransaction(&tx);
    lineas.setTableName(QStringLiteral("TDETALLEALBARAN"));
    lineas.setKeyScope(QStringLiteral("C_ALBARAN"));
    lineas.setKeyScopeValue(1);
    lineas.setIndexFieldNames(QStringLiteral("ORDEN;CODIGO"));
    lineas.beforePost = [](DataSet &d) { OrdenLinea::Coloca(d); };
    lineas.open();
    lineas.setRecNo(kLineas / 2);
    int codigo = 2000000;
    for (auto _ : state) {
        if (enMedio)
            lineas.insert();
        else
            lineas.append();
        lineas.setFieldValue(QStringLiteral("CODIGO"), ++codigo);
        lineas.setFieldValue(QStringLiteral("C_ALBARAN"), 1);
        lineas.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("ART"));
        lineas.setFieldValue(QStringLiteral("C_COLOR"), 1);
        lineas.setFieldValue(QStringLiteral("C_ALMACEN"), 1);
        lineas.setFieldValue(QStringLiteral("TA"), 1);
        lineas.post();
    }
    // Each line went above the one before it, every one between the same two first neighbours.
    int encima = -1;
    {
        Statement st(db(), &tx);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 1 AND CODIGO > 2000000 "
                                  "AND ORDEN >= (SELECT ORDEN FROM TDETALLEALBARAN WHERE CODIGO = ?)"));
        st.setParam(0, kLineas / 2);
        st.execute();
        Row r;
        if (st.fetch(r))
            encima = r.value(0).toInt();
    }
    lineas.close();
    tx.rollback();
    if (enMedio && encima != 0)
        state.SkipWithError("una línea insertada quedó fuera de su sitio");
}

void BM_LineaAnadidaEnElConjunto(benchmark::State &state) { lineaEnElConjunto(state, false); }
BENCHMARK(BM_LineaAnadidaEnElConjunto)->Unit(benchmark::kMicrosecond);

void BM_LineaInsertadaEnMedio(benchmark::State &state) { lineaEnElConjunto(state, true); }
BENCHMARK(BM_LineaInsertadaEnMedio)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
