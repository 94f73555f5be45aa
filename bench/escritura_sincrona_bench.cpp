// The floor under tills sharing one server: the synchronous page writes of one sale, as the
// server does them (8 KB pwrite on a file opened O_DSYNC, as it opens a database with forced
// writes), by 1, 2, 4 and 8 threads of a bare program, no database at all. Per sale, as traced
// on the server while one till sells 10-line TicketBAI tickets: the commit writes kPaginasCommit
// pages of its own and the transaction-inventory page; every transaction start writes the header
// page (offset 0). Two cases:
//  - BM_EscriturasLibres: nothing shared but the file: how far the disk itself lets writes from
//    several threads overlap;
//  - BM_EscriturasEnCadena: the commit's writes under one lock, as the sale's commit runs while it
//    holds the series row and the chain head every till needs (one chain per issuer).
// The first case bounds what any number of tills can reach on this disk; the second, what tills
// whose commits take turns can reach.
//
//   build/bench/escritura_sincrona_bench
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPagina = 8192;
constexpr int kPaginasCommit = 36;   // data and index pages a 10-line sale's commit writes
constexpr int kInicios = 1;          // transaction starts per sale (header page)
const int kVentasPorHilo = qEnvironmentVariableIsSet("QV_BENCH_UNA_VEZ") ? 3 : 60;

void escribe(int fd, const char *pagina, qint64 numero)
{
    if (::pwrite(fd, pagina, kPagina, numero * kPagina) != kPagina)
        throw std::runtime_error(std::strerror(errno));
}

// `hilos` threads, each selling kVentasPorHilo sales on pages of its own; true: the commit's writes
// take turns under one lock.
void mide(benchmark::State &state, bool enCadena)
{
    const int hilos = int(state.range(0));
    QTemporaryDir dir;
    const QByteArray ruta = dir.filePath(QStringLiteral("paginas.bin")).toLocal8Bit();
    const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("no se puede crear el fichero");
        return;
    }
    std::vector<char> pagina(kPagina, 'x');
    std::mutex cabecera, inventario, cadena;
    for (auto _ : state) {
        std::atomic<bool> fallo{false};
        const auto inicio = std::chrono::steady_clock::now();
        std::vector<std::thread> ts;
        for (int h = 0; h < hilos; ++h)
            ts.emplace_back([&, h] {
                try {
                    for (int v = 0; v < kVentasPorHilo; ++v) {
                        for (int i = 0; i < kInicios; ++i) {
                            std::lock_guard<std::mutex> l(cabecera);
                            escribe(fd, pagina.data(), 0);
                        }
                        std::unique_lock<std::mutex> turno(cadena, std::defer_lock);
                        if (enCadena)
                            turno.lock();
                        for (int p = 0; p < kPaginasCommit; ++p)
                            escribe(fd, pagina.data(), 2 + qint64(h) * 4096 + qint64(v % 32) * kPaginasCommit + p);
                        std::lock_guard<std::mutex> l(inventario);
                        escribe(fd, pagina.data(), 1);
                    }
                } catch (...) {
                    fallo = true;
                }
            });
        for (auto &t : ts)
            t.join();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        if (fallo)
            state.SkipWithError("escritura fallida");
        state.counters["ventas/s"] = double(hilos * kVentasPorHilo) / s;
        state.counters["ms/venta/hilo"] = s * 1000.0 / kVentasPorHilo;
    }
    ::close(fd);
}

void BM_EscriturasLibres(benchmark::State &state)
{
    mide(state, false);
}

void BM_EscriturasEnCadena(benchmark::State &state)
{
    mide(state, true);
}

BENCHMARK(BM_EscriturasLibres)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscriturasEnCadena)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
