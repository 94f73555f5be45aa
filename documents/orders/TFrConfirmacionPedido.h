#pragma once

// "Confirmación de Pedido": which quantities of the current purchase order the supplier confirmed,
// line by line and size by size, by marking lines or the whole order or from a scanner file. It
// works on the order current in the data module, inside the transaction of the action that opened
// it (AccionConfirmarPedido), which commits or rolls everything back.

#include <QDialog>
#include <functional>

class DataSet;
class DBGrid;
class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TFrConfirmacionPedido : public QDialog
{
    Q_OBJECT
public:
    explicit TFrConfirmacionPedido(QWidget *owner = nullptr);

    DataSet *tabladatos;   // the order lines (not owned)
    double cantidad = 0, precio = 0, descuento = 0;   // the scanner line being confirmed
    DBGrid *DBGLineas;
    QLabel *LLineas, *LCantTotal, *LRecibida, *LCantConfirmada;
    QLabel *LRegistros, *LPosicion, *LActual;
    QProgressBar *PBProgreso;
    QCheckBox *CBConfirmarPrecios, *CBAcumular;
    QPushButton *BBTOk, *BBTCancelar;
    QAction *AcArticulo, *AcColor, *AcOrden, *AcMarcaLinea, *AcDesmarcaLinea, *AcPedidoCompleta, *AcDesmarcaPedido,
        *AcRefrescar, *AcImportarCSV;
    // The open-file dialog; tests give the path. Empty: cancelled.
    std::function<QString()> ElegirFichero;
    // Opens the import log with the desktop's viewer; tests record the path instead.
    std::function<void(const QString &)> AbrirLog;

    // Re-reads the totals; true when the order already has received goods.
    bool Refrescar();
    // Asked when the order has received goods; false when the user says No.
    bool ConfirmaRecibidas();

    void Marcar(bool confirmar, bool todoElPedido);
    // Size names of the current line's article over the ordered columns.
    void TitulaTallas();
    // One bar code: its size, in the order's first line of its article and colour, gets
    // `cantidad` more confirmed (adding up over repeated codes); with "Confirmar Precios" the line
    // takes `precio` and `descuento`. True with the log's success text; false with why it was
    // refused (unknown, annulled and not accepted, no valid size, not in the order), which the
    // import logs after "Error: " + code. The same step runs for every line of the file.
    bool ConfirmarCodigoBarras(const QString &codigo, QString &texto);
    void AcImportarCSVExecute();

protected:
    void done(int r) override;

private:
    int pedido() const;
    void ordenar(const QString &campos);
    void actualizaAcciones();
};
