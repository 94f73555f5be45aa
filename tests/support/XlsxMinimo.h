#pragma once
// Workbooks of one sheet written byte by byte, so that a test or a benchmark can give the import
// exactly the shape it wants (a row reaching the last column, a million rows, a sheet that inflates
// far beyond its archive, sizes that lie). The sheet's XML arrives a piece at a time and is deflated
// as it comes: a sheet of a million rows costs no memory.
//
//   qvtest::XlsxMinimo x(ruta);
//   x.textos({"CODIGO", "DESCRIPCION"});                  // shared strings (optional)
//   x.hoja([&]() -> QByteArray { return n < 10 ? fila(n++) : QByteArray(); });
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace qvtest {

class XlsxMinimo
{
public:
    explicit XlsxMinimo(const QString &ruta) : m_ruta(ruta) {}
    // Shared strings, written before the sheet.
    void textos(const QStringList &t)
    {
        m_textos = [t](qsizetype i) { return i < t.size() ? t.at(i) : QString(); };
        m_cuantos = t.size();
    }
    // `n` shared strings, each made when it is written.
    void textos(qsizetype n, const std::function<QString(qsizetype)> &texto)
    {
        m_textos = texto;
        m_cuantos = n;
    }
    // When set, the size the archive's directory declares for the sheet (a lie, for hostile cases).
    void tamanoDeclarado(quint32 t) { m_declarado = t; m_conDeclarado = true; }
    // Writes the workbook: `trozo` gives the sheet's XML between <sheetData> and </sheetData>, piece
    // after piece, until it returns an empty piece. Throws std::runtime_error.
    void hoja(const std::function<QByteArray()> &trozo);

private:
    QString m_ruta;
    std::function<QString(qsizetype)> m_textos;
    qsizetype m_cuantos = 0;
    quint32 m_declarado = 0;
    bool m_conDeclarado = false;
};

// "A1", "XFD1048576": the reference of a 0-based column and a 1-based row.
QByteArray celda(int columna, int fila);

} // namespace qvtest
