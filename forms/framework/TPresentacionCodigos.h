#pragma once
// How a list shows the columns that hold a code of a small table or a yes/no: the name beside the
// code ("2 - TARJETA", "1 - 21 %"), and "Sí" or "No" (in the workstation's language) where the
// database keeps 1 or 0. The codes of the large tables (customers, suppliers, articles) stay as
// they are: a list that shows their names reads them with its own query.
//
// Both come from what the database declares, read once per database from its catalogue:
// - a yes/no column is one of the domains DBOLFALSE or DBOLTRUE;
// - a small table carries the comment "NOMBRE <column>" (optionally "; CODIGOS <column> ...");
//   a column holds its codes when it has a foreign key to it, when the comment's CODIGOS names it,
//   or when it is named after it ("C_" and the table's name without its T, any suffix after it:
//   C_FORMAPAGODEFECTO, C_ALMACENORIGEN, C_AGENTE2).
// The names are read when the list is shown, once per small table (a payment method is never
// looked up per row). Only the grid's text changes: values, filters, ordering and exports of the
// value stay as they were.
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

    // Small table whose name the column `tabla`.`columna` shows (empty when it shows none; `tabla`
    // may be empty for a column of no table).
    static QString TablaDeCodigo(Connection &db, const QString &tabla, const QString &columna);
    // Whether the database declares `tabla`.`columna` a yes/no column.
    static bool EsSiNo(Connection &db, const QString &tabla, const QString &columna);
};
