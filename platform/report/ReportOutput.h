#pragma once

#include "platform/report/ReportDocument.h"

#include <QImage>
#include <QString>

class QPrinter;

namespace report {

// Writes the whole document as a PDF (fonts embedded) to `path` through a temporary file renamed
// when complete; throws ReportError when the file cannot be written.
void writePdf(const Document &doc, const QString &path);

// Prints `copies` copies on `printer` (whole document per copy when the driver cannot repeat);
// throws ReportError when the printer is not valid or the job fails.
void printDocument(const Document &doc, QPrinter &printer, int copies);
// The same on the installed printer named `printerName` (empty: the default printer); a name
// that is not installed is refused with a message naming it, nothing printed.
void printOnPrinter(const Document &doc, const QString &printerName, int copies);

// Page `index` as an image at `dpi` on white (tests read bar codes back from it).
QImage renderPage(const Document &doc, int index, int dpi);

// A file name in `folder` that does not exist yet: "<base>.pdf", then "<base> (2).pdf"...
QString uniquePdfPath(const QString &folder, const QString &base);

} // namespace report
