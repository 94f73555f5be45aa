#pragma once

// "Facturación Avanzada": the uninvoiced delivery notes in two lists (candidates, selection) of
// one TListaSeleccion; criteria move notes between them, "Importe Mínimo" sends back the
// customers whose selection stays under a minimum base, "Facturar" invoices the selection in one
// transaction. TFrProcesoFacturacionCompraAvanzada is its purchase twin.

#include "forms/framework/TListaSeleccion.h"
#include "documents/actions/TServicioFacturacion.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class TVistaListaSeleccion;

class TFrProcesoFacturacionVentaAvanzada : public QDialog
{
    Q_OBJECT
public:
    explicit TFrProcesoFacturacionVentaAvanzada(QWidget *owner = nullptr);

    QString consulta;
    TListaSeleccion Lista;
    TVistaListaSeleccion *Vista;
    QComboBox *DBLCBSerieFactura;
    QGroupBox *GBCliente, *GBAgente, *GBFormaPago, *GBFecha, *GBProveedor, *GBTemporada;
    QCheckBox *CBCliente, *CBAgente, *CBFormaPago, *CBFecha, *CBProveedor, *CBTemporada;
    QLineEdit *ECliente;
    // Agents and suppliers are chosen by name from their lists.
    QComboBox *DBLCBAgente, *DBLCBFormaPago, *DBLCBProveedor, *DBLCBTemporada;
    QDateEdit *DEDesde, *DEHasta, *DEFecha;
    QAction *AcSeleccionar, *AcQuitar, *AcImporteMinimo, *AcFacturar, *AcSalir, *AcBuscarCliente;
    TResultadoFacturacion Ultimo;

    void CargarAlbaranes(const QString &sql);
    // The criteria ticked, typed; refused when a code is no number or the dates are reversed.
    virtual QList<TListaSeleccion::Criterio> FiltrarPorCriterios();
    // tag 0: candidates to the selection; 1: back.
    void AcSeleccionarExecute(int tag);
    void AcImporteMinimoExecute();
    void AcFacturarExecute();

protected:
    void showEvent(QShowEvent *e) override;
    virtual TServicioFacturacion::Tipo tipo() const { return TServicioFacturacion::Venta; }
    void prepararCompra();
    int entero(QLineEdit *e) const;

private:
    bool m_cargada = false;
};
