#pragma once

// The size a window opens at: the one the user last gave it on this workstation (kept in the file
// "Ventanas.ini" beside the workstation's settings, by the window's name), else the one proposed by
// the window for its contents; either way within the screen it opens on.
//
//   const TamanoVentana::Guardado g = TamanoVentana::Lee(nombre);
//   resize(TamanoVentana::Ajusta(*this, g.valido() ? g.tamano : propuesto));
//   ...  TamanoVentana::Guarda(nombre, size(), isMaximized());   // on close, when it changed

#include <QSize>
#include <QString>

class DBGrid;
class QWidget;

namespace TamanoVentana {

struct Guardado {
    QSize tamano;
    bool maximizada = false;
    bool valido() const { return tamano.isValid() && !tamano.isEmpty(); }
};

// The file the sizes are kept in; empty when the workstation's settings folder is not known.
QString Fichero();
Guardado Lee(const QString &nombre);
// Kept for the next opening; a file that cannot be written keeps the old size (a window's size is
// never worth a message).
void Guarda(const QString &nombre, QSize tamano, bool maximizada);
// `tamano` within the area the window's screen leaves free (no smaller than its minimum).
QSize Ajusta(const QWidget &w, QSize tamano);
// A document window: its lines grid never shows fewer than `lineas` lines, and the window opens as
// large as its screen leaves free, so the lines and their columns are in sight.
void Documento(QWidget &ventana, DBGrid &rejilla, int lineas = 10);
// The height `rejilla` needs to show `lineas` lines under its titles.
int AltoLineas(const DBGrid &rejilla, int lineas);

} // namespace TamanoVentana
