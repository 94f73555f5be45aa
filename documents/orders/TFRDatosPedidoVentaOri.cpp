#include "documents/orders/TFRDatosPedidoVentaOri.h"

TFRDatosPedidoVentaOri::TFRDatosPedidoVentaOri(QWidget *owner)
    : TFRDatosPedidoVenta(owner)
{
    setObjectName(QStringLiteral("TFRDatosPedidoVentaOri"));
    setWindowTitle(QStringLiteral("Datos del Pedido Original"));
}
