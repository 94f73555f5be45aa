#pragma once
// The label queue TTEMPETIQUETA, a work table every workstation shares: filled from an article's
// stock or a document's lines, and emptied.
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

class TServicioEtiquetas
{
public:
    // The sources by index: 0 stock of an article, 1 sales order, 2 sales delivery note, 3 sales
    // invoice, 4 purchase order, 5 purchase delivery note, 6 purchase invoice.
    static QStringList Fuentes();
    // Empties the queue and fills it from source `indice` for `valor` (article code, or document
    // number), in one step of the caller's open transaction; a held caller's labels are read as it
    // sees its document and written in a short transaction of their own, committed at once.
    // Returns the rows written.
    static int RellenaCola(Connection &c, int indice, const QVariant &valor);
    // Empties the queue, committed.
    static void VaciaCola(Connection &c);
};
