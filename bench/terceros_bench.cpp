// Parties: the agent reassignment and the link rebuild against the bare statements they stand
// for, over 100,000 sales orders and 100,000 delivery notes; and the IBAN routines' rate.
//
//   build/bench/terceros_bench
#include "core/TLocalConfig.h"
#include "core/UUtilSepa.h"
#include "BenchSupport.h"
#include "data/TDMDB.h"
#include "masters/parties/TServicioAgente.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

const int kDocumentos = bench::filas(100000);

struct Base {
    QTemporaryDir carpeta;
    std::unique_ptr<TLocalConfig> config;
    std::unique_ptr<TDMDB> dmdb;
    Connection &db() { return dmdb->Ejercicio(); }

    Base()
    {
        const QString path = QDir(carpeta.path()).filePath(QStringLiteral("terceros.fdb"));
        bench::creaEjercicio(path);
        config = bench::configEn(carpeta);
        dmdb = std::make_unique<TDMDB>(nullptr, config.get());
        dmdb->ConectarEjercicio(path);
        Transaction t(db());
        t.start();
        auto run = [&](const QString &s) {
            try {
                Statement st(db(), &t);
                st.prepare(s);
                st.execute();
            } catch (const std::exception &e) {
                throw std::runtime_error(s.left(60).toStdString() + ": " + e.what());
            }
        };
        run(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (1, 'ORIGEN')"));
        run(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (2, 'DESTINO')"));
        // 0..99999 from five crossed digit tables (no PSQL loop: ":" would read as a parameter).
        QStringList d;
        for (int i = 0; i < 10; ++i)
            d << QStringLiteral("SELECT %1 AS N FROM RDB$DATABASE").arg(i);
        const QString digitos = QLatin1Char('(') + d.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
        const QString numeros = QStringLiteral("(SELECT A.N + 10 * B.N + 100 * C.N + 1000 * D.N + 10000 * E.N AS X "
                                               "FROM %1 A, %1 B, %1 C, %1 D, %1 E)")
                                    .arg(digitos);
        run(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) SELECT X + 1, 'CLIENTE' FROM %1 WHERE X < 500")
                .arg(numeros));
        run(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_AGENTE) "
                           "SELECT X + 1, 'A', MOD(X, 500) + 1, MOD(X, 2) + 1 FROM %1 WHERE X < %2")
                .arg(numeros)
                .arg(kDocumentos));
        run(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_AGENTE) "
                           "SELECT X + 1, 'A', MOD(X, 500) + 1, 1 FROM %1 WHERE X < %2")
                .arg(numeros)
                .arg(kDocumentos));
        run(QStringLiteral("UPDATE TCLIENTE SET C_AGENTE = 1 WHERE MOD(CODIGO, 3) = 0"));
        t.commit();
    }
};

Base &base()
{
    static Base b;
    return b;
}

// Runs `cuerpo` in a transaction that is rolled back untimed, so every iteration sees the same rows.
template <typename F>
void enTransaccion(benchmark::State &state, F cuerpo)
{
    Transaction &t = base().db().defaultTransaction();
    for (auto _ : state) {
        t.start();
        cuerpo(t);
        state.PauseTiming();
        t.rollback();
        // Read the rows back untimed so the undone versions are collected before the next run.
        Statement st(base().db());
        st.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM TPEDIDOVENTA) + (SELECT COUNT(*) FROM TALBARAN) "
                                  "+ (SELECT COUNT(*) FROM TCLIENTE) + (SELECT COUNT(*) FROM TAGENTECLIENTE) "
                                  "FROM RDB$DATABASE"));
        st.execute();
        state.ResumeTiming();
    }
}

void BM_ReasignarAgente(benchmark::State &state)
{
    TServicioAgente::Traspaso tr;
    tr.borrarOrigen = false;
    enTransaccion(state, [&](Transaction &) { TServicioAgente::Reasignar(1, 2, tr); });
}
BENCHMARK(BM_ReasignarAgente)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_ReasignarUpdatesDesnudos(benchmark::State &state)
{
    enTransaccion(state, [&](Transaction &t) {
        for (const char *s : {"update tpedidoventa set c_agente = 2 where c_agente = 1",
                              "update talbaran set c_agente = 2 where c_agente = 1",
                              "update tcliente set c_agente = 2 where c_agente = 1",
                              "update tagentecliente set c_agente = 2 where c_agente = 1 and c_cliente not in "
                              "(select c_cliente from tagentecliente where c_agente = 2)",
                              "delete from tagentecliente where c_agente = 1"}) {
            Statement st(base().db(), &t);
            st.prepare(QString::fromLatin1(s));
            st.execute();
        }
    });
}
BENCHMARK(BM_ReasignarUpdatesDesnudos)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_PActualizarAgentes(benchmark::State &state)
{
    enTransaccion(state, [&](Transaction &) { TServicioAgente::ActualizarAgentes(); });
}
BENCHMARK(BM_PActualizarAgentes)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_InsertSelectDesnudo(benchmark::State &state)
{
    enTransaccion(state, [&](Transaction &t) {
        Statement st(base().db(), &t);
        st.prepare(QStringLiteral("INSERT INTO TAGENTECLIENTE (C_AGENTE, C_CLIENTE) SELECT DISTINCT C_AGENTE, C_CLIENTE "
                                  "FROM TPEDIDOVENTA WHERE C_AGENTE IS NOT NULL AND C_CLIENTE IS NOT NULL"));
        st.execute();
    });
}
BENCHMARK(BM_InsertSelectDesnudo)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_ProcedimientoDesnudo(benchmark::State &state)
{
    enTransaccion(state, [&](Transaction &t) {
        Statement st(base().db(), &t);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PACTUALIZARAGENTES"));
        st.execute();
    });
}
BENCHMARK(BM_ProcedimientoDesnudo)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_FormatearIBAN(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UUtilSepa::FormatearIBAN(QString::number(i % 10000), QStringLiteral("418"),
                                                          QStringLiteral("45"), QString::number(200051332 + i),
                                                          QStringLiteral("ES")));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatearIBAN)->Iterations(bench::veces(1000000));

void BM_ValidarIBAN(benchmark::State &state)
{
    const QString iban = QStringLiteral("ES91 2100 0418 4502 0005 1332");
    for (auto _ : state)
        benchmark::DoNotOptimize(UUtilSepa::ValidarIBAN(iban));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidarIBAN)->Iterations(bench::veces(1000000));

} // namespace

int main(int argc, char **argv)
{
    // No screen is needed, as in every other benchmark that makes windows.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    base();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
