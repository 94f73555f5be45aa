#pragma once

// The logic of a purchase order's confirmation, without a screen: which quantities the supplier
// confirmed, size by size, kept in TAR..TKR beside the ordered TA..TK; the totals shown; and the
// split of a confirmed order into a confirmed order "A" and a remaining order "R". The scanner
// file and its log are the goods receipt's (TServicioRecepcion): the same file, the same columns.
// Statements run in the connection's default transaction (the confirmation action's).

class Connection;

class TServicioConfirmacion
{
public:
    struct Totales {
        int lineas = 0;
        double cantidadTotal = 0, confirmada = 0, servida = 0;
    };
    struct Division {
        int confirmado = 0, resto = 0;   // codes of the "A" and "R" orders
    };

    explicit TServicioConfirmacion(Connection &db);

    // The confirmed sizes of a line (or of every line of an order) become the ordered ones, or 0.
    void MarcarLinea(int linea, bool confirmar);
    void MarcarPedido(int pedido, bool confirmar);
    Totales LeerTotales(int pedido);
    // Splits the order (closing it); a conflict with another workstation is waited out.
    Division Dividir(int pedido);

private:
    // The lines whose `donde` is `codigo` confirmed or cleared.
    void Marcar(const char *donde, int codigo, bool confirmar);
    Connection &m_db;
};
