#pragma once

// Base of the receipt and payment-document record forms. A document in a remittance keeps its
// currency (and bank) fixed; one in an issued or accounted remittance opens read-only unless the
// user confirms editing. Changing the party copies the party's bank data into the document.

#include "forms/framework/TFRCustomDatos.h"

class DBLookupCombo;
class DBEdit;
class Field;
class QLineEdit;
class QPushButton;
class TDM;

class TFRDatosDocumento : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRDatosDocumento(QWidget *owner = nullptr);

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

    virtual bool CobroPagoCerrado() = 0;
    virtual void CopiarDatosBanco() = 0;
    virtual void CancelaCodigo(const QVariant &codigo) = 0;
    void PonerSoloLectura(bool soloLectura) override;

    // Called by each form once its table, link and party column are set and its controls built.
    void FormCreate();
    void ComprobarBloqueo(bool enRemesa);
    virtual void BuscarCliente() = 0;
    // On OK of an existing document: marked as changed by hand (EDITADOAMANO) when the user changed
    // its amount, dates, party, bank data or concept.
    void MarcarEditadoAMano();

protected:
    // The shared controls on Panel3: amounts, dates, invoice, party, bank, concept, state and the
    // bank-data group. `cobro` selects the receipt's captions.
    void CrearControles(bool cobro);
    TDM &m_dm;
    QWidget *m_pagina = nullptr;
    QWidget *m_banco = nullptr;
    // Remittance table and its link column, for CobroPagoCerrado.
    bool cerradoEn(DataSet &remesas);
};
