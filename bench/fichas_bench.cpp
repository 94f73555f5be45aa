// Article windows against their bare statements on an embedded fiscal-year database; every raw
// side is the client API itself (bench/ClienteCrudo.h), statements prepared once per run:
//  - the link window's web-shop file for 5,000 flagged articles of 20 variants each (its queries
//    read and the file's lines built) vs. the same five queries read to the end and the same lines
//    built by hand from their values as UTF-8 text, checked once to be the program's bytes (goal:
//    at most 1.5x);
//  - a transfer of an article with 2,000 pending sales-order lines there and back vs. the same
//    updates, each direction in one committed transaction (goal: at most 1.2x);
//  - "Auto-Generar" of 110 codes vs. as many PC_BARRASSIGUIENTE calls and inserts in one
//    transaction, rolled back on both sides (goal: at most 1.5x).
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "masters/articles/TCSVEnlaceWeb.h"
#include "masters/articles/TServicioCodigosBarras.h"
#include "masters/articles/TServicioTraspasoArticulo.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>
#include <memory>
#include <stdexcept>

namespace {

// Number of web-flagged articles seeded; each gets two colour stock rows and ten barcodes per
// colour, so 20 variants per article.
const int kArticulos = bench::filas(5000);
// Pending sales-order lines attached to TR1, all on one unfinished order, so every transfer moves
// this many lines.
const int kLineas = bench::filas(2000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;

// Binds the list by position from parameter 0 and executes, so a prepared insert can be reused
// with a fresh row per call.
void ejecuta(Statement &st, const QVariantList &p)
{
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p.at(i));
    st.execute();
}

// Builds the database on the first call and returns the same connection afterwards; every
// benchmark calls it before its timed loop, so the seeding cost never falls inside an iteration.
Connection &db()
{
    if (g_db)
        return *g_db;
    g_dir = std::make_unique<QTemporaryDir>();
    const QString path = QDir(g_dir->path()).filePath(QStringLiteral("fichas.fdb"));
    bench::creaEjercicio(path);
    g_db = std::make_unique<Connection>(path, QStringLiteral("SYSDBA"), QString());
    g_db->connect();
    Connection &c = *g_db;
    // One size table with ten descriptions in DA to DJ and DK left null, so the hand-built size
    // list stops after ten entries.
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ) VALUES "
                                "('T10', '', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10')"));
    c.executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (1, 'PROVEEDOR')"));
    c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'ROJO')"));
    c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'AZUL')"));
    Transaction &tx = c.defaultTransaction();
    // The bulk seeding runs in one transaction committed at the end of this function.
    tx.start();
    Statement art(c), stock(c), cb(c);
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_ACABADO, C_PROVEEDOR1, PVP, CODIGOINTERNO, "
                               "ENLACEWEB) VALUES (?, 'ARTICULO', 'T10', 0, 1, 19.95, ?, 1)"));
    stock.prepare(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TC, TD, TE, TF, TG, TH, TI, "
                                 "TJ, STOCKACTUAL) VALUES (?, 1, ?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10)"));
    cb.prepare(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA) "
                              "VALUES (?, ?, ?, ?, ?)"));
    for (int a = 0; a < kArticulos; ++a) {
        // Zero-padded article codes, e.g. a = 42 gives "A00042"; CODIGOINTERNO is a + 1, so
        // internal numbers start at 1.
        const QString codigo = QStringLiteral("A%1").arg(a, 5, 10, QLatin1Char('0'));
        ejecuta(art, {codigo, a + 1});
        for (int color = 1; color <= 2; ++color) {
            ejecuta(stock, {codigo, color});
            // Barcode is the six-digit article number, the colour digit and the two-digit size
            // index: a = 12, colour 2, t = 3 gives "000012203"; the size letter runs from A to J
            // and its description is t + 1.
            for (int t = 0; t < 10; ++t)
                ejecuta(cb, {QStringLiteral("%1%2%3").arg(a, 6, 10, QLatin1Char('0')).arg(color).arg(t, 2, 10, QLatin1Char('0')),
                             codigo, QString(QChar(u'A' + t)), color, QString::number(t + 1)});
        }
    }
    // The transfer's pair: TR1 with stock and pending lines, TR2 empty.
    for (const char *t : {"TR1", "TR2"})
        c.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_ACABADO) VALUES (?, 'T', 'T10', 0)"),
                     {QString::fromLatin1(t)});
    // Only TR1 holds a stock row (TA = 5), matching the raw transfer's fixed "+ 5".
    c.executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('TR1', 1, 1, 5)"));
    // The order is left unfinished so its lines pass the transfer's FINALIZADO = 0 filter.
    c.executeSql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, FINALIZADO) VALUES (1, 0)"));
    Statement linea(c);
    linea.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO) VALUES (?, 1, 'TR1')"));
    for (int i = 1; i <= kLineas; ++i)
        ejecuta(linea, {i});
    tx.commit();
    return c;
}

// Each iteration reads the link data and builds the whole file; the label shows the line count of
// the last run.
void BM_CSVEnlaceVentana(benchmark::State &state)
{
    Connection &c = db();
    const QDateTime ahora = QDateTime::currentDateTime();
    qsizetype n = 0;
    for (auto _ : state)
        n = TCSVEnlaceWeb::LineasEnlaceCompleto(TCSVEnlaceWeb::LeerEnlace(c, QStringLiteral("http://img/")), ahora).size();
    state.SetLabel(QStringLiteral("%1 lines").arg(n).toStdString());
}
BENCHMARK(BM_CSVEnlaceVentana)->Unit(benchmark::kMillisecond);

// The web-shop file by hand: the same five queries through the raw client API, and the same lines
// built from their values as UTF-8 text.
namespace csv {

// CHAR columns come back space-padded, so values are trimmed at both ends before use.
std::string_view recorta(std::string_view v)
{
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())))
        v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.remove_suffix(1);
    return v;
}

// A null column and an empty one both give an empty string.
std::string texto(const crudo::Sentencia &st, unsigned c)
{
    return st.esNulo(c) ? std::string() : std::string(recorta(st.texto(c)));
}

// A field quoted (inner quotes doubled) only when it holds a comma, a quote or a line break.
void campo(std::string &out, std::string_view v)
{
    // Unquoted unless needed; e.g. a"b becomes "a""b" with the inner quote doubled.
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += v;
        return;
    }
    out += '"';
    for (char ch : v) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// "." decimals, no trailing zeros, integral values bare.
void numero(std::string &out, double v)
{
    char b[64];
    // Rounded to six decimals first, then trailing zeros and a bare point are stripped: 19.95
    // prints "19.950000" and ends as "19.95", 10 ends as "10".
    int n = std::snprintf(b, sizeof b, "%.6f", std::round(v * 1e6) / 1e6);
    while (n > 0 && b[n - 1] == '0')
        --n;
    if (n > 0 && b[n - 1] == '.')
        --n;
    // A tiny negative value such as -1e-7 rounds to -0, prints "-0.000000" and strips to "-0";
    // that case is written as "0".
    if (n == 2 && b[0] == '-' && b[1] == '0')
        out += '0';
    else
        out.append(b, size_t(n));
}

// Joins the values with ';' and quotes the result as one field; an empty vector gives an empty
// field.
void lista(std::string &out, const std::vector<std::string> &v)
{
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            s += ';';
        s += v[i];
    }
    campo(out, s);
}

struct Articulo {
    std::string codigo, interno, proveedor, temporada, familia, seccion, talla;
    double pvp = 0, descuento = 0;
    // ini and fin hold engine timestamps in the same units as csv::instante, so they compare
    // directly with the run's "now".
    long long ini = -1, fin = -1;   // -1: none
};
struct Variante {
    std::string barras, talla, color;
    double stock = 0;
};

// The whole file: header, then each article's product line and its variant lines.
std::string fichero(crudo::Transaccion &tx, const std::string &rutaImg, long long ahora)
{
    // Maps a size code to its descriptions from DA onward, stopping at the first blank one.
    std::unordered_map<std::string, std::vector<std::string>> tallajes;
    crudo::Sentencia t(tx, "SELECT CODIGO, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK FROM TTALLA");
    t.abre();
    while (t.siguiente()) {
        std::vector<std::string> &l = tallajes[texto(t, 0)];
        for (unsigned c = 1; c <= 11; ++c) {
            std::string v = texto(t, c);
            if (v.empty())
                break;
            l.push_back(std::move(v));
        }
    }
    std::vector<Articulo> arts;
    // Web-flagged articles whose stock rows add up to more than zero, ordered by section
    // description (column 10) then code descending; the inner joins leave out articles without a
    // supplier or TACABADO row.
    crudo::Sentencia a(tx, "SELECT A.CODIGO, A.CODIGOINTERNO, A.PVP, A.DESCUENTOREBAJAS, A.FECHAINIREBAJAS, A.FECHAFINREBAJAS, "
                           "P.RAZONSOCIAL, T.DESCRIPCION, F.DESCRIPCION, S.DESCRIPCION, A.C_TALLA FROM TARTICULO A JOIN "
                           "TARTICULOALMACEN AA ON AA.C_ARTICULO = A.CODIGO JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 "
                           "JOIN TACABADO T ON T.CODIGO = A.C_ACABADO LEFT JOIN TFAMILIA F ON F.CODIGO = A.C_FAMILIA LEFT JOIN "
                           "TSECCION S ON S.CODIGO = A.C_SECCION WHERE A.ENLACEWEB = 1 GROUP BY A.CODIGO, A.CODIGOINTERNO, A.PVP, "
                           "A.DESCUENTOREBAJAS, A.FECHAINIREBAJAS, A.FECHAFINREBAJAS, P.RAZONSOCIAL, T.DESCRIPCION, F.DESCRIPCION, "
                           "S.DESCRIPCION, A.C_TALLA HAVING SUM(AA.STOCKACTUAL) > 0 ORDER BY 10, 1 DESC");
    a.abre();
    while (a.siguiente()) {
        Articulo x;
        x.codigo = texto(a, 0);
        // CODIGOINTERNO is read as an integer and written in decimal, e.g. 7 becomes "7".
        x.interno = a.esNulo(1) ? std::string() : std::to_string(a.entero(1));   // an integer column
        x.pvp = a.esNulo(2) ? 0 : a.real(2);
        x.descuento = a.esNulo(3) ? 0 : a.real(3);
        x.ini = a.esNulo(4) ? -1 : a.instante(4);
        x.fin = a.esNulo(5) ? -1 : a.instante(5);
        x.proveedor = texto(a, 6);
        x.temporada = texto(a, 7);
        x.familia = texto(a, 8);
        x.seccion = texto(a, 9);
        x.talla = texto(a, 10);
        arts.push_back(std::move(x));
    }
    // Images are prefixed with rutaImg; colours come one per stock row with stock, so a colour
    // held in two warehouses would appear twice.
    std::unordered_map<std::string, std::vector<std::string>> imagenes, colores;
    crudo::Sentencia im(tx, "SELECT I.C_ARTICULO, I.IMG FROM TIMG I JOIN TARTICULO A ON A.CODIGO = I.C_ARTICULO "
                            "WHERE A.ENLACEWEB = 1 ORDER BY I.C_ARTICULO, I.IDIMG");
    im.abre();
    while (im.siguiente())
        imagenes[texto(im, 0)].push_back(rutaImg + texto(im, 1));
    crudo::Sentencia co(tx, "SELECT AA.C_ARTICULO, C.DESCRIPCION FROM TARTICULOALMACEN AA JOIN TARTICULO A ON A.CODIGO = AA.C_ARTICULO "
                            "LEFT JOIN TCOLOR C ON C.CODIGO = AA.C_COLOR WHERE A.ENLACEWEB = 1 AND AA.STOCKACTUAL > 0 "
                            "ORDER BY AA.C_ARTICULO, AA.C_ALMACEN, AA.C_COLOR");
    co.abre();
    while (co.siguiente())
        colores[texto(co, 0)].push_back(texto(co, 1));
    std::unordered_map<std::string, std::vector<Variante>> variantes;
    // One row per barcode, joined to the stock row of its colour; the per-size stock column is
    // picked below from the size letter.
    crudo::Sentencia cb(tx, "SELECT CB.C_ARTICULO, CB.CODIGOBARRAS, CB.DESCRIPCIONTALLA, C.DESCRIPCION, CB.C_TALLA, AA.TA, AA.TB, AA.TC, "
                            "AA.TD, AA.TE, AA.TF, AA.TG, AA.TH, AA.TI, AA.TJ, AA.TK FROM TCODIGOBARRAS CB JOIN TARTICULO A ON "
                            "A.CODIGO = CB.C_ARTICULO JOIN TARTICULOALMACEN AA ON AA.C_ARTICULO = CB.C_ARTICULO AND AA.C_COLOR = CB.C_COLOR "
                            "LEFT JOIN TCOLOR C ON C.CODIGO = CB.C_COLOR WHERE A.ENLACEWEB = 1 AND AA.STOCKACTUAL > 0 "
                            "ORDER BY CB.C_ARTICULO, C.DESCRIPCION, CB.C_TALLA, AA.C_ALMACEN");
    cb.abre();
    while (cb.siguiente()) {
        const std::string letra = texto(cb, 4);
        // Size letter A to K maps to TA to TK at result column 5 + t: 'C' gives t = 2, column 7
        // (AA.TC); lower case is folded up, and longer or out-of-range codes are skipped.
        const int t = letra.size() == 1 ? std::toupper(static_cast<unsigned char>(letra[0])) - 'A' : -1;
        if (t < 0 || t > 10)
            continue;
        variantes[texto(cb, 0)].push_back({texto(cb, 1), texto(cb, 2), texto(cb, 3),
                                           cb.esNulo(5 + unsigned(t)) ? 0 : cb.real(5 + unsigned(t))});
    }

    std::string out = "handleId,fieldType,name,productImageUrl,collection,sku,ribbon,price,discountMode,"
                      "discountValue,inventory,productOptionName1,productOptionType1,productOptionDescription1,"
                      "productOptionName2,productOptionType2,productOptionDescription2\n";
    static const std::vector<std::string> ninguna;
    static const std::vector<Variante> sinVariantes;
    // Returns a reference to the mapped vector or to the static empty one, so missing keys need no
    // insertion and nothing is copied.
    const auto de = [](const auto &mapa, const std::string &k, const auto &vacio) -> const auto & {
        const auto it = mapa.find(k);
        return it == mapa.end() ? vacio : it->second;
    };
    for (const Articulo &x : arts) {
        campo(out, x.interno);
        out += ",Product,";
        campo(out, x.codigo);
        out += ',';
        lista(out, de(imagenes, x.codigo, ninguna));
        out += ',';
        lista(out, {x.familia, x.proveedor, x.temporada});
        out += ',';
        campo(out, "SKU-" + x.interno);
        out += ',';
        campo(out, x.seccion);
        out += ',';
        numero(out, x.pvp);
        out += ",PERCENT,";
        // The discount counts only strictly inside the sale window; otherwise the literal "0.0" is
        // written rather than numero's "0".
        if (x.ini >= 0 && x.fin >= 0 && ahora > x.ini && ahora < x.fin)
            numero(out, x.descuento);
        else
            out += "0.0";
        // The empty field here is inventory, which product lines leave blank.
        out += ",,Talla,DROP_DOWN,";
        lista(out, de(tallajes, x.talla, ninguna));
        out += ",Color,DROP_DOWN,";
        lista(out, de(colores, x.codigo, ninguna));
        out += '\n';
        // Variant lines fill only handleId, sku (barcode), inventory (size stock) and the two
        // option descriptions; the comma runs skip the other columns.
        for (const Variante &v : de(variantes, x.codigo, sinVariantes)) {
            campo(out, x.interno);
            out += ",Variant,,,,";
            campo(out, v.barras);
            out += ",,,,,";
            numero(out, v.stock);
            out += ",,,";
            campo(out, v.talla);
            out += ",,,";
            campo(out, v.color);
            out += '\n';
        }
    }
    return out;
}

// Now as the engine orders timestamps (see crudo::Sentencia::instante).
long long instante(const QDateTime &v)
{
    // Days since the engine's date origin times 864,000,000 ten-thousandths of a second per day,
    // plus the time of day in the same units: 17 Nov 1858 at 00:00 (Julian day 2400001) gives 0.
    return (v.date().toJulianDay() - 2400001) * 864000000LL + v.time().msecsSinceStartOfDay() * 10LL;
}

} // namespace csv

// Before timing, the program's file and the hand-built one are compared line by line; the first
// difference skips the benchmark with both lines in the message.
void BM_CSVEnlaceConsultasCrudas(benchmark::State &state)
{
    Connection &c = db();
    const QDateTime ahora = QDateTime::currentDateTime();
    const std::string ruta = "http://img/";
    {
        // Both sides write the same file.
        QByteArray programa;
        for (const QString &l : TCSVEnlaceWeb::LineasEnlaceCompleto(TCSVEnlaceWeb::LeerEnlace(c, QString::fromStdString(ruta)), ahora))
            programa += l.toUtf8() + '\n';
        // A read-only transaction, as in the timed loop below.
        crudo::Transaccion tx(c, Transaction::Isolation::ReadOnly);
        const std::string aMano = csv::fichero(tx, ruta, csv::instante(ahora));
        const QList<QByteArray> a = programa.split('\n'), b = QByteArray::fromStdString(aMano).split('\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                const std::string error = "linea " + std::to_string(i + 1) + ": programa '" + a.value(i).toStdString()
                                        + "', a mano '" + b.value(i).toStdString() + "'";
                state.SkipWithError(error.c_str());
                return;
            }
    }
    // Holds the size of the last iteration's file only.
    size_t bytes = 0;
    for (auto _ : state) {
        crudo::Transaccion tx(c, Transaction::Isolation::ReadOnly);
        bytes = csv::fichero(tx, ruta, csv::instante(ahora)).size();
        tx.commit();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CSVEnlaceConsultasCrudas)->Unit(benchmark::kMillisecond);

// Each iteration moves everything there and back, so both directions run with 2,000 pending lines.
void BM_TraspasoServicio(benchmark::State &state)
{
    // Traspasar is called twice so TR1 ends each iteration back where it started.
    Connection &c = db();
    TServicioTraspasoArticulo s(c);
    for (auto _ : state) {
        s.Traspasar(QStringLiteral("TR1"), QStringLiteral("TR2"));
        s.Traspasar(QStringLiteral("TR2"), QStringLiteral("TR1"));
    }
}
BENCHMARK(BM_TraspasoServicio)->Unit(benchmark::kMillisecond);

// The transfer's statements, prepared once; run() moves everything from o to d in one transaction.
struct TraspasoCrudo {
    // Statements are prepared in this transaction, which is then committed; run() rebinds them to
    // a fresh transaction with en().
    crudo::Transaccion preparacion;
    std::vector<std::unique_ptr<crudo::Sentencia>> sentencias;
    // These indexes must follow the order of the SQL list in the constructor.
    enum { SumaDestino, VaciaOrigen, CreaDestino, Especial, Barras, Clientes, Albaranes, Pedidos, PedidosVenta,
           PedidosCompra, FinEspecial };

    explicit TraspasoCrudo(Connection &c) : preparacion(c)
    {
        for (const char *sql :
             {"UPDATE TARTICULOALMACEN D SET TA = D.TA + 5 WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = 1",
              "UPDATE TARTICULOALMACEN SET TA = 0 WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = 1",
              "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (?, 1, 1)",
              "UPDATE TARTICULO SET ARTICULOESPECIAL = 1 WHERE CODIGO IN (?, ?)",
              "UPDATE TCODIGOBARRAS SET C_ARTICULO = ? WHERE C_ARTICULO = ?",
              "UPDATE TARTICULOCLIENTE SET C_ARTICULO = ? WHERE C_ARTICULO = ?",
              "UPDATE TDETALLEALBARAN SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_albaran in (select codigo from talbaran where C_FACTURA IS NULL)",
              "UPDATE TDETALLEPEDIDO SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_pedido in (select codigo from tpedido where C_FACTURAPAGO IS NULL)",
              "UPDATE TDETALLEPEDIDOVENTA SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_pedidoventa in (select codigo from tpedidoventa where finalizado = 0)",
              "UPDATE TDETALLEPEDIDOCOMPRA SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_pedidocompra in (select codigo from tpedidocompra where finalizado = 0)",
              "UPDATE TARTICULO SET ARTICULOESPECIAL = 0 WHERE CODIGO IN (?, ?)"})
            sentencias.push_back(std::make_unique<crudo::Sentencia>(preparacion, sql));
        preparacion.commit();
    }
    // Each call works in its own transaction and commits it, like the service's two calls per
    // iteration.
    void run(Connection &c, std::string_view o, std::string_view d)
    {
        crudo::Transaccion tx(c);
        for (auto &s : sentencias)
            s->en(tx);
        auto uno = [&](int i, std::string_view a) {
            sentencias[i]->texto(0, a);
            sentencias[i]->ejecuta();
        };
        auto dos = [&](int i, std::string_view a, std::string_view b) {
            sentencias[i]->texto(0, a);
            sentencias[i]->texto(1, b);
            sentencias[i]->ejecuta();
        };
        uno(SumaDestino, d);
        sentencias[VaciaOrigen]->texto(0, o);
        sentencias[VaciaOrigen]->ejecuta();
        // When zeroing the origin touches no row, a stock row is inserted for the destination.
        if (sentencias[VaciaOrigen]->filasTocadas() == 0)
            uno(CreaDestino, d);
        // Both articles are flagged special before the lines are repointed and unflagged
        // afterwards, in the same transaction.
        dos(Especial, o, d);
        // Each update binds the destination as the new value and the origin as the match; notes
        // and orders are limited to uninvoiced or unfinished ones.
        for (int i : {Barras, Clientes, Albaranes, Pedidos, PedidosVenta, PedidosCompra})
            dos(i, d, o);
        dos(FinEspecial, o, d);
        tx.commit();
    }
};

void BM_TraspasoSentenciasCrudas(benchmark::State &state)
{
    Connection &c = db();
    TraspasoCrudo t(c);
    for (auto _ : state) {
        t.run(c, "TR1", "TR2");
        t.run(c, "TR2", "TR1");
    }
}
BENCHMARK(BM_TraspasoSentenciasCrudas)->Unit(benchmark::kMillisecond);

// Asks PC_BARRASSIGUIENTE for the next barcode and returns it as text.
QString codigoNuevo(Connection &c)
{
    return c.selectValue(QStringLiteral("EXECUTE PROCEDURE PC_BARRASSIGUIENTE")).toString();
}

// 11 sizes x 10 colours of provisional rows, all given a code and stored; rolled back each time.
void BM_AutoGenerarServicio(benchmark::State &state)
{
    Connection &c = db();
    for (auto _ : state) {
        // The transaction starts before the service is built, so everything it does is undone by
        // the rollback below.
        c.defaultTransaction().start();
        TServicioCodigosBarras s(c);
        s.Cargar(QStringLiteral("TR2"));
        // 10 colours by 11 sizes (A to K, descriptions "0" to "10") gives the 110 rows the raw
        // side also inserts.
        for (int color = 1; color <= 10; ++color)
            for (int t = 0; t < 11; ++t)
                s.Nueva(color, QString(QChar(u'A' + t)), QString::number(t));
        s.AutoGenerar([&] { return codigoNuevo(c); });
        s.Aplicar();
        c.defaultTransaction().rollback();
    }
}
BENCHMARK(BM_AutoGenerarServicio)->Unit(benchmark::kMillisecond);

void BM_AutoGenerarCrudo(benchmark::State &state)
{
    Connection &c = db();
    for (auto _ : state) {
        crudo::Transaccion tx(c);
        // Unlike the transfer, these statements are prepared inside each iteration on both sides.
        crudo::Sentencia codigo(tx, "EXECUTE PROCEDURE PC_BARRASSIGUIENTE");
        crudo::Sentencia ins(tx, "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, "
                                 "REFERENCIAPROVEEDOR, ANULADO) VALUES (?, 'TR2', ?, ?, ?, NULL, 0)");
        // Two-byte buffer whose second byte stays NUL, so the size is one letter.
        char talla[2] = {0, 0};
        for (int color = 1; color <= 10; ++color)
            for (int t = 0; t < 11; ++t) {
                codigo.ejecuta();
                const std::string barras(codigo.texto(0));
                talla[0] = char('A' + t);
                const std::string descripcion = std::to_string(t);
                ins.texto(0, barras);
                ins.texto(1, talla);
                ins.entero(2, color);
                ins.texto(3, descripcion);
                ins.ejecuta();
            }
        tx.rollback();
    }
}
BENCHMARK(BM_AutoGenerarCrudo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is closed explicitly, before static destruction removes the temporary
    // directory holding its database.
    g_db.reset();
    return 0;
}
