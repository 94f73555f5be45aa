#include "documents/orders/TRejillasTallas.h"

#include "data/TDM.h"
#include "data/TTallas.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QStringList>

void TRejillasTallas::Columnas(DBGrid &g, const QString &sufijo, bool totales)
{
    QStringList c{QStringLiteral("C_ARTICULO"), QStringLiteral("C_COLOR")};
    for (int i = 1; i <= TTallas::NumeroTallas; ++i)
        c << TTallas::NombreCampoTalla(i, false) << TTallas::NombreCampoTalla(i, false) + sufijo;
    if (totales)
        c << QStringLiteral("CANTIDAD") << QStringLiteral("CANTIDADSERVIDA");
    g.dataModel()->setColumns(c);
    if (totales) {
        g.dataModel()->setHeaderData(int(c.size()) - 2, Qt::Horizontal, QStringLiteral("T"));
        g.dataModel()->setHeaderData(int(c.size()) - 1, Qt::Horizontal, QStringLiteral("TS"));
    }
}

void TRejillasTallas::Titula(DBGrid &g, const QString &articulo, const QString &sufijo)
{
    if (!g.dataModel())
        return;
    const QString nombres = articulo.isEmpty() ? QString() : DmRegistro().Tallas.NombreTallas(articulo);
    TTallas::NombraTallaColumnasGrid(g, nombres, false);
    const QStringList columnas = g.dataModel()->columns();
    for (int c = 0; c < columnas.size(); ++c)
        if (columnas[c].size() == 3 && columnas[c].startsWith(QLatin1Char('T')) && columnas[c].endsWith(sufijo))
            g.dataModel()->setHeaderData(c, Qt::Horizontal, QStringLiteral(" "));
}
