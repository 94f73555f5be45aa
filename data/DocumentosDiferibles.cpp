#include "data/DocumentosDiferibles.h"

namespace DocumentosDiferibles
{

const QList<DocumentoDiferible> &Tipos()
{
    static const QList<DocumentoDiferible> tipos{
        // 15101.sql
        {QStringLiteral("Albarán de venta"),
         {QStringLiteral("TALBARAN"), QStringLiteral("TDETALLEALBARAN")},
         QStringLiteral("QV_DIFERIDO"),
         QStringLiteral("PSTOCKNOTADIFERIDA"),
         QStringLiteral("TALBARAN"),
         QStringLiteral("TDETALLEALBARAN"),
         QStringLiteral("C_ALBARAN"),
         -1},
        // 15201.sql
        {QStringLiteral("Albarán de compra"),
         {QStringLiteral("TPEDIDO"), QStringLiteral("TDETALLEPEDIDO")},
         QStringLiteral("QV_DIFERIDOCOMPRA"),
         QStringLiteral("PSTOCKCOMPRADIFERIDA"),
         QStringLiteral("TPEDIDO"),
         QStringLiteral("TDETALLEPEDIDO"),
         QStringLiteral("C_PEDIDO"),
         1},
        // 15301.sql: their triggers write nothing outside their own rows, so nothing is moved at OK.
        {QStringLiteral("Pedido de venta"),
         {QStringLiteral("TPEDIDOVENTA"), QStringLiteral("TDETALLEPEDIDOVENTA")},
         QStringLiteral("QV_DIFERIDOPEDIDOVENTA"),
         QString()},
        {QStringLiteral("Presupuesto"),
         {QStringLiteral("TPRESUPUESTO"), QStringLiteral("TDETALLEPRESUPUESTO")},
         QStringLiteral("QV_DIFERIDOPRESUPUESTO"),
         QString()},
        {QStringLiteral("Pedido de compra"),
         {QStringLiteral("TPEDIDOCOMPRA"), QStringLiteral("TDETALLEPEDIDOCOMPRA")},
         QStringLiteral("QV_DIFERIDOPEDIDOCOMPRA"),
         QString()},
        // 17101.sql: a return ticket moves stock only when its charge numbers it, in the step that
        // commits it.
        {QStringLiteral("Abono de ticket"),
         {QStringLiteral("TTICKET"), QStringLiteral("TDETALLETICKET")},
         QStringLiteral("QV_DIFERIDOTICKET"),
         QString()},
    };
    return tipos;
}

bool TablaPropia(const QString &tabla)
{
    if (tabla.isEmpty())
        return false;
    for (const DocumentoDiferible &t : Tipos())
        if (t.tablas.contains(tabla, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace DocumentosDiferibles
