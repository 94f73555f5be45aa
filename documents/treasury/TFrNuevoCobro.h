#pragma once

// The window that makes a new collection remittance from chosen free receipts: the candidates and
// the selection are two cursors on the same in-memory rows; criteria move rows between them; "Nuevo
// Cobro" writes the marks and runs the generating procedure in one transaction. TFrNuevoPago is the
// same window on payment documents.

#include <QDate>
#include <QDialog>

class DBGrid;
class MemDataSet;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TFrNuevoCobro : public QDialog
{
    Q_OBJECT
public:
    explicit TFrNuevoCobro(QWidget *owner = nullptr);
    ~TFrNuevoCobro() override;

    QString consulta;
    MemDataSet *CDSSeleccionados;   // SELECCIONADO = 1, tag 1
    MemDataSet *CDSPosibles;        // SELECCIONADO = 0, tag 0
    DBGrid *DBGPosibles;
    DBGrid *DBGSeleccionados;
    QLabel *LImporteTotal, *LNumRecibos;

    // New remittance data.
    QComboBox *CBBanco, *CBDivisa;
    QDateEdit *DEFechaCobro;
    QLineEdit *ESerie;
    // Criteria.
    QGroupBox *GBFactura, *GBCliente, *GBFecha, *GBBancoCliente;
    QComboBox *CBSerieFactura, *CBFormaPago;
    QLineEdit *ECliente;
    QPushButton *BBuscarCliente;
    QDateEdit *DEDesde, *DEHasta;
    QCheckBox *CBPagados;           // three states: unticked unpaid, ticked paid, grey both
    QLineEdit *EEntidad;

    QAction *AcNuevoCobro, *AcSalir, *AcSeleccionar, *AcQuitarSeleccion, *AcVerFactura, *AcVerFacturaSel;

    void CargarRecibos(const QString &consultaSql);
    // Moves every row of the cursor of `tag` that meets the criteria to the other one.
    void Seleccionar(int tag);
    // Whether the row of `ds` meets the ticked criteria (the tag's own condition aside).
    bool CumpleCriterios(MemDataSet &ds) const;
    void Alternar(MemDataSet &ds);
    void VerFactura(MemDataSet &ds);
    // Returns the new remittance's code.
    int NuevoCobro();

protected:
    struct Textos {
        const char *tabla, *partido, *columnaFactura, *formFactura, *tablaFactura, *palabra, *titulo;
    };
    TFrNuevoCobro(QWidget *owner, bool cobros);
    bool m_cobros;
    TDM &m_dm;

private:
    void construir();
    void actualizar();
};
