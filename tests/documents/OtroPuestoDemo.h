#pragma once
// A document window open from its list ("Modificar") while another workstation changes the same
// document: the window holds no row while the person types, so the other workstation writes at
// once. What every document window owes the user then, driven the same way for each: OK refused
// with the document-changed text shown once, nothing written, the window open with its work, Cancel
// writing nothing, and the document opened again showing what the other workstation left; a change
// to another document is no obstacle.
#include "DocumentosDemo.h"

#include <QDialog>
#include <functional>
#include <initializer_list>

namespace qvtest {

class OtroPuestoDemo : public DocumentosDemo
{
protected:
    // How the user reaches a document window and its lines.
    struct Ventana {
        QString menu;      // main-window action of its list
        QString forma;     // the record form "Modificar" opens
        QString rejilla;   // the lines grid
        QString borra;     // what deletes the current line (asks first, answered Yes)
        QString anade;     // what starts a new line; empty: the grid's down arrow past its last row
    };
    using Trabajo = std::function<void(QDialog &)>;

    // One refusal: the user's work, the lines shown after it (article and units of size A), what
    // the other workstation commits meanwhile, and the lines the document shows opened again
    // (none: it is gone).
    struct Caso {
        const char *nombre;
        Trabajo trabajo;
        QStringList lineas;
        const char *otro;
        QStringList reabierta;
    };

    // The rows of `consultas` as another workstation reads them, committed, one line per row.
    QStringList filas(std::initializer_list<const char *> consultas);

    // The lines of `v` as the user reads them: article and units of size A, in order.
    static QStringList lineasVistas(QWidget &d, const Ventana &v);

    // What the user does in the lines before the other workstation writes: units of size A of the
    // line of `articulo` typed, then on to the line of `siguiente` (the edited one is stored).
    static void cambiaUnidades(QDialog &d, const Ventana &v, const QString &articulo, const QString &unidades,
                               const QString &siguiente);
    // The line of `articulo` deleted, the question answered Yes.
    void borraLinea(QDialog &d, const Ventana &v, const QString &articulo);
    // A new line: `unidades` of `articulo` in `color` (none typed when empty: a grid without the
    // column), size A, typed cell by cell, then back to the line of `siguiente`.
    static void anadeLinea(QDialog &d, const Ventana &v, const QString &articulo, const QString &color, const QString &unidades,
                           const QString &siguiente);

    // The window of `v` on document `codigo`: `c.trabajo`, a pause (the transaction is let go), the
    // other workstation's change, OK. Checks the refusal as the user meets it; `estado` reads
    // every row the window or the other workstation may touch.
    void okRehusado(const Ventana &v, const QVariant &codigo, const Caso &c, const std::function<QStringList()> &estado);
    // The window of `v` on `codigo`: `trabajo`, a pause, `otro` committed by another workstation,
    // OK. Returns the window's result; `visto` what the user saw.
    int okTrasOtro(const Ventana &v, const QVariant &codigo, const Trabajo &trabajo, const QString &otro, Visto *visto = nullptr);
};

} // namespace qvtest
