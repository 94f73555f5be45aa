#pragma once

// The size grids of the receipt and delivery windows: per size the ordered quantity beside the
// quantity to receive or deliver now (or beside what was received or served before), titled
// with the size names of the current line's article; "T" and "TS" the line's totals.

#include <QString>

class DBGrid;

class TRejillasTallas
{
public:
    // Columns of `g`: article, colour, then T<x> beside T<x><sufijo> for every size; with
    // `totales` also CANTIDAD ("T") and CANTIDADSERVIDA ("TS"). The ordered columns are read-only.
    static void Columnas(DBGrid &g, const QString &sufijo, bool totales);
    // Size names of `articulo` over the ordered columns; the paired columns carry no caption.
    static void Titula(DBGrid &g, const QString &articulo, const QString &sufijo);
};
