#include "pos/TNumeracionTicket.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "pos/TPlazoCobro.h"

const char *const TNumeracionTicket::kSentencia =
    "EXECUTE BLOCK (SERIE VARCHAR(10) = ?, LIMITE INTEGER = ?, DADO INTEGER = ?, CIERRE INTEGER = ?, "
    "TICKET INTEGER = ?, ACTUAL INTEGER = ?, EMPRESA INTEGER = ?) RETURNS (NUMERO INTEGER, TOMADO INTEGER, "
    "ASERIE TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMASERIETBAI, "
    "ANUMERO TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMANUMEROTBAI, "
    "AFECHA TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMAFECHATBAI, "
    "AFIRMA TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMASIGNATURETBAI) AS "
    "DECLARE VARIABLE INICIO TIMESTAMP; DECLARE VARIABLE HECHO SMALLINT = 0; "
    "BEGIN "
    "  NUMERO = DADO; "
    "  INICIO = CAST('NOW' AS TIMESTAMP); "
    "  WHILE (NUMERO = 0 AND HECHO = 0) DO "
    "  BEGIN "
    "    SELECT PARNUMEROTICKET FROM PNUMEROTICKETSIGUIENTE(:SERIE) INTO :NUMERO; "
    "    HECHO = 1; "
    "    WHEN GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT DO "
    "      IF (DATEDIFF(MILLISECOND FROM INICIO TO CAST('NOW' AS TIMESTAMP)) >= LIMITE) THEN EXCEPTION; "
    "  END "
    "  TOMADO = 1; "
    "  IF (CIERRE <> 0) THEN "
    "  BEGIN "
    "    TOMADO = NULL; "
    "    UPDATE TCIERRE SET ABIERTO = ABIERTO WHERE CODIGO = :CIERRE AND ABIERTO = 1 "
    "    RETURNING CODIGO INTO :TOMADO; "
    "  END "
    "  IF (TOMADO IS NOT NULL AND NUMERO IS DISTINCT FROM ACTUAL) THEN "
    "    UPDATE TTICKET SET NUMEROTICKET = :NUMERO WHERE CODIGO = :TICKET; "
    "  IF (TOMADO IS NOT NULL AND EMPRESA <> 0) THEN "
    "    SELECT ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI, ULTIMASIGNATURETBAI "
    "    FROM TEMPRESA_EJERCICIO WHERE CODIGO = :EMPRESA WITH LOCK "
    "    INTO :ASERIE, :ANUMERO, :AFECHA, :AFIRMA; "
    "  SUSPEND; "
    "END";

int TNumeracionTicket::Numerar(Connection &c, Transaction &tx, const Peticion &p, Row &cabeza, const TPlazoCobro &plazo)
{
    int numero = p.propio;
    bool cierreAbierto = true;
    // One trip to the server for the rows every till queues for, taken in this order and held
    // until the commit: the series row (the next number, when the ticket keeps none), the desk's
    // closing row (a closing closed meanwhile by another workstation is refused, never summed
    // without this sale), the number on the ticket, which moves its stock (its trigger), and the
    // TicketBAI chain head of `empresa` (0: none), read and locked for the record. Each trip made
    // while the series row is held lengthens every other till's wait.
    // Tills that waited for the series row all wake when its holder commits, each with a
    // conflict: the one that asks again first takes it. Asked again inside the server, at once,
    // they queue in the order they came instead of the order their answers make it back, and a
    // till never loses the row to one that has just arrived. A conflict on the closing or the
    // stock leaves the block, and the whole of it is undone with the statement.
    ConflictRetry::Tomar(
        tx,
        [&] {
            Statement st(c, &tx);
            st.prepare(QString::fromLatin1(kSentencia), false);
            st.setParam(0, p.serie);
            st.setParam(1, plazo.opciones().maximoMs);
            st.setParam(2, p.propio);
            st.setParam(3, p.cierre);
            st.setParam(4, p.ticket);
            st.setParam(5, p.actual);
            st.setParam(6, p.empresa);
            st.execute();
            Row r;
            st.fetch(r);
            numero = r.value(0).toInt();
            cierreAbierto = !r.value(1).isNull();
            cabeza = r.mid(2, 4);
            st.close();
        },
        plazo.opciones());
    if (!cierreAbierto) {
        const int caja = c.selectValue(QStringLiteral("SELECT C_CAJA FROM TCIERRE WHERE CODIGO = ?"), {p.cierre}).toInt();
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_CIERRE_ABIERTO"), {caja}));
    }
    return numero;
}
