#pragma once
// One row of an import file, sparse: only the cells present are kept, so a spreadsheet row with one
// cell in its last column (XFD) costs one cell, not 16,384. Columns are 0-based.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TFilaImportacion
{
public:
    TFilaImportacion() = default;
    // A dense row: cell i in column i.
    TFilaImportacion(const QStringList &celdas);

    // Columns up to the last cell present (its column + 1); 0 for an empty row.
    int size() const { return m_tamano; }
    bool isEmpty() const { return m_tamano == 0; }
    // Cells the row holds (what it costs), whatever their columns.
    int Celdas() const { return int(m_celdas.size()); }
    // The cell's text; empty for a column the row does not hold.
    QString value(int columna) const;
    // Cells are added left to right; a column at or before the last one added raises.
    void anade(int columna, const QString &texto);
    void clear();
    // Trailing empty cells are no part of the row (a spreadsheet may store blank cells).
    void quitaVaciasAlFinal();
    // A dense copy, for rows known to be short (a title row, tests).
    QStringList toList() const;

private:
    QList<QPair<int, QString>> m_celdas;   // by ascending column
    int m_tamano = 0;
};
