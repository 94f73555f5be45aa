// The accounting exports: 100,000 journal rows to XDiario.txt through the checked line builder and
// the writer, against a bare fixed-width writer (snprintf into a buffered file) over the same rows;
// the four comma-separated files for 100,000 rows; the journal procedure over 20,000 invoices, and
// their XDiario.txt through the procedure, the line builder and the writer against the same rows
// fetched and written by snprintf. The database benchmarks repeat 5 times: read their medians.
#include "BenchSupport.h"
#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFilas = 100000;

const std::vector<TFilaDiario> &filas()
{
    static const std::vector<TFilaDiario> f = [] {
        std::vector<TFilaDiario> v;
        v.reserve(kFilas);
        for (int i = 0; i < kFilas; ++i) {
            TFilaDiario d;
            d.asiento = i / 4 + 1;
            d.fecha = QDate(2026, 3, 1).addDays(i % 31);
            d.cuenta = QStringLiteral("4300%1").arg(i % 100000, 5, 10, QLatin1Char('0'));
            d.contrapartida = QStringLiteral("700000000");
            d.dh = (i % 2) ? QStringLiteral("H") : QStringLiteral("D");
            d.importe = (i % 9973) + 0.5;
            d.concepto = QStringLiteral("N/FRA. A/%1 CLIENTE DE PRUEBA").arg(i);
            d.nfactura = i;
            d.iva = 21;
            d.recargo = 5.2;
            d.base = (i % 9973);
            d.diario = QStringLiteral("FA");
            v.push_back(d);
        }
        return v;
    }();
    return f;
}

void BM_XDiarioExportaUtil(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto &v = filas();
    for (auto _ : state) {
        TExportaUtil w;
        w.SeparadorDecimal = QStringLiteral(".");
        w.NuevoFichero(dir.filePath(QStringLiteral("XDiario.txt")));
        int n = 0;
        for (const TFilaDiario &f : v)
            w.WriteBuffer(TLineasContables::XDiario(w, f, QStringLiteral("EURO"), ++n));
        w.CierraFichero();
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_XDiarioExportaUtil)->Unit(benchmark::kMillisecond);

// The floor: the same fields by snprintf into a buffered file, no checks, no temporary name.
void BM_XDiarioSnprintf(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto &v = filas();
    const QByteArray ruta = dir.filePath(QStringLiteral("XDiario.txt")).toLocal8Bit();
    char linea[400];
    for (auto _ : state) {
        FILE *f = std::fopen(ruta.constData(), "wb");
        for (const TFilaDiario &d : v) {
            const bool haber = d.dh == QLatin1String("H");
            const QByteArray fecha = d.fecha.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            const QByteArray cuenta = d.cuenta.toLatin1(), contra = d.contrapartida.toLatin1(),
                             concepto = d.concepto.left(25).toLatin1();
            const int n = std::snprintf(linea, sizeof linea,
                                        "%6d%-8s%-12s%-12s%16s%-25s%16s%8d%16s%5s%5s%108s2%16.15g%16.15g%16.15gF\r\n",
                                        d.asiento, fecha.constData(), cuenta.constData(), contra.constData(), "0",
                                        concepto.constData(), "0", d.nfactura.toInt(), "0", "21", "5.2", "",
                                        haber ? 0.0 : d.importe, haber ? d.importe : 0.0, d.base);
            std::fwrite(linea, 1, size_t(n), f);
        }
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_XDiarioSnprintf)->Unit(benchmark::kMillisecond);

void BM_CuatroFicherosContapro(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto &v = filas();
    for (auto _ : state) {
        TExportaUtil apuntes, plan, auxiliar, fechas;
        apuntes.SeparadorDecimal = QStringLiteral(",");
        fechas.NuevoFichero(dir.filePath(QStringLiteral("fechas.txt")));
        apuntes.NuevoFichero(dir.filePath(QStringLiteral("apuntes.txt")));
        plan.NuevoFichero(dir.filePath(QStringLiteral("plan.txt")));
        auxiliar.NuevoFichero(dir.filePath(QStringLiteral("auxiliar.txt")));
        fechas.WriteBuffer(TLineasContables::Fechas(QStringLiteral("EMPRESA"), QDate::currentDate(), QDate(2026, 3, 1),
                                                    QDate(2026, 3, 31), 2, 4, false, true, false, false, false,
                                                    QStringLiteral("EURO")));
        int n = 0;
        for (const TFilaDiario &f : v) {
            apuntes.WriteBuffer(TLineasContables::Apunte(apuntes, f, ++n));
            const TFilaSubcuenta s{f.cuenta, f.concepto, QStringLiteral("12345678Z"), QStringLiteral("C/ MAYOR 1"),
                                   QStringLiteral("VITORIA"), QStringLiteral("ARABA"), QStringLiteral("01001"),
                                   QStringLiteral("945000000"), QString()};
            plan.WriteBuffer(TLineasContables::Plan(plan, s, n));
            auxiliar.WriteBuffer(TLineasContables::Auxiliar(auxiliar, s, n));
        }
        for (TExportaUtil *w : {&fechas, &apuntes, &plan, &auxiliar})
            w->Completar();
        for (TExportaUtil *w : {&fechas, &apuntes, &plan, &auxiliar})
            w->Publicar();
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_CuatroFicherosContapro)->Unit(benchmark::kMillisecond);

// 20,000 customer invoices of one note with two lines (21 % and 10 %) each, in a database kept for
// the run and filled through the totals triggers, so the journal reads what an invoice typed by
// hand stores. Each note gets its lines before it is attached to its invoice: the invoice's totals
// are worked out once, not once per line. Let go before the program ends: the engine is gone by
// the time statics are destroyed.
constexpr int kFacturas = 20000;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;
double g_llenadoMs = 0;

Connection &veinteMilFacturas()
{
    std::unique_ptr<Connection> &db = g_db;
    if (db)
        return *db;
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("ej.fdb"));
    bench::creaEjercicio(ruta);
    db = std::make_unique<Connection>(ruta, QStringLiteral("SYSDBA"), QString());
    db->connect();
    QElapsedTimer reloj;
    reloj.start();
    db->executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
    Transaction &tx = db->defaultTransaction();
    tx.start();
    Statement carga(*db);
    carga.prepare(QStringLiteral(
        "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
        "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, EXENTORECARGO) "
        "VALUES (:I, 'A', :I, 1, '3/1/2026', 'EURO', 1); "
        "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN, C_DIVISA) VALUES (:I, 'A', 1, '3/1/2026', 'EURO'); "
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, C_IVA) VALUES (2 * :I, :I, 1, 100, 1); "
        "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, C_IVA) VALUES (2 * :I + 1, :I, 1, 50, 2); "
        "UPDATE TALBARAN SET C_FACTURA = :I WHERE CODIGO = :I; "
        "I = I + 1; END END"), false);   // the block's own :variables
    carga.setParam(0, kFacturas);
    carga.execute();
    tx.commit();
    g_llenadoMs = double(reloj.elapsed());
    return *db;
}

// The journal procedure alone; the debits less the credits of its rows, in cents, must be 0.
void BM_DiarioVeinteMilFacturas(benchmark::State &state)
{
    Connection &db = veinteMilFacturas();
    for (auto _ : state) {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT COUNT(*), SUM(IIF(D_H = 'D', 1, -1) * ROUND(IMPORTE * 100)) "
                                  "FROM PEXPORTACONTAPRO (1,0,0,0,0,0,'','','','3/1/2026','3/31/2026','FA',"
                                  "'700000000','430000000','477000000','477500000','473000000','600000000','400000000',"
                                  "'472000000','472500000','475100000','EURO',NULL,NULL,NULL)"));
        st.execute();
        Row r;
        st.fetch(r);
        state.counters["filas"] = r[0].toDouble();
        state.counters["descuadre_centimos"] = r[1].toDouble();
    }
    state.counters["llenado_ms"] = g_llenadoMs;
    state.SetItemsProcessed(state.iterations() * kFacturas);
}
BENCHMARK(BM_DiarioVeinteMilFacturas)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The Contaplus journal of the 20,000 invoices: the procedure's rows read in one read-only
// transaction, as the export does.
const QString kDiarioContaplus = QStringLiteral(
    "SELECT * FROM PEXPORTACONTAPLUS (1,0,0,0,0,0,'','','','3/1/2026','3/31/2026','FA',"
    "'700000000','430000000','477000000','477500000','473000000','600000000','400000000',"
    "'472000000','472500000','475100000','EURO',NULL,NULL,NULL)");

// Through the export's own row mapping, line builder and writer (XDiario.txt under a temporary
// name, renamed at the end).
void BM_XDiarioVeinteMilFacturas(benchmark::State &state)
{
    Connection &db = veinteMilFacturas();
    QTemporaryDir dir;
    for (auto _ : state) {
        Transaction lectura(db, Transaction::Isolation::ReadOnly);
        lectura.start();
        Statement st(db, &lectura);
        st.prepare(kDiarioContaplus);
        st.execute();
        TExportaUtil w;
        w.SeparadorDecimal = QStringLiteral(".");
        w.NuevoFichero(dir.filePath(QStringLiteral("XDiario.txt")));
        const QString divisa = QStringLiteral("EURO");
        Row r;
        int fila = 0;
        while (st.fetch(r)) {
            TFilaDiario f;
            f.asiento = r[0].toInt();
            f.fecha = r[1].toDate();
            f.cuenta = r[2].toString().trimmed();
            f.contrapartida = r[3].toString().trimmed();
            f.dh = r[4].toString();
            f.importe = r[5].toDouble();
            f.concepto = r[6].toString();
            f.nfactura = r[7];
            f.iva = r[8].toDouble();
            f.recargo = r[9].toDouble();
            f.base = r[10].toDouble();
            w.WriteBuffer(TLineasContables::XDiario(w, f, divisa, ++fila));
        }
        w.CierraFichero();
        lectura.commit();
        state.counters["lineas"] = fila;
    }
    state.SetItemsProcessed(state.iterations() * kFacturas);
}
BENCHMARK(BM_XDiarioVeinteMilFacturas)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The floor: the same rows fetched and formatted by snprintf into a buffered file.
void BM_XDiarioVeinteMilFacturasEnBruto(benchmark::State &state)
{
    Connection &db = veinteMilFacturas();
    QTemporaryDir dir;
    const QByteArray ruta = dir.filePath(QStringLiteral("XDiario.txt")).toLocal8Bit();
    char linea[400];
    for (auto _ : state) {
        Transaction lectura(db, Transaction::Isolation::ReadOnly);
        lectura.start();
        Statement st(db, &lectura);
        st.prepare(kDiarioContaplus);
        st.execute();
        FILE *out = std::fopen(ruta.constData(), "wb");
        Row r;
        int fila = 0;
        while (st.fetch(r)) {
            const bool haber = r[4].toString() == QLatin1String("H");
            const double importe = r[5].toDouble();
            const QByteArray fecha = r[1].toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            const QByteArray cuenta = r[2].toString().trimmed().toLatin1(), contra = r[3].toString().trimmed().toLatin1(),
                             concepto = r[6].toString().left(25).toLatin1();
            const int n = std::snprintf(linea, sizeof linea,
                                        "%6d%-8s%-12s%-12s%16s%-25s%16s%8d%16s%5.15g%5.15g%108s2%16.15g%16.15g%16.15gF\r\n",
                                        r[0].toInt(), fecha.constData(), cuenta.constData(), contra.constData(), "0",
                                        concepto.constData(), "0", r[7].toInt(), "0", r[8].toDouble(), r[9].toDouble(), "",
                                        haber ? 0.0 : importe, haber ? importe : 0.0, r[10].toDouble());
            std::fwrite(linea, 1, size_t(n), out);
            ++fila;
        }
        std::fclose(out);
        lectura.commit();
        state.counters["lineas"] = fila;
    }
    state.SetItemsProcessed(state.iterations() * kFacturas);
}
BENCHMARK(BM_XDiarioVeinteMilFacturasEnBruto)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    g_dir.reset();
    return 0;
}
