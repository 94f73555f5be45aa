#pragma once

// The customer of the ticket in hand (edited in place on the data module's TTicket) and that
// customer's past sales.

#include <QDialog>

class DBEdit;
class DBLookupCombo;
class QAction;
class TDM;

class TFrClienteTPV : public QDialog
{
    Q_OBJECT
public:
    explicit TFrClienteTPV(QWidget *owner = nullptr, TDM *dm = nullptr, bool soloLectura = false);
    ~TFrClienteTPV() override;

    DBEdit *DBEC_CLIENTE;
    DBLookupCombo *DBLCCliente;
    QAction *AcSeleccionar, *AcVentas, *AcBuscar;

    void AcVentasExecute();
    void AcBuscarExecute();
    // The sales history's SQL (bound customer).
    static QString SqlVentas();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TDM &m_dm;
    bool m_soloLectura;
};
