/*
 * Builds a listing Layout from a list of columns. It parses the shipped "listado_pantalla.qvr"
 * layout, keeps as many columns as fit the printable width at a readable size, and adds one text
 * object per kept column to each PageHeader band (bold caption) and each Detail band (the field's
 * value). The Title band's object named "LEtiquetaInforme" receives the title, plus the host's
 * note when columns were left out. columnsOf turns dataset fields into the ListColumn values this
 * takes.
 */
#include "platform/report/ScreenListing.h"

#include "platform/db/DataSet.h"
#include "platform/report/ShippedReports.h"

namespace report {

namespace {

// Millimetres a column needs to be read: its characters (between a short code and a long name)
// at the detail's 9-point type, plus the gap to the next column.
double anchoLegible(const ListColumn &c)
{
    // The weight is clamped to 4–30 characters, so a column needs 8.3 to 52.5 mm; weight 10 gives
    // 10 × 1.7 + 1.5 = 18.5 mm.
    constexpr double kMmPorCaracter = 1.7;
    return qBound(4.0, c.weight, 30.0) * kMmPorCaracter + 1.5;
}

} // namespace

Layout screenListing(const QString &title, const QList<ListColumn> &todas,
                     const std::function<QString(int leftOut, int total)> &titleNote)
{
    // `title` is the report name parse uses in its errors.
    Layout l = Layout::parse(ShippedReports::layout(QStringLiteral("listado_pantalla.qvr")), title);
    l.name = title;
    const double width = l.page.pageWidth() - l.page.marginLeft - l.page.marginRight;
    // The columns that fit, in their order; at least the first one.
    QList<ListColumn> columns;
    double usado = 0;
    for (const ListColumn &c : todas) {
        // The first column is always kept, even when wider than the page. The loop stops at the
        // first column that does not fit, so narrower columns after it are left out too.
        if (!columns.isEmpty() && usado + anchoLegible(c) > width)
            break;
        usado += anchoLegible(c);
        columns.append(c);
    }
    // With 20 columns of which 12 fit, fuera is 8 and titleNote receives (8, 20).
    const int fuera = int(todas.size() - columns.size());
    QString titulo = title;
    if (fuera > 0 && titleNote)
        titulo += QLatin1Char(' ') + titleNote(fuera, int(todas.size()));
    double total = 0;
    for (const ListColumn &c : columns)
        total += anchoLegible(c);
    for (Band &b : l.bands) {
        if (b.kind == BandKind::Title)
            for (ReportObject &o : b.objects)
                if (o.name == QLatin1String("LEtiquetaInforme"))
                    o.text = titulo;
        if (b.kind != BandKind::PageHeader && b.kind != BandKind::Detail)
            continue;
        double x = 0;
        for (const ListColumn &c : columns) {
            // What is left of the page is shared in proportion to each column's need.
            const double w = width * anchoLegible(c) / qMax(1.0, total);
            ReportObject o;
            o.kind = ObjectKind::Text;
            // Each object is 1 mm narrower than its share, leaving a gap before the next column;
            // header cells are 6 mm tall, detail cells 5 mm.
            o.rect = QRectF(x, 0, w - 1, b.kind == BandKind::PageHeader ? 6 : 5);
            o.align = c.alignRight ? 2 : 0;
            if (b.kind == BandKind::PageHeader) {
                o.name = QStringLiteral("Titulo") + c.field;
                o.text = c.caption;
                o.bold = true;
            } else {
                o.name = c.field;
                // The value expression is the field name in brackets, which is why columnsOf drops
                // names containing ']'.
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
    QList<const Field *> campos;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i)->visible())
            campos.append(ds.field(i));
    return columnsOf(campos);
}

QList<ListColumn> columnsOf(const QList<const Field *> &fields)
{
    QList<ListColumn> out;
    for (const Field *f : fields) {
        // Null fields and blob fields get no column.
        if (!f || f->dataType() == FieldType::Blob || f->fieldName().contains(QLatin1Char(']')))
            continue;
        ListColumn c;
        c.field = f->fieldName();
        c.caption = f->displayLabel();
        const FieldType t = f->dataType();
        c.alignRight = t == FieldType::Float || t == FieldType::Numeric || t == FieldType::Integer
                       || t == FieldType::SmallInt || t == FieldType::LargeInt;
        c.format = f->displayFormat();
        // A display width of zero or less gives weight 10.
        c.weight = f->displayWidth() > 0 ? f->displayWidth() : 10;
        out.append(c);
    }
    return out;
}

} // namespace report
