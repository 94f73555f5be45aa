#include "platform/report/ScreenListing.h"

#include "platform/db/DataSet.h"
#include "platform/report/ShippedReports.h"

namespace report {

Layout screenListing(const QString &title, const QList<ListColumn> &columns)
{
    Layout l = Layout::parse(ShippedReports::layout(QStringLiteral("listado_pantalla.qvr")), title);
    l.name = title;
    const double width = l.page.pageWidth() - l.page.marginLeft - l.page.marginRight;
    double total = 0;
    for (const ListColumn &c : columns)
        total += qMax(1.0, c.weight);
    for (Band &b : l.bands) {
        if (b.kind == BandKind::Title)
            for (ReportObject &o : b.objects)
                if (o.name == QLatin1String("LEtiquetaInforme"))
                    o.text = title;
        if (b.kind != BandKind::PageHeader && b.kind != BandKind::Detail)
            continue;
        double x = 0;
        for (const ListColumn &c : columns) {
            const double w = width * qMax(1.0, c.weight) / qMax(1.0, total);
            ReportObject o;
            o.kind = ObjectKind::Text;
            o.rect = QRectF(x, 0, w - 1, b.kind == BandKind::PageHeader ? 6 : 5);
            o.align = c.alignRight ? 2 : 0;
            if (b.kind == BandKind::PageHeader) {
                o.name = QStringLiteral("Titulo") + c.field;
                o.text = c.caption;
                o.bold = true;
            } else {
                o.name = c.field;
                o.expr = QLatin1Char('[') + c.field + QLatin1Char(']');
                o.format = c.format;
            }
            b.objects.append(o);
            x += w;
        }
    }
    return l;
}

QList<ListColumn> columnsOf(const DataSet &ds)
{
    QList<ListColumn> out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field *f = ds.field(i);
        if (!f->visible() || f->dataType() == FieldType::Blob || f->fieldName().contains(QLatin1Char(']')))
            continue;
        ListColumn c;
        c.field = f->fieldName();
        c.caption = f->displayLabel();
        const FieldType t = f->dataType();
        c.alignRight = t == FieldType::Float || t == FieldType::Numeric || t == FieldType::Integer
                       || t == FieldType::SmallInt || t == FieldType::LargeInt;
        c.format = f->displayFormat();
        c.weight = f->displayWidth() > 0 ? f->displayWidth() : 10;
        out.append(c);
    }
    return out;
}

} // namespace report
