// Importing a 100,000-line CSV (code, text, amount with decimal comma, date) into an empty table of
// an embedded database, in one transaction, committed. Goal: at most 1.5x the floor.
//  - The program: TLectorImportacion reads the file in chunks, decodes it and splits it into cells;
//    TImportadorTabla maps the columns by the title line, converts each cell to its column's type
//    (whole number, text checked against its length, amount with decimal comma, dd/mm/yyyy date
//    at midnight), refuses a row with a malformed value or the wrong number of cells, reports
//    progress every 500 rows, and inserts through one prepared statement under a savepoint.
//  - The floor, a hand-written importer on the raw client API: the same file read in chunks of
//    the same size (fread), split at ';' and line ends with the same quoting rules (a quoted cell,
//    doubled quotes inside it, CR, LF or CRLF), blank lines and the title line skipped; each row
//    checked for its four cells, the code and the amount parsed (std::from_chars, decimal comma),
//    the date parsed and checked for its calendar, a malformed value refusing the row; the text
//    passed as the file's bytes (not decoded; the engine refuses one too long); inserted
//    through one prepared crudo::Sentencia in one crudo::Transaccion, without asking the count of
//    rows each insert touched (the program does not ask it either).
// Both sides are checked once, before any timing, to leave the same rows. They are judged in
// alternating batches within one benchmark (BM_ImportacionCsvIntercalada), each batch importing
// into a fresh empty table made before it and dropped after it, untimed; each side also runs
// alone.
// A second figure: the peak memory of reading a 100 MB CSV row by row, which should not grow with
// the file.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "forms/admin/TImportadorTabla.h"
#include "forms/admin/TLectorImportacion.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const int kLineas = bench::filas(100000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;
QString g_csv;
int g_tabla = 0;

void preparar()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString file = g_dir->filePath(QStringLiteral("importacion.fdb"));
    Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
    g_db = std::make_unique<Connection>(file, QStringLiteral("SYSDBA"), QString());
    g_db->connect();
    g_csv = g_dir->filePath(QStringLiteral("datos.csv"));
    QFile f(g_csv);
    f.open(QIODevice::WriteOnly);
    QByteArray b = "CODIGO;DESCRIPCION;IMPORTE;FECHA\n";
    for (int i = 1; i <= kLineas; ++i)
        b += QStringLiteral("%1;ZAPATILLA DEPORTIVA TALLA %2;%3,%4;%5/%6/2024\n")
                 .arg(i)
                 .arg(36 + i % 10)
                 .arg(i % 500)
                 .arg(i % 100, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                 .toUtf8();
    f.write(b);
}

// A fresh table for each run, so every run inserts into an empty table.
QString tablaNueva()
{
    const QString t = QStringLiteral("TIMPORT%1").arg(++g_tabla);
    g_db->executeSql(QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(120), "
                                    "IMPORTE DOUBLE PRECISION, FECHA TIMESTAMP)").arg(t));
    return t;
}

// Drops a table of a finished run, untimed: the database keeps the size of one import instead of
// growing by 100,000 rows a run, so later runs meet the same file as earlier ones.
void sueltaTabla(const QString &t)
{
    g_db->executeSql(QStringLiteral("DROP TABLE %1").arg(t));
}

// The program's import of the CSV into table t, as the import window runs it (with a progress
// callback besides); the rows written.
int importaPrograma(const QString &t)
{
    Transaction tx(*g_db);
    TLectorImportacion lector(g_csv, {});
    TFilaImportacion titulos;
    lector.Siguiente(titulos);
    TImportadorTabla imp(*g_db, tx, t);
    imp.MapeoPorTitulos(titulos.toList());
    imp.setComaDecimal(true);
    imp.setColumnasEsperadas(4);
    int hechas = 0;
    const auto r = imp.Importar(lector, 2, TImportadorTabla::Modo::Anadir, [&](int h, int) {
        hechas = h;
        return true;
    });
    tx.commit();
    benchmark::DoNotOptimize(hechas);
    return r.anadidos;
}

// The hand-written importer's reading: the file in chunks, one row of cells at a time.
class LectorCrudo
{
public:
    explicit LectorCrudo(const char *ruta) : m_f(std::fopen(ruta, "rb")), m_buf(256 * 1024)
    {
        if (!m_f)
            throw std::runtime_error("cannot open the CSV file");
    }
    ~LectorCrudo() { std::fclose(m_f); }
    LectorCrudo(const LectorCrudo &) = delete;
    LectorCrudo &operator=(const LectorCrudo &) = delete;

    // The next row that is not blank, its cells in `celdas` (their count in `n`); false at the end.
    bool siguiente(std::vector<std::string> &celdas, size_t &n)
    {
        n = 0;
        abre(celdas, n);
        for (;;) {
            if (m_pos == m_len) {
                m_len = std::fread(m_buf.data(), 1, m_buf.size(), m_f);
                m_pos = 0;
                if (m_len == 0) {
                    if (std::ferror(m_f))
                        throw std::runtime_error("cannot read the CSV file");
                    if (m_comillas && !m_comillaPendiente)
                        throw std::runtime_error("a quoted cell is not closed");
                    m_comillas = m_comillaPendiente = false;
                    if (n == 1 && celdas[0].empty())
                        return false;
                    return true;
                }
                if (m_primero && m_len >= 3 && std::memcmp(m_buf.data(), "\xEF\xBB\xBF", 3) == 0)
                    m_pos = 3;
                m_primero = false;
            }
            const char c = m_buf[m_pos++];
            if (m_crPendiente) {
                m_crPendiente = false;
                if (c == '\n')
                    continue;
            }
            if (m_comillaPendiente) {
                m_comillaPendiente = false;
                if (c == '"') {
                    celdas[n - 1] += '"';
                    continue;
                }
                m_comillas = false;
            }
            std::string &campo = celdas[n - 1];
            if (m_comillas) {
                if (c == '"')
                    m_comillaPendiente = true;
                else
                    campo += c;
            } else if (c == '"' && campo.empty() && !m_conComillas) {
                m_comillas = m_conComillas = true;
            } else if (c == ';') {
                abre(celdas, n);
            } else if (c == '\r' || c == '\n') {
                m_crPendiente = c == '\r';
                if (!(n == 1 && campo.empty()))
                    return true;
                n = 0;
                abre(celdas, n);
            } else {
                campo += c;
            }
        }
    }

private:
    // A new empty cell at the end of the row.
    void abre(std::vector<std::string> &celdas, size_t &n)
    {
        if (celdas.size() == n)
            celdas.emplace_back();
        celdas[n++].clear();
        m_conComillas = false;
    }

    std::FILE *m_f;
    std::vector<char> m_buf;
    size_t m_pos = 0, m_len = 0;
    bool m_primero = true, m_comillas = false, m_conComillas = false, m_comillaPendiente = false, m_crPendiente = false;
};

std::string_view sinBlancos(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool digitos(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number that fits the INTEGER column.
bool codigoCrudo(std::string_view s, long long &v)
{
    s = sinBlancos(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= INT32_MIN && v <= INT32_MAX;
}

// An amount with a decimal comma ("123,45").
bool importeCrudo(std::string_view s, double &v)
{
    s = sinBlancos(s);
    char c[64];
    if (s.empty() || s.size() >= sizeof c)
        return false;
    std::string_view cifras = s.front() == '-' || s.front() == '+' ? s.substr(1) : s;
    const size_t coma = cifras.find(',');
    if (!digitos(cifras.substr(0, coma)) || (coma != std::string_view::npos && !digitos(cifras.substr(coma + 1))))
        return false;
    std::memcpy(c, s.data(), s.size());
    if (coma != std::string_view::npos)
        c[s.size() - cifras.size() + coma] = '.';
    const char *ini = c[0] == '+' ? c + 1 : c;
    const auto r = std::from_chars(ini, c + s.size(), v);
    return r.ec == std::errc() && r.ptr == c + s.size() && std::isfinite(v);
}

// A dd/mm/yyyy date of the calendar.
bool fechaCruda(std::string_view s, unsigned &anio, unsigned &mes, unsigned &dia)
{
    s = sinBlancos(s);
    const size_t b1 = s.find('/'), b2 = b1 == std::string_view::npos ? b1 : s.find('/', b1 + 1);
    if (b2 == std::string_view::npos)
        return false;
    const std::string_view d = s.substr(0, b1), m = s.substr(b1 + 1, b2 - b1 - 1), a = s.substr(b2 + 1);
    if (!digitos(d) || d.size() > 2 || !digitos(m) || m.size() > 2 || !digitos(a) || a.size() != 4)
        return false;
    std::from_chars(d.data(), d.data() + d.size(), dia);
    std::from_chars(m.data(), m.data() + m.size(), mes);
    std::from_chars(a.data(), a.data() + a.size(), anio);
    static constexpr unsigned kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (anio == 0 || mes < 1 || mes > 12 || dia < 1)
        return false;
    const bool bisiesto = (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0;
    return dia <= kDias[mes - 1] + (mes == 2 && bisiesto ? 1 : 0);
}

// The floor: the same file imported into table t by hand on the raw client API; the rows written.
int importaCrudo(const QString &t)
{
    crudo::Transaccion tx(*g_db);
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (CODIGO, DESCRIPCION, IMPORTE, FECHA) VALUES (?, ?, ?, ?)").arg(t).toUtf8();
    crudo::Sentencia ins(tx, sql.constData());
    LectorCrudo lector(QFile::encodeName(g_csv).constData());
    std::vector<std::string> celdas;
    size_t n = 0;
    int anadidas = 0;
    lector.siguiente(celdas, n);   // the titles
    while (lector.siguiente(celdas, n)) {
        long long codigo = 0;
        double importe = 0;
        unsigned anio = 0, mes = 0, dia = 0;
        if (n != 4 || !codigoCrudo(celdas[0], codigo) || !importeCrudo(celdas[2], importe)
            || !fechaCruda(celdas[3], anio, mes, dia))
            continue;   // refused
        ins.entero(0, codigo);
        ins.texto(1, celdas[1]);
        ins.real(2, importe);
        ins.fecha(3, anio, mes, dia);
        try {
            ins.ejecuta();
            ++anadidas;
        } catch (const std::runtime_error &) {
            // refused by the engine (a duplicate code, a text too long): the row alone
        }
    }
    tx.commit();
    return anadidas;
}

// One whole number read by a query of the benchmark's own.
long long unNumero(const QString &sql)
{
    crudo::Transaccion tx(*g_db);
    const QByteArray texto = sql.toUtf8();
    crudo::Sentencia q(tx, texto.constData());
    q.abre();
    const long long v = q.siguiente() ? q.entero(0) : -1;
    q.cierra();
    tx.commit();
    return v;
}

// Empty when both sides, run once into fresh tables, leave the same rows (every column equal, row
// for row, and every line of the file written); otherwise what differs. Checked once per run.
const std::string &diferenciaEntreLados()
{
    static const std::string diferencia = [] {
        const QString a = tablaNueva(), b = tablaNueva();
        const int pa = importaPrograma(a), pb = importaCrudo(b);
        const long long na = unNumero(QStringLiteral("SELECT COUNT(*) FROM %1").arg(a));
        const long long nb = unNumero(QStringLiteral("SELECT COUNT(*) FROM %1").arg(b));
        const long long iguales = unNumero(QStringLiteral("SELECT COUNT(*) FROM %1 a JOIN %2 b ON a.CODIGO = b.CODIGO "
                                                          "AND a.DESCRIPCION = b.DESCRIPCION AND a.IMPORTE = b.IMPORTE "
                                                          "AND a.FECHA = b.FECHA").arg(a, b));
        sueltaTabla(a);
        sueltaTabla(b);
        if (pa != kLineas || pb != kLineas || na != kLineas || nb != kLineas || iguales != kLineas)
            return "the sides differ: program " + std::to_string(pa) + " written, " + std::to_string(na)
                   + " rows; floor " + std::to_string(pb) + " written, " + std::to_string(nb) + " rows; "
                   + std::to_string(iguales) + " equal rows of " + std::to_string(kLineas);
        return std::string();
    }();
    return diferencia;
}

void BM_ImportacionCsvCruda(benchmark::State &state)
{
    if (!diferenciaEntreLados().empty()) {
        state.SkipWithError(diferenciaEntreLados().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString t = tablaNueva();
        state.ResumeTiming();
        const int escritas = importaCrudo(t);
        state.PauseTiming();
        sueltaTabla(t);
        state.ResumeTiming();
        if (escritas != kLineas)
            state.SkipWithError("rows refused");
    }
    state.SetItemsProcessed(state.iterations() * kLineas);
}

void BM_ImportacionCsv(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString t = tablaNueva();
        state.ResumeTiming();
        const int escritas = importaPrograma(t);
        state.PauseTiming();
        sueltaTabla(t);
        state.ResumeTiming();
        if (escritas != kLineas)
            state.SkipWithError("rows refused");
    }
    state.SetItemsProcessed(state.iterations() * kLineas);
}

// Both sides in alternating batches (bench::Intercalado), each into a fresh empty table made
// before it and dropped after it, untimed: two medians taken one after the other met different spells of the shared
// disk. Counters programa_ms, suelo_ms, their CPU twins and ratio, the median of the batches'.
void BM_ImportacionCsvIntercalada(benchmark::State &state)
{
    if (!diferenciaEntreLados().empty()) {
        state.SkipWithError(diferenciaEntreLados().c_str());
        return;
    }
    bench::Intercalado medida;
    QString tabla;
    try {
        for (auto _ : state)
            medida.par(
                state,
                [&](bool esPrograma) {
                    if ((esPrograma ? importaPrograma(tabla) : importaCrudo(tabla)) != kLineas)
                        throw std::runtime_error("rows refused");
                },
                1, [&] { sueltaTabla(tabla); }, [&](bool) { tabla = tablaNueva(); });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
    state.SetItemsProcessed(state.iterations() * kLineas);
}

// Peak resident memory of the process in kB (VmHWM), after resetting it when `reinicia`.
qint64 picoKb(bool reinicia)
{
    if (reinicia) {
        QFile c(QStringLiteral("/proc/self/clear_refs"));
        if (c.open(QIODevice::WriteOnly))
            c.write("5");
    }
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void BM_LecturaCsvGrande(benchmark::State &state)
{
    const QString grande = g_dir->filePath(QStringLiteral("grande.csv"));
    {
        QFile f(grande);
        f.open(QIODevice::WriteOnly);
        // Two cells a line, so that 100 MB stay within the cell bound.
        const QByteArray linea = "123456 ZAPATILLA DEPORTIVA TALLA 42;\"con \"\"comillas\"\" 12,50 05/03/2024\"\n";
        const QByteArray bloque = linea.repeated(1024 * 1024 / linea.size());
        while (f.size() < 100LL * 1024 * 1024)
            f.write(bloque);
    }
    qint64 filas = 0, crecimiento = 0;
    for (auto _ : state) {
        const qint64 antes = picoKb(true);
        TLectorImportacion lector(grande, {});
        TFilaImportacion fila;
        while (lector.Siguiente(fila))
            benchmark::DoNotOptimize(fila.value(1));
        filas = lector.Filas();
        crecimiento = std::max(crecimiento, picoKb(false) - antes);
    }
    state.counters["filas"] = double(filas);
    state.counters["pico_MB"] = double(crecimiento) / 1024.0;
    QFile::remove(grande);
}

// Peak memory of a whole import of a 1,000,000-line CSV (about 35 MB) into a table, as the import
// window runs it (the file checked first, then imported in one transaction): it should stay near
// the file's size, not grow with the rows, also when every row is refused (argument 1).
void BM_ImportacionCsvGrande(benchmark::State &state)
{
    const QString grande = g_dir->filePath(QStringLiteral("millon.csv"));
    {
        QFile f(grande);
        f.open(QIODevice::WriteOnly);
        f.write("CODIGO;DESCRIPCION;IMPORTE;FECHA\n");
        QByteArray b;
        for (int i = 1; i <= bench::filas(1000000); ++i) {
            b += QByteArray::number(i) + ";ZAPATILLA " + QByteArray::number(i % 97) + ";12,50;05/03/2024\n";
            if (b.size() > (1 << 20)) {
                f.write(b);
                b.clear();
            }
        }
        f.write(b);
        state.counters["fichero_MB"] = double(f.size()) / (1024.0 * 1024.0);
    }
    qint64 crecimiento = 0, anadidos = 0, rechazosListados = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString t = tablaNueva();
        // Second case: a table whose text column holds 5 characters, so every row is refused.
        if (state.range(0) == 1) {
            t = QStringLiteral("TRECHAZA%1").arg(++g_tabla);
            g_db->executeSql(QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(5), "
                                            "IMPORTE DOUBLE PRECISION, FECHA TIMESTAMP)").arg(t));
        }
        state.ResumeTiming();
        const qint64 antes = picoKb(true);
        TLectorImportacion::Comprueba(grande, {});
        Transaction tx(*g_db);
        TLectorImportacion lector(grande, {});
        TFilaImportacion titulos;
        lector.Siguiente(titulos);
        TImportadorTabla imp(*g_db, tx, t);
        imp.MapeoPorTitulos(titulos.toList());
        imp.setComaDecimal(true);
        const auto r = imp.Importar(lector, 2, TImportadorTabla::Modo::Anadir);
        tx.commit();
        anadidos = r.anadidos;
        rechazosListados = r.errores.size();
        crecimiento = std::max(crecimiento, picoKb(false) - antes);
    }
    state.counters["filas"] = double(anadidos);
    state.counters["rechazos_listados"] = double(rechazosListados);
    state.counters["pico_MB"] = double(crecimiento) / 1024.0;
    QFile::remove(grande);
}

BENCHMARK(BM_ImportacionCsvCruda)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));
BENCHMARK(BM_ImportacionCsv)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));
BENCHMARK(BM_ImportacionCsvIntercalada)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::veces(8));
BENCHMARK(BM_LecturaCsvGrande)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportacionCsvGrande)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Started as the program starts.
    tuneHeapForDatasets();
    keepLocalTimeZoneLoaded();
    QCoreApplication app(argc, argv);
    preparar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db->disconnect();
    return 0;
}
