/*
 * Turns a laid-out Document into output: a PDF file, a print job, a raster image of one page, or a
 * file name for a new PDF. The PDF and print paths refuse a document whose complete flag is false,
 * set the device's page size from each page's millimetre size, and paint every page through
 * Document::paintPage. The scale k passed to paintPage is device units per millimetre, the device
 * resolution divided by 25.4. printOnPrinter only resolves a printer by name and hands over to
 * printDocument.
 */
#include "platform/report/ReportOutput.h"
#include "platform/text/Textos.h"

#include "platform/report/ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace report {

namespace {

QPageSize pageSizeOf(const Page &p)
{
    // ExactMatch keeps the page's own millimetre size instead of snapping it to the nearest
    // standard paper size.
    return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

void writePdf(const Document &doc, const QString &path)
{
    if (!doc.complete)
        throw ReportError(Textos::texto("RSE_INF_NO_TERMINADO", {doc.name}));
    // QSaveFile writes to a temporary file and replaces `path` only at commit, so a failed run
    // leaves any file already at `path` as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(Textos::texto("RSE_INF_PDF_NO_ESCRIBE", {path, doc.name, file.errorString()}));
    {
        QPdfWriter writer(&file);
        // At 600 dpi, k below is 600 / 25.4 ≈ 23.62 device units per millimetre.
        writer.setResolution(600);
        writer.setTitle(doc.name);
        writer.setCreator(QStringLiteral("Qv40ZevTPV"));
        // Zero margins put the painter's origin at the paper's corner, so the document's own
        // positions are used unchanged.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The first page's size is set before painter.begin; later sizes are set just before the
        // newPage that starts them.
        if (!doc.pages.empty())
            writer.setPageSize(pageSizeOf(doc.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(Textos::texto("RSE_INF_PDF_NO_ESCRIBE_SIN_MOTIVO", {path, doc.name}));
        const double k = writer.resolution() / 25.4;
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i > 0) {
                // The size is changed only when it differs from the previous page, and before
                // newPage so the new page takes it.
                if (doc.pages[size_t(i)].size != doc.pages[size_t(i - 1)].size)
                    writer.setPageSize(pageSizeOf(doc.pages[size_t(i)]));
                writer.newPage();
            }
            doc.paintPage(painter, i, k);
        }
        painter.end();
    }
    if (!file.commit())
        throw ReportError(Textos::texto("RSE_INF_PDF_NO_ESCRIBE", {path, doc.name, file.errorString()}));
}

void printDocument(const Document &doc, QPrinter &printer, int copies)
{
    if (!doc.complete)
        throw ReportError(Textos::texto("RSE_INF_NO_TERMINADO", {doc.name}));
    if (!printer.isValid())
        throw ReportError(Textos::texto("RSE_INF_IMPRESORA_NO_DISPONIBLE", {printer.printerName(), doc.name}));
    // A copy count of zero or less prints one copy.
    copies = qMax(1, copies);
    printer.setFullPage(true);
    printer.setDocName(doc.name);
    if (!doc.pages.empty())
        printer.setPageSize(pageSizeOf(doc.pages.front()));
    // A driver that repeats the job itself gets the count; otherwise the pages are sent again.
    printer.setCopyCount(copies);
    // With copies = 3, a driver that keeps the count at 3 and supports multiple copies gets one
    // pass; otherwise the count is set back to 1 and the pages are painted three times in one job.
    const int passes = printer.copyCount() == copies && printer.supportsMultipleCopies() ? 1 : copies;
    if (passes > 1)
        printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(Textos::texto("RSE_INF_NO_IMPRIME", {doc.name, printer.printerName()}));
    const double k = printer.resolution() / 25.4;
    bool firstPage = true;
    for (int c = 0; c < passes; ++c) {
        for (int i = 0; i < doc.pageCount(); ++i) {
            // Only the job's very first page skips newPage; every later page, including the first
            // page of each further pass, sets its size and starts a new sheet.
            if (!firstPage) {
                printer.setPageSize(pageSizeOf(doc.pages[size_t(i)]));
                if (!printer.newPage())
                    throw ReportError(Textos::texto("RSE_INF_IMPRESION_FALLA", {doc.name}));
            }
            firstPage = false;
            doc.paintPage(painter, i, k);
        }
    }
    if (!painter.end())
        throw ReportError(Textos::texto("RSE_INF_IMPRESION_FALLA", {doc.name}));
}

void printOnPrinter(const Document &doc, const QString &printerName, int copies)
{
    // An empty name means the default printer; a null info means no printer was found by either
    // route.
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw ReportError(printerName.isEmpty()
                              ? Textos::texto("RSE_INF_SIN_IMPRESORAS", {doc.name})
                              : Textos::texto("RSE_INF_IMPRESORA_NO_EXISTE", {printerName, doc.name}));
    // HighResolution makes k follow the printer's real resolution.
    QPrinter printer(info, QPrinter::HighResolution);
    printDocument(doc, printer, copies);
}

QImage renderPage(const Document &doc, int index, int dpi)
{
    if (index < 0 || index >= doc.pageCount())
        return {};
    const double k = dpi / 25.4;
    const QSizeF mm = doc.pages[size_t(index)].size;
    // Each side is rounded to the nearest pixel and kept at least 1: A4 at 96 dpi gives 210 × 3.78
    // ≈ 793.7 → 794 by 297 × 3.78 ≈ 1122.5 → 1123. A page height of 0 gives a one-pixel-high
    // image.
    QImage img(qMax(1, int(mm.width() * k + 0.5)), qMax(1, int(mm.height() * k + 0.5)), QImage::Format_RGB32);
    // Dots per metre are dpi / 0.0254, e.g. 600 dpi → 23622.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    // With antialiasing off, bar and line edges stay whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    doc.paintPage(p, index, k);
    return img;
}

QString uniquePdfPath(const QString &folder, const QString &base)
{
    // Slashes, backslashes, colons and control characters become underscores, so `base` cannot
    // name a subfolder or drive.
    QString clean = base;
    for (QChar &c : clean)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            c = QLatin1Char('_');
    clean = clean.trimmed();
    // A blank name, or one starting with a dot, gets "listado" prepended: ".x" becomes
    // "listado.x".
    if (clean.isEmpty() || clean.startsWith(QLatin1Char('.')))
        clean.prepend(QStringLiteral("listado"));
    const QDir dir(folder);
    QString path = dir.filePath(clean + QStringLiteral(".pdf"));
    // Numbering starts at 2: "X.pdf", then "X (2).pdf", "X (3).pdf"… up to the first name not
    // present now. The file is not created here.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(clean).arg(n));
    return path;
}

} // namespace report
