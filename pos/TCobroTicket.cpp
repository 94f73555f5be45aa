#include "pos/TCobroTicket.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "pos/TAjustesVenta.h"
#include "pos/TDevolucionTicket.h"
#include "pos/TNumeracionTicket.h"
#include "pos/TPlazoCobro.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketEnMano.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The savepoint a charge goes back to on any failure.
const QString kPuntoCobro = QStringLiteral("QV_COBRO");
const QString kPuntoEnlace = QStringLiteral("QV_ENLACE_ABONO");

} // namespace

TCobroTicket::TCobroTicket(TTicketEnMano &ticket) : m_v(ticket), m_dm(ticket.dm()) {}

TDatosCobro TCobroTicket::DatosParaCobro()
{
    const DataSet &t = m_dm.TTicket;
    TDatosCobro d;
    d.total = Redondea(m_v.importe(t, "SUBTOTAL"), 2);
    d.cFormaPago = t[QStringLiteral("C_FORMAPAGO")].asInteger();
    d.cFormaPagoParcial = t[QStringLiteral("C_FORMAPAGOPARCIAL")].asInteger();
    d.pagoParcial = Redondea(m_v.importe(t, "PAGOPARCIAL"), 2);
    d.entregado = Redondea(m_v.importe(t, "ENTREGADO"), 2);
    if (m_v.c_contado > 0
        && m_dm.connection()
                   .selectValue(QStringLiteral("SELECT SUGERIRENTREGADO FROM TFORMAPAGO WHERE CODIGO = ?"), {m_v.c_contado})
                   .toInt()
               == 1)
        d.entregado = d.total;
    d.cambio = Redondea(d.entregado - (d.total - d.pagoParcial), 2);
    d.cPostal = t[QStringLiteral("CPOSTAL")].asInteger();
    d.formato2 = m_v.FormatoTicket == frtTicketRegalo;
    return d;
}

bool TCobroTicket::AcCobrar(QWidget *owner)
{
    m_v.conexion();
    m_v.GrabarLineaPendiente();
    if (!m_v.TieneLineas())
        return false;
    // An exchange ticket with an amount is refused before anything is numbered or printed.
    m_v.ComprobarCambio();
    DataSet &t = m_dm.TTicket;
    if (t[QStringLiteral("C_CIERRE")].isNull() || t[QStringLiteral("C_CIERRE")].asInteger() == 0) {
        const int cierre = m_dm.CierreActualTPV(m_v.CajaInicial());
        if (!t.isEditing())
            t.edit();
        t[QStringLiteral("C_CIERRE")].setAsInteger(cierre);
    }
    const bool enlazada = enlazarDevolucion();
    try {
        if (!t.isEditing())
            t.edit();
        if (!PedirCobroTicket())
            throw DataSetError(TRegistroVentanas::TextoNoDisponible());
        if (m_v.c_contado == 0)
            m_v.ComprobarFormasPago();
        TDatosCobro datos = DatosParaCobro();
        if (!PedirCobroTicket()(owner, datos)) {
            if (enlazada)
                desenlazarDevolucion();
            return false;
        }
        Cobrar(datos);
    } catch (...) {
        if (enlazada)
            desenlazarDevolucion();
        throw;
    }
    return true;
}

bool TCobroTicket::enlazarDevolucion()
{
    DataSet &t = m_dm.TTicket;
    if (t[QStringLiteral("RECTIFICATIVA")].asInteger() != 1 || m_v.Emitido())
        return false;
    // The typed lines of a return take the sold lines they give back, with their prices, before
    // the charge shows what is paid back.
    if (t.isEditing())
        t.post();
    const int codigo = m_v.Codigo();
    // The links belong to the charge: one cancelled or refused takes them back with this
    // savepoint, and the window holds nothing it could not repeat while the cashier reads why.
    m_v.transaccion().savepoint(kPuntoEnlace);
    try {
        TDevolucionTicket::EnlazarLineas(m_dm.connection(), codigo);
        m_v.releerTicket(codigo);
    } catch (...) {
        desenlazarDevolucion();
        throw;
    }
    return true;
}

void TCobroTicket::desenlazarDevolucion()
{
    // The return's lines as they were typed.
    volverA(kPuntoEnlace, m_v.Codigo());
}

void TCobroTicket::volverA(const QString &punto, int codigo)
{
    Transaction &tx = m_v.transaccion();
    try {
        if (tx.inTransaction()) {
            tx.rollbackToSavepoint(punto);
            tx.releaseSavepoint(punto);
        }
    } catch (...) {
        // A lost connection took the transaction with it: the caller's error says more.
    }
    try {
        // The ticket as it was before, to charge again or cancel.
        m_v.releerTicket(codigo);
    } catch (...) {
    }
}

void TCobroTicket::Cobrar(const TDatosCobro &datos)
{
    m_v.conexion();
    m_v.ComprobarNoEmitido();
    m_v.GrabarLineaPendiente();
    if (!m_v.TieneLineas())
        return;
    m_v.ComprobarCambio();
    const int forma = m_v.FormaPagoDeTipo(datos.formapagoseleccionado, datos.cFormaPago);
    const double parcial = Redondea(datos.pagoParcial, 2);
    if (m_v.centimos(parcial) != 0 && datos.cFormaPagoParcial <= 0)
        throw DataSetError(TIdioma::instancia().BuscarDiccionarioWRN(QStringLiteral("WRN_FORMAPAGO")));
    if (m_v.centimos(parcial) != 0 && datos.cFormaPagoParcial == forma)
        throw DataSetError(TIdioma::instancia().BuscarDiccionarioWRN(QStringLiteral("WRN_FORMAPAGO_INCOHERENTE")));

    DataSet &t = m_dm.TTicket;
    // What the window typed into the header is the ticket's and stays whatever the charge does;
    // the dialog's values below are the charge's and go back with it when it fails.
    m_v.GrabarCabecera();
    t[QStringLiteral("C_FORMAPAGO")].setAsInteger(forma);
    if (datos.cFormaPagoParcial > 0 && m_v.centimos(parcial) != 0)
        t[QStringLiteral("C_FORMAPAGOPARCIAL")].setAsInteger(datos.cFormaPagoParcial);
    else
        t[QStringLiteral("C_FORMAPAGOPARCIAL")].clear();
    t[QStringLiteral("PAGOPARCIAL")].setAsFloat(parcial);
    t[QStringLiteral("ENTREGADO")].setAsFloat(Redondea(datos.entregado, 2));
    if (datos.cPostal > 0)
        t[QStringLiteral("CPOSTAL")].setAsInteger(datos.cPostal);
    if (datos.formato2)
        m_v.FormatoTicket = frtTicketRegalo;
    // "Sin imprimir" in the charge dialog: this sale's ticket is not printed (the drawer opens).
    m_imprimirTicket = datos.imprimir;
    struct Vuelve {
        bool &b;
        ~Vuelve() { b = true; }
    } vuelve{m_imprimirTicket};
    FinalizarCobro();
}

int TCobroTicket::numerar(const QString &serie, int cierre, int empresa, Row &cabeza, const TPlazoCobro &plazo)
{
    TNumeracionTicket::Peticion p;
    p.serie = serie;
    p.actual = m_dm.TTicket[QStringLiteral("NUMEROTICKET")].asInteger();
    p.ticket = m_v.Codigo();
    // An emitted ticket keeps the number its record carries.
    p.propio = m_v.Emitido() ? p.actual : m_v.numeroPropio();
    p.cierre = cierre;
    p.empresa = empresa;
    const int numero = TNumeracionTicket::Numerar(m_dm.connection(), m_v.transaccion(), p, cabeza, plazo);
    m_v.paso("serie");
    m_numeroDado = numero;
    return numero;
}

bool TCobroTicket::serieSujeta(const QString &serie)
{
    return m_dm.connection().selectValue(QStringLiteral("SELECT SUJETATBAI FROM TSERIE WHERE CODIGO = ?"), {serie}).toInt() == 1;
}

bool TCobroTicket::Confirmar(bool venta)
{
    DataSet &t = m_dm.TTicket;
    Transaction &tx = m_v.transaccion();
    if (!tx.inTransaction())
        tx.start();
    const TPlazoCobro plazo;
    const int codigo = m_v.Codigo();
    // Accepting or parking: the header as the window left it is the window's, posted before the
    // savepoint. A charge's pending values are the dialog's (Cobrar posted the window's first):
    // they go back with the rest of the charge.
    if (!venta && t.isEditing())
        t.post();
    const QString serie = t[QStringLiteral("C_SERIE")].asString().trimmed();
    // A ticket in a closing is issued: for a subject series its record commits with it. A parked
    // ticket is not issued yet, and an emitted one already has its record.
    const bool aparcado = !venta && t[QStringLiteral("C_CIERRE")].asInteger() == 0;
    const bool serieConRegistro = !m_v.Emitido() && serieSujeta(serie);
    const bool sujeta = !aparcado && serieConRegistro;
    const bool abono = t[QStringLiteral("RECTIFICATIVA")].asInteger() == 1 && !m_v.Emitido();
    TTicketBAI::Entorno entorno;
    entorno.conexion = &m_dm.connection();
    const TAjustesVenta &leidos = m_v.ajustes(sujeta);
    if (sujeta)
        entorno.ajustes = leidos.registro;
    const bool enviar = leidos.enviar;
    const int cajaVenta = leidos.caja;
    std::unique_ptr<TTicketBAI::Borrador> registro;
    int cierre = 0;
    int intento = 0;
    // Everything the charge writes from here goes back to this savepoint on any failure: its
    // values, the moment and closing of the sale, the marks it cleared, the closing's lock, the
    // number, the stock, the record and the chain head.
    // Through the transaction: a held return window then forgets what a refused charge undid, and
    // a write the charge could not repeat pins nothing once it is undone.
    tx.savepoint(kPuntoCobro);
    try {
        if (t.isEditing())
            t.post();
        // The till's own rows: the moment of sale and its closing, the record read and checked.
        ConflictRetry::Ejecutar(
            tx,
            [&] {
                if (intento++ > 0)
                    m_v.releerTicket(codigo);
                m_v.paso("numerar");
                if (venta) {
                    if (!t.isEditing())
                        t.edit();
                    cierre = t[QStringLiteral("C_CIERRE")].asInteger();
                    if (cierre == 0)
                        cierre = m_dm.CierreActualTPV(cajaVenta);
                    t[QStringLiteral("C_CIERRE")].setAsInteger(cierre);
                    // The moment of the sale: a recalled ticket is not issued with its parking time.
                    t[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime());
                }
                if (t.isEditing())
                    t.post();
                // The marks of the records whose files the last sales wrote go with this sale: no
                // transaction of their own (another workstation's start may be clearing them too).
                TFicherosTBAI::BorrarMarcasEscritas(m_dm.connection());
                // The lines typed or scanned into a return name the sold lines they give back (its
                // own lines only, before its record reads them).
                if (abono)
                    TDevolucionTicket::EnlazarLineas(m_dm.connection(), codigo);
                registro.reset();
                if (sujeta)
                    registro = TTicketBAI::PrepararTicket(entorno, codigo, enviar);
            },
            plazo.opciones());
        // The rows every till shares, taken in this order and held only until the commit: the
        // series (the number), the desk's closing, the stock its number moves, the chain head (the
        // record signed and stored). The closing is taken behind the series: tills on one desk
        // queue once, at the series, and the till's own step above holds no row another needs.
        // The data set is not touched here: a retry starts from the same state.
        m_v.paso("emitir");
        int intentoCompartidas = 0;
        // The commit follows the step at once and ends its savepoint with the rest; on a failure
        // the charge goes back to its own savepoint, which takes the step's with it.
        ConflictRetry::Opciones compartidas = plazo.opciones();
        compartidas.liberar = false;
        ConflictRetry::Ejecutar(
            tx,
            [&] {
                if (intentoCompartidas++ > 0)
                    m_v.paso("reintentar");
                Connection &c = m_dm.connection();
                Row cabeza;
                // A parked ticket of a TicketBAI series is not issued yet: it takes its number when
                // it is charged, so the numbers of the series follow the order of its chain. One of
                // any other series is numbered when parked, and keeps that number.
                if (aparcado && serieConRegistro && m_v.numeroPropio() == 0)
                    return;
                const int numero = numerar(serie, venta ? cierre : 0, registro ? registro->Empresa() : 0, cabeza, plazo);
                m_v.paso("stock");
                // A return gives back no more than is left of its ticket, counting this one; two
                // returns of one ticket are checked one after the other (the series row).
                if (abono)
                    TDevolucionTicket::ComprobarAbono(c, codigo);
                if (registro) {
                    TTicketBAI::EmitirTicket(*registro, numero, cabeza);
                    m_v.paso("firmado");
                }
            },
            compartidas);
        m_v.paso("confirmar");
        tx.commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        TFicherosTBAI::DescartarPendientes(m_dm.connection());
        // Nothing of the charge stays in the sale's transaction, which goes on.
        volverA(kPuntoCobro, codigo);
        std::rethrow_exception(error);
    }
    m_v.Guardado();
    return sujeta;
}

void TCobroTicket::FinalizarCobro()
{
    m_v.conexion();
    DataSet &t = m_dm.TTicket;
    m_v.ComprobarNoEmitido();
    m_v.GrabarLineaPendiente();
    const int codigo = m_v.Codigo();
    // Stored: its code never goes back, whatever happens to the window now.
    const bool sujeta = Confirmar(true);
    // The sale is done from here on: what fails now (the refresh, a lost server) is a warning,
    // and the ticket prints once it is read back with its number.
    const double total = m_v.importe(t, "SUBTOTAL"), entregado = m_v.importe(t, "ENTREGADO"),
                 parcial = m_v.importe(t, "PAGOPARCIAL");
    m_v.UltimoTotal = Redondea(total, 2);
    m_v.UltimoEntregado = Redondea(entregado, 2);
    m_v.UltimoCambio = Redondea(m_v.UltimoEntregado - (m_v.UltimoTotal - parcial), 2);
    const QString fallo = TrasConfirmar(codigo, false);
    if (!fallo.isEmpty() && !m_dm.ConexionPerdida()) {
        // The server still answers: the ticket is read again, so that it prints with its number.
        try {
            if (!m_v.transaccion().inTransaction())
                m_v.transaccion().start();
            m_v.releerTicket(codigo);
        } catch (...) {
            qWarning().noquote() << "Venta grabada; no se pudo leer de nuevo:" << DialogService::exceptionText(std::current_exception());
        }
    }
    if (!m_dm.ConexionPerdida() && m_v.Codigo() == codigo && t[QStringLiteral("NUMEROTICKET")].asInteger() != 0) {
        if (!fallo.isEmpty())
            TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_VENTA_GRABADA"), {fallo}));
        imprimirVenta(codigo, sujeta);
    } else {
        // The ticket in hand could not be read back (the server gone): printed from it, it would
        // carry no number (nor the lines and QR the printout reads). The cashier is told the stored
        // number and to print it again from the list; the drawer still opens for the money.
        const QString ticket = t[QStringLiteral("C_SERIE")].asString().trimmed() + QLatin1Char('-') + QString::number(m_numeroDado);
        QString motivo = fallo.trimmed();
        while (motivo.endsWith(QLatin1Char('.')))
            motivo.chop(1);
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_VENTA_GRABADA_SIN_IMPRIMIR"), {ticket, motivo}));
        try {
            if (m_v.Imprimir)
                m_v.Imprimir(QStringLiteral("iAperturaCajon.txt"), 0);
        } catch (...) {
            qWarning().noquote() << "Venta grabada; no se pudo abrir el cajón:" << DialogService::exceptionText(std::current_exception());
        }
    }
    EnviarRegistros();
    m_v.Impreso = true;
}

QString TCobroTicket::TrasConfirmar(int codigo, bool avisar)
{
    try {
        m_v.paso("confirmado");
        m_v.transaccion().start();
        m_v.releerTicket(codigo);
        return QString();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString texto = DialogService::exceptionText(error);
        qWarning().noquote() << "Venta grabada; fallo después de confirmarla:" << texto;
        // A lost server is told here, once, with the sale (the window's next action would tell it again).
        QString motivo = texto;
        if (!m_dm.FiltraError(error, motivo))
            motivo = m_dm.EsConexionPerdida(error) ? TraduceMensaje(QStringLiteral("RSE_CONEXION_PERDIDA_SERVIDOR")) : texto;
        if (avisar)
            TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_VENTA_GRABADA"), {motivo}));
        return motivo;
    }
}

void TCobroTicket::EnviarRegistros()
{
    try {
        TFicherosTBAI::EnviarPendientes(m_dm.connection());
    } catch (...) {
        qWarning().noquote() << "Venta grabada; el envío TicketBAI queda pendiente:"
                             << DialogService::exceptionText(std::current_exception());
    }
}

void TCobroTicket::imprimirVenta(int codigo, bool sujeta)
{
    // The gift format is chosen for one ticket: the next sale of the window prints its prices.
    const bool regalo = m_v.FormatoTicket == frtTicketRegalo;
    m_v.FormatoTicket = frtTicket;
    if (!m_v.Imprimir)
        return;
    try {
        if (m_imprimirTicket)
            m_v.Imprimir(regalo ? QStringLiteral("iTicket2.txt") : QStringLiteral("iTicket.txt"), sujeta ? codigo : 0);
        m_v.Imprimir(QStringLiteral("iAperturaCajon.txt"), 0);
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "Venta grabada; no se pudo imprimir:" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_PRINT_ERROR"), {texto}));
    }
}
