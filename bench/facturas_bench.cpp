// Sales notes and invoices against the bare database work they stand for, on an embedded
// fiscal-year database (triggers on in every case). Every "raw" side is the client API itself
// (bench/ClienteCrudo.h): prepared statements, parameters and rows in the engine's own buffers.
//  - a 500-line sales note, its header and lines posted one by one through a Table dataset in one
//    transaction: at most 1.5x the same header and 500 raw prepared inserts in one transaction;
//  - a 200-note, 5,000-line invoice: its lines query (the invoice form's QDtFactura, one bound
//    query editable by key) opened and read to the end: at most 1.5x the raw cursor of the same
//    statement, every column of every row read into a plain value;
//  - attaching a note to that invoice, both sides doing the same steps: read the invoice, the
//    checked update of the note, PMODIFICAFACTURA, the invoice's payment terms and receipts read,
//    PCREARECIBO when they are due, the lines read again: at most 1.2x, both sides in alternating
//    runs within one benchmark (see BM_FacturaAnadirAlbaranIntercalado);
//  - a sales note being typed holds the stock rows of its lines until it is accepted or
//    cancelled: what a till charging the same article meanwhile gets (how long it waits, how many
//    tries its step takes), on a second attachment.
// Every run works in a transaction it rolls back, so each starts from the same data.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const int kLineasNota = bench::filas(500, 25);   // also the catalogue the invoiced notes draw on
const int kNotasFactura = bench::filas(200);
constexpr int kLineasPorNota = 25;   // 5,000 lines
constexpr int kNotaSuelta = 9000;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;
QString g_ruta;

Connection &db() { return *g_db; }

const QString kLineasFactura = QStringLiteral(
    "SELECT * FROM TDETALLEALBARAN WHERE C_ALBARAN IN (SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = :CODIGO) ORDER BY CODIGO");

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_ruta = g_dir->filePath(QStringLiteral("facturas.fdb"));
    bench::creaEjercicio(g_ruta);
    g_db = std::make_unique<Connection>();
    g_db->setDatabase(g_ruta);
    g_db->setUser(QStringLiteral("SYSDBA"));
    g_db->connect();
    Transaction &tx = db().defaultTransaction();
    tx.start();
    for (const char *s : {"INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)",
                          "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (5, 'C', 1)",
                          "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                          "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAFACTURA) "
                          "VALUES (1, 'N', 1, 5, 1, 'EURO', '2026-12-01')"})
        db().executeSql(QString::fromLatin1(s));
    Statement art(db()), stock(db()), nota(db()), linea(db());
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES (?, 'ARTICULO', 1)"));
    stock.prepare(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, 1, 100)"));
    nota.prepare(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
                                "VALUES (?, 'N', 5, ?, 1, 'EURO', '2026-12-01')"));
    linea.prepare(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, CANTIDAD, PRECIO, C_IVA) "
                                 "VALUES (?, ?, ?, 1, 1, 1, 1, 10, 1)"));
    for (int n = 1; n <= kLineasNota; ++n) {
        art.setParam(0, bench::articulo(n));
        art.execute();
        stock.setParam(0, bench::articulo(n));
        stock.execute();
    }
    int codigo = 0;
    auto llena = [&](int albaran, const QVariant &factura) {
        nota.setParam(0, albaran);
        nota.setParam(1, factura);
        nota.execute();
        for (int l = 1; l <= kLineasPorNota; ++l) {
            linea.setParam(0, ++codigo);
            linea.setParam(1, albaran);
            linea.setParam(2, bench::articulo(l));
            linea.execute();
        }
    };
    for (int a = 1; a <= kNotasFactura; ++a)
        llena(a, 1);
    llena(kNotaSuelta, QVariant());
    db().executeSql(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURA 1"));
    tx.commit();
}

// ---- a 500-line sales note ----

void cabeceraNota()
{
    db().executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (900000, 'A', 5, 'EURO')"));
}

void BM_NotaVentaTabla(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    for (auto _ : state) {
        tx.start();
        cabeceraNota();
        bench::lineasPorTabla(db(), tx, QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), kLineasNota);
        tx.rollback();
    }
}

void BM_NotaVentaInsercionesCrudas(benchmark::State &state)
{
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        tx.ejecuta("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (900000, 'A', 5, 'EURO')");
        crudo::Sentencia st(tx, "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                "VALUES (?, 900000, ?, 1, 1, 2, 9.95, 1)");
        for (int n = 1; n <= kLineasNota; ++n) {
            st.entero(0, 900000 + n);
            st.texto(1, bench::articulo(n).toLatin1().constData());
            st.ejecuta();
        }
        tx.rollback();
    }
}

// ---- a 5,000-line invoice ----

// The invoice form's lines query, opened and read to the end.
int abreLineas(Query &q)
{
    q.close();
    q.setParam(QStringLiteral("CODIGO"), 1);
    q.open();
    return q.recordCount();
}

const QByteArray kLineasFacturaCrudo = QString(kLineasFactura).replace(QStringLiteral(":CODIGO"), QStringLiteral("?")).toUtf8();

int fetchCrudo(crudo::Sentencia &st)
{
    st.entero(0, 1);
    return st.leeTodo();
}

void BM_FacturaAbrirLineas(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    Query q(db());
    q.setSqlText(kLineasFactura);
    q.setUpdateTable(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("CODIGO"));
    for (auto _ : state)
        benchmark::DoNotOptimize(abreLineas(q));
    q.close();
    tx.rollback();
}

void BM_FacturaFetchCrudo(benchmark::State &state)
{
    crudo::Transaccion tx(db());
    crudo::Sentencia st(tx, kLineasFacturaCrudo.constData());
    for (auto _ : state)
        if (fetchCrudo(st) != kNotasFactura * kLineasPorNota)
            state.SkipWithError("faltan líneas");
    benchmark::DoNotOptimize(st.suma());
}

// The program's side: the invoice service attaching the loose note, its receipts, the invoice's
// lines query opened again; one run per paso(), in a transaction it rolls back.
class AnadirAlbaranPrograma
{
public:
    AnadirAlbaranPrograma() : m_s(db()), m_q(db())
    {
        m_q.setSqlText(kLineasFactura);
        m_q.setUpdateTable(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("CODIGO"));
    }
    void paso()
    {
        Transaction &tx = db().defaultTransaction();
        tx.start();
        m_s.AnadirAlbaran(1, kNotaSuelta);
        m_s.CrearRecibos(1);
        benchmark::DoNotOptimize(abreLineas(m_q));
        m_q.close();
        tx.rollback();
    }

private:
    TServicioFactura m_s;
    Query m_q;
};

// The floor: the same steps through the client API, its statements prepared once.
class AnadirAlbaranDesnudo
{
public:
    AnadirAlbaranDesnudo()
        : m_prep(db()),
          m_factura(m_prep, "SELECT C_CLIENTE, C_DIVISA, C_SERIE, C_FORMAPAGO FROM TFACTURA WHERE CODIGO = ?"),
          m_nota(m_prep, "UPDATE TALBARAN SET AUXILIAR = 1, C_SERIE = ?, C_FORMAPAGO = ?, C_FACTURA = ? "
                         "WHERE CODIGO = ? AND C_FACTURA IS NULL "
                         "AND C_CLIENTE IS NOT DISTINCT FROM ? AND C_DIVISA IS NOT DISTINCT FROM ?"),
          m_modifica(m_prep, "EXECUTE PROCEDURE PMODIFICAFACTURA ?"),
          m_pago(m_prep, "SELECT F.C_FORMAPAGO, F.FECHAFACTURA, F.TOTALFACTURA, F.NUMEROFACTURA, F.C_DIVISA, "
                         "P.CODIGO, P.REQUIERERECIBO FROM TFACTURA F "
                         "LEFT OUTER JOIN TFORMAPAGO P ON P.CODIGO = F.C_FORMAPAGO WHERE F.CODIGO = ?"),
          m_recibos(m_prep, "SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?"),
          m_crea(m_prep, "EXECUTE PROCEDURE PCREARECIBO ?, ?, ?, ?, ?, ?"),
          m_lineas(m_prep, kLineasFacturaCrudo.constData())
    {
        m_prep.commit();
    }
    void paso()
    {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&m_factura, &m_nota, &m_modifica, &m_pago, &m_recibos, &m_crea, &m_lineas})
            s->en(tx);
        m_factura.entero(0, 1);
        m_factura.abre();
        if (!m_factura.siguiente())
            throw std::runtime_error("sin factura");
        const long long cliente = m_factura.entero(0), formaPago = m_factura.entero(3);
        const std::string divisa(m_factura.texto(1)), serie(m_factura.texto(2));
        while (m_factura.siguiente()) {
        }
        m_nota.texto(0, serie);
        m_nota.entero(1, formaPago);
        m_nota.entero(2, 1);
        m_nota.entero(3, kNotaSuelta);
        m_nota.entero(4, cliente);
        m_nota.texto(5, divisa);
        m_nota.ejecuta();
        m_modifica.entero(0, 1);
        m_modifica.ejecuta();
        m_pago.entero(0, 1);
        m_pago.abre();
        m_pago.siguiente();
        m_recibos.entero(0, 1);
        m_recibos.abre();
        m_recibos.siguiente();
        if (m_pago.entero(6) != 0 && m_recibos.entero(0) == 0) {
            unsigned anio, mes, dia;
            FbApi::util()->decodeDate(m_pago.dia(1), &anio, &mes, &dia);
            m_crea.entero(0, 1);
            m_crea.entero(1, m_pago.entero(0));
            m_crea.fecha(2, anio, mes, dia);
            m_crea.real(3, m_pago.real(2));
            m_crea.entero(4, m_pago.entero(3));
            m_crea.texto(5, m_pago.texto(4));
            m_crea.ejecuta();
        }
        while (m_pago.siguiente()) {
        }
        while (m_recibos.siguiente()) {
        }
        benchmark::DoNotOptimize(fetchCrudo(m_lineas));
        tx.rollback();
    }

private:
    crudo::Transaccion m_prep;
    crudo::Sentencia m_factura, m_nota, m_modifica, m_pago, m_recibos, m_crea, m_lineas;
};

void BM_FacturaAnadirAlbaran(benchmark::State &state)
{
    AnadirAlbaranPrograma programa;
    for (auto _ : state)
        programa.paso();
}

void BM_FacturaAnadirAlbaranDesnudo(benchmark::State &state)
{
    try {
        AnadirAlbaranDesnudo suelo;
        for (auto _ : state)
            suelo.paso();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// The pair side by side: its per-run times swing two- or threefold with the state of a shared
// machine, so two medians taken one after the other compare different moments as much as the two
// sides. Each iteration runs one of each back to back, which first alternating (see
// bench::Intercalado); counters programa_ms, suelo_ms and ratio.
void BM_FacturaAnadirAlbaranIntercalado(benchmark::State &state)
{
    try {
        AnadirAlbaranPrograma programa;
        AnadirAlbaranDesnudo suelo;
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? programa.paso() : suelo.paso(); });
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}


// ---- a till meets a note being typed ----

constexpr int kNotaAbiertaMs = 300;

// The till's stock step as it charges a numbered ticket line of article 1 (one unit of size A):
// in its own waiting transaction, inside ConflictRetry. Returns the milliseconds it took and the
// tries it made.
std::pair<qint64, int> ventaCaja(Connection &caja)
{
    Transaction &tx = caja.defaultTransaction();
    tx.start();
    QElapsedTimer reloj;
    reloj.start();
    ConflictRetry::Ejecutar(tx, [&] {
        caja.executeSql(QStringLiteral("EXECUTE PROCEDURE PSTOCKLINEATICKET(?, 1, 1, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                        {bench::articulo(1)});
    });
    const int intentos = ConflictRetry::UltimosIntentos();
    tx.commit();
    return {reloj.elapsed(), intentos};
}

// Argument 1: the note is accepted after kNotaAbiertaMs; 0: it is cancelled then.
void BM_CajaConNotaAbierta(benchmark::State &state)
{
    const bool aceptar = state.range(0) == 1;
    Transaction &nota = db().defaultTransaction();
    double espera = 0, intentos = 0;
    for (auto _ : state) {
        // The note form: header and one line of article 1 posted in a stock-counting series.
        nota.start();
        db().executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (900001, 'A', 5, 'EURO')"));
        db().executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                       "VALUES (900001, 900001, ?, 1, 1, 1, 10, 1)"),
                        {bench::articulo(1)});
        std::pair<qint64, int> venta;
        std::thread caja([&] {
            Connection c;
            c.setDatabase(g_ruta);
            c.setUser(QStringLiteral("SYSDBA"));
            c.connect();
            venta = ventaCaja(c);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(kNotaAbiertaMs));
        if (aceptar)
            nota.commit();
        else
            nota.rollback();
        caja.join();
        espera += double(venta.first);
        intentos += venta.second;
        if (aceptar) {
            db().executeSql(QStringLiteral("DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 900001"));
            db().executeSql(QStringLiteral("DELETE FROM TALBARAN WHERE CODIGO = 900001"));
        }
    }
    state.counters["caja_espera_ms"] = benchmark::Counter(espera, benchmark::Counter::kAvgIterations);
    state.counters["caja_intentos"] = benchmark::Counter(intentos, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_NotaVentaTabla)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotaVentaInsercionesCrudas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacturaAbrirLineas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacturaFetchCrudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacturaAnadirAlbaran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacturaAnadirAlbaranDesnudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacturaAnadirAlbaranIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_CajaConNotaAbierta)->Arg(1)->Arg(0)->Iterations(bench::veces(5))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] { g_db.reset(); });
}
