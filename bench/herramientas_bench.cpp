// The stock tools against the bare database work they stand for, on an embedded fiscal-year
// database:
//  - EAN import of 50,000 lines (read, match, stock rows, bar codes): at least 5,000 lines/s and at
//    most 1.5x the rows it writes sent through the raw client API, both sides in alternating runs
//    within one benchmark (see BM_ImportacionEANIntercalada);
//  - 10,000 scans into a 5,000-row count grid: at most 1.5x the same bar-code lookups sent through
//    the raw client API, each row's columns read (the program also finds, edits and posts the
//    grid's row), both sides in alternating runs within one benchmark (BM_EscaneosCuentaIntercalado);
//  - regularising 5,000 counted rows (each row's code from the procedure, its stock row read with a
//    lock, the adjustment inserted): at most 1.5x the procedure and the inserts of the adjustments
//    sent through the raw client API, both sides in alternating runs within one benchmark
//    (BM_RegularizarIntercalado);
//  - the closing script over 100,000 stock rows through the script runner (split, each statement
//    prepared and run in the script's transaction with its error handler): at most 1.2x the same
//    four statements prepared and run through the raw client API in one transaction, both sides
//    in alternating runs within one benchmark (see BM_ScriptCierreIntercalado); and the services
//    copy of that database, reported.
// Each run works in a transaction it rolls back, so every run starts from the same data. Every
// floor is the raw client API (bench/ClienteCrudo.h): statements prepared once, parameters written
// by position as plain values. The raw import baseline writes what the import writes: the stock
// rows, the bar codes and one price update per article.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "core/TLocalConfig.h"
#include "core/UtilIdentificadores.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TServicioAltaCB.h"
#include "masters/stock/TServicioImportacionEAN.h"
#include "masters/stock/TServicioRegularizacion.h"
#include "platform/db/Connection.h"
#include "platform/db/CopiaServicio.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const int kArticulosEAN = bench::filas(5000);   // x 2 colours x 5 sizes = 50,000 lines
const int kFilasCuenta = bench::filas(5000);
const int kEscaneos = bench::filas(10000);
const int kArticulosCierre = bench::filas(10000);   // x 10 colours = 100,000 stock rows
const QString kTallas = QStringLiteral("ABCDE");

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;
QString g_ruta, g_catalogo;

Connection &db() { return g_dmdb->Ejercicio(); }

// A floor's statements, prepared before its first run in a transaction of their own (as the
// program's statement cache keeps its statements from one run to the next); each run sets them in
// its own transaction.
class Preparadas
{
public:
    explicit Preparadas(std::initializer_list<const char *> sql)
    {
        crudo::Transaccion prep(db());
        for (const char *s : sql)
            m_s.push_back(std::make_unique<crudo::Sentencia>(prep, s));
        prep.commit();
    }
    crudo::Sentencia &operator[](size_t i) { return *m_s.at(i); }
    void en(crudo::Transaccion &tx)
    {
        for (auto &s : m_s)
            s->en(tx);
    }

private:
    std::vector<std::unique_ptr<crudo::Sentencia>> m_s;
};

QString ean(int n) { return QStringLiteral("84%1").arg(n, 11, 10, QLatin1Char('0')); }
// The catalogue's codes carry their check digit: the import refuses a code without it.
QString eanCatalogo(int n)
{
    const QString base = QStringLiteral("85%1").arg(n, 10, 10, QLatin1Char('0'));
    return base + DigitoControlEAN13(base);
}

// The catalogue's bar codes as bytes, in the order of its lines: the program reads them from the
// file, the floor from here.
const std::vector<std::string> &codigosCatalogo()
{
    static const std::vector<std::string> codigos = [] {
        std::vector<std::string> v;
        v.reserve(size_t(kArticulosEAN) * 10);
        for (int n = 1; n <= kArticulosEAN * 10; ++n)
            v.push_back(eanCatalogo(n).toStdString());
        return v;
    }();
    return codigos;
}

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_ruta = g_dir->filePath(QStringLiteral("herr.fdb"));
    bench::creaEjercicio(g_ruta);
    g_config = bench::configEn(*g_dir);
    TLocalConfig::SetGlobal(g_config.get());
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), g_ruta);

    Connection &c = db();
    Transaction tx(c);
    tx.start();
    auto prepara = [&](const QString &s) {
        auto st = std::make_unique<Statement>(c, &tx);
        st->prepare(s, false);
        return st;
    };
    auto ejecuta = [](Statement &st, const QVariantList &p) {
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
    };
    c.executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL')"));
    c.executeSql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (26, 'INVIERNO')"));
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DA, DB, DC, DD, DE) VALUES ('T5', '1', '2', '3', '4', '5')"));
    auto color = prepara(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"));
    for (int i = 1; i <= 10; ++i)
        ejecuta(*color, {i, QStringLiteral("COLOR %1").arg(i)});
    auto art = prepara(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_PROVEEDOR1, C_ACABADO, C_IVA, "
                                      "PRECIOCOMPRA, TARIFA1) VALUES (?, ?, 'T5', 7, 26, 1, 10, 20)"));
    auto stock = prepara(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES (?, ?, ?, 3, 2)"));
    c.executeSql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')"));
    auto cb = prepara(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES (?, ?, 'A', ?, 0)"));
    // The catalogue's articles (no stock rows: the import adds them) and the closing's.
    for (int i = 1; i <= kArticulosEAN; ++i)
        ejecuta(*art, {QStringLiteral("E%1").arg(i), QStringLiteral("ARTICULO EAN %1").arg(i)});
    for (int i = 1; i <= kArticulosCierre; ++i) {
        const QString a = QStringLiteral("C%1").arg(i);
        ejecuta(*art, {a, QStringLiteral("ARTICULO %1").arg(i)});
        for (int col = 1; col <= 10; ++col)
            ejecuta(*stock, {a, 1, col});
        // The count: 5,000 rows of warehouse 2, each with a bar code.
        if (i <= kFilasCuenta) {
            ejecuta(*stock, {a, 2, 1});
            ejecuta(*cb, {ean(i), a, 1});
        }
    }
    tx.commit();
    // The catalogue file: every article in two colours and five sizes.
    g_catalogo = g_dir->filePath(QStringLiteral("catalogo.csv"));
    QFile f(g_catalogo);
    f.open(QIODevice::WriteOnly);
    QByteArray t;
    int n = 0;
    for (int i = 1; i <= kArticulosEAN; ++i)
        for (int col = 1; col <= 2; ++col)
            for (int s = 1; s <= 5; ++s)
                t += QStringLiteral("REF%1;ARTICULO EAN %1;COLOR %2;%3;%4;10,5;20;35;P%1;0;0;0\r\n")
                         .arg(i)
                         .arg(col)
                         .arg(s)
                         .arg(eanCatalogo(++n))
                         .toLatin1();
    f.write(t);
    codigosCatalogo();   // made once here, outside every measure
}

// The program's import of the catalogue: read, matched, and its stock rows, prices and bar codes
// written in the default transaction, rolled back. False when not every bar code was written.
bool importacionPrograma()
{
    db().defaultTransaction().start();
    TServicioImportacionEAN s(db());
    s.p = {7, 26, 0, QStringLiteral("V26"), true, false};
    MemDataSet cds;
    s.Importar(g_catalogo, cds);
    MemDataSet ok;
    ok.cloneCursor(&cds, true);
    ok.setFilter(QStringLiteral("(TALLA_OK=1)"));
    ok.setFiltered(true);
    const bool todos = s.AsignarCB(ok) == kArticulosEAN * 10;
    db().defaultTransaction().rollback();
    return todos;
}

// The statements of the raw import: the stock row, the prices, the bar code.
std::unique_ptr<Preparadas> sentenciasImportacion()
{
    return std::make_unique<Preparadas>(std::initializer_list<const char *>{
        "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_COLOR, C_ALMACEN, C_TEMPORADA, C_TEMPORADABASE) VALUES (?, ?, 1, 26, 26)",
        "UPDATE TARTICULO SET PRECIOCOMPRA = ?, TARIFA1 = ? WHERE CODIGO = ?",
        "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, "
        "ANULADO) VALUES (?, ?, ?, ?, ?, ?, 0)"});
}

// The rows the import writes, sent through the raw client API in one read-committed transaction,
// rolled back: each article's prices updated once (the catalogue's differ from the articles'), then
// for each of its two colours the stock row and the five bar codes. The three statements prepared
// once for every run, their parameters written by position as plain values.
void importacionCruda(Preparadas &p)
{
    const std::vector<std::string> &codigos = codigosCatalogo();
    crudo::Transaccion tx(db());
    p.en(tx);
    crudo::Sentencia &stock = p[0], &precio = p[1], &cb = p[2];
    char articulo[16], referencia[16];
    size_t n = 0;
    for (int i = 1; i <= kArticulosEAN; ++i) {
        const std::string_view a(articulo, size_t(std::snprintf(articulo, sizeof articulo, "E%d", i)));
        const std::string_view ref(referencia, size_t(std::snprintf(referencia, sizeof referencia, "P%d", i)));
        precio.real(0, 10.5);
        precio.real(1, 20.0);
        precio.texto(2, a);
        precio.ejecuta();
        for (int col = 1; col <= 2; ++col) {
            stock.texto(0, a);
            stock.entero(1, col);
            stock.ejecuta();
            for (int s = 1; s <= 5; ++s) {
                const char talla = char('A' + s - 1), descripcion = char('0' + s);
                cb.texto(0, codigos.at(n++));
                cb.texto(1, a);
                cb.texto(2, std::string_view(&talla, 1));
                cb.entero(3, col);
                cb.texto(4, std::string_view(&descripcion, 1));
                cb.texto(5, ref);
                cb.ejecuta();
            }
        }
    }
    tx.rollback();
}

void BM_ImportacionEAN(benchmark::State &state)
{
    for (auto _ : state) {
        if (!importacionPrograma())
            state.SkipWithError("not every bar code was written");
    }
    state.SetItemsProcessed(state.iterations() * kArticulosEAN * 10);
}

void BM_ImportacionEANInsercionesCrudas(benchmark::State &state)
{
    try {
        const auto p = sentenciasImportacion();
        for (auto _ : state)
            importacionCruda(*p);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kArticulosEAN * 10);
}

// Both sides in alternating runs within one benchmark (bench::Intercalado): two medians taken one
// after the other, seconds apart, met different spells of the shared disk. Counters programa_ms,
// suelo_ms and ratio, the median of the runs' ratios.
void BM_ImportacionEANIntercalada(benchmark::State &state)
{
    bench::Intercalado medida;
    try {
        const auto p = sentenciasImportacion();
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) {
                if (!esPrograma)
                    importacionCruda(*p);
                else if (!importacionPrograma())
                    throw std::runtime_error("not every bar code was written");
            });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
    state.SetItemsProcessed(state.iterations() * kArticulosEAN * 10);
}

// The codes scanned, in the order both sides scan them: every row of the count, out of order.
const QStringList &codigosEscaneados()
{
    static const QStringList codigos = [] {
        QStringList l;
        for (int i = 0; i < kEscaneos; ++i)
            l << ean(1 + (i * 7919) % kFilasCuenta);
        return l;
    }();
    return codigos;
}

// The program's scans into the count grid (loaded beforehand, untimed): each code looked up, its
// grid row found, edited and posted.
void escaneosPrograma(MemDataSet &grid)
{
    TServicioAltaCB alta(*g_dm);
    alta.tabladatos = &grid;
    alta.TipoTabla = TFrAltaCB::esRegularizaciones;
    alta.c_proveedorTabla = 7;
    alta.c_temporadaTabla = 26;
    alta.c_almacen = 2;
    for (const QString &codigo : codigosEscaneados()) {
        double cantidad = 1;
        alta.Escanear(codigo, cantidad);
    }
}

void BM_EscaneosCuenta(benchmark::State &state)
{
    TServicioRegularizacion r(*g_dm);
    MemDataSet grid;
    for (auto _ : state) {
        state.PauseTiming();
        r.Cargar(grid, 2, 7, 26);   // the 5,000 rows of warehouse 2
        if (state.range(0) == 1)
            grid.setIndexFieldNames(QString());   // scanning into an unordered grid
        state.ResumeTiming();
        escaneosPrograma(grid);
    }
    state.SetItemsProcessed(state.iterations() * kEscaneos);
}

// The floor of the scans: the raw client API sending the scan's own lookup (the same statement and
// parameter) in one read-only read-committed transaction, as the program's reads share one, and
// reading its row: every column the scan uses decoded into plain values (texts as bytes, numbers,
// dates), the cursor closed after the one row a primary key gives. What the program does besides
// (the grid's row found, edited and posted) is what the pair measures. False when a code was not
// found.
bool escaneosCrudos(const QList<QByteArray> &codigos)
{
    crudo::Transaccion tx(db(), Transaction::Isolation::ReadOnly);
    crudo::Sentencia st(tx, "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.TARIFA1, B.TARIFA2, B.TARIFA3, "
                            "B.TARIFA4, B.TARIFA5, B.TARIFA6, B.TARIFA7, B.TARIFA8, B.TARIFA9, B.TARIFA10, B.PRECIOCOMPRA, "
                            "B.PVP, B.FECHAINIREBAJAS, B.FECHAFINREBAJAS, B.DESCUENTOREBAJAS, B.C_IVA, A.ANULADO, "
                            "B.C_PROVEEDOR1, B.C_ACABADO, B.PEDIRPRECIO, B.PEDIRCANTIDAD "
                            "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?");
    for (const QByteArray &codigo : codigos) {
        st.texto(0, std::string_view(codigo.constData(), size_t(codigo.size())));
        st.abre();
        if (!st.siguiente())
            return false;
        st.leeFila();
        st.cierra();
    }
    benchmark::DoNotOptimize(st.suma());
    return true;
}

QList<QByteArray> codigosEnBytes()
{
    QList<QByteArray> codigos;
    for (const QString &c : codigosEscaneados())
        codigos << c.toLatin1();
    return codigos;
}

void BM_EscaneosConsultasCrudas(benchmark::State &state)
{
    const QList<QByteArray> codigos = codigosEnBytes();
    for (auto _ : state) {
        if (!escaneosCrudos(codigos)) {
            state.SkipWithError("a code was not found");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEscaneos);
}

// Both sides in alternating runs within one benchmark (bench::Intercalado), the grid loaded again
// before each program run, untimed: two medians taken one after the other met different spells of
// the shared machine. Counters programa_ms, suelo_ms and ratio, the median of the runs' ratios.
void BM_EscaneosCuentaIntercalado(benchmark::State &state)
{
    const QList<QByteArray> codigos = codigosEnBytes();
    TServicioRegularizacion r(*g_dm);
    MemDataSet grid;
    bench::Intercalado medida;
    try {
        for (auto _ : state)
            medida.par(
                state,
                [&](bool esPrograma) {
                    if (esPrograma)
                        escaneosPrograma(grid);
                    else if (!escaneosCrudos(codigos))
                        throw std::runtime_error("a code was not found");
                },
                1, {},
                [&](bool esPrograma) {
                    if (esPrograma)
                        r.Cargar(grid, 2, 7, 26);
                });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
    state.SetItemsProcessed(state.iterations() * kEscaneos);
}

// The count's 5,000 rows of warehouse 2 loaded into the grid, each marked to be regularised with a
// count of 4 in size A, the grid filtered to the marked rows as the window leaves it; the rows
// marked.
int gridMarcado(TServicioRegularizacion &r, MemDataSet &grid)
{
    r.Cargar(grid, 2, 7, 26);
    int marcadas = 0;
    for (grid.first(); !grid.eof() && marcadas < kFilasCuenta; grid.next(), ++marcadas) {
        grid.edit();
        grid[QStringLiteral("INVENTARIAR")].setAsInteger(1);
        grid[QStringLiteral("TAR")].setAsFloat(4);
        grid.post();
    }
    grid.onFilterRecord = [](DataSet &d, bool &a) { a = d[QStringLiteral("INVENTARIAR")].asInteger() > 0; };
    grid.setFiltered(true);
    return marcadas;
}

// The program's regularisation of the marked grid in a read-committed no-wait transaction, rolled
// back: for each row the next code from PC_REGULARIZACIONSIGUIENTE, the stock row read with a
// lock, and the adjustment inserted. False when a row was not written.
bool regularizacionPrograma(TServicioRegularizacion &r, MemDataSet &grid, int marcadas)
{
    Transaction tx(db(), Transaction::Isolation::ReadCommittedNoWait);
    const TServicioRegularizacion::Resultado res = r.Regularizar(grid, tx, 2, QDateTime::currentDateTime());
    tx.rollback();
    return res.escritas == marcadas && res.errores.isEmpty();
}

// The statements of the raw regularisation: the code's procedure and the adjustment's insert.
std::unique_ptr<Preparadas> sentenciasRegularizacion()
{
    return std::make_unique<Preparadas>(std::initializer_list<const char *>{
        "EXECUTE PROCEDURE PC_REGULARIZACIONSIGUIENTE",
        "INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, FECHA, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) "
        "VALUES (?, ?, 2, ?, ?, 1, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0)"});
}

// The floor of the regularisation: the raw client API in one read-committed transaction, rolled
// back, the procedure and the insert prepared once for every run; for each of the 5,000 rows the
// procedure run, its code read from its output, and the adjustment inserted with that code, the
// article, the colour and the moment bound by position as plain values. It reads no stock row:
// what the program does besides (the lock and read of each stock row, the grid walked) is in its
// ratio.
void regularizacionCruda(Preparadas &p)
{
    crudo::Transaccion tx(db());
    p.en(tx);
    crudo::Sentencia &codigo = p[0], &alta = p[1];
    const QDateTime ahora = QDateTime::currentDateTime();
    char articulo[16];
    for (int i = 1; i <= kFilasCuenta; ++i) {
        codigo.ejecuta();
        alta.entero(0, codigo.entero(0));
        alta.texto(1, std::string_view(articulo, size_t(std::snprintf(articulo, sizeof articulo, "C%d", i))));
        alta.entero(2, 1);
        alta.momento(3, ahora);
        alta.ejecuta();
    }
    tx.rollback();
}

void BM_Regularizar(benchmark::State &state)
{
    TServicioRegularizacion r(*g_dm);
    MemDataSet grid;
    const int marcadas = gridMarcado(r, grid);
    for (auto _ : state) {
        if (!regularizacionPrograma(r, grid, marcadas)) {
            state.SkipWithError("not every row was regularised");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * marcadas);
}

void BM_RegularizarInsercionesCrudas(benchmark::State &state)
{
    try {
        const auto p = sentenciasRegularizacion();
        for (auto _ : state)
            regularizacionCruda(*p);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kFilasCuenta);
}

// Both sides in alternating runs within one benchmark (bench::Intercalado): the separate medians
// met different spells of the shared machine (a program of 526 ms against a floor of 639, then 756
// against 636). Counters programa_ms, suelo_ms and ratio, the median of the runs' ratios.
void BM_RegularizarIntercalado(benchmark::State &state)
{
    TServicioRegularizacion r(*g_dm);
    MemDataSet grid;
    const int marcadas = gridMarcado(r, grid);
    bench::Intercalado medida;
    try {
        const auto p = sentenciasRegularizacion();
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) {
                if (!esPrograma)
                    regularizacionCruda(*p);
                else if (!regularizacionPrograma(r, grid, marcadas))
                    throw std::runtime_error("not every row was regularised");
            });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
    state.SetItemsProcessed(state.iterations() * marcadas);
}

const QStringList kCierre = {
    QStringLiteral("UPDATE TARTICULOALMACEN SET STOCKINICIAL = STOCKACTUAL"),
    QStringLiteral("UPDATE TARTICULOALMACEN SET TAR = TA, TBR = TB, TCR = TC, TDR = TD, TER = TE"),
    QStringLiteral("DELETE FROM TREGULARIZACION"),
    QStringLiteral("UPDATE TARTICULO SET SELECCION = 0"),
};

// A rolled-back closing leaves 100,000 versions per table behind; they are swept outside the measure
// in a transaction started for it, so each run of either side starts on the same clean tables. The
// first run sweeps first too: the import and the regularisation before it roll back their own rows.
void barreCierre()
{
    for (const char *t : {"TARTICULOALMACEN", "TREGULARIZACION", "TARTICULO"})
        bench::recogeVersiones(db(), t);
}

// The closing pair measured side by side. Each run of either side leaves the tables in a state the
// next run pays for (the versions of the rolled-back closing are swept, yet on both sides a run
// after the first costs about a third more CPU, and under callgrind whichever side ran second in
// the process cost 38 % more instructions), so two medians taken one side after the other compare
// different states of the tables as much as the two sides. Here each iteration runs the program's
// closing and the floor's back to back, which of them first alternating, each on swept tables; a
// repetition reports the medians over its iterations of each side's wall and CPU time
// (programa_ms, suelo_ms, programa_cpu_ms, suelo_cpu_ms) and of the ratio of each program run to
// the floor run beside it (ratio). The benchmark's own time is the program's.
//  - the program: the script (a comment and the four statements) through ScriptRunner, in a
//    read-committed transaction it starts, with an error handler that continues; split, each
//    statement prepared (from the connection's statement cache after the first run), run and
//    closed; rolled back;
//  - the floor: the same four statements, prepared once before the runs, executed through the raw
//    client API in one read-committed transaction, rolled back.
void BM_ScriptCierreIntercalado(benchmark::State &state)
{
    const QString script = QStringLiteral("/* cierre */\n") + kCierre.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
    std::vector<std::unique_ptr<crudo::Sentencia>> sentencias;
    try {
        crudo::Transaccion prep(db());
        for (const QString &s : kCierre)
            sentencias.push_back(std::make_unique<crudo::Sentencia>(prep, s.toUtf8().constData()));
        prep.commit();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    auto programa = [&] {
        Transaction tx(db());
        ScriptRunner runner(db(), &tx);
        runner.setErrorHandler([](const QString &, int, const DbError &) { return ScriptRunner::ErrorAction::Continue; });
        runner.run(script);
        tx.rollback();
        if (runner.errorCount() != 0 || runner.executedCount() != int(kCierre.size()))
            throw std::runtime_error("the closing script did not run every statement");
    };
    auto suelo = [&] {
        crudo::Transaccion tx(db());
        for (auto &st : sentencias) {
            st->en(tx);
            st->ejecuta();
        }
        tx.rollback();
    };
    barreCierre();
    bench::Intercalado medida;   // an even count of iterations: each side first as often
    try {
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? programa() : suelo(); }, 1, [] { barreCierre(); });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
    state.SetItemsProcessed(state.iterations() * kArticulosCierre * 10);
}

void BM_CopiaServicio(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        const QString destino = g_dir->filePath(QStringLiteral("copia%1.fdb").arg(++n));
        CopiaServicio::copiar(g_ruta, destino, QStringLiteral("SYSDBA"), QString());
        state.PauseTiming();
        QFile::remove(destino);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ImportacionEAN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportacionEANInsercionesCrudas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportacionEANIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(6));
BENCHMARK(BM_EscaneosCuenta)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscaneosConsultasCrudas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscaneosCuentaIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));
BENCHMARK(BM_Regularizar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegularizarInsercionesCrudas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegularizarIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_ScriptCierreIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(2));
BENCHMARK(BM_CopiaServicio)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(2));

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        TLocalConfig::SetGlobal(nullptr);
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
