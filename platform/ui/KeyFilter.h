#pragma once
// The keys every record and list window shares, seen before the focused control:
// - Enter moves the focus to the next control, except in buttons, grids, memos and a lookup list
//   that is dropped down;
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

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    bool handleKey(QWidget *target, QKeyEvent *e);

    QPointer<QWidget> m_window;
};
