#include "documents/treasury/TServicioRemesa.h"

#include "core/TIdioma.h"
#include "core/UtilRedondeo.h"
#include "documents/accounting/TExportaUtil.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QDir>
#include <stdexcept>

namespace {

[[noreturn]] void fallaRemesa(const char *clave, const QVariantList &args = {})
{
    throw DataSetError(TraduceMensajeFmt(QString::fromLatin1(clave), args));
}

const char *tablaDocs(bool cobros) { return cobros ? "TRECIBO" : "TDOCPAGO"; }
const char *enlace(bool cobros) { return cobros ? "C_COBRO" : "C_PAGO"; }
const char *tablaRemesa(bool cobros) { return cobros ? "TCOBRO" : "TPAGO"; }

// The cents of the file: amount times 100, half away from zero.
qint64 centimosRemesa(double importe)
{
    return qint64(UtilRedondeo::escaladoRedondeado(importe, 2));
}

QString izquierda(const QString &s, int n)
{
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char(' '));
}

QString derecha(const QString &s, int n)
{
    return s.size() >= n ? s.left(n) : QString(n - s.size(), QLatin1Char('0')) + s;
}

} // namespace

TServicioRemesa::TServicioRemesa(Connection &db, Transaction *tx) : m_db(db), m_tx(tx) {}

namespace {
QList<Row> filasRemesa(Connection &db, Transaction *tx, const QString &sql, const QVariantList &p)
{
    Statement st(db, tx);
    st.prepare(sql);
    // Every write here sets values by key or by remittance, from the rows as they stand: run again
    // in a held window's transaction it writes the same rows the same way.
    if (!st.isSelect())
        st.declare(Writes::Repeatable);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p[i]);
    st.execute();
    QList<Row> r;
    if (st.isSelect())
        st.fetchRows(r, -1);
    st.close();
    return r;
}
} // namespace

TServicioRemesa::Totales TServicioRemesa::LeerTotales(bool cobros, int codigo)
{
    const auto r = filasRemesa(m_db, m_tx,
                         QStringLiteral("SELECT SUM(IMPORTE), COUNT(CODIGO) FROM %1 WHERE %2 = ?")
                             .arg(QLatin1String(tablaDocs(cobros)), QLatin1String(enlace(cobros))),
                         {codigo});
    Totales t;
    if (!r.isEmpty()) {
        t.total = r[0].value(0).toDouble();
        t.documentos = r[0].value(1).toInt();
    }
    return t;
}

void TServicioRemesa::IgualarFechas(int cobro, const QDateTime &fecha)
{
    filasRemesa(m_db, m_tx, QStringLiteral("UPDATE TRECIBO SET FECHAVENCIMIENTO = ? WHERE C_COBRO = ?"), {fecha, cobro});
}

void TServicioRemesa::CambiarConceptos(int cobro, const QString &texto)
{
    if (!texto.isEmpty()) {
        filasRemesa(m_db, m_tx, QStringLiteral("UPDATE TRECIBO SET CONCEPTO = ? WHERE C_COBRO = ?"), {texto.left(80), cobro});
        return;
    }
    filasRemesa(m_db, m_tx,
          QStringLiteral("UPDATE TRECIBO R SET CONCEPTO = (SELECT CAST(? AS VARCHAR(30)) || COALESCE(F.C_SERIE, '') || '/' || "
                         "COALESCE(CAST(F.NUMEROFACTURA AS VARCHAR(12)), '') FROM TFACTURA F WHERE F.CODIGO = R.C_FACTURA) "
                         "WHERE R.C_COBRO = ?"),
          {QStringLiteral("Cobro Nº Factura: "), cobro});
}

void TServicioRemesa::ActualizarIBAN(int cobro)
{
    const auto sin = filasRemesa(m_db, m_tx,
                           QStringLiteral("SELECT FIRST 1 R.CODIGO FROM TRECIBO R WHERE R.C_COBRO = ? AND NOT EXISTS "
                                          "(SELECT 1 FROM TCLIENTE C WHERE C.CODIGO = R.C_CLIENTE) ORDER BY R.CODIGO"),
                           {cobro});
    if (!sin.isEmpty())
        fallaRemesa("RSE_REM_SIN_CLIENTE", {sin[0].value(0).toString()});
    filasRemesa(m_db, m_tx,
          QStringLiteral("UPDATE TRECIBO R SET IBAN = (SELECT C.IBAN FROM TCLIENTE C WHERE C.CODIGO = R.C_CLIENTE), "
                         "BIC = (SELECT C.BIC FROM TCLIENTE C WHERE C.CODIGO = R.C_CLIENTE) WHERE R.C_COBRO = ?"),
          {cobro});
}

void TServicioRemesa::TodosPagados(bool cobros, int codigo)
{
    filasRemesa(m_db, m_tx,
          QStringLiteral("UPDATE %1 SET PAGADO = 1 WHERE %2 = ?").arg(QLatin1String(tablaDocs(cobros)), QLatin1String(enlace(cobros))),
          {codigo});
}

void TServicioRemesa::Marcar(bool cobros, int documento, const QString &campo, bool marcado)
{
    // The column is one of two names of the program's own, never the caller's text.
    const bool pagado = campo.compare(QLatin1String("PAGADO"), Qt::CaseInsensitive) == 0;
    if (!pagado && campo.compare(QLatin1String("DEVUELTO"), Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("TServicioRemesa::Marcar: PAGADO o DEVUELTO");
    Statement st(m_db, m_tx);
    st.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE CODIGO = ?")
                   .arg(QLatin1String(tablaDocs(cobros)), pagado ? QStringLiteral("PAGADO") : QStringLiteral("DEVUELTO")));
    // By key to a value: run again, it writes the same.
    st.declare(Writes::Repeatable);
    st.setParam(0, marcado ? 1 : 0);
    st.setParam(1, documento);
    st.execute();
    st.close();
}

void TServicioRemesa::Anadir(bool cobros, int documento, int codigo)
{
    const auto d = filasRemesa(m_db, m_tx,
                         QStringLiteral("SELECT D.%2, D.C_DIVISA, R.C_DIVISA FROM %1 D, %3 R WHERE D.CODIGO = ? AND R.CODIGO = ?")
                             .arg(QLatin1String(tablaDocs(cobros)), QLatin1String(enlace(cobros)), QLatin1String(tablaRemesa(cobros))),
                         {documento, codigo});
    if (d.isEmpty())
        fallaRemesa("RSE_REM_NO_RECIBO");
    const QVariant actual = d[0].value(0);
    if (!actual.isNull() && actual.toInt() != codigo)
        fallaRemesa(cobros ? "RSE_REM_EN_OTRO_COBRO" : "RSE_REM_EN_OTRO_PAGO", {QString::number(documento), actual.toString()});
    const QString divDoc = d[0].value(1).toString().trimmed(), divRem = d[0].value(2).toString().trimmed();
    if (!divRem.isEmpty() && divDoc != divRem)
        fallaRemesa("RSE_REM_DIVISA", {QString::number(documento), divDoc, divRem});
    filasRemesa(m_db, m_tx,
          // Only while it is still free (or already here): run again after another workstation put it
          // into another remittance, it touches no row and the step is refused.
          QStringLiteral("UPDATE %1 SET %2 = ? WHERE CODIGO = ? AND (%2 IS NULL OR %2 = ?)")
              .arg(QLatin1String(tablaDocs(cobros)), QLatin1String(enlace(cobros))),
          {codigo, documento, codigo});
}

void TServicioRemesa::Quitar(bool cobros, int documento)
{
    filasRemesa(m_db, m_tx,
          QStringLiteral("UPDATE %1 SET %2 = NULL WHERE CODIGO = ?").arg(QLatin1String(tablaDocs(cobros)), QLatin1String(enlace(cobros))),
          {documento});
}

int TServicioRemesa::DuplicarDevuelto(int recibo, bool negativo)
{
    Statement st(m_db, m_tx);
    st.prepare(QStringLiteral("EXECUTE PROCEDURE PRECIBODEVUELTO ?, ?"));
    // It takes the copy's code from the receipts' counter: run again it would make a second copy.
    st.declare(Writes::Once);
    st.setParam(0, recibo);
    st.setParam(1, negativo ? 1 : 0);
    st.execute();
    const int copia = st.outputRow().value(0).toInt();
    st.close();
    return copia;
}

QList<HallazgoRecibo> TServicioRemesa::Validar(int cobro, int norma)
{
    QList<HallazgoRecibo> r;
    for (const Row &f : filasRemesa(m_db, m_tx,
                              QStringLiteral("SELECT C_RECIBO, C_ERROR, DESCRIPCIONERROR, TIPOERROR, CONCEPTO FROM PVALIDACOBRO(?, ?)"),
                              {cobro, norma})) {
        HallazgoRecibo h;
        h.recibo = f.value(0).toInt();
        h.error = f.value(1).toInt();
        h.descripcion = f.value(2).toString().trimmed();
        h.tipo = f.value(3).toString().trimmed();
        h.concepto = f.value(4).toString().trimmed();
        r << h;
    }
    return r;
}

QString TServicioRemesa::TextoIncidencias(const QList<HallazgoRecibo> &h)
{
    QString t;
    for (const HallazgoRecibo &x : h) {
        t += (x.tipo == QLatin1String("E") ? QStringLiteral("Error") : QStringLiteral("Aviso")) + QLatin1Char('\n');
        t += QStringLiteral("Nº Recibo: %1 Concepto: %2\n").arg(x.recibo).arg(x.concepto);
        t += x.descripcion + QLatin1Char('\n');
        t += QString(37, QLatin1Char('-')) + QLatin1Char('\n');
    }
    return t;
}

QStringList TServicioRemesa::LineasGSE(const QDate &fecha, const QString &cuentaBanco, const QList<ReciboGSE> &recibos)
{
    if (recibos.size() > 9999)
        fallaRemesa("RSE_GSE_MAXIMO", {QString::number(recibos.size())});
    QStringList l;
    l << QStringLiteral("01") + izquierda(fecha.toString(QStringLiteral("yyyyMMdd")), 8) + cuentaBanco;
    qint64 total = 0;
    for (const ReciboGSE &r : recibos) {
        if (r.cliente.isNull())
            fallaRemesa("RSE_SEPA_SIN_CLIENTE", {QString::number(r.codigo)});
        const qint64 cliente = r.cliente.toLongLong();
        // The account is 430 followed by the customer's code in four digits.
        if (cliente < 0 || cliente > 99999)
            fallaRemesa("RSE_GSE_CUENTA", {QString::number(cliente), QString::number(r.codigo)});
        const qint64 c = centimosRemesa(r.importe);
        if (c < 0)
            fallaRemesa("RSE_GSE_NEGATIVO", {QString::number(r.codigo)});
        if (c > 9999999999LL)
            fallaRemesa("RSE_GSE_IMPORTE", {QString::number(r.codigo), QString::number(c)});
        l << QStringLiteral("02") + izquierda(QString::number(cliente + 4300000), 8) + derecha(QString::number(c), 10);
        total += c;
    }
    if (total > 9999999999LL)
        fallaRemesa("RSE_GSE_TOTAL", {QString::number(total)});
    l << QStringLiteral("03") + derecha(QString::number(recibos.size()), 4) + derecha(QString::number(total), 10);
    return l;
}

QString TServicioRemesa::ContabilizarGSE(int cobro, const QString &carpeta)
{
    const auto cab = filasRemesa(m_db, m_tx,
                           QStringLiteral("SELECT C.FECHAEMISION, B.CODIGO, B.CUENTACONTABLE FROM TCOBRO C "
                                          "LEFT JOIN TBANCO B ON B.CODIGO = C.C_BANCO WHERE C.CODIGO = ?"),
                           {cobro});
    if (cab.isEmpty())
        fallaRemesa("RSE_REM_NO_REMESA");
    if (cab[0].value(1).isNull())
        fallaRemesa("RSE_GSE_BANCO");
    QList<ReciboGSE> recibos;
    for (const Row &f : filasRemesa(m_db, m_tx,
                              QStringLiteral("SELECT CODIGO, C_CLIENTE, IMPORTE FROM TRECIBO WHERE C_COBRO = ? ORDER BY CODIGO"),
                              {cobro}))
        recibos << ReciboGSE{f.value(0).toInt(), f.value(1), f.value(2).toDouble()};
    const QStringList lineas = LineasGSE(cab[0].value(0).toDate(), cab[0].value(2).toString().trimmed(), recibos);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("remesa.txt"));
    TExportaUtil remesa;
    remesa.NuevoFichero(ruta);
    for (const QString &l : lineas)
        remesa.WriteBuffer(l);
    remesa.CierraFichero();
    return ruta;
}

namespace {
int generarRemesa(Connection &db, Transaction *tx, bool cobros, const QString &serie, const QVariant &banco,
                  const QVariant &divisa, const QDate &fecha)
{
    const auto r = filasRemesa(db, tx,
                         QStringLiteral("SELECT %1 FROM %2(?, ?, ?, ?)")
                             .arg(QLatin1String(enlace(cobros)), cobros ? QStringLiteral("PGENERACOBRO") : QStringLiteral("PGENERAPAGO")),
                         {serie.left(1), banco, divisa, fecha});
    if (r.isEmpty() || r[0].value(0).isNull())
        fallaRemesa("RSE_REM_NO_REMESA");
    return r[0].value(0).toInt();
}
} // namespace

int TServicioRemesa::Generar(bool cobros, const QList<int> &documentos, const QString &serie, const QVariant &banco,
                             const QVariant &divisa, const QDate &fecha)
{
    if (documentos.isEmpty())
        fallaRemesa(cobros ? "RSE_REM_NADA_SELECCIONADO_COBRO" : "RSE_REM_NADA_SELECCIONADO_PAGO");
    Transaction &t = m_tx ? *m_tx : m_db.defaultTransaction();
    TransactionGuard guardia(t);
    int codigo = 0;
    ConflictRetry::Ejecutar(t, [&] {
        const QString tabla = QLatin1String(tablaDocs(cobros));
        // Marks left by an older failure never join this remittance.
        filasRemesa(m_db, &t, QStringLiteral("UPDATE %1 SET SELECCIONADO = 0 WHERE SELECCIONADO = 1").arg(tabla), {});
        Statement st(m_db, &t);
        st.prepare(QStringLiteral("UPDATE %1 SET SELECCIONADO = 1 WHERE CODIGO = ? AND %2 IS NULL AND C_DIVISA IS NOT DISTINCT FROM ?")
                       .arg(tabla, QLatin1String(enlace(cobros))));
        for (int d : documentos) {
            st.setParam(0, d);
            st.setParam(1, divisa);
            st.execute();
            if (st.rowsAffected() == 1)
                continue;
            // Not marked: taken by another remittance meanwhile, or of another currency.
            const auto f = filasRemesa(m_db, &t, QStringLiteral("SELECT %1, C_DIVISA FROM %2 WHERE CODIGO = ?")
                                               .arg(QLatin1String(enlace(cobros)), tabla), {d});
            if (!f.isEmpty() && f[0].value(0).isNull())
                fallaRemesa("RSE_REM_DIVISA", {QString::number(d), f[0].value(1).toString().trimmed(), divisa.toString()});
            fallaRemesa("RSE_REM_DOCUMENTO_NO_LIBRE", {QString::number(d)});
        }
        st.close();
        codigo = generarRemesa(m_db, &t, cobros, serie, banco, divisa, fecha);
    }, ConflictRetry::UnaVez());
    guardia.commit();
    return codigo;
}

int TServicioRemesa::GenerarPara(bool cobros, int documento, const QString &serie, const QVariant &banco,
                                 const QVariant &divisa, const QDate &fecha)
{
    const int codigo = generarRemesa(m_db, m_tx, cobros, serie, banco, divisa, fecha);
    Anadir(cobros, documento, codigo);
    return codigo;
}
