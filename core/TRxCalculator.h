#pragma once
// The pocket calculator component: Execute opens the calculator window modally (through the dialog
// service); CalculateFromControl takes the number of a control and writes the result back into it.
#include <QObject>
#include <QString>

class QWidget;
class TRxCalculatorForm;

class TRxCalculator : public QObject
{
    Q_OBJECT
public:
    explicit TRxCalculator(QObject *parent = nullptr);

    bool BeepOnError = true;
    bool Ctl3D = true;
    int HelpContext = 0;
    int Precision = 15;            // digits shown
    double Value = 0;
    int Decimales = 0;             // decimals of the value written back
    double Memory = 0;

    QString Title() const { return QStringLiteral("Calculadora"); }
    void setTitle(const QString &) {}
    // The display of the open window, else Value.
    double CalcDisplay() const;

    bool Execute();
    // Writes the rounded result into an edit, combo box, bound editor or grid cell that may be
    // modified; returns true when the calculator was accepted.
    bool CalculateFromControl(QWidget *control);
    bool CalculateFromControl(QWidget *control, int decimales);

    // Text of a value as written back: rounded to `decimales`, half away from zero, decimal comma.
    static QString textoResultado(double v, int decimales);
    // Registers F4 of every window's key filter: opens a calculator on the focused control with the
    // workstation's calculator decimals (2 with no configuration; 0 for an integer field).
    static void registraTeclaF4();

signals:
    void OnChange();

private:
    TRxCalculatorForm *m_form = nullptr;
};
