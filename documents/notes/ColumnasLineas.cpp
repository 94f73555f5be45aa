#include "documents/notes/ColumnasLineas.h"

#include "core/TIdioma.h"
#include "data/TTallas.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QHash>

namespace ColumnasLineas {

void Aplica(DBGrid &g, const QList<Columna> &columnas, const QStringList &elipsis)
{
    QStringList campos;
    QHash<QString, QString> titulos;
    for (const Columna &c : columnas) {
        if (c.first == Tallas) {
            for (int i = 1; i <= TTallas::NumeroTallas; ++i)
                campos << TTallas::NombreCampoTalla(i, false);
            continue;
        }
        if (!c.second.isEmpty())
            titulos.insert(c.first.toUpper(), c.second);
        campos << c.first;
    }
    g.dataModel()->setColumns(campos);
    // By name: a field the table lacks is left out without moving the others' titles.
    const QStringList mostradas = g.dataModel()->columns();
    for (int i = 0; i < mostradas.size(); ++i)
        if (const auto t = titulos.constFind(mostradas[i].toUpper()); t != titulos.constEnd())
            g.dataModel()->setHeaderData(i, Qt::Horizontal, TIdioma::instancia().traduce(*t));
    // The amount a line makes is the database's (price by quantity, less the discount): typed over,
    // it would be thrown away at the post, so the cell refuses the key and says why.
    QStringList editables;
    for (const QString &c : mostradas)
        if (c.compare(QLatin1String("SUBTOTAL"), Qt::CaseInsensitive) != 0)
            editables << c;
    g.dataModel()->setColumnasEditables(editables);
    g.setEditButtonFields(elipsis);
}

} // namespace ColumnasLineas
