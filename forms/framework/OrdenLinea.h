#pragma once

class DataSet;

// Where a document's line sits among its document's lines: the lines tables order them by ORDEN,
// then CODIGO. A line appended brings no ORDEN and the table's trigger places it after its
// document's last; a line inserted with Insert between two others takes, just before it is stored,
// an ORDEN between those of its neighbours in the grid (read from the server, so values another
// step moved count), or one below the next line's when it goes first. Only its own row is written;
// when no value fits between the two (the same place taken some thirty times), the document's lines
// from the first to the one above move down by one in one statement.
//
//   lineas.beforePost = [](DataSet &d) { OrdenLinea::Coloca(d); };
class OrdenLinea
{
public:
    // Gives the record `lineas` is inserting its ORDEN when it goes before another line of its
    // document (or of its section, where the dataset's order puts one before ORDEN). Nothing for a
    // dataset over another table, a record being edited, or one that already has an ORDEN.
    static void Coloca(DataSet &lineas);
};
