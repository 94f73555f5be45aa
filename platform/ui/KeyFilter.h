#pragma once
// The keys every record and list window shares, seen before the focused control:
// - Enter moves the focus to the next control that takes text or a choice (a button it would only
//   reach is passed by, so Enter never presses one it did not start on), except in buttons, grids,
//   memos, a lookup list that is dropped down and a control with the property "enterPropio" set
//   (its Enter runs its own routine); in a document window, after the header's last
//   field it goes to the lines grid (passing its memos by); where no field follows, the focus stays and a line edit is
//   told its edit is finished, as if it had been left;
// - where the decimal separator is ",", a "." typed in a numeric field (bound edit or grid cell of
//   a numeric field, or a widget with the property "numerico" set) becomes ",";
// - F4 opens the calculator on the focused control.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QKeyEvent;

class KeyFilter : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of `window` (and of every control in it) for as long as it lives.
    static KeyFilter *install(QWidget *window);
    explicit KeyFilter(QWidget *window);
    ~KeyFilter() override;

    // Opens the calculator on a control. The calculator lives above this layer, so it registers
    // itself here at start-up; a window may set its own.
    using CalculatorHandler = std::function<void(QWidget *focused)>;
    static void setCalculatorHandler(CalculatorHandler handler);
    static CalculatorHandler calculatorHandler();
    CalculatorHandler calculator;

    // The rules, usable without an event: does Enter move on from this control? Is it numeric?
    static bool enterMovesFrom(QWidget *w);
    static bool isNumericControl(QWidget *w);
    // Where Enter moves to from `from`: the next control in tab order that a person fills in, or
    // `window`'s lines grid once the header (what lies above the grid) is done; null when none.
    static QWidget *enterTarget(QWidget *from);
    // The lines grid of a document window: where Enter goes after the header's last field.
    static void setLinesGrid(QWidget *window, QWidget *grid);
    // The header's last field of a document window (the last control above its lines grid that a
    // person fills in, in tab order): where Shift+Tab goes back from the lines; null without one.
    static QWidget *lastHeaderField(QWidget *window);
    // The first control of `window` a person fills in (in tab order), for a window that opens
    // with the focus nowhere or on a button; null when none.
    static QWidget *firstField(QWidget *window);
    // On showing `window` (`alAbrir`): unless a field outside a grid has the focus, the first field
    // takes it; afterwards, only a focus on a button or on nothing is moved there.
    static void focusFirstField(QWidget *window, bool alAbrir = true);

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    bool handleKey(QWidget *target, QKeyEvent *e);

    QPointer<QWidget> m_window;
};
