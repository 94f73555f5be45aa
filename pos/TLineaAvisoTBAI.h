#pragma once

// One line on the counter's windows while TicketBAI records wait for the authority (how many, and
// the last reason a send failed) or a record's file could not be written. Hidden otherwise; never a
// dialog, so a sale is never stopped by it.
#include <QLabel>

// The look every status line of the counter shares: wrapped plain text on its own background in
// the palette's colours, readable on the counter's dark backdrop too.
void EstiloLineaMostrador(QLabel &linea);

class TLineaAvisoTBAI : public QLabel
{
    Q_OBJECT
public:
    explicit TLineaAvisoTBAI(QWidget *parent = nullptr);

    // Shows the current state (the window's language may have changed since the last one).
    void Actualizar();
};
