#pragma once

#include <functional>

class QWidget;

// What the charge dialog hands back to the ticket. The dialog edits a copy and the ticket takes it
// only on OK, so a cancelled charge leaves the ticket's payment methods as they were.

enum class TTipoFormaPagoTicket : int { Ninguno = 0, Contado = 1, Tarjeta = 2, Bizum = 3, Vale = 4 };

struct TDatosCobro
{
    double total = 0;              // the ticket's SUBTOTAL (read-only in the dialog)
    int cFormaPago = 0;            // C_FORMAPAGO picked in the dialog
    int cFormaPagoParcial = 0;     // C_FORMAPAGOPARCIAL, 0 = none
    double pagoParcial = 0;        // PAGOPARCIAL
    double entregado = 0;          // ENTREGADO
    double cambio = 0;             // shown; the ticket recomputes its own CAMBIO
    int cPostal = 0;               // 0 = not given
    bool formato2 = false;         // "Imprimir en formato 2": the gift ticket
    bool imprimir = true;          // false after "F12 - Sin Impimir"
    int formapagoseleccionado = 1; // kind chosen with the charge key (TTipoFormaPagoTicket)
};

// Shows the charge dialog on `datos` (filled from the ticket by the caller) and answers true on OK
// with `datos` holding the dialog's values. The charge dialog's library sets it at start-up; tests
// answer with their own values.
using TPedirCobro = std::function<bool(QWidget *owner, TDatosCobro &datos)>;
inline TPedirCobro &PedirCobroTicket()
{
    static TPedirCobro f;
    return f;
}
