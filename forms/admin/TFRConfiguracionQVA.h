#pragma once
// The settings window as shipped: the base tabs plus the company tab, the default VAT rate and
// currency ("Marcar"), series colours and the workstation settings ("Conf. Local").
#include "forms/admin/TFRConfiguracion.h"

class QFrame;
class QToolButton;

class TFRConfiguracionQVA : public TFRConfiguracion
{
    Q_OBJECT
public:
    explicit TFRConfiguracionQVA(QWidget *owner = nullptr);

    QPushButton *BMarcarIva, *BMarcarDivisa;
    QToolButton *BColor;
    // The series' colour as a colour: a double click paints it with OTROCOLOR.
    QFrame *PColor;
    QAction *AcConfLocal;

    // Makes the current VAT rate (or currency) the only default.
    void MarcarIva();
    void MarcarDivisa();
    void ConfLocal();
    // Where the colour comes from (tests answer; invalid = cancelled).
    static std::function<QColor(QWidget *, const QColor &)> &PedirColor();
    void EligeColor();
    void PintaColor();
};
