#pragma once
// The calculator's modal window: a display over the keypad; every key goes to the keypad.
#include "core/TCalculatorPanel.h"

#include <QDialog>

class QLabel;
class QMenu;

class TRxCalculatorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRxCalculatorForm(QWidget *parent = nullptr);

    TCalculatorPanel *CalcPanel() const { return m_panel; }
    TCalculatorEngine &engine() { return m_panel->engine(); }
    QLabel *FDisplayLabel() const { return m_display; }
    QLabel *MemoryLabel() const { return m_memory; }

    // OK: refused (a beep) in the error state; otherwise the display is normalised and the window
    // closes with Accepted.
    void okClick();
    void copyDisplay();
    void pasteDisplay();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    bool m_traducida = false;
    TCalculatorPanel *m_panel;
    QLabel *m_display;
    QLabel *m_memory;
    QMenu *m_menu;
};
