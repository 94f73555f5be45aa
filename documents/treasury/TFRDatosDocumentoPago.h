#pragma once
// Record form of a supplier payment document: the base's data with the supplier's bank name and
// address copied when the supplier changes.
#include "documents/treasury/TFRDatosDocumento.h"

class TFRDatosDocumentoPago : public TFRDatosDocumento
{
    Q_OBJECT
public:
    explicit TFRDatosDocumentoPago(QWidget *owner = nullptr);

    void BuscarCliente() override;
};
