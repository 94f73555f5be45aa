#pragma once

// The charge of the ticket in hand (TTicketEnMano): the dialog's values applied, then numbered,
// posted, signed and committed from one savepoint of its own, in two steps: the till's own rows
// first, then the rows every till shares, held only until the commit (see Confirmar). After the
// commit, printed and submitted; what fails then is a warning, never an undone sale. It works on
// the ticket alone: the sale owns it and calls it, never the other way round.

#include "platform/db/FieldDef.h"
#include "pos/TDatosCobro.h"

#include <QString>

class QWidget;
class TDM;
class TPlazoCobro;
class TTicketEnMano;

class TCobroTicket
{
public:
    explicit TCobroTicket(TTicketEnMano &ticket);
    TCobroTicket(const TCobroTicket &) = delete;
    TCobroTicket &operator=(const TCobroTicket &) = delete;

    // The charge dialog's starting values from the ticket.
    TDatosCobro DatosParaCobro();
    // The whole charge through the hook PedirCobroTicket(); false when the dialog was cancelled.
    bool AcCobrar(QWidget *owner);
    // The charge with the dialog's values: applies them, then FinalizarCobro.
    void Cobrar(const TDatosCobro &datos);
    void FinalizarCobro();

    // Posts, numbers the ticket, checks a return against its ticket and, for a series subject to
    // TicketBAI, stores its record; then commits. What is the till's own (its closing, the moment
    // of sale, the record read and checked) comes first; the rows every till shares (the series,
    // the closing, the stock, the chain head) are taken last, in one short step held only until
    // the commit. `venta`: a charge (the moment of sale, the closing's lock; the pending header
    // values are the dialog's). True when a record was made. On failure nothing of it stays in
    // the sale's transaction and the ticket is read back as it was.
    bool Confirmar(bool venta);
    // After the commit: the next transaction and the ticket read back. A failure is logged and its
    // text returned (a lost server told as the error handler tells it), shown as a warning when
    // `avisar`; empty when all went well.
    QString TrasConfirmar(int codigo, bool avisar);
    // The records' files and submissions of the committed sale; failures are logged.
    void EnviarRegistros();

private:
    // A return's typed lines matched to the sold lines they give back (TDevolucionTicket).
    bool enlazarDevolucion();
    void desenlazarDevolucion();
    // Back to savepoint `punto` (then released) and ticket `codigo` read again, whatever fails.
    void volverA(const QString &punto, int codigo);
    bool serieSujeta(const QString &serie);
    // The ticket's number (TNumeracionTicket) with the closing `cierre` (0: none) and the chain
    // head of `empresa` (0: none) locked, the head read into `cabeza`. The data set is not touched.
    int numerar(const QString &serie, int cierre, int empresa, Row &cabeza, const TPlazoCobro &plazo);
    void imprimirVenta(int codigo, bool sujeta);

    TTicketEnMano &m_v;
    TDM &m_dm;
    bool m_imprimirTicket = true;   // false while a charge chosen "without printing" finishes
    int m_numeroDado = 0;   // the number the last charge's ticket was stored with
};
