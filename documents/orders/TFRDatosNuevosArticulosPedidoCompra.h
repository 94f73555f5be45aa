#pragma once

// New articles into the purchase order current in the main data module.

#include "documents/orders/TFRDatosNuevosArticulosAlbaran.h"

class TFRDatosNuevosArticulosPedidoCompra : public TFRDatosNuevosArticulosAlbaran
{
    Q_OBJECT
public:
    explicit TFRDatosNuevosArticulosPedidoCompra(QWidget *owner = nullptr);
};
