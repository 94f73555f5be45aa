// Article core against the bare SQL it needs, on a fiscal-year database built for the run:
//  - the size-by-colour grid, 10 colours x 11 sizes posted in one transaction: 10 delivery-note
//    lines and 110 label rows, against the same stored rows through the client API itself doing
//    the same work (see BM_RejillaInsercionesDirectas) (goal <= 1.5x); both pairs also run side by
//    side in alternating runs within one benchmark (BM_RejillaAlbaranIntercalada,
//    BM_RejillaEtiquetasIntercalada);
//  - one scanned EAN grouped into a 500-line ticket, against its lookup, the line's update giving
//    back what the line shows and the ticket's totals read again, through the client API itself
//    (goal <= 1.5x);
//  - the label fill from a 500-line note, against its bare INSERT ... SELECT (the queue emptied and
//    filled in one transaction on both sides) (goal <= 1.2x), also side by side in alternating runs
//    (BM_RellenoIntercalado);
//  - 10,000 stock-row updates with the stock triggers, against a copy of the table without them.
//
//   build/bench/articulos_bench
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "masters/articles/TFRConsultaEtiquetas.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/articles/TServicioArticuloColor.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kColores = 10;
const int kLineasNota = bench::filas(500);
const int kFilasStock = bench::filas(10000, kColores * kLineasNota);   // the notes' articles have stock
const QString kTallas = QStringLiteral("ABCDEFGHIJK");

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;

Connection &db() { return g_dmdb->Ejercicio(); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("art.fdb"));
    bench::creaEjercicio(ruta);
    g_config = bench::configEn(*g_dir);
    TLocalConfig::SetGlobal(g_config.get());
    g_config->setAlmacenDefecto(1);
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);

    Connection &c = db();
    Transaction tx(c);
    tx.start();
    auto ejecuta = [&](const QString &s, const QVariantList &p = {}) {
        Statement st(c, &tx);
        st.prepare(s);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
    };
    ejecuta(QStringLiteral("INSERT INTO TTALLA (CODIGO, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK) "
                           "VALUES ('NUM', '34', '35', '36', '37', '38', '39', '40', '41', '42', '43', '44')"));
    ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, TARIFA1, CODIGOINTERNO, C_IVA, C_TALLA) "
                           "VALUES ('ZAP', 'ZAPATO', 60, 50, 7, 1, 'NUM')"));
    for (int color = 1; color <= kColores; ++color) {
        ejecuta(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {color, QStringLiteral("COLOR %1").arg(color)});
        ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('ZAP', 1, ?)"), {color});
        for (int t = 0; t < 11; ++t)
            ejecuta(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA) "
                                   "VALUES (?, 'ZAP', ?, ?, ?)"),
                    {QStringLiteral("84%1").arg(color * 100 + t, 11, 10, QLatin1Char('0')), kTallas.mid(t, 1), color,
                     QString::number(34 + t)});
    }
    // A note of 500 lines (for the label fill) and a ticket of 500 lines (for the scan).
    ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')"));
    ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (2, 'A')"));
    ejecuta(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE) VALUES (1, 'A')"));
    for (int i = 1; i <= kFilasStock / kColores; ++i)
        ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_TALLA) VALUES (?, 'ART', 10, ?, 'NUM')"),
                {QStringLiteral("A%1").arg(i), 1000 + i});
    // Stock rows for the trigger run (and, below, a bare copy of the table), before the lines whose
    // stock triggers would otherwise add the colour-1 rows themselves.
    for (int i = 1; i <= kFilasStock / kColores; ++i)
        for (int color = 1; color <= kColores; ++color)
            ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, ?, 1)"),
                    {QStringLiteral("A%1").arg(i), color});
    for (int i = 1; i <= kLineasNota; ++i) {
        ejecuta(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TC, TF) "
                               "VALUES (?, 1, ?, 1, 1, 1, 2, 3)"),
                {i, QStringLiteral("A%1").arg(i)});
        ejecuta(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO) "
                               "VALUES (?, 1, ?, 1, 1, 1, 10)"),
                {i, QStringLiteral("A%1").arg(i)});
    }
    ejecuta(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_COLOR, C_ALMACEN, TB, PRECIO) "
                           "VALUES (1000, 1, 'ZAP', 5, 1, 1, 60)"));
    tx.commit();
    c.executeSql(QStringLiteral("CREATE TABLE TSTOCKDESNUDO (C_ARTICULO VARCHAR(20), C_ALMACEN INTEGER, C_COLOR INTEGER, "
                                "STOCKACTUAL DOUBLE PRECISION, TA DOUBLE PRECISION, TB DOUBLE PRECISION, "
                                "PRIMARY KEY (C_ARTICULO, C_ALMACEN, C_COLOR))"));
    c.executeSql(QStringLiteral("INSERT INTO TSTOCKDESNUDO SELECT C_ARTICULO, C_ALMACEN, C_COLOR, STOCKACTUAL, TA, TB "
                                "FROM TARTICULOALMACEN WHERE C_ARTICULO STARTING WITH 'A'"));

    g_dm->TArticulo.open();
    g_dm->TAlbaran.open();
    g_dm->TAlbaran.locate(QStringLiteral("CODIGO"), 2);
    g_dm->TDtAlbaran.open();
    g_dm->TTempEtiqueta.open();
    g_dm->TTicket.open();
    g_dm->TTicket.locate(QStringLiteral("CODIGO"), 1);
    g_dm->TDtTicket.open();
}

// Untimed, between runs of either side. The rows are deleted through a transaction of the program,
// whose commit renews the data module's long read-committed transaction at once (normally at most
// once a second): left open, it would keep every deleted row from being collected, and each run's
// re-read would walk all the rows of the runs before it. A floor that commits through the client
// API never renews it, so without this its re-read grew with every run.
void borraDestinos()
{
    Transaction &larga = g_dmdb->FDArvelo.transaction();
    larga.setRenewedWhileIdle(true, 0);
    {
        Transaction tx(db());
        tx.start();
        for (const char *sql : {"DELETE FROM TDETALLEALBARAN WHERE C_ALBARAN = 2", "DELETE FROM TTEMPETIQUETA"}) {
            Statement st(db(), &tx);
            st.prepare(QString::fromLatin1(sql));
            st.execute();
        }
        tx.commit();
    }
    larga.setRenewedWhileIdle(true);
    g_dm->TDtAlbaran.refresh();
    g_dm->TTempEtiqueta.refresh();
}

// What one run stored in the destination, all but the codes, so that the two sides of a pair can be
// shown to store the same rows (the floor runs after the program).
QString guardado(bool etiquetas)
{
    return db().selectValue(QString::fromLatin1(etiquetas
        ? "SELECT LIST(F, '|') FROM (SELECT C_ARTICULO || ';' || DESCRIPCION || ';' || PVP || ';' || DESCUENTOREBAJAS || ';' || "
          "PRECIODESC || ';' || CANTIDAD || ';' || COLOR || ';' || COALESCE(DA, '-') || ';' || COALESCE(CBARRAS, '-') F "
          "FROM TTEMPETIQUETA ORDER BY 1)"
        : "SELECT LIST(F, '|') FROM (SELECT C_ARTICULO || ';' || DESCRIPCION || ';' || C_ALMACEN || ';' || C_COLOR || ';' || "
          "TA || TB || TC || TD || TE || TF || TG || TH || TI || TJ || TK F FROM TDETALLEALBARAN WHERE C_ALBARAN = 2 ORDER BY 1)"))
        .toString();
}
QString g_guardadoPrograma[2];

// The grid as its window writes it on OK: the article's grid loaded once, every size 1.
class RejillaPrograma
{
public:
    explicit RejillaPrograma(bool etiquetas)
        : m_s(*g_dm),
          m_destino(etiquetas ? static_cast<DataSet &>(g_dm->TTempEtiqueta) : g_dm->TDtAlbaran),
          m_tipo(etiquetas ? TFrArticuloColor::esEtiquetas : TFrArticuloColor::esVentas)
    {
        m_s.Cargar(QStringLiteral("ZAP"), m_grid);
        for (m_grid.first(); !m_grid.eof(); m_grid.next()) {
            m_grid.edit();
            for (const QChar x : kTallas)
                m_grid[QStringLiteral("T") + x].setAsFloat(1);
            m_grid.post();
        }
    }
    void paso()
    {
        m_s.Escribir(m_grid, m_destino, m_tipo, [&](DataSet &d) { m_s.AsignaPrecios(d, m_tipo); });
    }

private:
    TServicioArticuloColor m_s;
    MemDataSet m_grid;
    DataSet &m_destino;
    const int m_tipo;
};

void BM_RejillaColores(benchmark::State &state)
{
    const bool etiquetas = state.range(0) == 1;
    RejillaPrograma programa(etiquetas);
    for (auto _ : state) {
        programa.paso();
        state.PauseTiming();
        if (g_guardadoPrograma[etiquetas].isEmpty())
            g_guardadoPrograma[etiquetas] = guardado(etiquetas);
        borraDestinos();
        state.ResumeTiming();
    }
}

// The grid's rows through the client API itself, doing what the program must besides the inserts,
// the cheapest way the API allows, in one transaction:
//  - each row's code through the procedure the program takes it from (PC_TEMPETIQUETASIGUIENTE,
//    PC_DETALLEALBARANSIGUIENTE: the generator, skipping a code already taken);
//  - for the labels, the article's bar codes read once for all colours and sizes, the first row of
//    each colour and size giving the size caption and the code;
//  - every value bound to one insert prepared once per destination: the article's code and
//    description, for the labels its price, the sale discount (0 outside the sale period) and the
//    discounted price, the colour's name and the quantity of each size; for the note its warehouse,
//    colour and eleven quantities;
//  - the destination's rows read again (the program re-reads a table it wrote to), here before the
//    commit, in the same transaction.
// The article and the grid are already in memory on both sides (the program has them in its
// datasets before OK is pressed).
class RejillaDirecta
{
public:
    explicit RejillaDirecta(bool etiquetas)
        : m_etiquetas(etiquetas),
          m_prepara(db()),
          m_codigo(m_prepara, etiquetas ? "EXECUTE PROCEDURE PC_TEMPETIQUETASIGUIENTE" : "EXECUTE PROCEDURE PC_DETALLEALBARANSIGUIENTE"),
          m_barras(m_prepara, "SELECT C_COLOR, C_TALLA, DESCRIPCIONTALLA, CODIGOBARRAS FROM TCODIGOBARRAS WHERE C_ARTICULO = ?"),
          m_inserta(m_prepara, etiquetas
              ? "INSERT INTO TTEMPETIQUETA (CODIGO, C_ARTICULO, DESCRIPCION, PVP, DESCUENTOREBAJAS, PRECIODESC, CANTIDAD, "
                "COLOR, DA, CBARRAS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
              : "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, DESCRIPCION, C_ALMACEN, C_COLOR, TA, TB, TC, TD, "
                "TE, TF, TG, TH, TI, TJ, TK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          m_releer(m_prepara, etiquetas ? "SELECT * FROM TTEMPETIQUETA" : "SELECT * FROM TDETALLEALBARAN WHERE C_ALBARAN = ?")
    {
        // What the window holds before OK: the article's row and one grid row per colour, every size 1.
        crudo::Sentencia articulo(m_prepara, "SELECT CODIGO, DESCRIPCION, PVP, DESCUENTOREBAJAS, FECHAINIREBAJAS, "
                                             "FECHAFINREBAJAS FROM TARTICULO WHERE CODIGO = 'ZAP'");
        articulo.abre();
        if (!articulo.siguiente())
            throw std::runtime_error("no article");
        m_codArticulo = std::string(articulo.texto(0));
        m_descripcion = std::string(articulo.texto(1));
        m_pvp = articulo.real(2);
        // Strictly inside the sale period, as the program decides it.
        const QDateTime ahora = QDateTime::currentDateTime();
        const long long diaJuliano = 2400001;   // the engine counts days from 17 November 1858
        const long long instante = (ahora.date().toJulianDay() - diaJuliano) * 864000000LL + ahora.time().msecsSinceStartOfDay() * 10LL;
        const bool rebajas = !articulo.esNulo(4) && !articulo.esNulo(5) && articulo.instante(4) < instante && instante < articulo.instante(5);
        m_dto = rebajas ? articulo.real(3) : 0;
        while (articulo.siguiente()) {
        }
        crudo::Sentencia colores(m_prepara, "SELECT A.C_COLOR, B.DESCRIPCION FROM TARTICULOALMACEN A LEFT JOIN TCOLOR B "
                                            "ON A.C_COLOR = B.CODIGO WHERE A.VISIBLE = 1 AND A.C_ARTICULO = 'ZAP' "
                                            "ORDER BY B.DESCRIPCION");
        colores.abre();
        while (colores.siguiente()) {
            Fila f{colores.entero(0), std::string(colores.texto(1)), {}};
            f.tallas.fill(1);
            m_rejilla.push_back(f);
        }
        m_prepara.commit();
    }

    void paso()
    {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&m_codigo, &m_barras, &m_inserta, &m_releer})
            s->en(tx);
        if (m_etiquetas) {
            m_leidas.clear();
            m_barras.texto(0, m_codArticulo);
            m_barras.abre();
            while (m_barras.siguiente()) {
                const std::string_view t = m_barras.texto(1);
                const int talla = t.empty() ? -1 : t[0] - 'A';
                const long long color = m_barras.entero(0);
                bool vista = false;
                for (const Barra &b : m_leidas)
                    vista = vista || (b.color == color && b.talla == talla);
                if (!vista)
                    m_leidas.push_back({color, talla, std::string(m_barras.texto(2)), std::string(m_barras.texto(3))});
            }
            for (const Fila &f : m_rejilla)
                for (int t = 0; t < 11; ++t) {
                    if (f.tallas[size_t(t)] == 0)
                        continue;
                    m_codigo.ejecuta();
                    m_inserta.entero(0, m_codigo.entero(0));
                    m_inserta.texto(1, m_codArticulo);
                    m_inserta.texto(2, m_descripcion);
                    m_inserta.real(3, m_pvp);
                    m_inserta.real(4, m_dto);
                    m_inserta.real(5, m_pvp * (1 - m_dto / 100));
                    m_inserta.real(6, f.tallas[size_t(t)]);
                    m_inserta.texto(7, f.nombre);
                    const Barra *b = nullptr;
                    for (const Barra &x : m_leidas)
                        if (x.color == f.color && x.talla == t)
                            b = &x;
                    if (b) {
                        m_inserta.texto(8, b->da);
                        m_inserta.texto(9, b->codigo);
                    } else {
                        m_inserta.nulo(8);
                        m_inserta.nulo(9);
                    }
                    m_inserta.ejecuta();
                }
        } else {
            for (const Fila &f : m_rejilla) {
                m_codigo.ejecuta();
                m_inserta.entero(0, m_codigo.entero(0));
                m_inserta.entero(1, 2);
                m_inserta.texto(2, m_codArticulo);
                m_inserta.texto(3, m_descripcion);
                m_inserta.entero(4, 1);
                m_inserta.entero(5, f.color);
                for (unsigned t = 0; t < 11; ++t)
                    m_inserta.real(6 + t, f.tallas[t]);
                m_inserta.ejecuta();
            }
            m_releer.entero(0, 2);
        }
        benchmark::DoNotOptimize(m_releer.leeTodo());
        tx.commit();
    }

private:
    struct Fila {
        long long color;
        std::string nombre;
        std::array<double, 11> tallas;
    };
    struct Barra {
        long long color = -1;
        int talla = -1;
        std::string da, codigo;
    };
    const bool m_etiquetas;
    crudo::Transaccion m_prepara;
    crudo::Sentencia m_codigo, m_barras, m_inserta, m_releer;
    std::string m_codArticulo, m_descripcion;
    double m_pvp = 0, m_dto = 0;
    std::vector<Fila> m_rejilla;
    std::vector<Barra> m_leidas;
};

void BM_RejillaInsercionesDirectas(benchmark::State &state)
{
    const bool etiquetas = state.range(0) == 1;
    try {
        RejillaDirecta suelo(etiquetas);
        bool comprobado = false;
        for (auto _ : state) {
            suelo.paso();
            state.PauseTiming();
            if (!std::exchange(comprobado, true) && !g_guardadoPrograma[etiquetas].isEmpty()
                && guardado(etiquetas) != g_guardadoPrograma[etiquetas]) {
                state.SkipWithError("the floor stores other rows than the program");
                break;
            }
            borraDestinos();
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// The grid to a note or to labels, both sides side by side: alone, each side's median met a
// different moment of a shared machine. Each iteration runs one of each back to back, which first
// alternating, the destination emptied after each, untimed (see bench::Intercalado); counters
// programa_ms, suelo_ms and ratio. The first pair shows that both sides store the same rows.
void rejillaIntercalada(benchmark::State &state, bool etiquetas)
{
    try {
        RejillaPrograma programa(etiquetas);
        RejillaDirecta suelo(etiquetas);
        bench::Intercalado medida;
        bool ultimoPrograma = false;
        QString guardadoPrograma, guardadoSuelo;
        for (auto _ : state) {
            medida.par(state, [&](bool esPrograma) {
                ultimoPrograma = esPrograma;
                esPrograma ? programa.paso() : suelo.paso();
            }, 1, [&] {
                QString &g = ultimoPrograma ? guardadoPrograma : guardadoSuelo;
                if (g.isEmpty())
                    g = guardado(etiquetas);
                borraDestinos();
            });
            if (!guardadoPrograma.isEmpty() && !guardadoSuelo.isEmpty() && guardadoPrograma != guardadoSuelo) {
                state.SkipWithError("the floor stores other rows than the program");
                break;
            }
        }
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_RejillaAlbaranIntercalada(benchmark::State &state) { rejillaIntercalada(state, false); }
void BM_RejillaEtiquetasIntercalada(benchmark::State &state) { rejillaIntercalada(state, true); }

void BM_EscaneoAgrupado(benchmark::State &state)
{
    const QString codigo = QStringLiteral("84%1").arg(5 * 100 + 1, 11, 10, QLatin1Char('0'));   // ZAP, colour 5, size B
    for (auto _ : state)
        TFrAltaCB::EjecutarCB(&g_dm->TDtTicket, codigo);
}

// The scan through the client API itself: the code's lookup, the line's update giving back what the
// line shows, and the ticket's totals read again (the till shows them after every scan), in one
// transaction.
void BM_EscaneoSqlDirecto(benchmark::State &state)
{
    const QByteArray codigo = QStringLiteral("84%1").arg(5 * 100 + 1, 11, 10, QLatin1Char('0')).toLatin1();
    crudo::Transaccion prepara(db());
    crudo::Sentencia q(prepara, "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.PVP, A.ANULADO "
                                "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?");
    crudo::Sentencia u(prepara, "UPDATE TDETALLETICKET SET TB = TB + 1 WHERE CODIGO = 1000 RETURNING TB, CANTIDAD, SUBTOTAL");
    crudo::Sentencia t(prepara, "SELECT SUBTOTAL, SUMACANTIDAD FROM TTICKET WHERE CODIGO = 1");
    prepara.commit();
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&q, &u, &t})
            s->en(tx);
        q.texto(0, std::string_view(codigo.constData(), size_t(codigo.size())));
        benchmark::DoNotOptimize(q.leeTodo());
        u.ejecuta();
        u.leeFila();
        benchmark::DoNotOptimize(t.leeTodo());
        tx.commit();
    }
}

// Every fill deletes the rows of the one before it. Filled from a window, fills are seconds apart,
// so each commit renews the data module's long transaction (at most once a second) and the next
// fill collects just the rows of the last one. Back to back here, the deleted rows of a whole
// second piled up and one run in a dozen collected them all (ten times a run's time), on whichever
// side of the pair it fell: the sides' medians told where that run fell, not what a fill costs. So
// both sides run with the renewal at every commit, as fills seconds apart meet it.
class RenuevaEnCadaCommit
{
public:
    RenuevaEnCadaCommit() { g_dmdb->FDArvelo.transaction().setRenewedWhileIdle(true, 0); }
    ~RenuevaEnCadaCommit() { g_dmdb->FDArvelo.transaction().setRenewedWhileIdle(true); }
};

// The fill as the label window runs it: the queue emptied and filled from note 2 in one transaction.
void rellenoPrograma()
{
    TFRConsultaEtiquetas::RellenaTablaEtiquetas(2, QStringLiteral("1"), 0);
}

// The floor of the fill: in one transaction, the queue emptied and the same INSERT ... SELECT (the
// eleven sizes' SELECTs joined by UNION ALL, each code from the generator) prepared and run, its
// eleven parameters bound to the note's code.
class RellenoDirecto
{
public:
    RellenoDirecto()
    {
        QStringList selects;
        for (const QChar x : kTallas)
            selects << QStringLiteral("SELECT D.D%1 DA, A.C_ARTICULO, C.DESCRIPCION COLOR, B.CODIGOINTERNO || 'X%1' || A.C_COLOR "
                                      "CBARRAS, A.T%1 CANTIDAD, B.DESCRIPCION, B.PVP, B.DESCUENTOREBAJAS, "
                                      "B.PVP - B.PVP * B.DESCUENTOREBAJAS / 100 PRECIODESC FROM TDETALLEALBARAN A, TARTICULO B, "
                                      "TCOLOR C, TTALLA D WHERE A.C_ARTICULO = B.CODIGO AND A.C_COLOR = C.CODIGO AND "
                                      "D.CODIGO = B.C_TALLA AND A.C_ALBARAN = ? AND A.T%1 > 0")
                           .arg(x);
        m_sql = QStringLiteral("INSERT INTO TTEMPETIQUETA (CODIGO, DA, C_ARTICULO, COLOR, CBARRAS, CANTIDAD, DESCRIPCION, "
                               "PVP, DESCUENTOREBAJAS, PRECIODESC) SELECT GEN_ID(GC_TEMPETIQUETA, 1), X.* FROM (") +
                selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") X");
    }
    void paso()
    {
        Transaction tx(db());
        tx.start();
        Statement d(db(), &tx), st(db(), &tx);
        d.prepare(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
        d.execute();
        st.prepare(m_sql, false);
        for (int i = 0; i < 11; ++i)
            st.setParam(i, 1);
        st.execute();
        tx.commit();
    }

private:
    QString m_sql;
};

void BM_RellenoEtiquetas(benchmark::State &state)
{
    RenuevaEnCadaCommit renueva;
    for (auto _ : state)
        rellenoPrograma();
}

void BM_RellenoInsertSelectDirecto(benchmark::State &state)
{
    RellenoDirecto suelo;
    RenuevaEnCadaCommit renueva;
    for (auto _ : state)
        suelo.paso();
}

// The fill and its floor side by side, which first alternating (see bench::Intercalado): alone,
// each side's median met a different moment of a shared machine. Counters programa_ms, suelo_ms
// and ratio.
void BM_RellenoIntercalado(benchmark::State &state)
{
    try {
        RellenoDirecto suelo;
        RenuevaEnCadaCommit renueva;
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? rellenoPrograma() : suelo.paso(); });
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_ActualizacionStock(benchmark::State &state)
{
    const bool desnudo = state.range(0) == 1;
    const QString tabla = desnudo ? QStringLiteral("TSTOCKDESNUDO") : QStringLiteral("TARTICULOALMACEN");
    for (auto _ : state) {
        Transaction tx(db());
        tx.start();
        Statement st(db(), &tx);
        st.prepare(QStringLiteral("UPDATE %1 SET TB = COALESCE(TB, 0) + 1 WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?")
                       .arg(tabla));
        for (int i = 1; i <= kFilasStock / kColores; ++i)
            for (int color = 1; color <= kColores; ++color) {
                st.setParam(0, QStringLiteral("A%1").arg(i));
                st.setParam(1, color);
                st.execute();
            }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kFilasStock);
}

BENCHMARK(BM_RejillaColores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RejillaInsercionesDirectas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RejillaAlbaranIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(40));
BENCHMARK(BM_RejillaEtiquetasIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(40));
BENCHMARK(BM_EscaneoAgrupado)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscaneoSqlDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RellenoEtiquetas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RellenoInsertSelectDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RellenoIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(16));
// A run waits on the disk far more than it computes: its iterations are counted by wall time (by
// processor time, a sixth of it, one run took eight iterations of some 6 s each).
BENCHMARK(BM_ActualizacionStock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        TLocalConfig::SetGlobal(nullptr);
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
