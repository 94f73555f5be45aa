#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <Qt>
#include <memory>

class DataSet;
class DBGrid;
class QAction;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

// Window helpers. Stateless: every operation is class-level.
// The key handlers take the key by reference, as the windows' key events hand it over: a handler
// that swallows the key sets it to 0. Key-down handlers take Qt key codes, key-press handlers the
// typed character ("\r" for Enter).
class TUtilFormularios
{
public:
    // Adds a tool button for the action at the right end of the bar. The button keeps the image
    // index in its "imageIndex" property; it shows the action's icon.
    static QToolButton *AnadeBotonAccion(QToolBar *barra, QAction *accion, int imagen);
    // The class name of the window's parent class without its first character ("TFRDatos" gives
    // "FRDatos"); empty when the class has no parent class.
    static QString NombreClasePadre(const QObject *form);
    // Modal window editing a memo field (read-only on request), captioned with the field's display
    // name. True when closed with "OK". Throws when the field does not exist.
    static bool EditaMemo(DataSet &dataSet, const QString &campo, bool soloLectura);
    // Down (or Tab on the last column) on the last row of a grid posts a pending edit and is
    // swallowed, so the grid never appends an empty row.
    static void GridKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // GridKeyDown, and Ctrl+Delete (which would delete the row) is swallowed.
    static void GridKeyDownSinBorrar(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    static void BloqueaCtrlSupr(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // Title click on a grid column: an in-memory dataset alternates ascending and descending order
    // (IndiceOrden); any other dataset is ordered by the column's field.
    static void OrdenaColumna(DBGrid *grid, int columna);
    // Sorts an in-memory dataset by one field: ascending, or descending when it is already sorted
    // ascending by it (so repeated title clicks alternate). False, changing nothing, for another kind
    // of dataset, a missing field, or a field that cannot be sorted (memo, blob, aggregate).
    static bool IndiceOrden(DataSet &dataSet, const QString &campo);
    // Key press of a control: Enter moves the focus on (and is swallowed); "." becomes the decimal
    // separator.
    static void EnterComoTab(QObject *Sender, QChar &Key);
    // Key press seen by a window before its controls: Enter moves on from the active control unless
    // it is a button, a grid, a memo or a dropped-down list; "." becomes the decimal separator
    // except in a bound memo. Windows normally get this from KeyFilter::install.
    static void FormKeyPressEnterTab(QWidget *form, QChar &Key);
    // True on a machine with the development environment installed (its per-user settings exist).
    static bool EsEquipoDesarrollo();
    // Enables or disables the editing controls; a disabled field takes its parent's colour, an
    // enabled one the window (base) colour. Grids are never disabled, only recoloured; panels get
    // the button colour when enabled.
    static void HabilitaControles(const QList<QWidget *> &controles, bool E);
    // Creates a window of class F with the owner, shows it modally, frees it (also when an exception
    // leaves exec) and returns its modal result.
    template <class F>
    static int MuestraModal(QWidget *owner)
    {
        std::unique_ptr<F> form(new F(owner));
        return form->exec();
    }
};
