/*
 * Helpers for forms built on bound data controls: adding toolbar buttons, editing a memo field in
 * a modal dialog, key handlers for grids and forms, sorting a grid by a column, and enabling or
 * disabling groups of controls with matching colours. Key handlers take the key by reference and
 * swallow it by setting it to 0 or to a null character. Grid sorting goes through IndiceOrden for
 * in-memory data sets, which flips between an ascending and a descending index per field; other
 * data sets get setIndexFieldNames. The grid key handler probes the cursor while the bound
 * controls are switched off by a scope guard.
 */
#include "core/TUtilFormularios.h"

#include "core/TIdioma.h"
#include "core/TUtilCadena.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

namespace {

// Moves the focus on from the window's current control as a Tab typed there would.
void enviaTab(QWidget *ventana)
{
    if (!ventana)
        return;
    // The Tab is sent synchronously to the window, not posted, so the focus has already moved when
    // the caller goes on.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(ventana, &tab);
}

void pinta(QWidget *w, QPalette::ColorRole rol, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(rol, color);
    w->setPalette(p);
}

// The colour a disabled control shows: its parent's background, so it looks like the form.
QColor colorPadre(const QWidget *w)
{
    // A top-level control has no parent, so it takes its own background colour.
    const QWidget *padre = w->parentWidget() ? w->parentWidget() : w;
    return padre->palette().color(QPalette::Window);
}

QColor colorSistema(QPalette::ColorRole rol)
{
    return QApplication::palette().color(QPalette::Active, rol);
}

// A plain container (a frame or a bare widget), not one of the many classes built on them.
bool esPanel(const QWidget *w)
{
    // The exact class is compared, so subclasses such as QLabel, which is built on QFrame, do not
    // count as panels.
    return w->metaObject() == &QFrame::staticMetaObject || w->metaObject() == &QWidget::staticMetaObject;
}

// Bound check box, tool button, push button, bound radio group.
bool esBoton(QWidget *w)
{
    return qobject_cast<DBCheckBox *>(w) || qobject_cast<QToolButton *>(w) || qobject_cast<QPushButton *>(w)
        || qobject_cast<DBRadioGroup *>(w);
}

// Turns DataSet::disableControls back on whatever leaves the scope.
struct ControlesDeshabilitados
{
    // Disabling in the constructor and enabling in the destructor keeps the two calls paired even
    // when next() or prior() throws.
    explicit ControlesDeshabilitados(DataSet &d) : ds(d) { ds.disableControls(); }
    ~ControlesDeshabilitados() { ds.enableControls(); }
    DataSet &ds;
};

} // namespace

QToolButton *TUtilFormularios::AnadeBotonAccion(QToolBar *barra, QAction *accion, int imagen)
{
    if (!barra || !accion)
        return nullptr;
    auto *boton = new QToolButton(barra);
    boton->setDefaultAction(accion);
    boton->setProperty("imageIndex", imagen);
    // The bar lays its buttons out in order, so the last one added is its right end.
    barra->addWidget(boton);
    return boton;
}

QString TUtilFormularios::NombreClasePadre(const QObject *form)
{
    if (!form || !form->metaObject()->superClass())
        return QString();
    // The direct base class name with its first character dropped, e.g. a base "TFormBase" gives
    // "FormBase"; empty for null or for a class with no base.
    return QString::fromLatin1(form->metaObject()->superClass()->className()).mid(1);
}

bool TUtilFormularios::EditaMemo(DataSet &dataSet, const QString &campo, bool soloLectura)
{
    const Field *f = dataSet.fieldByName(campo);

    QDialog ventana(QApplication::activeWindow());
    ventana.setObjectName(QStringLiteral("EditaMemo"));
    ventana.setWindowTitle(f->displayName());
    ventana.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *memo = new DBMemo(&ventana);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setGeometry(8, 8, 400, 400);
    memo->bind(&dataSet, f->fieldName());
    memo->setReadOnly(soloLectura);
    memo->setDataReadOnly(soloLectura);

    auto *ok = new QPushButton(QStringLiteral("OK"), &ventana);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    ok->resize(ok->sizeHint());
    ok->move(memo->geometry().right() + 1 - ok->width(), memo->geometry().bottom() + 1 + 8);
    QObject::connect(ok, &QPushButton::clicked, &ventana, &QDialog::accept);

    // The sizes leave 8-pixel margins: the memo spans 8 to 407, so the width is 407 + 1 + 8 = 416,
    // and the OK button sits 8 pixels below it, right-aligned with it.
    ventana.setFixedSize(memo->geometry().right() + 1 + 8, ok->geometry().bottom() + 1 + 8);
    if (const QScreen *pantalla = QApplication::primaryScreen()) {
        QRect marco = ventana.frameGeometry();
        // The frame geometry is centred, so the title bar counts in the centring on the primary
        // screen's free area.
        marco.moveCenter(pantalla->availableGeometry().center());
        ventana.move(marco.topLeft());
    }
    TIdioma::instancia().DiccionarioFormlario(&ventana);
    // True only when OK accepts the dialog; closing it any other way gives false.
    return DialogService::instance().execDialog(ventana) == QDialog::Accepted;
}

void TUtilFormularios::GridKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    auto *grid = qobject_cast<DBGrid *>(Sender);
    if (!grid || !grid->model())
        return;
    // Tab only matters on the last column; elsewhere it just moves between cells.
    const bool ultimaColumna = grid->currentIndex().column() == grid->model()->columnCount() - 1;
    if (Key != Qt::Key_Down && !(Key == Qt::Key_Tab && ultimaColumna))
        return;
    DataSet *ds = grid->dataSet();
    if (!ds || !ds->active())
        return;
    // A pending edit is posted before the probe, since moving the cursor with next() needs a row
    // that is not being edited.
    if (ds->isEditing())
        ds->post();
    ControlesDeshabilitados quietos(*ds);
    ds->next();
    if (ds->eof())
        Key = 0;   // last row: the grid would append an empty one
    else
        ds->prior();   // the grid moves down itself
}

void TUtilFormularios::GridKeyDownSinBorrar(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl+Del is only checked when GridKeyDown left the key alone.
    GridKeyDown(Sender, Key, Shift);
    if (Key != 0)
        BloqueaCtrlSupr(Sender, Key, Shift);
}

void TUtilFormularios::BloqueaCtrlSupr(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    // The keypad flag is masked out, so Ctrl with the keypad Delete also counts; Ctrl+Shift+Del
    // still passes through.
    if (Key == Qt::Key_Delete && (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier)
        Key = 0;
}

void TUtilFormularios::OrdenaColumna(DBGrid *grid, int columna)
{
    if (!grid || !grid->dataSet())
        return;
    const Field *f = grid->dataModel()->fieldAt(columna);
    if (!f)
        return;
    DataSet &ds = *grid->dataSet();
    // In-memory sets sort through IndiceOrden, which flips direction on each call; other sets
    // always sort ascending, and blob, memo and aggregate fields leave them unchanged.
    if (qobject_cast<MemDataSet *>(&ds)) {
        IndiceOrden(ds, f->fieldName());
        return;
    }
    if (f->dataType() == FieldType::Blob || f->dataType() == FieldType::Memo || f->kind() == FieldKind::Aggregate)
        return;
    ds.setIndexFieldNames(f->fieldName());
}

bool TUtilFormularios::IndiceOrden(DataSet &dataSet, const QString &campo)
{
    auto *m = qobject_cast<MemDataSet *>(&dataSet);
    const Field *f = dataSet.findField(campo);
    if (!m || !f)
        return false;
    if (f->dataType() == FieldType::Blob || f->dataType() == FieldType::Memo || f->kind() == FieldKind::Aggregate)
        return false;
    const QString nombre = f->fieldName();
    const QString ascendente = nombre + QStringLiteral("__IdxA");
    // For a field "Nombre": the first call builds and selects "Nombre__IdxA"; the second finds it
    // current and selects "Nombre__IdxD" (descending); the third sees IdxD, not IdxA, so selects
    // IdxA again. Each index is built once and reused.
    const bool descendente = m->indexName() == ascendente;
    const QString indice = descendente ? nombre + QStringLiteral("__IdxD") : ascendente;
    if (!m->hasIndex(indice))
        m->addIndex(indice, nombre, descendente ? MemDataSet::IndexDescending : 0);
    m->setIndexName(indice);
    return true;
}

void TUtilFormularios::EnterComoTab(QObject *Sender, QChar &Key)
{
    auto *control = qobject_cast<QWidget *>(Sender);
    if (Key == QLatin1Char('\r')) {
        // Enter is consumed and a Tab goes to the sender's window instead; without a widget sender
        // it is only swallowed.
        Key = QChar();
        if (control)
            enviaTab(control->window());
        return;
    }
    if (Key == QLatin1Char('.'))
        TUtilCadena::PuntoYComa(Key);
}

void TUtilFormularios::FormKeyPressEnterTab(QWidget *form, QChar &Key)
{
    if (!form)
        return;
    QWidget *activo = form->focusWidget();
    // Enter only moves on from controls KeyFilter::enterMovesFrom accepts; the dot is left alone
    // in a memo so its text keeps its dots.
    if (Key == QLatin1Char('\r') && KeyFilter::enterMovesFrom(activo)) {
        enviaTab(form);
        Key = QChar();
    }
    if (Key == QLatin1Char('.') && !qobject_cast<DBMemo *>(activo))
        TUtilCadena::PuntoYComa(Key);
}

bool TUtilFormularios::EsEquipoDesarrollo()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Embarcadero"),
                      QStringLiteral("BDS"));
    // True when the file QSettings names for that user-scope native store exists.
    return QFileInfo::exists(s.fileName());
}

void TUtilFormularios::HabilitaControles(const QList<QWidget *> &controles, bool E)
{
    // Buttons are only enabled or disabled; edits, combos and date editors also get their base
    // colour; item views only change colour and stay enabled; plain panels are enabled and filled.
    // A disabled control takes its parent's background; other widget types are left as they are.
    for (QWidget *w : controles) {
        if (!w)
            continue;
        if (esBoton(w)) {
            w->setEnabled(E);
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QDateTimeEdit *>(w)) {
            w->setEnabled(E);
            pinta(w, QPalette::Base, E ? colorSistema(QPalette::Base) : colorPadre(w));
        } else if (qobject_cast<QAbstractItemView *>(w)) {
            pinta(w, QPalette::Base, E ? colorSistema(QPalette::Base) : colorPadre(w));
        } else if (esPanel(w)) {
            w->setEnabled(E);
            w->setAutoFillBackground(true);
            pinta(w, QPalette::Window, E ? colorSistema(QPalette::Button) : colorPadre(w));
        }
    }
}
