#pragma once

// "Albarán": record form of a sales delivery note on the data module's TAlbaran and its lines.
// Adds the note's own header fields, the line count and units, the list of lines left with
// negative stock, ordering by article and printing on the ticket printer once the note is stored.

#include "documents/notes/TFrDatosDetalle.h"

#include <QColor>
#include <memory>

class DBGrid;
class PieLineas;
class Query;
class QLabel;
class QPushButton;

class TFrDatosAlbaranVenta : public TFrDatosDetalle
{
    Q_OBJECT
public:
    explicit TFrDatosAlbaranVenta(QWidget *owner = nullptr);
    ~TFrDatosAlbaranVenta() override;

    QAction *AcComprobarStock, *AcOrdenar, *AcTicket, *AcVerPedidoVenta, *AcConsultaServicio, *AcBuscarProveedor,
        *AcBuscarCliente;
    QPushButton *BVerPedido = nullptr, *BBuscarProveedor = nullptr;
    // Article tools of the lines (F3 long description, F5 stock, F6 article and sizes by colour,
    // F8 last prices, F9 card, F10 tariffs).
    QAction *AcAmpliarDescripcion, *AcStock, *AcAltaArticulo, *AcUltimosPrecios, *AcFicha, *AcTarifas;
    Query *QTotales = nullptr;
    Query *QUltimosPrecios = nullptr;
    Query *QHayStock = nullptr;
    QLabel *LLineas = nullptr;
    QLabel *LCantidadTotal = nullptr;
    QLabel *LBarraEstado = nullptr;
    Query *QConsultaServicio = nullptr;
    DBGrid *DBGConsultaServicio = nullptr;   // in front of the lines while consultaServicio
    bool consultaServicio = false;
    // A line of another season than the note's, and the cell of such a line being worked on.
    static inline const QColor ColorOtraTemporada = QColor(0xCC, 0xFF, 0xCC);
    static inline const QColor ColorOtraTemporadaFoco = QColor(0x00, 0xFF, 0x00);

    // The sales order the note comes from, shown in its form.
    void VerPedidoVenta();
    // Served quantities against the order in front of the lines, or back to the lines.
    void ConsultaServicio();
    bool OtraTemporada(DataSet &linea) const;

    // "Ticket": the note checked, stored and committed, then printed with "iAlbaran.txt"; a
    // printer failure afterwards is a warning.
    void Ticket();
    // Re-reads the line count and units of the note, all its lines summed again. A line posted,
    // edited or deleted moves them by its own difference instead.
    void RefrescarTotales();

    // The line's article lookup, then, on a note of the replenishment series, the price and
    // discount of the latest earlier note of the customer with that article.
    void NuevoArticuloLinea() override;
    void AmpliarDescripcion();
    void Stock();
    void AltaArticulo();
    // Shows the customer's earlier prices of the line's article; the chosen one goes to the line.
    void UltimosPrecios();
    void Ficha();
    void Tarifas();

private:
    std::unique_ptr<PieLineas> m_pie;   // "Líneas" and "Cant. Total"
    void PintaFoco();
    void ActualizaAccionesNota();
    // The line's article, which must exist ("No se encuentra el artículo ").
    QString articuloLinea(bool obligatorio);
};
