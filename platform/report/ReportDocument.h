#pragma once

#include "platform/report/ReportBarcode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace report {

// A laid-out report: pages of drawing operations in millimetres. Laid out once, replayed on any
// device (printer, PDF, preview, image) by paintPage.
struct TextStyle {
    QString family;
    double pointSize = 9;
    bool bold = false, italic = false, wrap = false, frame = false;
    int align = 0;
    QColor color = Qt::black;
    bool operator==(const TextStyle &o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic
               && wrap == o.wrap && frame == o.frame && align == o.align && color == o.color;
    }
};

struct DrawOp {
    enum Kind : quint8 { Text, Line, Rect, Image, Barcode };
    Kind kind = Text;
    bool hasPages = false;       // text holds the total-pages mark, filled when replayed
    int style = 0;               // Text: TextStyle index; Line/Rect: pen index; Image: image index
    QRectF rect;
    QString text;
    std::shared_ptr<const BarcodeDrawing> barcode;
};

struct PenStyle {
    double width = 0.2;
    QColor color = Qt::black;
    QColor fill;
    bool operator==(const PenStyle &o) const { return width == o.width && color == o.color && fill == o.fill; }
};

struct Page {
    QSizeF size;                 // mm
    std::vector<DrawOp> ops;
};

class Document
{
public:
    QString name;
    std::vector<Page> pages;
    std::vector<TextStyle> textStyles;
    std::vector<PenStyle> penStyles;
    std::vector<QImage> images;
    bool complete = false;       // false while a preview is still laying pages out

    int pageCount() const { return int(pages.size()); }
    // Draws page `index` with `pxPerMm` device pixels per millimetre at the painter's origin.
    void paintPage(QPainter &p, int index, double pxPerMm) const;

    // Character that stands for the total number of pages until the document is complete.
    static QChar pagesMark() { return QChar(0xE000); }
    int textStyle(const TextStyle &s);
    int penStyle(const PenStyle &s);
};

} // namespace report
