// The invoicing run against the bare database work it stands for, on an embedded fiscal-year
// database of 50,000 one-line delivery notes of 1,000 customers:
//  - 10,000 notes invoiced as the advanced window does it (marks by chunks of bound codes,
//    PFACTURAR, the candidates list reloaded): at most 1.2x the client API itself
//    (bench/ClienteCrudo.h) marking them by one UPDATE, running PFACTURAR and reading the same
//    candidates list to the end, both sides in alternating runs within one benchmark (see
//    BM_FacturacionIntercalada);
//  - PFACTURAR alone over 1,000 to 50,000 marked notes: linear in notes.
// Every run works in a transaction it rolls back, so each iteration starts from the same notes.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "forms/framework/TListaSeleccion.h"
#include "documents/actions/TServicioFacturacion.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

// QV_FACTURACION_NOTAS gives a smaller history for a quick look (the sizes above it are skipped).
const int kNotas = qEnvironmentVariableIsEmpty("QV_FACTURACION_NOTAS") ? bench::filas(50000) : qEnvironmentVariableIntValue("QV_FACTURACION_NOTAS");
const int kClientes = bench::filas(1000);
const int kAvanzada = std::min(10000, kNotas);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;

Connection &db() { return *g_db; }

const QString kConsulta = QStringLiteral(
    "select a.codigo, a.refpedidocliente, a.c_serie, a.fechaalbaran, a.c_cliente, b.razonsocial, a.subtotal, a.seleccion, "
    "a.c_agente, a.c_formapago, c.descripcion, a.C_PROVEEDORALBARAN, d.razonsocial as razonsocialproveedor, "
    "a.c_temporada, e.descripcion as temporada from talbaran a left outer join tcliente b on a.c_cliente = b.codigo "
    "left outer join tformapago c on a.c_formapago = c.codigo left outer join tproveedor d on a.C_PROVEEDORALBARAN = d.codigo "
    "left outer join tacabado e on a.c_temporada = e.codigo where a.c_factura is null and a.codigo <= %1");

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("facturacion.fdb"));
    bench::creaEjercicio(ruta);
    g_db = std::make_unique<Connection>();
    g_db->setDatabase(ruta);
    g_db->setUser(QStringLiteral("SYSDBA"));
    g_db->connect();
    // Lines carry their amounts already: the line triggers are not what is measured.
    const QStringList triggers{QStringLiteral("TRBEFOREINSERTDETALLEALBARAN"), QStringLiteral("TRAFTERINSERTDETALLEALBARAN")};
    for (const QString &t : triggers)
        db().executeSql(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
    Transaction &tx = db().defaultTransaction();
    tx.start();
    db().executeSql(QStringLiteral("UPDATE TSERIE SET CONTABILIZARSTOCK = 0 WHERE CODIGO = 'A'"));
    db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
    db().executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION) VALUES ('T10', 'DIEZ')"));
    db().executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'T10', 1)"));
    Statement cli(db()), nota(db()), linea(db());
    cli.prepare(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, FACTURAPORALBARAN, USADIAPAGO) VALUES (?, 'CLIENTE', 0, 0)"));
    for (int c = 1; c <= kClientes; ++c) {
        cli.setParam(0, c);
        cli.execute();
    }
    nota.prepare(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, SELECCION, SUBTOTAL) "
                                "VALUES (?, 'A', ?, 1, 'EURO', '2026-12-01', 0, 12.5)"));
    linea.prepare(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA, "
                                 "IVA, RECARGO, SUBTOTAL, SUBTOTALIVA, SUBTOTALRECARGO) VALUES (?, ?, 'CAM', 1, 1, 1, 12.5, 1, 21, 5.2, 12.5, 2.63, 0.65)"));
    for (int n = 1; n <= kNotas; ++n) {
        nota.setParam(0, n);
        nota.setParam(1, 1 + n % kClientes);
        nota.execute();
        linea.setParam(0, n);
        linea.setParam(1, n);
        linea.execute();
    }
    tx.commit();
    for (const QString &t : triggers)
        db().executeSql(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
    // Index selectivity as a shop's database has it after its data went in (a new database's
    // indexes were measured empty, and the optimizer would scan the note lines per invoice).
    Statement ix(db());
    ix.prepare(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 OR RDB$SYSTEM_FLAG IS NULL"));
    ix.execute();
    QList<Row> indices;
    ix.fetchRows(indices, -1);
    ix.close();
    for (const Row &r : indices)
        db().executeSql(QStringLiteral("SET STATISTICS INDEX %1").arg(r.value(0).toString()));
}

QList<QVariant> codigos(int n)
{
    QList<QVariant> r;
    r.reserve(n);
    for (int i = 1; i <= n; ++i)
        r << i;
    return r;
}

// The advanced window's "Facturar": the selection's marks, the run, the list read again.
void facturaAvanzada(const QList<QVariant> &notas, TListaSeleccion &lista)
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    const TResultadoFacturacion r = TServicioFacturacion(db(), TServicioFacturacion::Venta).FacturarSeleccion(notas, QDate(2026, 12, 10));
    Statement st(db(), &tx);
    st.prepare(kConsulta.arg(kAvanzada));
    st.execute();
    QList<Row> filas;
    st.fetchRows(filas, -1);
    const QList<FieldDef> defs = st.fields();
    st.close();
    lista.Cargar(defs, filas);
    benchmark::DoNotOptimize(r.facturas);
    tx.rollback();
}

// The same marks by one UPDATE, PFACTURAR and the candidates list through the client API.
void facturaCruda(const QByteArray &consulta)
{
    crudo::Transaccion tx(db());
    crudo::Sentencia marca(tx, "UPDATE TALBARAN SET SELECCION = 1 WHERE C_FACTURA IS NULL AND CODIGO <= ?");
    marca.entero(0, kAvanzada);
    marca.ejecuta();
    crudo::Sentencia factura(tx, "SELECT * FROM PFACTURAR(?)");
    factura.fecha(0, 2026, 12, 10);
    factura.leeTodo();
    crudo::Sentencia lista(tx, consulta.constData());
    lista.leeTodo();
    benchmark::DoNotOptimize(lista.suma() + factura.suma());
    tx.rollback();
}

void BM_FacturacionAvanzada(benchmark::State &state)
{
    const QList<QVariant> notas = codigos(kAvanzada);
    TListaSeleccion lista;
    for (auto _ : state)
        facturaAvanzada(notas, lista);
}

void BM_FacturacionCruda(benchmark::State &state)
{
    const QByteArray consulta = kConsulta.arg(kAvanzada).toUtf8();
    for (auto _ : state)
        facturaCruda(consulta);
}

// The pair side by side: between runs of the same code its ratio swung from 1.09 to 1.39 with the
// state of a shared machine. Each iteration runs one of each back to back, which first
// alternating (see bench::Intercalado); counters programa_ms, suelo_ms and ratio.
void BM_FacturacionIntercalada(benchmark::State &state)
{
    const QList<QVariant> notas = codigos(kAvanzada);
    TListaSeleccion lista;
    const QByteArray consulta = kConsulta.arg(kAvanzada).toUtf8();
    bench::Intercalado medida;
    try {
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? facturaAvanzada(notas, lista) : facturaCruda(consulta); });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
}

// PFACTURAR over N marked notes (N/1000 notes per customer).
void BM_PFacturar(benchmark::State &state)
{
    const int n = int(state.range(0));
    if (n > kNotas) {
        state.SkipWithError("more notes than the history holds");
        return;
    }
    for (auto _ : state) {
        Transaction &tx = db().defaultTransaction();
        tx.start();
        db().executeSql(QStringLiteral("UPDATE TALBARAN SET SELECCION = 1 WHERE CODIGO <= ?"), {n});
        Statement st(db(), &tx);
        st.prepare(QStringLiteral("SELECT * FROM PFACTURAR(?)"));
        st.setParam(0, QDate(2026, 12, 10));
        st.execute();
        Row r;
        st.fetch(r);
        st.close();
        benchmark::DoNotOptimize(r);
        tx.rollback();
    }
    state.counters["notas/s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FacturacionAvanzada)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));
BENCHMARK(BM_FacturacionCruda)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));
BENCHMARK(BM_FacturacionIntercalada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(6));
BENCHMARK(BM_PFacturar)->Arg(bench::filas(1000))->Arg(bench::filas(5000))->Arg(bench::filas(10000))->Arg(bench::filas(50000))->Unit(benchmark::kMillisecond)->Iterations(bench::veces(2));

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] { g_db.reset(); });
}
