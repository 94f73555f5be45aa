#pragma once
// Record form of a collection remittance: the base's document actions plus equal due dates, the
// customers' IBAN and BIC, new concepts, the SEPA check and file, clearing the SEPA issue data,
// the total to the clipboard and the accounting file "remesa.txt" ("GSE").
#include "documents/treasury/TFRDatosCobroPago.h"

class QLineEdit;

class TFRDatosCobro : public TFRDatosCobroPago
{
    Q_OBJECT
public:
    explicit TFRDatosCobro(QWidget *owner = nullptr);

    QAction *AcIgualarFechasVto, *Ac19Sepa, *AcVerificaSEPA, *AcClearSepa, *AcCopy, *AcCambiarConceptos,
        *AcActualizarIBAN, *AcContabilizarGSE;

    void AcIgualarFechasVtoExecute();
    void Ac19SepaExecute();
    void AcClearSepaExecute();
    void AcCopyExecute();
    void AcCambiarConceptosExecute();
    void AcActualizarIBANExecute();
    void AcContabilizarGSEExecute();
    // The folder of "remesa.txt": the company's accounting folder, else the user's data folder.
    QString CarpetaContabilidad();
};
