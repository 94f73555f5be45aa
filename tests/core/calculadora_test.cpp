#include "core/TCalculatorEngine.h"
#include "core/TFnpNumericEdit.h"
#include "core/TLocalConfig.h"
#include "core/TRxCalculator.h"
#include "core/TRxCalculatorForm.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Keys as typed; "€" and "₧" stand for the EUR and PTS buttons.
void run(TCalculatorEngine &e, const QString &keys)
{
    for (const QChar k : keys) {
        if (k == QChar(0x20AC))
            e.euroButton();
        else if (k == QChar(0x20A7))
            e.pesetaButton();
        else
            e.key(k);
    }
}

struct EngineCase {
    const char *keys;
    const char *display;
    TCalculatorEngine::Status status;
    const char *memoryLabel;
};

void PrintTo(const EngineCase &c, std::ostream *os)
{
    *os << '"' << c.keys << '"';
}

class CalculatorEngine : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P(CalculatorEngine, Computes)
{
    const EngineCase &c = GetParam();
    TCalculatorEngine e;
    int beeps = 0;
    e.onBeep = [&] { ++beeps; };
    run(e, QString::fromUtf8(c.keys));
    EXPECT_EQ(e.display().toStdString(), c.display) << c.keys;
    EXPECT_EQ(e.status(), c.status) << c.keys;
    EXPECT_EQ(e.memoryLabel().toStdString(), c.memoryLabel) << c.keys;
    if (c.status == TCalculatorEngine::Error) {
        EXPECT_GE(beeps, 1);
    }
}

using S = TCalculatorEngine;
INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatorEngine,
    ::testing::Values(
        EngineCase{"1000E", "6,01", S::Typing, "EUR"},
        EngineCase{"6,01P", "1000", S::Typing, "PTS"},
        EngineCase{"6,01Pc", "0", S::Result, ""},
        // A conversion key keeps the number open; the EUR button starts a new one.
        EngineCase{"1000E5", "6,015", S::Typing, ""},
        EngineCase{"1000\u20AC5", "5", S::Typing, ""},
        EngineCase{"1000\u20AC", "6,01", S::Result, "EUR"},
        EngineCase{"6,01\u20A7", "1000", S::Result, "PTS"},
        // Negative amounts round away from zero like positive ones.
        EngineCase{"1000_E", "-6,01", S::Typing, "EUR"},
        EngineCase{"6,01_P", "-1000", S::Typing, "PTS"},
        EngineCase{"100M", "121", S::Result, ""},
        EngineCase{"121N", "100", S::Result, ""},
        EngineCase{"100_M", "-121", S::Result, ""},
        EngineCase{"121_N", "Error", S::Error, ""},
        EngineCase{"8/0=", "Error", S::Error, ""},
        EngineCase{"8/0=5+", "Error", S::Error, ""},
        EngineCase{"8/0=C", "0", S::Result, ""},
        EngineCase{"8/0=C7", "7", S::Typing, ""},
        EngineCase{"2+3=", "5", S::Result, ""},
        EngineCase{"2+3*4=", "20", S::Result, ""},
        EngineCase{"10/4\r", "2,5", S::Result, ""},
        EngineCase{"200+10%", "220", S::Result, ""},
        EngineCase{"50*10%", "5", S::Result, ""},
        EngineCase{"9Q", "3", S::Result, ""},
        EngineCase{"4_Q", "Error", S::Error, ""},
        EngineCase{"4R", "0,25", S::Result, ""},
        EngineCase{"0R", "Error", S::Error, ""},
        EngineCase{"123\b", "12", S::Typing, ""},
        EngineCase{"5\b", "0", S::Typing, ""},
        EngineCase{"5_\b", "0", S::Typing, ""},
        EngineCase{"1,,5", "1,5", S::Typing, ""},
        EngineCase{"1.5", "1,5", S::Typing, ""},
        EngineCase{"007", "7", S::Typing, ""},
        EngineCase{"1234567890123456", "123456789012345", S::Typing, ""},
        EngineCase{"10/3=", "3,33333333333333", S::Result, ""}));

TEST(CalculatorEngineLimits, PrecisionNeverBelowTwo)
{
    TCalculatorEngine e;
    int beeps = 0;
    e.onBeep = [&] { ++beeps; };
    e.setPrecision(1);
    EXPECT_EQ(e.precision(), 2);
    run(e, QStringLiteral("123"));
    EXPECT_EQ(e.display(), QStringLiteral("12"));
    EXPECT_EQ(beeps, 1);
}

// ---------------------------------------------------------------------------------------------

class CalculatorWindow : public ::testing::Test
{
protected:
    ScopedScriptedDialogs dialogs;
    void TearDown() override
    {
        EXPECT_TRUE(dialogs->unexpected().isEmpty()) << dialogs->unexpected().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogs->pending(), 0);
    }

    static void key(QWidget &w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent ev(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&w, &ev);
    }
    static void type(QWidget &w, const QString &keys)
    {
        for (const QChar c : keys)
            key(w, c == QLatin1Char('=') ? Qt::Key_Equal : Qt::Key_A, Qt::NoModifier, QString(c));
    }
    // Answers the calculator: types `keys`, then ends with `finish` (a key), returns the window's result.
    void answer(const QString &keys, int finish, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        dialogs->answerDialog(
            [=](QDialog &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Calculadora"));
                d.setResult(QDialog::Rejected);
                type(d, keys);
                key(d, finish, mods);
                return d.result();
            },
            QStringLiteral("TRxCalculatorForm"));
    }
};

TEST_F(CalculatorWindow, ResultIsRoundedAndWrittenIntoTheEdit)
{
    QLineEdit edit(QStringLiteral("10"));
    TRxCalculator calc;
    answer(QStringLiteral("/3="), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(calc.CalculateFromControl(&edit, 2));
    EXPECT_EQ(edit.text(), QStringLiteral("3,33"));
    EXPECT_NEAR(calc.Value, 10.0 / 3, 1e-9);
}

TEST_F(CalculatorWindow, StartsFromTheControlsNumberOrKeepsItsValue)
{
    const struct {
        const char *start;
        const char *result;
    } cases[] = {{"1.000,5", "1000,5"}, {"abc", "7"}, {"", "7"}};
    for (const auto &c : cases) {
        QLineEdit edit(QString::fromUtf8(c.start));
        TRxCalculator calc;
        calc.Value = 7;
        answer(QString(), Qt::Key_F4);
        calc.CalculateFromControl(&edit, 2);
        EXPECT_EQ(edit.text().toStdString(), c.result) << c.start;
    }
}

TEST_F(CalculatorWindow, NothingIsWrittenIntoAReadOnlyEditOrOnCancel)
{
    QLineEdit ro(QStringLiteral("10"));
    ro.setReadOnly(true);
    TRxCalculator calc;
    answer(QStringLiteral("*2="), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(calc.CalculateFromControl(&ro, 2));
    EXPECT_EQ(ro.text(), QStringLiteral("10"));

    QLineEdit edit(QStringLiteral("10"));
    answer(QStringLiteral("*2="), Qt::Key_Escape);
    EXPECT_FALSE(calc.CalculateFromControl(&edit, 2));
    EXPECT_EQ(edit.text(), QStringLiteral("10"));
}

TEST_F(CalculatorWindow, ErrorState)
{
    // Ctrl+E is ignored in the error state: the window stays open (not accepted).
    QLineEdit edit(QStringLiteral("8"));
    TRxCalculator calc;
    answer(QStringLiteral("/0="), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(calc.CalculateFromControl(&edit, 2));
    EXPECT_EQ(edit.text(), QStringLiteral("8"));
    // F4 closes with OK even then, and the value read back is 0.
    answer(QStringLiteral("/0="), Qt::Key_F4);
    EXPECT_TRUE(calc.CalculateFromControl(&edit, 2));
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST_F(CalculatorWindow, NumericEditTakesTheResultInItsOwnFormat)
{
    TFnpNumericEdit ne;
    ne.setValue(100);
    TRxCalculator calc;
    answer(QStringLiteral("M"), Qt::Key_F4);
    calc.CalculateFromControl(&ne, 2);
    EXPECT_EQ(ne.text(), QStringLiteral("121,00"));
}

TEST_F(CalculatorWindow, TitleIsAlwaysCalculadora)
{
    TRxCalculator calc;
    calc.setTitle(QStringLiteral("Otra"));
    EXPECT_EQ(calc.Title(), QStringLiteral("Calculadora"));
    TRxCalculatorForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Calculadora"));
    // The OK button refuses the error state; the engine stays there until "C".
    f.CalcPanel()->typeChar(QLatin1Char('0'));
    f.CalcPanel()->clickButton(cbRev);
    f.setResult(QDialog::Rejected);
    f.CalcPanel()->clickButton(cbOk);
    EXPECT_EQ(f.result(), int(QDialog::Rejected));
    EXPECT_EQ(f.FDisplayLabel()->text(), QStringLiteral("Error"));
    f.CalcPanel()->clickButton(cbClr);
    f.CalcPanel()->clickButton(cbNum4);
    f.CalcPanel()->clickButton(cbOk);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.engine().value(), 4);
}

TEST_F(CalculatorWindow, F4OnAWindowOpensTheCalculatorOnTheFocusedEdit)
{
    TRxCalculator::registraTeclaF4();
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *first = new QLineEdit(QStringLiteral("5"), &w);
    auto *amount = new TFnpNumericEdit(&w);
    amount->setValue(100);
    lay->addWidget(first);
    lay->addWidget(amount);
    KeyFilter::install(&w);
    w.show();
    w.activateWindow();
    amount->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), amount);
    answer(QStringLiteral("+1="), Qt::Key_F4);
    key(*amount, Qt::Key_F4);
    EXPECT_EQ(amount->text(), QStringLiteral("101,00"));
}

TEST_F(CalculatorWindow, F4RoundsToTheWorkstationCalculatorDecimals)
{
    TRxCalculator::registraTeclaF4();
    QTemporaryDir tmp;
    TLocalConfig cfg(tmp.path() + QStringLiteral("/QV40Zev.ini"), tmp.path() + QStringLiteral("/QV40Zev.claves"));
    TLocalConfig::SetGlobal(&cfg);
    struct Case {
        int decimales;
        const char *inicial;
        const char *esperado;
    };
    // A numeric edit then shows the rounded result with its own decimals.
    for (const Case &c : {Case{3, "10", "3,333"}, Case{0, "10", "3"}, Case{1, "10", "3,3"}}) {
        cfg.setNumerodecimalescalculadora(c.decimales);
        QWidget w;
        auto *lay = new QVBoxLayout(&w);
        auto *edit = new QLineEdit(QString::fromLatin1(c.inicial), &w);
        auto *amount = new TFnpNumericEdit(&w);
        amount->setDecimals(3);
        amount->setValue(10);
        lay->addWidget(edit);
        lay->addWidget(amount);
        KeyFilter::install(&w);
        w.show();
        w.activateWindow();
        for (QWidget *target : {static_cast<QWidget *>(edit), static_cast<QWidget *>(amount)}) {
            target->setFocus();
            QApplication::processEvents();
            answer(QStringLiteral("/3="), Qt::Key_F4);
            key(*target, Qt::Key_F4);
        }
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.esperado)) << c.decimales;
        const QString enEdit = QLocale().toString(QLocale().toDouble(QString::fromLatin1(c.esperado)), 'f', 3);
        EXPECT_EQ(amount->text(), enEdit) << c.decimales;
    }
    TLocalConfig::SetGlobal(nullptr);
}

TEST_F(CalculatorWindow, BoundEditorsAndGridCellsTakeTheResultThroughTheField)
{
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("IMPORTE"), FieldType::Float);
    ds.createDataSet();
    ds.appendRecord({1, 10.0});
    ds.appendRecord({2, 20.0});
    ds.first();

    DBEdit edit;
    edit.bind(&ds, QStringLiteral("IMPORTE"));
    TRxCalculator calc;
    answer(QStringLiteral("/3="), Qt::Key_F4);
    calc.CalculateFromControl(&edit, 2);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(ds[QStringLiteral("IMPORTE")].asFloat(), 3.33);
    ds.post();

    DBGrid grid;
    grid.setDataSet(&ds);
    const int col = grid.dataModel()->columnOf(QStringLiteral("IMPORTE"));
    grid.setCurrentIndex(grid.dataModel()->index(1, col));
    answer(QStringLiteral("+0,005="), Qt::Key_F4);
    calc.CalculateFromControl(&grid, 2);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_DOUBLE_EQ(ds[QStringLiteral("IMPORTE")].asFloat(), 20.01);

    // A read-only grid is left as it was.
    ds.post();
    grid.setReadOnly(true);
    answer(QStringLiteral("*2="), Qt::Key_F4);
    calc.CalculateFromControl(&grid, 2);
    EXPECT_DOUBLE_EQ(ds[QStringLiteral("IMPORTE")].asFloat(), 20.01);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

} // namespace
