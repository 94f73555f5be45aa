#pragma once

// The customer invoice form opened by the invoice list. Accepting an invoice of a series that
// signs its invoices asks whether to make the TicketBAI record: on Yes the number, the receipts and
// the signed record (with the chain head moved) commit together, then the record is sent; a
// signing failure stores the invoice without record and says so.

#include "documents/invoices/TFRDatosFacturaClientePadre.h"

class TFRDatosFacturaCliente : public TFRDatosFacturaClientePadre
{
    Q_OBJECT
public:
    explicit TFRDatosFacturaCliente(QWidget *owner = nullptr);
    ~TFRDatosFacturaCliente() override;

    bool ConTicketBAI() override;
    void TrasConfirmar() override;
};
