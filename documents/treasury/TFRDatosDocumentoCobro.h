#pragma once
// Record form of a receipt: the base's data plus IBAN, BIC and original due date, the customer's
// bank data on demand ("Act. IBAN") and the copy of a returned receipt ("Generar Duplicado").
#include "documents/treasury/TFRDatosDocumento.h"

class TFRDatosDocumentoCobro : public TFRDatosDocumento
{
    Q_OBJECT
public:
    explicit TFRDatosDocumentoCobro(QWidget *owner = nullptr);

    QPushButton *BBGenerarDuplicado;
    QPushButton *BBActIBAN;

    void BuscarCliente() override;
    void GenerarDuplicado();
};
