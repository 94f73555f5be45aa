#pragma once

// The two grids of a TListaSeleccion: candidates above, selection below, with the selection's
// amount and count ("Importe" and "Nº Albaranes" unless the window names them otherwise). A double
// click on a row moves it to the other grid.

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;
class QSplitter;
class TListaSeleccion;

class TVistaListaSeleccion : public QWidget
{
    Q_OBJECT
public:
    // `lista` is not owned and must outlive the view.
    explicit TVistaListaSeleccion(TListaSeleccion &lista, QWidget *parent = nullptr);

    DBGrid *GridPosibles = nullptr;
    DBGrid *GridSeleccionados = nullptr;
    QLabel *LImporte = nullptr;
    QLabel *LNumero = nullptr;
    QLineEdit *EImporte = nullptr;
    QLineEdit *ENumero = nullptr;
    QSplitter *Divisor = nullptr;

    // Shows the selection's totals again (after the list changed).
    void ActualizarTotales();

private:
    TListaSeleccion &m_lista;
};
