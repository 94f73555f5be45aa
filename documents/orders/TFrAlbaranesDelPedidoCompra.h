#pragma once

// "Albaranes del pedido" of a purchase order: the purchase notes received from it.

#include "documents/orders/TFrAlbaranesDelPedido.h"

class TFrAlbaranesDelPedidoCompra : public TFrAlbaranesDelPedido
{
    Q_OBJECT
public:
    TFrAlbaranesDelPedidoCompra(QWidget *owner, int pedido);
};
