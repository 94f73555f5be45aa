#pragma once

// One line on the counter's windows while TicketBAI sends are failing: how many records wait and
// the last reason. Hidden otherwise; never a dialog, so a sale is never stopped by it.
#include <QLabel>

class TLineaAvisoTBAI : public QLabel
{
    Q_OBJECT
public:
    explicit TLineaAvisoTBAI(QWidget *parent = nullptr);

    // Shows the current state (the window's language may have changed since the last one).
    void Actualizar();
};
