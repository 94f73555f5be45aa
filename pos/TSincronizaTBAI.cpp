/*
 * Builds the lists and status figures of TicketBAI records for the synchronisation screens:
 * documents not yet issued, records issued but not accepted, and issued records in a date range
 * for Batuz, each a union of tickets and invoices of series subject to TicketBAI. The Cargar
 * methods fill a MemDataSet through the channel, passing one bound per placeholder of each half of
 * the union, then adjust it: TIPO shows as Ticket or Factura, and in the unaccepted list FECHAHORA
 * becomes the record's own moment. The Connection helpers count unaccepted records, read the
 * latest stored answer's error, and read settings from TEMPRESA_EJERCICIO.
 */
#include "pos/TSincronizaTBAI.h"

#include "core/TIdioma.h"
#include "data/TCanalSQL.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataSet.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TTicketBAI.h"

#include <QRegularExpression>

QString TSincronizaTBAI::SqlEmision()
{
    // TIPO is 1 for tickets and 0 for invoices; IDTBAI IS NULL means no record issued yet. ORDER
    // BY 6, 5 sorts by FECHAHORA and then by number.
    return QStringLiteral(
        "SELECT 1 AS TIPO, 'TICKET' AS DOCUMENTO, T.CODIGO, T.C_SERIE, T.NUMEROTICKET AS NUMERO, T.FECHAHORA, "
        "T.C_CLIENTE, T.SUBTOTAL AS TOTAL, T.XMLTBAI FROM TTICKET T JOIN TSERIE S ON S.CODIGO = T.C_SERIE "
        "WHERE T.FECHAHORA >= ? AND T.IDTBAI IS NULL AND S.SUJETATBAI = 1 "
        "UNION ALL "
        "SELECT 0, 'FACTRA', F.CODIGO, F.C_SERIE, F.NUMEROFACTURA, F.FECHAHORA, F.C_CLIENTE, F.TOTALFACTURA, F.XMLTBAI "
        "FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
        "WHERE F.FECHAHORA >= ? AND F.IDTBAI IS NULL AND S.SUJETATBAI = 1 "
        "ORDER BY 6, 5");
}

QString TSincronizaTBAI::SqlSincronizacion()
{
    // A missing answer code becomes '99', so only rows answered '00' are left out. The extra
    // IDRESPUESTATBAI column moves the sort to positions 7 and 6.
    return QStringLiteral(
        "SELECT 1 AS TIPO, 'TICKET' AS DOCUMENTO, T.IDRESPUESTATBAI, T.CODIGO, T.C_SERIE, T.NUMEROTICKET AS NUMERO, "
        "T.FECHAHORA, T.C_CLIENTE, T.SUBTOTAL AS TOTAL, T.XMLTBAI, T.FECHATBAI FROM TTICKET T JOIN TSERIE S ON S.CODIGO = T.C_SERIE "
        "WHERE T.FECHAHORA >= ? AND T.IDTBAI IS NOT NULL AND COALESCE(T.IDRESPUESTATBAI, '99') <> '00' "
        "AND S.SUJETATBAI = 1 "
        "UNION ALL "
        "SELECT 0, 'FACTRA', F.IDRESPUESTATBAI, F.CODIGO, F.C_SERIE, F.NUMEROFACTURA, F.FECHAHORA, F.C_CLIENTE, "
        "F.TOTALFACTURA, F.XMLTBAI, F.FECHATBAI FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
        "WHERE F.FECHAHORA >= ? AND F.IDTBAI IS NOT NULL AND COALESCE(F.IDRESPUESTATBAI, '99') <> '00' "
        "AND S.SUJETATBAI = 1 "
        "ORDER BY 7, 6");
}

QString TSincronizaTBAI::SqlBatuz()
{
    // Tickets are ranged by FECHAHORA, invoices by FECHAFACTURA, both on a range closed at the
    // start and open at the end.
    return QStringLiteral(
        "SELECT 1 AS TIPO, 'TICKET' AS DOCUMENTO, T.CODIGO, T.C_SERIE, T.NUMEROTICKET AS NUMERO, T.FECHAHORA AS FECHA, "
        "T.C_CLIENTE, T.SUBTOTAL AS TOTAL, T.ENCODEBASE64 FROM TTICKET T JOIN TSERIE S ON S.CODIGO = T.C_SERIE "
        "WHERE T.FECHAHORA >= ? AND T.FECHAHORA < ? AND T.IDTBAI IS NOT NULL AND S.SUJETATBAI = 1 "
        "UNION ALL "
        "SELECT 0, 'FACTRA', F.CODIGO, F.C_SERIE, F.NUMEROFACTURA, F.FECHAFACTURA, F.C_CLIENTE, F.TOTALFACTURA, "
        "F.ENCODEBASE64 FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
        "WHERE F.FECHAFACTURA >= ? AND F.FECHAFACTURA < ? AND F.IDTBAI IS NOT NULL AND S.SUJETATBAI = 1 "
        "ORDER BY 6, 5");
}

void TSincronizaTBAI::CargarEmision(TCanalSQL &canal, MemDataSet &cds, const QDateTime &desde)
{
    // The same start is passed twice, once for each half of the union.
    canal.ClonaConsultaDirecta(cds, SqlEmision(), {desde, desde});
    NombreDelTipo(cds);
}

void TSincronizaTBAI::CargarSincronizacion(TCanalSQL &canal, MemDataSet &cds, const QDateTime &desde)
{
    canal.ClonaConsultaDirecta(cds, SqlSincronizacion(), {desde, desde});
    // The time is set first; the type's text handler is attached after the rows have been loaded
    // again.
    HoraDelRegistro(cds);
    NombreDelTipo(cds);
}

void TSincronizaTBAI::NombreDelTipo(MemDataSet &cds)
{
    Field *tipo = cds.findField(QStringLiteral("TIPO"));
    if (!tipo)
        return;
    // Only the shown text changes, the value stays 1 or 0; a null leaves the text alone and any
    // value other than 1 reads as Factura.
    tipo->onGetText = [](Field &f, QString &texto, bool) {
        if (!f.isNull())
            texto = TIdioma::instancia().traduce(f.asInteger() == 1 ? QStringLiteral("Ticket") : QStringLiteral("Factura"));
    };
}

QDateTime TSincronizaTBAI::MomentoDelRegistro(const QDateTime &fechaTBAI, const QByteArray &xml)
{
    // The record states its day and its time of issue; an invoice's column keeps the day only.
    static const QRegularExpression hora(QStringLiteral("<HoraExpedicionFactura>(\\d{2}:\\d{2}:\\d{2})</HoraExpedicionFactura>"));
    // A FECHATBAI of day D and <HoraExpedicionFactura>14:05:09</HoraExpedicionFactura> give day D
    // at 14:05:09.
    const QRegularExpressionMatch m = hora.match(QString::fromUtf8(xml));
    const QTime t = m.hasMatch() ? QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss")) : QTime();
    // With no valid date or no readable time, the stored FECHATBAI is returned unchanged.
    if (!fechaTBAI.isValid() || !t.isValid())
        return fechaTBAI;
    return QDateTime(fechaTBAI.date(), t);
}

void TSincronizaTBAI::HoraDelRegistro(MemDataSet &cds)
{
    // Each row of this list is a stored record: its date and time are the record's, not those of
    // the document's row (an invoice's row holds its day only). Read from the column that stores
    // the record's date, its time from the record itself. A small list: the records not accepted.
    Field *momento = cds.findField(QStringLiteral("FECHAHORA"));
    Field *fecha = cds.findField(QStringLiteral("FECHATBAI"));
    Field *xml = cds.findField(QStringLiteral("XMLTBAI"));
    if (!cds.active() || !momento || !fecha || !xml)
        return;
    // The field definitions are copied so the reloaded rows keep the same structure and column
    // order.
    QList<FieldDef> defs;
    for (int i = 0; i < cds.fieldCount(); ++i)
        defs << cds.field(i)->def();
    QList<Row> filas;
    for (cds.first(); !cds.eof(); cds.next()) {
        Row r;
        for (int i = 0; i < cds.fieldCount(); ++i)
            r << cds.field(i)->value();
        const QDateTime m = MomentoDelRegistro(fecha->asDateTime(), TEnvioTBAI::Bytes(xml->value()));
        // An invalid moment leaves the document's own FECHAHORA in the row.
        if (m.isValid())
            r[momento->index()] = m;
        filas << r;
    }
    // The rows are rebuilt in memory only; nothing is written to the database.
    cds.close();
    cds.loadRows(defs, filas);
    cds.first();
}

void TSincronizaTBAI::CargarBatuz(TCanalSQL &canal, MemDataSet &cds, const QDate &ini, const QDate &fin)
{
    // Whole days: a ticket of the last day at 23:59 belongs to the range.
    const QDateTime desde(ini, QTime(0, 0)), hasta(fin.addDays(1), QTime(0, 0));
    // The order of the four values follows the placeholders: ticket bounds, then invoice bounds.
    canal.ClonaConsultaDirecta(cds, SqlBatuz(), {desde, hasta, desde, hasta});
}

namespace {

// A stored record the authority has not accepted: the expression of the tables' indexes
// IX_..._TBAISINACEPTAR, written the same so the engine reads those rows only.
const char *kSinAceptar = "IIF(D.IDTBAI IS NOT NULL AND D.IDRESPUESTATBAI IS DISTINCT FROM '00', 1, NULL) = 1";

} // namespace

int TSincronizaTBAI::ContarSinAceptar(Connection &c)
{
    // RDB$DATABASE has a single row, so the query returns one sum: unaccepted tickets plus
    // unaccepted invoices.
    return c.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM TTICKET D WHERE %1) + (SELECT COUNT(*) FROM TFACTURA D WHERE %1) "
                                        "FROM RDB$DATABASE")
                             .arg(QLatin1String(kSinAceptar)))
        .toInt();
}

TSincronizaTBAI::EstadoEnvios TSincronizaTBAI::LeerEstadoEnvios(Connection &c)
{
    EstadoEnvios e;
    e.pendientes = ContarSinAceptar(c);
    for (const char *tabla : {"TTICKET", "TFACTURA"}) {
        const QString t = QString::fromLatin1(tabla);
        // The moment of the answer or failed send; an answer stored without one (before it was kept)
        // has only the sale's.
        const QString momento = QStringLiteral("COALESCE(D.FECHARESPUESTATBAI, D.FECHAHORA)");
        // The most recent unaccepted row of this table that has a stored answer; on equal moments
        // the higher CODIGO wins.
        const QVariant codigo =
            c.selectValue(QStringLiteral("SELECT FIRST 1 D.CODIGO FROM %1 D WHERE %2 AND D.RESPUESTATBAI IS NOT NULL "
                                         "ORDER BY %3 DESC, D.CODIGO DESC")
                              .arg(t, QLatin1String(kSinAceptar), momento));
        if (codigo.isNull())
            continue;
        const QDateTime fecha =
            c.selectValue(QStringLiteral("SELECT %2 FROM %1 D WHERE D.CODIGO = ?").arg(t, momento), {codigo}).toDateTime();
        // Only a strictly later moment replaces the one from the table before, so on a tie the
        // ticket's answer stays.
        if (e.fecha.isValid() && fecha <= e.fecha)
            continue;
        e.fecha = fecha;
        const QByteArray respuesta =
            TEnvioTBAI::Bytes(c.selectValue(QStringLiteral("SELECT RESPUESTATBAI FROM %1 WHERE CODIGO = ?").arg(t), {codigo}));
        // A refusal keeps the service's whole answer; a failed post keeps its message.
        try {
            // The stored answer is read as if it had come back with HTTP status 200; when it
            // cannot be read as one, its raw text, with spaces collapsed and cut to 300
            // characters, is the error.
            e.ultimoError = TEnvioTBAI::Motivo(TEnvioTBAI::LeerRespuesta(200, respuesta));
        } catch (const ETicketBAI &) {
            e.ultimoError = QString::fromUtf8(respuesta).simplified().left(300);
        }
    }
    return e;
}

int TSincronizaTBAI::HaciendaTBAI(Connection &c)
{
    // Ordered by CODIGO, so the value comes from the lowest code's row.
    return c.selectValue(QStringLiteral("SELECT HACIENDATBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO")).toInt();
}

QDate TSincronizaTBAI::UltimaFechaTBAI(Connection &c)
{
    return c.selectValue(QStringLiteral("SELECT ULTIMAFECHATBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO")).toDateTime().date();
}

QString TSincronizaTBAI::FechaLiteral(const QDate &fecha)
{
    // Day D gives "yyyy-MM-dd 00:00:00" for D; DesdeLiteral reads it back, and a text in any other
    // form yields an invalid QDateTime.
    return QDateTime(fecha, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime TSincronizaTBAI::DesdeLiteral(const QString &literal)
{
    return QDateTime::fromString(literal, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
