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
// TAjustesVenta's; the state, reads and checks of the ticket in hand that the charge needs too are
// TTicketEnMano's; this class keeps the ticket's lines and its life from new to charged.
//
// A lost server: each action first reconnects (TDM::RecuperarConexion). The sale's transaction
// went with the server, so the ticket in hand is written again from what the window holds (header,
// lines; unnumbered and without a record) and the cashier is told; a ticket already committed is
// only read again.

#include "pos/TCajaActual.h"
#include "platform/db/FieldDef.h"
#include "pos/TDatosCobro.h"
#include "pos/TTicketEnMano.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TCobroTicket;
class TServicioAltaCB;

class TVentaTicket : public TTicketEnMano
{
public:
    explicit TVentaTicket(TDM &dm, const TLocalConfig *config = nullptr);
    ~TVentaTicket();
    TVentaTicket(const TVentaTicket &) = delete;
    TVentaTicket &operator=(const TVentaTicket &) = delete;

    // ---- state of the sale (the ticket's own is TTicketEnMano's) ----
    bool EstadoTicketPendiente = false;
    int lastcaja = 0;
    // True while the logic itself writes a line's article (the window reacts only to typing).
    bool Rellenando = false;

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
    // The change of the ticket in hand: what was handed over beyond the part paid with the main
    // method, 0 when nothing was handed over.
    double CambioTicket() const;

private:
    // After a lost server has been reconnected: the sale in hand written again.
    void restaurarVenta();
    void abreTablas();
    // True when `codigo` is in the bar-code list (looked up by its key, never a scan of the list).
    bool esCodigoBarras(const QString &codigo) const;

    TCajaActual m_caja;
    // The scan service of the ticket lines, set up on the first scan and kept: its destination
    // and link do not change from one scan to the next. Dropped with a lost connection.
    std::unique_ptr<TServicioAltaCB> m_escaner;
    std::unique_ptr<TCobroTicket> m_cobro;
};
