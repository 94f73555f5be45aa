#pragma once
// The steps of the purchase forecast wizard, in the caller's transaction on the main connection
// (the main window wraps the wizard in one): choosing customer orders, computing the forecast into
// TPREVISIONSTOCK and making the purchase order from it. Values travel as bound parameters.
#include <QDate>
#include <QString>

class TServicioPrevision
{
public:
    // What the new order is for (page 1 of the wizard).
    struct Datos {
        int proveedor = 0;
        int temporada = 0;
        int almacen = 1;
        QString serie;
        QDate fecha;
    };

    // Clears every earlier choice of customer orders.
    static void LimpiarSeleccion();
    // Chosen becomes pending and anything else chosen.
    static void AlternarSeleccion(int pedidoVenta);
    // Chooses every pending order of the supplier and season dated from `desde` to `hasta`, both
    // days included; returns how many.
    static int SeleccionarPeriodo(int proveedor, int temporada, const QDate &desde, const QDate &hasta);
    // How many customer orders are chosen.
    static int Elegidos();
    // PPREVISIONSTOCK: replaces the forecast.
    static void Calcular(const Datos &d);
    // PGENERARPEDIDOPREVISION, the pack lines of the chosen orders and the tie of those orders to
    // the new purchase order; returns its code.
    static int Generar(const Datos &d);

    // The pack lines of the chosen, unfinished orders without purchase order of the supplier,
    // season and warehouse, grouped by pack, article and colour (parameters PROVEEDOR, TEMPORADA,
    // ALMACEN).
    static QString SqlPacks();
    // Forecast rows of articles defined as packs.
    static QString SqlArticulosPack();
};
