#pragma once
// A document's lines typed as shop staff type them: keys sent to whatever widget has the focus (the
// grid, or the cell's editor it opened), Tab and Enter to move on, Down, Insert, Ctrl+Delete and
// Escape as the keyboard sends them (through the window's shortcuts too). Nothing here touches a
// dataset: what a line holds is read back from what the grid shows.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <Qt>

class DBGrid;
class QWidget;

namespace qvtest {

// One key into the focused widget, then the events it caused.
void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier);
// Text typed key by key into the focused widget.
void teclasTexto(const QString &texto);

// The field name of the grid's current column; empty without one.
QString columnaActual(const DBGrid &g);
// Enter in the grid until the cell of `campo` is the current one (at most one line's worth of
// cells): false when the line ends first or the column is not reached.
bool hastaColumna(DBGrid &g, const QString &campo, Qt::Key conTecla = Qt::Key_Return);

// How a typed line is closed.
enum class FinLinea {
    Intro,   // Enter through the cells left, past the last one
    Tab,     // Tab likewise
    Abajo,   // Down on the last line
    Nada,    // left as it is (the next key decides)
};

// One line typed from the cell the grid is on: for each (field, text), Enter to that cell, the text
// typed; then the line closed as `fin` says. The focus must be in the grid.
void tecleaLinea(DBGrid &g, const QList<QPair<QString, QString>> &celdas, FinLinea fin = FinLinea::Intro);

// What the grid shows in the cell of `campo` on row `fila` (the current row when -1).
QString celda(const DBGrid &g, const QString &campo, int fila = -1);
// The column titles of the grid's size columns TA..TK.
QStringList titulosTallas(const DBGrid &g);
// How many grid lines fit the grid's viewport.
int lineasVisibles(const DBGrid &g);

} // namespace qvtest
