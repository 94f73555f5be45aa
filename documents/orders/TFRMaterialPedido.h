#pragma once

// The window that turns what moves now of the order positioned in the main data module into a new
// note: "Entrega de Material" for a sales order, "Recepción de Material" for a purchase order. It
// holds what both show and do (series and date of the note, the grid of quantities to move now
// beside what was ordered, the line's description, "Linea Completa", "Pedido Completo", the three
// orderings, "&Aceptar" and "&Cancelar"); each side adds its own fields, grids and buttons through
// the hooks below and runs its own conversion.
//
// A side's constructor builds its own members, then calls Construye(), which lays the window out
// in order and calls the hooks at their places (so the focus runs in the order shown).

#include "documents/orders/TServicioMaterialPedido.h"

#include <QDialog>
#include <functional>

class DBGrid;
class DataSet;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFRMaterialPedido : public QDialog
{
    Q_OBJECT
public:
    // What a side shows of itself in the common parts.
    struct Lado {
        const char *objeto;       // the window's name
        const char *titulo;       // its caption
        const char *datosNota;    // the heading over the new note's data
        const char *aMover;       // the title of the grid of quantities to move now
        const char *nota;         // the note, as the message of its creation names it
        const TServicioMaterialPedido::Lado &pedido;
    };

    DataSet *tabladatos = nullptr;   // the order lines
    QComboBox *ESerie = nullptr;     // the series of the new note, from the series table
    QDateEdit *EFecha = nullptr;
    DBGrid *DBGLineas = nullptr;
    QLabel *LDescripcion = nullptr;
    QPushButton *BLineaCompleta = nullptr, *BPedidoCompleto = nullptr, *BPorArticulo = nullptr, *BPorColor = nullptr,
                *BPorOrden = nullptr, *BBTOk = nullptr, *BBTCancel = nullptr;
    int NotaCreada = 0;

    // "Linea Completa", "Pedido Completo": what is still pending becomes the quantity to move now.
    void LineaCompletaClick();
    void PedidoCompletoClick();
    // The lines' order: "<link>;C_ARTICULO;CODIGO", "<link>;C_COLOR;C_ARTICULO" or "<link>;CODIGO".
    void Ordena(const QString &campos);
    // Converts, tells the note's number, and closes with OK; an error leaves the window open.
    void BBTOkClick();

protected:
    // `cabecera` is the order, `lineas` its lines, both of the main data module.
    TFRMaterialPedido(QWidget *owner, const Lado &lado, DataSet &cabecera, DataSet &lineas);
    void Construye();

    // Fields of the new note around the date (after the series).
    virtual void DatosAntesDeFecha(QFormLayout &) {}
    virtual void DatosTrasFecha(QFormLayout &) {}
    // What was moved before (the grid RejillaAnteriores gives) and whatever the side shows with it;
    // returns that grid, titled with the sizes of the current line.
    virtual DBGrid *Anteriores(QVBoxLayout &l) = 0;
    virtual void TrasDescripcion(QVBoxLayout &) {}
    // The side's own buttons, after the orderings and before "&Aceptar".
    virtual void Botones(QHBoxLayout &) {}
    // Last touches before the lines go to their first row and the texts are translated.
    virtual void Prepara() {}
    // Runs the side's conversion with what the window holds; returns the note's number.
    virtual int Convierte() = 0;

    // A button named `nombre` with `texto` in `fila`; `f` runs under the window's error guard.
    QPushButton *Boton(QHBoxLayout &fila, const char *nombre, const char *texto, const std::function<void()> &f);
    // The read-only grid of what was moved before: per size the ordered T<x> beside T<x>S.
    DBGrid *RejillaAnteriores(QWidget *padre, const char *nombre);
    // The order's code.
    int pedido() const;
    // The quantity in an open cell is handed to its line, and a line being edited is posted.
    void grabaLinea();
    // The same, then the lines read again.
    void releer();

private:
    void lineaActual();

    const Lado &m_lado;
    DataSet &m_cabecera;
    DBGrid *m_anteriores = nullptr;
};
