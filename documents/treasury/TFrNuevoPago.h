#pragma once
// The selection window of a new payment remittance: TFrNuevoCobro on payment documents, with the
// supplier as party and PGENERAPAGO.
#include "documents/treasury/TFrNuevoCobro.h"

class TFrNuevoPago : public TFrNuevoCobro
{
    Q_OBJECT
public:
    explicit TFrNuevoPago(QWidget *owner = nullptr);
};
