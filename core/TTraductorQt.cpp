/*
 * Translates the toolkit's own captions, such as standard buttons, the edit-box context menu and
 * the file dialog, into the program's language. translate looks the source text up in a fixed
 * table of Spanish captions and passes the Spanish text to TIdioma, so every other language is
 * reached through its Spanish caption. Source texts missing from the table give an empty string,
 * which the toolkit takes as untranslated, so it moves on to other translators or keeps its own
 * text.
 */
#include "core/TTraductorQt.h"

#include "core/TIdioma.h"

#include <QHash>

namespace {

// Toolkit source text -> the Spanish caption the program uses for it. The Basque one is the label
// row of that caption.
const QHash<QByteArray, QString> &tabla()
{
    // Built once, on first use, as a function-local static. Keys match by exact bytes, so "&"
    // accelerators, ellipses and colons must be written exactly as the toolkit's source text has
    // them, or the caption stays untranslated.
    static const QHash<QByteArray, QString> t = {
        // Standard buttons.
        {"OK", QStringLiteral("Aceptar")},
        {"&OK", QStringLiteral("&Aceptar")},
        {"Cancel", QStringLiteral("Cancelar")},
        {"&Cancel", QStringLiteral("&Cancelar")},
        {"Yes", QStringLiteral("Sí")},
        {"&Yes", QStringLiteral("&Sí")},
        {"No", QStringLiteral("No")},
        {"&No", QStringLiteral("&No")},
        {"Yes to &All", QStringLiteral("Sí a &todo")},
        {"N&o to All", QStringLiteral("N&o a todo")},
        {"Close", QStringLiteral("Cerrar")},
        {"&Close", QStringLiteral("&Cerrar")},
        {"Apply", QStringLiteral("Aplicar")},
        {"Save", QStringLiteral("Guardar")},
        {"&Save", QStringLiteral("&Guardar")},
        {"Save All", QStringLiteral("Guardar todo")},
        {"Don't Save", QStringLiteral("No guardar")},
        {"Close without Saving", QStringLiteral("Cerrar sin guardar")},
        {"Discard", QStringLiteral("Descartar")},
        {"Open", QStringLiteral("Abrir")},
        {"&Open", QStringLiteral("&Abrir")},
        {"Help", QStringLiteral("Ayuda")},
        {"Reset", QStringLiteral("Restablecer")},
        {"Restore Defaults", QStringLiteral("Valores por defecto")},
        {"Abort", QStringLiteral("Anular")},
        {"Retry", QStringLiteral("Reintentar")},
        {"Ignore", QStringLiteral("Ignorar")},
        {"Show Details...", QStringLiteral("Mostrar detalles...")},
        {"Hide Details...", QStringLiteral("Ocultar detalles...")},
        // Context menu of edit boxes.
        {"&Undo", QStringLiteral("&Deshacer")},
        {"&Redo", QStringLiteral("&Rehacer")},
        {"Cu&t", QStringLiteral("Cor&tar")},
        {"&Copy", QStringLiteral("&Copiar")},
        {"&Paste", QStringLiteral("&Pegar")},
        {"Delete", QStringLiteral("Borrar")},
        {"Select All", QStringLiteral("Seleccionar todo")},
        {"Copy &Link Location", QStringLiteral("Copiar &enlace")},
        // File dialog.
        {"Look in:", QStringLiteral("Buscar en:")},
        {"File &name:", QStringLiteral("&Nombre:")},
        {"Files of type:", QStringLiteral("Tipo de archivo:")},
        {"&Choose", QStringLiteral("&Elegir")},
        {"Back", QStringLiteral("Atrás")},
        {"Forward", QStringLiteral("Adelante")},
        {"Parent Directory", QStringLiteral("Carpeta superior")},
        {"Create New Folder", QStringLiteral("Crear carpeta")},
        {"&New Folder", QStringLiteral("&Nueva carpeta")},
        {"New Folder", QStringLiteral("Nueva carpeta")},
        {"List View", QStringLiteral("Lista")},
        {"Detail View", QStringLiteral("Detalles")},
        {"Name", QStringLiteral("Nombre")},
        {"Size", QStringLiteral("Tamaño")},
        {"Type", QStringLiteral("Tipo")},
        {"Date Modified", QStringLiteral("Fecha de modificación")},
        {"Directory:", QStringLiteral("Carpeta:")},
        {"Save As", QStringLiteral("Guardar como")},
        {"Find Directory", QStringLiteral("Buscar carpeta")},
        {"&Delete", QStringLiteral("&Borrar")},
        {"&Rename", QStringLiteral("&Cambiar nombre")},
        {"Show &hidden files", QStringLiteral("Mostrar archivos &ocultos")},
        {"Recent Places", QStringLiteral("Lugares recientes")},
        {"My Computer", QStringLiteral("Mi equipo")},
        {"Computer", QStringLiteral("Equipo")},
        {"All Files (*)", QStringLiteral("Todos los archivos (*)")},
    };
    return t;
}

} // namespace

QString TTraductorQt::Castellano(const char *sourceText)
{
    // A null source text gives an empty result, and value() also returns an empty QString for a
    // text not in the table.
    return sourceText ? tabla().value(QByteArray(sourceText)) : QString();
}

// Context, disambiguation and plural count are ignored, so a source text translates the same way
// in every dialog and for every count.
QString TTraductorQt::translate(const char *, const char *sourceText, const char *, int) const
{
    const QString es = Castellano(sourceText);
    if (es.isEmpty())
        return QString();   // not ours: the next translator, or Qt's own text
    // The Spanish caption goes through TIdioma, so the caption shown follows the program's current
    // language, not the toolkit's locale.
    return TIdioma::instancia().traduce(es);
}
