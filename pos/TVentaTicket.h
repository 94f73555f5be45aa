#pragma once

// The sale at the counter without a window: the ticket of the main data module (TTicket with its
// lines TDtTicket), from the new ticket on the workstation's desk to the charge, parking, recall
// or cancel. The ticket window collects input and calls these; tests drive them directly.
//
//   TVentaTicket v(dm);
//   v.IniciarVenta("A");                 // commits pending work, starts the sale's transaction
//   v.NuevaLinea("ART");                 // typed code, bar code or internal code
//   v.Escaneo("8412345678905");          // a scanned EAN-13
//   v.Cobrar(datos);                     // the charge dialog's values: numbered, posted, signed,
//                                        // committed, then printed and submitted
//
// One transaction per sale, the main connection's default one. The charge works from one
// savepoint of its own, in two steps: the till's own rows (the dialog's values, the moment of sale
// and its closing, the record read and checked), then the rows every till shares, taken in one
// order and held until the commit (the series and the number, the closing row locked, which
// refuses a desk closed meanwhile, the stock, the chain head with the signed record); then it
// commits, for every series. Any failure goes back to the charge's savepoint: nothing of the charge
// stays in the sale's transaction (no number, no lock, no record, the dialog's values undone),
// nothing is printed, the ticket is still open. A step that meets another workstation on a row
// waits and tries again, with a short pause where it did not wait, for as long as the charge's
// time bound allows (the conflict retries' maximoMs); only then is it told.
// Printing comes after the commit; a printer failure is a warning and never undoes the sale.
// The charge is TCobroTicket's, the number TNumeracionTicket's, the settings it reads
// TAjustesVenta's; this class keeps the ticket in hand and its lines.
//
// A lost server: each action first reconnects (TDM::RecuperarConexion). The sale's transaction
// went with the server, so the ticket in hand is written again from what the window holds (header,
// lines; unnumbered and without a record) and the cashier is told; a ticket already committed is
// only read again.

#include "pos/TCajaActual.h"
#include "platform/db/FieldDef.h"
#include "pos/TDatosCobro.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class DataSet;
class TAjustesVenta;
class TCobroTicket;
class TDM;
class TLocalConfig;
class TServicioAltaCB;
class Transaction;

enum TTipoFormatoTicket { frtTicket, frtTicketRegalo };

class TVentaTicket
{
public:
    explicit TVentaTicket(TDM &dm, const TLocalConfig *config = nullptr);
    ~TVentaTicket();
    TVentaTicket(const TVentaTicket &) = delete;
    TVentaTicket &operator=(const TVentaTicket &) = delete;

    TDM &dm() const { return m_dm; }
    Transaction &transaccion() const;

    // ---- state of the ticket in hand ----
    int NUMEROTICKETOriginal = 0;
    int CIERREOriginal = 0;
    bool Impreso = false;
    bool EstadoTicketPendiente = false;
    int lastcaja = 0;
    int c_contado = 0;
    TTipoFormatoTicket FormatoTicket = frtTicket;
    // True while the logic itself writes a line's article (the window reacts only to typing).
    bool Rellenando = false;
    // What the last charge showed: total, delivered and change.
    double UltimoTotal = 0, UltimoEntregado = 0, UltimoCambio = 0;

    // The four kinds of ticket payment must exist (cash with EFECTIVOTICKET = 1); sets c_contado.
    void ComprobarFormasPago();

    // ---- the ticket ----
    // Commits what is pending, starts the sale's transaction and inserts a ticket of `serie` on the
    // workstation's desk (setting DefaultCaja) and its open closing.
    void IniciarVenta(const QString &serie);
    // A new ticket in the open transaction (the next one after an accepted ticket).
    void NuevoTicket(const QString &serie = QString());
    // Takes as this sale's the ticket the opener has just inserted (its code goes back on cancel),
    // filing it in the workstation desk's open closing when it has none.
    void AdoptarTicketNuevo();
    // The ticket's desk: refuses a closed desk; with lines, asks whether the desk's defaults apply
    // and changes nothing unless the answer is Yes.
    void CambiarCaja(int caja);
    // The desk that new tickets and the window start on.
    int CajaInicial() const;
    bool TieneLineas() const;
    int Codigo() const;
    // Posts the header (lines need it) and leaves it in edit.
    void GrabarCabecera();
    // Posts a pending line edit when it has an article, else cancels it.
    void GrabarLineaPendiente();

    // ---- lines ----
    // A typed or scanned code in a new line; true when it came from a bar or internal code (the
    // line is then posted and a new one appended). An unknown code leaves nothing posted.
    bool NuevaLinea(const QString &codigo);
    // The code typed into the current line's article cell: an article code, an internal code or a
    // bar code of the list (then added as its scan).
    bool ArticuloEnLinea(const QString &codigo);
    // A scanned EAN-13 through the bar-code entry service.
    void Escaneo(const QString &ean);
    // "F11- PVP": the current line's final price; the discount is the whole percent below.
    void PrecioFinal();
    void PrecioFinal(double precioFinal);
    // "App. Dto": one discount on every line.
    void DescuentoTicket();
    void DescuentoTicket(double descuento);
    void BorrarLinea();
    // The arithmetic of the final price: the discount (whole percent) and the price that gives it.
    static void CalculaPrecioFinal(double precio, double precioFinal, int &descuento, double &nuevoPrecio);

    // ---- charge (TCobroTicket) ----
    // The charge dialog's starting values from the ticket.
    TDatosCobro DatosParaCobro();
    // The whole charge through the hook PedirCobroTicket(); false when the dialog was cancelled.
    bool AcCobrar(QWidget *owner);
    // The charge with the dialog's values: applies them, then FinalizarCobro.
    void Cobrar(const TDatosCobro &datos);
    void AsignarNumeroTicket();
    void FinalizarCobro();
    // The method of `kind` to file the payment under: the picked one when it is of that kind.
    int FormaPagoDeTipo(int tipo, int elegida);

    // ---- park, recall, accept, cancel ----
    // Parks the ticket under `razon`; a return ticket is refused (it is issued or undone at once).
    void DejarPendiente(const QString &razon);
    // Refuses to park a return ticket, saying why.
    void ComprobarAparcable() const;
    // The parked ticket `codigo` replaces the current empty ticket and takes its closing.
    void RecuperarPendiente(int codigo);
    // Accepts the ticket: numbered, posted and committed; a ticket in a closing of a series subject
    // to TicketBAI with its record, in the same transaction.
    void Aceptar();
    // Cancels the ticket: everything since the transaction started is undone, the code given back.
    void Cancelar();
    // Refuses an exchange ticket with an amount.
    void ComprobarCambio();
    // The change of the ticket in hand: what was handed over beyond the part paid with the main
    // method, 0 when nothing was handed over.
    double CambioTicket() const;
    // True when the ticket in hand already has its TicketBAI record: its number, series, date,
    // desk, customer, lines and amounts can no longer change.
    bool Emitido() const;
    // Raises the user's message when the ticket in hand is emitted.
    void ComprobarNoEmitido() const;

    // Printing (template name, ticket whose QR follows or 0); default TFRTPVPrint::Imprimir.
    std::function<void(const QString &plantilla, int ticketQR)> Imprimir;
    // Called at each step of the charge ("numerar", "emitir": the shared rows are taken from here,
    // "firmado", "confirmar", "confirmado").
    std::function<void(const char *paso)> AlPaso;

private:
    // The charge works on the ticket in hand with its state.
    friend class TCobroTicket;

    const TLocalConfig &config() const;
    // The workstation settings a sale reads, kept while their files stay the same.
    const TAjustesVenta &ajustes(bool conRegistro) const;
    // Whole cents of an amount (DECISIONS 10: half away from zero, binary error corrected).
    static qint64 centimos(double v);
    // The amount in `campo` of the current row of `d`, 0 when null.
    static double importe(const DataSet &d, const char *campo);
    // Reconnects a lost server before an action (the sale in hand is put back by restaurarVenta).
    void conexion();
    void restaurarVenta();
    void paso(const char *nombre);
    void abreTablas();
    void releerTicket(int codigo);
    // True when `codigo` is in the bar-code list (looked up by its key, never a scan of the list).
    bool esCodigoBarras(const QString &codigo) const;
    // The number the ticket keeps (its own, or the one it had on its first desk when it is back
    // there); 0 when it needs a new one.
    int numeroPropio() const;

    TDM &m_dm;
    const TLocalConfig *m_config;
    TCajaActual m_caja;
    bool m_recordado = false;
    int m_codigoNuevo = 0;   // the ticket inserted by this sale (its code goes back on cancel)
    // The scan service of the ticket lines, set up on the first scan and kept: its destination
    // and link do not change from one scan to the next. Dropped with a lost connection.
    std::unique_ptr<TServicioAltaCB> m_escaner;
    mutable std::unique_ptr<TAjustesVenta> m_ajustes;
    std::unique_ptr<TCobroTicket> m_cobro;
};
