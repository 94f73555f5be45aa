// Data layer against the raw client API on an embedded database built for the run (medians of 5):
//  - fetching 100,000 rows of five columns (integer, text, NUMERIC(15,2), integer, date; dialect 1
//    gives double and timestamp): a Query opened and every row fetched, against a raw cursor that
//    decodes every column into the value the dataset gives (int, QString from UTF-8, double, int,
//    local QDateTime, memoised by its bits as the program does; null kept as null) and holds them
//    all, one value after another; both let go of the rows inside the measured run.
//    Goal: fetch <= 1.15x raw, judged on BM_FetchIntercalado (the two in turn, which first
//    alternating);
//  - posting 10,000 rows in one read-committed transaction, the kind the program's Transaction
//    starts by default (Table, opened on the table and holding every row posted, vs. a raw
//    prepared insert), each run on the empty table, the versions of the last run's rows collected
//    before it (untimed). Goal: post <= 1.5x raw.
// Both fetch sides hold every row (~30 MB here) and report the memory the rows took ("B/fila":
// resident growth per row while they are held; read it from a run of one side alone, as the heap
// one side grew is reused by the other). The program tunes the heap at start (tuneHeapForDatasets)
// so that memory is not handed back at each close and faulted in again at the next open; the
// benchmark does the same for both sides.
#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/FbApi.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

const int kFetchRows = bench::filas(100000);
const int kPostRows = bench::filas(10000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;

const char *kSelect = "SELECT CODIGO, NOMBRE, PRECIO, CANTIDAD, FECHA FROM TBENCH";

// Resident memory of the process, in bytes.
double residente()
{
    std::ifstream statm("/proc/self/statm");
    long total = 0, res = 0;
    statm >> total >> res;
    return double(res) * double(sysconf(_SC_PAGESIZE));
}

void setUpDatabase()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString file = g_dir->filePath(QStringLiteral("bench.fdb"));
    Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString());
    g_db = std::make_unique<Connection>(file, QStringLiteral("SYSDBA"), QString());
    g_db->connect();
    for (const char *table : {"TBENCH", "TPOST"})
        g_db->executeSql(QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
                                        "PRECIO NUMERIC(15,2), CANTIDAD INTEGER, FECHA DATE)")
                             .arg(QLatin1String(table)));
    Transaction tx(*g_db);
    tx.start();
    Statement ins(*g_db, &tx);
    ins.prepare(QStringLiteral("INSERT INTO TBENCH VALUES (?, ?, ?, ?, ?)"));
    const QDateTime when(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < kFetchRows; ++i) {
        ins.setParam(0, i);
        ins.setParam(1, QStringLiteral("Artículo de prueba %1").arg(i));
        ins.setParam(2, i * 0.25);
        ins.setParam(3, i % 17);
        ins.setParam(4, when.addDays(i % 365));
        ins.execute();
    }
    tx.commit();
}

// Untimed: the rows of the last run deleted and their versions collected, so that neither side
// meets them.
void clearPostTable()
{
    g_db->executeSql(QStringLiteral("DELETE FROM TPOST"));
    bench::recogeVersiones(*g_db, "TPOST");
}

// The program's side: a Query opened and every row fetched; `crecido` (when given) gets the
// resident growth while the rows are held. Gives the rows fetched.
int fetchPrograma(double *crecido = nullptr)
{
    const double antes = residente();
    Query q(*g_db);
    q.setSqlText(QString::fromLatin1(kSelect));
    q.open();
    const int n = q.recordCount();   // fetches every row
    if (crecido)
        *crecido = std::max(*crecido, residente() - antes);
    q.close();
    return n;
}

void BM_FetchQuery(benchmark::State &state)
{
    static double crecido = 0;   // the first run grows the heap; later ones reuse it
    for (auto _ : state)
        if (fetchPrograma(&crecido) != kFetchRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kFetchRows);
    state.counters["B/fila"] = crecido / kFetchRows;
}

// The floor: a raw cursor decoding every column into the dataset's values, all held until the
// end. Its memo of local date-times lives as long as the object, as the program's does.
class FetchCrudo
{
public:
    int paso(double *crecido = nullptr)
    {
        using namespace Firebird;
        constexpr unsigned kCols = 5;
        // The column types the table declares, as the engine describes them in dialect 1.
        const unsigned kTypes[kCols] = {SQL_LONG, SQL_VARYING, SQL_DOUBLE, SQL_LONG, SQL_TIMESTAMP};
        const double antes = residente();
        FbStatus st;
        ITransaction *tra = Transaction::startEngineTransaction(*g_db, Transaction::Isolation::ReadCommitted);
        IStatement *stmt = g_db->attachment()->prepare(&st, tra, 0, kSelect, FbApi::kDialect,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        unsigned off[kCols], nul[kCols];
        bool tipos = true;
        for (unsigned i = 0; i < kCols; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
            tipos = tipos && (meta->getType(&st, i) & ~1u) == kTypes[i];
        }
        int rows = 0;
        if (tipos) {
            IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
            // Every row held, its values one after another in blocks of 2,048 (64 KiB, never moved
            // once stored; under the allocator's mmap threshold, as the dataset's blocks are): the
            // leanest storage of decoded values.
            std::vector<std::vector<QVariant>> bloques;
            std::vector<QVariant> *valores = nullptr;
            auto nulo = [&](unsigned i) { return *reinterpret_cast<const short *>(&buf[nul[i]]) != 0; };
            while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
                int code, qty;
                double price;
                ISC_TIMESTAMP when;
                unsigned short len;
                std::memcpy(&code, &buf[off[0]], 4);
                std::memcpy(&len, &buf[off[1]], 2);
                std::memcpy(&price, &buf[off[2]], 8);
                std::memcpy(&qty, &buf[off[3]], 4);
                std::memcpy(&when, &buf[off[4]], sizeof when);
                if (!valores || valores->size() + kCols > valores->capacity()) {
                    valores = &bloques.emplace_back();
                    valores->reserve(2048);
                }
                valores->emplace_back(nulo(0) ? QVariant() : QVariant(code));
                valores->emplace_back(nulo(1) ? QVariant()
                                             : QVariant(QString::fromUtf8(reinterpret_cast<const char *>(&buf[off[1] + 2]), len)));
                valores->emplace_back(nulo(2) ? QVariant() : QVariant(price));
                valores->emplace_back(nulo(3) ? QVariant() : QVariant(qty));
                valores->emplace_back(nulo(4) ? QVariant() : QVariant(momento(when)));
                ++rows;
            }
            benchmark::DoNotOptimize(bloques.data());
            if (crecido)
                *crecido = std::max(*crecido, residente() - antes);
            rs->close(&st);
        }
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        return tipos ? rows : -1;   // another column type: no row count can match
    }

private:
    // A local date and time costs a time-zone look-up: the values met are kept by their bits.
    const QDateTime &momento(const ISC_TIMESTAMP &ts)
    {
        constexpr qint64 kJulianOffset = 2400001;   // Firebird's day 0 is 17 November 1858
        const quint64 clave = (quint64(quint32(ts.timestamp_date)) << 32) | quint32(ts.timestamp_time);
        Memo &m = m_memo[(clave * 0x9E3779B97F4A7C15ull) >> 54];
        if (m.clave != clave) {
            m.clave = clave;
            m.valor = QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianOffset),
                                QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
        }
        return m.valor;
    }
    struct Memo {
        quint64 clave = ~quint64(0);
        QDateTime valor;
    };
    std::vector<Memo> m_memo = std::vector<Memo>(1024);
};

void BM_FetchRaw(benchmark::State &state)
{
    FetchCrudo suelo;
    static double crecido = 0;   // the first run grows the heap; later ones reuse it
    for (auto _ : state)
        if (suelo.paso(&crecido) != kFetchRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kFetchRows);
    state.counters["B/fila"] = crecido / kFetchRows;
}

// Both sides side by side, which first alternating (bench::Intercalado): alone, each side's median
// met a different moment of a shared machine. Counters programa_ms, suelo_ms and ratio.
void BM_FetchIntercalado(benchmark::State &state)
{
    FetchCrudo suelo;
    bench::Intercalado medida;
    for (auto _ : state) {
        int filas[2] = {};
        medida.par(state, [&](bool esPrograma) { filas[esPrograma ? 0 : 1] = esPrograma ? fetchPrograma() : suelo.paso(); });
        if (filas[0] != kFetchRows || filas[1] != kFetchRows) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    medida.informa(state, "ms", 1e3);
}

void BM_PostTable(benchmark::State &state)
{
    const QDateTime when(QDate(2024, 1, 1), QTime(0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        clearPostTable();
        state.ResumeTiming();
        Transaction tx(*g_db);
        tx.start();
        Table t(*g_db);
        t.setTransaction(&tx);
        t.setTableName(QStringLiteral("TPOST"));
        t.open();
        for (int i = 0; i < kPostRows; ++i) {
            t.append();
            t.setFieldValue(QStringLiteral("CODIGO"), i);
            t.setFieldValue(QStringLiteral("NOMBRE"), QStringLiteral("Artículo de prueba %1").arg(i));
            t.setFieldValue(QStringLiteral("PRECIO"), i * 0.25);
            t.setFieldValue(QStringLiteral("CANTIDAD"), i % 17);
            t.setFieldValue(QStringLiteral("FECHA"), when);
            t.post();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kPostRows);
}

void BM_PostRaw(benchmark::State &state)
{
    using namespace Firebird;
    struct Msg {
        int code;
        short codeNull;
        unsigned short nameLen;
        char name[160];
        short nameNull;
        double price;
        short priceNull;
        int qty;
        short qtyNull;
        ISC_TIMESTAMP when;
        short whenNull;
    };
    for (auto _ : state) {
        state.PauseTiming();
        clearPostTable();
        state.ResumeTiming();
        FbStatus st;
        ITransaction *tra = Transaction::startEngineTransaction(*g_db, Transaction::Isolation::ReadCommitted);
        const char *sql = "INSERT INTO TPOST VALUES (?, ?, ?, ?, ?)";
        IStatement *stmt = g_db->attachment()->prepare(&st, tra, 0, sql, FbApi::kDialect,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
        IMetadataBuilder *b = stmt->getInputMetadata(&st)->getBuilder(&st);
        const unsigned types[] = {SQL_LONG, SQL_VARYING, SQL_DOUBLE, SQL_LONG, SQL_TIMESTAMP};
        const unsigned lengths[] = {4, 160, 8, 4, 8};
        for (unsigned i = 0; i < 5; ++i) {
            b->setType(&st, i, types[i]);
            b->setLength(&st, i, lengths[i]);
            b->setScale(&st, i, 0);
            if (types[i] == SQL_VARYING)
                b->setCharSet(&st, i, FbApi::kCharsetUtf8);
        }
        IMessageMetadata *meta = b->getMetadata(&st);
        b->release();
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        unsigned off[5], nul[5];
        for (unsigned i = 0; i < 5; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
            *reinterpret_cast<short *>(&buf[nul[i]]) = 0;
        }
        ISC_TIMESTAMP when{ISC_DATE(QDate(2024, 1, 1).toJulianDay() - 2400001), 0};
        for (int i = 0; i < kPostRows; ++i) {
            const QByteArray name = QStringLiteral("Artículo de prueba %1").arg(i).toUtf8();
            const unsigned short len = static_cast<unsigned short>(name.size());
            const double price = i * 0.25;
            const int qty = i % 17;
            std::memcpy(&buf[off[0]], &i, 4);
            std::memcpy(&buf[off[1]], &len, 2);
            std::memcpy(&buf[off[1] + 2], name.constData(), len);
            std::memcpy(&buf[off[2]], &price, 8);
            std::memcpy(&buf[off[3]], &qty, 4);
            std::memcpy(&buf[off[4]], &when, sizeof when);
            stmt->execute(&st, tra, meta, buf.data(), nullptr, nullptr);
        }
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
    }
    state.SetItemsProcessed(state.iterations() * kPostRows);
}

BENCHMARK(BM_FetchQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchRaw)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_PostTable)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));
BENCHMARK(BM_PostRaw)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

} // namespace

int main(int argc, char **argv)
{
    tuneHeapForDatasets();
    keepLocalTimeZoneLoaded();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    g_dir.reset();
    return 0;
}
