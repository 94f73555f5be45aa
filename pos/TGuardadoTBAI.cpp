#include "pos/TGuardadoTBAI.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseCharset.h"
#include "platform/db/Statement.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

void TGuardadoTBAI::Guardar(Connection &c, Transaction &tx, const TTicketBAI &t, const QByteArray &firmado, int empresa)
{
    const TTipoFactura &f = t.facturaActual;
    int pl = 0, ph = 0;
    TTicketBAI::StorePLPH(f.QRTBAI, pl, ph);
    const bool bizkaia = t.HaciendaTBAI == TTicketBAIConstantes::kBizkaia;
    // The first record of a chain names no predecessor: empty series, 0, the zero date, no signature.
    const TTipoFactura &ant = t.facturaAnterior;
    const QDateTime fechaAnterior(t.hayAnterior ? ant.FechaExpedicion : QDate(1899, 12, 30), QTime(0, 0));
    // The document's own date and time: a ticket's moment of sale, an invoice's date.
    const QDateTime fechaTBAI(f.FechaExpedicion, f.esTicket ? QTime::fromString(f.HoraExpedicion, QStringLiteral("HH:mm:ss"))
                                                            : QTime(0, 0));
    // One statement stores the row, moves the head and marks the file: one trip to the server
    // while the head is held. The record goes as text, which the engine converts to the column's
    // character set when it is assigned to the column; its variables are text blobs as the data
    // layer declares them for a block (DatabaseCharset::blockTextBlob).
    // The statement's text, one per table and province: made once, not at every record.
    const auto texto = [](const QString &tablaDoc, bool deBizkaia) {
        return QStringLiteral(
            "EXECUTE BLOCK (ID TYPE OF COLUMN %1.IDTBAI = ?, FECHA TYPE OF COLUMN %1.FECHATBAI = ?, "
            "FIRMA TYPE OF COLUMN %1.SIGNATURETBAI = ?, QR TYPE OF COLUMN %1.QRTBAI = ?, "
            "PL TYPE OF COLUMN %1.STORE_PL = ?, PH TYPE OF COLUMN %1.STORE_PH = ?, "
            "ASERIE TYPE OF COLUMN %1.ANTERIORSERIETBAI = ?, ANUMERO TYPE OF COLUMN %1.ANTERIORNUMEROTBAI = ?, "
            "AFECHA TYPE OF COLUMN %1.ANTERIORFECHATBAI = ?, AFIRMA TYPE OF COLUMN %1.ANTERIORSIGNATURETBAI = ?, "
            "XML %4 = ?, %2DOC INTEGER = ?, "
            "SERIE TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMASERIETBAI = ?, "
            "NUMERO TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMANUMEROTBAI = ?, "
            "FECHADOC TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMAFECHATBAI = ?, EMPRESA INTEGER = ?, "
            "TIPO TYPE OF COLUMN TTBAIFICHEROPENDIENTE.TIPO = ?, RUTA TYPE OF COLUMN TTBAIFICHEROPENDIENTE.RUTA = ?) "
            "RETURNS (FILAS INTEGER) AS BEGIN "
            "UPDATE %1 SET IDTBAI = :ID, FECHATBAI = :FECHA, SIGNATURETBAI = :FIRMA, QRTBAI = :QR, STORE_PL = :PL, "
            "STORE_PH = :PH, ANTERIORSERIETBAI = :ASERIE, ANTERIORNUMEROTBAI = :ANUMERO, "
            "ANTERIORFECHATBAI = :AFECHA, ANTERIORSIGNATURETBAI = :AFIRMA, XMLTBAI = :XML%3 "
            "WHERE CODIGO = :DOC AND IDTBAI IS NULL; "
            "FILAS = ROW_COUNT; "
            "IF (FILAS = 1) THEN BEGIN "
            "UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = :SERIE, ULTIMANUMEROTBAI = :NUMERO, "
            "ULTIMAFECHATBAI = :FECHADOC, ULTIMASIGNATURETBAI = :FIRMA WHERE CODIGO = :EMPRESA; "
            "UPDATE OR INSERT INTO TTBAIFICHEROPENDIENTE (TIPO, CODIGO, RUTA) VALUES (:TIPO, :DOC, :RUTA) "
            "MATCHING (TIPO, CODIGO); "
            "END SUSPEND; END")
            .arg(tablaDoc, deBizkaia ? QStringLiteral("B64 %1 = ?, ").arg(DatabaseCharset::blockTextBlob()) : QString(),
                 deBizkaia ? QStringLiteral(", ENCODEBASE64 = :B64") : QString(), DatabaseCharset::blockTextBlob());
    };
    static const QString textos[2][2] = {{texto(QStringLiteral("TFACTURA"), false), texto(QStringLiteral("TFACTURA"), true)},
                                         {texto(QStringLiteral("TTICKET"), false), texto(QStringLiteral("TTICKET"), true)}};
    const QString &sql = textos[f.esTicket ? 1 : 0][bizkaia ? 1 : 0];
    const QString guardado = QString::fromUtf8(firmado);
    QChar malo;
    if (!DatabaseCharset::canStore(guardado, &malo))
        ETicketBAI::Rechazar("RSE_TBAI_FIRMADO_CARACTER", "El registro firmado tiene un carácter (%s) que no se puede guardar. No se ha guardado nada.",
                {QString(malo)});
    QVariantList params{f.PrintFacturaTBAI,
                        fechaTBAI,
                        f.FirmaTBAI,
                        f.QRTBAI,
                        pl,
                        ph,
                        t.hayAnterior ? ant.serie : QString(),
                        t.hayAnterior ? ant.numerofactura : 0,
                        fechaAnterior,
                        t.hayAnterior ? ant.FirmaTBAI : QString(),
                        guardado};
    if (bizkaia)
        params << firmado.toBase64();
    params << QVariantList{f.IDFactura, f.serie,           f.numerofactura, QDateTime(f.FechaExpedicion, QTime(0, 0)),
                           empresa,     f.esTicket ? 1 : 0, t.ruta};
    // The statement names its own variables: its text goes as it is.
    Statement st(c, &tx);
    st.prepare(sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    Row r;
    const bool hay = st.fetch(r);
    st.close();
    if (r.value(0).toInt() != 1 || !hay)
        ETicketBAI::Rechazar("RSE_TBAI_YA_EMITIDO", "El documento %d ya tiene registro TicketBAI.", {f.IDFactura});
}
