#pragma once
// How a quick filter reads a date column: as the list shows its day (the field's display mask
// without its time part), so that a date typed as the cells show it, or "Fecha de hoy", finds the
// rows. The table lists compare the text in memory; the query lists render the column in SQL alike.
#include <QDate>
#include <QString>

class Field;

class TextoFechaFiltro
{
public:
    // The day part of the field's display mask ("dd/mm/yy" of "dd/mm/yy hh:nn"); "dd/mm/yyyy"
    // when the field has none.
    static QString MascaraDia(const Field &campo);
    // `dia` written as the field shows it.
    static QString Texto(const Field &campo, const QDate &dia);
    // An SQL text expression giving the column `origen` as `mascara` writes its day; a mask with
    // other parts than d, dd, m, mm, yy, yyyy and separators falls back to dd/mm/yyyy.
    static QString ExpresionSql(const QString &origen, const QString &mascara);
};
