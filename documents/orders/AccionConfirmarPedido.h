#pragma once

// The document action "Confirmar Pedido" of the purchase-order list: on the list's current order,
// in one transaction, the confirmation window, then the confirmation left accumulated in the order
// or the order split into its confirmed and remaining orders, and the commit. Cancel, a "No" or
// any error rolls everything back.

#include <QVariantMap>

class QWidget;

class AccionConfirmarPedido
{
public:
    // `parametros["dataset"]`: the list's dataset (its current CODIGO is the order); without it
    // the data module's current order. Returns the window's result (Accepted when committed).
    static int Ejecutar(QWidget *owner, const QVariantMap &parametros);
    // The list runs it by name as "AccionDocumento.AcConfirmarPedido" (TDMAcciones::Registrar).
};
