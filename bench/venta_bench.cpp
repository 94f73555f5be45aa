// The counter sale against the statements it sends, in one run. Each floor sends, through the raw
// client API (bench/ClienteCrudo.h) and the bare signer, the statements the sale logic sends for the
// same work, no more and no fewer, in its order:
//  - a scanned EAN-13 to a posted ticket line through the sale logic, against its four statements
//    prepared once and run by hand (BM_EscaneoMismasSentencias): the bar code with its article
//    (TCODIGOBARRAS joined to TARTICULO by the code), the line's code (PC_DETALLETICKETSIGUIENTE),
//    the line inserted with its triggers and read back (RETURNING, every column the lines show,
//    C_LINEAORIGEN included, as a trigger runs before the write), the ticket's totals (SUBTOTAL,
//    SUMACANTIDAD by its code). Goal <= 1.2x, judged on BM_EscaneoIntercalado: batches of one
//    ticket's ten scans, the program's and the floor's in turn. The same scans again with 2,000
//    earlier signed tickets in the database (goal: within 1.1x of the scans without them, run at
//    the same point of the run, right before the history is written: BM_EscaneoSinHistorial), and
//    the same statements by hand before and after the history, beside them, not a target; the pair
//    with the history is judged on alternating batches too (BM_EscaneoIntercaladoConHistorial).
//    Every scan run starts after one untimed ticket of its own side, so the first scan timed
//    meets the same process state whatever ran before it (the history's writing included). The
//    history is written once, before the first of its runs (repetitions do not pile up more); the
//    scan runs report the rows the engine read per scan, by index and in sequence, and the pages it
//    fetched and read: what a scan reads does not depend on the day's tickets. Past about 1,500
//    tickets the ticket table's primary key gets a second level, so each read of the scan's ticket
//    by code fetches one page more, on both sides; a shop's ticket table has it from its first
//    weeks;
//  - a finished 10-line sale through the sale logic (the charge, the commit, the ticket read back,
//    the record's file), against the statements it sends for the same charge (bench/VentaEnBruto.h
//    lists them: the lines counted, the payment's kind, the series' mark; the charge's savepoint;
//    the amount handed over and the moment of sale posted; the last sale's file mark cleared; the
//    record's reads (the ticket with its series, the company, the lines sorted on "D.CODIGO + 0");
//    the shared step: the series' number taken in the server, the closing locked, the number that
//    moves the stock, the chain head locked, the record signed and stored with the head and its
//    file's mark in one block; the commit; the ticket and its lines read back, the stored record
//    read as bytes and its file written). Goal <= 2x. The data module's long read transaction is
//    renewed for the floor as the program's commits renew it;
//  - the same sale with 100,000 earlier tickets and 1,000,000 lines in the database (goal: within
//    1.1x of the sale on the empty table), and the floor on that history beside it: what the
//    engine itself spends and writes for the same statements once the indexes are deep.
// The sales count the pages the engine read, dirtied and wrote per sale. The commit writes every
// page the sale dirtied, each one a synchronous write (forced writes: the file is open with
// O_DSYNC), so the wall time of a sale follows its pages written where its CPU time does not.
// With the history, a line index keyed by article and colour ends each colour's entries on a page
// of its own, so a sale of ten colours writes more index pages of the line table, on both sides.
//
//   build/bench/venta_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
//   build/bench/venta_bench --benchmark_filter='Escaneo(ALinea|MismasSentencias)'
//       --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
// (the scans side by side: run one after another, their order alone moves them by 20-40%, which is
// why the scan pair is judged on the alternating batches of BM_EscaneoIntercalado)
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "VentaEnBruto.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"
#include "pos/TVentaTicket.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kLineasVenta = 10;
constexpr int kColores = 40;
const int kTicketsHistorial = bench::filas(2000);
constexpr int kXmlHistorial = 10 * 1024;
const int kTicketsTienda = bench::filas(100000);
constexpr int kLineasTicketTienda = 10;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;
std::unique_ptr<TVentaTicket> g_venta;

Connection &db() { return g_dmdb->Ejercicio(); }

QString ean(int color)
{
    return QStringLiteral("84%1").arg(color, 11, 10, QLatin1Char('0'));
}

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("venta.fdb"));
    bench::creaEjercicio(ruta);
    g_config = bench::configEn(*g_dir);
    g_config->setDefaultCaja(1);
    // One line per scan: the bare path it is measured against inserts one row.
    g_config->setAgrupaLineasArticulo(false);
    g_config->HabilitarTBAI.SetValor(true);
    g_config->CertificadoTBAI.SetValor(bench::certificadoPrueba());
    g_config->PassCertTBAI.SetValor(QStringLiteral("prueba"));
    g_config->NumeroSerieDispositivoTBAI.SetValor(QStringLiteral("TPV-01"));
    g_config->ModoSincronoTicketBAI.SetValor(false);
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);

    Connection &c = db();
    const QString carpeta = g_dir->filePath(QStringLiteral("tbai"));
    QDir().mkpath(carpeta);
    c.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                "RUTATBAI = ?, HACIENDATBAI = 0"),
                 {carpeta});
    c.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
    c.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, SUJETATBAI) VALUES ('B', 'SIN TBAI', 0)"));
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('T1', 'S M L', 'S', 'M', 'L')"));
    c.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) "
                                "VALUES ('ART', 'CAMISA', 19.9, 1, 1, 'T1')"));
    for (int i = 1; i <= kColores; ++i) {
        c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {i, QStringLiteral("COLOR %1").arg(i)});
        c.executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES (?, 'ART', 'B', ?)"),
                     {ean(i), i});
    }
    c.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
    c.executeSql(QStringLiteral("UPDATE TCAJA SET C_CLIENTEDEFECTO = 1, C_FORMAPAGODEFECTO = 1, C_SERIE = 'A' WHERE CODIGO = 1"));
    c.executeSql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, C_SERIE) VALUES (1, 1, 1, 'A')"));
    g_venta = std::make_unique<TVentaTicket>(*g_dm, g_config.get());
    g_venta->Imprimir = [](const QString &, int) {};
    g_venta->ComprobarFormasPago();
}

// Counters of this attachment: `columnas` of the statistics `tabla` (MON$IO_STATS,
// MON$RECORD_STATS) joined to it, from a fresh monitoring snapshot each call.
Row monitor(const char *columnas, const char *tabla)
{
    Connection &c = db();
    Transaction t(c, Transaction::Isolation::ReadOnly);
    t.start();
    Statement st(c, &t);
    st.prepare(QStringLiteral("SELECT %1 FROM MON$ATTACHMENTS A JOIN %2 S ON S.MON$STAT_ID = A.MON$STAT_ID "
                              "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                   .arg(QLatin1String(columnas), QLatin1String(tabla)));
    st.execute();
    Row r;
    st.fetch(r);
    st.close();
    t.commit();
    return r;
}

// Rows the engine has read for this attachment, by index and in sequence, and the pages it
// fetched from its cache and read from the file.
struct Lecturas {
    double indice = 0, secuencia = 0, consultadas = 0, leidas = 0;
};

Lecturas lecturas()
{
    const Row r = monitor("S.MON$RECORD_IDX_READS, S.MON$RECORD_SEQ_READS", "MON$RECORD_STATS");
    const Row p = monitor("S.MON$PAGE_FETCHES, S.MON$PAGE_READS", "MON$IO_STATS");
    return {r.value(0).toDouble(), r.value(1).toDouble(), p.value(0).toDouble(), p.value(1).toDouble()};
}

// ---- a scanned EAN to a posted line ----

// One ticket of ten scans, undone, outside every measure: whatever ran before (the raw scans'
// commit, the history's writing), the first scan timed meets the sale logic's statements prepared
// in its transaction and the ticket's pages read, as every later one does.
void ticketDePrueba()
{
    g_venta->IniciarVenta(QStringLiteral("B"));
    g_venta->GrabarCabecera();
    for (int k = 0; k < kLineasVenta; ++k)
        g_venta->Escaneo(ean(k % kColores + 1));
    g_venta->Cancelar();
}

void escanea(benchmark::State &state)
{
    int n = 0;
    ticketDePrueba();
    g_venta->IniciarVenta(QStringLiteral("B"));
    g_venta->GrabarCabecera();
    for (auto _ : state) {
        // A ticket of ten lines at most, as at the counter; undone so the tables stay small.
        if (n > 0 && n % kLineasVenta == 0) {
            state.PauseTiming();
            g_venta->Cancelar();
            g_venta->IniciarVenta(QStringLiteral("B"));
            g_venta->GrabarCabecera();
            state.ResumeTiming();
        }
        g_venta->Escaneo(ean(n % kColores + 1));
        ++n;
    }
    g_venta->Cancelar();
}

// The scans with the statements each sets up (a prepare of the engine or one taken from the
// cache) and the rows the engine read for them (the ticket started every ten scans included).
void escaneaContando(benchmark::State &state)
{
    const StatementCache &cache = StatementCache::of(db());
    const quint64 preparadas = cache.prepares(), reusadas = cache.reuses();
    const Lecturas antes = lecturas();
    escanea(state);
    const Lecturas despues = lecturas();
    const double n = double(state.iterations());
    state.counters["paginas_consultadas/escaneo"] = (despues.consultadas - antes.consultadas) / n;
    state.counters["paginas_leidas/escaneo"] = (despues.leidas - antes.leidas) / n;
    state.counters["preparadas/escaneo"] = double(cache.prepares() - preparadas) / n;
    state.counters["reusadas/escaneo"] = double(cache.reuses() - reusadas) / n;
    state.counters["filas_indice/escaneo"] = (despues.indice - antes.indice) / n;
    state.counters["filas_secuencia/escaneo"] = (despues.secuencia - antes.secuencia) / n;
}

void BM_EscaneoALinea(benchmark::State &state)
{
    escaneaContando(state);
    state.SetLabel("TVentaTicket::Escaneo");
}

// The day's tickets: earlier tickets of the till's series, each with its signed XML, written once.
void historial()
{
    static bool escrito = false;
    if (escrito)
        return;
    escrito = true;
    Connection &c = db();
    if (c.defaultTransaction().inTransaction())
        c.defaultTransaction().commit();
    Transaction fill(c);
    fill.start();
    Statement ins(c, &fill);
    ins.prepare(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CIERRE, NUMEROTICKET, XMLTBAI) "
                               "VALUES (GEN_ID(GC_TICKET, 1), 'B', 1, ?, ?)"));
    const QString xml = QStringLiteral("<T>%1</T>").arg(QString(kXmlHistorial, QLatin1Char('x')));
    for (int i = 0; i < kTicketsHistorial; ++i) {
        ins.setParam(0, 100000 + i);
        ins.setParam(1, xml);
        ins.execute();
    }
    fill.commit();
}

// The same scans without the history, run right before it is written: the scans with the history
// are set beside these, after the same work in the same process (the first scans of the program
// meet colder caches and an unused heap).
void BM_EscaneoSinHistorial(benchmark::State &state)
{
    escaneaContando(state);
    state.SetLabel("TVentaTicket::Escaneo, antes del historial");
}

// The same scans once the shop has a history.
void BM_EscaneoConHistorial(benchmark::State &state)
{
    historial();
    escaneaContando(state);
    state.SetLabel(QStringLiteral("TVentaTicket::Escaneo, %1 tickets anteriores").arg(kTicketsHistorial).toStdString());
}

// The EANs of the colours as the scanner sends them: the bytes the raw lookups bind.
const std::vector<std::string> &eansEnBytes()
{
    static const std::vector<std::string> eans = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= kColores; ++i)
            v.push_back(ean(i).toStdString());
        return v;
    }();
    return eans;
}

// The tickets the raw scans write into, through the raw client API: each one in an engine
// transaction of its own with its head row, rolled back when the next starts (outside the timing)
// so the tables stay small. The scan statements are prepared once and follow each new ticket's
// transaction.
class TicketsEnBruto
{
public:
    TicketsEnBruto()
    {
        Connection &c = db();
        if (c.defaultTransaction().inTransaction())
            c.defaultTransaction().commit();
        m_tx.emplace(c);
        m_codigo.emplace(*m_tx, "SELECT GEN_ID(GC_TICKET, 1) FROM RDB$DATABASE");
        m_cabecera.emplace(*m_tx, "INSERT INTO TTICKET (CODIGO, C_SERIE, C_CIERRE, NUMEROTICKET) VALUES (?, 'B', 1, 0)");
    }

    // The transaction the scan statements are prepared in.
    crudo::Transaccion &tx() { return *m_tx; }

    // Statements that run in each ticket's transaction from the next ticket on.
    void siguen(std::initializer_list<crudo::Sentencia *> sentencias) { m_siguen.insert(m_siguen.end(), sentencias); }

    // The next ticket: the last one rolled back, its head written in a new transaction.
    void siguiente()
    {
        deshaz();
        m_tx.emplace(db());
        for (crudo::Sentencia *s : m_siguen)
            s->en(*m_tx);
        m_codigo->en(*m_tx);
        m_cabecera->en(*m_tx);
        m_codigo->abre();
        if (!m_codigo->siguiente())
            throw std::runtime_error("the ticket generator gave no row");
        m_ticket = m_codigo->entero(0);
        m_codigo->cierra();
        m_cabecera->entero(0, m_ticket);
        m_cabecera->ejecuta();
    }

    // The open ticket rolled back; the statements stay prepared for the next.
    void deshaz()
    {
        if (m_tx) {
            m_tx->rollback();
            m_tx.reset();
        }
    }

    // The ticket scan `n` goes into: ten lines each, as at the counter.
    long long para(benchmark::State &state, int n)
    {
        if (n % kLineasVenta == 0) {
            state.PauseTiming();
            siguiente();
            state.ResumeTiming();
        }
        return m_ticket;
    }

    long long ticket() const { return m_ticket; }

private:
    // Declared first: the statements are released before their last transaction rolls back.
    std::optional<crudo::Transaccion> m_tx;
    std::optional<crudo::Sentencia> m_codigo, m_cabecera;
    std::vector<crudo::Sentencia *> m_siguen;
    long long m_ticket = 0;
};

// The one row of a lookup by a unique key, every column read, the cursor closed at once.
void unaFila(crudo::Sentencia &st)
{
    st.abre();
    if (!st.siguiente())
        throw std::runtime_error("a lookup by key found no row");
    st.leeFila();
    st.cierra();
}

// The statements the sale logic sends for one scan, in its order: the lookup it reads, the line
// code, the insert with the columns it reads back, the ticket totals.
class EscaneoMismasSentencias
{
public:
    explicit EscaneoMismasSentencias(TicketsEnBruto &t)
        : m_busca(t.tx(), "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.TARIFA1, B.TARIFA2, B.TARIFA3, "
                          "B.TARIFA4, B.TARIFA5, B.TARIFA6, B.TARIFA7, B.TARIFA8, B.TARIFA9, B.TARIFA10, B.PRECIOCOMPRA, "
                          "B.PVP, B.FECHAINIREBAJAS, B.FECHAFINREBAJAS, B.DESCUENTOREBAJAS, B.C_IVA, A.ANULADO, "
                          "B.C_PROVEEDOR1, B.C_ACABADO, B.PEDIRPRECIO, B.PEDIRCANTIDAD "
                          "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?"),
          m_codigo(t.tx(), "EXECUTE PROCEDURE PC_DETALLETICKETSIGUIENTE"),
          m_inserta(t.tx(), "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, DESCRIPCION, PRECIO, "
                            "C_COLOR, TB) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING CODIGO, C_TICKET, C_ARTICULO, "
                            "C_ALMACEN, DESCRIPCION, CANTIDAD, PRECIO, DESCUENTO, SUBTOTAL, C_COLOR, TA, TB, TC, TD, TE, "
                            "TF, TG, TH, TI, TJ, TK, C_LINEAORIGEN"),
          m_totales(t.tx(), "SELECT SUBTOTAL, SUMACANTIDAD FROM TTICKET WHERE CODIGO = ?")
    {
        t.siguen({&m_busca, &m_codigo, &m_inserta, &m_totales});
    }

    void operator()(long long ticket, std::string_view ean)
    {
        m_busca.texto(0, ean);
        unaFila(m_busca);
        m_codigo.ejecuta();
        m_inserta.comoColumna(0, m_codigo, 0);
        m_inserta.entero(1, ticket);
        m_inserta.comoColumna(2, m_busca, 0);
        m_inserta.entero(3, 1);
        m_inserta.comoColumna(4, m_busca, 3);
        m_inserta.comoColumna(5, m_busca, 15);
        m_inserta.comoColumna(6, m_busca, 1);
        m_inserta.entero(7, 1);
        m_inserta.ejecuta();
        m_inserta.leeFila();
        m_totales.entero(0, ticket);
        unaFila(m_totales);
    }

    long long suma() const { return m_busca.suma() + m_inserta.suma() + m_totales.suma(); }

private:
    crudo::Sentencia m_busca, m_codigo, m_inserta, m_totales;
};

// Scans by hand through the raw client API, ten to a ticket, as the sale logic's are timed.
template <typename Escaneo>
void escaneaEnBruto(benchmark::State &state, const char *etiqueta)
{
    try {
        TicketsEnBruto tickets;
        Escaneo escaneo(tickets);
        const std::vector<std::string> &eans = eansEnBytes();
        // One ticket outside the measure, as the sale logic's scans have (ticketDePrueba).
        tickets.siguiente();
        for (int k = 0; k < kLineasVenta; ++k)
            escaneo(tickets.ticket(), eans[size_t(k % kColores)]);
        tickets.deshaz();
        int n = 0;
        for (auto _ : state) {
            const long long ticket = tickets.para(state, n);
            escaneo(ticket, eans[size_t(n % kColores)]);
            ++n;
        }
        benchmark::DoNotOptimize(escaneo.suma());
        tickets.deshaz();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetLabel(etiqueta);
}

void BM_EscaneoMismasSentencias(benchmark::State &state)
{
    escaneaEnBruto<EscaneoMismasSentencias>(state, "las mismas sentencias que la venta (API cruda)");
}

// The pair judged side by side: a ticket of ten scans through the sale logic, then ten through
// the same statements by hand, which first alternating (bench::Intercalado). Each side's ticket is
// started before its batch and undone after it, untimed, so each batch meets the tables as the
// other left them. Counters programa_ms and suelo_ms per scan; ratio, the median of the batches'.
void escaneoIntercalado(benchmark::State &state, const std::string &etiqueta)
{
    QStringList codigos;
    for (int i = 1; i <= kColores; ++i)
        codigos << ean(i);
    const std::vector<std::string> &eans = eansEnBytes();
    bool programaAbierto = false;
    try {
        TicketsEnBruto tickets;
        EscaneoMismasSentencias suelo(tickets);
        int nPrograma = 0, nSuelo = 0;
        const auto lote = [&](bool esPrograma) {
            for (int k = 0; k < kLineasVenta; ++k) {
                if (esPrograma)
                    g_venta->Escaneo(codigos[nPrograma++ % kColores]);
                else
                    suelo(tickets.ticket(), eans[size_t(nSuelo++ % kColores)]);
            }
        };
        const auto antes = [&](bool esPrograma) {
            if (esPrograma) {
                g_venta->IniciarVenta(QStringLiteral("B"));
                g_venta->GrabarCabecera();
                programaAbierto = true;
            } else {
                tickets.siguiente();
            }
        };
        const auto tras = [&] {
            if (programaAbierto) {
                g_venta->Cancelar();
                programaAbierto = false;
            }
            tickets.deshaz();
        };
        // One ticket of each outside the timing: statements prepared, pages read.
        for (const bool esPrograma : {true, false}) {
            antes(esPrograma);
            lote(esPrograma);
            tras();
        }
        nPrograma = nSuelo = 0;
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, lote, kLineasVenta, tras, antes);
        benchmark::DoNotOptimize(suelo.suma());
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        if (programaAbierto) {
            try {
                g_venta->Cancelar();
            } catch (...) {
            }
        }
        return;
    }
    state.SetLabel(etiqueta);
}

void BM_EscaneoIntercalado(benchmark::State &state)
{
    escaneoIntercalado(state, "TVentaTicket::Escaneo / las mismas sentencias (API cruda), lotes alternos de un ticket");
}

// The same pair once the shop has its history: both sides in the same batches, so each meets the
// tables as deep and the process as the other left it (run one after the other, the second would
// meet the first one's work).
void BM_EscaneoIntercaladoConHistorial(benchmark::State &state)
{
    historial();
    escaneoIntercalado(state, QStringLiteral("TVentaTicket::Escaneo / las mismas sentencias, lotes alternos, %1 tickets "
                                             "anteriores")
                                  .arg(kTicketsHistorial)
                                  .toStdString());
}

// The same statements by hand right before the history is written, and once the shop has it: what
// the engine itself spends more per scan then (the pair above compares the program with itself on
// two tables).
void BM_EscaneoMismasSentenciasSinHistorial(benchmark::State &state)
{
    BM_EscaneoMismasSentencias(state);
    state.SetLabel("las mismas sentencias, antes del historial");
}

void BM_EscaneoMismasSentenciasConHistorial(benchmark::State &state)
{
    historial();
    BM_EscaneoMismasSentencias(state);
    state.SetLabel(QStringLiteral("las mismas sentencias, %1 tickets anteriores").arg(kTicketsHistorial).toStdString());
}

// ---- a finished 10-line sale ----

// The engine's page counters of this attachment.
struct Paginas {
    double leidas = 0, escritas = 0, marcadas = 0;
};

Paginas paginas()
{
    const Row r = monitor("S.MON$PAGE_READS, S.MON$PAGE_WRITES, S.MON$PAGE_MARKS", "MON$IO_STATS");
    return {r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble()};
}

// Pages read, written and dirtied per iteration: the commit of a sale writes the pages it dirtied.
class CuentaPaginas
{
public:
    explicit CuentaPaginas(benchmark::State &state) : m_state(state), m_antes(paginas()) {}
    ~CuentaPaginas()
    {
        const Paginas p = paginas();
        const double n = double(m_state.iterations());
        m_state.counters["paginas_leidas/venta"] = (p.leidas - m_antes.leidas) / n;
        m_state.counters["paginas_escritas/venta"] = (p.escritas - m_antes.escritas) / n;
        m_state.counters["paginas_marcadas/venta"] = (p.marcadas - m_antes.marcadas) / n;
    }

private:
    benchmark::State &m_state;
    Paginas m_antes;
};

void BM_VentaDiezLineas(benchmark::State &state)
{
    TDatosCobro datos;
    CuentaPaginas cuenta(state);
    for (auto _ : state) {
        state.PauseTiming();
        g_venta->IniciarVenta(QStringLiteral("A"));
        for (int i = 0; i < kLineasVenta; ++i)
            g_venta->Escaneo(ean(i + 1));
        datos = g_venta->DatosParaCobro();
        datos.formapagoseleccionado = 1;
        datos.entregado = 200;
        state.ResumeTiming();
        g_venta->Cobrar(datos);
    }
    state.SetLabel("numerar, grabar, construir, firmar, guardar, cabeza, commit");
}

// A shop's year: earlier tickets of another series with their lines, about 300 a day until a month
// ago, in closed closings of about 200 tickets, written inside the engine in blocks (the history is
// not what is measured). They are left unnumbered, so filling them moves no stock: what the sale
// meets is the size of the ticket and line tables.
void llenaTienda()
{
    Connection &c = db();
    if (c.defaultTransaction().inTransaction())
        c.defaultTransaction().commit();
    constexpr int kBloque = 5000;
    Statement bloque(c);
    bloque.prepare(QStringLiteral(
                       "EXECUTE BLOCK (N INTEGER = ?, L INTEGER = ?, COLORES INTEGER = ?) AS "
                       "DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE J INTEGER; DECLARE VARIABLE T INTEGER; "
                       "DECLARE VARIABLE C INTEGER; "
                       "BEGIN "
                       "  WHILE (I < N) DO BEGIN "
                       "    I = I + 1; T = GEN_ID(GC_TICKET, 1); "
                       "    IF (MOD(T, 200) = 0 OR C IS NULL) THEN BEGIN "
                       "      C = 100000 + T; "
                       "      INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, C_SERIE) VALUES (:C, 1, 0, 'B'); "
                       "    END "
                       "    INSERT INTO TTICKET (CODIGO, C_SERIE, C_CIERRE, NUMEROTICKET, C_FORMAPAGO, FECHAHORA) "
                       "      VALUES (:T, 'B', :C, 0, 1, CURRENT_TIMESTAMP - 1 - (110000 - :T) / 300.0); "
                       "    J = 0; "
                       "    WHILE (J < L) DO BEGIN "
                       "      J = J + 1; "
                       "      INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, DESCRIPCION, TB, PRECIO, C_ALMACEN) "
                       "        VALUES (GEN_ID(GC_DETALLETICKET, 1), :T, 'ART', MOD(:J, :COLORES) + 1, 'CAMISA', 1, 19.9, 1); "
                       "    END "
                       "  END "
                       "END"),
                   false);
    // Auto-commit, one block at a time: no undo log of a million rows.
    for (int hechos = 0; hechos < kTicketsTienda; hechos += kBloque) {
        bloque.setParam(0, qMin(kBloque, kTicketsTienda - hechos));
        bloque.setParam(1, kLineasTicketTienda);
        bloque.setParam(2, kColores);
        bloque.execute();
    }
    // Each line's trigger rewrote its ticket's totals: a million old versions that the engine's
    // garbage collector would clean up while the sales are measured. A shop's history was swept
    // long ago; a full read in a transaction started now collects them, once no transaction of the
    // session that could still see them is open (the long stack's own is started again, as the
    // program does when it settles them all).
    g_dmdb->FDArvelo.Commit();
    g_dmdb->FDArvelo.StartTransaction();
    bench::recogeVersiones(c, "TTICKET");
    bench::recogeVersiones(c, "TDETALLETICKET");
    // The till starts its day on the shop's history.
    g_dm->TDtTicket.close();
    g_dm->TTicket.close();
}

// One sale outside the timing: the first commit of the till's day still reads the rest of the
// ticket table that the counter's dataset opened on (once a session, not per sale); its time is
// shown as its own counter.
double primeraVenta()
{
    g_venta->IniciarVenta(QStringLiteral("A"));
    for (int i = 0; i < kLineasVenta; ++i)
        g_venta->Escaneo(ean(i + 1));
    TDatosCobro datos = g_venta->DatosParaCobro();
    datos.formapagoseleccionado = 1;
    datos.entregado = 200;
    QElapsedTimer t;
    t.start();
    g_venta->Cobrar(datos);
    return double(t.nsecsElapsed()) / 1e6;
}

// The shop's history, filled once for the benchmarks that run on it.
void tienda()
{
    static bool llena = false;
    if (!llena) {
        llenaTienda();
        llena = true;
    }
}

void BM_VentaConTienda(benchmark::State &state)
{
    static bool medida = false;
    static double primera = 0;
    if (!medida) {
        tienda();
        primera = primeraVenta();
        medida = true;
    }
    BM_VentaDiezLineas(state);
    state.counters["primera_venta_ms"] = primera;
    state.SetLabel(QStringLiteral("la misma venta con %1 tickets y %2 lineas anteriores")
                       .arg(kTicketsTienda)
                       .arg(kTicketsTienda * kLineasTicketTienda)
                       .toStdString());
}

// The program's commits renew the data module's long read transaction once it is idle and a second
// old (Transaction::setRenewedWhileIdle); the floor's raw commits never reach it. Renewed here,
// untimed, as often: held on, it would keep every old version of the rows the floor changes (the
// chain head, the series) and each update of them would walk them all.
void renuevaComoElPrograma(QElapsedTimer &desde)
{
    if (!desde.isValid() || desde.elapsed() >= 1000) {
        g_dmdb->FDArvelo.Commit();
        g_dmdb->FDArvelo.StartTransaction();
        desde.start();
    }
}

// The floor of the sale: the statements the sale logic sends for the same ticket, through the raw
// client API and the bare signer (bench/VentaEnBruto.h lists them). The ticket started and its ten
// lines scanned untimed, as the program's are; then the charge, the commit, the ticket read back
// and the record's file, timed.
void BM_VentaEnBruto(benchmark::State &state)
{
    Connection &c = db();
    if (c.defaultTransaction().inTransaction())
        c.defaultTransaction().commit();
    const std::vector<std::string> &eans = eansEnBytes();
    try {
        bench::VentaEnBruto venta(c, g_dir->filePath(QStringLiteral("tbai")), 1);
        CuentaPaginas cuenta(state);
        QElapsedTimer renovada;
        for (auto _ : state) {
            state.PauseTiming();
            renuevaComoElPrograma(renovada);
            venta.empieza();
            for (int i = 0; i < kLineasVenta; ++i)
                venta.escanea(eans[size_t(i)]);
            venta.datosParaCobro();
            state.ResumeTiming();
            venta.cobra(200);
            venta.tras();
        }
        benchmark::DoNotOptimize(venta.suma());
        venta.deshaz();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetLabel("las sentencias del cobro del programa: numero, cierre, registro firmado, cabeza, marca, commit, "
                   "relectura y fichero (API cruda)");
}

// The bare sale on the shop's history: what the engine itself writes for the same statements
// once the ticket and line indexes are deep (runs after BM_VentaConTienda, which fills the shop).
void BM_VentaEnBrutoConTienda(benchmark::State &state)
{
    tienda();
    BM_VentaEnBruto(state);
    state.SetLabel(QStringLiteral("la venta en bruto con %1 tickets anteriores")
                       .arg(kTicketsTienda)
                       .toStdString());
}

BENCHMARK(BM_EscaneoALinea)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
BENCHMARK(BM_EscaneoMismasSentencias)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
// An even count: each side first as often.
BENCHMARK(BM_EscaneoIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(100));
BENCHMARK(BM_VentaDiezLineas)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(40));
BENCHMARK(BM_VentaEnBruto)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(40));
// Last: the history they add stays in the database. The scans without it first, at the same point
// of the run; as many scans with it: tickets of ten lines, started alike. Mirrored around the
// history, so each side's run without it and its run with it follow the same kind of work.
BENCHMARK(BM_EscaneoMismasSentenciasSinHistorial)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
BENCHMARK(BM_EscaneoSinHistorial)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
BENCHMARK(BM_EscaneoConHistorial)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
BENCHMARK(BM_EscaneoMismasSentenciasConHistorial)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(300));
BENCHMARK(BM_EscaneoIntercaladoConHistorial)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(100));
BENCHMARK(BM_VentaConTienda)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(40));
BENCHMARK(BM_VentaEnBrutoConTienda)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(40));

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        g_venta.reset();
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
