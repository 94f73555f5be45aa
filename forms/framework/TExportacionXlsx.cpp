#include "forms/framework/TExportacionXlsx.h"

#include "forms/framework/TextosBrowse.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <xlsxwriter.h>

namespace {

// Characters a cell holds in the format (Excel's limit).
constexpr int kMaxCaracteresCelda = 32767;

// Excel's serial date: days since 1899-12-30, the time as a fraction. Taken from the date and
// the time as they are: a local QDateTime made for it asks the time zone (a file check per cell)
// and moves a time that falls in a daylight-saving gap.
double serial(const QDate &fecha, const QTime &hora = QTime(0, 0))
{
    static const QDate base(1899, 12, 30);
    const double dias = double(base.daysTo(fecha));
    return dias + double(hora.msecsSinceStartOfDay()) / 86400000.0;
}

QString errorLibreria(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

void TExportacionXlsx::Escribir(const QString &fichero, DataSet &ds, const QList<Columna> &columnas,
                                const Progreso &progreso)
{
    const QFileInfo destino(fichero);
    const QString temporal = destino.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp.xlsx").arg(destino.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray ruta = QFile::encodeName(temporal);
    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE;
    lxw_workbook *libro = workbook_new_opt(ruta.constData(), &opciones);
    if (!libro)
        throw DataSetError(TextoRSE("RSE_EXPORTA_CREAR", {fichero}));
    struct Limpieza {
        lxw_workbook *&libro;
        QString temporal;
        bool hecho = false;
        ~Limpieza()
        {
            if (libro)
                workbook_close(libro);
            if (!hecho)
                QFile::remove(temporal);
        }
    } limpieza{libro, temporal};

    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Hoja1");
    lxw_format *fFecha = workbook_add_format(libro);
    format_set_num_format(fFecha, "dd/mm/yyyy");
    lxw_format *fFechaHora = workbook_add_format(libro);
    format_set_num_format(fFechaHora, "dd/mm/yyyy hh:mm:ss");
    lxw_format *fHora = workbook_add_format(libro);
    format_set_num_format(fHora, "hh:mm:ss");
    lxw_format *fTitulo = workbook_add_format(libro);
    format_set_bold(fTitulo);

    // The format's own limits are checked before anything is written, and every write is checked:
    // a file cut at the last row, or a cell left out, is never reported as exported.
    if (columnas.size() > LXW_COL_MAX)
        throw DataSetError(TextoRSE("RSE_EXPORTA_LIMITE_COLUMNAS", {int(columnas.size()), int(LXW_COL_MAX)}));
    if (qint64(ds.recordCount()) + 1 > qint64(LXW_ROW_MAX))
        throw DataSetError(TextoRSE("RSE_EXPORTA_LIMITE_FILAS", {ds.recordCount(), int(LXW_ROW_MAX - 1)}));
    auto comprueba = [&](lxw_error e) {
        if (e != LXW_NO_ERROR)
            throw DataSetError(TextoRSE("RSE_EXPORTA_ESCRIBIR_CAUSA", {fichero, errorLibreria(e)}));
    };

    QList<Field *> campos;
    for (int c = 0; c < columnas.size(); ++c) {
        campos.append(ds.findField(columnas.at(c).campo));
        const QByteArray t = columnas.at(c).titulo.toUtf8();
        comprueba(worksheet_write_string(hoja, 0, lxw_col_t(c), t.constData(), fTitulo));
    }

    const Bookmark marca = ds.isEmpty() ? Bookmark() : ds.bookmark();
    ds.disableControls();
    struct Vuelta {
        DataSet &ds;
        Bookmark marca;
        ~Vuelta()
        {
            if (marca.isValid() && ds.bookmarkValid(marca)) {
                try {
                    ds.gotoBookmark(marca);
                } catch (...) {
                }
            }
            ds.enableControls();
        }
    } vuelta{ds, marca};

    // The kind of each column is decided once; each cell reads its value once.
    enum Tipo { Nada, Numero, Fecha, FechaHora, Hora, Texto, Mostrado };
    QList<Tipo> tipos;
    for (Field *f : campos) {
        if (!f) {
            tipos << Nada;
            continue;
        }
        const FieldType t = f->dataType();
        if (f->onGetText && !fieldtype::isNumeric(t) && !fieldtype::isDateTime(t))
            tipos << Mostrado;
        else if (fieldtype::isNumeric(t))
            tipos << Numero;
        else if (t == FieldType::Date)
            tipos << Fecha;
        else if (t == FieldType::DateTime)
            tipos << FechaHora;
        else if (t == FieldType::Time)
            tipos << Hora;
        else if (t == FieldType::Blob)
            tipos << Nada;
        else if (fieldtype::isText(t))
            tipos << Texto;
        else
            tipos << Mostrado;
    }
    const int total = ds.recordCount();
    lxw_row_t fila = 1;
    for (ds.first(); !ds.eof(); ds.next(), ++fila) {
        // Rows fetched on demand may outnumber the count taken before the loop.
        if (fila >= LXW_ROW_MAX)
            throw DataSetError(TextoRSE("RSE_EXPORTA_LIMITE_FILAS", {qMax(total, int(fila)), int(LXW_ROW_MAX - 1)}));
        for (int c = 0; c < campos.size(); ++c) {
            const Tipo tipo = tipos.at(c);
            if (tipo == Nada)
                continue;
            Field *f = campos.at(c);
            const QVariant v = f->value();
            if (v.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (tipo) {
            case Numero:
                comprueba(worksheet_write_number(hoja, fila, col, v.toDouble(), nullptr));
                break;
            case Fecha:
                comprueba(worksheet_write_number(hoja, fila, col, serial(v.toDate()), fFecha));
                break;
            case FechaHora: {
                const QDateTime dt = v.toDateTime();
                const QTime hora = dt.time();
                comprueba(worksheet_write_number(hoja, fila, col, serial(dt.date(), hora), hora == QTime(0, 0) ? fFecha : fFechaHora));
                break;
            }
            case Hora:
                comprueba(worksheet_write_number(hoja, fila, col, double(v.toTime().msecsSinceStartOfDay()) / 86400000.0, fHora));
                break;
            default: {
                const QString texto = tipo == Texto ? v.toString() : f->displayText();
                if (texto.size() > kMaxCaracteresCelda)
                    throw DataSetError(TextoRSE("RSE_EXPORTA_LIMITE_CELDA",
                                                {int(fila), columnas.at(c).titulo, int(texto.size()), int(kMaxCaracteresCelda)}));
                const QByteArray b = texto.toUtf8();
                comprueba(worksheet_write_string(hoja, fila, col, b.constData(), nullptr));
            }
            }
        }
        if (progreso && !progreso(int(fila), total))
            throw DataSetError(TextoRSE("RSE_EXPORTA_CANCELADA"));
    }

    const lxw_error e = workbook_close(libro);
    libro = nullptr;
    if (e != LXW_NO_ERROR)
        throw DataSetError(TextoRSE("RSE_EXPORTA_ESCRIBIR_CAUSA", {fichero, errorLibreria(e)}));
    if (QFile::exists(fichero) && !QFile::remove(fichero))
        throw DataSetError(TextoRSE("RSE_EXPORTA_REEMPLAZAR", {fichero}));
    if (!QFile::rename(temporal, fichero))
        throw DataSetError(TextoRSE("RSE_EXPORTA_ESCRIBIR", {fichero}));
    limpieza.hecho = true;
}
