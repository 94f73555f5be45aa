// The bulk tariff change against the bare SQL it stands for, on a fiscal-year database of 100,000
// articles built for the run: "Multiplicar" with rounding over every article (filter by code
// range, factor bound, three statements in one transaction, rolled back after each pass) against
// the same three UPDATE statements with the factor and range written into the text (goal <= 1.2x).
//
//   build/bench/tarifas_bench
#include "BenchSupport.h"
#include "masters/tariffs/TServicioIncrementoTarifas.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

const int kArticulos = bench::filas(100000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("tarifas.fdb"));
    bench::creaEjercicio(ruta);
    g_db = std::make_unique<Connection>(ruta, QStringLiteral("SYSDBA"), QString());
    g_db->connect();
    Transaction tx(*g_db);
    tx.start();
    Statement st(*g_db, &tx);
    st.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, C_IVA) VALUES (?, 'ARTICULO', ?, 1)"));
    for (int i = 0; i < kArticulos; ++i) {
        st.setParam(0, QStringLiteral("A%1").arg(i, 7, 10, QLatin1Char('0')));
        st.setParam(1, 10.0 + (i % 100) / 10.0);
        st.execute();
    }
    tx.commit();
}

TServicioIncrementoTarifas::Filtro filtro()
{
    TServicioIncrementoTarifas::Filtro f;
    f.desde = QStringLiteral("A");
    f.hasta = QStringLiteral("AZ");
    return f;
}

void BM_MultiplicarConRedondeo(benchmark::State &state)
{
    Transaction &tx = g_db->defaultTransaction();
    TServicioIncrementoTarifas s(*g_db, tx);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Multiplicar(filtro(), QStringLiteral("Tarifa1"), QStringLiteral("1,07"), true));
        state.PauseTiming();
        s.Deshacer();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kArticulos);
}

void BM_UpdatesDirectos(benchmark::State &state)
{
    Transaction tx(*g_db);
    const QString w = QStringLiteral("CODIGO >= 'A' AND (CODIGO <= 'AZ')");
    const QString r = QStringLiteral("f_truncate((TARIFA1*100+50)/100)");
    const QStringList sql{QStringLiteral("UPDATE TARTICULO SET TARIFA1 = TARIFA1 * 1.07 WHERE %1").arg(w),
                          QStringLiteral("UPDATE TARTICULO SET TARIFA1 = %1 WHERE %2 AND NOT(%1 < TARIFA1)").arg(r, w),
                          QStringLiteral("UPDATE TARTICULO SET TARIFA1 = %1 + 0.5 WHERE %2 AND %1 < TARIFA1").arg(r, w)};
    for (auto _ : state) {
        tx.start();
        for (const QString &s : sql) {
            Statement st(*g_db, &tx);
            st.prepare(s, false);
            st.execute();
        }
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kArticulos);
}

BENCHMARK(BM_MultiplicarConRedondeo)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));
BENCHMARK(BM_UpdatesDirectos)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

} // namespace

int main(int argc, char **argv)
{
    tuneHeapForDatasets();
    keepLocalTimeZoneLoaded();
    QCoreApplication app(argc, argv);
    prepara();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
