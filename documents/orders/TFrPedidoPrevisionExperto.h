#pragma once
// "Pedido Previsión": the purchase order of a supplier's season worked out from the chosen
// customer orders, the stock, what is pending to serve and to receive and the recommended stock.
// Five pages: the order's data, the customer orders to cover, the forecast per article and colour
// (editable), the pack lines, the totals; "Terminar" makes the order. The main window wraps the
// run in one transaction of the main database: OK keeps it, anything else undoes it.
#include "documents/orders/TServicioPrevision.h"
#include "forms/framework/TFRExperto.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

class DBGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TDM;

class TFrPedidoPrevisionExperto : public TFRExperto
{
    Q_OBJECT
public:
    explicit TFrPedidoPrevisionExperto(QWidget *owner = nullptr);
    ~TFrPedidoPrevisionExperto() override;

    // page 1: "Datos del Nuevo Pedido"
    QComboBox *DBLCBProveedor;
    QComboBox *DBLCBTemporada;
    QComboBox *DBLCBAlmacen;
    QComboBox *DBLCBSerie;
    QDateEdit *DEFechaPedido;
    // page 2: the customer orders
    Query TElegidos;
    Query TRechazados;
    DBGrid *DBGElegidos;
    DBGrid *DBGRechazados;
    QDateEdit *DEDesde;
    QDateEdit *DEHasta;
    QPushButton *BPeriodo;
    QCheckBox *CBSoloContinuidad;
    // page 3: the forecast
    Table TPrevisionStock;
    DBGrid *DBGPrevision;
    QPushButton *BVerAlmacen;
    QPushButton *BVerPteServir;
    QPushButton *BVerPteRecibir;
    QCheckBox *CBMostrarTodos;
    // page 4: packs
    Query QPedidosPack;
    DBGrid *DBGPacks;
    // page 5: totals
    Query QSumas;
    QLabel *LLineas;
    QLabel *LCantidadTotal;
    QLabel *LImporte;
    QPushButton *BReCalcular;

    // The order's data as chosen on page 1.
    TServicioPrevision::Datos Datos() const;

    int PaginasAvanzar(int paginaActual) override;
    void AvanzarPaginas(int paginaActual, int n) override;
    void Terminar() override;

    void BuscaTemporadaClick();
    void AlternarPedido(DataSet &lista);
    void BPeriodoClick();
    void CBMostrarTodosClick();
    void BVerAlmacenClick();
    void BVerPteServirClick();
    void BVerPteRecibirClick();
    void RefrescarSumas();

private:
    void construyePagina1();
    void construyePagina2();
    void construyePagina3();
    void construyePagina4();
    void construyePagina5();
    void llenaCombos();
    void refrescaListas();
    void abrePrevision();
    void configuraPrevision();

    TDM &m_dm;
    QString m_articuloTallas;   // article whose size captions title the forecast grid
};
