#pragma once

// "Datos Pedido Venta": record form of a sales order, with the delivery into a note, the
// customer's last prices, the article's stock, the long description, packs, the accumulated mark
// and the notes made from it.

#include "documents/orders/TFRDatosPedidoCV.h"
#include "platform/db/Query.h"

#include <memory>

class PieLineas;

class TFRDatosPedidoVenta : public TFRDatosPedidoCV
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoVenta(QWidget *owner = nullptr);
    ~TFRDatosPedidoVenta() override;

    Query QTotales, QUltimosPrecios;
    QPushButton *BEntrega;
    QPushButton *BBuscarProveedor;   // "..." of the supplier to order from (tag 1)
    QAction *AcAmpliar, *AcUltimosPrecios, *AcVerStock, *AcVerAlbGenerados, *AcMarcaAcumulado, *AcAsigPack, *AcClearPack;
    QLabel *LLineas, *LCantTotal, *LServida, *LCantOriginal, *LImpOriginal;

    // Posts the order (so the delivery sees its lines), opens the delivery and re-reads the order.
    void EntregaClick();
    void DSPedidoCVDataChange(Field *campo) override;
    // Tag 1: the supplier search into C_PROVEEDORPEDIDOVENTA; otherwise the customer search.
    void BBuscarClick(int tag) override;
    void AcAmpliarExecute();
    void AcUltimosPreciosExecute();
    void AcVerStockExecute();
    void AcVerAlbGeneradosExecute();
    void AcMarcaAcumuladoExecute();
    void AcAsigPackExecute();
    void AcClearPackExecute();
    // The footer read again from all the order's lines. A line posted, edited or deleted moves it by
    // its own difference instead.
    void RefrescaTotales();
    void ActualizaEstado();

private:
    // "Líneas", "Cant. Total", "Servida", "Cant. Original" and "Imp. Original".
    std::unique_ptr<PieLineas> m_pie;
    void MuestraTotales();
};
