#pragma once

// "Facturas Emitidas": the supplier invoice form the supplier-invoice list opens.

#include "documents/invoices/TFRDatosFacturaProveedoresPadre.h"

class TFRDatosFacturaAgricultores : public TFRDatosFacturaProveedoresPadre
{
    Q_OBJECT
public:
    explicit TFRDatosFacturaAgricultores(QWidget *owner = nullptr);
    ~TFRDatosFacturaAgricultores() override;
};
