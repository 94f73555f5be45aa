#pragma once

// The logic of the delivery against a sales order, without a screen: over what it shares with the
// goods receipt (whole-line and whole-order fills, the conversion), proposals from the line's own
// warehouse or from a shop's database and the lines the delivery would refuse. Statements on the
// main database run in its default transaction (the order form's).

#include "documents/orders/TServicioMaterialPedido.h"

#include <QStringList>

class TDMDB;

class TServicioEntrega : public TServicioMaterialPedido
{
public:
    explicit TServicioEntrega(Connection &db);

    // Pending of a size (ordered less served), capped by the stock of the line's own warehouse and
    // never below 0, becomes the quantity to deliver; sizes with nothing pending keep theirs.
    void StockAlmacenCentral(int pedido);
    // The same rule with the stock read from a shop's database (one bound look-up per line).
    void StockTienda(Connection &tienda, int pedido);
    // Connects the shop of `rutaDatos` ("server:path") on the branch connection of `dmdb` and fills
    // from it; an unreachable shop raises "No se puede conectar a la delegación".
    void StockTienda(TDMDB &dmdb, const QString &rutaDatos, int pedido);
    // "Artículo / color" of every line the delivery would refuse (no warehouse or no stock row).
    QStringList ArticulosErroneos(int pedido);

    // Runs the delivery; returns the new note's number. Nothing is written when it fails. Nothing
    // to deliver makes a note without lines (it finishes an order already served in full).
    int Aceptar(int pedido, const QString &serie, const QDate &fecha, const QString &refPedidoCliente,
                const QString &centro, const QString &centroEntrega);
};
