/*
 * Checks the scripted dialog service that tests install in place of real boxes. Answers queued on
 * it are handed out in the order queued, and every box, input or dialog it answers is recorded. A
 * box with no matching answer throws UnexpectedDialog and is logged. The default exception handler
 * shows a DataSetError's text under the caption Atención but shows nothing for a SilentAbort. A
 * ScopedScriptedDialogs puts the previous service back when it goes out of scope.
 */
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(DialogService, ScriptedAnswersInOrderAndRecordsWhatWasShown)
{
    // Installing it makes DialogService::instance() return the scripted service until the end of
    // the scope, as the last test checks.
    ScopedScriptedDialogs s;
    // The text given must be part of the box's text: "borrar" is found in "¿Desea borrar?", while
    // the next test shows that a different text makes the box unexpected.
    s->answerBox(MsgBox::IdYes, QStringLiteral("borrar"));
    s->answerInput(QStringLiteral("42"));
    // An input answered with false acts as a cancelled input: inputText returns false and leaves v
    // as it was, as the checks on v show.
    s->answerInput(QString(), false);
    // A dialog answer runs against the real dialog before its value is returned, so it can fill in
    // child widgets; the name given ties it to the dialog's objectName.
    s->answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("EValor"))->setText(QStringLiteral("7"));
        return int(QDialog::Accepted);
    }, QStringLiteral("TFrInsertaCantidad"));

    DialogService &ds = DialogService::instance();
    EXPECT_EQ(ds.messageBox(QStringLiteral("Atención"), QStringLiteral("¿Desea borrar?"), MsgBox::YesNo), MsgBox::IdYes);
    QString v = QStringLiteral("1");
    EXPECT_TRUE(ds.inputText(QStringLiteral("Buscar"), QStringLiteral("Valor"), v));
    EXPECT_EQ(v, QStringLiteral("42"));
    EXPECT_FALSE(ds.inputText(QStringLiteral("Buscar"), QStringLiteral("Valor"), v));
    EXPECT_EQ(v, QStringLiteral("42"));
    QDialog d;
    d.setObjectName(QStringLiteral("TFrInsertaCantidad"));
    auto *e = new QLineEdit(&d);
    e->setObjectName(QStringLiteral("EValor"));
    EXPECT_EQ(ds.execDialog(d), int(QDialog::Accepted));
    EXPECT_EQ(e->text(), QStringLiteral("7"));
    // Four entries: one box, two inputs and one dialog. Nothing is left queued and nothing was
    // unexpected.
    EXPECT_EQ(s->shown().size(), 4);
    EXPECT_EQ(s->pending(), 0);
    EXPECT_TRUE(s->unexpected().isEmpty());
}

TEST(DialogService, UnexpectedOrMismatchedBoxesFailTheTest)
{
    ScopedScriptedDialogs s;
    DialogService &ds = DialogService::instance();
    // With nothing queued, the box throws instead of blocking on a real window.
    EXPECT_THROW(ds.messageBox(QStringLiteral("Atención"), QStringLiteral("Sin respuesta"), MsgBox::Ok), UnexpectedDialog);
    s->answerBox(MsgBox::IdOk, QStringLiteral("otro texto"));
    EXPECT_THROW(ds.messageBox(QStringLiteral("Atención"), QStringLiteral("Texto real"), MsgBox::Ok), UnexpectedDialog);
    s->answerInput(QStringLiteral("x"));
    // A queued input answer does not satisfy a message box: the kind of dialog must match as well
    // as the text.
    EXPECT_THROW(ds.messageBox(QStringLiteral("Atención"), QStringLiteral("Un aviso"), MsgBox::Ok), UnexpectedDialog);
    EXPECT_EQ(s->unexpected().size(), 3);
    EXPECT_TRUE(s->unexpected().at(0).contains(QStringLiteral("Sin respuesta")));
    // The default handler passes such a failure on instead of showing it in another box.
    EXPECT_THROW(runGuarded([&] { ds.messageBox(QStringLiteral("Atención"), QStringLiteral("Otro"), MsgBox::Ok); }),
                 UnexpectedDialog);
    // The failure passed on by runGuarded is still logged, so the count goes from 3 to 4.
    EXPECT_EQ(s->unexpected().size(), 4);
}

TEST(DialogService, DefaultHandlerShowsTheSpanishTextButNeverASilentAbort)
{
    ScopedScriptedDialogs s;
    s->answerBox(MsgBox::IdOk);
    // showException returns true when it showed a box; here the box used the queued IdOk answer.
    EXPECT_TRUE(DialogService::showException(std::make_exception_ptr(DataSetError(QStringLiteral("Falta el código")))));
    ASSERT_EQ(s->shown().size(), 1);
    EXPECT_EQ(s->shown().first().caption, QStringLiteral("Atención"));
    EXPECT_EQ(s->shown().first().text, QStringLiteral("Falta el código"));

    // SilentAbort gives false both directly and through runGuarded, and neither shows a box, so
    // shown() stays at one entry.
    EXPECT_FALSE(DialogService::showException(std::make_exception_ptr(SilentAbort())));
    EXPECT_FALSE(runGuarded([] { throw SilentAbort(); }));
    EXPECT_EQ(s->shown().size(), 1);
    // runGuarded returns true when the callable finishes without throwing.
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_TRUE(s->unexpected().isEmpty());
}

TEST(DialogService, InstallPutsThePreviousServiceBack)
{
    DialogService *before = &DialogService::instance();
    {
        ScopedScriptedDialogs s;
        // &*s is the address of the scripted service that the guard holds.
        EXPECT_EQ(&DialogService::instance(), &*s);
    }
    EXPECT_EQ(&DialogService::instance(), before);
}

} // namespace
