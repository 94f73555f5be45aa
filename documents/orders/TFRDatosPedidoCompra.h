#pragma once

// "Datos del Pedido de Compra": record form of a purchase order, with the goods receipt, the
// supplier's last prices, new articles, the notes received from it, packs and cancellations.

#include "documents/orders/TFRDatosPedidoCV.h"
#include "platform/db/Query.h"

class TFRDatosPedidoCompra : public TFRDatosPedidoCV
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoCompra(QWidget *owner = nullptr);

    Query QTotales, QUltimosPrecios, QAnulaciones;
    QPushButton *BRecepcion, *SBClearPatron;
    QAction *AcUltimosPrecios, *AcAltaArticulos, *AcVerAlbaranesGenerados, *AcAnulaciones, *AcPatrones;
    QLabel *LLineas, *LCantTotal, *LRecibida;

    // Posts the order (so the receipt sees its lines), opens the receipt and re-reads the order.
    void RecepcionClick();
    void BtTemporadaClick() override;
    // "...": the supplier search into C_PROVEEDOR.
    void BBuscarClick(int tag) override;
    void AcUltimosPreciosExecute();
    void AcAltaArticulosExecute();
    void AcVerAlbaranesGeneradosExecute();
    void AcAnulacionesExecute();
    void AcPatronesExecute();
    void SBClearPatronClick();
    void RefrescaTotales();
    void ActualizaEstado();
};
