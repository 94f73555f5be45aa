#include "platform/report/ReportOutput.h"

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
    return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

void writePdf(const Document &doc, const QString &path)
{
    if (!doc.complete)
        throw ReportError(QStringLiteral("El informe \"%1\" no está terminado.").arg(doc.name));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede escribir el PDF \"%1\" del informe \"%2\": %3")
                              .arg(path, doc.name, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(doc.name);
        writer.setCreator(QStringLiteral("Qv40ZevTPV"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!doc.pages.empty())
            writer.setPageSize(pageSizeOf(doc.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("No se puede escribir el PDF \"%1\" del informe \"%2\".").arg(path, doc.name));
        const double k = writer.resolution() / 25.4;
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i > 0) {
                if (doc.pages[size_t(i)].size != doc.pages[size_t(i - 1)].size)
                    writer.setPageSize(pageSizeOf(doc.pages[size_t(i)]));
                writer.newPage();
            }
            doc.paintPage(painter, i, k);
        }
        painter.end();
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("No se puede escribir el PDF \"%1\" del informe \"%2\": %3")
                              .arg(path, doc.name, file.errorString()));
}

void printDocument(const Document &doc, QPrinter &printer, int copies)
{
    if (!doc.complete)
        throw ReportError(QStringLiteral("El informe \"%1\" no está terminado.").arg(doc.name));
    if (!printer.isValid())
        throw ReportError(QStringLiteral("La impresora \"%1\" no existe o no está disponible: el informe \"%2\" no se ha impreso.")
                              .arg(printer.printerName(), doc.name));
    copies = qMax(1, copies);
    printer.setFullPage(true);
    printer.setDocName(doc.name);
    if (!doc.pages.empty())
        printer.setPageSize(pageSizeOf(doc.pages.front()));
    // A driver that repeats the job itself gets the count; otherwise the pages are sent again.
    printer.setCopyCount(copies);
    const int passes = printer.copyCount() == copies && printer.supportsMultipleCopies() ? 1 : copies;
    if (passes > 1)
        printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("No se puede imprimir el informe \"%1\" en \"%2\".").arg(doc.name, printer.printerName()));
    const double k = printer.resolution() / 25.4;
    bool firstPage = true;
    for (int c = 0; c < passes; ++c) {
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (!firstPage) {
                printer.setPageSize(pageSizeOf(doc.pages[size_t(i)]));
                if (!printer.newPage())
                    throw ReportError(QStringLiteral("La impresión del informe \"%1\" ha fallado.").arg(doc.name));
            }
            firstPage = false;
            doc.paintPage(painter, i, k);
        }
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("La impresión del informe \"%1\" ha fallado.").arg(doc.name));
}

void printOnPrinter(const Document &doc, const QString &printerName, int copies)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw ReportError(printerName.isEmpty()
                              ? QStringLiteral("No hay ninguna impresora instalada: el informe \"%1\" no se ha impreso.").arg(doc.name)
                              : QStringLiteral("La impresora \"%1\" no existe: el informe \"%2\" no se ha impreso.").arg(printerName, doc.name));
    QPrinter printer(info, QPrinter::HighResolution);
    printDocument(doc, printer, copies);
}

QImage renderPage(const Document &doc, int index, int dpi)
{
    if (index < 0 || index >= doc.pageCount())
        return {};
    const double k = dpi / 25.4;
    const QSizeF mm = doc.pages[size_t(index)].size;
    QImage img(qMax(1, int(mm.width() * k + 0.5)), qMax(1, int(mm.height() * k + 0.5)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    doc.paintPage(p, index, k);
    return img;
}

QString uniquePdfPath(const QString &folder, const QString &base)
{
    QString clean = base;
    for (QChar &c : clean)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            c = QLatin1Char('_');
    clean = clean.trimmed();
    if (clean.isEmpty() || clean.startsWith(QLatin1Char('.')))
        clean.prepend(QStringLiteral("listado"));
    const QDir dir(folder);
    QString path = dir.filePath(clean + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(clean).arg(n));
    return path;
}

} // namespace report
