#pragma once

// The document actions of the receipt and payment-document lists: see the invoice, open or create
// the document's remittance, and put the document into the last remittance of the run. Registered
// by name ("AccionDocumento.<caption>") for the lists, each with a ".Estado" routine that gives the
// action its caption and state for the list's current row.

#include <QVariant>
#include <QVariantMap>

class DataSet;
class QAction;
class QWidget;

class AccionesCobroPago
{
public:
    static void Registrar();

    // The last remittance opened or created from a document in this run (0: none yet).
    static int UltimoCobroCreado;
    static int UltimoPagoCreado;

    static void AcVerFactura(QWidget *owner, DataSet *lista);
    // Opens the document's remittance, or makes one for it; all in one transaction committed when
    // the remittance form is accepted.
    static void AcNuevoCobro(QWidget *owner, DataSet *lista, bool cobros);
    static void AcMeterEnCobro(QWidget *owner, DataSet *lista, bool cobros);
    // Opens the remittance form on `codigo` in the open transaction; true when accepted.
    static bool AbrirCobro(QWidget *owner, int codigo);
    static bool AbrirPago(QWidget *owner, int codigo);

    // Captions for a document in remittance `enlace` (null: in none).
    static QString TextoNuevo(bool cobros, const QVariant &enlace);
    static QString TextoMeter(bool cobros);
    static bool MeterHabilitado(bool cobros, const QVariant &enlace);
};
