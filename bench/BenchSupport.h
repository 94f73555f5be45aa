#pragma once

// What the benchmark programs share: the fiscal-year database built for a run, the data module on
// it, the test signing certificate and the run itself.
#include "core/TLocalConfig.h"
#include "data/SchemaBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/FbApi.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/sign/XadesSigner.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"
#ifdef QV_BENCH_PLANTILLA
#include "data/TemplateDb.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <ctime>
#include <vector>

namespace bench {

// The CI's single pass (QV_BENCH_UNA_VEZ set) only shows that every benchmark still runs and checks
// what it checks; its figures are not read, so it runs on small data.
inline bool unaVez()
{
    return qEnvironmentVariableIsSet("QV_BENCH_UNA_VEZ");
}

// A fixed count of iterations or repetitions; 1 in the single pass.
inline int veces(int n)
{
    return unaVez() ? 1 : n;
}

// A volume of data (rows, documents, lines, sizes of a run): n normally; in the single pass a
// hundredth of it, never fewer than `minimo` nor more than n.
inline int filas(int n, int minimo = 20)
{
    return unaVez() ? std::min(n, std::max(n / 100, minimo)) : n;
}

// Seconds a timed run lasts: s normally, a short run in the single pass.
inline double segundos(double s, double corto = 0.01)
{
    return unaVez() ? std::min(s, corto) : s;
}

// The median of a side's measures (0 when there are none).
inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU seconds of the calling thread: the embedded engine works in it.
inline double segundosDeHilo()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A program's side and its floor measured side by side within one benchmark: each iteration runs
// one of each back to back, which of them first alternating, so both meet the same phases of a
// shared machine and the same state of the tables. informa() gives the medians over the iterations
// of each side's wall and CPU time and of the ratio of each program run to the floor run beside it.
class Intercalado
{
public:
    // lado(true) runs the program's side, lado(false) the floor's; each time is divided by
    // `unidades` (a batch's count); `tras` runs after each side and `antes(esPrograma)` before it,
    // both untimed. The program's time is the iteration's time (UseManualTime).
    template <typename Lado>
    void par(benchmark::State &state, Lado &&lado, double unidades = 1, const std::function<void()> &tras = {},
             const std::function<void(bool)> &antes = {})
    {
        double t[2] = {}, c[2] = {};   // [0] the program's side, [1] the floor's
        for (const bool esPrograma : {m_programaPrimero, !m_programaPrimero}) {
            if (antes)
                antes(esPrograma);
            const double c0 = segundosDeHilo();
            const auto t0 = std::chrono::steady_clock::now();
            lado(esPrograma);
            t[esPrograma ? 0 : 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / unidades;
            c[esPrograma ? 0 : 1] = (segundosDeHilo() - c0) / unidades;
            if (tras)
                tras();
        }
        m_t[0].push_back(t[0]);
        m_t[1].push_back(t[1]);
        m_c[0].push_back(c[0]);
        m_c[1].push_back(c[1]);
        m_ratios.push_back(t[0] / t[1]);
        state.SetIterationTime(t[0]);
        m_programaPrimero = !m_programaPrimero;
    }

    // Counters programa_<unidad>, suelo_<unidad>, programa_cpu_<unidad>, suelo_cpu_<unidad> (the
    // seconds times `escala`), ratio, and ratio_min / ratio_max (how far single batches strayed).
    void informa(benchmark::State &state, const std::string &unidad, double escala) const
    {
        if (!m_ratios.empty()) {
            state.counters["ratio_min"] = *std::min_element(m_ratios.begin(), m_ratios.end());
            state.counters["ratio_max"] = *std::max_element(m_ratios.begin(), m_ratios.end());
        }
        state.counters["programa_" + unidad] = mediana(m_t[0]) * escala;
        state.counters["suelo_" + unidad] = mediana(m_t[1]) * escala;
        state.counters["programa_cpu_" + unidad] = mediana(m_c[0]) * escala;
        state.counters["suelo_cpu_" + unidad] = mediana(m_c[1]) * escala;
        state.counters["ratio"] = mediana(m_ratios);
    }

private:
    std::vector<double> m_t[2], m_c[2], m_ratios;
    bool m_programaPrimero = true;
};

// An empty fiscal-year database built at ruta from the base schema and every upgrade script; a
// failed build stops the run with the builder's report.
inline void construyeEjercicio(const QString &ruta)
{
    SchemaBuilder b;
    b.createFiscalYearDatabase(ruta, QStringLiteral("SYSDBA"), QString());
    if (!b.ok())
        throw std::runtime_error(b.failureReport().toStdString());
}

// An empty fiscal-year database at ruta. Building one takes most of a program's single pass and half
// a minute of a measured run, so both copy the tests' template, built once per schema and shared by
// the programs. The template's copies skip the disk's wait at commit; a measured run waits as a
// shop's database does, as one built anew.
inline void creaEjercicio(const QString &ruta)
{
#ifdef QV_BENCH_PLANTILLA
    const QString plantilla = qvtest::fiscalTemplate();
    if (plantilla.isEmpty())
        throw std::runtime_error("no se pudo crear la plantilla del ejercicio");
    qvtest::copyTemplate(plantilla, ruta);
    if (!unaVez())
        Connection::setForcedWrites(ruta, QStringLiteral("SYSDBA"), QString(), true);
    return;
#endif
    construyeEjercicio(ruta);
}

// Local settings kept inside the run's folder, never the user's.
inline std::unique_ptr<TLocalConfig> configEn(const QTemporaryDir &dir)
{
    return std::make_unique<TLocalConfig>(dir.filePath(QStringLiteral("qv.ini")), dir.filePath(QStringLiteral("s")));
}

// The data module on the fiscal-year database at ruta, installed as the program's own.
inline void conectaModulo(std::unique_ptr<TDMDB> &dmdb, std::unique_ptr<TDM> &dm, TLocalConfig *config,
                          const QString &ruta)
{
    dmdb = std::make_unique<TDMDB>(nullptr, config);
    dmdb->ConectarEjercicio(ruta);
    dm = std::make_unique<TDM>(*dmdb, config);
    TDM::SetGlobal(dm.get());
}

// Lets go of the data module conectaModulo installed.
inline void sueltaModulo(std::unique_ptr<TDMDB> &dmdb, std::unique_ptr<TDM> &dm)
{
    TDM::SetGlobal(nullptr);
    dm.reset();
    dmdb.reset();
}

// The test signing certificate of the source tree (QV_SOURCE_DIR, or the tree the program was built from).
inline QString certificadoPrueba()
{
    QString raiz = qEnvironmentVariable("QV_SOURCE_DIR");
    if (raiz.isEmpty())
        raiz = QString::fromUtf8(QV_SOURCE_DIR_DEFAULT);
    return QDir(raiz).filePath(QStringLiteral("tests/fixtures/ticketbai/firmante.p12"));
}

// The software and device a test TicketBAI record names.
inline void identificaSoftware(TTicketBAI &t)
{
    t.LicenciaTBAI = TTicketBAIConstantes::LicenciaDefecto();
    t.NIFDesarrollador = TTicketBAIConstantes::NIFDesarrolladorDefecto();
    t.idvesionSoftwareTBAI = QStringLiteral("V4.0.0.0");
    t.DispositivoTBAI = QStringLiteral("TPV-01");
}

// The signature a TicketBAI record carries; the signing time is the caller's.
inline XadesSigner::Params firmaTicketBAI()
{
    XadesSigner::Params p;
    p.signatureId = QStringLiteral("Signature-1");
    p.policyIdentifier = TTicketBAIConstantes::PoliticaFirma(0);
    p.policyHashBase64 = TTicketBAIConstantes::HashPoliticaFirma(0);
    p.claimedRole = QStringLiteral("Emisor");
    p.dataDescription = QStringLiteral("TBAI");
    p.dataMimeType = QStringLiteral("text/xml");
    return p;
}

// Article code n of a benchmark catalogue: A00001, A00002...
inline QString articulo(int n)
{
    return QStringLiteral("A%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Line documento + n of `documento` appended to the lines table `t` (linked by `enlace`) and posted, as a
// document window posts it (with its read-back): two units of size A of `codigoArticulo`.
inline void lineaPorTabla(Table &t, const QString &enlace, int documento, int n, const QString &codigoArticulo)
{
    t.append();
    t.setFieldValue(QStringLiteral("CODIGO"), documento + n);
    t.setFieldValue(enlace, documento);
    t.setFieldValue(QStringLiteral("C_ARTICULO"), codigoArticulo);
    t.setFieldValue(QStringLiteral("C_COLOR"), 1);
    t.setFieldValue(QStringLiteral("C_ALMACEN"), 1);
    t.setFieldValue(QStringLiteral("TA"), 2);
    t.setFieldValue(QStringLiteral("PRECIO"), 9.95);
    t.setFieldValue(QStringLiteral("C_IVA"), 1);
    t.post();
}

// Lines documento + 1.. of `documento` in `tabla` (linked by `enlace`), posted one by one through a
// table in `tx`, as a document window posts them: two units of size A of an article each.
inline void lineasPorTabla(Connection &c, Transaction &tx, const QString &tabla, const QString &enlace, int lineas,
                           int documento = 900000)
{
    Table t(c);
    t.setTransaction(&tx);
    t.setTableName(tabla);
    t.setIndexFieldNames(QStringLiteral("CODIGO"));
    t.open();
    for (int n = 1; n <= lineas; ++n)
        lineaPorTabla(t, enlace, documento, n, articulo(n));
    t.close();
}

// Tickets 1..n of closing `cierre`, numbered, of customer 1: the four payment kinds in turn and a
// part payment on every third.
inline void ticketsDeCierre(Connection &c, Transaction &tx, int cierre, int n)
{
    Statement tk(c, &tx);
    tk.prepare(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, NUMEROTICKET, C_CLIENTE, C_FORMAPAGO, SUBTOTAL, "
                              "PAGOPARCIAL, C_FORMAPAGOPARCIAL) VALUES (?, ?, 'A', ?, 1, ?, ?, ?, ?)"));
    for (int i = 1; i <= n; ++i) {
        tk.setParam(0, i);
        tk.setParam(1, cierre);
        tk.setParam(2, i);
        tk.setParam(3, 1 + i % 4);
        tk.setParam(4, 10.0 + i % 50);
        const bool parcial = i % 3 == 0;
        tk.setParam(5, parcial ? 5.0 : 0.0);
        tk.setParam(6, parcial ? QVariant(1 + (i + 1) % 4) : QVariant());
        tk.execute();
    }
}

// A statement prepared through the raw client API alone, its parameters integers: the floor the
// program's statements are measured against. Base of the two kinds below.
class CrudaConEnteros
{
public:
    CrudaConEnteros(const CrudaConEnteros &) = delete;
    CrudaConEnteros &operator=(const CrudaConEnteros &) = delete;

    // Later runs in another engine transaction (the statement stays prepared).
    void enTransaccion(Firebird::ITransaction *tra) { m_tra = tra; }

protected:
    CrudaConEnteros(Connection &c, Firebird::ITransaction *tra, const char *sql)
        : m_tra(tra)
    {
        using namespace Firebird;
        m_stmt = c.attachment()->prepare(&m_st, tra, 0, sql, FbApi::kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *dada = m_stmt->getInputMetadata(&m_st);
        const unsigned n = dada->getCount(&m_st);
        IMetadataBuilder *b = dada->getBuilder(&m_st);
        dada->release();
        for (unsigned i = 0; i < n; ++i) {
            b->setType(&m_st, i, SQL_LONG | 1);
            b->setLength(&m_st, i, 4);
            b->setScale(&m_st, i, 0);
        }
        m_entrada = b->getMetadata(&m_st);
        b->release();
        m_in.resize(m_entrada->getMessageLength(&m_st));
        for (unsigned i = 0; i < n; ++i) {
            m_offIn.push_back(m_entrada->getOffset(&m_st, i));
            std::memset(&m_in[m_entrada->getNullOffset(&m_st, i)], 0, sizeof(short));
        }
    }
    ~CrudaConEnteros()
    {
        m_entrada->release();
        m_stmt->free(&m_st);
    }
    void pon(std::initializer_list<int> valores)
    {
        size_t i = 0;
        for (int v : valores)
            std::memcpy(&m_in[m_offIn.at(i++)], &v, sizeof v);
    }

    FbStatus m_st;
    Firebird::ITransaction *m_tra;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_entrada = nullptr;
    std::vector<unsigned char> m_in;
    std::vector<unsigned> m_offIn;
};

// A write: each run binds the integers and executes (rows it returns are received as bytes).
class SentenciaCruda : public CrudaConEnteros
{
public:
    SentenciaCruda(Connection &c, Firebird::ITransaction *tra, const char *sql)
        : CrudaConEnteros(c, tra, sql)
    {
        m_salida = m_stmt->getOutputMetadata(&m_st);
        m_out.resize(m_salida->getMessageLength(&m_st));
    }
    ~SentenciaCruda() { m_salida->release(); }

    void ejecuta(std::initializer_list<int> valores)
    {
        pon(valores);
        m_stmt->execute(&m_st, m_tra, m_entrada, m_in.data(), m_out.empty() ? nullptr : m_salida,
                        m_out.empty() ? nullptr : m_out.data());
    }

private:
    Firebird::IMessageMetadata *m_salida = nullptr;
    std::vector<unsigned char> m_out;
};

// A query, its columns read as the engine gives them coerced to three kinds: text (UTF-8),
// number (double) and timestamp.
class CursorCrudo : public CrudaConEnteros
{
public:
    CursorCrudo(Connection &c, Firebird::ITransaction *tra, const char *sql)
        : CrudaConEnteros(c, tra, sql)
    {
        using namespace Firebird;
        IMessageMetadata *sale = m_stmt->getOutputMetadata(&m_st);
        const unsigned m = sale->getCount(&m_st);
        IMetadataBuilder *o = sale->getBuilder(&m_st);
        for (unsigned i = 0; i < m; ++i) {
            const unsigned t = sale->getType(&m_st, i) & ~1u;
            if (t == SQL_VARYING || t == SQL_TEXT) {
                o->setType(&m_st, i, SQL_VARYING | 1);
                o->setCharSet(&m_st, i, FbApi::kCharsetUtf8);
            } else if (t == SQL_TIMESTAMP || t == SQL_TYPE_DATE) {
                o->setType(&m_st, i, SQL_TIMESTAMP | 1);
                o->setLength(&m_st, i, 8);
            } else {
                o->setType(&m_st, i, SQL_DOUBLE | 1);
                o->setLength(&m_st, i, 8);
                o->setScale(&m_st, i, 0);
            }
        }
        sale->release();
        m_salida = o->getMetadata(&m_st);
        o->release();
        m_out.resize(m_salida->getMessageLength(&m_st));
        for (unsigned i = 0; i < m; ++i) {
            m_off.push_back(m_salida->getOffset(&m_st, i));
            m_nul.push_back(m_salida->getNullOffset(&m_st, i));
        }
    }
    ~CursorCrudo()
    {
        if (m_rs)
            m_rs->close(&m_st);
        m_salida->release();
    }

    void abre(std::initializer_list<int> valores)
    {
        pon(valores);
        m_rs = m_stmt->openCursor(&m_st, m_tra, m_entrada, m_in.data(), m_salida, 0);
    }
    bool siguiente()
    {
        if (m_rs->fetchNext(&m_st, m_out.data()) == Firebird::IStatus::RESULT_OK)
            return true;
        m_rs->close(&m_st);
        m_rs = nullptr;
        return false;
    }
    bool nulo(unsigned i) const
    {
        short n;
        std::memcpy(&n, &m_out[m_nul[i]], sizeof n);
        return n != 0;
    }
    double numero(unsigned i) const
    {
        double v = 0;
        if (!nulo(i))
            std::memcpy(&v, &m_out[m_off[i]], sizeof v);
        return v;
    }
    QString texto(unsigned i) const
    {
        if (nulo(i))
            return QString();
        unsigned short len;
        std::memcpy(&len, &m_out[m_off[i]], sizeof len);
        return QString::fromUtf8(reinterpret_cast<const char *>(&m_out[m_off[i] + 2]), len);
    }
    QDateTime momento(unsigned i) const
    {
        if (nulo(i))
            return QDateTime();
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, &m_out[m_off[i]], sizeof ts);
        return QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + 2400001),
                         QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
    }

private:
    Firebird::IResultSet *m_rs = nullptr;
    Firebird::IMessageMetadata *m_salida = nullptr;
    std::vector<unsigned char> m_out;
    std::vector<unsigned> m_off, m_nul;
};

// Reads every row of `tabla` (a name of the benchmark's own) in a read-only transaction started
// now, outside the timing: the engine collects the old versions that deletes, updates and undone
// work left there, instead of the next measured run. A read outside a started transaction would
// run in the connection's long-lived read transaction, older than those versions: it leaves them
// to whoever reads the rows next.
inline void recogeVersiones(Connection &c, const char *tabla)
{
    Transaction recoge(c, Transaction::Isolation::ReadOnly);
    recoge.start();
    Statement cuenta(c, &recoge);
    cuenta.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla)));
    cuenta.execute();
    Row fila;
    cuenta.fetch(fila);
    cuenta.close();
    recoge.commit();
}

// Runs the benchmarks of a program that opens windows offscreen: prepara builds the data before
// the first one, suelta lets go of the program's globals after the last.
inline int ejecutaConVentanas(int argc, char **argv, const std::function<void()> &prepara,
                              const std::function<void()> &suelta)
{
    tuneHeapForDatasets();
    keepLocalTimeZoneLoaded();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box waits for a person: one the benchmark did not script stops the run.
    DialogService::install(std::make_unique<ScriptedDialogService>());
    prepara();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    suelta();
    return 0;
}

} // namespace bench
