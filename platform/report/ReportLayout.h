#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// The layout of one report, as stored in REPORTS.REPORTDATA: the first line is the magic
// "QVREPORT <version>", the rest a JSON document (UTF-8). Lengths are millimetres from the
// top-left corner of the printable area (page) or of the band (objects).
namespace report {

enum class PageKind { A4, A5, Custom, Roll80, Labels };

struct PageSetup {
    PageKind kind = PageKind::A4;
    bool landscape = false;
    double width = 210, height = 297;             // Custom only; derived for the other kinds
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // Labels: a sheet of columns x rows cells of labelWidth x labelHeight, gaps between them.
    int columns = 1, rows = 1;
    double labelWidth = 0, labelHeight = 0, hGap = 0, vGap = 0;

    double pageWidth() const;
    double pageHeight() const;                    // Roll80: 0, the page grows with its content
};

struct DataSetDef {
    QString name;
    QString sql;        // empty: the host binds a dataset of this name
    QString master;     // dataset whose current row feeds this one's :params of the same names
};

enum class ObjectKind { Text, Line, Rect, Image, Barcode };
// Auto: EAN-13 for 12 or 13 digits, Code 128 otherwise (shop labels carry both kinds of code).
enum class BarcodeKind { Ean13, Code128, Code39, Qr, Auto };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;                // the host fills named text objects ("LParametros")
    QRectF rect;                 // mm within the band
    QString text;                // literal text (Text) or image file (Image)
    QString expr;                // Text, Image (blob field), Barcode: the value
    QString format;              // display mask for numbers and dates
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    bool bold = false, italic = false, wrap = false, frame = false;
    int align = 0;               // 0 left, 1 centre, 2 right
    double lineWidth = 0.2;      // mm
    QColor color = Qt::black;
    QColor fill;                 // invalid: no fill
    BarcodeKind barcode = BarcodeKind::Ean13;
};

enum class BandKind { Title, PageHeader, PageFooter, Summary, GroupHeader, GroupFooter,
                      Master, Detail, SubDetail, Child };

struct Band {
    BandKind kind = BandKind::Detail;
    QString name;
    QString dataset;             // data bands; groups: the dataset the group breaks on
    double height = 5;
    QString group;               // GroupHeader: expression whose change starts a new group;
                                 // GroupFooter: name of its header (empty: the innermost header
                                 // still without a footer)
    bool keepTogether = false;   // GroupHeader: moved to a new page when its first row won't fit
    bool newPage = false;        // GroupHeader: every group but the first starts a new page
    QString printIf;             // empty: always
    QList<ReportObject> objects;
};

struct Layout {
    QString name;
    PageSetup page;
    QList<DataSetDef> datasets;
    QList<Band> bands;

    static constexpr int CurrentVersion = 1;
    static QByteArray magic() { return QByteArrayLiteral("QVREPORT"); }

    // True when `blob` holds a layout of ours (of any version); false for legacy blobs.
    static bool isOurs(const QByteArray &blob);
    // Parses a layout; throws ReportError naming `reportName` on an unknown version or bad text.
    static Layout parse(const QByteArray &blob, const QString &reportName);
    QByteArray toText() const;

    const DataSetDef *dataset(const QString &name) const;
};

QString bandKindName(BandKind k);
QString objectKindName(ObjectKind k);
QString barcodeKindName(BarcodeKind k);

} // namespace report
