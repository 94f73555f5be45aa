#pragma once
// Reads the rows of an import file one at a time: delimited text (CSV, TSV) in UTF-8 or
// Windows-1252, or the first sheet of an .xlsx workbook. Every cell comes back as text; the importer
// converts it to the type of the destination column. Text is read in chunks and a workbook's sheet
// inflated and read a piece at a time, so memory stays small whatever the file's size; a workbook
// keeps only its shared strings, compactly and bounded. Files, cells, texts and inflated sizes are
// bounded, each refused with a message naming its limit.
// A file that cannot be read as declared raises a Spanish message (never a silently empty or
// garbled import). Some faults show only at the end of the file (a text declared Windows-1252 that
// is UTF-8, a damaged member): a caller that must not act on part of a file reads it through
// Comprueba first, or undoes what it did when Siguiente raises.
//
//   TLectorImportacion lector("/tmp/clientes.csv", {});   // ';' separator, UTF-8
//   TFilaImportacion fila;
//   while (lector.Siguiente(fila))
//       usa(fila.value(0), fila.value(3));
#include "forms/admin/TFilaImportacion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TLectorImportacion
{
public:
    enum class Codificacion { Utf8, Cp1252 };
    struct Opciones {
        QChar separador = QLatin1Char(';');
        Codificacion codificacion = Codificacion::Utf8;
    };
    // Upper bounds of what is read: a larger file is refused, not cut.
    static constexpr qint64 kTamanoMaximo = 512ll * 1024 * 1024;        // .xlsx (compressed)
    static constexpr qint64 kTamanoMaximoTexto = 128ll * 1024 * 1024;   // delimited text
    static constexpr qint64 kMaxCeldasTexto = 5000000;
    static constexpr qsizetype kMaxCelda = 1000000;   // characters of one cell

    // By extension: ".xlsx" is a workbook, anything else delimited text.
    TLectorImportacion(const QString &fichero, const Opciones &opciones);
    // Bytes already in memory.
    TLectorImportacion(const QByteArray &datos, bool xlsx, const Opciones &opciones);
    ~TLectorImportacion();
    TLectorImportacion(const TLectorImportacion &) = delete;
    TLectorImportacion &operator=(const TLectorImportacion &) = delete;

    // The next row that holds something (blank lines and empty sheet rows are skipped); false at the
    // end of the file. Raises at the first fault met.
    bool Siguiente(TFilaImportacion &fila);
    // Rows given so far.
    qint64 Filas() const { return m_filas; }

    // The whole file read once, keeping only its first row (titles, at most a few thousand cells)
    // and the number of rows: every fault of the file shows here, before anything is imported.
    struct Resumen {
        QStringList primera;
        qint64 filas = 0;
    };
    static Resumen Comprueba(const QString &fichero, const Opciones &opciones);

    // Every row at once, dense; for small files.
    static QList<QStringList> Leer(const QString &fichero, const Opciones &opciones);
    static QList<QStringList> LeerTexto(const QByteArray &datos, const Opciones &opciones);
    static QList<QStringList> LeerXlsx(const QByteArray &datos);
    static QString ColumnaDeReferencia(int indice);   // 0 -> "A", 26 -> "AA"

    class Fuente;

private:
    std::unique_ptr<Fuente> m_fuente;
    qint64 m_filas = 0;
};
