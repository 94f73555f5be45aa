#pragma once

// New articles into the purchase delivery note current in the main data module.

#include "documents/orders/TFRDatosNuevosArticulosAlbaran.h"

class TFRDatosNuevosArticulosAlbaranCompra : public TFRDatosNuevosArticulosAlbaran
{
    Q_OBJECT
public:
    explicit TFRDatosNuevosArticulosAlbaranCompra(QWidget *owner = nullptr);

private:
    bool m_enCambio = false;
};
