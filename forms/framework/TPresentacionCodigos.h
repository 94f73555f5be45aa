#pragma once
// How a list shows the columns that hold a code of a small table or a yes/no: the name beside the
// code ("2 - TARJETA", "1 - 21 %"), and "Sí" or "No" (in the workstation's language) where the
// database keeps 1 or 0. The codes of the large tables (customers, suppliers, articles) stay as
// they are: their names are in their records.
//
// The names are read when the list is shown, once per small table (a payment method is never
// looked up per row); the yes/no columns are those the database declares as such (a SMALLINT with
// the default 0 or 1), read once per database from its catalogue. Only the grid's text changes:
// values, filters, ordering and exports of the value stay as they were.
#include <QString>

class Connection;
class DataSet;
class Field;

class TPresentacionCodigos
{
public:
    // Puts the rules on the fields of `ds` that hold such codes, reading the names from `db`. A
    // field that has a text rule of its own keeps it. Called again, it reads the names again.
    static void Aplicar(DataSet &ds, Connection &db);

    // Small table whose name a code column shows (empty when the column shows none).
    static QString TablaDeCodigo(const QString &columna);
    // Whether the database declares `tabla`.`columna` a yes/no column.
    static bool EsSiNo(Connection &db, const QString &tabla, const QString &columna);
};
