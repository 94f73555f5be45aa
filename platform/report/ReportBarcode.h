#pragma once

#include "platform/report/ReportLayout.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

class QPainter;

namespace report {

// A bar code or QR code as vectors in its own units; drawn scaled into the object's rectangle.
struct BarcodeDrawing {
    QSizeF size;
    QVector<QRectF> bars;
    struct Caption {
        QPointF pos;        // baseline point; halign says which end
        double fontSize = 0;
        int halign = 0;     // 0 centre, 1 left, 2 right
        QString text;
    };
    QVector<Caption> captions;

    void paint(QPainter &p, const QRectF &target) const;
};

// Encodes `data`; on invalid content returns nothing and the reason in `error` (Spanish).
// EAN-13 takes 12 digits (the check digit is added) or 13 with a right check digit.
std::optional<BarcodeDrawing> encodeBarcode(BarcodeKind kind, const QString &data, QString *error);

} // namespace report
