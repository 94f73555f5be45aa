#pragma once

// "Albarán de Compra": the record form of a purchase delivery note. Besides header and lines it
// takes weights from the scale program (messages while the window is open, or the "Adquirir"
// exchange files), shows the supplier's last prices (F8), gives replenishment-series notes the
// price of the latest earlier note, and rebuilds the stock of the note's articles.

#include "documents/notes/TFRDatosPedido.h"

#include <memory>

class Query;
class TGestorBalanza;
class QLabel;

class TFRDatosPedidoAbierto : public TFRDatosPedido
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoAbierto(QWidget *owner = nullptr);
    ~TFRDatosPedidoAbierto() override;

    bool modificando = false;

    QAction *AcVerPedido, *AcUltimosPrecios, *AcAltasArticulos, *AcOrdenar, *AcAdquirir, *AcRegenerarStock,
        *AcCambiarSigno;
    QPushButton *BVerPedido, *BBTAdquirir, *BAdquirir, *BTemporada;
    QLabel *LLineas, *LCantidadTotal;
    QLabel *LBalanza;   // the scale's state: why it is not heard, or the last weight refused
    std::unique_ptr<Query> QTotales;
    std::unique_ptr<Query> QUltimosPrecios;
    TGestorBalanza *Balanza = nullptr;   // null when the endpoint could not be opened

    // A weight text from the scale: into CANTIDAD of the current line, which is put in edit when it
    // was not. Raises a Spanish error (no line, not a weight) with the line untouched.
    void PonerPeso(const QByteArray &mensaje);
    // A message of the scale as it arrives: a weight refused is told on LBalanza (with how many in a
    // row), never as a box, so a stream of bad messages cannot flood the user.
    void RecibirPeso(const QByteArray &mensaje);
    // The price and discount of the latest earlier note of this supplier and article, on a note of
    // the replenishment series; true when the line took them.
    bool AplicarPrecioReposicion();

    void AcVerPedidoExecute();
    void AcUltimosPreciosExecute();
    void AcAltasArticulosExecute();
    void AcOrdenarExecute();
    void AcAdquirirExecute();
    void AcRegenerarStockExecute();
    void AcCambiarSignoExecute();
    void BTemporadaClick();
    void ActualizaTotales();
    void Refrescar() override;
    void RefrescarTrasLinea() override;
    // The note just accepted, on the purchase-note list's default layout and printer.
    void ImprimirAlAceptar() override;

protected:
    void ArticuloCambiado() override;
    bool DBGDetailKeyPressAbierto(QKeyEvent *e);
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void actualizaAcciones();
    int m_pesosRechazados = 0;
};
