// Article core against the bare SQL it needs, on a fiscal-year database built for the run:
//  - the size-by-colour grid, 10 colours x 11 sizes posted in one transaction: 10 delivery-note
//    lines and 110 label rows, against the same rows as prepared inserts (goal <= 1.5x);
//  - one scanned EAN grouped into a 500-line ticket, against its lookup, the line's update giving
//    back what the line shows and the ticket's totals read again, through the client API itself
//    (goal <= 1.5x);
//  - the label fill from a 500-line note, against its bare INSERT ... SELECT (goal <= 1.2x);
//  - 10,000 stock-row updates with the stock triggers, against a copy of the table without them.
//
//   build/bench/articulos_bench
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "masters/articles/TFRConsultaEtiquetas.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/articles/TServicioArticuloColor.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kColores = 10;
const int kLineasNota = bench::filas(500);
const int kFilasStock = bench::filas(10000, kColores * kLineasNota);   // the notes' articles have stock
const QString kTallas = QStringLiteral("ABCDEFGHIJK");

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;

Connection &db() { return g_dmdb->Ejercicio(); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("art.fdb"));
    bench::creaEjercicio(ruta);
    g_config = bench::configEn(*g_dir);
    TLocalConfig::SetGlobal(g_config.get());
    g_config->setAlmacenDefecto(1);
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);

    Connection &c = db();
    Transaction tx(c);
    tx.start();
    auto ejecuta = [&](const QString &s, const QVariantList &p = {}) {
        Statement st(c, &tx);
        st.prepare(s);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
    };
    ejecuta(QStringLiteral("INSERT INTO TTALLA (CODIGO, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK) "
                           "VALUES ('NUM', '34', '35', '36', '37', '38', '39', '40', '41', '42', '43', '44')"));
    ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, TARIFA1, CODIGOINTERNO, C_IVA, C_TALLA) "
                           "VALUES ('ZAP', 'ZAPATO', 60, 50, 7, 1, 'NUM')"));
    for (int color = 1; color <= kColores; ++color) {
        ejecuta(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {color, QStringLiteral("COLOR %1").arg(color)});
        ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('ZAP', 1, ?)"), {color});
        for (int t = 0; t < 11; ++t)
            ejecuta(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA) "
                                   "VALUES (?, 'ZAP', ?, ?, ?)"),
                    {QStringLiteral("84%1").arg(color * 100 + t, 11, 10, QLatin1Char('0')), kTallas.mid(t, 1), color,
                     QString::number(34 + t)});
    }
    // A note of 500 lines (for the label fill) and a ticket of 500 lines (for the scan).
    ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')"));
    ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (2, 'A')"));
    ejecuta(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE) VALUES (1, 'A')"));
    for (int i = 1; i <= kFilasStock / kColores; ++i)
        ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_TALLA) VALUES (?, 'ART', 10, ?, 'NUM')"),
                {QStringLiteral("A%1").arg(i), 1000 + i});
    // Stock rows for the trigger run (and, below, a bare copy of the table), before the lines whose
    // stock triggers would otherwise add the colour-1 rows themselves.
    for (int i = 1; i <= kFilasStock / kColores; ++i)
        for (int color = 1; color <= kColores; ++color)
            ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, ?, 1)"),
                    {QStringLiteral("A%1").arg(i), color});
    for (int i = 1; i <= kLineasNota; ++i) {
        ejecuta(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TC, TF) "
                               "VALUES (?, 1, ?, 1, 1, 1, 2, 3)"),
                {i, QStringLiteral("A%1").arg(i)});
        ejecuta(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO) "
                               "VALUES (?, 1, ?, 1, 1, 1, 10)"),
                {i, QStringLiteral("A%1").arg(i)});
    }
    ejecuta(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO) "
                           "VALUES (1000, 1, 'ZAP', 5, 1, 1, 60)"));
    tx.commit();
    c.executeSql(QStringLiteral("CREATE TABLE TSTOCKDESNUDO (C_ARTICULO VARCHAR(20), C_ALMACEN INTEGER, C_COLOR INTEGER, "
                                "STOCKACTUAL DOUBLE PRECISION, TA DOUBLE PRECISION, TB DOUBLE PRECISION, "
                                "PRIMARY KEY (C_ARTICULO, C_ALMACEN, C_COLOR))"));
    c.executeSql(QStringLiteral("INSERT INTO TSTOCKDESNUDO SELECT C_ARTICULO, C_ALMACEN, C_COLOR, STOCKACTUAL, TA, TB "
                                "FROM TARTICULOALMACEN WHERE C_ARTICULO STARTING WITH 'A'"));

    g_dm->TArticulo.open();
    g_dm->TAlbaran.open();
    g_dm->TAlbaran.locate(QStringLiteral("CODIGO"), 2);
    g_dm->TDtAlbaran.open();
    g_dm->TTempEtiqueta.open();
    g_dm->TTicket.open();
    g_dm->TTicket.locate(QStringLiteral("CODIGO"), 1);
    g_dm->TDtTicket.open();
}

void borraDestinos()
{
    db().executeSql(QStringLiteral("DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 2"));
    db().executeSql(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
    g_dm->TDtAlbaran.refresh();
    g_dm->TTempEtiqueta.refresh();
}

void BM_RejillaColores(benchmark::State &state)
{
    const bool etiquetas = state.range(0) == 1;
    TServicioArticuloColor s(*g_dm);
    MemDataSet grid;
    s.Cargar(QStringLiteral("ZAP"), grid);
    for (grid.first(); !grid.eof(); grid.next()) {
        grid.edit();
        for (const QChar x : kTallas)
            grid[QStringLiteral("T") + x].setAsFloat(1);
        grid.post();
    }
    DataSet &destino = etiquetas ? static_cast<DataSet &>(g_dm->TTempEtiqueta) : g_dm->TDtAlbaran;
    const int tipo = etiquetas ? TFrArticuloColor::esEtiquetas : TFrArticuloColor::esVentas;
    for (auto _ : state) {
        s.Escribir(grid, destino, tipo, [&](DataSet &d) { s.AsignaPrecios(d, tipo); });
        state.PauseTiming();
        borraDestinos();
        state.ResumeTiming();
    }
}

void BM_RejillaInsercionesDirectas(benchmark::State &state)
{
    const bool etiquetas = state.range(0) == 1;
    for (auto _ : state) {
        Transaction tx(db());
        tx.start();
        Statement st(db(), &tx);
        if (etiquetas) {
            st.prepare(QStringLiteral("INSERT INTO TTEMPETIQUETA (CODIGO, C_ARTICULO, DESCRIPCION, PVP, DESCUENTOREBAJAS, "
                                      "PRECIODESC, CANTIDAD, COLOR, DA, CBARRAS) VALUES (GEN_ID(GC_TEMPETIQUETA, 1), 'ZAP', "
                                      "'ZAPATO', 60, 0, 60, 1, ?, ?, ?)"));
            for (int color = 1; color <= kColores; ++color)
                for (int t = 0; t < 11; ++t) {
                    st.setParam(0, QStringLiteral("COLOR %1").arg(color));
                    st.setParam(1, QString::number(34 + t));
                    st.setParam(2, QStringLiteral("84%1").arg(color * 100 + t, 11, 10, QLatin1Char('0')));
                    st.execute();
                }
        } else {
            st.prepare(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, DESCRIPCION, C_ALMACEN, "
                                      "C_COLOR, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) VALUES (GEN_ID(GC_DETALLEALBARAN, 1), "
                                      "2, 'ZAP', 'ZAPATO', 1, ?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)"));
            for (int color = 1; color <= kColores; ++color) {
                st.setParam(0, color);
                st.execute();
            }
        }
        tx.commit();
        state.PauseTiming();
        borraDestinos();
        state.ResumeTiming();
    }
}

void BM_EscaneoAgrupado(benchmark::State &state)
{
    const QString codigo = QStringLiteral("84%1").arg(5 * 100 + 1, 11, 10, QLatin1Char('0'));   // ZAP, colour 5, size B
    for (auto _ : state)
        TFrAltaCB::EjecutarCB(&g_dm->TDtTicket, codigo);
}

// The scan through the client API itself: the code's lookup, the line's update giving back what the
// line shows, and the ticket's totals read again (the till shows them after every scan), in one
// transaction.
void BM_EscaneoSqlDirecto(benchmark::State &state)
{
    const QByteArray codigo = QStringLiteral("84%1").arg(5 * 100 + 1, 11, 10, QLatin1Char('0')).toLatin1();
    crudo::Transaccion prepara(db());
    crudo::Sentencia q(prepara, "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.PVP, A.ANULADO "
                                "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?");
    crudo::Sentencia u(prepara, "UPDATE TDETALLETICKET SET TB = TB + 1 WHERE CODIGO = 1000 RETURNING TB, CANTIDAD, SUBTOTAL");
    crudo::Sentencia t(prepara, "SELECT SUBTOTAL, SUMACANTIDAD FROM TTICKET WHERE CODIGO = 1");
    prepara.commit();
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&q, &u, &t})
            s->en(tx);
        q.texto(0, std::string_view(codigo.constData(), size_t(codigo.size())));
        benchmark::DoNotOptimize(q.leeTodo());
        u.ejecuta();
        u.leeFila();
        benchmark::DoNotOptimize(t.leeTodo());
        tx.commit();
    }
}

void BM_RellenoEtiquetas(benchmark::State &state)
{
    for (auto _ : state)
        TFRConsultaEtiquetas::RellenaTablaEtiquetas(2, QStringLiteral("1"), 0);
}

void BM_RellenoInsertSelectDirecto(benchmark::State &state)
{
    QStringList selects;
    for (const QChar x : kTallas)
        selects << QStringLiteral("SELECT D.D%1 DA, A.C_ARTICULO, C.DESCRIPCION COLOR, B.CODIGOINTERNO || 'X%1' || A.C_COLOR "
                                  "CBARRAS, A.T%1 CANTIDAD, B.DESCRIPCION, B.PVP, B.DESCUENTOREBAJAS, "
                                  "B.PVP - B.PVP * B.DESCUENTOREBAJAS / 100 PRECIODESC FROM TDETALLEALBARAN A, TARTICULO B, "
                                  "TCOLOR C, TTALLA D WHERE A.C_ARTICULO = B.CODIGO AND A.C_COLOR = C.CODIGO AND "
                                  "D.CODIGO = B.C_TALLA AND A.C_ALBARAN = ? AND A.T%1 > 0")
                       .arg(x);
    const QString sql = QStringLiteral("INSERT INTO TTEMPETIQUETA (CODIGO, DA, C_ARTICULO, COLOR, CBARRAS, CANTIDAD, DESCRIPCION, "
                                       "PVP, DESCUENTOREBAJAS, PRECIODESC) SELECT GEN_ID(GC_TEMPETIQUETA, 1), X.* FROM (") +
                        selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") X");
    for (auto _ : state) {
        Transaction tx(db());
        tx.start();
        Statement d(db(), &tx), st(db(), &tx);
        d.prepare(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
        d.execute();
        st.prepare(sql, false);
        for (int i = 0; i < 11; ++i)
            st.setParam(i, 1);
        st.execute();
        tx.commit();
    }
}

void BM_ActualizacionStock(benchmark::State &state)
{
    const bool desnudo = state.range(0) == 1;
    const QString tabla = desnudo ? QStringLiteral("TSTOCKDESNUDO") : QStringLiteral("TARTICULOALMACEN");
    for (auto _ : state) {
        Transaction tx(db());
        tx.start();
        Statement st(db(), &tx);
        st.prepare(QStringLiteral("UPDATE %1 SET TB = COALESCE(TB, 0) + 1 WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?")
                       .arg(tabla));
        for (int i = 1; i <= kFilasStock / kColores; ++i)
            for (int color = 1; color <= kColores; ++color) {
                st.setParam(0, QStringLiteral("A%1").arg(i));
                st.setParam(1, color);
                st.execute();
            }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kFilasStock);
}

BENCHMARK(BM_RejillaColores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RejillaInsercionesDirectas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscaneoAgrupado)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscaneoSqlDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RellenoEtiquetas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RellenoInsertSelectDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActualizacionStock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        TLocalConfig::SetGlobal(nullptr);
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
