#pragma once

// "Apertura de Caja": confirms a new closing row of the data module's TCierre (inserted by
// TCajaActual::AbrirCaja). Shows the opening time, the previous closing's remaining cash and the
// editable opening cash; OK posts the row (Aceptar), Cancel leaves it to the caller to cancel.
// A record-form-like dialog of its own until it moves onto the record form base.

#include <QDialog>

class DataSet;
class DBEdit;
class QLabel;
class QPushButton;

class TFRAbrirCierre : public QDialog
{
    Q_OBJECT
public:
    explicit TFRAbrirCierre(DataSet &cierre, QWidget *parent = nullptr);

    // The previous closing's remaining cash, shown in LAnterior as "#,##0.00".
    void setSaldoAnterior(double saldo);
    // Hands pending edits to the row and posts it.
    void Aceptar();

    DBEdit *DBEFechaApertura = nullptr;
    DBEdit *DBETotalInicial = nullptr;
    DBEdit *DBECodigo = nullptr;
    QLabel *LAnterior = nullptr;
    QPushButton *BBTOk = nullptr;
    QPushButton *BBTCancelar = nullptr;

private:
    DataSet &m_cierre;
};
