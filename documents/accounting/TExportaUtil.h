#pragma once

// The flat-file writer of the accounting and remittance exports: one object writes one file, line
// by line, in Windows-1252 with CR LF after every line and no byte-order mark, and brings fields to
// a fixed width with ConvertirString.
//
//   TExportaUtil w;
//   w.SeparadorDecimal = QStringLiteral(".");
//   w.NuevoFichero(carpeta + QStringLiteral("/remesa.txt"));
//   w.WriteBuffer(w.ConvertirString(false, 10, QStringLiteral("12,5"), QStringLiteral("0")));
//   w.CierraFichero();                       // the file appears under its name only now
//
// The bytes go to a temporary file beside the final one; CierraFichero syncs it and renames it over
// the final name. An export of several files calls Completar on each writer and, once every file is
// complete, Publicar on each, so a failure leaves the previous files as they were. A writer destroyed
// before that removes its temporary file.
#include <QByteArray>
#include <QString>

class TExportaUtil
{
public:
    TExportaUtil() = default;
    ~TExportaUtil();
    TExportaUtil(const TExportaUtil &) = delete;
    TExportaUtil &operator=(const TExportaUtil &) = delete;

    // Decimal separator put into right-aligned fields; empty leaves numbers unchanged.
    QString SeparadorDecimal;

    // Starts the file at Path (an existing file is replaced when the writer closes). With a file
    // already open the open file stays the target. Raises "No se pudo crear el fichero : <path>".
    void NuevoFichero(const QString &Path);
    // One line: the text and CR LF. Nothing without an open file. A character that Windows-1252
    // lacks raises (never written as "?"); write errors raise.
    void WriteBuffer(const QString &cadena);
    // Completes the file and puts it under its final name; nothing without an open file.
    void CierraFichero();

    // The two halves of CierraFichero for exports of several files.
    void Completar();   // flushed, synced and closed under the temporary name
    void Publicar();    // renamed over the final name
    // Drops the temporary file (a failed export).
    void Descartar();

    bool Abierto() const { return m_fd >= 0; }
    QString Ruta() const { return m_ruta; }

    // The field text at a fixed width: longer text keeps its first nuevaLongitud characters; shorter
    // text is padded with relleno after it (left-aligned) or before it (right-aligned). Right-aligned
    // results get SeparadorDecimal when it is set.
    QString ConvertirString(bool isAlineadoIzq, int nuevaLongitud, const QString &cadena, const QString &relleno) const;
    // The same field appended to linea (a line built field by field makes no string per field).
    void AnadirString(QString &linea, bool isAlineadoIzq, int nuevaLongitud, QStringView cadena,
                      const QString &relleno) const;
    // "." turns every "," into "."; any other separator replaces every ".".
    static QString sustituirComaDecimal(const QString &cadena, const QString &nuevoSeparadorDecimal);

private:
    void vuelca();
    [[noreturn]] void fallo(int codigo);

    int m_fd = -1;
    QString m_ruta;          // final name
    QByteArray m_temporal;   // temporary name, encoded
    QByteArray m_buffer;     // bytes not yet written
    bool m_completo = false; // closed under the temporary name, waiting for Publicar
};
