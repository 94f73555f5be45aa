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
#include <algorithm>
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

// ---- typed return lines matched to sold lines ----

constexpr double kCero = 0.0005;
constexpr int kTallas = 11;   // TA..TK; index kTallas is CANTIDAD

QString columna(int i)
{
    return i < kTallas ? QStringLiteral("T") + QChar(u'A' + i) : QStringLiteral("CANTIDAD");
}

struct LineaVendida {
    int codigo = 0;
    QString articulo;
    QVariant color;
    bool conTallas = false;
    double vendido[kTallas + 1] = {};
    double queda[kTallas + 1] = {};
};

// How much of `dado` (given back: the opposite sign of what was sold) the sold quantity `vendido`
// with `queda` left can still take.
double cabe(double vendido, double queda, double dado)
{
    if (std::abs(dado) < kCero || std::abs(vendido) < kCero || (vendido > 0) == (dado > 0) || queda * vendido <= 0)
        return 0;
    return std::abs(queda);
}

bool mismoColor(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a.toInt() == b.toInt());
}

QVariant cantidadLinea(double v)
{
    return std::abs(v) < kCero ? QVariant() : QVariant(v);
}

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

} // namespace

void TDevolucionTicket::EnlazarLineas(Connection &c, int abono)
{
    QString serie;
    int numero = 0;
    if (!ticketCorregido(c, abono, serie, numero))
        return;
    QString tallas;
    for (int i = 0; i <= kTallas; ++i)
        tallas += QStringLiteral(", COALESCE(%1, 0)").arg(columna(i));
    // "CODIGO + 0": the return's few lines are sorted, the key index of every line is not walked.
    const QList<Row> tecleadas = filas(c,
                                       QStringLiteral("SELECT CODIGO, C_ARTICULO, C_COLOR, PRECIO, DESCUENTO") + tallas
                                           + QStringLiteral(" FROM TDETALLETICKET WHERE C_TICKET = ? AND C_LINEAORIGEN IS NULL "
                                                            "ORDER BY CODIGO + 0"),
                                       {abono});
    if (tecleadas.isEmpty())
        return;
    const QList<Row> o = filas(c,
                               QStringLiteral("SELECT FIRST 1 CODIGO FROM TTICKET WHERE C_SERIE = ? AND NUMEROTICKET = ? "
                                              "AND COALESCE(RECTIFICATIVA, 0) = 0"),
                               {serie, numero});
    if (o.isEmpty())
        return;
    // What is left of each sold line, this return's lines that already name theirs counted.
    QString restos;
    for (int i = 0; i < kTallas; ++i)
        restos += QStringLiteral(", R.R%1").arg(QChar(u'A' + i));
    QString vendidos = tallas;
    vendidos.replace(QStringLiteral("COALESCE("), QStringLiteral("COALESCE(D."));
    QList<LineaVendida> vendidas;
    for (const Row &r : filas(c,
                              QStringLiteral("SELECT D.CODIGO, D.C_ARTICULO, D.C_COLOR, R.CONTALLAS") + vendidos + restos
                                  + QStringLiteral(", R.RCANTIDAD FROM PTICKETRESTANTE(?) R JOIN TDETALLETICKET D ON D.CODIGO = R.C_LINEA"),
                              {o.first().value(0).toInt()})) {
        LineaVendida v;
        v.codigo = r.value(0).toInt();
        v.articulo = r.value(1).toString().trimmed();
        v.color = r.value(2);
        v.conTallas = r.value(3).toInt() == 1;
        for (int i = 0; i <= kTallas; ++i) {
            v.vendido[i] = r.value(4 + i).toDouble();
            v.queda[i] = r.value(5 + kTallas + i).toDouble();
        }
        vendidas << v;
    }

    for (const Row &t : tecleadas) {
        const int linea = t.value(0).toInt();
        const QString articulo = t.value(1).toString().trimmed();
        const double precio = t.value(3).toDouble(), descuento = t.value(4).toDouble();
        double dado[kTallas + 1];
        bool conTallas = false;
        for (int i = 0; i <= kTallas; ++i) {
            dado[i] = t.value(5 + i).toDouble();
            conTallas = conTallas || (i < kTallas && std::abs(dado[i]) >= kCero);
        }
        QList<int> medidas;   // the sizes the line gives back, or its quantity
        for (int i = conTallas ? 0 : kTallas; i <= (conTallas ? kTallas - 1 : kTallas); ++i)
            if (std::abs(dado[i]) >= kCero)
                medidas << i;
        QList<LineaVendida *> candidatas;
        for (LineaVendida &v : vendidas)
            if (v.articulo == articulo && mismoColor(v.color, t.value(2)) && v.conTallas == conTallas)
                candidatas << &v;
        if (medidas.isEmpty() || candidatas.isEmpty())
            continue;

        // What each sold line takes of the line, in order: one that takes it whole, else several.
        QList<QPair<LineaVendida *, QList<double>>> reparto;
        for (LineaVendida *v : std::as_const(candidatas)) {
            const bool entera = std::all_of(medidas.cbegin(), medidas.cend(), [&](int i) {
                return cabe(v->vendido[i], v->queda[i], dado[i]) + kCero >= std::abs(dado[i]);
            });
            if (entera) {
                reparto = {{v, QList<double>(dado, dado + kTallas + 1)}};
                break;
            }
        }
        if (reparto.isEmpty()) {
            bool cubierta = true;
            for (LineaVendida *v : std::as_const(candidatas)) {
                QList<double> parte(kTallas + 1, 0.0);
                bool algo = false;
                for (int i : std::as_const(medidas)) {
                    double falta = std::abs(dado[i]);
                    for (const auto &p : std::as_const(reparto))
                        falta -= std::abs(p.second[i]);
                    const double toma = std::min(falta, cabe(v->vendido[i], v->queda[i], dado[i]));
                    if (toma >= kCero) {
                        parte[i] = dado[i] > 0 ? toma : -toma;
                        algo = true;
                    }
                }
                if (algo)
                    reparto << qMakePair(v, parte);
            }
            for (int i : std::as_const(medidas)) {
                double puesto = 0;
                for (const auto &p : std::as_const(reparto))
                    puesto += std::abs(p.second[i]);
                cubierta = cubierta && puesto + kCero >= std::abs(dado[i]);
            }
            // Split, each part's amount is rounded on its own: only when the parts add up to the
            // cent to what the line was (the cashier was paid or paid back that).
            if (cubierta) {
                const auto importeDe = [&](const double *q) {
                    double n = 0;
                    for (int i : std::as_const(medidas))
                        n += q[i];
                    return centimos(n * precio * (1 - descuento / 100));
                };
                qint64 suma = 0;
                for (const auto &p : std::as_const(reparto))
                    suma += importeDe(p.second.constData());
                cubierta = suma == importeDe(dado);
            }
            if (!cubierta) {
                // Too little left of what was sold: it names the first sold line of its sizes, so
                // the check refuses it naming the earlier returns. None: it stays a stranger.
                reparto.clear();
                for (LineaVendida *v : std::as_const(candidatas))
                    if (std::all_of(medidas.cbegin(), medidas.cend(), [&](int i) {
                            return std::abs(v->vendido[i]) >= kCero && (v->vendido[i] > 0) != (dado[i] > 0);
                        })) {
                        reparto = {{v, QList<double>(dado, dado + kTallas + 1)}};
                        break;
                    }
            }
        }
        if (reparto.isEmpty())
            continue;

        for (qsizetype k = 0; k < reparto.size(); ++k) {
            LineaVendida *v = reparto[k].first;
            const QList<double> &parte = reparto[k].second;
            for (int i : std::as_const(medidas))
                v->queda[i] += parte[i];
            // Every value given (the new line's code taken before): run again in a held return
            // window, each writes the same row.
            if (reparto.size() == 1) {
                c.executeSql(QStringLiteral("UPDATE TDETALLETICKET SET C_LINEAORIGEN = ? WHERE CODIGO = ?"), {v->codigo, linea},
                             Writes::Repeatable);
                continue;
            }
            QVariantList valores{v->codigo};
            QStringList columnas{QStringLiteral("C_LINEAORIGEN")};
            for (int i : std::as_const(medidas)) {
                columnas << columna(i);
                valores << cantidadLinea(parte[i]);
            }
            if (k == 0) {
                QStringList sets;
                for (const QString &col : std::as_const(columnas))
                    sets << col + QStringLiteral(" = ?");
                valores << linea;
                c.executeSql(QStringLiteral("UPDATE TDETALLETICKET SET %1 WHERE CODIGO = ?").arg(sets.join(QStringLiteral(", "))),
                             valores, Writes::Repeatable);
            } else {
                const int nueva = c.selectValue(QStringLiteral("SELECT GEN_ID(GC_DETALLETICKET, 1) FROM RDB$DATABASE")).toInt();
                // Typed parameters: dialect 1 gives an untyped one in a select list no type.
                QStringList marcas{QStringLiteral("CAST(? AS INTEGER)")};
                while (marcas.size() < columnas.size())
                    marcas << QStringLiteral("CAST(? AS DOUBLE PRECISION)");
                valores.prepend(nueva);
                valores << linea;
                c.executeSql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, DESCRIPCION, "
                                            "PRECIO, DESCUENTO, C_COLOR, %1) SELECT CAST(? AS INTEGER), C_TICKET, C_ARTICULO, C_ALMACEN, "
                                            "DESCRIPCION, PRECIO, DESCUENTO, C_COLOR, %2 FROM TDETALLETICKET WHERE CODIGO = ?")
                                 .arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                             valores, Writes::Repeatable);
            }
        }
    }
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
    // Every code and the date given: run again in a held window, it writes the same return.
    c.executeSql(QStringLiteral("EXECUTE PROCEDURE PTICKETDEVOLUCIONCODIGOS(?, ?, ?, ?, ?, ?)"),
                 {ticket, cierre, serie, codigo, primera, QDateTime::currentDateTime()}, Writes::Repeatable);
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
    const QList<Row> o = filas(c,
                               QStringLiteral("SELECT FIRST 1 CODIGO, SUBTOTAL FROM TTICKET WHERE C_SERIE = ? AND NUMEROTICKET = ? "
                                              "AND COALESCE(RECTIFICATIVA, 0) = 0"),
                               {serie, numero});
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
