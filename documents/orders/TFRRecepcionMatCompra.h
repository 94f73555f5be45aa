#pragma once

// "Recepción de Material": the goods received for the purchase order positioned in the main data
// module become a new purchase note. Over the common window: the supplier's note number, the grid
// of what was received before, and the scanner file with its progress and the price confirmation.

#include "documents/orders/TFRMaterialPedido.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;

class TFRRecepcionMatCompra : public TFRMaterialPedido
{
    Q_OBJECT
public:
    explicit TFRRecepcionMatCompra(QWidget *owner = nullptr);

    QLineEdit *ENumero = nullptr;
    QCheckBox *CBPreciosDescuentos = nullptr;
    DBGrid *DBGRecibidas = nullptr;   // received before
    QLabel *LRegistros = nullptr, *LPosicion = nullptr, *LActual = nullptr;
    QProgressBar *PBProgreso = nullptr;
    QPushButton *BImportarCSV = nullptr;
    // The file to import; the program asks with the open dialog, tests give a path.
    std::function<QString()> ElegirFichero;

    void ImportarCSVClick();

protected:
    void DatosAntesDeFecha(QFormLayout &datos) override;
    DBGrid *Anteriores(QVBoxLayout &l) override;
    void TrasDescripcion(QVBoxLayout &l) override;
    void Botones(QHBoxLayout &fila) override;
    void Prepara() override;
    int Convierte() override;
};
