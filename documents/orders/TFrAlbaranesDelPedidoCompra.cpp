#include "documents/orders/TFrAlbaranesDelPedidoCompra.h"

TFrAlbaranesDelPedidoCompra::TFrAlbaranesDelPedidoCompra(QWidget *owner, int pedido)
    : TFrAlbaranesDelPedido(
          owner, pedido,
          {QStringLiteral("select a.codigo, a.fechapedido, b.c_articulo, b.descripcion, b.ta, b.tb, b.tc, b.td, b.te, b.tf, "
                          "b.tg, b.th, b.ti, b.tj, b.tk, c.descripcion color, b.cantidad, b.precio, b.descuento, b.subtotal"),
           QStringLiteral("from tpedido a left outer join tdetallepedido b on a.codigo = b.c_pedido"),
           QStringLiteral("left outer join tcolor c on b.c_color = c.codigo"), QStringLiteral("where a.c_pedidocompra = :codigo"),
           QStringLiteral("order by a.codigo, b.orden, b.codigo")})
{
    setObjectName(QStringLiteral("TFrAlbaranesDelPedidoCompra"));
}
