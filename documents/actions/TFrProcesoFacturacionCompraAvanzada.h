#pragma once

// "Proceso Facturación Compra Avanzada": the purchase notes' twin of the advanced sales window.
// Criteria: series, supplier, payment method, dates; no minimum amount; no TicketBAI step.

#include "documents/actions/TFrProcesoFacturacionVentaAvanzada.h"

class TFrProcesoFacturacionCompraAvanzada : public TFrProcesoFacturacionVentaAvanzada
{
    Q_OBJECT
public:
    explicit TFrProcesoFacturacionCompraAvanzada(QWidget *owner = nullptr);

protected:
    TServicioFacturacion::Tipo tipo() const override { return TServicioFacturacion::Compra; }
};
