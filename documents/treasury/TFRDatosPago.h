#pragma once
// Record form of a payment remittance: the base's document actions on payment documents.
#include "documents/treasury/TFRDatosCobroPago.h"

class TFRDatosPago : public TFRDatosCobroPago
{
    Q_OBJECT
public:
    explicit TFRDatosPago(QWidget *owner = nullptr);
};
