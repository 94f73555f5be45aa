// The purchase forecast, the BIC update of the customers and the central-office import against
// the bare database work they stand for, on embedded fiscal-year databases:
//  - PPREVISIONSTOCK over 50,000 customer-order lines and 5,000 article-colours (reported; each
//    sum reads one article and colour through its index, so it grows with the rows, not their square);
//  - "Act. Clientes" over 20,000 customers: at most 1.5x the raw client API sending the same
//    statements (see ClientesCrudos), both sides in alternating runs compared once before the timing;
//  - a 2,000-line central note imported (TServicioEnlaceCentral): at most 1.5x the same import
//    written bare, statement for statement: the note checked to be new and this shop's; the masters
//    it needs, each central row looked up by key in the shop and inserted when missing; its 2,000
//    article rows fetched, each looked up and inserted when missing; the stock row of each of its
//    4,000 article-colours made when missing by PCREARFILASTOCK, in one savepoint; its bar codes
//    (shapes checked), head and lines, each line with its code from the shop's procedure. The
//    program checks each central value against its column before it writes it; the bare side
//    leaves that to the engine's conversion, which stores the same. The shop here already holds the central's articles and their stock rows, so both sides look them
//    all up and copy none; each side's rows are compared once before the timing. Both sides in
//    alternating runs within one benchmark (see BM_ImportarAlbaranIntercalado);
//  - the central's 300,000 branches copied on connecting (each checked and looked up by key): in
//    the order of a bare fetch and insert of them, growing with the rows, not their square.
// Every bare side is the client API itself (bench/ClienteCrudo.h): statements prepared once (the bare
// import's once for all its runs, as the program's statement cache keeps its own), values moved
// between the engine's own buffers. Every run that writes works in a transaction it rolls back.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "core/UUtilSepa.h"
#include "core/TLocalConfig.h"
#include "data/TValoresExternos.h"
#include "data/TDMDB.h"
#include "documents/exchange/TServicioEnlaceCentral.h"
#include "masters/parties/TServicioBIC.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <map>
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

// What the customer update leaves, read inside its transaction before the rollback: the customers
// with a BIC, the sum of their IBANs' check digits and how many carry a mandate date.
const char *const kHuellaClientes =
    "SELECT COUNT(*), SUM(CAST(SUBSTRING(IBAN FROM 3 FOR 2) AS INTEGER)), COUNT(FECHAFIRMAMANDATO) FROM TCLIENTE "
    "WHERE BIC IS NOT NULL AND BIC <> ''";

// "Act. Clientes" as the program makes it, in a transaction rolled back.
void actualizaClientesPrograma(QString *huella = nullptr)
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    TServicioBIC s(db());
    benchmark::DoNotOptimize(s.ActualizarClientes());
    if (huella) {
        QStringList v;
        for (const QVariant &x : Statement::allRows(db(), &tx, QString::fromLatin1(kHuellaClientes)).value(0))
            v << QString::number(x.toDouble());
        *huella = v.join(u' ');
    }
    tx.rollback();
}

// An account part as the customer's card holds it (a whole number, or a double in old data).
QString parteCruda(const crudo::Sentencia &s, unsigned c)
{
    return s.fraccionaria(c) ? UUtilSepa::CuentaComoTexto(s.real(c)) : QString::number(s.entero(c));
}

// The floor of the customer update: the raw client API sending the statements the program must
// send, each prepared once for every run as the program's statement cache keeps its own:
//   SAVEPOINT (the conflict step),
//   SELECT of the customers without BIC joined to their entity's BIC, every row fetched,
//   one UPDATE TCLIENTE per customer, its touched rows asked (a customer gone is reported),
//   RELEASE SAVEPOINT.
// The BIC and IBAN are checked and the IBAN made by the same functions as the program's, so the
// pair measures the path to and from the engine.
class ClientesCrudos
{
public:
    ClientesCrudos()
    {
        crudo::Transaccion tx(db());
        m_lee = std::make_unique<crudo::Sentencia>(
            tx, "SELECT C.CODIGO, C.RAZONSOCIAL, C.ENTIDAD, C.AGENCIA, C.DIGITOCONTROL, C.CUENTACORRIENTE, C.PAIS, B.BIC "
                "FROM TCLIENTE C JOIN TBIC B ON B.CODIGO = C.ENTIDAD "
                "WHERE (C.BIC IS NULL OR C.BIC = '') AND C.DIGITOCONTROL IS NOT NULL ORDER BY C.RAZONSOCIAL");
        m_actualiza = std::make_unique<crudo::Sentencia>(
            tx, "UPDATE TCLIENTE SET BIC = ?, IBAN = ?, PAIS = ?, FECHAFIRMAMANDATO = COALESCE(FECHAFIRMAMANDATO, ?) WHERE CODIGO = ?");
        m_huella = std::make_unique<crudo::Sentencia>(tx, kHuellaClientes);
    }

    void paso(std::string *huella = nullptr)
    {
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {m_lee.get(), m_actualiza.get(), m_huella.get()})
            s->en(tx);
        tx.ejecuta("SAVEPOINT CLIENTES");
        struct Fila {
            long long codigo;
            std::string bic, pais, entidad, agencia, dc, cuenta;
        };
        std::vector<Fila> filas;
        m_lee->abre();
        while (m_lee->siguiente())
            filas.push_back({m_lee->entero(0), std::string(m_lee->texto(7)), std::string(m_lee->esNulo(6) ? "" : m_lee->texto(6)),
                             parteCruda(*m_lee, 2).toStdString(), parteCruda(*m_lee, 3).toStdString(),
                             parteCruda(*m_lee, 4).toStdString(), parteCruda(*m_lee, 5).toStdString()});
        int hechos = 0;
        for (const Fila &f : filas) {
            const QString bic = QString::fromStdString(f.bic).trimmed();
            QString pais = QString::fromStdString(f.pais).trimmed();
            if (pais.isEmpty())
                pais = QStringLiteral("ES");
            if (bic.isEmpty() || !UUtilSepa::ValidarBIC(bic))
                continue;
            const QString iban = UUtilSepa::FormatearIBAN(QString::fromStdString(f.entidad), QString::fromStdString(f.agencia),
                                                          QString::fromStdString(f.dc), QString::fromStdString(f.cuenta), pais);
            if (!UUtilSepa::ValidarIBAN(iban))
                continue;
            const QByteArray b = bic.toLatin1(), i = iban.toLatin1(), p = pais.toLatin1();
            m_actualiza->texto(0, std::string_view(b.constData(), size_t(b.size())));
            m_actualiza->texto(1, std::string_view(i.constData(), size_t(i.size())));
            m_actualiza->texto(2, std::string_view(p.constData(), size_t(p.size())));
            m_actualiza->fecha(3, 2009, 10, 31);
            m_actualiza->entero(4, f.codigo);
            m_actualiza->ejecuta();
            hechos += m_actualiza->filasTocadas() != 0;
        }
        benchmark::DoNotOptimize(hechos);
        tx.ejecuta("RELEASE SAVEPOINT CLIENTES");
        if (huella)
            *huella = m_huella->primeraFilaComoTexto();
        tx.rollback();
    }

private:
    std::unique_ptr<crudo::Sentencia> m_lee, m_actualiza, m_huella;
};

// The customer update and its floor side by side, which first alternating (see bench::Intercalado).
// Both sides' results are read back and compared once before the timing: a floor that writes other
// values than the program fails the run. Counters programa_ms, suelo_ms and ratio.
void BM_ActClientesIntercalado(benchmark::State &state)
{
    try {
        ClientesCrudos suelo;
        QString programa;
        std::string crudo;
        actualizaClientesPrograma(&programa);
        suelo.paso(&crudo);
        if (programa.isEmpty() || programa.toStdString() != crudo) {
            state.SkipWithError(("the floor updates other than the program: " + programa.toStdString() + " / " + crudo).c_str());
            return;
        }
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) { esPrograma ? actualizaClientesPrograma() : suelo.paso(); });
        medida.informa(state, "ms", 1e3);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// What an import leaves in the shop, read inside its transaction: both sides must store the same.
const char *const kHuella =
    "SELECT (SELECT COUNT(*) FROM TARTICULO), (SELECT COUNT(*) FROM TARTICULOALMACEN), (SELECT COUNT(*) FROM TCODIGOBARRAS), "
    "(SELECT COUNT(*) FROM TPEDIDO), (SELECT COUNT(*) FROM TDETALLEPEDIDO), "
    "(SELECT SUM(TA) + SUM(PRECIO) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 900) FROM RDB$DATABASE";

// The central office's note imported by the program, in a transaction it rolls back.
void importaAlbaran(QString *huella = nullptr)
{
    Transaction &tx = db().defaultTransaction();
    tx.start();
    TServicioEnlaceCentral s(db(), *g_central);
    s.TraspasaPedidoCompra(900);
    if (huella) {
        const Row f = Statement::allRows(db(), &tx, QString::fromLatin1(kHuella)).value(0);
        QStringList v;
        for (const QVariant &x : f)
            v << QString::number(x.toDouble());
        *huella = v.join(u' ');
    }
    tx.rollback();
}

// The bare import's statements, each prepared once for every run as the program's own statement
// cache keeps its statements, run in the transactions of the import at hand.
class ImportacionDesnuda
{
public:
    void empieza(crudo::Transaccion &tienda, crudo::Transaccion &central, int albaran)
    {
        m_tienda = &tienda;
        m_central = &central;
        m_albaran = albaran;
    }

    crudo::Sentencia &local(const std::string &sql) { return sentencia(m_locales, *m_tienda, sql); }
    // A query of the central office with the note's number in every marker.
    crudo::Sentencia &central(const std::string &sql)
    {
        crudo::Sentencia &s = sentencia(m_centrales, *m_central, sql);
        for (unsigned i = 0, n = unsigned(std::count(sql.begin(), sql.end(), '?')); i < n; ++i)
            s.entero(i, m_albaran);
        return s;
    }
    // Whether the shop's table holds the key of column c of the central row.
    bool existe(const std::string &tabla, const char *clave, const crudo::Sentencia &fila, unsigned c)
    {
        crudo::Sentencia &st = local("SELECT 1 FROM " + tabla + " WHERE " + clave + " = ?");
        st.comoColumna(0, fila, c);
        st.abre();
        const bool hay = st.siguiente();
        st.cierra();
        return hay;
    }
    crudo::Sentencia &insercion(const std::string &tabla, const std::string &columnas)
    {
        std::string marcas = "?";
        for (char ch : columnas)
            if (ch == ',')
                marcas += ", ?";
        return local("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + marcas + ")");
    }
    // The central row into the insert's parameters from `desde` on. A number the program would
    // refuse (not finite, beyond the largest amount taken from outside, a fraction for a whole
    // column) stops the import here too: the engine would store it.
    static void copia(crudo::Sentencia &ins, const crudo::Sentencia &fila, unsigned desde = 0)
    {
        for (unsigned i = 0; i < fila.columnas(); ++i) {
            if (fila.fraccionaria(i) && !fila.esNulo(i)) {
                const double v = fila.real(i);
                if (!std::isfinite(v) || (ins.parametroEntero(desde + i) ? v != std::floor(v) : std::fabs(v) > TValoresExternos::kMaximoNumero))
                    throw std::runtime_error("numero no valido de la central");
            }
            ins.comoColumna(desde + i, fila, i);
        }
    }
    // The central rows of `seleccion` (their key first, a value it must have) whose key the shop's
    // table lacks, inserted into its `columnas`; `forma` refuses a row whose codes do not keep
    // their shape.
    void fusiona(const std::string &tabla, const char *clave, const std::string &columnas, const std::string &seleccion,
                 const std::function<bool(const crudo::Sentencia &)> &forma = {})
    {
        crudo::Sentencia &ins = insercion(tabla, columnas);
        crudo::Sentencia &lee = central(seleccion);
        lee.abre();
        while (lee.siguiente()) {
            if (lee.esNulo(0) || (forma && !forma(lee)))
                throw std::runtime_error("fila de la central no valida en " + tabla);
            if (existe(tabla, clave, lee, 0))
                continue;
            copia(ins, lee);
            ins.ejecuta();
        }
    }

private:
    using Sentencias = std::map<std::string, std::unique_ptr<crudo::Sentencia>>;
    static crudo::Sentencia &sentencia(Sentencias &todas, crudo::Transaccion &t, const std::string &sql)
    {
        std::unique_ptr<crudo::Sentencia> &s = todas[sql];
        if (!s)
            s = std::make_unique<crudo::Sentencia>(t, sql.c_str());
        else
            s->en(t);
        return *s;
    }

    crudo::Transaccion *m_tienda = nullptr;
    crudo::Transaccion *m_central = nullptr;
    int m_albaran = 0;
    Sentencias m_locales, m_centrales;
};

std::unique_ptr<ImportacionDesnuda> g_desnuda;

// The program's import done bare, statement for statement: the note checked to be new and the
// shop's; every master it needs; its articles the shop lacks; the stock row of each article and
// colour made when missing by the shop's procedure (which locks the article first); the bar codes
// the shop lacks; the head and the lines, each line's code from the procedure the program takes it
// from (codes merely counted would collide with the shop's own lines).
void importaAlbaranDesnudo(QString *huella = nullptr)
{
    crudo::Transaccion tx(db()), central(*g_central, Transaction::Isolation::ReadOnly);
    if (!g_desnuda)
        g_desnuda = std::make_unique<ImportacionDesnuda>();
    ImportacionDesnuda &im = *g_desnuda;
    im.empieza(tx, central, 900);
    crudo::Sentencia &yaExiste = im.local("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?");
    yaExiste.entero(0, 900);
    yaExiste.abre();
    if (!yaExiste.siguiente() || yaExiste.entero(0) != 0)
        throw std::runtime_error("el albaran de compra ya existe");
    yaExiste.cierra();
    crudo::Sentencia &cliente = im.central("SELECT C_CLIENTE FROM TALBARAN WHERE CODIGO = ?");
    cliente.abre();
    if (!cliente.siguiente() || cliente.esNulo(0))
        throw std::runtime_error("la central no tiene el albaran");
    crudo::Sentencia &propio = im.local("SELECT C_CLIENTE_CENTRAL FROM TEMPRESA_EJERCICIO");
    propio.abre();
    if (!propio.siguiente() || propio.esNulo(0) || propio.entero(0) != cliente.entero(0))
        throw std::runtime_error("el albaran es de otro cliente");
    propio.cierra();
    cliente.cierra();

    const std::string articulos = "(SELECT D.C_ARTICULO FROM TDETALLEALBARAN D WHERE D.C_ALBARAN = ?)";
    const auto deArticulos = [&](const char *columna) {
        return std::string(" IN (SELECT A.") + columna + " FROM TARTICULO A WHERE A.CODIGO IN " + articulos + ")";
    };
    const std::string temporada = "CODIGO, DESCRIPCION, ACTIVA, VISIBLE, FECHAINICIAL, FECHAFINAL";
    const std::string iva = "CODIGO, IVA, RECARGO, IVANIVEL5, RECARGONIVEL5";
    const std::string formaPago = "CODIGO, DESCRIPCION, C_CONTABLE";
    const std::string tallas = "CODIGO, DESCRIPCION, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK";
    const std::string codigo = "CODIGO, DESCRIPCION";
    const struct {
        const char *tabla;
        std::string columnas, seleccion;
    } maestros[] = {
        {"TSERIE", "CODIGO, DESCRIPCION, SNUMEROTICKET, SNUMEROFACTURA, SNUMEROFACTURAPAGO",
         "SELECT CODIGO, DESCRIPCION, SNUMEROTICKET, SNUMEROFACTURA, SNUMEROFACTURAPAGO FROM TSERIE "
         "WHERE CODIGO = (SELECT C_SERIE FROM TALBARAN WHERE CODIGO = ?)"},
        {"TIVA", iva, "SELECT " + iva + " FROM TIVA WHERE CODIGO = (SELECT P.C_IVA FROM TPROVEEDOR P JOIN TALBARAN A ON "
                                        "A.C_PROVEEDORALBARAN = P.CODIGO WHERE A.CODIGO = ?)"},
        {"TACABADO", temporada, "SELECT " + temporada + " FROM TACABADO WHERE CODIGO = (SELECT C_TEMPORADA FROM TALBARAN WHERE CODIGO = ?)"},
        {"TFORMAPAGO", formaPago, "SELECT " + formaPago + " FROM TFORMAPAGO WHERE CODIGO = (SELECT C_FORMAPAGO FROM TALBARAN WHERE CODIGO = ?)"},
        {"TFORMAPAGO", formaPago, "SELECT " + formaPago + " FROM TFORMAPAGO WHERE CODIGO = (SELECT P.C_FORMAPAGO FROM TPROVEEDOR P "
                                                          "JOIN TALBARAN A ON A.C_PROVEEDORALBARAN = P.CODIGO WHERE A.CODIGO = ?)"},
        {"TPROVEEDOR", "CODIGO, RAZONSOCIAL, C_IVA, C_FORMAPAGO, MARGENTIENDAS",
         "SELECT CODIGO, RAZONSOCIAL, C_IVA, 1 AS C_FORMAPAGO, MARGENTIENDAS FROM TPROVEEDOR "
         "WHERE CODIGO = (SELECT C_PROVEEDORALBARAN FROM TALBARAN WHERE CODIGO = ?)"},
        {"TACABADO", temporada, "SELECT " + temporada + " FROM TACABADO WHERE CODIGO" + deArticulos("C_ACABADO")},
        {"TTALLA", tallas, "SELECT " + tallas + " FROM TTALLA WHERE CODIGO" + deArticulos("C_TALLA")},
        {"TIVA", iva, "SELECT " + iva + " FROM TIVA WHERE CODIGO" + deArticulos("C_IVA")},
        {"TFAMILIA", codigo, "SELECT " + codigo + " FROM TFAMILIA WHERE CODIGO" + deArticulos("C_FAMILIA")},
        {"TSECCION", codigo, "SELECT " + codigo + " FROM TSECCION WHERE CODIGO" + deArticulos("C_SECCION")},
        {"TACABADO", codigo, "SELECT " + codigo + " FROM TACABADO WHERE CODIGO" + deArticulos("C_ACABADO")},
        {"TACABADO", codigo, "SELECT " + codigo + " FROM TACABADO WHERE CODIGO" + deArticulos("C_TEMPORADABASE")},
        {"TCOLOR", codigo, "SELECT " + codigo + " FROM TCOLOR WHERE CODIGO IN (SELECT S.C_COLOR FROM TARTICULOALMACEN S "
                                                "WHERE S.C_ARTICULO IN " + articulos
                               + ") OR CODIGO IN (SELECT D.C_COLOR FROM TDETALLEALBARAN D WHERE D.C_ALBARAN = ?)"},
    };
    for (const auto &m : maestros)
        im.fusiona(m.tabla, "CODIGO", m.columnas, m.seleccion);

    // The articles at the central's sale price ("PVP Central", as the program runs here).
    crudo::Sentencia &altaArticulo = im.insercion("TARTICULO", "CODIGO, DESCRIPCION, C_PROVEEDOR1, C_FAMILIA, C_SECCION, C_IVA, C_DIVISA, "
                                                               "C_TALLA, C_ACABADO, C_TEMPORADABASE, PRECIOCOMPRA, ARTICULOESPECIAL, PVP, MARGEN");
    crudo::Sentencia &leeArticulos = im.central(
        "SELECT A.CODIGO, A.DESCRIPCION, A.C_PROVEEDOR1, A.C_FAMILIA, A.C_SECCION, A.C_IVA, A.C_DIVISA, A.C_TALLA, "
                 "A.C_ACABADO, A.C_TEMPORADABASE, A.TARIFA1 AS PRECIOCOMPRA, 0 AS ARTICULOESPECIAL, "
                 "IIF(? = 1, A.PVP, (A.TARIFA1 * P.MARGENTIENDAS * 100 + 50) / 100) AS PVP, P.MARGENTIENDAS AS MARGEN "
                 "FROM TDETALLEALBARAN D JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                 "JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 WHERE D.C_ALBARAN = ? ORDER BY D.CODIGO");
    leeArticulos.entero(0, 1);
    leeArticulos.entero(1, 900);
    leeArticulos.abre();
    while (leeArticulos.siguiente()) {
        const std::string_view articulo = leeArticulos.texto(0);
        if (articulo.find_first_not_of(' ') == std::string_view::npos)
            throw std::runtime_error("articulo sin codigo en la central");
        if (im.existe("TARTICULO", "CODIGO", leeArticulos, 0))
            continue;
        ImportacionDesnuda::copia(altaArticulo, leeArticulos);
        altaArticulo.ejecuta();
    }
    // The stock rows, in one step of the conflict retry as the program makes them.
    crudo::Sentencia &filas = im.central("SELECT DISTINCT S.C_COLOR, S.C_ARTICULO, 1 AS C_ALMACEN FROM TARTICULOALMACEN S "
                            "JOIN TCOLOR C ON C.CODIGO = S.C_COLOR WHERE S.C_ARTICULO IN " + articulos);
    crudo::Sentencia &creaFila = im.local("EXECUTE PROCEDURE PCREARFILASTOCK (?, ?, ?, ?, ?)");
    creaFila.nulo(3);
    creaFila.nulo(4);
    tx.ejecuta("SAVEPOINT FILAS");
    filas.abre();
    while (filas.siguiente()) {
        creaFila.comoColumna(0, filas, 1);
        creaFila.entero(1, 1);
        creaFila.comoColumna(2, filas, 0);
        creaFila.ejecuta();
    }
    tx.ejecuta("RELEASE SAVEPOINT FILAS");
    im.fusiona("TCODIGOBARRAS", "CODIGOBARRAS", "CODIGOBARRAS, C_ARTICULO, C_COLOR, C_TALLA, DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, C_ALMACEN, ANULADO",
               "SELECT CODIGOBARRAS, C_ARTICULO, C_COLOR, C_TALLA, DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, 1 AS C_ALMACEN, "
               "0 AS ANULADO FROM TCODIGOBARRAS WHERE C_ARTICULO IN " + articulos,
               [](const crudo::Sentencia &f) {
                   const auto texto = [&f](unsigned c) { return QString::fromUtf8(f.texto(c).data(), qsizetype(f.texto(c).size())); };
                   return TValoresExternos::EsCodigoBarras(texto(0)) && (f.esNulo(3) || TValoresExternos::EsLetraTalla(texto(3)));
               });

    im.fusiona("TPEDIDO", "CODIGO", "CODIGO, C_SERIE, C_PROVEEDOR, FECHAPEDIDO, C_FORMAPAGO, C_DIVISA, SELECCION, AUXILIAR, EMITIDOEMAIL, "
                                    "GESTIONADO_CENTRAL, C_TEMPORADA",
               "SELECT CODIGO, C_SERIE, C_PROVEEDORALBARAN AS C_PROVEEDOR, FECHAALBARAN AS FECHAPEDIDO, 1 AS C_FORMAPAGO, "
               "C_DIVISA, 0 AS SELECCION, 0 AS AUXILIAR, 0 AS EMITIDOEMAIL, 0 AS GESTIONADO_CENTRAL, C_TEMPORADA "
               "FROM TALBARAN WHERE CODIGO = ?");
    crudo::Sentencia &lee = im.central("SELECT C_ARTICULO, C_COLOR, 1 AS C_ALMACEN, PRECIO, DESCUENTO, C_IVA, IVA, RECARGO, DESCRIPCION, "
                          "TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY CODIGO");
    crudo::Sentencia &ins = im.insercion("TDETALLEPEDIDO", "CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, DESCUENTO, C_IVA, "
                                                           "IVA, RECARGO, DESCRIPCION, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK");
    crudo::Sentencia &siguiente = im.local("EXECUTE PROCEDURE PC_DETALLEPEDIDOSIGUIENTE");
    ins.entero(1, 900);
    lee.abre();
    while (lee.siguiente()) {
        siguiente.ejecuta();
        ins.entero(0, siguiente.entero(0));
        ImportacionDesnuda::copia(ins, lee, 2);
        ins.ejecuta();
    }
    if (huella) {
        crudo::Sentencia &h = im.local(kHuella);
        h.abre();
        h.siguiente();
        QStringList v;
        for (unsigned c = 0; c < h.columnas(); ++c)
            v << QString::number(h.real(c));
        *huella = v.join(u' ');
        h.cierra();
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
        QString programa, suelo;
        importaAlbaran(&programa);
        importaAlbaranDesnudo(&suelo);
        if (programa != suelo)
            throw std::runtime_error(qPrintable(QStringLiteral("el suelo no guarda lo que el programa: %1 / %2").arg(programa, suelo)));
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
BENCHMARK(BM_ActClientesIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_ImportarAlbaranCentral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarAlbaranDesnudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarAlbaranIntercalado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(10));
BENCHMARK(BM_DelegacionesCentral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DelegacionesDesnudo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        g_desnuda.reset();
        g_central.reset();
        g_db.reset();
    });
}
