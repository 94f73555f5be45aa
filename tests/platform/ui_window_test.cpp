/*
 * Drives real Qt widgets bound to in-memory datasets to check how record windows behave. Editors
 * follow the current record and put the dataset into Edit when typed into, Enter moves focus
 * through KeyFilter, and dates take the Spanish forms. The grid model shows labels and colours and
 * posts when its row is left, and a line-mode grid tells scanner bursts from typed text. The
 * RecordWindow fixture binds one editor per article field inside a shown QDialog and installs
 * scripted dialogs, so every box a test triggers must be answered beforehand, and TearDown fails
 * the test on any unexpected or unused answer.
 */
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/text/Textos.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBImage.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/FechaEdit.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/ReadOnlySwitch.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QTableView>
#include <QLineEdit>
#include <QTest>
#include <QImage>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A small record window over an article table and a zone list, the way record forms are built.
class RecordWindow : public ::testing::Test
{
protected:
    // The table that every editor and the grid are bound to. SetUp leaves it on its first record.
    MemDataSet articles;
    // Lookup list for C_ZONA: code 1 is Norte and code 2 is Sur.
    MemDataSet zones;
    QDialog window;
    // These widgets are owned by window through their Qt parent; the fixture only keeps pointers
    // to them.
    DBEdit *code = nullptr, *name = nullptr, *price = nullptr;
    DBMemo *notes = nullptr;
    DBCheckBox *active = nullptr, *flag = nullptr;
    DBRadioGroup *kind = nullptr;
    DBLookupCombo *zone = nullptr;
    DBDateEdit *since = nullptr;
    QPushButton *ok = nullptr;
    DBGrid *grid = nullptr;
    // Declared last, so it is constructed after the widgets and destroyed before the window. It is
    // still alive when TearDown reads it.
    ScopedScriptedDialogs boxes;

    void SetUp() override
    {
        articles.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        articles.addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 30);
        articles.addFieldDef(QStringLiteral("PRECIO"), FieldType::Float);
        articles.addFieldDef(QStringLiteral("ACTIVO"), FieldType::SmallInt);
        articles.addFieldDef(QStringLiteral("MARCA"), FieldType::String, 1);
        articles.addFieldDef(QStringLiteral("TIPO"), FieldType::String, 1);
        articles.addFieldDef(QStringLiteral("C_ZONA"), FieldType::Integer);
        articles.addFieldDef(QStringLiteral("FECHAALTA"), FieldType::Date);
        articles.addFieldDef(QStringLiteral("NOTAS"), FieldType::Memo);
        articles.createDataSet();
        // TIPO "B" is the second radio value, so itemIndex reads 1. C_ZONA 2 shows Sur, and ACTIVO
        // 1 and MARCA "1" both read as checked.
        articles.appendRecord({1, QStringLiteral("Camisa"), 19.5, 1, QStringLiteral("1"), QStringLiteral("B"), 2,
                               QDate(2024, 3, 1), QStringLiteral("algodón")});
        // The second record has null date and notes, which the tests use for the no-date and
        // empty-memo cases.
        articles.appendRecord({2, QStringLiteral("Zapato"), 45.0, 0, QStringLiteral("0"), QStringLiteral("A"), 1,
                               QVariant(), QVariant()});
        // Back on record 1, so the editors bound below show Camisa.
        articles.first();
        // These labels become the grid's column headers, as the grid test checks.
        articles[QStringLiteral("NOMBRE")].setDisplayLabel(QStringLiteral("Nombre"));
        articles[QStringLiteral("PRECIO")].setDisplayLabel(QStringLiteral("Precio"));

        zones.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        zones.addFieldDef(QStringLiteral("DESCRIPCION"), FieldType::String, 20);
        zones.createDataSet();
        zones.appendRecord({1, QStringLiteral("Norte")});
        zones.appendRecord({2, QStringLiteral("Sur")});

        auto *lay = new QVBoxLayout(&window);
        // Names each widget and adds it to the layout. Returning w keeps its own pointer type, so
        // the result can be assigned to the typed members.
        auto add = [&](auto *w, const char *objName) {
            w->setObjectName(QString::fromLatin1(objName));
            lay->addWidget(w);
            return w;
        };
        code = add(new DBEdit(&window), "DBECodigo");
        code->bind(&articles, QStringLiteral("CODIGO"));
        name = add(new DBEdit(&window), "DBENombre");
        name->bind(&articles, QStringLiteral("NOMBRE"));
        price = add(new DBEdit(&window), "DBEPrecio");
        price->bind(&articles, QStringLiteral("PRECIO"));
        notes = add(new DBMemo(&window), "DBMNotas");
        notes->bind(&articles, QStringLiteral("NOTAS"));
        active = add(new DBCheckBox(QStringLiteral("Activo"), &window), "DBCBActivo");
        active->bind(&articles, QStringLiteral("ACTIVO"));
        flag = add(new DBCheckBox(QStringLiteral("Marca"), &window), "DBCBMarca");
        flag->bind(&articles, QStringLiteral("MARCA"));
        kind = add(new DBRadioGroup(QStringLiteral("Tipo"), &window), "DBRGTipo");
        // Labels and stored values go in pairs: item 0 stores A, item 1 stores B and item 2 stores
        // C.
        kind->setItems({QStringLiteral("Alta"), QStringLiteral("Baja"), QStringLiteral("Otra")},
                       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        kind->bind(&articles, QStringLiteral("TIPO"));
        zone = add(new DBLookupCombo(&window), "DBLCBZona");
        // The combo lists DESCRIPCION and stores the matching CODIGO in C_ZONA.
        zone->setListSource(&zones, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        zone->bind(&articles, QStringLiteral("C_ZONA"));
        since = add(new DBDateEdit(&window), "DBDEFechaAlta");
        since->bind(&articles, QStringLiteral("FECHAALTA"));
        ok = add(new QPushButton(QStringLiteral("&Aceptar"), &window), "BBTOk");
        grid = add(new DBGrid(&window), "DBGDatos");
        grid->setDataSet(&articles);
        // With the filter on the window, Enter moves focus and "." in a numeric editor becomes the
        // decimal comma, as the tests below check.
        KeyFilter::install(&window);
        window.show();
        window.activateWindow();
        // Lets the window finish showing and activating before any test sets focus.
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Any box shown without a queued answer fails the test here, and the logged texts are
        // printed one per line.
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << boxes->unexpected().join(QLatin1Char('\n')).toStdString();
        // Every queued answer must have been used.
        EXPECT_EQ(boxes->pending(), 0);
    }

    static void key(QWidget *w, int k, const QString &text = {})
    {
        // The event is sent rather than posted, so the widget has already handled it when key()
        // returns; text is what the widget inserts.
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &ev);
    }
    // Where a key typed now goes.
    QWidget *enfocado()
    {
        // Falls back to the window's own focus widget when the application reports none, which is
        // the case while no window of the application is active.
        QWidget *f = QApplication::focusWidget();
        return f ? f : window.focusWidget();
    }
    void focus(QWidget *w)
    {
        // TabFocusReason gives the focus the same reason as the user tabbing in.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // An ASSERT inside a void helper only leaves this helper, not the calling test.
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
};

TEST_F(RecordWindow, EditorsShowTheCurrentRecordAndFollowMoves)
{
    EXPECT_EQ(name->text(), QStringLiteral("Camisa"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("algodón"));
    EXPECT_TRUE(active->isChecked());
    EXPECT_TRUE(flag->isChecked());
    EXPECT_EQ(kind->itemIndex(), 1);
    EXPECT_EQ(zone->currentText(), QStringLiteral("Sur"));
    EXPECT_EQ(since->value(), QDate(2024, 3, 1));
    // Moving the dataset refreshes every bound editor and the grid's current row without any call
    // to them.
    articles.next();
    EXPECT_EQ(name->text(), QStringLiteral("Zapato"));
    EXPECT_FALSE(active->isChecked());
    EXPECT_FALSE(flag->isChecked());
    EXPECT_EQ(kind->itemIndex(), 0);
    EXPECT_EQ(zone->currentText(), QStringLiteral("Norte"));
    // A null date reads back as an invalid QDate.
    EXPECT_FALSE(since->value().isValid());
    EXPECT_EQ(notes->toPlainText(), QString());
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(RecordWindow, TypingPutsTheDatasetIntoEditAndReachesTheField)
{
    focus(name);
    name->selectAll();
    // One key event that carries the whole word replaces the selection at once. The plain text
    // field gets it immediately and the dataset enters Edit.
    key(name, Qt::Key_A, QStringLiteral("Blusa"));
    EXPECT_EQ(articles.state(), DataSetState::Edit);
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Blusa"));

    // A number is handed over when Enter moves on; "." typed there becomes the decimal comma.
    focus(price);
    price->selectAll();
    key(price, Qt::Key_2, QStringLiteral("2"));
    key(price, Qt::Key_Period, QStringLiteral("."));
    key(price, Qt::Key_5, QStringLiteral("5"));
    // The filter turned the typed "." into "," in this numeric editor.
    EXPECT_EQ(price->text(), QStringLiteral("2,5"));
    key(price, Qt::Key_Return, QStringLiteral("\r"));
    // "2,5" reaches the float field as 2.5, and focus lands on notes, the widget after price in
    // the layout.
    EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), 2.5);
    EXPECT_EQ(QApplication::focusWidget(), notes);

    // In a text field "." stays a point.
    focus(name);
    // end(false) puts the cursor after the text without selecting it, so the point is appended.
    name->end(false);
    key(name, Qt::Key_Period, QStringLiteral("."));
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Blusa."));
    articles.post();
    EXPECT_EQ(articles.state(), DataSetState::Browse);
}

// A date is typed the ways people write it in Spain and read when the field is left; a text that
// is no date is refused in a box and the date stays as it was.
TEST_F(RecordWindow, DatesAreTypedTheSpanishWays)
{
    const struct {
        const char *tecleado;
        QDate fecha;
    } casos[] = {
        {"13/12/2026", QDate(2026, 12, 13)}, {"1/2/26", QDate(2026, 2, 1)},   {"131226", QDate(2026, 12, 13)},
        {"05-07-2021", QDate(2021, 7, 5)},   {"5.7.21", QDate(2021, 7, 5)},   {"29022024", QDate(2024, 2, 29)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        focus(since);
        // Typing alone does not decide the date: moving the focus to name is what reads the text,
        // so the checks come after that move.
        QTest::keyClicks(since, QString::fromLatin1(c.tecleado));
        focus(name);
        EXPECT_EQ(since->value(), c.fecha);
        EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), c.fecha);
        // The editor then shows the date rewritten in the dd/MM/yyyy form.
        EXPECT_EQ(since->text(), c.fecha.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // Enter reads it as leaving does.
    focus(since);
    QTest::keyClicks(since, QStringLiteral("2/3/24"));
    QTest::keyClick(since, Qt::Key_Return);
    EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), QDate(2024, 3, 2));

    // Each of these is refused, for example 31/02/2026 names a day February lacks and 13/13/26
    // names a thirteenth month. After each one, the date and text fall back to 2 March 2024, set
    // by Enter above.
    for (const char *malo : {"31/02/2026", "1312", "99999999", "13/13/26"}) {
        SCOPED_TRACE(malo);
        // One box is queued per case, and it must contain this text; TearDown fails the test if a
        // case leaves its answer unused.
        boxes->answerBox(MsgBox::IdOk, QStringLiteral("no es una fecha válida"));
        focus(since);
        QTest::keyClicks(since, QString::fromLatin1(malo));
        focus(name);
        EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), QDate(2024, 3, 2));
        EXPECT_EQ(since->text(), QStringLiteral("02/03/2024"));
    }
    // Emptied, a field that may have no date stores none.
    focus(since);
    // Typing one digit and deleting it leaves the editor empty, and leaving it then stores null in
    // this nullable field.
    QTest::keyClick(since, Qt::Key_1);
    QTest::keyClick(since, Qt::Key_Backspace);
    focus(name);
    EXPECT_TRUE(articles[QStringLiteral("FECHAALTA")].isNull());
}

// The calendar opens on the date shown, or on this month when the field has none.
TEST_F(RecordWindow, CalendarOpensOnTheDateOrToday)
{
    articles.next();   // no date
    ASSERT_FALSE(since->value().isValid());
    // A click 5 pixels in from the right edge, at mid height, opens the calendar popup.
    QTest::mouseClick(since, Qt::LeftButton, {}, QPoint(since->width() - 5, since->height() / 2));
    QCalendarWidget *c = since->calendarWidget();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(c->monthShown(), QDate::currentDate().month());
    // Today is the day marked (the date that stands for none is the 14th of its month: its day
    // was marked on every page), and nothing is chosen until the user chooses.
    auto *vista = c->findChild<QTableView *>();
    ASSERT_NE(vista, nullptr);
    EXPECT_EQ(vista->currentIndex().data().toInt(), QDate::currentDate().day());
    // The popup is closed without choosing, so the value must stay invalid and the field null.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_FALSE(since->value().isValid());
    EXPECT_TRUE(articles.fieldByName(QStringLiteral("FECHAALTA"))->isNull());
    articles.first();   // 1 March 2024
    // On a Basque workstation its months and days are named in Basque.
    Textos::instalarIdioma([] { return QLocale(QLocale::Basque, QLocale::Spain); });
    QTest::mouseClick(since, Qt::LeftButton, {}, QPoint(since->width() - 5, since->height() / 2));
    EXPECT_EQ(since->calendarWidget()->yearShown(), 2024);
    EXPECT_EQ(since->calendarWidget()->monthShown(), 3);
    EXPECT_EQ(since->calendarWidget()->locale().language(), QLocale::Basque);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Passing nullptr at the end keeps the Basque locale from staying in place for later tests.
    Textos::instalarIdioma(nullptr);
}

// An editor of a date that is never empty (a period, a document date of a window) takes the same
// forms and brings the date back when emptied.
TEST(FechaEdit, PlainEditorTakesTheSameFormsAndIsNeverEmpty)
{
    QDialog w;
    // Starts on 15 January 2026. Unlike DBDateEdit, it keeps a date even when its text is emptied.
    auto *f = new FechaEdit(QDate(2026, 1, 15), &w);
    auto *otro = new QLineEdit(&w);
    auto *l = new QVBoxLayout(&w);
    l->addWidget(f);
    l->addWidget(otro);
    w.show();
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w);
    f->setFocus();
    // 311226 is read as 31 December 2026 once the focus leaves.
    QTest::keyClicks(f, QStringLiteral("311226"));
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->date(), QDate(2026, 12, 31));
    f->setFocus();
    QTest::keyClick(f, Qt::Key_5);
    // Emptying the text and leaving brings back the last date, 31 December 2026.
    QTest::keyClick(f, Qt::Key_Backspace);
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->date(), QDate(2026, 12, 31));
    // Interpreta ignores surrounding spaces and reads the day first. Without a year, "7/5" gives
    // an invalid date.
    EXPECT_EQ(FechaEdit::Interpreta(QStringLiteral(" 7/5/2021 ")), QDate(2021, 5, 7));
    EXPECT_FALSE(FechaEdit::Interpreta(QStringLiteral("7/5")).isValid());
}

TEST_F(RecordWindow, EnterMovesOnExceptInMemosAndButtons)
{
    focus(code);
    // Enter in a single-line editor moves focus to the next editor, here from code to name.
    key(code, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), name);
    focus(notes);
    notes->moveCursor(QTextCursor::End);
    // In a memo, Enter inserts a line break instead of moving on, and the break reaches NOTAS at
    // once.
    key(notes, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), notes);
    EXPECT_EQ(articles[QStringLiteral("NOTAS")].asString(), QStringLiteral("algodón\n"));
    // enterMovesFrom is false for a push button and for the grid, and true for a line editor.
    EXPECT_FALSE(KeyFilter::enterMovesFrom(ok));
    EXPECT_FALSE(KeyFilter::enterMovesFrom(grid));
    EXPECT_TRUE(KeyFilter::enterMovesFrom(code));
}

TEST_F(RecordWindow, ChoicesStoreTheirValues)
{
    // The click unchecks the first record's box, storing 0 in ACTIVO and putting the dataset into
    // Edit.
    active->click();
    EXPECT_EQ(articles.state(), DataSetState::Edit);
    EXPECT_EQ(articles[QStringLiteral("ACTIVO")].asInteger(), 0);
    // MARCA is a one-character string, so this box stores the strings "0" and "1" rather than
    // numbers.
    flag->click();
    EXPECT_EQ(articles[QStringLiteral("MARCA")].asString(), QStringLiteral("0"));
    flag->click();
    EXPECT_EQ(articles[QStringLiteral("MARCA")].asString(), QStringLiteral("1"));
    // Index 2 stores the third value, C.
    kind->setItemIndex(2);
    EXPECT_EQ(articles[QStringLiteral("TIPO")].asString(), QStringLiteral("C"));
    // The activated signal is emitted by hand, as a user's pick emits it. Index 0 is Norte, so
    // C_ZONA gets 1.
    zone->setCurrentIndex(0);
    emit zone->activated(0);
    EXPECT_EQ(articles[QStringLiteral("C_ZONA")].asInteger(), 1);
    since->setValue(QDate(2025, 1, 31));
    EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), QDate(2025, 1, 31));
    // An invalid QDate clears the field to null.
    since->setValue(QDate());
    EXPECT_TRUE(articles[QStringLiteral("FECHAALTA")].isNull());
    articles.post();
    articles.first();
    // After the post and the move back, the stored C is read again as item 2.
    EXPECT_EQ(kind->itemIndex(), 2);
}

TEST_F(RecordWindow, ReadOnlyWindowRefusesEveryChange)
{
    // Makes the bound editors and the grid read-only, and apply(false) at the end undoes it.
    ReadOnlySwitch::apply(&window, true);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(notes->isReadOnly());
    // None of these attempts changes anything: the dataset stays in Browse and the controls keep
    // the record's values.
    active->click();
    kind->setItemIndex(0);
    since->setValue(QDate(2020, 1, 1));
    EXPECT_EQ(articles.state(), DataSetState::Browse);
    EXPECT_TRUE(active->isChecked());
    EXPECT_EQ(kind->itemIndex(), 1);
    // The model's cells lose ItemIsEditable while the window is read-only and get it back after
    // apply(false).
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
    ReadOnlySwitch::apply(&window, false);
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(RecordWindow, GridShowsLabelsAndPostsWhenTheRowIsLeft)
{
    DataSetModel *m = grid->dataModel();
    // A negative result would mean the model shows no NOMBRE column, hence the ASSERT.
    const int col = m->columnOf(QStringLiteral("NOMBRE"));
    ASSERT_GE(col, 0);
    // The header starts as the display label set in SetUp.
    EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    // A title set on the model replaces the field's label.
    m->setHeaderData(col, Qt::Horizontal, QStringLiteral("Descripción"));
    EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, col)).toString(), QStringLiteral("Zapato"));

    grid->setCurrentIndex(m->index(0, col));
    // Editing a cell edits the dataset's current record, and the bound DBEdit shows the new text
    // at once.
    EXPECT_TRUE(m->setData(m->index(0, col), QStringLiteral("Camiseta")));
    EXPECT_EQ(articles.state(), DataSetState::Edit);
    EXPECT_EQ(name->text(), QStringLiteral("Camiseta"));
    // Moving the grid to row 1 posts the edit and moves the dataset. recNo counts from 1, so row 1
    // is record 2.
    grid->setCurrentIndex(m->index(1, col));
    EXPECT_EQ(articles.state(), DataSetState::Browse);
    EXPECT_EQ(articles.recNo(), 2);
    articles.first();
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Camiseta"));
    // Titles set at run time survive a refresh of the rows.
    articles.refresh();
    EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
}

TEST_F(RecordWindow, RefusedPostKeepsTheUserOnTheRowWithHisValues)
{
    // Refuses any post with an empty NOMBRE. The test empties the name through the grid and then
    // tries to leave the row.
    articles.beforePost = [](DataSet &d) {
        if (d[QStringLiteral("NOMBRE")].asString().isEmpty())
            throw DataSetError(QStringLiteral("Falta el nombre"));
    };
    DataSetModel *m = grid->dataModel();
    const int col = m->columnOf(QStringLiteral("NOMBRE"));
    grid->setCurrentIndex(m->index(0, col));
    ASSERT_TRUE(m->setData(m->index(0, col), QString()));
    // The refusal is shown in a box with the exception's text, so the answer is queued before the
    // row is left.
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("Falta el nombre"));
    grid->setCurrentIndex(m->index(1, col));
    EXPECT_EQ(boxes->shown().last().caption, QStringLiteral("Atención"));
    // The refused post leaves the record in Edit, the dataset on record 1 and the grid on row 0.
    EXPECT_EQ(articles.state(), DataSetState::Edit);
    EXPECT_EQ(articles.recNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(RecordWindow, GridKeepsItsColumnAndTakesTheDecimalComma)
{
    DataSetModel *m = grid->dataModel();
    const int col = m->columnOf(QStringLiteral("PRECIO"));
    grid->setCurrentIndex(m->index(0, col));
    // "21,5" is read with the comma as the decimal separator, giving 21.5, and the cursor stays in
    // the PRECIO column.
    ASSERT_TRUE(m->setData(m->index(0, col), QStringLiteral("21,5")));
    EXPECT_EQ(grid->currentIndex().column(), col);
    EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), 21.5);
    // isNumericControl follows the grid's current column: true on PRECIO and false on NOMBRE.
    EXPECT_TRUE(KeyFilter::isNumericControl(grid));
    grid->setCurrentIndex(m->index(0, m->columnOf(QStringLiteral("NOMBRE"))));
    EXPECT_FALSE(KeyFilter::isNumericControl(grid));
    // Discards the price that was never posted.
    articles.cancel();
}

// A date cell takes what the date edits take: its editor opened, the text typed, Enter.
TEST_F(RecordWindow, GridDatesAreTypedTheSpanishWays)
{
    DataSetModel *m = grid->dataModel();
    const QModelIndex celda = m->index(0, m->columnOf(QStringLiteral("FECHAALTA")));
    const struct {
        const char *tecleado;
        QDate fecha;
    } casos[] = {{"13/12/2026", QDate(2026, 12, 13)}, {"1/2/26", QDate(2026, 2, 1)}, {"131226", QDate(2026, 12, 13)},
                 {"29022024", QDate(2024, 2, 29)}, {"7.5.60", QDate(2060, 5, 7)}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        // Each case opens the cell's editor again, selects its text so the typed text replaces it,
        // and commits with Enter.
        grid->setFocus();
        grid->setCurrentIndex(celda);
        grid->edit(celda);
        QApplication::processEvents();
        // The open cell editor must be a QLineEdit holding the focus.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.tecleado));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), c.fecha);
    }
    // What is no date is refused, saying so, and the date stays.
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("no es una fecha"));
    // setData refuses 31/02/2026 with a box and returns false, and the last date stored, 7 May
    // 2060, stays.
    EXPECT_FALSE(m->setData(celda, QStringLiteral("31/02/2026")));
    EXPECT_EQ(articles[QStringLiteral("FECHAALTA")].asDate(), QDate(2060, 5, 7));
    articles.cancel();
}

TEST_F(RecordWindow, EnterPicksFromAnOpenLookupList)
{
    // Enter moves on from the combo while its list is closed, but not while the list is open.
    EXPECT_TRUE(KeyFilter::enterMovesFrom(zone));
    zone->showPopup();
    EXPECT_FALSE(KeyFilter::enterMovesFrom(zone));
    zone->hidePopup();
    EXPECT_TRUE(KeyFilter::enterMovesFrom(zone));
}

TEST_F(RecordWindow, ImageShowsTheBlobPicture)
{
    MemDataSet pics;
    pics.addFieldDef(QStringLiteral("FOTO"), FieldType::Blob);
    pics.createDataSet();
    // An 8 by 4 red image is encoded as PNG into png for the first record's blob.
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    pics.appendRecord({png});
    // The second record's bytes are not an image, so hasImage turns false when the dataset moves
    // there.
    pics.appendRecord({QByteArray("no es una imagen")});
    pics.first();
    DBImage image;
    image.resize(80, 40);
    image.bind(&pics, QStringLiteral("FOTO"));
    EXPECT_TRUE(image.hasImage());
    pics.next();
    EXPECT_FALSE(image.hasImage());
}

TEST_F(RecordWindow, RowColourComesFromTheCallback)
{
    DataSetModel *m = grid->dataModel();
    // rowColor is called for the row asked for. Record 1 has ACTIVO 1 and gets green, while record
    // 2 gets an invalid QColor, which data() returns as an invalid QVariant.
    m->rowColor = [](DataSet &d) { return d[QStringLiteral("ACTIVO")].asInteger() ? QColor(Qt::green) : QColor(); };
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
}

// A cell's own colours win over its row's; the other cells of the row keep the row's colour.
TEST_F(RecordWindow, CellColoursComeFromTheirCallbackOverTheRowColour)
{
    DataSetModel *m = grid->dataModel();
    m->rowColor = [](DataSet &) { return QColor(Qt::yellow); };
    m->cellColors = [](DataSet &d, Field &f) {
        // A default CellColors is returned for every cell except ACTIVO on an active row, so those
        // cells fall back to the row colour.
        DataSetModel::CellColors c;
        if (f.fieldName() == QStringLiteral("ACTIVO") && d[QStringLiteral("ACTIVO")].asInteger() == 1)
            c = {QColor(Qt::green), QColor(Qt::white)};
        return c;
    };
    const int activo = m->columnOf(QStringLiteral("ACTIVO"));
    ASSERT_GE(activo, 0);
    // Picks a column other than ACTIVO: column 1 when ACTIVO is column 0, and column 0 otherwise.
    const int otra = activo == 0 ? 1 : 0;
    EXPECT_EQ(m->data(m->index(0, activo), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_EQ(m->data(m->index(0, activo), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->data(m->index(0, otra), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(m->data(m->index(0, otra), Qt::ForegroundRole).isValid());
    // Record 2 has ACTIVO 0, so its ACTIVO cell gets only the yellow row colour and no foreground.
    EXPECT_EQ(m->data(m->index(1, activo), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(m->data(m->index(1, activo), Qt::ForegroundRole).isValid());
}

TEST_F(RecordWindow, PostTakesTheNumberStillBeingTyped)
{
    focus(price);
    price->selectAll();
    key(price, Qt::Key_7, QStringLiteral("7"));
    // post takes the 7 still in the editor, without Enter or a focus move.
    articles.post();
    EXPECT_EQ(articles.state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), 7.0);

    // A letter never reaches the number: it is refused where it is typed.
    price->selectAll();
    // The editor refuses the x, so the text stays 7 and the dataset stays in Browse.
    key(price, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(price->text(), QStringLiteral("7"));
    EXPECT_EQ(articles.state(), DataSetState::Browse);

    // A text the field refuses stops the post; the record stays in edit with the typed text.
    price->selectAll();
    key(price, Qt::Key_Minus, QStringLiteral("-"));
    key(price, Qt::Key_Minus, QStringLiteral("-"));
    // "--" gets through the editor, but the float field refuses it, so post throws without showing
    // a box.
    EXPECT_ANY_THROW(articles.post());
    EXPECT_EQ(articles.state(), DataSetState::Edit);
    EXPECT_EQ(price->text(), QStringLiteral("--"));
    // cancel brings the stored 7 back into the editor.
    articles.cancel();
    EXPECT_EQ(price->text(), QStringLiteral("7"));
}

// A line grid: a scanner's burst (prefix, 13 characters, Enter) typed into any cell is a scan taken
// before the cell moves; the same 13 characters typed by hand are the cell's value and Enter moves on.
TEST_F(RecordWindow, LineGridTakesAScanBeforeTheCellMovesAndTypedDigitsAreAValue)
{
    // Only NOMBRE and PRECIO are shown, so Enter from NOMBRE moves to PRECIO.
    grid->dataModel()->setColumns({QStringLiteral("NOMBRE"), QStringLiteral("PRECIO")});
    grid->setTeclado(DBGrid::Teclado::Lineas);
    QStringList leidos;
    // Records each code that the grid passes as a scan; the callback returns true.
    grid->escaneo = [&](const QString &codigo) {
        leidos << codigo;
        return true;
    };
    // Each case types from NOMBRE on the first record. A scan leaves Camisa in place and keeps the
    // cursor on NOMBRE, while typed text becomes the value and Enter moves to PRECIO. A
    // 14-character burst counts as a prefix plus 13 digits, but 12 digits, or a letter among them,
    // count as typed text.
    const struct {
        const char *nombre;
        const char *tecleado;
        QStringList leidos;
        QString valor;     // the cell's value afterwards
        const char *columna;   // where the cursor is afterwards
    } casos[] = {
        {"scanner", "*8400000000017", {QStringLiteral("8400000000017")}, QStringLiteral("Camisa"), "NOMBRE"},
        {"thirteen typed by hand", "8400000000017", {}, QStringLiteral("8400000000017"), "PRECIO"},
        {"fourteen without spaces is a prefix and a code", "X8400000000017", {QStringLiteral("8400000000017")},
         QStringLiteral("Camisa"), "NOMBRE"},
        {"twelve with a prefix", "*840000000001", {}, QStringLiteral("*840000000001"), "PRECIO"},
        {"a letter after the prefix is a word typed", "*84000A0000017", {}, QStringLiteral("*84000A0000017"), "PRECIO"},
    };
    DataSetModel *m = grid->dataModel();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        leidos.clear();
        articles.first();
        focus(grid);
        grid->setCurrentIndex(m->index(0, m->columnOf(QStringLiteral("NOMBRE"))));
        for (QChar ch : QString::fromLatin1(c.tecleado))
            key(enfocado(), 0, QString(ch));
        key(enfocado(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(leidos, c.leidos);
        EXPECT_EQ(grid->currentIndex().column(), m->columnOf(QString::fromLatin1(c.columna)));
        EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), c.valor);
        // Discards the line, so the next case starts again from the stored Camisa.
        grid->cancelaLinea();
    }
}

// The scanner's buffer is the current cell's: what a person typed in one cell and then in the next
// never adds up to a scan, and each value stays where it was typed.
TEST_F(RecordWindow, TypingAcrossCellsIsNeverAScan)
{
    grid->dataModel()->setColumns({QStringLiteral("NOMBRE"), QStringLiteral("PRECIO")});
    grid->setTeclado(DBGrid::Teclado::Lineas);
    QStringList leidos;
    grid->escaneo = [&](const QString &codigo) {
        leidos << codigo;
        return true;
    };
    const struct {
        const char *nombre;
        // Each case types in NOMBRE, tabs to PRECIO, types there and presses Enter. The second
        // case splits *8400000000017 across the two cells, and 00017 is stored in PRECIO as 17.
        const char *nombreTecleado, *precioTecleado;
        const char *nombreGuardado;
        double precio;
    } casos[] = {
        {"a word, Tab, a price", "CAMISETA", "125,50", "CAMISETA", 125.5},
        {"a prefix and digits split by Tab", "*84000000", "00017", "*84000000", 17.0},
    };
    DataSetModel *m = grid->dataModel();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        leidos.clear();
        articles.first();
        focus(grid);
        grid->setCurrentIndex(m->index(0, m->columnOf(QStringLiteral("NOMBRE"))));
        for (QChar ch : QString::fromLatin1(c.nombreTecleado))
            key(enfocado(), 0, QString(ch));
        key(enfocado(), Qt::Key_Tab, QStringLiteral("\t"));
        ASSERT_EQ(grid->currentIndex().column(), m->columnOf(QStringLiteral("PRECIO")));
        for (QChar ch : QString::fromLatin1(c.precioTecleado))
            key(enfocado(), 0, QString(ch));
        key(enfocado(), Qt::Key_Return, QStringLiteral("\r"));
        // Prints any code that was taken as a scan.
        EXPECT_TRUE(leidos.isEmpty()) << leidos.join(u' ').toStdString();
        // The values are read back from record 1.
        articles.first();
        EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QString::fromLatin1(c.nombreGuardado));
        EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), c.precio);
        grid->cancelaLinea();
    }
}

// Keys that reach a line grid while it posts a line (an event loop run by the post) wait, and then
// go where the focus is, in the order typed: none is lost, none lands in the line being posted.
TEST_F(RecordWindow, KeysTypedWhileALinePostsWaitAndFollowInOrder)
{
    grid->dataModel()->setColumns({QStringLiteral("NOMBRE"), QStringLiteral("PRECIO")});
    grid->setTeclado(DBGrid::Teclado::Lineas);
    int posts = 0;
    // Only the first post runs the body: posts counts the calls. The body sends Gorra, Enter and 3
    // while that post is still running.
    articles.beforePost = [&](DataSet &) {
        if (posts++ > 0)
            return;
        for (QChar ch : QStringLiteral("Gorra"))
            key(enfocado(), 0, QString(ch));
        key(enfocado(), Qt::Key_Return, QStringLiteral("\r"));
        key(enfocado(), Qt::Key_3, QStringLiteral("3"));
    };
    DataSetModel *m = grid->dataModel();
    // Starts on the last record, Zapato, in its PRECIO cell.
    articles.last();
    focus(grid);
    grid->setCurrentIndex(m->index(1, m->columnOf(QStringLiteral("PRECIO"))));
    key(enfocado(), Qt::Key_4, QStringLiteral("4"));
    // Enter posts 4 into Zapato. The keys typed during that post leave a third record being
    // inserted afterwards.
    key(enfocado(), Qt::Key_Return, QStringLiteral("\r"));
    // The line typed is stored as typed; the keys typed meanwhile made the next one.
    ASSERT_EQ(articles.rowCount(), 3);
    EXPECT_EQ(articles.state(), DataSetState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), m->columnOf(QStringLiteral("PRECIO")));
    // Hands the open editor's 3 to the field so that the field can be read.
    grid->entregaEditor();
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Gorra"));
    EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), 3.0);
    // Dropping the inserted row leaves Zapato to be checked for the 4 typed before the post.
    articles.cancel();
    articles.first();
    articles.next();
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("Zapato"));
    EXPECT_DOUBLE_EQ(articles[QStringLiteral("PRECIO")].asFloat(), 4.0);
}

TEST_F(RecordWindow, AnUnexpectedBoxFromAnEditorIsCaught)
{
    // The price refuses a text that is not a number; nobody expected the message.
    focus(price);
    price->selectAll();
    key(price, Qt::Key_Minus, QStringLiteral("-"));
    key(price, Qt::Key_Minus, QStringLiteral("-"));
    // commit shows a refusal box. With no answer queued, the scripted service throws
    // UnexpectedDialog and logs it.
    EXPECT_THROW(price->commit(), UnexpectedDialog);
    EXPECT_EQ(boxes->unexpected().size(), 1);
    // Clears the log so that TearDown does not fail on this expected entry.
    boxes->forgetUnexpected();
    // Answered, the refusal keeps the typed text.
    boxes->answerBox(MsgBox::IdOk);
    // commit returns false when the text is refused.
    EXPECT_FALSE(price->commit());
    EXPECT_EQ(price->text(), QStringLiteral("--"));
    articles.cancel();
}

} // namespace

// A text field with its own check (a tax number that warns and corrects its letter) is handed the
// typed text once, when the edit is left or Enter pressed: never one warning per keystroke.
TEST_F(RecordWindow, CheckedTextFieldGetsTheTextOnceOnLeaving)
{
    QStringList recibidos;
    // The handler gets the typed text and stores it itself, turning 12345678A into 12345678Z.
    articles[QStringLiteral("NOMBRE")].onSetText = [&recibidos](Field &f, const QString &t) {
        recibidos << t;
        f.setAsString(t == QLatin1String("12345678A") ? QStringLiteral("12345678Z") : t);
    };
    for (const char *salida : {"tab", "enter"}) {
        SCOPED_TRACE(salida);
        recibidos.clear();
        focus(name);
        name->selectAll();
        for (const QChar c : QStringLiteral("12345678A"))
            key(name, Qt::Key_unknown, QString(c));
        // No call yet while typing, even though the dataset is already in Edit.
        EXPECT_TRUE(recibidos.isEmpty()) << recibidos.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(articles.state(), DataSetState::Edit);
        if (QLatin1String(salida) == QLatin1String("tab"))
            focus(price);
        else
            key(name, Qt::Key_Return, QStringLiteral("\r"));
        // Leaving by Tab and leaving by Enter each give exactly one call with the whole text.
        EXPECT_EQ(recibidos, QStringList{QStringLiteral("12345678A")});
        EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("12345678Z"));
        articles.cancel();
    }
    // A post while still typing hands the text over too.
    recibidos.clear();
    focus(name);
    name->selectAll();
    key(name, Qt::Key_unknown, QStringLiteral("X"));
    articles.post();
    EXPECT_EQ(recibidos, QStringList{QStringLiteral("X")});
    EXPECT_EQ(articles[QStringLiteral("NOMBRE")].asString(), QStringLiteral("X"));
}

namespace {

// A row of many buttons wraps in a narrow window: it needs no more width than its widest button,
// and every button stays inside the row's area.
TEST(FlowLayoutTest, ARowOfButtonsWrapsInsteadOfWideningTheWindow)
{
    QDialog d;
    auto *raiz = new QVBoxLayout(&d);
    auto *fila = new QWidget(&d);
    auto *flujo = new FlowLayout(fila);
    QList<QPushButton *> botones;
    // Ends as the widest button's minimum width.
    int masAncho = 0;
    for (int i = 0; i < 20; ++i) {
        auto *b = new QPushButton(QStringLiteral("Herramienta %1").arg(i), fila);
        flujo->addWidget(b);
        botones << b;
        masAncho = qMax(masAncho, b->minimumSizeHint().width());
    }
    raiz->addWidget(fila);
    raiz->addStretch(1);
    // The row needs no more width than its widest button, so the flow layout does not force the
    // dialog wider.
    EXPECT_LE(fila->minimumSizeHint().width(), masAncho);
    d.resize(400, 300);
    d.show();
    QApplication::processEvents();
    EXPECT_LE(d.width(), 400);
    // Being taller than two button heights means the twenty buttons wrapped onto several lines at
    // 400 pixels.
    EXPECT_GT(fila->height(), botones.first()->height() * 2) << "several rows";
    // Each button's geometry is in fila's coordinates, so it must lie inside fila's own rectangle.
    for (QPushButton *b : botones)
        EXPECT_TRUE(QRect(QPoint(0, 0), fila->size()).contains(b->geometry())) << qPrintable(b->text());
}

} // namespace

namespace {

// A box the window only shows stays shown only: moving to another record, editing it or
// re-enabling its page never lets a click or a key change the field.
TEST_F(RecordWindow, AReadOnlyCheckBoxStaysReadOnlyInEveryState)
{
    // A read-only DBCheckBox shows as disabled, and every step checks this with isEnabled.
    active->setReadOnly(true);
    // Each step puts the window in another state before a click and a Space are tried. The last
    // step disables and re-enables the window and calls setEnabled(true) on the box itself, which
    // must still leave the box disabled.
    const struct {
        const char *paso;
        std::function<void()> hace;
    } pasos[] = {{"browse", [] {}},
                 {"otro registro", [&] { articles.next(); }},
                 {"edición", [&] { articles.edit(); }},
                 {"ventana habilitada", [&] { window.setEnabled(false); window.setEnabled(true); active->setEnabled(true); articles.first(); }}};
    for (const auto &p : pasos) {
        SCOPED_TRACE(p.paso);
        p.hace();
        QApplication::processEvents();
        // The field's value before the attempts, compared after them.
        const QVariant antes = articles[QStringLiteral("ACTIVO")].value();
        EXPECT_FALSE(active->isEnabled());
        QTest::mouseClick(active, Qt::LeftButton);
        active->setFocus();
        QTest::keyClick(active, Qt::Key_Space);
        EXPECT_EQ(articles[QStringLiteral("ACTIVO")].value(), antes);
    }
}

// A box or an input box opens over the window in front of the user, never at the desktop's corner:
// the modal window shown, or the only window there is.
TEST(VentanaDelante, BoxesOpenOverTheWindowInFront)
{
    QWidget principal;
    principal.show();
    QApplication::processEvents();
    // With a single shown top-level window, ventanaDelante returns that window.
    EXPECT_EQ(QtDialogService::ventanaDelante(), &principal);
    QDialog modal(&principal);
    modal.setModal(true);
    modal.show();
    QApplication::processEvents();
    // A shown modal dialog comes before its parent.
    EXPECT_EQ(QtDialogService::ventanaDelante(), &modal);
    modal.hide();
    principal.hide();
}

} // namespace
