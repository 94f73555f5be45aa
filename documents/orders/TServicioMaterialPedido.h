#pragma once

// What the delivery of a sales order and the receipt of a purchase order share, without a screen:
// the quantities to move now (the R columns of the order lines) filled by whole lines or the whole
// order, and the stored procedure that turns them into a new note. Each side's service adds what
// is its own. Statements run in the connection's default transaction (the order form's).

#include <QDate>
#include <QString>
#include <QVariantList>

class Connection;

class TServicioMaterialPedido
{
public:
    // One side of an order: its lines' table and their link to the order, and the procedure that
    // makes the note (inputs: the order, the series, the date, then the side's own texts; output:
    // the note's number).
    struct Lado {
        const char *lineas;
        const char *enlace;
        const char *procedimiento;
    };
    static const Lado Venta;    // delivery of a sales order into a sales delivery note
    static const Lado Compra;   // receipt of a purchase order into a purchase note

    TServicioMaterialPedido(Connection &db, const Lado &lado);

    // What is still pending of one line, or of every line of the order (ordered less received or
    // served, never below 0), becomes the quantity to move now.
    void LineaCompleta(int lineaPedido);
    void PedidoCompleto(int pedido);
    // The same for the lines of `tablaLineas` whose `campo` is `valor`: each line is written by key
    // as a repeatable write, only while its sizes still hold what was read.
    static void Completa(Connection &db, const QString &tablaLineas, const QString &campo, int valor);

protected:
    // Runs the side's procedure on a savepoint of the caller's transaction (a failure leaves the
    // order as it was); returns the new note's number. Raises a Spanish error without a series.
    // Nothing to move still makes its note, without lines: that is how an order moved in full by
    // other notes is finished.
    int Convierte(int pedido, const QString &serie, const QDate &fecha, const QVariantList &textos);
    // The eleven size columns by a pattern: "T%1R" gives "TAR, TBR, ..., TKR".
    static QString ColumnasTallas(const QString &formato);

    Connection &m_db;

private:
    const Lado &m_lado;
};
