#pragma once

// "Entrega de Material": what is delivered now of the sales order positioned in the main data
// module becomes a new sales delivery note. Over the common window: the customer's order reference
// and the two centres of the note, the pages of what was served before and of the articles without
// stock, the fills from the central warehouse or a shop, and the lines the delivery would refuse.

#include "documents/orders/TFRMaterialPedido.h"
#include "platform/db/Query.h"

class QLineEdit;
class QTabWidget;

class TFREntregaMatVenta : public TFRMaterialPedido
{
    Q_OBJECT
public:
    explicit TFREntregaMatVenta(QWidget *owner = nullptr);

    QLineEdit *ERefPedidoCliente = nullptr, *ECentro = nullptr, *ECentroEntrega = nullptr;
    DBGrid *DBGServidas = nullptr, *DBGSinStock = nullptr;
    QTabWidget *PCPaginas = nullptr;   // served before; articles without stock
    Query QSinStock;
    Query QErrores;   // article and colour pairs the delivery would refuse
    QPushButton *BStockAlmacenCentral = nullptr, *BStockTienda = nullptr, *BArticulosErroneos = nullptr;
    // The branch whose shop stock fills the lines; the program asks with the branch search,
    // tests give a code. 0: cancelled.
    std::function<int()> ElegirDelegacion;

    void StockAlmacenCentralClick();
    void ArticulosErroneosClick();
    // Pending quantities capped by the stock of the chosen branch's shop.
    void StockTiendaClick();

protected:
    void DatosAntesDeFecha(QFormLayout &datos) override;
    void DatosTrasFecha(QFormLayout &datos) override;
    DBGrid *Anteriores(QVBoxLayout &l) override;
    void Botones(QHBoxLayout &fila) override;
    void Prepara() override;
    int Convierte() override;

private:
    QLineEdit *texto(QFormLayout &datos, const char *nombre, const char *rotulo, int largo, const char *campo);
};
