// A till's sale while document windows hold lines of the same article, the OK of a long note and a
// step in it, and a note's lines written, in one run (embedded database, one process, one
// attachment per workstation):
//  - BM_VentaSinDocumentos: a sale through the sale logic (TVentaTicket: a new ticket of a series
//    without TicketBAI, one scanned EAN of article A00001 colour 1, charged in cash, committed), no
//    document open anywhere.
//  - BM_VentaConDocumentosAbiertos: the same sale while a sales note, a purchase note, a sales order
//    and an invoice (its hidden note), each on an attachment of its own, hold two units of that
//    article in their lines: posted through the data-module tables in a transaction held as a
//    document window holds it (DocumentoRetenido), and waiting for the person (let go). Goal:
//    <= 1.2x the first, and no lock wait: the till waits at most 1 s for a row and never retries, so
//    a sale that met a held row would stop the run with its error.
//  - BM_VentaIntercalada: both in alternating batches within one benchmark (bench::Intercalado):
//    the four windows post their lines before each batch with documents open and let them go before
//    each batch without, untimed; counters programa_ms and suelo_ms per sale, ratio the median of
//    the batches' ratios. The pair is judged on it, since a spell of the shared disk between two
//    separate benchmarks moves a 10 ms sale more than the windows do.
//  - BM_AceptarAlbaran/200 and /2000: the OK of a held sales note of that many lines against its
//    floor doing the same writes, in alternating batches. The program's side: the header (a repeatable INSERT) and the lines
//    posted one by one through the lines table (a dataset's insert with its read-back) in a held
//    transaction that then waited for the person, untimed; timed, the OK: a new note's engine
//    transaction is kept across the pause and its stock moved from its lines at OK, then the commit
//    (a note let go would repeat its kept writes with their triggers instead: repetidas/aceptar). The
//    floor: the raw client API (bench/ClienteCrudo.h) sends, untimed, the same header INSERT and, for
//    each line, one execute of a prepared "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN,
//    C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA)" with the same values, in one transaction
//    marked as a held one is (the lines leave the stock alone); timed, what the OK writes: "EXECUTE
//    PROCEDURE PSTOCKNOTADIFERIDA" and the commit. Each batch checks both left the same lines, total
//    and stock. Goal for 2,000 lines: ratio <= 1.5.
//  - BM_PasoEnNotaRetenida/0 (sales notes) and /1 (purchase notes): one step of a held new note of
//    200 lines and of one of 2,000, both open
//    at once, in alternating order: one line more posted through the lines table after the note
//    waited for the person, and the person waits again. Each note's lines table is opened once, with
//    its header, and stays open across the steps, as the window's lines dataset does: a step reads no
//    other line. Counters: each note's step (medians), "ratio" (the median of the pairs' long over
//    short), the same without the step's reading of every line of the note ("*_sin_lectura_ms",
//    "ratio_sin_lectura": here the same, nothing is read; goal about 2 at most: what a step writes
//    and keeps costs its own line, not the note), each note's engine retake and repeat per step
//    ("*_retoma_ms", timed apart from the reading and from the step's own write), and per step how
//    often the pause kept the engine transaction or let it go. /2: sales notes let go once past
//    their age limit before the steps: the first step takes them again, marked, and the pauses
//    after it keep them (sueltas/paso about 0, ratio as /0).
//  - BM_PasoEnNotaConLineasMovidas: the same step in a held new sales note of 200 lines and one of
//    2,000 whose lines are moved: each step posts one line more and moves it one place up as the
//    arrows beside the grid do (TDM::IntercambiaCodigoString in a repeatable ConflictRetry step, then
//    the lines table refreshed, timed as reading), each note held on the default transaction of a
//    data module of its own, as the window's swap writes there. Counters as the note's; every pause
//    keeps the note (sueltas/paso 0), goal "ratio_sin_lectura" <= 3.
//  - BM_PasoEnPedidoRetenido: the same step in a held new sales order of 200 lines and one of 2,000
//    (header and lines as their datasets post them, the lines table kept open). Counters as the
//    note's.
//  - BM_PasoEnDocumentoEditado/0 (a new direct invoice) and /1 (a stored note opened again, one of
//    its lines' units changed per step): the same step and counters. The new invoice, numbered at OK
//    and its hidden note's stock moved then, is kept across pauses as a new note is; the stored note
//    is not (its lines move stock at once): each pause lets go, and the next step repeats what the
//    window wrote. Goal for both: "ratio_sin_lectura" <= 3.
//  - BM_PasoEnAbono: one step of a held return ticket ("Abono TK") of 20 lines and of one of 200,
//    both open at once, each on an attachment of its own, in alternating order: the return made
//    as its action makes it (TDevolucionTicket::Crear, in the held transaction) of a ticket sold
//    through the sale logic, then, per step, one of its lines' units changed through its lines table
//    after the return waited for the person, and the person waits again. Counters as the note's;
//    goal: ratio <= 3.
//  - BM_LineasAlbaranLineales: 2,000 and 8,000 lines of a sales note written by the raw client and
//    committed, in alternating runs: "ratio" long over short. Goal: <= 5.
// Each iteration's note is deleted again outside the timing, so the tables stay small. The machine
// may be shared: the ratios of one run are what counts, not the absolute times.
//
//   build/bench/documentos_abiertos_bench
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/TransactionGuard.h"
#include "pos/TDevolucionTicket.h"
#include "pos/TVentaTicket.h"

#include <QElapsedTimer>
#include <functional>
#include <map>

namespace {

// Seconds spent opening a document's lines table and reading every line it has (the first post
// would fetch the rest) since the last reset: a step reads them as the window's grid does, a cost
// that grows with the document apart from what the step writes and keeps.
double g_lecturaLineas = 0;
// The engine's retake (a new engine transaction and the repeat of what the window kept) that the
// first read after a let-go runs is no reading: it is timed apart (DocumentoRetenido::cifras()).
void leeLineas(const std::function<void()> &lee)
{
    const quint64 retomaUs = DocumentoRetenido::cifras().retomaUs;
    const auto t0 = std::chrono::steady_clock::now();
    lee();
    g_lecturaLineas += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()
                       - double(DocumentoRetenido::cifras().retomaUs - retomaUs) / 1e6;
}

void abreLineas(Table &t)
{
    leeLineas([&] {
        t.open();
        t.last();
    });
}

const int kArticulos = bench::filas(200);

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
// A00001/1/A through the lines table in its held transaction, then waits for the person (its engine
// transaction let go); cierra() forgets them, as Cancel does.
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
        if (m_retenido)
            return;
        m_retenido = std::make_unique<DocumentoRetenido>(*m_tx);
        m_tx->start();
        for (const QString &sql : m_cabecera) {
            Statement st(m_db, m_tx.get());
            st.prepare(sql);
            st.declare(Writes::Repeatable);
            st.execute();
        }
        bench::lineasPorTabla(m_db, *m_tx, m_tablaLineas, m_enlace, 1, m_codigo);
        if (!m_retenido->suelta())
            throw std::runtime_error("la ventana no suelta su transacción");
    }

    void cierra()
    {
        if (!m_retenido)
            return;
        m_tx->rollback();
        m_retenido.reset();
    }

private:
    Connection m_db;
    QStringList m_cabecera;
    QString m_tablaLineas, m_enlace;
    int m_codigo;
    std::unique_ptr<Transaction> m_tx;
    std::unique_ptr<DocumentoRetenido> m_retenido;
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

// ---- the OK of a long note, a step in it, and a note's lines written ----

const QString kCabecera = QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (900000, 'A', 1, 'EURO')");
const int kNota = 900000;

// The line n of the note (n from 1): two units of size A of one of the shop's articles in turn.
QString articuloDeLinea(int n) { return bench::articulo((n - 1) % kArticulos + 1); }

// A kind of note: its header's insert (with kNota's code) and tables.
struct TipoNota {
    QString cabecera, tablaCabecera, tablaLineas, enlace;
};
const TipoNota kVenta{kCabecera, QStringLiteral("TALBARAN"), QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN")};
const TipoNota kCompra{QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (900000, 'A', 1, 'EURO')"),
                       QStringLiteral("TPEDIDO"), QStringLiteral("TDETALLEPEDIDO"), QStringLiteral("C_PEDIDO")};

// The header of note `nota` inserted as its dataset posts it, in `tx`.
void cabeceraDe(Transaction &tx, int nota, const TipoNota &tipo)
{
    Statement st(tx.connection(), &tx);
    st.prepare(QString(tipo.cabecera).replace(QString::number(kNota), QString::number(nota)));
    st.declare(Writes::Repeatable);
    // As the header's dataset post says it: a new note's own write.
    st.declareTable(tipo.tablaCabecera);
    st.execute();
}

// The lines table of note `nota`, open in `tx`.
std::unique_ptr<Table> tablaDeLineas(Transaction &tx, int nota, const TipoNota &tipo)
{
    auto t = std::make_unique<Table>(tx.connection());
    t->setTransaction(&tx);
    t->setTableName(tipo.tablaLineas);
    t->setKeyScope(tipo.enlace);
    t->setKeyScopeValue(nota);
    abreLineas(*t);
    return t;
}

// The header and `desde`..`hasta` lines of note `nota` posted one by one through the lines table, as a
// window posts them (each with its read-back), in `tx`.
void lineasPorLaTabla(Transaction &tx, int desde, int hasta, bool cabecera, int nota = kNota, const TipoNota &tipo = kVenta)
{
    if (cabecera)
        cabeceraDe(tx, nota, tipo);
    const auto t = tablaDeLineas(tx, nota, tipo);
    for (int n = desde; n <= hasta; ++n)
        bench::lineaPorTabla(*t, tipo.enlace, nota, n, articuloDeLinea(n));
    t->close();
}

// The floor of a note: the same header and lines through the raw client API, each line one execute
// of a prepared INSERT of the same eight values, in one transaction, committed. The triggers do the
// same work on both sides.
class NotaCruda
{
public:
    NotaCruda()
        : m_prepara(db()), m_cabecera(m_prepara, kCabecera.toUtf8().constData()),
          m_linea(m_prepara, "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                             "VALUES (?, ?, ?, 1, 1, 2, ?, 1)")
    {
    }
    void escribe(int lineas)
    {
        crudo::Transaccion tx(db());
        m_cabecera.en(tx);
        m_linea.en(tx);
        m_cabecera.ejecuta();
        for (int n = 1; n <= lineas; ++n) {
            const QByteArray articulo = articuloDeLinea(n).toUtf8();
            m_linea.entero(0, kNota + n);
            m_linea.entero(1, kNota);
            m_linea.texto(2, std::string_view(articulo.constData(), size_t(articulo.size())));
            m_linea.real(3, 9.95);
            m_linea.ejecuta();
        }
        tx.commit();
    }
    // The floor of an OK: the same note written untimed in a transaction marked as the held one is
    // (its lines leave the stock alone), then, timed, what the OK writes: the stock of its lines
    // (PSTOCKNOTADIFERIDA) and the commit.
    void escribeSinAceptar(int lineas)
    {
        m_abierta = std::make_unique<crudo::Transaccion>(db());
        m_abierta->ejecuta("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_DIFERIBLE', '1'); END");
        m_cabecera.en(*m_abierta);
        m_linea.en(*m_abierta);
        m_cabecera.ejecuta();
        for (int n = 1; n <= lineas; ++n) {
            const QByteArray articulo = articuloDeLinea(n).toUtf8();
            m_linea.entero(0, kNota + n);
            m_linea.entero(1, kNota);
            m_linea.texto(2, std::string_view(articulo.constData(), size_t(articulo.size())));
            m_linea.real(3, 9.95);
            m_linea.ejecuta();
        }
    }
    void acepta()
    {
        m_abierta->ejecuta("EXECUTE PROCEDURE PSTOCKNOTADIFERIDA");
        m_abierta->commit();
        m_abierta.reset();
    }

private:
    crudo::Transaccion m_prepara;
    crudo::Sentencia m_cabecera, m_linea;
    std::unique_ptr<crudo::Transaccion> m_abierta;
};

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

// The note's lines and total as written, and the shop's stock: the run fails when a side left
// another note or another stock.
QString estadoNota()
{
    return db().selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 900000) || '/' || "
                                           "(SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = 900000) || '/' || "
                                           "(SELECT SUM(TA) FROM TARTICULOALMACEN) FROM RDB$DATABASE"))
        .toString();
}

// The OK of a held note of `lineas` lines against the raw client doing the same writes, in
// alternating batches: the program's lines were posted one by one through the lines table in a held
// transaction that then waited for the person (kept across the pause), untimed; the OK moves the
// stock of its lines and commits. The floor wrote the same note untimed in a marked transaction and
// runs the same procedure and commit. Goal: ratio <= 1.5.
void BM_AceptarAlbaran(benchmark::State &state)
{
    const int lineas = bench::filas(int(state.range(0)));
    try {
        NotaCruda cruda;
        Transaction tx(db());
        std::unique_ptr<DocumentoRetenido> retenido;
        const quint64 repetidas = DocumentoRetenido::cifras().repetidas;
        QString programa, suelo;
        bench::Intercalado medida;
        for (auto _ : state) {
            medida.par(
                state,
                [&](bool esPrograma) {
                    if (esPrograma)
                        tx.commit();
                    else
                        cruda.acepta();
                },
                1,
                [&] {
                    retenido.reset();
                    (programa.isEmpty() ? programa : suelo) = estadoNota();
                    borraNota();
                },
                [&](bool esPrograma) {
                    if (!esPrograma) {
                        cruda.escribeSinAceptar(lineas);
                        return;
                    }
                    retenido = std::make_unique<DocumentoRetenido>(tx);
                    tx.start();
                    lineasPorLaTabla(tx, 1, lineas, true);
                    if (!retenido->suelta())
                        throw std::runtime_error("la nota no suelta su transaccion");
                });
            if (programa != suelo && !suelo.isEmpty())
                throw std::runtime_error(("notas distintas: " + programa + " / " + suelo).toStdString());
            programa.clear();
            suelo.clear();
        }
        medida.informa(state, "ms", 1e3);
        state.counters["repetidas/aceptar"] = double(DocumentoRetenido::cifras().repetidas - repetidas) / double(state.iterations());
        state.SetLabel("OK de una nota retenida / las mismas escrituras por el cliente crudo, lotes alternos");
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// Writes a held document's lines `desde`..`hasta` in `tx` (and its header first when `cabecera`),
// as its window's datasets post them.
using EscribeLineas = std::function<void(Transaction &tx, int documento, int desde, int hasta, bool cabecera)>;

// A short (0) and a long (1) held document stepped in turn, in alternating order, once each per
// iteration: `paso(k)` is one step of document k (its write, and the person waiting again). Counters:
// each one's step (medians), "ratio" (the median of the pairs' long over short) and per step how
// often the pause kept the engine transaction or let it go.
void pasosAlternos(benchmark::State &state, const std::function<void(int)> &paso)
{
    std::vector<double> pasos[2], ratios, sinLectura[2], ratiosSinLectura, retomas[2];
    const DocumentoRetenido::Cifras antes = DocumentoRetenido::cifras();
    bool largaPrimero = false;
    for (auto _ : state) {
        for (const int k : {largaPrimero ? 1 : 0, largaPrimero ? 0 : 1}) {
            g_lecturaLineas = 0;
            const quint64 retomaUs = DocumentoRetenido::cifras().retomaUs;
            const auto t0 = std::chrono::steady_clock::now();
            paso(k);
            pasos[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            sinLectura[k].push_back(pasos[k].back() - g_lecturaLineas);
            retomas[k].push_back(double(DocumentoRetenido::cifras().retomaUs - retomaUs) / 1e6);
        }
        ratios.push_back(pasos[1].back() / pasos[0].back());
        ratiosSinLectura.push_back(sinLectura[1].back() / sinLectura[0].back());
        state.SetIterationTime(pasos[1].back());
        largaPrimero = !largaPrimero;
    }
    const DocumentoRetenido::Cifras despues = DocumentoRetenido::cifras();
    const double n = 2.0 * double(state.iterations());
    state.counters["corta_ms"] = bench::mediana(pasos[0]) * 1e3;
    state.counters["larga_ms"] = bench::mediana(pasos[1]) * 1e3;
    state.counters["ratio"] = bench::mediana(ratios);
    // The same step without reading the lines: what it writes and keeps.
    state.counters["corta_sin_lectura_ms"] = bench::mediana(sinLectura[0]) * 1e3;
    state.counters["larga_sin_lectura_ms"] = bench::mediana(sinLectura[1]) * 1e3;
    state.counters["ratio_sin_lectura"] = bench::mediana(ratiosSinLectura);
    // Of each step, the engine's retake and the repeat of what was kept (0 while every pause keeps it).
    state.counters["corta_retoma_ms"] = bench::mediana(retomas[0]) * 1e3;
    state.counters["larga_retoma_ms"] = bench::mediana(retomas[1]) * 1e3;
    // The longest: a document let go before the steps pays its one retake at the first of them.
    state.counters["corta_retoma_max_ms"] = *std::max_element(retomas[0].begin(), retomas[0].end()) * 1e3;
    state.counters["larga_retoma_max_ms"] = *std::max_element(retomas[1].begin(), retomas[1].end()) * 1e3;
    state.counters["retenidas/paso"] = double(despues.pausasRetenidas - antes.pausasRetenidas) / n;
    state.counters["sueltas/paso"] = double(despues.sueltas - antes.sueltas) / n;
}

// Codes for the two documents of a case of steps, new at each case (the long one's 50,000 more): on
// a code whose lines an earlier case wrote and deleted, the new lines' triggers walk those rows'
// versions, not yet collected while held transactions stay open, and the short document's step
// came out slower than the long one's.
int codigosDePasos()
{
    static int siguiente = 2000000;
    siguiente += 100000;
    return siguiente;
}

// One step of a held new document: a line posted through its lines table after the document waited
// for the person, and the person waits again (suelta: what the idle event loop does), as a person
// typing one more line. A short and a long document are open at once and stepped in turn, so the
// ratio of their steps says whether a step grows with the document.
// Returns the short document's code (the long one's is 50,000 more).
int pasosEnDocumentoRetenido(benchmark::State &state, const EscribeLineas &escribe, const std::string &documento,
                             const std::function<void()> &antesDelFin = {}, bool pasadaSuEdad = false)
{
    const int corta = bench::filas(200), larga = bench::filas(2000);
    struct Documento {
        int codigo, lineas;
        std::unique_ptr<Transaction> tx;
        std::unique_ptr<DocumentoRetenido> retenido;
    };
    const int codigo = codigosDePasos();
    Documento docs[2] = {{codigo, corta, nullptr, nullptr}, {codigo + 50000, larga, nullptr, nullptr}};
    try {
        for (Documento &d : docs) {
            d.tx = std::make_unique<Transaction>(db());
            d.retenido = std::make_unique<DocumentoRetenido>(*d.tx);
            d.tx->start();
            escribe(*d.tx, d.codigo, 1, d.lineas, true);
            // Past its age limit once (typed for longer than it is kept at a stretch): that pause lets
            // it go, and the steps after it are measured.
            const int maxima = DocumentoRetenido::diferidaMaximaMs();
            if (pasadaSuEdad)
                DocumentoRetenido::setDiferidaMaximaMs(0);
            d.retenido->suelta();
            DocumentoRetenido::setDiferidaMaximaMs(maxima);
            if (pasadaSuEdad && !d.tx->engineReleased())
                throw std::runtime_error("el documento pasado de su edad no suelta su transaccion");
        }
        pasosAlternos(state, [&](int k) {
            Documento &d = docs[k];
            ++d.lineas;
            escribe(*d.tx, d.codigo, d.lineas, d.lineas, false);
            d.retenido->suelta();
        });
        if (antesDelFin)
            antesDelFin();
        for (Documento &d : docs) {
            d.tx->rollback();
            d.retenido.reset();
        }
        state.SetLabel(("una linea mas tras una pausa: " + documento + " de " + std::to_string(larga) + " / de "
                        + std::to_string(corta) + " lineas, pasos alternos")
                           .c_str());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    return codigo;
}

// The steps of held new documents of kind `tipo` as their windows take them: each document's lines
// table opened once, with its header, and kept open across the steps, as the window's lines dataset
// stays open; a step appends and posts one line and reads none of the others. (Opened again at each
// step, the table read every line of the document and the step grew with it.)
void pasosConLineasAbiertas(benchmark::State &state, const TipoNota &tipo, const std::string &documento, bool pasadaSuEdad = false)
{
    std::map<int, std::unique_ptr<Table>> tablas;
    std::map<int, int> lineas;
    pasosEnDocumentoRetenido(
        state,
        [&](Transaction &tx, int nota, int desde, int hasta, bool cabecera) {
            if (cabecera)
                cabeceraDe(tx, nota, tipo);
            std::unique_ptr<Table> &t = tablas[nota];
            if (!t)
                t = tablaDeLineas(tx, nota, tipo);
            for (int n = desde; n <= hasta; ++n)
                bench::lineaPorTabla(*t, tipo.enlace, nota, n, articuloDeLinea(n));
            lineas[nota] += hasta - desde + 1;
        },
        documento, [&] {
            // Every step's line is in its document, as its window's transaction sees it.
            for (auto &[nota, t] : tablas) {
                const QList<Row> n = Statement::allRows(db(), t->transaction(),
                                                        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(tipo.tablaLineas, tipo.enlace),
                                                        {nota});
                if (n.size() != 1 || n.first().value(0).toInt() != lineas[nota])
                    throw std::runtime_error("lineas del documento distintas de las escritas");
            }
            tablas.clear();
        },
        pasadaSuEdad);
}

// Argument 0: sales notes; 1: purchase notes; 2: sales notes let go once past their age limit
// before the steps (the first step takes them again, kept from there: sueltas/paso about 0).
void BM_PasoEnNotaRetenida(benchmark::State &state)
{
    const bool compra = state.range(0) == 1;
    pasosConLineasAbiertas(state, compra ? kCompra : kVenta,
                           compra ? "albaran de compra" : state.range(0) == 2 ? "albaran de venta pasado de su edad" : "albaran de venta",
                           state.range(0) == 2);
}

// A held new sales note whose lines are moved with the arrows beside the grid. The window's swap
// (TFrDatosDetalle::MoverLinea) writes through its data module in its connection's default
// transaction, so each note is held there on a data module and attachment of its own, its lines
// table kept open. A step posts one line more, moves it one place up as the arrow does (a repeatable
// ConflictRetry step around TDM::IntercambiaCodigoString, then the lines table refreshed, as
// TDM::IntercambiaCodigo does: that refresh reads every line and is timed as reading), and the person
// waits again. The swap writes two rows of the note itself, so every pause keeps the note
// (sueltas/paso 0); a swap that let it go would repeat the whole note at the next step.
void BM_PasoEnNotaConLineasMovidas(benchmark::State &state)
{
    struct Nota {
        int codigo, lineas;
        int arriba = 0;   // the code the last line moved up to
        std::unique_ptr<TDMDB> dmdb;
        std::unique_ptr<TDM> dm;
        std::unique_ptr<DocumentoRetenido> retenido;
        std::unique_ptr<Table> t;
        Transaction &tx() { return dmdb->Ejercicio().defaultTransaction(); }
    };
    const int corta = bench::filas(200), larga = bench::filas(2000);
    const int codigo = codigosDePasos();
    Nota notas[2] = {{codigo, corta, 0, nullptr, nullptr, nullptr, nullptr}, {codigo + 50000, larga, 0, nullptr, nullptr, nullptr, nullptr}};
    const auto mueveArriba = [](Nota &n) {
        Table &t = *n.t;
        const int primero = t.fieldValue(QStringLiteral("CODIGO")).toInt();
        t.prior();
        const int segundo = t.fieldValue(QStringLiteral("CODIGO")).toInt();
        if (primero == segundo)
            throw std::runtime_error("la linea nueva no tiene otra encima");
        n.arriba = segundo;
        ConflictRetry::Ejecutar(n.tx(), [&] { n.dm->IntercambiaCodigoString(t.tableName(), primero, segundo); },
                                ConflictRetry::Repetible());
        leeLineas([&] {
            t.refresh();
            t.last();
        });
        if (!t.locate(QStringLiteral("CODIGO"), primero))
            throw std::runtime_error("la linea movida no esta en la nota");
    };
    try {
        for (Nota &n : notas) {
            bench::conectaModulo(n.dmdb, n.dm, g_config.get(), g_ruta);
            n.retenido = std::make_unique<DocumentoRetenido>(n.tx());
            n.tx().start();
            cabeceraDe(n.tx(), n.codigo, kVenta);
            n.t = tablaDeLineas(n.tx(), n.codigo, kVenta);
            for (int k = 1; k <= n.lineas; ++k)
                bench::lineaPorTabla(*n.t, kVenta.enlace, n.codigo, k, articuloDeLinea(k));
            mueveArriba(n);
            n.retenido->suelta();
        }
        // conectaModulo made each note's module the global one: the till's is again.
        TDM::SetGlobal(g_dm.get());
        pasosAlternos(state, [&](int k) {
            Nota &n = notas[k];
            ++n.lineas;
            bench::lineaPorTabla(*n.t, kVenta.enlace, n.codigo, n.lineas, articuloDeLinea(n.lineas));
            mueveArriba(n);
            n.retenido->suelta();
        });
        for (Nota &n : notas) {
            // Every line is in the note once, each in a place of its own, and the last one typed went
            // up to the code above it (a swap trades the rows' contents; each code keeps its place).
            const QList<Row> r = Statement::allRows(n.dmdb->Ejercicio(), &n.tx(),
                                                    QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ORDEN), "
                                                                   "(SELECT C_ARTICULO FROM TDETALLEALBARAN WHERE CODIGO = ?) "
                                                                   "FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"),
                                                    {n.arriba, n.codigo});
            if (r.size() != 1 || r.first().value(0).toInt() != n.lineas || r.first().value(1).toInt() != n.lineas
                || r.first().value(2).toString() != articuloDeLinea(n.lineas))
                throw std::runtime_error("lineas de la nota movida distintas de las escritas");
            n.t->close();
            n.tx().rollback();
            n.retenido.reset();
            n.dm.reset();
            n.dmdb.reset();
        }
        state.SetLabel(("una linea mas y subida con la flecha tras una pausa: albaran de venta de " + std::to_string(larga)
                        + " / de " + std::to_string(corta) + " lineas, pasos alternos")
                           .c_str());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    TDM::SetGlobal(g_dm.get());
}

// A held new sales order: its header inserted as its dataset posts it (declaring its table), its
// lines posted one by one through the lines table. The order's triggers write only its own rows, so
// the pause keeps its engine transaction and the step costs its own line (before: let go at each
// pause and the whole order repeated).
const TipoNota kPedidoVenta{QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA) "
                                           "VALUES (900000, 'A', 1, 'EURO', 1, '12/15/2026')"),
                            QStringLiteral("TPEDIDOVENTA"), QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA")};

void BM_PasoEnPedidoRetenido(benchmark::State &state)
{
    pasosConLineasAbiertas(state, kPedidoVenta, "pedido de venta");
}

// A held new direct invoice: its header (no number before OK) and its hidden note (negative code)
// inserted as their datasets post them, its lines posted one by one through the lines table into
// the hidden note.
void lineasDeFactura(Transaction &tx, int factura, int desde, int hasta, bool cabecera)
{
    if (cabecera) {
        for (const auto &[sql, tabla] : {std::pair{QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA) "
                                                                   "VALUES (%1, 'A', 1, 1, 'EURO')"),
                                                    QStringLiteral("TFACTURA")},
                                         std::pair{QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_DIVISA) "
                                                                   "VALUES (-%1, 'A', 1, %1, 'EURO')"),
                                                    QStringLiteral("TALBARAN")}}) {
            Statement st(db(), &tx);
            st.prepare(sql.arg(factura));
            st.declare(Writes::Repeatable);
            st.declareTable(tabla);
            st.execute();
        }
    }
    lineasPorLaTabla(tx, desde, hasta, false, -factura);
}

// A stored note opened again: set up, its header and lines are written and committed outside the
// window (the held transaction writes nothing); each step changes the units of one of the lines the
// shorter note has, through the lines table.
void lineasDeNotaEditada(Transaction &tx, int nota, int desde, int hasta, bool cabecera)
{
    if (cabecera) {
        Transaction antes(db());
        antes.start();
        lineasPorLaTabla(antes, desde, hasta, true, nota);
        antes.commit();
        return;
    }
    Table t(db());
    t.setTransaction(&tx);
    t.setTableName(QStringLiteral("TDETALLEALBARAN"));
    t.setKeyScope(QStringLiteral("C_ALBARAN"));
    t.setKeyScopeValue(nota);
    abreLineas(t);
    for (int n = desde; n <= hasta; ++n) {
        if (!t.locate(QStringLiteral("CODIGO"), nota + (n - 1) % bench::filas(200) + 1))
            throw std::runtime_error("linea de la nota editada no encontrada");
        t.edit();
        t.setFieldValue(QStringLiteral("TA"), t.fieldValue(QStringLiteral("TA")).toInt() + 1);
        t.post();
    }
    t.close();
}

// The step after a pause in a new invoice (argument 0) and in a stored note opened again (1; see
// above).
void BM_PasoEnDocumentoEditado(benchmark::State &state)
{
    const bool factura = state.range(0) == 0;
    const int codigo = pasosEnDocumentoRetenido(state, factura ? EscribeLineas(lineasDeFactura) : EscribeLineas(lineasDeNotaEditada),
                                                factura ? "factura nueva" : "albaran guardado y editado");
    if (!factura) {
        Transaction t(db());
        TransactionGuard g(t);
        for (const int nota : {codigo, codigo + 50000})
            for (const QString &sql : {QStringLiteral("DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), QStringLiteral("DELETE FROM TALBARAN WHERE CODIGO = ?")}) {
                Statement st(db(), &t);
                st.prepare(sql);
                st.setParam(0, nota);
                st.execute();
            }
        g.commit();
    }
}

// A ticket of `lineas` lines (one unit of each of the first articles) sold and charged through the
// sale logic; its code.
int ticketDeLineas(int lineas)
{
    g_venta->IniciarVenta(QStringLiteral("B"));
    for (int n = 1; n <= lineas; ++n)
        g_venta->Escaneo(ean(n));
    TDatosCobro datos = g_venta->DatosParaCobro();
    datos.formapagoseleccionado = 1;
    datos.entregado = 100000;
    g_venta->Cobrar(datos);
    return db().selectValue(QStringLiteral("SELECT MAX(CODIGO) FROM TTICKET WHERE COALESCE(RECTIFICATIVA, 0) = 0")).toInt();
}

// The step after a pause in a held return of 200 lines against the same in one of 20: each return
// on an attachment of its own (the return is made in its connection's transaction), its lines
// table open as the window keeps it; a step changes the units of one of its first 20 lines.
void BM_PasoEnAbono(benchmark::State &state)
{
    const int corta = bench::filas(20), larga = bench::filas(200);
    struct Abono {
        int lineas;
        std::unique_ptr<Connection> db;
        std::unique_ptr<DocumentoRetenido> retenido;
        std::unique_ptr<Table> t;
        QList<int> codigos;
        int paso = 0;
    };
    Abono abonos[2];
    abonos[0].lineas = corta;
    abonos[1].lineas = larga;
    try {
        for (Abono &a : abonos) {
            const int ticket = ticketDeLineas(a.lineas);
            a.db = std::make_unique<Connection>(g_ruta, QStringLiteral("SYSDBA"), QString());
            a.db->connect();
            Transaction &tx = a.db->defaultTransaction();
            a.retenido = std::make_unique<DocumentoRetenido>(tx, QStringLiteral("Abono TK"));
            tx.start();
            const int abono = TDevolucionTicket::Crear(*a.db, ticket, 1, QStringLiteral("B"));
            if (abono == 0)
                throw std::runtime_error("el ticket no deja nada que devolver");
            a.t = std::make_unique<Table>(*a.db);
            a.t->setTransaction(&tx);
            a.t->setTableName(QStringLiteral("TDETALLETICKET"));
            a.t->setKeyScope(QStringLiteral("C_TICKET"));
            a.t->setKeyScopeValue(abono);
            a.t->open();
            for (a.t->first(); !a.t->eof(); a.t->next())
                a.codigos << a.t->fieldValue(QStringLiteral("CODIGO")).toInt();
            if (a.codigos.size() != a.lineas)
                throw std::runtime_error("el abono no tiene las lineas del ticket");
            a.retenido->suelta();
        }
        pasosAlternos(state, [&](int k) {
            Abono &a = abonos[k];
            // Returns one unit less of a line, or its unit again.
            if (!a.t->locate(QStringLiteral("CODIGO"), a.codigos.at(a.paso++ % corta)))
                throw std::runtime_error("linea del abono no encontrada");
            a.t->edit();
            a.t->setFieldValue(QStringLiteral("TA"), a.t->fieldValue(QStringLiteral("TA")).toInt() == 0 ? -1 : 0);
            a.t->post();
            a.retenido->suelta();
        });
        for (Abono &a : abonos) {
            a.t->close();
            a.db->defaultTransaction().rollback();
            a.retenido.reset();
        }
        state.SetLabel(("una linea cambiada tras una pausa: abono de " + std::to_string(larga) + " / de " + std::to_string(corta)
                        + " lineas, pasos alternos")
                           .c_str());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// A note's lines written and committed by the raw client, 2,000 and 8,000 (a hundredth in the single
// pass), in alternating runs: each line's trigger adds its amount to the note's total, so a line
// costs the same however long the note. Counters: each note's time (medians) and "ratio", the median
// of the pairs' long over short. Goal: ratio <= 5 (four times the lines).
void BM_LineasAlbaranLineales(benchmark::State &state)
{
    const int corta = bench::filas(2000), larga = 4 * corta;
    try {
        NotaCruda cruda;
        std::vector<double> cortas, largas, ratios;
        bool largaPrimero = false;
        for (auto _ : state) {
            double t[2] = {};
            for (const bool esLarga : {largaPrimero, !largaPrimero}) {
                const auto t0 = std::chrono::steady_clock::now();
                cruda.escribe(esLarga ? larga : corta);
                t[esLarga ? 1 : 0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                borraNota();
            }
            cortas.push_back(t[0]);
            largas.push_back(t[1]);
            ratios.push_back(t[1] / t[0]);
            state.SetIterationTime(t[1]);
            largaPrimero = !largaPrimero;
        }
        state.counters["corta_ms"] = bench::mediana(cortas) * 1e3;
        state.counters["larga_ms"] = bench::mediana(largas) * 1e3;
        state.counters["ratio"] = bench::mediana(ratios);
        state.SetLabel("lineas de una nota: 8.000 / 2.000, lotes alternos");
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

BENCHMARK(BM_VentaSinDocumentos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentaConDocumentosAbiertos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentaIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(30));
BENCHMARK(BM_AceptarAlbaran)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_PasoEnNotaRetenida)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_PasoEnNotaConLineasMovidas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_PasoEnPedidoRetenido)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_PasoEnDocumentoEditado)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_PasoEnAbono)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_LineasAlbaranLineales)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(6));

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, suelta);
}
