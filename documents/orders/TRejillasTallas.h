#pragma once

// The size grids of the receipt and delivery windows: per size the ordered quantity beside the
// quantity to receive or deliver now (or beside what was received or served before), titled
// with the size names of the current line's article; "T" and "TS" the line's totals.

#include <QString>
#include <QStringList>

class DBGrid;
class QWidget;

class TRejillasTallas
{
public:
    // Columns of `g`: article, colour (with `nombreColor` also the line's colour name, field
    // "color"), then T<x> beside T<x><sufijo> for every size; with `totales` also CANTIDAD ("T")
    // and CANTIDADSERVIDA ("TS"); then `extras`. The ordered columns are read-only and shaded.
    static void Columnas(DBGrid &g, const QString &sufijo, bool totales, const QStringList &extras = {},
                         bool nombreColor = false);
    // Size names of `articulo` over the ordered columns; the paired columns carry no caption.
    static void Titula(DBGrid &g, const QString &articulo, const QString &sufijo);
    // The delivery's no-stock grid: article, colour and its name, then per size what was ordered
    // (VT<x>, shaded) beside what was served (VT<x>S); quantities shown "###,##".
    static void ColumnasSinStock(DBGrid &g);
    // Size names of `articulo` over the ordered columns of that grid; the served ones carry none.
    static void TitulaSinStock(DBGrid &g, const QString &articulo);
    // The grid is typed cell by cell (Enter moves on, no line is added) and only the quantities
    // T<x><sufijo> and `extras` take text: what was ordered is never rewritten from here.
    static void SoloCantidades(DBGrid &g, const QString &sufijo, const QStringList &extras = {});
    // No button of `ventana` takes an Enter meant for the grid or a field (Enter moves on there).
    static void SinBotonPorDefecto(QWidget &ventana);
};
