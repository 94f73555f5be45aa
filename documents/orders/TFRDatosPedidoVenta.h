#pragma once

// "Datos Pedido Venta": record form of a sales order, with the delivery into a note, the
// customer's last prices, the article's stock, the long description, packs, the accumulated mark
// and the notes made from it.

#include "documents/orders/TFRDatosPedidoCV.h"
#include "platform/db/Query.h"

class TFRDatosPedidoVenta : public TFRDatosPedidoCV
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoVenta(QWidget *owner = nullptr);

    Query QTotales, QUltimosPrecios;
    QPushButton *BEntrega;
    QAction *AcAmpliar, *AcUltimosPrecios, *AcVerStock, *AcVerAlbGenerados, *AcMarcaAcumulado, *AcAsigPack, *AcClearPack;
    QLabel *LLineas, *LCantTotal, *LServida, *LCantOriginal, *LImpOriginal;

    // Posts the order (so the delivery sees its lines), opens the delivery and re-reads the order.
    void EntregaClick();
    void DSPedidoCVDataChange(Field *campo) override;
    void AcAmpliarExecute();
    void AcUltimosPreciosExecute();
    void AcVerStockExecute();
    void AcVerAlbGeneradosExecute();
    void AcMarcaAcumuladoExecute();
    void AcAsigPackExecute();
    void AcClearPackExecute();
    void RefrescaTotales();
    void ActualizaEstado();
};
