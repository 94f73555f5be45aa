#pragma once

// Base of the receipt and payment-document record forms. A document in a remittance keeps its
// currency (and bank) fixed; one in an issued or accounted remittance opens read-only unless the
// user confirms editing. Changing the party copies the party's bank data into the document. What
// tells a receipt from a payment document is its `LadoDocumento`; the rules are this class's, so
// one set here holds for both.

#include "forms/framework/TFRCustomDatos.h"

class DBLookupCombo;
class DBEdit;
class Field;
class QLineEdit;
class QPushButton;
class TDM;

// One side of the documents: a customer's receipt or a supplier's payment document.
struct LadoDocumento {
    bool cobro;
    const char *nombre;              // the form's registered name
    const char *titulo;
    const char *campoParte;          // party column of the document
    const char *tablaParte;          // the party's table
    const char *camposBanco;         // the party's columns copied into the document, ";" between them
    const char *msgSinParte;         // key of "the party is not found"
    const char *enlace;              // the remittance link column
    const char *tablaRemesa;
    const char *retrasarContador;    // procedure that gives an unused code back

    static const LadoDocumento &Cobro();
    static const LadoDocumento &Pago();
};

class TFRDatosDocumento : public TFRCustomDatos
{
    Q_OBJECT
public:
    // The document row of the list (or of the side's table) with the controls both sides show.
    TFRDatosDocumento(const LadoDocumento &lado, QWidget *owner = nullptr);

    bool Acabado = true;                 // false while the bank data are copied (no re-entry)
    Field *C_CobroPago = nullptr;        // the remittance link of the edited row
    QString NombreCampoCliente;          // "C_Cliente" or "C_Proveedor"

    DBEdit *DBECliente = nullptr;
    QPushButton *BBuscarCliente = nullptr;
    DBEdit *DBEBanco = nullptr;
    DBLookupCombo *DBLBanco = nullptr;
    DBLookupCombo *DBLDivisa = nullptr;
    DBEdit *DBENumeroCobro = nullptr;
    // Read-only references: the invoice's series and number (and the supplier's own number), the
    // party's name and, on receipts, the customer's mandate date.
    QLineEdit *ESerieFactura = nullptr, *EFactura = nullptr, *ENumeroProveedor = nullptr, *ENombreCliente = nullptr,
              *EFechaMandato = nullptr;
    void MostrarReferencias();

    // The document's remittance is issued or accounted (read as stored now when it is not the
    // remittance table's current row).
    virtual bool CobroPagoCerrado();
    // The party's bank data, read by its key as stored now (it may have changed at another
    // workstation), into the document.
    virtual void CopiarDatosBanco();
    virtual void CancelaCodigo(const QVariant &codigo);
    void PonerSoloLectura(bool soloLectura) override;

    // Called by each form once its own controls are built (the base has set its table, link and
    // party column from the side).
    void FormCreate();
    void ComprobarBloqueo(bool enRemesa);
    virtual void BuscarCliente() = 0;
    // On OK of an existing document: marked as changed by hand (EDITADOAMANO) when the user changed
    // its amount, dates, party, bank data or concept.
    void MarcarEditadoAMano();

protected:
    TDM &m_dm;
    const LadoDocumento &m_lado;
    QWidget *m_pagina = nullptr;
    QWidget *m_banco = nullptr;

private:
    // The shared controls on Panel3: amounts, dates, invoice, party, bank, concept, state and the
    // bank-data group, with the side's captions.
    void CrearControles();
};
