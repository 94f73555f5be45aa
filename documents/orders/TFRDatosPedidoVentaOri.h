#pragma once

// The sales order form over the original order of a duplicated one, opened by the document
// actions; only its caption differs.

#include "documents/orders/TFRDatosPedidoVenta.h"

class TFRDatosPedidoVentaOri : public TFRDatosPedidoVenta
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoVentaOri(QWidget *owner = nullptr);
};
