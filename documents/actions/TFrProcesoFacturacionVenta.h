#pragma once

// "Proceso de Facturación": the sales invoicing run by scope (a listing code's customers in a
// series, a series, a customer in a series, one delivery note, everything) on a date; the
// summary, then the TicketBAI offer when an invoice the run made is in a subject series.
// TFrProcesoFacturacionCompra is its purchase twin.

#include "documents/actions/TServicioFacturacion.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TFrProcesoFacturacionVenta : public QDialog
{
    Q_OBJECT
public:
    explicit TFrProcesoFacturacionVenta(QWidget *owner = nullptr);

    // Options by Tag 1..5: listing, series, customer, note, everything.
    QRadioButton *Opciones[6] = {};
    QWidget *Paneles[6] = {};
    QComboBox *DBLCBSerie3, *DBLCBListado, *DBLCBSerie1, *DBLCBSerie2;
    QLineEdit *ECliente, *EAlbaran;
    QLabel *LCliente;
    QPushButton *BCliente, *BAlbaran;
    QDateEdit *DEFecha;
    QAction *AcSalir, *AcFacturar, *AcFacAvanzada, *AcCliente, *AcAlbaran;

    void SeleccionClick(int tag);
    void DeshabilitarOpciones();
    void DesmarcarOpciones();
    // Runs the chosen option; the summary is shown and the options are reset.
    void AcFacturarExecute();
    int OpcionElegida() const;
    // The last run's counters.
    TResultadoFacturacion Ultimo;

protected:
    virtual TServicioFacturacion::Tipo tipo() const { return TServicioFacturacion::Venta; }
    virtual void abrirAvanzada();
    virtual void buscarTercero();
    virtual void buscarAlbaran();
    void prepararCompra();

private:
    int entero(QLineEdit *e) const;
};
