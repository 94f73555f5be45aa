// The purchase forecast, the BIC update of the customers and the central-office import against
// the bare database work they stand for, on embedded fiscal-year databases:
//  - PPREVISIONSTOCK over 50,000 customer-order lines and 5,000 article-colours (reported; each
//    sum reads one article and colour through its index, so it grows with the rows, not their square);
//  - "Act. Clientes" over 20,000 customers: at most 1.5x the bare UPDATEs of the same values;
//  - a 2,000-line central note imported: at most 1.5x a bare fetch of its lines and insert of them,
//    each with its code from the shop's procedure, both sides in alternating runs within one
//    benchmark (see BM_ImportarAlbaranIntercalado);
//  - the central's 300,000 branches copied on connecting (each checked and looked up by key): in
//    the order of a bare fetch and insert of them, growing with the rows, not their square.
// Every bare side is the client API itself (bench/ClienteCrudo.h): statements prepared once, values
// moved between the engine's own buffers. Every run that writes works in a transaction it rolls back.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "core/UUtilSepa.h"
#include "core/TLocalConfig.h"
#include "data/TDMDB.h"
#include "documents/exchange/TServicioEnlaceCentral.h"
#include "masters/parties/TServicioBIC.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

const int kArticulos = bench::filas(2500);
constexpr int kColores = 2;              // 5,000 article-colours
const int kPedidos = bench::filas(500);
constexpr int kLineasPorPedido = 100;    // 50,000 order lines
const int kClientes = bench::filas(20000);
const int kLineasAlbaran = bench::filas(2000);
const int kDelegaciones = bench::filas(300000);

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Connection> g_db;
std::unique_ptr<Connection> g_central;

Connection &db() { return *g_db; }
QString articulo(int n) { return QStringLiteral("A%1").arg(n, 5, 10, QLatin1Char('0')); }

std::unique_ptr<Connection> abre(const QString &ruta)
{
    bench::creaEjercicio(ruta);
    auto c = std::make_unique<Connection>();
    c->setDatabase(ruta);
    c->setUser(QStringLiteral("SYSDBA"));
    c->connect();
    return c;
}

void cargaArticulos(Connection &c)
{
    Statement art(c), stock(c);
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION) VALUES ('T10', 'DIEZ')"));
    for (int k = 1; k <= kColores; ++k)
        c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, 'COLOR')"), {k});
    c.executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_IVA, MARGENTIENDAS) VALUES (7, 'P', 1, 1.5)"));
    c.executeSql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (5, 'INVIERNO')"));
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA, C_PROVEEDOR1, C_ACABADO, PRECIOCOMPRA, "
                               "TARIFA1, PVP) VALUES (?, 'ARTICULO', 'T10', 1, 7, ?, 10, 10, 20)"));
    stock.prepare(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TAR, TBR) VALUES (?, 1, ?, 2, -1, 5, 5)"));
    for (int a = 1; a <= kArticulos; ++a) {
        art.setParam(0, articulo(a));
        art.setParam(1, a % 10 == 0 ? 0 : 5);   // one in ten is a continuity article
        art.execute();
        for (int k = 1; k <= kColores; ++k) {
            stock.setParam(0, articulo(a));
            stock.setParam(1, k);
            stock.execute();
        }
    }
}

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_db = abre(g_dir->filePath(QStringLiteral("tienda.fdb")));
    g_central = abre(g_dir->filePath(QStringLiteral("central.fdb")));
    // The history is loaded without the line triggers (stock and totals are not what is measured).
    for (const char *t : {"TRBEFOREINSERTDTPEDIDOVENTA", "TRTOTALDETALLEPEDIDOVENTA"})
        db().executeSql(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QLatin1String(t)));
    Transaction &tx = db().defaultTransaction();
    tx.start();
    cargaArticulos(db());
    db().executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'C')"));
    Statement ped(db()), lin(db());
    ped.prepare(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA, SELECCION, C_TEMPORADA, "
                               "C_PROVEEDORPEDIDOVENTA, C_PEDIDOCOMPRA) VALUES (?, 'A', 1, 'EURO', '2026-11-01', ?, 5, 7, ?)"));
    lin.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TAS) "
                               "VALUES (?, ?, ?, ?, 1, 3, 2, 1)"));
    int codigo = 0;
    for (int p = 1; p <= kPedidos; ++p) {
        // Four in five are chosen, the rest already tied to a purchase order (pending to serve).
        const bool elegido = p % 5 != 0;
        ped.setParam(0, p);
        ped.setParam(1, elegido ? 1 : 0);
        ped.setParam(2, elegido ? QVariant() : QVariant(1));
        ped.execute();
        for (int l = 0; l < kLineasPorPedido; ++l) {
            const int n = (p * kLineasPorPedido + l) % (kArticulos * kColores);
            lin.setParam(0, ++codigo);
            lin.setParam(1, p);
            lin.setParam(2, articulo(1 + n / kColores));
            lin.setParam(3, 1 + n % kColores);
            lin.execute();
        }
    }
    // Customers with a Spanish account and no BIC.
    db().executeSql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (49, 'SANTANDER', 'BSCHESMMXXX')"));
    Statement cli(db());
    cli.prepare(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, DIGITOCONTROL, CUENTACORRIENTE) "
                               "VALUES (?, ?, 49, 1234, 56, ?)"));
    for (int c = 2; c <= kClientes + 1; ++c) {
        cli.setParam(0, c);
        cli.setParam(1, QStringLiteral("CLIENTE %1").arg(c, 6, 10, QLatin1Char('0')));
        cli.setParam(2, 1000000000.0 + c);
        cli.execute();
    }
    tx.commit();

    // The central office: its articles and one 2,000-line note to this shop (customer 1).
    Connection &c = *g_central;
    Transaction &tc = c.defaultTransaction();
    tc.start();
    cargaArticulos(c);
    c.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'TIENDA')"));
    c.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PROVEEDORALBARAN, FECHAALBARAN, C_FORMAPAGO, "
                                "C_DIVISA, C_TEMPORADA) VALUES (900, 'A', 1, 7, '2026-12-01', 1, 'EURO', 5)"));
    Statement la(c);
    la.prepare(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, C_IVA, "
                              "DESCRIPCION, TA) VALUES (?, 900, ?, 1, 1, 10, 1, 'LINEA', 1)"));
    for (int l = 1; l <= kLineasAlbaran; ++l) {
        la.setParam(0, l);
        la.setParam(1, articulo(1 + l % kArticulos));
        la.execute();
    }
    tc.commit();
    db().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET C_CLIENTE_CENTRAL = 1"));

    // The central's branches, this shop's among them.
    tc.start();
    Statement del(c);
    del.prepare(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR, CORREO, USUARIO, CONTRASENA) "
                               "VALUES (?, ?, 'SRV:/datos/tienda.fdb', 'tienda@ejemplo.es', ?, 'clave')"));
    for (int d = 1; d <= kDelegaciones; ++d) {
        del.setParam(0, d);
        del.setParam(1, QStringLiteral("TIENDA %1").arg(d));
        del.setParam(2, QStringLiteral("T%1").arg(d));
        del.execute();
    }
    tc.commit();
    db().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DATADIR_CENTRAL = ?, USUARIO_CENTRAL = 'T7', CONTRASENA_CENTRAL = 'clave'"),
                    {g_central->database()});
}

void BM_PrevisionStock(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    for (auto _ : state) {
        tx.start();
        db().executeSql(QStringLiteral("EXECUTE PROCEDURE PPREVISIONSTOCK(1, 7, 5)"));
        state.PauseTiming();
        state.counters["filas"] = db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TPREVISIONSTOCK")).toDouble();
        tx.rollback();
        state.ResumeTiming();
    }
}

void BM_ActClientes(benchmark::State &state)
{
    Transaction &tx = db().defaultTransaction();
    for (auto _ : state) {
        tx.start();
        TServicioBIC s(db());
        benchmark::DoNotOptimize(s.ActualizarClientes());
        tx.rollback();
    }
}

// The same values written by bare UPDATEs, the IBANs worked out beforehand.
void BM_ActClientesDesnudo(benchmark::State &state)
{
    QList<std::pair<int, QString>> valores;
    for (int c = 2; c <= kClientes + 1; ++c)
        valores.append({c, UUtilSepa::FormatearIBAN(QStringLiteral("49"), QStringLiteral("1234"), QStringLiteral("56"),
                                                    QString::number(1000000000LL + c), QStringLiteral("ES"))});
    QList<std::pair<int, QByteArray>> crudos;
    for (const auto &[codigo, iban] : valores)
        crudos.append({codigo, iban.toLatin1()});
    for (auto _ : state) {
        crudo::Transaccion tx(db());
        crudo::Sentencia st(tx, "UPDATE TCLIENTE SET BIC = ?, IBAN = ?, PAIS = ?, FECHAFIRMAMANDATO = ? WHERE CODIGO = ?");
        for (const auto &[codigo, iban] : crudos) {
            st.texto(0, "BSCHESMMXXX");
            st.texto(1, std::string_view(iban.constData(), size_t(iban.size())));
            st.texto(2, "ES");
            st.fecha(3, 2009, 10, 31);
            st.entero(4, codigo);
            st.ejecuta();
        }
        tx.rollback();
    }
}

// The central office's note imported by the program, in a transaction it rolls back.
void importaAlbaran()
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    TServicioEnlaceCentral s(db(), *g_central);
    s.TraspasaPedidoCompra(900);
    tx.rollback();
}

// The note's lines fetched from the central office and inserted bare, each line's code taken from
// the procedure the program takes it from (the generator, skipping a code already taken): codes
// merely counted would collide with the shop's own lines.
void importaAlbaranDesnudo()
{
    crudo::Transaccion tx(db()), central(*g_central, Transaction::Isolation::ReadOnly);
    tx.ejecuta("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO, C_FORMAPAGO) "
               "VALUES (900, 'A', 7, 'EURO', '2026-12-01', 1)");
    crudo::Sentencia lee(central, "SELECT C_ARTICULO, C_COLOR, 1, PRECIO, DESCUENTO, C_IVA, IVA, RECARGO, DESCRIPCION, TA, TB, TC, TD, "
                                  "TE, TF, TG, TH, TI, TJ, TK FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY CODIGO");
    crudo::Sentencia ins(tx, "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, DESCUENTO, C_IVA, "
                             "IVA, RECARGO, DESCRIPCION, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) "
                             "VALUES (?, 900, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    crudo::Sentencia siguiente(tx, "EXECUTE PROCEDURE PC_DETALLEPEDIDOSIGUIENTE");
    lee.entero(0, 900);
    lee.abre();
    while (lee.siguiente()) {
        siguiente.ejecuta();
        ins.entero(0, siguiente.entero(0));
        for (unsigned i = 0; i < lee.columnas(); ++i)
            ins.comoColumna(i + 1, lee, i);
        ins.ejecuta();
    }
    central.commit();
    tx.rollback();
}

void BM_ImportarAlbaranCentral(benchmark::State &state)
{
    for (auto _ : state)
        importaAlbaran();
}

void BM_ImportarAlbaranDesnudo(benchmark::State &state)
{
    for (auto _ : state)
        importaAlbaranDesnudo();
}

// The pair side by side: between runs both sides swung by about half with the state of a shared
// machine. Each iteration runs one of each back to back, which first alternating (see
// bench::Intercalado); counters programa_ms, suelo_ms and ratio.
void BM_ImportarAlbaranIntercalado(benchmark::State &state)
{
    bench::Intercalado medida;
    try {
        for (auto _ : state)
            medida.par(state, [](bool esPrograma) { esPrograma ? importaAlbaran() : importaAlbaranDesnudo(); });
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    medida.informa(state, "ms", 1e3);
}

void BM_DelegacionesCentral(benchmark::State &state)
{
    TLocalConfig config(g_dir->filePath(QStringLiteral("puesto.ini")), g_dir->filePath(QStringLiteral("claves")));
    for (auto _ : state) {
        TDMDB d(nullptr, &config);
        d.ConectarEjercicio(db().database());
        d.ConectarDelegacion(false);
        state.PauseTiming();
        state.counters["copiadas"] = d.Ejercicio().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDELEGACION")).toDouble();
        d.Ejercicio().executeSql(QStringLiteral("DELETE FROM TDELEGACION"));
        d.DesconectarEjercicio();
        state.ResumeTiming();
    }
}

// The same rows fetched from the central office and inserted bare, nothing checked or looked up.
void BM_DelegacionesDesnudo(benchmark::State &state)
{
    for (auto _ : state) {
        crudo::Transaccion tx(db()), central(*g_central, Transaction::Isolation::ReadOnly);
        crudo::Sentencia lee(central, "SELECT CODIGO, DESCRIPCION, DATADIR, CORREO FROM TDELEGACION");
        crudo::Sentencia ins(tx, "INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR, CORREO) VALUES (?, ?, ?, ?)");
        lee.abre();
        while (lee.siguiente()) {
            for (unsigned i = 0; i < lee.columnas(); ++i)
                ins.comoColumna(i, lee, i);
            ins.ejecuta();
        }
        central.commit();
        tx.rollback();
    }
}

BENCHMARK(BM_PrevisionStock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActClientes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActClientesDesnudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarAlbaranCentral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarAlbaranDesnudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarAlbaranIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_DelegacionesCentral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DelegacionesDesnudo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        g_central.reset();
        g_db.reset();
    });
}
