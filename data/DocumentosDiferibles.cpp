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
         QStringLiteral("PSTOCKNOTADIFERIDA")},
        // 15201.sql
        {QStringLiteral("Albarán de compra"),
         {QStringLiteral("TPEDIDO"), QStringLiteral("TDETALLEPEDIDO")},
         QStringLiteral("QV_DIFERIDOCOMPRA"),
         QStringLiteral("PSTOCKCOMPRADIFERIDA")},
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
