#pragma once
// Fills the label queue TTEMPETIQUETA from an article's stock or a document's lines: checks what
// the caller gives and leaves the writing to TServicioEtiquetas.
#include <QString>
#include <QStringList>

class DataSet;

class TFRConsultaEtiquetas
{
public:
    // The sources by index: 0 stock of an article, 1 sales order, 2 sales delivery note, 3 sales
    // invoice, 4 purchase order, 5 purchase delivery note, 6 purchase invoice.
    static QStringList Fuentes();
    // Empties the queue and fills it from source `IndiceTabla` for `Parametro` (article code or
    // document number), all in one transaction (the caller's when open). `EspaciosBlanco` is not
    // used. Returns the rows written.
    static int RellenaTablaEtiquetas(int IndiceTabla, const QString &Parametro, int EspaciosBlanco = 0);
    // Does nothing; returns 0.
    static int RellenaTablaEtiquetasDataset(DataSet &dataset);
};
