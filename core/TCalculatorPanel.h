#pragma once
// The calculator's keypad: one TCalcButton per key kind, laid out as the dialog layout places
// them, driving a TCalculatorEngine.
#include "core/TCalculatorEngine.h"

#include <QPushButton>
#include <QWidget>

enum TCalcBtnKind {
    cbNone, cbNum0, cbNum1, cbNum2, cbNum3, cbNum4, cbNum5, cbNum6, cbNum7, cbNum8, cbNum9,
    cbSgn, cbDcm, cbDiv, cbMul, cbSub, cbAdd, cbSqr, cbPcnt, cbRev, cbEql, cbBck, cbClr,
    cbMP, cbMS, cbMR, cbMC, cbOk, cbCancel
};
enum TCalcPanelLayout { clDialog, clPopup };

class TCalcButton : public QPushButton
{
    Q_OBJECT
public:
    TCalcButton(TCalcBtnKind kind, QWidget *parent);
    TCalcBtnKind Kind() const { return m_kind; }

private:
    TCalcBtnKind m_kind;
};

class TCalculatorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TCalculatorPanel(QWidget *parent = nullptr, TCalcPanelLayout layout = clDialog);

    TCalculatorEngine &engine() { return m_engine; }
    const TCalculatorEngine &engine() const { return m_engine; }
    TCalcButton *button(TCalcBtnKind kind) const;

    // A typed character: mapped to its button when one bears it, otherwise straight to the engine.
    void typeChar(QChar c);
    // A pressed button.
    void clickButton(TCalcBtnKind kind);

signals:
    void okPressed();
    void cancelPressed();
    void displayChanged();

private:
    TCalculatorEngine m_engine;
    QList<TCalcButton *> m_buttons;
};
