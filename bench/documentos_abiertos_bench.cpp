// A till's sale while document windows hold lines of the same article, and the OK of a long note,
// side by side with the same work and no window open, in one run (embedded database, one process,
// one attachment per workstation):
//  - BM_VentaSinDocumentos: a sale through the sale logic (TVentaTicket: a new ticket of a series
//    without TicketBAI, one scanned EAN of article A00001 colour 1, charged in cash, committed), no
//    document open anywhere.
//  - BM_VentaConDocumentosAbiertos: the same sale while a sales note, a purchase note, a sales order
//    and an invoice (its hidden note), each on an attachment of its own, hold two units of that
//    article in their lines: posted through the data-module tables in a transaction held as a
//    document window holds it, and waiting for the person (parked). Goal: <= 1.2x the first, and no
//    lock wait: the till waits at most 1 s for a row and never retries, so a sale that met a held
//    row would stop the run with its error.
//  - BM_VentaIntercalada: both in alternating batches within one benchmark (bench::Intercalado):
//    the four windows post their lines before each batch with documents open and let them go before
//    each batch without, untimed; counters programa_ms and suelo_ms per sale, ratio the median of
//    the batches' ratios. The pair is judged on it, since a spell of the shared disk between two
//    separate benchmarks moves a 10 ms sale more than the windows do.
//  - BM_AceptarAlbaran200Lineas: the OK of a 200-line sales note whose lines were posted one by one
//    through the lines table in a held transaction that then waited for the person: the kept
//    statements run once more, with their triggers, and the transaction commits (the posting is set
//    up outside the timing).
//  - BM_Albaran200LineasUnaAUna: the same header and 200 lines posted one by one through the lines
//    table in one transaction and committed, as the note was written before held transactions.
//    Goal: the first <= 1.2x the second.
// Each iteration's note is deleted again outside the timing, so the tables stay small. The machine
// may be shared: the ratios of one run are what counts, not the absolute times.
//
//   build/bench/documentos_abiertos_bench
#include "BenchSupport.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/TransactionGuard.h"
#include "pos/TVentaTicket.h"

#include <QElapsedTimer>

namespace {

const int kLineasNota = bench::filas(200);
const int kArticulos = kLineasNota;

std::unique_ptr<QTemporaryDir> g_dir;
QString g_ruta;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;
std::unique_ptr<TVentaTicket> g_venta;

Connection &db() { return g_dmdb->Ejercicio(); }

QString ean(int n) { return QStringLiteral("84%1").arg(n, 11, 10, QLatin1Char('0')); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_ruta = g_dir->filePath(QStringLiteral("documentos.fdb"));
    bench::creaEjercicio(g_ruta);
    g_config = bench::configEn(*g_dir);
    g_config->setDefaultCaja(1);
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), g_ruta);
    Connection &c = db();
    for (const char *s : {"INSERT INTO TSERIE (CODIGO, DESCRIPCION, SUJETATBAI) VALUES ('B', 'SIN TBAI', 0)",
                          "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                          "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (1, 'CLIENTE', 1)",
                          "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (1, 'PROVEEDOR', 1)",
                          "UPDATE TCAJA SET C_CLIENTEDEFECTO = 1, C_FORMAPAGODEFECTO = 1, C_SERIE = 'B' WHERE CODIGO = 1",
                          "INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, C_SERIE) VALUES (1, 1, 1, 'B')"})
        c.executeSql(QString::fromLatin1(s));
    TransactionGuard g(c.defaultTransaction());
    Statement art(c), stock(c), cb(c);
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA) VALUES (?, 'ARTICULO', 19.9, ?, 1)"));
    stock.prepare(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, 1, 1000000)"));
    cb.prepare(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES (?, ?, 'A', 1)"));
    for (int n = 1; n <= kArticulos; ++n) {
        art.setParam(0, bench::articulo(n));
        art.setParam(1, n);
        art.execute();
        stock.setParam(0, bench::articulo(n));
        stock.execute();
        cb.setParam(0, ean(n));
        cb.setParam(1, bench::articulo(n));
        cb.execute();
    }
    g.commit();
    g_venta = std::make_unique<TVentaTicket>(*g_dm, g_config.get());
    g_venta->Imprimir = [](const QString &, int) {};
    g_venta->ComprobarFormasPago();
    // A row held by another workstation would be met within a second, and never retried.
    Transaction::setLockTimeout(1);
    ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
    o.intentos = 1;
    ConflictRetry::setOpcionesPorDefecto(o);
}

void suelta()
{
    g_venta.reset();
    bench::sueltaModulo(g_dmdb, g_dm);
    g_config.reset();
    g_dir.reset();
}

// ---- the sale ----

void venta()
{
    g_venta->IniciarVenta(QStringLiteral("B"));
    g_venta->Escaneo(ean(1));
    TDatosCobro datos = g_venta->DatosParaCobro();
    datos.formapagoseleccionado = 1;
    datos.entregado = 500;
    g_venta->Cobrar(datos);
}

void vende(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            venta();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            try {
                g_venta->Cancelar();
            } catch (...) {
            }
            return;
        }
    }
}

void BM_VentaSinDocumentos(benchmark::State &state)
{
    vende(state);
    state.SetLabel("TVentaTicket: escaneo y cobro");
}

// A document window on an attachment of its own: abre() posts its header and a line of two units of
// A00001/1/A through the lines table in its held transaction, then waits for the person; cierra()
// lets them go, as Cancel does.
class VentanaAbierta
{
public:
    VentanaAbierta(const QStringList &cabecera, const QString &tablaLineas, const QString &enlace, int codigo)
        : m_db(g_ruta, QStringLiteral("SYSDBA"), QString()), m_cabecera(cabecera), m_tablaLineas(tablaLineas),
          m_enlace(enlace), m_codigo(codigo)
    {
        m_db.connect();
        m_tx = std::make_unique<Transaction>(m_db);
        abre();
    }
    ~VentanaAbierta() { cierra(); }

    void abre()
    {
        if (m_hold)
            return;
        m_hold = std::make_unique<Transaction::Hold>(*m_tx);
        m_tx->start();
        for (const QString &sql : m_cabecera) {
            Statement st(m_db, m_tx.get());
            st.prepare(sql);
            st.execute();
        }
        bench::lineasPorTabla(m_db, *m_tx, m_tablaLineas, m_enlace, 1, m_codigo);
        if (!m_tx->park())
            throw std::runtime_error("la ventana no suelta su transacción");
    }

    void cierra()
    {
        if (!m_hold)
            return;
        m_tx->rollback();
        m_hold.reset();
    }

private:
    Connection m_db;
    QStringList m_cabecera;
    QString m_tablaLineas, m_enlace;
    int m_codigo;
    std::unique_ptr<Transaction> m_tx;
    std::unique_ptr<Transaction::Hold> m_hold;
};

// The four windows of the pair: a sales note, a purchase note, a sales order and an invoice.
std::vector<std::unique_ptr<VentanaAbierta>> abreVentanas()
{
    std::vector<std::unique_ptr<VentanaAbierta>> ventanas;
    ventanas.push_back(std::make_unique<VentanaAbierta>(
        QStringList{QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (800001, 'A', 1, 'EURO')")},
        QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), 800001));
    ventanas.push_back(std::make_unique<VentanaAbierta>(
        QStringList{QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (800002, 'A', 1, 'EURO')")},
        QStringLiteral("TDETALLEPEDIDO"), QStringLiteral("C_PEDIDO"), 800002));
    ventanas.push_back(std::make_unique<VentanaAbierta>(
        QStringList{QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (800003, 'A', 1, 'EURO')")},
        QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"), 800003));
    // A direct invoice: its lines go into its hidden note (negative code).
    ventanas.push_back(std::make_unique<VentanaAbierta>(
        QStringList{QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA) "
                                   "VALUES (800004, 'A', 1, 1, 'EURO')"),
                    QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_DIVISA) "
                                   "VALUES (-800004, 'A', 1, 800004, 'EURO')")},
        QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), -800004));
    return ventanas;
}

void BM_VentaConDocumentosAbiertos(benchmark::State &state)
{
    std::vector<std::unique_ptr<VentanaAbierta>> ventanas;
    try {
        ventanas = abreVentanas();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    vende(state);
    state.SetLabel("TVentaTicket: escaneo y cobro, con 4 documentos abiertos sobre el articulo");
}

const int kVentasPorLote = 10;

void BM_VentaIntercalada(benchmark::State &state)
{
    try {
        auto ventanas = abreVentanas();
        venta();   // untimed: statements prepared, pages read
        bench::Intercalado medida;
        for (auto _ : state) {
            medida.par(
                state,
                [](bool) {
                    for (int k = 0; k < kVentasPorLote; ++k)
                        venta();
                },
                kVentasPorLote, {},
                [&](bool conDocumentos) {
                    for (auto &v : ventanas)
                        conDocumentos ? v->abre() : v->cierra();
                });
        }
        medida.informa(state, "ms", 1e3);
        state.SetLabel("venta con 4 documentos abiertos / sin, lotes alternos");
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        try {
            g_venta->Cancelar();
        } catch (...) {
        }
    }
}

// ---- the OK of a 200-line note ----

const QString kCabecera = QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (900000, 'A', 1, 'EURO')");

void lineas(Transaction &tx)
{
    Statement st(db(), &tx);
    st.prepare(kCabecera);
    st.execute();
    bench::lineasPorTabla(db(), tx, QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), kLineasNota);
}

void borraNota()
{
    // In a transaction of its own: the till's may be open on the default one.
    Transaction t(db());
    TransactionGuard g(t);
    for (const char *sql : {"DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 900000", "DELETE FROM TALBARAN WHERE CODIGO = 900000"}) {
        Statement st(db(), &t);
        st.prepare(QString::fromLatin1(sql));
        st.execute();
    }
    g.commit();
}

void BM_AceptarAlbaran200Lineas(benchmark::State &state)
{
    Transaction tx(db());
    const quint64 repetidas = Transaction::replayedStatements();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Transaction::Hold hold(tx);
            tx.start();
            lineas(tx);
            tx.park();
        }
        state.ResumeTiming();
        tx.commit();
        state.PauseTiming();
        borraNota();
        state.ResumeTiming();
    }
    state.counters["sentencias/aceptar"] = double(Transaction::replayedStatements() - repetidas) / double(state.iterations());
    state.SetLabel("cabecera y 200 lineas retenidas: repetidas y confirmadas");
}

void BM_Albaran200LineasUnaAUna(benchmark::State &state)
{
    Transaction tx(db());
    for (auto _ : state) {
        tx.start();
        lineas(tx);
        tx.commit();
        state.PauseTiming();
        borraNota();
        state.ResumeTiming();
    }
    state.SetLabel("cabecera y 200 lineas por la tabla, confirmadas");
}

} // namespace

BENCHMARK(BM_VentaSinDocumentos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentaConDocumentosAbiertos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentaIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(30));
BENCHMARK(BM_AceptarAlbaran200Lineas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Albaran200LineasUnaAUna)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, suelta);
}
