// Purchase notes, quotes and order confirmation against the bare database work they stand for, on
// an embedded fiscal-year database:
//  - the replenishment price and F8's prices of other days over 100,000 purchase-note lines, each
//    the way the note window reads it (PrecioReposicion's queries, the document's day as two bounds): at most 1.5x the same query prepared once through the raw
//    client API (bench/ClienteCrudo.h), its rows' columns read into plain values; F8's pair also
//    runs in alternating batches within one run (see BM_UltimosPreciosF8Intercalado);
//  - a weight from the scale's local socket to the posted note line (the scale's bare write; the
//    program's listener, the message read and checked, the line edited and posted through the
//    table the window edits):
//    at most 1.5x a raw local-socket read of the same message once readable, checked and parsed by
//    hand, and the raw client API running the statement the post sends (the UPDATE of the changed
//    column, checked against the old value, RETURNING the row), the row count checked and every
//    returned column read into a plain value (the program stores the returned row into its record:
//    triggers may change it); both sides run in alternating batches within one run (see
//    BM_PesoIntercalado), medians of 5;
//  - splitting a 1,000-line confirmed order: at most 1.2x a bare script of its inserts through the
//    raw client API.
// (The 10,000-line confirmation file is the goods receipt's file reader: pedidos_bench measures it.)
// Every run that writes works in a transaction it rolls back.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "documents/notes/PesoBalanza.h"
#include "documents/notes/PrecioReposicion.h"
#include "documents/notes/TGestorBalanza.h"
#include "documents/orders/TServicioConfirmacion.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include "platform/db/FbApi.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/un.h>
#include <time.h>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const int kNotas = bench::filas(2000);
constexpr int kLineasPorNota = 50;     // 100,000 note lines
const int kArticulos = bench::filas(1000);
constexpr int kProveedores = 10;
const int kLineasPedido = bench::filas(1000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;

Connection &db() { return *g_db; }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("notas.fdb"));
    bench::creaEjercicio(ruta);
    g_db = std::make_unique<Connection>();
    g_db->setDatabase(ruta);
    g_db->setUser(QStringLiteral("SYSDBA"));
    g_db->connect();
    // The history is loaded without the line triggers (stock and totals are not what is measured).
    const QStringList triggers{QStringLiteral("TRBEFOREINSERTDETALLEPEDIDO"), QStringLiteral("TRAFTERINSERTDETALLEPEDIDO")};
    for (const QString &t : triggers)
        db().executeSql(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
    Transaction &tx = db().defaultTransaction();
    tx.start();
    db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
    db().executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION) VALUES ('T10', 'DIEZ')"));
    db().executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)"));
    Statement prov(db()), art(db()), nota(db()), linea(db()), lc(db());
    prov.prepare(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (?, 'P')"));
    for (int p = 1; p <= kProveedores; ++p) {
        prov.setParam(0, p);
        prov.execute();
    }
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES (?, 'ARTICULO', 'T10', 1)"));
    for (int a = 1; a <= kArticulos; ++a) {
        art.setParam(0, bench::articulo(a));
        art.execute();
    }
    nota.prepare(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO) VALUES (?, 'N', ?, 'EURO', ?)"));
    linea.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, DESCUENTO) "
                                 "VALUES (?, ?, ?, 1, 1, 1, ?, 0)"));
    int codigoLinea = 0;
    for (int n = 1; n <= kNotas; ++n) {
        nota.setParam(0, n);
        nota.setParam(1, 1 + n % kProveedores);
        nota.setParam(2, QDateTime(QDate(2020, 1, 1).addDays(n), QTime()));
        nota.execute();
        for (int l = 0; l < kLineasPorNota; ++l) {
            linea.setParam(0, ++codigoLinea);
            linea.setParam(1, n);
            linea.setParam(2, bench::articulo(1 + (n * 7 + l) % kArticulos));
            linea.setParam(3, 10 + l);
            linea.execute();
        }
    }
    db().executeSql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 1, 'EURO')"));
    lc.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TAR, TBR, PRECIO, C_IVA) "
                              "VALUES (?, 1, ?, 1, 1, 3, 2, 1, 2, 2, 10, 1)"));
    for (int n = 1; n <= kLineasPedido; ++n) {
        lc.setParam(0, n);
        lc.setParam(1, bench::articulo(n));
        lc.execute();
    }
    tx.commit();
    for (const QString &t : triggers)
        db().executeSql(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
}

// A spread of articles, suppliers and dates over the history.
struct Consulta {
    QDateTime fecha;
    int proveedor;
    QString articulo;
};
Consulta consulta(int i)
{
    return {QDateTime(QDate(2020, 1, 1).addDays(100 + (i * 37) % kNotas), QTime()), 1 + i % kProveedores,
            bench::articulo(1 + (i * 13) % kArticulos)};
}

void BM_PrecioReposicion(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const Consulta c = consulta(i++);
        benchmark::DoNotOptimize(PrecioReposicion::Buscar(db(), PrecioReposicion::AlbaranCompra, c.fecha, c.proveedor, c.articulo));
    }
}

// The floor: the same query through the raw client API, prepared once, in one transaction held as
// the note window holds its own; each look-up binds the three values, reads the first row's four
// columns into plain values and closes the cursor.
void BM_PrecioReposicionCrudo(benchmark::State &state)
{
    crudo::Transaccion tx(db());
    const QByteArray sql = QString(PrecioReposicion::Sql(PrecioReposicion::AlbaranCompra))
                               .replace(QStringLiteral(":ARTICULO"), QStringLiteral("?"))
                               .replace(QStringLiteral(":PARTE"), QStringLiteral("?"))
                               .replace(QStringLiteral(":DESDE"), QStringLiteral("?"))
                               .replace(QStringLiteral(":HASTA"), QStringLiteral("?"))
                               .toUtf8();
    crudo::Sentencia st(tx, sql.constData());
    int i = 0;
    for (auto _ : state) {
        const Consulta c = consulta(i++);
        const QByteArray articulo = c.articulo.trimmed().toUpper().toUtf8();
        const auto [desde, hasta] = PrecioReposicion::Dia(c.fecha);
        st.texto(0, {articulo.constData(), size_t(articulo.size())});
        st.entero(1, c.proveedor);
        st.momento(2, desde.toDateTime());
        st.momento(3, hasta.toDateTime());
        st.abre();
        if (st.siguiente()) {
            benchmark::DoNotOptimize(st.entero(0));
            benchmark::DoNotOptimize(st.dia(1));
            benchmark::DoNotOptimize(st.real(2));
            benchmark::DoNotOptimize(st.real(3));
            while (st.siguiente()) {
            }
        }
    }
}

// F8: every line of the article from the supplier on a note of another day, read whole.
const QString kUltimosPrecios = PrecioReposicion::SqlUltimosPrecios(PrecioReposicion::AlbaranCompra);

// The floor of F8: the same query through the raw client API, prepared once, in one transaction
// held as the note window holds its own; each look-up binds the four values and reads every row's
// columns into plain values.
class UltimosPreciosCrudo
{
public:
    UltimosPreciosCrudo()
        : m_tx(db()),
          m_st(m_tx, QString(kUltimosPrecios)
                         .replace(QStringLiteral(":ARTICULO"), QStringLiteral("?"))
                         .replace(QStringLiteral(":PARTE"), QStringLiteral("?"))
                         .replace(QStringLiteral(":DESDE"), QStringLiteral("?"))
                         .replace(QStringLiteral(":HASTA"), QStringLiteral("?"))
                         .toUtf8()
                         .constData())
    {
    }
    void paso(int i)
    {
        const Consulta c = consulta(i);
        const QByteArray articulo = c.articulo.trimmed().toUpper().toUtf8();
        const auto [desde, hasta] = PrecioReposicion::Dia(c.fecha);
        m_st.texto(0, {articulo.constData(), size_t(articulo.size())});
        m_st.entero(1, c.proveedor);
        m_st.momento(2, desde.toDateTime());
        m_st.momento(3, hasta.toDateTime());
        benchmark::DoNotOptimize(m_st.leeTodo());
    }
    long long suma() const { return m_st.suma(); }

private:
    crudo::Transaccion m_tx;
    crudo::Sentencia m_st;
};

// F8 as the note window runs it: its query dataset closed, given its values and reopened, every
// row read (the viewer shows them all).
class UltimosPreciosVentana
{
public:
    UltimosPreciosVentana() : m_q(db()) { m_q.setSqlText(kUltimosPrecios); }
    void paso(int i)
    {
        const Consulta c = consulta(i);
        m_q.close();
        PrecioReposicion::Parametros(m_q, c.fecha, c.proveedor, c.articulo);
        m_q.open();
        benchmark::DoNotOptimize(m_q.recordCount());
    }

private:
    Query m_q;
};

void BM_UltimosPreciosF8(benchmark::State &state)
{
    UltimosPreciosCrudo suelo;
    int i = 0;
    for (auto _ : state)
        suelo.paso(i++);
    benchmark::DoNotOptimize(suelo.suma());
}

void BM_UltimosPreciosF8Ventana(benchmark::State &state)
{
    UltimosPreciosVentana programa;
    int i = 0;
    for (auto _ : state)
        programa.paso(i++);
}

// F8 and its floor in alternating batches of look-ups (see bench::Intercalado), both sides over
// the same articles, suppliers and dates: a look-up takes a fraction of a millisecond, so alone
// each side's median met a different moment of a shared machine. Counters programa_us, suelo_us
// (per look-up) and ratio.
constexpr int kConsultasPorLote = 100;
const int kLotesF8 = bench::filas(30, 2);

void BM_UltimosPreciosF8Intercalado(benchmark::State &state)
{
    try {
        UltimosPreciosVentana programa;
        UltimosPreciosCrudo suelo;
        bench::Intercalado medida;
        int lote = 0;
        for (auto _ : state) {
            medida.par(state, [&](bool esPrograma) {
                for (int k = 0; k < kConsultasPorLote; ++k)
                    esPrograma ? programa.paso(lote * kConsultasPorLote + k) : suelo.paso(lote * kConsultasPorLote + k);
            }, kConsultasPorLote);
            ++lote;
        }
        benchmark::DoNotOptimize(suelo.suma());
        medida.informa(state, "us", 1e6);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// One line of a note in the table the window edits.
struct LineaNota {
    Table cab{db()};
    Table t{db()};
    LineaNota()
    {
        cab.setTableName(QStringLiteral("TPEDIDO"));
        cab.setIndexFieldNames(QStringLiteral("CODIGO"));
        cab.open();
        t.setTableName(QStringLiteral("TDETALLEPEDIDO"));
        t.setIndexFieldNames(QStringLiteral("CODIGO"));
        t.setMasterSource(&cab);
        t.setMasterFields(QStringLiteral("CODIGO"));
        t.setDetailFields(QStringLiteral("C_PEDIDO"));
        t.open();
        t.first();
    }
    void pon(double peso)
    {
        t.edit();
        t.setFieldValue(QStringLiteral("CANTIDAD"), peso);
        t.post();
    }
};

// The statement a post of the line's quantity sends: the changed column, checked against the
// value read, and the stored row returned (triggers may change it).
QString sentenciaDelPost()
{
    Statement c(db());
    c.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TDETALLEPEDIDO' "
                             "ORDER BY RDB$FIELD_POSITION"));
    c.execute();
    QStringList columnas;
    Row r;
    while (c.fetch(r))
        columnas << r[0].toString();
    return QStringLiteral("UPDATE TDETALLEPEDIDO SET CANTIDAD = ? WHERE CODIGO = ? AND CANTIDAD IS NOT DISTINCT FROM ? RETURNING ")
         + columnas.join(QStringLiteral(", "));
}

// A weight message checked by hand as the program checks it: one line of at most 39 characters,
// blanks around, an optional sign, digits with at most one decimal mark ("." or ","), not negative
// nor above what the scale's field holds.
bool pesoAMano(char *texto, size_t n, double &peso)
{
    if (n > 0 && texto[n - 1] == '\r')
        --n;
    if (n > size_t(PesoBalanza::kMaxMensaje))
        return false;
    size_t a = 0;
    while (a < n && texto[a] == ' ')
        ++a;
    while (n > a && texto[n - 1] == ' ')
        --n;
    size_t i = a;
    if (i < n && (texto[i] == '+' || texto[i] == '-'))
        ++i;
    int cifras = 0, marcas = 0;
    for (size_t k = i; k < n; ++k) {
        if (texto[k] >= '0' && texto[k] <= '9') {
            ++cifras;
        } else if ((texto[k] == '.' || texto[k] == ',') && marcas == 0) {
            ++marcas;
            texto[k] = '.';
        } else {
            return false;
        }
    }
    if (cifras == 0)
        return false;
    texto[n] = 0;
    peso = std::strtod(texto + a, nullptr);
    return peso >= 0 && peso <= PesoBalanza::kPesoMaximo;
}

// The floor's side: the weight read from a bare local socket once it is readable, checked and
// parsed by hand, and the post's statement run through the raw client API (bench/ClienteCrudo.h) in
// a transaction of its own, rolled back at the end: the row it touched counted (none is another
// user's change) and every column of the stored row it returns read into a plain value, as the
// program stores it into the record. It posts the first line of the second note: the program's
// transaction holds the first note (the line's triggers write its header).
class PesoEnBruto
{
public:
    PesoEnBruto() : m_sql(sentenciaDelPost().toUtf8()), m_tx(db()), m_post(m_tx, m_sql.constData())
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_par) != 0)
            throw std::runtime_error("socketpair");
    }
    ~PesoEnBruto()
    {
        ::close(m_par[0]);
        ::close(m_par[1]);
    }
    // One message from the scale's write to the row read back: null, or what failed.
    [[gnu::noinline]] const char *paso(double peso)
    {
        char mensaje[64];
        const int n = std::snprintf(mensaje, sizeof mensaje, "%g\n", peso);
        if (::write(m_par[0], mensaje, size_t(n)) != n)
            return "write";
        pollfd espera{m_par[1], POLLIN, 0};
        char leido[64];
        const ssize_t l = ::poll(&espera, 1, -1) == 1 ? ::read(m_par[1], leido, sizeof leido - 1) : -1;
        double valor = 0;
        if (l <= 0 || leido[l - 1] != '\n' || !pesoAMano(leido, size_t(l - 1), valor))
            return "weight";
        m_post.real(0, valor);
        m_post.entero(1, kLinea);
        m_post.real(2, m_anterior);
        m_post.ejecuta();
        if (m_post.filasTocadas() != 1)
            return "update";
        m_post.leeFila();
        m_anterior = valor;
        return nullptr;
    }
    void fin()
    {
        benchmark::DoNotOptimize(m_post.suma());
        m_tx.rollback();
    }

private:
    static constexpr int kLinea = kLineasPorNota + 1;
    QByteArray m_sql;
    crudo::Transaccion m_tx;
    crudo::Sentencia m_post;
    int m_par[2] = {-1, -1};
    double m_anterior = 1;
};

// The program's side: the scale's message through the window's local endpoint, read, checked and
// posted into the line the window stands on, through the table it edits, in the data module's
// transaction. The scale is another program: a bare socket of its own writes each message, so
// the event loop watches what the window's loop watches (the endpoint and its connection) and
// nothing of the scale's.
class PesoPorSocket
{
public:
    PesoPorSocket()
    {
        m_linea = std::make_unique<LineaNota>();
        QString error;
        if (!m_gestor.Escuchar(QStringLiteral("qv-bench-balanza"), &error))
            throw std::runtime_error(error.toStdString());
        QObject::connect(&m_gestor, &TGestorBalanza::mensaje, [this](const QByteArray &m) {
            double peso = 0;
            if (PesoBalanza::LeerMensaje(m, peso, nullptr))
                m_linea->pon(peso);
            m_llegado = true;
        });
        sockaddr_un dir{};
        dir.sun_family = AF_UNIX;
        const QByteArray ruta = QFile::encodeName(m_gestor.NombreCompleto());
        if (size_t(ruta.size()) >= sizeof dir.sun_path)
            throw std::runtime_error("endpoint path too long");
        std::memcpy(dir.sun_path, ruta.constData(), size_t(ruta.size()));
        m_escala = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_escala < 0 || ::connect(m_escala, reinterpret_cast<const sockaddr *>(&dir), sizeof dir) != 0)
            throw std::runtime_error("connect");
    }
    ~PesoPorSocket()
    {
        if (m_escala >= 0)
            ::close(m_escala);
    }
    // Out of line, as the floor's, so a profiler can tell one side's messages from the other's.
    [[gnu::noinline]] const char *paso(double peso)
    {
        char mensaje[64];
        const int n = std::snprintf(mensaje, sizeof mensaje, "%g\n", peso);
        m_llegado = false;
        if (::write(m_escala, mensaje, size_t(n)) != n)
            return "write";
        // The window's event loop waits for the socket as the floor's poll does.
        while (!m_llegado)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return nullptr;
    }

private:
    // The data module's transaction, rolled back when the side ends (however it ends).
    struct Abierta {
        Abierta() { db().defaultTransaction().start(); }
        ~Abierta() { db().defaultTransaction().rollback(); }
    } m_tx;
    std::unique_ptr<LineaNota> m_linea;
    TGestorBalanza m_gestor;
    int m_escala = -1;
    bool m_llegado = false;
};

// The weight pair measured side by side in one process. On this shared machine the same thread
// runs for seconds at one speed and then at another (55 to 180 us a message on either side, CPU
// time following wall time: no sleep, no context switch, no CPU change inside a batch), so two
// medians taken one side after the other compare different phases. Here each iteration is a pair
// of batches of 200 messages, the program's and the floor's back to back, which of them first
// alternating; a repetition reports the medians over its batches of each side's wall and CPU time
// per message (programa_us, suelo_us, programa_cpu_us, suelo_cpu_us) and of the ratio of each
// program batch to the floor batch beside it (ratio); the run gives the medians of 5 repetitions.
// The benchmark's own time is the program's per message.
constexpr int kMensajesPorLote = 200;
const int kParesDeLotes = bench::filas(25, 2);

void BM_PesoIntercalado(benchmark::State &state)
{
    try {
        PesoPorSocket programa;
        PesoEnBruto suelo;
        double pesoPrograma = 1, pesoSuelo = 1;
        // Untimed: the endpoint's connection accepted, statements prepared, pages read.
        for (int k = 0; k < 20; ++k) {
            if (const char *e = programa.paso(pesoPrograma += 0.25))
                throw std::runtime_error(e);
            if (const char *e = suelo.paso(pesoSuelo += 0.25))
                throw std::runtime_error(e);
        }
        bench::Intercalado medida;
        for (auto _ : state) {
            medida.par(state, [&](bool esPrograma) {
                for (int m = 0; m < kMensajesPorLote; ++m) {
                    if (const char *e = esPrograma ? programa.paso(pesoPrograma += 0.25) : suelo.paso(pesoSuelo += 0.25))
                        throw std::runtime_error(e);
                }
            }, kMensajesPorLote);
        }
        suelo.fin();
        medida.informa(state, "us", 1e6);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_DividirPedido(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    TServicioConfirmacion s(db());
    for (auto _ : state) {
        tx.start();
        benchmark::DoNotOptimize(s.Dividir(1).confirmado);
        tx.rollback();
    }
}

// The same rows written by a bare script through the raw client API: the source closed, two
// headers, the confirmed and the remaining line of each order line, in a transaction rolled back.
void BM_DividirScriptDesnudo(benchmark::State &state)
{
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        tx.ejecuta("UPDATE TPEDIDOCOMPRA SET FINALIZADO = 1 WHERE CODIGO = 1");
        crudo::Sentencia cab(tx, "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, C_PEDIDOCONFIRMACION) "
                                 "SELECT ?, ?, C_PROVEEDOR, C_DIVISA, CODIGO FROM TPEDIDOCOMPRA WHERE CODIGO = 1");
        for (auto [codigo, serie] : {std::pair{900001, "A"}, std::pair{900002, "R"}}) {
            cab.entero(0, codigo);
            cab.texto(1, serie);
            cab.ejecuta();
        }
        crudo::Sentencia a(tx, "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, DESCRIPCION, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR, "
                               "TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) SELECT ?, 900001, C_ARTICULO, DESCRIPCION, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR, "
                               "TAR, TBR, TCR, TDR, TER, TFR, TGR, THR, TIR, TJR, TKR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?");
        crudo::Sentencia r(tx, "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, DESCRIPCION, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR, "
                               "TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) SELECT ?, 900002, C_ARTICULO, DESCRIPCION, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR, "
                               "TA - TAR, TB - TBR, TC - TCR, TD - TDR, TE - TER, TF - TFR, TG - TGR, TH - THR, TI - TIR, TJ - TJR, TK - TKR "
                               "FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?");
        for (int n = 1; n <= kLineasPedido; ++n) {
            a.entero(0, 900000 + 2 * n);
            a.entero(1, n);
            a.ejecuta();
            r.entero(0, 900001 + 2 * n);
            r.entero(1, n);
            r.ejecuta();
        }
        tx.rollback();
    }
}

BENCHMARK(BM_PrecioReposicion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrecioReposicionCrudo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimosPreciosF8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimosPreciosF8Ventana)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimosPreciosF8Intercalado)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kLotesF8);
BENCHMARK(BM_PesoIntercalado)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kParesDeLotes)
    ->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_DividirPedido)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DividirScriptDesnudo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] { g_db.reset(); });
}
