// Orders and delivery notes against the bare database work they stand for, on an embedded
// fiscal-year database (triggers on in every case):
//  - a 500-line purchase note posted through a Table dataset: at most 1.5x its header and 500
//    prepared inserts through the client API itself (bench/ClienteCrudo.h); those inserts with
//    the line triggers off are reported as the triggers' cost;
//  - receiving a 1,000-line order: at most 1.5x a bare script of the same inserts and updates;
//  - delivering a 1,000-line sales order into a note (the pending quantities filled, the check
//    that something is pending, the delivery procedure): at most 1.5x the raw client API sending
//    the same statements, prepared once (see EntregaCruda for the list), both sides in
//    alternating runs whose results are compared once before the timing; the versions a
//    rolled-back run leaves are collected outside the measure on both sides;
//  - a 10,000-line receipt file (read, checked, applied): at most 1.5x the same file read, parsed
//    and checked by hand, then the client API running its look-ups (code, the order line of the
//    code's size) and one update per code, a log line per code.
//  - the receipt file of 10,000, 50,000 and 200,000 lines beside that floor in alternating runs: at
//    most 2x, and the time per line flat as the file grows (linear).
// The receipt's bare script runs the same fill, inserts and updates through the client API.
// Every run works in a transaction it rolls back, so each starts from the same data.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "documents/orders/TServicioEntrega.h"
#include "documents/orders/TServicioRecepcion.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <algorithm>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {


const int kLineasNota = bench::filas(500);
const int kLineasPedido = bench::filas(1000);   // one article each; 10 sizes -> 10,000 bar codes
const QString kTallas = QStringLiteral("ABCDEFGHIJ");

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;
QString g_fichero;
// The floors' fill of what is still to come of each size, in one statement: ordered less received
// (or served), never below 0.
const QString kPendiente = QStringLiteral("T%1R = MAXVALUE(0, COALESCE(T%1, 0) - COALESCE(T%1S, 0))");

Connection &db() { return *g_db; }
QString ean(int n, int t) { return QStringLiteral("84%1%2").arg(n, 9, 10, QLatin1Char('0')).arg(t, 2, 10, QLatin1Char('0')); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("pedidos.fdb"));
    bench::creaEjercicio(ruta);
    g_db = std::make_unique<Connection>();
    g_db->setDatabase(ruta);
    g_db->setUser(QStringLiteral("SYSDBA"));
    g_db->connect();
    Transaction &tx = db().defaultTransaction();
    tx.start();
    db().executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'P')"));
    db().executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'C')"));
    db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
    db().executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION) VALUES ('T10', 'DIEZ')"));
    Statement art(db()), stock(db()), cb(db()), lc(db()), lv(db());
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES (?, 'ARTICULO', 'T10', 1)"));
    stock.prepare(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, 1, 100)"));
    cb.prepare(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES (?, ?, ?, 1, 0)"));
    lc.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, %1, PRECIO, C_IVA) "
                              "VALUES (?, 1, ?, 1, 1, %2, 10, 1)")
                   .arg(QStringLiteral("TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ"), QStringLiteral("1, 1, 1, 1, 1, 1, 1, 1, 1, 1")));
    lv.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) "
                              "VALUES (?, 1, ?, 1, 1, 2, 2, 10, 1)"));
    db().executeSql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')"));
    db().executeSql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (1, 'A', 5, 'EURO')"));
    QByteArray fichero;
    for (int n = 1; n <= kLineasPedido; ++n) {
        art.setParam(0, bench::articulo(n));
        art.execute();
        stock.setParam(0, bench::articulo(n));
        stock.execute();
        for (int t = 0; t < kTallas.size(); ++t) {
            cb.setParam(0, ean(n, t));
            cb.setParam(1, bench::articulo(n));
            cb.setParam(2, QString(kTallas.at(t)));
            cb.execute();
            fichero += (ean(n, t) + QStringLiteral(";1;10;0\r\n")).toLatin1();
        }
        lc.setParam(0, n);
        lc.setParam(1, bench::articulo(n));
        lc.execute();
        lv.setParam(0, n);
        lv.setParam(1, bench::articulo(n));
        lv.execute();
    }
    tx.commit();
    g_fichero = g_dir->filePath(QStringLiteral("recepcion.csv"));
    QFile f(g_fichero);
    f.open(QIODevice::WriteOnly);
    f.write(fichero);
}

// A run that is rolled back can leave record versions behind; the next run would meet them and
// pay their collection. Every table a delivery touches is read whole here, outside the measure, in a
// transaction newer than the rollback (the long-lived read transaction would collect nothing).
void sueltaVersiones()
{
    for (const char *t : {"TPEDIDOVENTA", "TDETALLEPEDIDOVENTA", "TALBARAN", "TDETALLEALBARAN", "TARTICULOALMACEN", "TSERIE"})
        bench::recogeVersiones(db(), t);
}

void cabeceraNota()
{
    db().executeSql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (900000, 'A', 7, 'EURO')"));
}

void BM_NotaCompraTabla(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    for (auto _ : state) {
        tx.start();
        cabeceraNota();
        bench::lineasPorTabla(db(), tx, QStringLiteral("TDETALLEPEDIDO"), QStringLiteral("C_PEDIDO"), kLineasNota);
        tx.rollback();
    }
}

// Arg 1: the line triggers switched off for the run (their cost is the difference).
void BM_NotaCompraInsercionesCrudas(benchmark::State &state)
{
    const bool sinTriggers = state.range(0) == 1;
    const QStringList triggers{QStringLiteral("TRBEFOREINSERTDETALLEPEDIDO"), QStringLiteral("TRAFTERINSERTDETALLEPEDIDO")};
    if (sinTriggers)
        for (const QString &t : triggers)
            db().executeSql(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        tx.ejecuta("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (900000, 'A', 7, 'EURO')");
        crudo::Sentencia st(tx, "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                "VALUES (?, 900000, ?, 1, 1, 2, 9.95, 1)");
        for (int n = 1; n <= kLineasNota; ++n) {
            st.entero(0, 900000 + n);
            st.texto(1, bench::articulo(n).toLatin1().constData());
            st.ejecuta();
        }
        tx.rollback();
    }
    if (sinTriggers)
        for (const QString &t : triggers)
            db().executeSql(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
}

void BM_Recepcion(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    TServicioRecepcion s(db());
    for (auto _ : state) {
        tx.start();
        s.PedidoCompleto(1);
        benchmark::DoNotOptimize(s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QStringLiteral("B")));
        tx.rollback();
    }
}

// The same writes as the receipt: the fill, the note, its lines and the order-line updates.
void BM_RecepcionScriptDesnudo(benchmark::State &state)
{
    const QString tallas = QStringLiteral("TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK");
    QStringList pendiente;
    for (const QChar x : QStringLiteral("ABCDEFGHIJK"))
        pendiente << kPendiente.arg(x);
    const QByteArray llena =
        QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET %1 WHERE C_PEDIDOCOMPRA = ?").arg(pendiente.join(QStringLiteral(", "))).toUtf8();
    const QByteArray inserta =
        QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_DETALLEPEDIDOCOMPRA, C_ARTICULO, DESCRIPCION, %1, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR) "
                       "SELECT ?, 900000, CODIGO, C_ARTICULO, DESCRIPCION, TAR, TBR, TCR, TDR, TER, TFR, TGR, THR, TIR, TJR, TKR, PRECIO, DESCUENTO, C_IVA, C_ALMACEN, CAJAS, C_COLOR "
                       "FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?")
            .arg(tallas)
            .toUtf8();
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        crudo::Sentencia fill(tx, llena.constData());
        fill.entero(0, 1);
        fill.ejecuta();
        tx.ejecuta("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (900000, 'A', 7, 'EURO')");
        crudo::Sentencia ins(tx, inserta.constData());
        crudo::Sentencia upd(tx, "UPDATE TDETALLEPEDIDOCOMPRA SET TAS = TAS + TAR, TBS = TBS + TBR, TCS = TCS + TCR, TDS = TDS + TDR, TES = TES + TER, "
                                 "TFS = TFS + TFR, TGS = TGS + TGR, THS = THS + THR, TIS = TIS + TIR, TJS = TJS + TJR, TKS = TKS + TKR, "
                                 "TAR = 0, TBR = 0, TCR = 0, TDR = 0, TER = 0, TFR = 0, TGR = 0, THR = 0, TIR = 0, TJR = 0, TKR = 0 WHERE CODIGO = ?");
        for (int n = 1; n <= kLineasPedido; ++n) {
            ins.entero(0, 900000 + n);
            ins.entero(1, n);
            ins.ejecuta();
            upd.entero(0, n);
            upd.ejecuta();
        }
        tx.rollback();
    }
}

// What a delivery leaves, read inside its transaction before the rollback: the note's lines and
// units, the units the order has served and whether the order was closed. Both sides must leave the
// same.
const char *const kHuellaEntrega =
    "SELECT (SELECT COUNT(*) FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN WHERE A.C_PEDIDOVENTA = 1), "
    "(SELECT SUM(D.CANTIDAD) FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN WHERE A.C_PEDIDOVENTA = 1), "
    "(SELECT SUM(CANTIDADSERVIDA) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 1), "
    "(SELECT COALESCE(FINALIZADO, 0) FROM TPEDIDOVENTA WHERE CODIGO = 1) FROM RDB$DATABASE";

// The delivery as the program makes it: the pending quantities filled, then accepted (the check
// that something is pending and the delivery procedure inside its conflict step).
void entregaPrograma(QString *huella = nullptr)
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    TServicioEntrega s(db());
    s.PedidoCompleto(1);
    benchmark::DoNotOptimize(s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), {}, {}, {}));
    if (huella) {
        QStringList v;
        for (const QVariant &x : Statement::allRows(db(), &tx, QString::fromLatin1(kHuellaEntrega)).value(0))
            v << QString::number(x.toDouble());
        *huella = v.join(u' ');
    }
    tx.rollback();
}

// The floor of the delivery: the raw client API sending the statements the program must send for
// it, each prepared once for every run as the program's statement cache keeps its own:
//   UPDATE TDETALLEPEDIDOVENTA (the pending quantities of the order's lines),
//   SELECT FIRST 1 (something is pending),
//   SAVEPOINT, EXECUTE PROCEDURE PENTREGAMATERIAL (the note, its lines, the served quantities and
//   the order closed), RELEASE SAVEPOINT (the conflict step that can be undone alone).
class EntregaCruda
{
public:
    EntregaCruda()
    {
        QStringList r;
        for (QChar x : QStringLiteral("ABCDEFGHIJK"))
            r << kPendiente.arg(x);
        const QByteArray llena =
            (QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET ") + r.join(QStringLiteral(", ")) + QStringLiteral(" WHERE C_PEDIDOVENTA = ?")).toUtf8();
        crudo::Transaccion tx(db());
        m_llena = std::make_unique<crudo::Sentencia>(tx, llena.constData());
        m_algo = std::make_unique<crudo::Sentencia>(
            tx, "SELECT FIRST 1 1 FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ? AND COALESCE(CANTIDADRECEPCION, 0) <> 0");
        m_entrega = std::make_unique<crudo::Sentencia>(tx, "EXECUTE PROCEDURE PENTREGAMATERIAL ?, ?, ?, ?, ?, ?");
        m_huella = std::make_unique<crudo::Sentencia>(tx, kHuellaEntrega);
    }

    void paso(std::string *huella = nullptr)
    {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {m_llena.get(), m_algo.get(), m_entrega.get(), m_huella.get()})
            s->en(tx);
        m_llena->entero(0, 1);
        m_llena->ejecuta();
        m_algo->entero(0, 1);
        m_algo->abre();
        const bool hay = m_algo->siguiente();
        m_algo->cierra();
        if (!hay)
            throw std::runtime_error("nothing to deliver");
        tx.ejecuta("SAVEPOINT ENTREGA");
        m_entrega->entero(0, 1);
        m_entrega->texto(1, "A");
        m_entrega->momento(2, QDateTime(QDate(2026, 12, 1), QTime()));
        m_entrega->texto(3, "");
        m_entrega->texto(4, "");
        m_entrega->texto(5, "");
        m_entrega->ejecuta();
        benchmark::DoNotOptimize(m_entrega->entero(0));
        tx.ejecuta("RELEASE SAVEPOINT ENTREGA");
        if (huella)
            *huella = m_huella->primeraFilaComoTexto();
        tx.rollback();
    }

private:
    std::unique_ptr<crudo::Sentencia> m_llena, m_algo, m_entrega, m_huella;
};

// The delivery and its floor side by side, which first alternating (see bench::Intercalado), the
// versions each rolled-back run leaves collected after it, untimed. Both sides' results are read
// back and compared once before the timing: a floor that does other work than the program fails
// the run. Counters programa_ms, suelo_ms and ratio.
void BM_EntregaIntercalada(benchmark::State &state)
{
    try {
        EntregaCruda suelo;
        QString programa;
        std::string crudo;
        entregaPrograma(&programa);
        sueltaVersiones();
        suelo.paso(&crudo);
        sueltaVersiones();
        if (programa.isEmpty() || programa.toStdString() != crudo) {
            state.SkipWithError(("the floor delivers other than the program: " + programa.toStdString() + " / " + crudo).c_str());
            return;
        }
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? entregaPrograma() : suelo.paso(); }, 1, sueltaVersiones);
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_FicheroRecepcion(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    TServicioRecepcion s(db());
    for (auto _ : state) {
        tx.start();
        benchmark::DoNotOptimize(s.ImportarFichero(g_fichero, 1, false, true, {}).confirmados);
        tx.rollback();
    }
}

// One line of the receipt file as read by hand.
struct LineaRecepcion {
    std::string codigo;
    double cantidad = 0, precio = 0, descuento = 0;
};

// A number of the file: empty is 0, decimal comma or point; false when it is none.
bool numeroRecepcion(std::string_view v, double &valor)
{
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())))
        v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.remove_suffix(1);
    if (v.empty()) {
        valor = 0;
        return true;
    }
    char b[64];
    if (v.size() >= sizeof b)
        return false;
    for (size_t i = 0; i < v.size(); ++i)
        b[i] = v[i] == ',' ? '.' : v[i];
    b[v.size()] = 0;
    char *fin = nullptr;
    valor = std::strtod(b, &fin);
    return fin == b + v.size();
}

// The file read and every line parsed and checked, as the receipt must before it applies any:
// "code;quantity;price;discount", the code trimmed and upper-cased, quantities finite from 0 up.
bool leeRecepcion(const QString &ruta, std::vector<LineaRecepcion> &lineas)
{
    lineas.clear();
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string datos;
    char b[65536];
    for (ssize_t n; (n = ::read(fd, b, sizeof b)) != 0;) {
        if (n < 0) {
            ::close(fd);
            return false;
        }
        datos.append(b, size_t(n));
    }
    ::close(fd);
    std::string_view resto(datos);
    while (!resto.empty()) {
        const size_t fin = resto.find('\n');
        std::string_view l = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n'))
            l.remove_suffix(1);
        if (!l.empty() && l.back() == ';')
            l.remove_suffix(1);
        std::string_view campos[4];
        for (int k = 0; k < 4; ++k) {
            const size_t pc = l.find(';');
            campos[k] = l.substr(0, pc);
            l = pc == std::string_view::npos ? std::string_view() : l.substr(pc + 1);
        }
        LineaRecepcion r;
        std::string_view c = campos[0];
        while (!c.empty() && std::isspace(static_cast<unsigned char>(c.front())))
            c.remove_prefix(1);
        while (!c.empty() && std::isspace(static_cast<unsigned char>(c.back())))
            c.remove_suffix(1);
        r.codigo.assign(c);
        for (char &ch : r.codigo)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (!numeroRecepcion(campos[1], r.cantidad) || !numeroRecepcion(campos[2], r.precio)
            || !numeroRecepcion(campos[3], r.descuento) || !std::isfinite(r.cantidad) || r.cantidad < 0)
            return false;
        if (!r.codigo.empty())
            lineas.push_back(std::move(r));
    }
    return true;
}

// The floor of the receipt file through the raw client API, once the file is read: each code
// looked up, its order line found by article and colour for the code's size and that size's
// received quantity raised, a log line per code, in a transaction rolled back. Empty, or what went
// wrong.
std::string recepcionCruda(const std::vector<LineaRecepcion> &lineas, std::string &log)
{
    const std::string tallas = "ABCDEFGHIJK";
    crudo::Transaccion tx(db());
    crudo::Sentencia cb(tx, "SELECT C_ARTICULO, C_TALLA, C_COLOR, ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?");
    // Statements of each size prepared on its first code.
    std::vector<std::unique_ptr<crudo::Sentencia>> linea(tallas.size()), suma(tallas.size());
    log.clear();
    for (const LineaRecepcion &l : lineas) {
        cb.texto(0, l.codigo);
        cb.abre();
        if (!cb.siguiente())
            return "código sin artículo";
        const std::string_view letra = cb.texto(1);
        const size_t t = letra.empty() ? std::string::npos : tallas.find(char(std::toupper(static_cast<unsigned char>(letra[0]))));
        if (t == std::string::npos)
            return "código sin talla";
        if (!linea[t]) {
            const std::string x(1, tallas[t]);
            linea[t] = std::make_unique<crudo::Sentencia>(
                tx, ("SELECT FIRST 1 CODIGO, T" + x + ", T" + x + "R FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 1 "
                     "AND C_ARTICULO = ? AND C_COLOR = ? ORDER BY CODIGO").c_str());
            suma[t] = std::make_unique<crudo::Sentencia>(
                tx, ("UPDATE TDETALLEPEDIDOCOMPRA SET T" + x + "R = COALESCE(T" + x + "R, 0) + ? WHERE CODIGO = ?").c_str());
        }
        crudo::Sentencia &lp = *linea[t];
        lp.comoColumna(0, cb, 0);
        lp.comoColumna(1, cb, 2);
        const std::string articulo(cb.texto(0));
        const long long color = cb.entero(2);
        cb.siguiente();
        lp.abre();
        if (lp.siguiente()) {
            suma[t]->real(0, l.cantidad);
            suma[t]->comoColumna(1, lp, 0);
            suma[t]->ejecuta();
            const bool demas = lp.real(2) + l.cantidad > lp.real(1);
            lp.siguiente();
            log += (demas ? "WARNING - CB:" : "OK - CB:") + l.codigo + " Artículo:" + articulo + " Color:" + std::to_string(color)
                 + "\r\n";
        }
    }
    tx.rollback();
    return {};
}

void BM_FicheroConsultasCrudas(benchmark::State &state)
{
    std::vector<LineaRecepcion> lineas;
    std::string log;
    for (auto _ : state) {
        if (!leeRecepcion(g_fichero, lineas)) {
            state.SkipWithError("fichero");
            break;
        }
        const std::string error = recepcionCruda(lineas, log);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["log_bytes"] = double(log.size());
}

// A scanner's file of `lineas` valid lines: the order's codes over and over, as a long receipt of
// the same goods reads.
QString ficheroDeLineas(int lineas)
{
    const QString ruta = g_dir->filePath(QStringLiteral("recepcion_%1.csv").arg(lineas));
    if (QFile::exists(ruta))
        return ruta;
    QByteArray b;
    const int codigos = kLineasPedido * kTallas.size();
    for (int i = 0; i < lineas; ++i)
        b += (ean(i % codigos / kTallas.size() + 1, i % kTallas.size()) + QStringLiteral(";1;10;0\r\n")).toLatin1();
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
        throw std::runtime_error("no se puede escribir el fichero de recepción");
    return ruta;
}

// The goods receipt's scanner file as the window imports it (read and checked whole, then applied
// in one transaction) beside its floor: the same file read, parsed and checked by hand, then the
// raw client API doing the same look-ups and updates (recepcionCruda). Both sides in alternating
// runs rolled back, over 10,000, 50,000 and 200,000 lines: the ratio must stay within 2 and the
// time per line (programa_us_linea, suelo_us_linea) flat as the file grows. lectura_ms is the
// file's bare read and parse alone, the part that owes nothing to the database.
void BM_FicheroRecepcionIntercalado(benchmark::State &state)
{
    const int lineas = int(state.range(0));
    try {
        const QString ruta = ficheroDeLineas(lineas);
        TServicioRecepcion s(db());
        Transaction &tx = db().defaultTransaction();
        std::vector<LineaRecepcion> leidas;
        std::string log;
        const auto t0 = std::chrono::steady_clock::now();
        if (!leeRecepcion(ruta, leidas) || int(leidas.size()) != lineas) {
            state.SkipWithError("fichero");
            return;
        }
        const double lectura = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::string error;
        bench::Intercalado medida;
        for (auto _ : state) {
            medida.par(
                state,
                [&](bool esPrograma) {
                    if (esPrograma) {
                        tx.start();
                        const auto r = s.ImportarFichero(ruta, 1, false, true, {});
                        tx.rollback();
                        if (r.confirmados != lineas)
                            error = "el programa no confirma todas las líneas";
                    } else if (!leeRecepcion(ruta, leidas)) {
                        error = "fichero";
                    } else if (const std::string e = recepcionCruda(leidas, log); !e.empty()) {
                        error = e;
                    }
                },
                lineas, [] { bench::recogeVersiones(db(), "TDETALLEPEDIDOCOMPRA"); });
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        medida.informa(state, "us_linea", 1e6);
        state.counters["lectura_ms"] = lectura * 1e3;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_NotaCompraTabla)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotaCompraInsercionesCrudas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recepcion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecepcionScriptDesnudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntregaIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_FicheroRecepcion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FicheroConsultasCrudas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FicheroRecepcionIntercalado)
    ->Arg(bench::filas(10000))
    ->Arg(bench::filas(50000))
    ->Arg(bench::filas(200000))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::veces(3));

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] { g_db.reset(); });
}
