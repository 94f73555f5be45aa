// Window helpers: tool buttons, the memo editor, grid and form key handlers, column sorting and
// enabling groups of controls.
#include "core/TUtilFormularios.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The fixture holds three records in a memory dataset: an integer code, a 30-character name and a
// memo. Only the first record has a note. The memo's display label is set so dialogs can be
// checked for it as their title.
class Formularios : public ::testing::Test
{
protected:
    MemDataSet datos;
    ScopedScriptedDialogs boxes;

    void SetUp() override
    {
        datos.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        datos.addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 30);
        datos.addFieldDef(QStringLiteral("NOTAS"), FieldType::Memo);
        datos.createDataSet();
        datos.appendRecord({1, QStringLiteral("Camisa"), QStringLiteral("algodón")});
        datos.appendRecord({2, QStringLiteral("Zapato"), QVariant()});
        datos.appendRecord({3, QStringLiteral("Abrigo"), QVariant()});
        // The cursor is moved back to the first record so the memo tests read "algodón".
        datos.first();
        datos[QStringLiteral("NOTAS")].setDisplayLabel(QStringLiteral("Observaciones"));
    }

    void TearDown() override
    {
        // Every dialog opened during the test must have had a scripted answer. Every scripted
        // answer must also have been used, so opening too many or too few dialogs fails here.
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << boxes->unexpected().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes->pending(), 0);
    }

    // Walks from first to eof and collects the names in the dataset's current order. It leaves the
    // cursor at eof, so callers must reposition it if they need a record.
    QStringList nombres()
    {
        QStringList r;
        for (datos.first(); !datos.eof(); datos.next())
            r << datos[QStringLiteral("NOMBRE")].asString();
        return r;
    }
};

TEST_F(Formularios, AnadeBotonAccionPutsTheButtonAtTheRightEnd)
{
    QWidget ventana;
    auto *barra = new QToolBar(&ventana);
    QAction primera(QStringLiteral("Nuevo"), &ventana), segunda(QStringLiteral("Borrar"), &ventana);

    // Each call adds a tool button for the action to the bar and stores the image index as the
    // "imageIndex" property. The first button must sit at the position of the bar's first action,
    // and the second to its right. The bar ends up with exactly two actions, so no extra entries
    // are created.
    QToolButton *b1 = TUtilFormularios::AnadeBotonAccion(barra, &primera, 3);
    QToolButton *b2 = TUtilFormularios::AnadeBotonAccion(barra, &segunda, 7);
    ASSERT_TRUE(b1 && b2);
    // The window is shown and events are processed so the layout runs and x() and width() hold
    // real positions.
    ventana.show();
    QApplication::processEvents();

    EXPECT_EQ(b1->parent(), barra);
    EXPECT_EQ(b1->defaultAction(), &primera);
    EXPECT_EQ(b2->defaultAction(), &segunda);
    EXPECT_EQ(b1->property("imageIndex").toInt(), 3);
    EXPECT_EQ(b2->property("imageIndex").toInt(), 7);
    EXPECT_EQ(b1->x(), barra->widgetForAction(barra->actions().first())->x());
    EXPECT_GE(b2->x(), b1->x() + b1->width());
    EXPECT_EQ(barra->actions().size(), 2);
    // A null bar or a null action gives a null result instead of a button.
    EXPECT_EQ(TUtilFormularios::AnadeBotonAccion(nullptr, &primera, 0), nullptr);
    EXPECT_EQ(TUtilFormularios::AnadeBotonAccion(barra, nullptr, 0), nullptr);
}

TEST_F(Formularios, EditaMemoShowsTheFieldAndReportsOk)
{
    // Each case pairs the read-only flag and the scripted dialog result with the value EditaMemo
    // must return. Accepting a read-only editor still counts as true.
    const struct
    {
        bool soloLectura;
        int respuesta;
        bool esperado;
    } cases[] = {
        {false, QDialog::Accepted, true},
        {true, QDialog::Accepted, true},
        {false, QDialog::Rejected, false},
    };
    for (const auto &c : cases) {
        // The scripted answer checks the layout. The memo is at (8,8) and 400×400, and the OK
        // button is right-aligned with it and 8 pixels below. The dialog is 8+400+8 = 416 wide and
        // ends 8 pixels below the button. The title is the field's display label.
        boxes->answerDialog(
            [&](QDialog &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Observaciones"));
                auto *memo = d.findChild<DBMemo *>();
                auto *ok = d.findChild<QPushButton *>();
                EXPECT_TRUE(memo && ok);
                // Rejecting here keeps a missing widget from causing a null dereference in the
                // checks below.
                if (!memo || !ok)
                    return int(QDialog::Rejected);
                EXPECT_EQ(memo->geometry(), QRect(8, 8, 400, 400));
                EXPECT_EQ(memo->isReadOnly(), c.soloLectura);
                EXPECT_EQ(memo->toPlainText(), QStringLiteral("algodón"));
                EXPECT_EQ(ok->text(), QStringLiteral("OK"));
                EXPECT_TRUE(ok->isDefault());
                EXPECT_EQ(ok->geometry().right(), memo->geometry().right());
                EXPECT_EQ(ok->y(), memo->geometry().bottom() + 1 + 8);
                EXPECT_EQ(d.width(), 8 + 400 + 8);
                EXPECT_EQ(d.height(), ok->geometry().bottom() + 1 + 8);
                return c.respuesta;
            },
            QStringLiteral("EditaMemo"));
        EXPECT_EQ(TUtilFormularios::EditaMemo(datos, QStringLiteral("NOTAS"), c.soloLectura), c.esperado);
    }
    // A field name that the dataset lacks must throw.
    EXPECT_ANY_THROW(TUtilFormularios::EditaMemo(datos, QStringLiteral("FALTA"), false));
}

TEST_F(Formularios, EditaMemoOkKeepsWhatWasTyped)
{
    // Clicking OK closes the dialog as accepted, so d.result() reports Accepted to the scripted
    // service.
    boxes->answerDialog([](QDialog &d) {
        d.findChild<DBMemo *>()->setPlainText(QStringLiteral("lana"));
        d.findChild<QPushButton *>()->click();
        return d.result();
    });
    EXPECT_TRUE(TUtilFormularios::EditaMemo(datos, QStringLiteral("NOTAS"), false));
    // EditaMemo may or may not leave the record in edit state. Posting when needed lets the test
    // accept either, and then checks that the typed text reached the field.
    if (datos.isEditing())
        datos.post();
    EXPECT_EQ(datos[QStringLiteral("NOTAS")].asString(), QStringLiteral("lana"));
}

TEST_F(Formularios, GridKeyDownNeverAppendsAnEmptyRow)
{
    DBGrid grid;
    grid.setDataSet(&datos);
    // Index of the last grid column, used by the Tab case below.
    const int ultima = grid.model()->columnCount() - 1;
    // fila is the 1-based record number, so row 3 is the last of the three records. Down on the
    // last row, and Tab in the last column of the last row, must be swallowed by setting the key
    // to 0, so the grid cannot append a row. The other keys pass through.
    const struct
    {
        const char *caso;
        int fila, columna, tecla;
        bool editando, tragada;
    } cases[] = {
        {"abajo en la última fila", 3, 0, Qt::Key_Down, true, true},
        {"abajo en otra fila", 1, 0, Qt::Key_Down, true, false},
        {"tab en la última columna de la última fila", 3, ultima, Qt::Key_Tab, false, true},
        {"tab en otra columna", 3, 0, Qt::Key_Tab, false, false},
        {"otra tecla", 3, 0, Qt::Key_Up, true, false},
    };
    for (const auto &c : cases) {
        // first() followed by moveBy(fila-1) puts the dataset on record fila. The grid's current
        // index is set to the matching 0-based row and the chosen column.
        datos.first();
        datos.moveBy(c.fila - 1);
        grid.setCurrentIndex(grid.model()->index(c.fila - 1, c.columna));
        if (c.editando) {
            datos.edit();
            datos[QStringLiteral("NOMBRE")].setAsString(QString::fromUtf8(c.caso));
        }
        // The key is passed by reference: GridKeyDown sets it to 0 to swallow it.
        int tecla = c.tecla;
        TUtilFormularios::GridKeyDown(&grid, tecla, Qt::NoModifier);
        EXPECT_EQ(tecla == 0, c.tragada) << c.caso;
        EXPECT_EQ(datos.recNo(), c.fila) << c.caso;
        // The count staying at 3 shows that no empty record was appended.
        EXPECT_EQ(datos.recordCount(), 3) << c.caso;
        // A handled key posts the pending edit; another leaves it to the grid.
        const bool atendida = c.tecla == Qt::Key_Down || c.tragada;
        EXPECT_EQ(datos.isEditing(), c.editando && !atendida) << c.caso;
        // Any leftover edit is cancelled so the next case starts in browse mode. Otherwise, if an
        // edit was posted, the new name must have been kept.
        if (datos.isEditing()) {
            datos.cancel();
        } else if (c.editando) {
            EXPECT_EQ(datos[QStringLiteral("NOMBRE")].asString(), QString::fromUtf8(c.caso));
        }
    }
}

// On a dataset with no records even Down is swallowed, and no record is created.
TEST_F(Formularios, GridKeyDownOnAnEmptyGridIsSwallowed)
{
    MemDataSet vacio;
    vacio.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    vacio.createDataSet();
    DBGrid grid;
    grid.setDataSet(&vacio);
    int tecla = Qt::Key_Down;
    TUtilFormularios::GridKeyDown(&grid, tecla, Qt::NoModifier);
    EXPECT_EQ(tecla, 0);
    EXPECT_EQ(vacio.recordCount(), 0);
}

TEST_F(Formularios, CtrlDeleteIsSwallowedOnlyWithExactlyCtrl)
{
    DBGrid grid;
    grid.setDataSet(&datos);
    using Manejador = void (*)(QObject *, int &, Qt::KeyboardModifiers);
    // Each case names the handler, the key and the exact modifiers. Only Ctrl alone with Delete is
    // swallowed; Ctrl+Shift+Delete, a bare Delete or Ctrl+A pass. GridKeyDown itself lets
    // Ctrl+Delete through.
    const struct
    {
        const char *caso;
        Manejador manejador;
        int tecla;
        Qt::KeyboardModifiers mods;
        bool tragada;
    } cases[] = {
        {"bloquea ctrl+supr", &TUtilFormularios::BloqueaCtrlSupr, Qt::Key_Delete, Qt::ControlModifier, true},
        {"bloquea supr", &TUtilFormularios::BloqueaCtrlSupr, Qt::Key_Delete, Qt::NoModifier, false},
        {"bloquea ctrl+mayús+supr", &TUtilFormularios::BloqueaCtrlSupr, Qt::Key_Delete,
         Qt::ControlModifier | Qt::ShiftModifier, false},
        {"bloquea ctrl+a", &TUtilFormularios::BloqueaCtrlSupr, Qt::Key_A, Qt::ControlModifier, false},
        {"sin borrar ctrl+supr", &TUtilFormularios::GridKeyDownSinBorrar, Qt::Key_Delete, Qt::ControlModifier, true},
        {"sin borrar supr", &TUtilFormularios::GridKeyDownSinBorrar, Qt::Key_Delete, Qt::NoModifier, false},
        {"grid ctrl+supr pasa", &TUtilFormularios::GridKeyDown, Qt::Key_Delete, Qt::ControlModifier, false},
    };
    for (const auto &c : cases) {
        int tecla = c.tecla;
        c.manejador(&grid, tecla, c.mods);
        EXPECT_EQ(tecla == 0, c.tragada) << c.caso;
    }
    // None of the handlers removed a record.
    EXPECT_EQ(datos.recordCount(), 3);
}

TEST_F(Formularios, OrdenaColumnaAlternatesAndIgnoresMemoColumns)
{
    DBGrid grid;
    grid.setDataSet(&datos);
    const int nombre = grid.dataModel()->columnOf(QStringLiteral("NOMBRE"));
    const int notas = grid.dataModel()->columnOf(QStringLiteral("NOTAS"));

    // The first call on a column sorts ascending and the second sorts descending. A call on the
    // memo column leaves the descending NOMBRE index and the order in place.
    TUtilFormularios::OrdenaColumna(&grid, nombre);
    EXPECT_EQ(nombres(), QStringList({"Abrigo", "Camisa", "Zapato"}));
    TUtilFormularios::OrdenaColumna(&grid, nombre);
    EXPECT_EQ(nombres(), QStringList({"Zapato", "Camisa", "Abrigo"}));
    TUtilFormularios::OrdenaColumna(&grid, notas);
    EXPECT_EQ(datos.indexName(), QStringLiteral("NOMBRE__IdxD"));
    EXPECT_EQ(nombres(), QStringList({"Zapato", "Camisa", "Abrigo"}));
    TUtilFormularios::OrdenaColumna(&grid, 99);   // no such column: nothing happens
    // A null grid must also be ignored.
    TUtilFormularios::OrdenaColumna(nullptr, 0);
}

// A window of plain controls in tab order, shown and active so focus can move.
class Teclado : public ::testing::Test
{
protected:
    // Each control is owned by the dialog through its layout. The pointers are kept so tests can
    // give them focus and compare them with focusWidget().
    QDialog ventana;
    QLineEdit *uno = nullptr, *dos = nullptr;
    QPushButton *boton = nullptr;
    QPlainTextEdit *texto = nullptr;
    DBMemo *memo = nullptr;
    DBGrid *grid = nullptr;
    QLineEdit *ultimo = nullptr;

    void SetUp() override
    {
        auto *lay = new QVBoxLayout(&ventana);
        lay->addWidget(uno = new QLineEdit(&ventana));
        lay->addWidget(dos = new QLineEdit(&ventana));
        lay->addWidget(boton = new QPushButton(QStringLiteral("Aceptar"), &ventana));
        lay->addWidget(texto = new QPlainTextEdit(&ventana));
        lay->addWidget(memo = new DBMemo(&ventana));
        lay->addWidget(grid = new DBGrid(&ventana));
        lay->addWidget(ultimo = new QLineEdit(&ventana));
        // The button is given strong focus so it can hold focus as the active widget in the Enter
        // case.
        boton->setFocusPolicy(Qt::StrongFocus);
        // Showing, activating and processing events are needed before setFocus takes effect and
        // focusWidget() reports it.
        ventana.show();
        ventana.activateWindow();
        QApplication::processEvents();
    }
};

TEST_F(Teclado, EnterComoTabMovesOnAndDotBecomesComma)
{
    // The test program runs with a Spanish locale: "," is the decimal separator.
    const struct
    {
        QChar tecla, queda;
        bool avanza;
    } cases[] = {
        {QLatin1Char('\r'), QChar(), true},
        {QLatin1Char('.'), QLatin1Char(','), false},
        {QLatin1Char('a'), QLatin1Char('a'), false},
    };
    // Enter moves focus to the next control and clears the key to a null QChar. A '.' is turned
    // into ',' in place without moving focus. Any other character is left alone.
    for (const auto &c : cases) {
        uno->setFocus();
        QApplication::processEvents();
        QChar tecla = c.tecla;
        TUtilFormularios::EnterComoTab(uno, tecla);
        EXPECT_EQ(tecla, c.queda) << int(c.tecla.unicode());
        EXPECT_EQ(ventana.focusWidget(), c.avanza ? dos : uno) << int(c.tecla.unicode());
    }
}

TEST_F(Teclado, FormKeyPressEnterTabSkipsButtonsMemosAndGrids)
{
    // Enter only advances from plain fields. On a button, a plain text editor or a grid, '\r' is
    // left as it is and focus stays. The dot is converted in a field but not in a memo.
    const struct
    {
        const char *caso;
        QWidget *activo;
        QChar tecla, queda;
        QWidget *siguiente;
    } cases[] = {
        {"enter en un campo", uno, QLatin1Char('\r'), QChar(), dos},
        {"enter en un botón", boton, QLatin1Char('\r'), QLatin1Char('\r'), boton},
        {"enter en un texto", texto, QLatin1Char('\r'), QLatin1Char('\r'), texto},
        {"enter en una rejilla", grid, QLatin1Char('\r'), QLatin1Char('\r'), grid},
        {"punto en un campo", uno, QLatin1Char('.'), QLatin1Char(','), uno},
        {"punto en un memo", memo, QLatin1Char('.'), QLatin1Char('.'), memo},
    };
    for (const auto &c : cases) {
        c.activo->setFocus();
        QApplication::processEvents();
        // ASSERT stops the test here because every later check depends on this focus.
        ASSERT_EQ(ventana.focusWidget(), c.activo) << c.caso;
        QChar tecla = c.tecla;
        TUtilFormularios::FormKeyPressEnterTab(&ventana, tecla);
        EXPECT_EQ(tecla, c.queda) << c.caso;
        EXPECT_EQ(ventana.focusWidget(), c.siguiente) << c.caso;
    }
}

TEST(HabilitaControles, EnablesAndColoursByKind)
{
    QWidget ventana;
    // The window background is set to a distinctive red so a control painted with its parent's
    // background can be told apart from one keeping its own colour.
    QPalette fondo = ventana.palette();
    const QColor colorFondo(200, 30, 30);
    fondo.setColor(QPalette::Window, colorFondo);
    ventana.setPalette(fondo);
    // These are the Base and Button colours the application palette uses for enabled controls.
    const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor cara = QApplication::palette().color(QPalette::Active, QPalette::Button);

    enum Color { Igual, Base, Cara };
    // cambiaEnabled tells whether the control's enabled state follows the call. rol is the palette
    // role checked. alHabilitar is the colour expected after enabling: Base, Button, or the
    // original colour.
    const struct
    {
        const char *caso;
        QWidget *control;
        bool cambiaEnabled;
        QPalette::ColorRole rol;
        Color alHabilitar;
    } cases[] = {
        {"casilla", new DBCheckBox(QStringLiteral("Activo"), &ventana), true, QPalette::Base, Igual},
        {"botón", new QPushButton(&ventana), true, QPalette::Base, Igual},
        {"botón rápido", new QToolButton(&ventana), true, QPalette::Base, Igual},
        {"grupo de opciones", new DBRadioGroup(QStringLiteral("Tipo"), &ventana), true, QPalette::Base, Igual},
        {"campo", new DBEdit(&ventana), true, QPalette::Base, Base},
        {"edición", new QLineEdit(&ventana), true, QPalette::Base, Base},
        {"lista", new QComboBox(&ventana), true, QPalette::Base, Base},
        {"lista de búsqueda", new DBLookupCombo(&ventana), true, QPalette::Base, Base},
        {"fecha", new DBDateEdit(&ventana), true, QPalette::Base, Base},
        {"panel", new QFrame(&ventana), true, QPalette::Window, Cara},
        {"rejilla", new DBGrid(&ventana), false, QPalette::Base, Base},
        {"etiqueta", new QLabel(&ventana), false, QPalette::Window, Igual},
        {"casilla sin enlazar", new QCheckBox(&ventana), false, QPalette::Base, Igual},
        {"marco de grupo", new QGroupBox(&ventana), false, QPalette::Window, Igual},
    };
    // The original colours are recorded so "Igual" cases can be compared after both calls.
    QList<QWidget *> todos;
    QList<QColor> antes;
    for (const auto &c : cases) {
        todos << c.control;
        antes << c.control->palette().color(QPalette::Active, c.rol);
    }

    // Disabling turns off every control with cambiaEnabled set. Controls with a colour rule take
    // the window's red for their role, the grid included even though it stays enabled. Window-role
    // controls without a rule keep their original colour.
    TUtilFormularios::HabilitaControles(todos, false);
    for (int i = 0; i < todos.size(); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(c.control->isEnabled(), !c.cambiaEnabled) << c.caso;
        if (c.alHabilitar != Igual) {
            EXPECT_EQ(c.control->palette().color(QPalette::Active, c.rol), colorFondo) << c.caso;
        } else if (c.rol == QPalette::Window) {
            EXPECT_EQ(c.control->palette().color(QPalette::Active, c.rol), antes[i]) << c.caso;
        }
    }

    // Enabling leaves every control enabled. Each then shows Base, Button or its original colour,
    // as its row says.
    TUtilFormularios::HabilitaControles(todos, true);
    for (int i = 0; i < todos.size(); ++i) {
        const auto &c = cases[i];
        EXPECT_TRUE(c.control->isEnabled()) << c.caso;
        const QColor esperado = c.alHabilitar == Base ? base : c.alHabilitar == Cara ? cara : antes[i];
        EXPECT_EQ(c.control->palette().color(QPalette::Active, c.rol), esperado) << c.caso;
    }
}

} // namespace
