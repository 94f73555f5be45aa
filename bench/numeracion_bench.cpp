// The price of taking a series number through the conflict retry, with no other till about: the
// procedure alone in a transaction of its own, the same through ConflictRetry (its own
// transaction), and inside an open transaction (a savepoint per number).
//
//   build/bench/numeracion_bench
#include "BenchSupport.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

Connection &db()
{
    static QTemporaryDir carpeta;
    static Connection c;
    if (!c.connected()) {
        const QString path = QDir(carpeta.path()).filePath(QStringLiteral("numeracion.fdb"));
        bench::creaEjercicio(path);
        c.setDatabase(path);
        c.setUser(QStringLiteral("SYSDBA"));
        c.connect();
    }
    return c;
}

void numero(Transaction &tx)
{
    Statement st(db(), &tx);
    st.prepare(QStringLiteral("EXECUTE PROCEDURE PNUMEROTICKETSIGUIENTE(?)"));
    st.setParam(0, QStringLiteral("A"));
    st.execute();
    benchmark::DoNotOptimize(st.outputRow().value(0));
}

void BM_NumeroSinReintento(benchmark::State &state)
{
    Transaction tx(db());
    for (auto _ : state) {
        tx.start();
        numero(tx);
        tx.commit();
    }
}
BENCHMARK(BM_NumeroSinReintento)->Unit(benchmark::kMicrosecond);

void BM_NumeroConReintentoTransaccionPropia(benchmark::State &state)
{
    Transaction tx(db());
    for (auto _ : state)
        ConflictRetry::Ejecutar(tx, [&] { numero(tx); });
}
BENCHMARK(BM_NumeroConReintentoTransaccionPropia)->Unit(benchmark::kMicrosecond);

void BM_NumeroConReintentoEnTransaccionAbierta(benchmark::State &state)
{
    Transaction tx(db());
    for (auto _ : state) {
        tx.start();
        ConflictRetry::Ejecutar(tx, [&] { numero(tx); });
        tx.commit();
    }
}
BENCHMARK(BM_NumeroConReintentoEnTransaccionAbierta)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
