#include "pos/TDevolucionTicket.h"

#include "core/TIdioma.h"
#include "core/UtilRedondeo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <memory>

namespace {

// The rows of one read, in the caller's open transaction or a short read-only one.
QList<Row> filas(Connection &c, const QString &sql, const QVariantList &params)
{
    Transaction &principal = c.defaultTransaction();
    std::unique_ptr<Transaction> propia;
    Transaction *tx = &principal;
    if (!principal.inTransaction()) {
        propia = std::make_unique<Transaction>(c, Transaction::Isolation::ReadOnly);
        propia->start();
        tx = propia.get();
    }
    const QList<Row> out = Statement::allRows(c, tx, sql, params);
    if (propia)
        propia->commit();
    return out;
}

QString nombreTicket(const QVariant &serie, const QVariant &numero)
{
    return serie.toString().trimmed() + QLatin1Char('-') + QString::number(numero.toInt());
}

qint64 centimos(double v)
{
    return qint64(UtilRedondeo::escaladoRedondeado(v, 2));
}

QString importe(qint64 centimos)
{
    return DisplayFormat::formatFloat(QStringLiteral("#,##0.00"), double(centimos) / 100.0);
}

// What is left to return of a line, as PTICKETRESTANTE gives it: anything at all.
const char *kQuedaAlgo = "IIF(CONTALLAS = 1, ABS(RA) + ABS(RB) + ABS(RC) + ABS(RD) + ABS(RE) + ABS(RF) + ABS(RG) "
                         "+ ABS(RH) + ABS(RI) + ABS(RJ) + ABS(RK), ABS(RCANTIDAD)) > 0.0005";

// The total of the ticket and the sum of the totals of its returns, in cents.
void importes(Connection &c, const QString &serie, int numero, double total, qint64 &vendido, qint64 &devuelto)
{
    vendido = centimos(total);
    const QList<Row> r = filas(c,
                               QStringLiteral("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM TTICKET WHERE SERIEFACTURARECTIFICADA = ? "
                                              "AND NUMEROFACTURARECTIFICADA = ? AND RECTIFICATIVA = 1"),
                               {serie, numero});
    devuelto = r.isEmpty() ? 0 : centimos(r.first().value(0).toDouble());
}

QString listaAbonos(const QStringList &abonos)
{
    return abonos.isEmpty() ? TIdioma::instancia().traduce(QStringLiteral("ninguno")) : abonos.join(QStringLiteral(", "));
}

constexpr double kCero = 0.0005;

// The series and number of the ticket a return corrects; false when the ticket is no return or
// names none.
bool ticketCorregido(Connection &c, int abono, QString &serie, int &numero)
{
    const QList<Row> a = filas(c,
                               QStringLiteral("SELECT RECTIFICATIVA, SERIEFACTURARECTIFICADA, NUMEROFACTURARECTIFICADA FROM TTICKET "
                                              "WHERE CODIGO = ?"),
                               {abono});
    if (a.isEmpty() || a.first().value(0).toInt() != 1 || a.first().value(1).toString().trimmed().isEmpty())
        return false;
    serie = a.first().value(1).toString().trimmed();
    numero = a.first().value(2).toInt();
    return true;
}

// The sale of series and number given (code and total); empty when this database has none. The
// oldest when a number were ever repeated, the same for every caller.
QList<Row> ticketVendido(Connection &c, const QString &serie, int numero)
{
    return filas(c,
                 QStringLiteral("SELECT FIRST 1 CODIGO, SUBTOTAL FROM TTICKET WHERE C_SERIE = ? AND NUMEROTICKET = ? "
                                "AND COALESCE(RECTIFICATIVA, 0) = 0 ORDER BY CODIGO"),
                 {serie, numero});
}

} // namespace

void TDevolucionTicket::EnlazarLineas(Connection &c, int abono)
{
    // The matching, and the price each part takes, is the database's, beside what it says is left.
    // It reads what other returns left, so it is not run again: a held window keeps its rows from here.
    c.executeSql(QStringLiteral("EXECUTE PROCEDURE PTICKETENLAZAABONO(?)"), {abono}, Writes::Once);
}

QStringList TDevolucionTicket::Abonos(Connection &c, const QString &serie, int numero, int excepto)
{
    QStringList out;
    for (const Row &r : filas(c,
                              QStringLiteral("SELECT C_SERIE, NUMEROTICKET, FECHAHORA FROM TTICKET WHERE SERIEFACTURARECTIFICADA = ? "
                                             "AND NUMEROFACTURARECTIFICADA = ? AND RECTIFICATIVA = 1 AND CODIGO <> ? "
                                             "ORDER BY FECHAHORA, CODIGO"),
                              {serie, numero, excepto}))
        out << QStringLiteral("%1 (%2)").arg(nombreTicket(r.value(0), r.value(1)),
                                              DisplayFormat::dateToStr(r.value(2).toDateTime().date()));
    return out;
}

int TDevolucionTicket::Crear(Connection &c, int ticket, int cierre, const QString &serie)
{
    const int lineas = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM PTICKETRESTANTE(?) WHERE ") + QLatin1String(kQuedaAlgo),
                                     {ticket})
                           .toInt();
    if (lineas == 0)
        return 0;
    // Generators stand outside transactions: codes taken once, never again when the rows are.
    const int codigo = c.selectValue(QStringLiteral("EXECUTE PROCEDURE PC_TICKETSIGUIENTE"), {}, Writes::Nothing).toInt();
    const int primera =
        c.selectValue(QStringLiteral("SELECT GEN_ID(GC_DETALLETICKET, CAST(? AS INTEGER)) FROM RDB$DATABASE"), {lineas}).toInt() - lineas + 1;
    // Every code and the date given: run again in a held window, it writes the same return. It
    // writes the return's own ticket and lines alone (the engine's marks check it): a new return
    // keeps the window's engine transaction across the cashier's pauses.
    Statement st(c);
    st.prepare(QStringLiteral("EXECUTE PROCEDURE PTICKETDEVOLUCIONCODIGOS(?, ?, ?, ?, ?, ?)"));
    st.declare(Writes::Repeatable);
    st.declareTable(QStringLiteral("TTICKET"));
    const QVariantList valores{ticket, cierre, serie, codigo, primera, QDateTime::currentDateTime()};
    for (int i = 0; i < valores.size(); ++i)
        st.setParam(i, valores[i]);
    st.execute();
    st.close();
    return codigo;
}

void TDevolucionTicket::ComprobarAbonable(Connection &c, int ticket, const QString &serieAbono)
{
    const QList<Row> t = filas(c,
                               QStringLiteral("SELECT T.C_SERIE, T.NUMEROTICKET, T.SUBTOTAL, T.IDTBAI, "
                                              "(SELECT S.SUJETATBAI FROM TSERIE S WHERE S.CODIGO = ?) FROM TTICKET T "
                                              "WHERE T.CODIGO = ?"),
                               {serieAbono, ticket});
    if (t.isEmpty())
        return;
    const QString serie = t.first().value(0).toString().trimmed();
    const int numero = t.first().value(1).toInt();
    const QString nombre = nombreTicket(serie, numero);
    if (!t.first().value(3).toString().isEmpty() && t.first().value(4).toInt() != 1)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_ABONO_SERIE_SIN_TBAI"), {nombre, serieAbono}));
    qint64 vendido = 0, devuelto = 0;
    importes(c, serie, numero, t.first().value(2).toDouble(), vendido, devuelto);
    const bool quedanLineas =
        !filas(c, QStringLiteral("SELECT FIRST 1 C_LINEA FROM PTICKETRESTANTE(?) WHERE ") + QLatin1String(kQuedaAlgo), {ticket})
             .isEmpty();
    // Returns made before their lines named the sold line count through their amount.
    const bool quedaImporte = vendido <= 0 || vendido + devuelto > 0;
    if (!quedanLineas || !quedaImporte)
        throw DataSetError(
            TraduceMensajeFmt(QStringLiteral("RSE_TPV_TICKET_YA_ABONADO"), {nombre, listaAbonos(Abonos(c, serie, numero))}));
}

void TDevolucionTicket::ComprobarAbono(Connection &c, int abono)
{
    QString serie;
    int numero = 0;
    if (!ticketCorregido(c, abono, serie, numero))
        return;
    const QList<Row> o = ticketVendido(c, serie, numero);
    if (o.isEmpty())
        return;
    const int origen = o.first().value(0).toInt();
    const QString nombre = nombreTicket(serie, numero);

    // Every line gives back a line of the ticket, of the same article and colour.
    QHash<int, QPair<QString, QVariant>> vendidas;
    for (const Row &l : filas(c, QStringLiteral("SELECT CODIGO, C_ARTICULO, C_COLOR FROM TDETALLETICKET WHERE C_TICKET = ?"), {origen}))
        vendidas.insert(l.value(0).toInt(), {l.value(1).toString().trimmed(), l.value(2)});
    // "CODIGO + 0": the return's few lines are sorted, the key index of every line is not walked.
    for (const Row &l : filas(c,
                              QStringLiteral("SELECT C_LINEAORIGEN, C_ARTICULO, C_COLOR, DESCRIPCION, CANTIDAD FROM TDETALLETICKET "
                                             "WHERE C_TICKET = ? ORDER BY CODIGO + 0"),
                              {abono})) {
        const auto it = l.value(0).isNull() ? vendidas.constEnd() : vendidas.constFind(l.value(0).toInt());
        if (it == vendidas.constEnd() || it->first != l.value(1).toString().trimmed() || it->second.toInt() != l.value(2).toInt()) {
            const QString linea = (l.value(1).toString().trimmed() + QLatin1Char(' ') + l.value(3).toString().trimmed()).trimmed();
            // A line that adds what a sale adds gives nothing back: the cashier is told the sign.
            const double q = l.value(4).toDouble();
            if (l.value(0).isNull() && std::abs(q) >= kCero && (q > 0) == (o.first().value(1).toDouble() >= 0))
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_ABONO_LINEA_SIN_DEVOLVER"), {linea}));
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_ABONO_LINEA_AJENA"), {linea, nombre}));
        }
    }
    if (!filas(c, QStringLiteral("SELECT FIRST 1 C_LINEA FROM PTICKETRESTANTE(?) WHERE EXCEDIDO = 1"), {origen}).isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_ABONO_EXCEDE"),
                                             {nombre, listaAbonos(Abonos(c, serie, numero, abono))}));
    qint64 vendido = 0, devuelto = 0;
    importes(c, serie, numero, o.first().value(1).toDouble(), vendido, devuelto);
    if ((vendido >= 0 && vendido + devuelto < 0) || (vendido < 0 && vendido + devuelto > 0)) {
        qint64 esteAbono = 0, otros = 0;
        const QList<Row> s = filas(c, QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {abono});
        esteAbono = s.isEmpty() ? 0 : centimos(s.first().value(0).toDouble());
        otros = devuelto - esteAbono;
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_ABONO_IMPORTE"),
                                             {importe(-esteAbono), nombre, importe(vendido + otros)}));
    }
}
