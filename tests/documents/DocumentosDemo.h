#pragma once
// The document windows as a user reaches them on the demo: the main window's list of each document,
// its action ("AcAlta", "AcModificacion", or one of the list's own), the record form it opens inside
// the list's transaction, driven by a handler. Rows a test needs besides the demo's are written
// beforehand on a second attachment and committed, as another workstation would have left them.
#include "core/TLocalConfig.h"
#include "data/TArranque.h"
#include "forms/framework/TTFRBrowse.h"
#include "demo/SesionDemo.h"

#include <QStringList>
#include <QVariant>

class DataSet;

namespace qvtest {

class DocumentosDemo : public SesionDemo
{
protected:
    // Runs `sql` committed on a second attachment.
    void ejecuta(const QString &sql, const QVariantList &params = {});
    // One document of each kind with a line, code 900 (purchase note, quote, purchase and sales
    // order, sales note serving that order), for the windows that open on an existing document.
    void documentosDePrueba();

    // The record form `ventana` opened by `accionLista` of the list of `accionMenu` (on the row whose
    // CODIGO is `codigo` when given), driven by `m`. Fails the test when a box showed engine or
    // English text.
    Visto abre(const QString &accionMenu, const QString &accionLista, const QString &ventana, UsuarioDemo::Manejador m,
               const QVariant &codigo = QVariant());

    // The next list opened in search mode chooses the row whose `campo` is `valor` (once); with an
    // invalid `valor` it is closed without choosing.
    void eligeEnBusqueda(const QVariant &valor, const QString &campo = QStringLiteral("CODIGO"));
    // Picks the item of the combo `nombre` whose text starts with `texto`, as a user does.
    static void eligeEnCombo(QWidget &w, const QString &nombre, const QString &texto);
    // One value read in the program's own transaction (what the open window sees).
    QVariant enPrograma(const QString &sql, const QVariantList &params = {});

    // The names of `nombres` that no child of `w` (widget or action) carries.
    static QStringList faltan(QWidget &w, const QStringList &nombres);
    // Why `w` does not fit a 1366x768 screen with every visible button inside it; empty when it does.
    static QStringList noCabe(QWidget &w);
    // The captions of `w` (grid titles but the size columns', which are the article's sizes).
    static QStringList rotulos(QWidget &w, const QSet<QString> &datos = {});
    // The captions of `w` that have no row in the label packet.
    static QStringList sinEtiqueta(QWidget &w, const QSet<QString> &datos = {});
    // The grid's column titles, in order.
    static QStringList titulos(QWidget &w, const QString &rejilla);
};

} // namespace qvtest
