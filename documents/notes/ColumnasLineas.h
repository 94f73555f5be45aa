#pragma once

// The columns of a document's lines grid: the fields in the order the document shows them, each
// titled with its caption (in the workstation's language), the size columns TA..TK titled after
// the current line's article by their owner, and the ellipsis buttons of the columns that search.
// The line's amount (SUBTOTAL) takes no typing.
//
//   ColumnasLineas::Aplica(*DBGDetail, {{"C_ARTICULO", "Ref."}, {"DESCRIPCION", "Descripción"},
//                                       {ColumnasLineas::Tallas, {}}, {"CANTIDAD", "Cantidad"}},
//                          {"C_ARTICULO"});

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class DBGrid;

namespace ColumnasLineas {

// Stands for the eleven size columns TA..TK (titled after the article, not here).
inline const QString Tallas = QStringLiteral("<tallas>");

using Columna = QPair<QString, QString>;   // field, caption (empty: the field's own label)

void Aplica(DBGrid &g, const QList<Columna> &columnas, const QStringList &elipsis = {});

} // namespace ColumnasLineas
