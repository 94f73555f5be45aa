#pragma once

// "Albarán": record form of a sales delivery note on the data module's TAlbaran and its lines.
// Adds the note's own header fields, the line count and units, the list of lines left with
// negative stock, ordering by article and printing on the ticket printer once the note is stored.

#include "documents/notes/TFrDatosDetalle.h"

class Query;
class QLabel;

class TFrDatosAlbaranVenta : public TFrDatosDetalle
{
    Q_OBJECT
public:
    explicit TFrDatosAlbaranVenta(QWidget *owner = nullptr);
    ~TFrDatosAlbaranVenta() override;

    QAction *AcComprobarStock, *AcOrdenar, *AcTicket;
    Query *QTotales = nullptr;
    Query *QHayStock = nullptr;
    QLabel *LLineas = nullptr;
    QLabel *LCantidadTotal = nullptr;

    // "Ticket": the note checked, stored and committed, then printed with "iAlbaran.txt"; a
    // printer failure afterwards is a warning.
    void Ticket();
    // Re-reads the line count and units of the note.
    void RefrescarTotales();
};
