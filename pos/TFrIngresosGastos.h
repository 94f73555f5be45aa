#pragma once

// "Ingresos/Gastos": the cash movements of the data module's TMovimientosCaja, read-only, and
// filing new ones (money put into the drawer or taken out), each printed at once. Opened on a
// filtered table (the movements of one closing) it only shows them.

#include <QDialog>

class DBGrid;
class QAction;
class QToolBar;
class TDM;

class TFrIngresosGastos : public QDialog
{
    Q_OBJECT
public:
    explicit TFrIngresosGastos(QWidget *owner = nullptr);

    DBGrid *DBGDatos;
    QToolBar *TBAcciones;
    QAction *AcIngreso, *AcGasto, *AcSalir;

    // Handlers (public so tests reach them).
    void AcIngresoExecute();
    void AcGastoExecute();
    void ActualizarAcciones();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void movimiento(bool gasto);
    TDM &m_dm;
};
