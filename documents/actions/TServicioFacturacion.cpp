/*
 * Runs sales or purchase invoicing over one scope at a time: a series, a listing within a series,
 * a party within a series, a single note, every pending note, or a chosen set of notes. Each
 * public Facturar method checks its series, party or note, and checks the date against every
 * series it would number. Only then does it hand a procedure call to ejecutar. ejecutar works in
 * the connection's default transaction under ConflictRetry: it marks any chosen notes, runs the
 * procedure and reads the counts back. The Venta or Compra type fixed at construction picks the
 * tables, link columns and procedure names everywhere.
 */
#include "documents/actions/TServicioFacturacion.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <cmath>

namespace {

// Marks go in chunks of bound codes: one statement per chunk instead of one per note.
constexpr int kTrozo = 200;

// Builds an UPDATE that sets SELECCION = 1 on n bound codes, touching only notes with no invoice
// link yet; e.g. n = 3 gives IN (?,?,?). venta picks TALBARAN and C_FACTURA, otherwise TPEDIDO and
// C_FACTURAPAGO. Callers pass chunks cut from a non-empty list, so n is at least 1.
QString marcas(int n, bool venta)
{
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return venta ? QStringLiteral("UPDATE TALBARAN SET SELECCION = 1 WHERE C_FACTURA IS NULL AND CODIGO IN (%1)").arg(q.join(QLatin1Char(',')))
                 : QStringLiteral("UPDATE TPEDIDO SET SELECCION = 1 WHERE C_FACTURAPAGO IS NULL AND CODIGO IN (%1)").arg(q.join(QLatin1Char(',')));
}

// The rows of a query (at most `limite`, -1 all) in the open transaction, or a read-only one.
QList<Row> filas(Connection &db, const QString &sql, const QVariantList &p, int limite = -1)
{
    // Joins the default transaction when one is open, so the rows include that transaction's own
    // uncommitted changes, such as the marks ejecutar sets before it calls the procedure.
    Statement st(db, db.defaultTransaction().inTransaction() ? &db.defaultTransaction() : nullptr);
    st.prepare(sql);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p[i]);
    st.execute();
    QList<Row> r;
    st.fetchRows(r, limite);
    st.close();
    return r;
}

Row primeraFila(Connection &db, const QString &sql, const QVariantList &p)
{
    const QList<Row> r = filas(db, sql, p, 1);
    return r.isEmpty() ? Row() : r.first();
}

} // namespace

bool TServicioFacturacion::ExisteSerie(const QString &serie)
{
    return m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TSERIE WHERE CODIGO = ?"), {serie}).toInt() > 0;
}

bool TServicioFacturacion::ExisteTercero(int codigo)
{
    const QString sql = m_tipo == Venta ? QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO = ?")
                                        : QStringLiteral("SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = ?");
    return m_db.selectValue(sql, {codigo}).toInt() > 0;
}

void TServicioFacturacion::comprobarSerie(const QString &serie)
{
    // A blank or whitespace-only series is refused without a query; the message shows the series
    // as passed in.
    if (serie.trimmed().isEmpty() || !ExisteSerie(serie))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FAC_SERIE_NO_EXISTE"), {serie}));
}

TResultadoFacturacion TServicioFacturacion::FacturarListadoSerie(const QString &serie, int listado, const QDate &fecha)
{
    // Checks come before ejecutar, so a bad series or date throws before any transaction work or
    // marking.
    comprobarSerie(serie);
    comprobarFechas({serie}, fecha);
    return ejecutar(m_tipo == Venta ? QStringLiteral("SELECT * FROM PFACTURARLISTADOSERIE(?, ?, ?)")
                                    : QStringLiteral("SELECT * FROM PFACTURARPAGOLISTADOSERIE(?, ?, ?)"),
                    {serie, listado, fecha});
}

TResultadoFacturacion TServicioFacturacion::FacturarSerie(const QString &serie, const QDate &fecha)
{
    comprobarSerie(serie);
    comprobarFechas({serie}, fecha);
    return ejecutar(m_tipo == Venta ? QStringLiteral("SELECT * FROM PFACTURARSERIE(?, ?)")
                                    : QStringLiteral("SELECT * FROM PFACTURARPAGOSERIE(?, ?)"),
                    {serie, fecha});
}

TResultadoFacturacion TServicioFacturacion::FacturarTerceroSerie(int tercero, const QString &serie, const QDate &fecha)
{
    comprobarSerie(serie);
    if (!ExisteTercero(tercero))
        throw DataSetError(TraduceMensajeFmt(m_tipo == Venta ? QStringLiteral("RSE_FAC_CLIENTE_NO_EXISTE")
                                                             : QStringLiteral("RSE_FAC_PROVEEDOR_NO_EXISTE"),
                                             {QString::number(tercero)}));
    comprobarFechas({serie}, fecha);
    return ejecutar(m_tipo == Venta ? QStringLiteral("SELECT * FROM PFACTURARCLIENTESERIE(?, ?, ?)")
                                    : QStringLiteral("SELECT * FROM PFACTURARPAGOPROVEEDORSERIE(?, ?, ?)"),
                    {tercero, serie, fecha});
}

TResultadoFacturacion TServicioFacturacion::FacturarAlbaran(int albaran, const QDate &fecha)
{
    const bool venta = m_tipo == Venta;
    // The LEFT JOIN keeps the note's row even when it has no invoice, with nulls in columns 1 to
    // 3; column 0 is the note's own series, the only one whose date is checked.
    const Row a = primeraFila(m_db,
                              venta ? QStringLiteral("SELECT A.C_SERIE, A.C_FACTURA, F.C_SERIE, F.NUMEROFACTURA FROM TALBARAN A "
                                                     "LEFT JOIN TFACTURA F ON F.CODIGO = A.C_FACTURA WHERE A.CODIGO = ?")
                                    : QStringLiteral("SELECT A.C_SERIE, A.C_FACTURAPAGO, F.C_SERIE, F.NUMEROFACTURAPAGO FROM TPEDIDO A "
                                                     "LEFT JOIN TFACTURAPAGO F ON F.CODIGO = A.C_FACTURAPAGO WHERE A.CODIGO = ?"),
                              {albaran});
    if (a.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FAC_ALBARAN_NO_EXISTE"), {QString::number(albaran)}));
    // A note is invoiced once: the second time says where it went.
    if (!a[1].isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FAC_ALBARAN_FACTURADO"),
                                             {QString::number(albaran), a[2].toString().trimmed() + QLatin1Char('/') + a[3].toString()}));
    comprobarFechas({a[0]}, fecha);
    return ejecutar(venta ? QStringLiteral("SELECT * FROM PFACTURARALBARAN(?, ?)") : QStringLiteral("SELECT * FROM PFACTURARPAGOALBARAN(?, ?)"),
                    {albaran, fecha});
}

TResultadoFacturacion TServicioFacturacion::FacturarTodo(const QDate &fecha)
{
    // An empty list makes seriesPendientes read the series of every uninvoiced note, so the date
    // is checked against each of them.
    comprobarFechas(seriesPendientes({}), fecha);
    return ejecutar(m_tipo == Venta ? QStringLiteral("SELECT * FROM PFACTURARTODO(?)") : QStringLiteral("SELECT * FROM PFACTURARPAGOTODO(?)"),
                    {fecha});
}

TResultadoFacturacion TServicioFacturacion::FacturarSeleccion(const QList<QVariant> &albaranes, const QDate &fecha)
{
    // The notes travel as marcar and are flagged inside ejecutar's transaction before the
    // procedure runs; an empty list checks every pending series, as FacturarTodo does, and marks
    // nothing.
    comprobarFechas(seriesPendientes(albaranes), fecha);
    return ejecutar(m_tipo == Venta ? QStringLiteral("SELECT * FROM PFACTURAR(?)") : QStringLiteral("SELECT * FROM PFACTURARPAGO(?)"),
                    {fecha}, albaranes);
}

TResultadoFacturacion TServicioFacturacion::ejecutar(const QString &llamada, const QVariantList &params,
                                                     const QList<QVariant> &marcar)
{
    TResultadoFacturacion r;
    Transaction &tx = m_db.defaultTransaction();
    // The body may run again under ConflictRetry, so r is reset and the marking is repeated on
    // each run.
    ConflictRetry::Ejecutar(tx, [&] {
        r = TResultadoFacturacion();
        // For sales, GEN_ID with increment 0 reads the generator without advancing it, so invoices
        // this run creates get codes above base, which the count below relies on; purchases leave
        // base at 0.
        const int base = m_tipo == Venta ? m_db.selectValue(QStringLiteral("SELECT GEN_ID(GC_FACTURA, 0) FROM RDB$DATABASE")).toInt() : 0;
        // Marks in chunks of kTrozo: 450 codes give statements of 200, 200 and 50 codes.
        for (int i = 0; i < marcar.size(); i += kTrozo) {
            const QList<QVariant> trozo = marcar.mid(i, kTrozo);
            m_db.executeSql(marcas(int(trozo.size()), m_tipo == Venta), QVariantList(trozo.begin(), trozo.end()));
        }
        const Row f = primeraFila(m_db, llamada, params);
        // The procedure's row carries invoices, notes, parties and total in columns 0 to 3; with
        // no row or fewer columns, r keeps its zeros.
        if (f.size() >= 4) {
            r.facturas = f[0].toInt();
            r.albaranes = f[1].toInt();
            r.clientes = f[2].toInt();
            r.importe = f[3].toDouble();
        }
        // Sales only, and only when invoices were made: true if any invoice coded above base is in
        // a series with SUJETATBAI = 1 and still has a null IDTBAI.
        if (m_tipo == Venta && r.facturas > 0)
            r.pendienteTBAI = m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
                                                              "WHERE F.CODIGO > ? AND S.SUJETATBAI = 1 AND F.IDTBAI IS NULL"),
                                               {base})
                                  .toInt()
                              > 0;
    }, ConflictRetry::UnaVez());
    return r;
}

QList<QVariant> TServicioFacturacion::seriesPendientes(const QList<QVariant> &albaranes)
{
    const QString tabla = m_tipo == Venta ? QStringLiteral("TALBARAN") : QStringLiteral("TPEDIDO");
    const QString enlace = m_tipo == Venta ? QStringLiteral("C_FACTURA") : QStringLiteral("C_FACTURAPAGO");
    QList<Row> leidas;
    if (albaranes.isEmpty()) {
        leidas = filas(m_db, QStringLiteral("SELECT DISTINCT C_SERIE FROM %1 WHERE %2 IS NULL").arg(tabla, enlace), {});
    } else {
        // Given notes are queried in chunks of kTrozo, so one series can come back from several
        // chunks; the loop below removes the repeats.
        for (int i = 0; i < albaranes.size(); i += kTrozo) {
            const QList<QVariant> trozo = albaranes.mid(i, kTrozo);
            QStringList q;
            for (int j = 0; j < trozo.size(); ++j)
                q << QStringLiteral("?");
            leidas += filas(m_db, QStringLiteral("SELECT DISTINCT C_SERIE FROM %1 WHERE %2 IS NULL AND CODIGO IN (%3)").arg(tabla, enlace, q.join(u',')),
                            QVariantList(trozo.begin(), trozo.end()));
        }
    }
    QList<QVariant> series;
    // Keeps first-seen order and drops repeats and empty rows; e.g. chunks returning A, B and then
    // B, C give A, B, C.
    for (const Row &r : leidas)
        if (!r.isEmpty() && !series.contains(r[0]))
            series << r[0];
    return series;
}

void TServicioFacturacion::comprobarFechas(const QList<QVariant> &series, const QDate &fecha)
{
    // The run's invoices take the next numbers of their series: none may be dated before the last.
    TServicioFactura facturas(m_db);
    // One ComprobarFechaSerie call per series, passing whether this is a purchase run, two null
    // values and the date at midnight; an empty list checks nothing.
    for (const QVariant &serie : series)
        facturas.ComprobarFechaSerie(m_tipo == Compra, serie, QVariant(), QVariant(), QDateTime(fecha, QTime(0, 0)));
}

QList<Row> TServicioFacturacion::ClientesBajoMinimo(const QList<QVariant> &albaranes, qint64 minimoCentimos, QList<FieldDef> *defs)
{
    QList<Row> filas;
    Transaction &tx = m_db.defaultTransaction();
    // propia records whether this method opened the transaction; only then does it roll back, so a
    // caller's open transaction keeps its own work and the marks set here.
    const bool propia = !tx.inTransaction();
    if (propia)
        tx.start();
    try {
        for (int i = 0; i < albaranes.size(); i += kTrozo) {
            const QList<QVariant> trozo = albaranes.mid(i, kTrozo);
            // Marks always go to the sales tables (true), whatever m_tipo is, since the query
            // below reads TALBARAN.
            m_db.executeSql(marcas(int(trozo.size()), true), QVariantList(trozo.begin(), trozo.end()));
        }
        // Sums in cents: a customer at 100,00 meets a minimum of 100,00 however the doubles add up.
        Statement st(m_db, &tx);
        // Only marked notes without an invoice count, and customers with FACTURAPORALBARAN set are
        // left out; a note whose customer row is missing still counts, since COALESCE turns the
        // null into 0.
        st.prepare(QStringLiteral("SELECT A.C_CLIENTE, B.RAZONSOCIAL, SUM(A.SUBTOTAL) SUMA_BASEIMPONIBLE, COUNT(*) NUM_ALBARANES "
                                  "FROM TALBARAN A LEFT OUTER JOIN TCLIENTE B ON A.C_CLIENTE = B.CODIGO "
                                  "WHERE COALESCE(B.FACTURAPORALBARAN, 0) = 0 AND A.SELECCION = 1 AND A.C_FACTURA IS NULL "
                                  "GROUP BY A.C_CLIENTE, B.RAZONSOCIAL "
                                  "HAVING SUM(F_REDONDEAR(A.SUBTOTAL * 100, 0)) < ? ORDER BY 1"));
        // The bound is compared with each customer's sum of SUBTOTAL × 100 passed through
        // F_REDONDEAR; e.g. notes of 60,00 and 40,00 give 6000 + 4000 = 10000, not below a minimum
        // of 10000, so that customer is not returned.
        st.setParam(0, double(minimoCentimos));
        st.execute();
        if (defs)
            *defs = st.fields();
        st.fetchRows(filas, -1);
        st.close();
    } catch (...) {
        if (propia)
            tx.rollback();
        throw;
    }
    // The marks were only the question: other users never see them.
    if (propia)
        tx.rollback();
    return filas;
}

QVariantList TServicioFacturacion::ArgumentosResumen(const TResultadoFacturacion &r)
{
    const QString salto = QStringLiteral("\n");
    // Seven values: the three counts with a newline after each, then the total formatted by
    // DisplayFormat.
    return {r.facturas, salto, r.albaranes, salto, r.clientes, salto, DisplayFormat::formatFloat(QStringLiteral(",#0.00"), r.importe)};
}

void TServicioFacturacion::MostrarResumen(Tipo tipo, const TResultadoFacturacion &r)
{
    TUtilMensajes::AvisoFmt(tipo == Venta ? QStringLiteral("WRN_AVISOFACTURACION") : QStringLiteral("WRN_AVISOFACTURACIONCOMPRA"),
                            ArgumentosResumen(r));
}
