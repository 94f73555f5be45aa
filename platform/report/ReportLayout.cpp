/*
 * Reads and writes a report layout stored as one blob: a first line of magic, a space and a
 * version number, then a JSON document describing the page, the datasets and the bands with their
 * objects. parse checks that header, bounds the JSON text by size, object count and nesting before
 * QJsonDocument parses it, then fills a Layout field by field through Reader, throwing ReportError
 * at the first bad value so no partial Layout is ever returned. toText writes the same shape back
 * with the same header, leaving out object values that equal their defaults. The name tables map
 * each enum to its spelling both ways, and the geometry checks rest on PageSetup::pageWidth and
 * pageHeight.
 */
#include "platform/report/ReportLayout.h"
#include "platform/text/Textos.h"

#include "platform/report/ReportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

namespace {

// Linear scan of the table; a value with no entry yields an empty QString rather than a failure.
template <typename E, size_t N>
QString nameOf(const std::pair<E, const char *> (&table)[N], E value)
{
    for (const auto &p : table)
        if (p.first == value)
            return QString::fromLatin1(p.second);
    return {};
}

// Matches case-insensitively, so "A4", "a4" and "PAGEHEADER" are all accepted; on no match `out`
// is left untouched and the caller must fail.
template <typename E, size_t N>
bool valueOf(const std::pair<E, const char *> (&table)[N], const QString &name, E &out)
{
    for (const auto &p : table)
        if (name.compare(QLatin1String(p.second), Qt::CaseInsensitive) == 0) {
            out = p.first;
            return true;
        }
    return false;
}

// Each spelling here is what toText writes and, in any case, what parse accepts; spellings must
// stay unique because the first match wins.
const std::pair<PageKind, const char *> kPageKinds[] = {
    {PageKind::A4, "A4"}, {PageKind::A5, "A5"}, {PageKind::Custom, "custom"},
    {PageKind::Roll80, "roll80"}, {PageKind::Labels, "labels"}};
const std::pair<BandKind, const char *> kBandKinds[] = {
    {BandKind::Title, "title"}, {BandKind::PageHeader, "pageHeader"},
    {BandKind::PageFooter, "pageFooter"}, {BandKind::Summary, "summary"},
    {BandKind::GroupHeader, "groupHeader"}, {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Master, "master"}, {BandKind::Detail, "detail"}, {BandKind::SubDetail, "subDetail"},
    {BandKind::Child, "child"}};
const std::pair<ObjectKind, const char *> kObjectKinds[] = {
    {ObjectKind::Text, "text"}, {ObjectKind::Line, "line"}, {ObjectKind::Rect, "rect"},
    {ObjectKind::Image, "image"}, {ObjectKind::Barcode, "barcode"}};
const std::pair<BarcodeKind, const char *> kBarcodeKinds[] = {
    {BarcodeKind::Ean13, "ean13"}, {BarcodeKind::Code128, "code128"},
    {BarcodeKind::Code39, "code39"}, {BarcodeKind::Qr, "qr"}, {BarcodeKind::Auto, "auto"}};

// Layouts drawn in the designer round to tenths of a millimetre.
constexpr double kTolerance = 0.5;

// Holds the report name for every error message; each getter returns its default for a missing or
// null key and fails on a value of the wrong JSON type without converting it, so "12" given as a
// string for a number is refused.
struct Reader {
    QString report;
    // Marked noreturn so the getters can use the value right after a failing branch.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(Textos::texto("RSE_INF_DISENO_NO_VALIDO", {report, what}));
    }
    // JSON has one number type, so integers arrive here as doubles too.
    double num(const QJsonObject &o, const char *key, double def, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isDouble())
            fail(Textos::texto("RSE_DISENO_DEBE_NUMERO", {where, QLatin1String(key)}));
        return v.toDouble();
    }
    // Note the argument order: `where` comes before the default, so a call with three arguments
    // gives the place for messages and an empty default.
    QString str(const QJsonObject &o, const char *key, const QString &where, const QString &def = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isString())
            fail(Textos::texto("RSE_DISENO_DEBE_TEXTO", {where, QLatin1String(key)}));
        return v.toString();
    }
    // A missing flag reads as false, which is why toText writes flags only when they are true.
    bool flag(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return false;
        if (!v.isBool())
            fail(Textos::texto("RSE_DISENO_DEBE_LOGICO", {where, QLatin1String(key)}));
        return v.toBool();
    }
    // An absent or empty string gives `def`; otherwise QColor::fromString must accept it (for
    // example "#ff0000" or "red"), or the layout is refused.
    QColor color(const QJsonObject &o, const char *key, const QString &where, QColor def) const
    {
        const QString s = str(o, key, where);
        if (s.isEmpty())
            return def;
        QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(Textos::texto("RSE_DISENO_COLOR", {where, s}));
        return c;
    }
};

// What a layout may hold: the largest shipped layout is some ten kilobytes of about seventy
// objects, three deep. The parsed document costs far more than its text (a node per value), so the
// text is measured before it is parsed, and a layout beyond these is refused, never half kept.
constexpr qsizetype kMaxLayoutBytes = 8 * 1024 * 1024;
// Counts only '{' outside strings, so arrays and values do not count toward this limit.
constexpr int kMaxLayoutObjects = 5000;   // JSON objects: page, datasets, bands and their objects
constexpr int kMaxLayoutDepth = 32;

// One pass over the raw bytes, tracking whether it is inside a JSON string so braces in text do
// not count; a backslash skips the next byte so that \" does not end the string. Depth rises with
// both { and [. Worked example: {"bands":[{"objects":[{}]}]} counts 3 objects at a greatest depth
// of 5. Syntax is not judged here and is left to the parser.
void checkBounds(const QByteArray &json, const Reader &r)
{
    if (json.size() > kMaxLayoutBytes)
        r.fail(Textos::texto("RSE_DISENO_GRANDE", {QString::number(kMaxLayoutBytes / (1024 * 1024))}));
    int objects = 0, depth = 0;
    bool inString = false;
    for (qsizetype i = 0, n = json.size(); i < n; ++i) {
        const char c = json.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        // No break: an object also adds a level of depth.
        case '{':
            if (++objects > kMaxLayoutObjects)
                r.fail(Textos::texto("RSE_DISENO_DEMASIADOS_OBJETOS", {QString::number(kMaxLayoutObjects)}));
            [[fallthrough]];
        case '[':
            if (++depth > kMaxLayoutDepth)
                r.fail(Textos::texto("RSE_DISENO_PROFUNDO", {QString::number(kMaxLayoutDepth)}));
            break;
        case '}':
        case ']': --depth; break;
        default: break;
        }
    }
}

// Type and geometry are always written; the other keys appear only when they differ from the
// defaults parse applies (black colour, no fill, size 9, line width 0.2), so a layout read back
// gets the same values.
QJsonObject objectToJson(const ReportObject &ob)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), objectKindName(ob.kind));
    if (!ob.name.isEmpty())
        o.insert(QStringLiteral("name"), ob.name);
    o.insert(QStringLiteral("x"), ob.rect.x());
    o.insert(QStringLiteral("y"), ob.rect.y());
    o.insert(QStringLiteral("w"), ob.rect.width());
    o.insert(QStringLiteral("h"), ob.rect.height());
    if (!ob.text.isEmpty())
        o.insert(QStringLiteral("text"), ob.text);
    if (!ob.expr.isEmpty())
        o.insert(QStringLiteral("expr"), ob.expr);
    if (!ob.format.isEmpty())
        o.insert(QStringLiteral("format"), ob.format);
    if (ob.kind == ObjectKind::Text) {
        if (ob.fontFamily != QLatin1String("DejaVu Sans"))
            o.insert(QStringLiteral("font"), ob.fontFamily);
        if (ob.fontSize != 9)
            o.insert(QStringLiteral("size"), ob.fontSize);
        if (ob.bold)
            o.insert(QStringLiteral("bold"), true);
        if (ob.italic)
            o.insert(QStringLiteral("italic"), true);
        if (ob.wrap)
            o.insert(QStringLiteral("wrap"), true);
        if (ob.frame)
            o.insert(QStringLiteral("frame"), true);
        // Only 1 is written as "center"; any other nonzero value is written as "right".
        if (ob.align)
            o.insert(QStringLiteral("align"), ob.align == 1 ? QStringLiteral("center") : QStringLiteral("right"));
    }
    // Exact comparison works because parse's own default of 0.2 produces the same double.
    if ((ob.kind == ObjectKind::Line || ob.kind == ObjectKind::Rect) && ob.lineWidth != 0.2)
        o.insert(QStringLiteral("lineWidth"), ob.lineWidth);
    if (ob.color != QColor(Qt::black))
        o.insert(QStringLiteral("color"), ob.color.name());
    if (ob.fill.isValid())
        o.insert(QStringLiteral("fill"), ob.fill.name());
    // Other object kinds omit the key, and parse then supplies "ean13".
    if (ob.kind == ObjectKind::Barcode)
        o.insert(QStringLiteral("barcode"), barcodeKindName(ob.barcode));
    return o;
}

} // namespace

QString bandKindName(BandKind k) { return nameOf(kBandKinds, k); }
QString objectKindName(ObjectKind k) { return nameOf(kObjectKinds, k); }
QString barcodeKindName(BarcodeKind k) { return nameOf(kBarcodeKinds, k); }

// Sizes are in millimetres; landscape swaps the A4 and A5 sides. The trailing return covers a kind
// outside the switch.
double PageSetup::pageWidth() const
{
    switch (kind) {
    case PageKind::A4: return landscape ? 297 : 210;
    case PageKind::A5: return landscape ? 210 : 148;
    case PageKind::Roll80: return 80;
    case PageKind::Custom:
    case PageKind::Labels: return width;
    }
    return width;
}

// Roll80 has no fixed height and returns 0; parse treats a height of 0 as unbounded, skipping the
// top plus bottom margin check and letting objects reach down to 5000.
double PageSetup::pageHeight() const
{
    switch (kind) {
    case PageKind::A4: return landscape ? 210 : 297;
    case PageKind::A5: return landscape ? 148 : 210;
    case PageKind::Roll80: return 0;
    case PageKind::Custom:
    case PageKind::Labels: return height;
    }
    return height;
}

// The magic must be followed by a space, so a blob that only starts with the magic bytes is not
// taken as a layout.
bool Layout::isOurs(const QByteArray &blob)
{
    return blob.startsWith(magic() + ' ');
}

// Matches case-insensitively and returns the first hit as a pointer into `datasets`, or nullptr
// when none matches.
const DataSetDef *Layout::dataset(const QString &name) const
{
    for (const DataSetDef &d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// The order matters: header, then version, then the bounds check before parsing, then page,
// datasets and bands, because the later checks use the page size and the dataset list.
Layout Layout::parse(const QByteArray &blob, const QString &reportName)
{
    Reader r{reportName};
    if (!isOurs(blob))
        throw ReportError(Textos::texto("RSE_INF_DISENO_ANTIGUO", {reportName}));
    // Without a newline the whole blob is the header and the JSON part is empty, which then fails
    // the object check below.
    const int eol = blob.indexOf('\n');
    const QByteArray head = blob.left(eol < 0 ? blob.size() : eol).trimmed();
    bool ok = false;
    // The version is the text after the magic and its space, for example "2" in "<magic> 2"; it
    // must lie between 1 and CurrentVersion.
    const int version = head.mid(magic().size() + 1).trimmed().toInt(&ok);
    if (!ok || version < 1 || version > CurrentVersion)
        throw ReportError(Textos::texto("RSE_INF_DISENO_VERSION", {reportName, QString::fromUtf8(head.mid(magic().size() + 1))}));
    // fromRawData makes no copy; it points into `blob`, which outlives the parse.
    const QByteArray json = eol < 0 ? QByteArray() : QByteArray::fromRawData(blob.constData() + eol + 1, blob.size() - eol - 1);
    checkBounds(json, r);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        r.fail(Textos::texto("RSE_DISENO_MAL_FORMADO", {err.errorString(), QString::number(err.offset)}));
    const QJsonObject root = doc.object();

    Layout l;
    // A missing name falls back to the report's name; "informe" is only the place used in
    // messages.
    l.name = r.str(root, "name", QStringLiteral("informe"), reportName);
    // A missing page becomes an empty object, so every page value takes its default and the kind
    // is A4.
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    const QString where = QStringLiteral("página");
    const QString kind = r.str(page, "kind", where, QStringLiteral("A4"));
    if (!valueOf(kPageKinds, kind, l.page.kind))
        r.fail(Textos::texto("RSE_DISENO_TIPO_PAGINA", {kind}));
    // Unlike kinds, the orientation is compared case-sensitively; anything but "landscape" means
    // portrait.
    l.page.landscape = r.str(page, "orientation", where) == QLatin1String("landscape");
    // These defaults are used only by Custom and Labels pages; other kinds ignore them in
    // pageWidth and pageHeight.
    l.page.width = r.num(page, "width", 210, where);
    l.page.height = r.num(page, "height", 297, where);
    // An absent or empty array keeps the PageSetup defaults; otherwise it must hold exactly four
    // numbers, in the order left, top, right, bottom.
    const QJsonArray m = page.value(QStringLiteral("margins")).toArray();
    if (!m.isEmpty()) {
        if (m.size() != 4)
            r.fail(Textos::texto("RSE_DISENO_MARGENES_CUATRO"));
        for (const QJsonValue &x : m)
            if (!x.isDouble())
                r.fail(Textos::texto("RSE_DISENO_MARGENES_NUMEROS"));
        l.page.marginLeft = m[0].toDouble();
        l.page.marginTop = m[1].toDouble();
        l.page.marginRight = m[2].toDouble();
        l.page.marginBottom = m[3].toDouble();
    }
    if (l.page.kind == PageKind::Labels) {
        // Fractions are truncated, so 2.7 columns become 2.
        l.page.columns = int(r.num(page, "columns", 1, where));
        l.page.rows = int(r.num(page, "rows", 1, where));
        l.page.labelWidth = r.num(page, "labelWidth", 0, where);
        l.page.labelHeight = r.num(page, "labelHeight", 0, where);
        l.page.hGap = r.num(page, "hGap", 0, where);
        l.page.vGap = r.num(page, "vGap", 0, where);
        if (l.page.columns < 1 || l.page.rows < 1 || l.page.columns > 50 || l.page.rows > 100
            || l.page.labelWidth <= 0 || l.page.labelHeight <= 0)
            r.fail(Textos::texto("RSE_DISENO_ETIQUETAS_DATOS"));
    }
    // The width must lie in (0, 2000] and the height in [0, 5000].
    if (l.page.pageWidth() <= 0 || l.page.pageWidth() > 2000 || l.page.pageHeight() < 0
        || l.page.pageHeight() > 5000)
        r.fail(Textos::texto("RSE_DISENO_TAMANO_PAGINA"));
    // What the layout places must lie on the paper (a sheet's labels may reach into its bottom
    // and right margins, as label sheets are cut): a layout is shared between shops, and a
    // margin or position of 1e308 or below zero would print nothing sensible (or nothing at all).
    const double pw = l.page.pageWidth(), ph = l.page.pageHeight();
    const double margins[] = {l.page.marginLeft, l.page.marginTop, l.page.marginRight, l.page.marginBottom};
    // Written negated so that a value that is not a number fails as well.
    for (double mg : margins)
        if (!(mg >= 0 && mg <= 1000))
            r.fail(Textos::texto("RSE_DISENO_MARGENES_RANGO"));
    // The top and bottom margins are checked only when the page has a height.
    if (l.page.marginLeft + l.page.marginRight >= pw || (ph > 0 && l.page.marginTop + l.page.marginBottom >= ph))
        r.fail(Textos::texto("RSE_DISENO_MARGENES_SITIO"));
    const double printW = pw - l.page.marginLeft - l.page.marginRight;
    double cellW = printW;
    if (l.page.kind == PageKind::Labels) {
        // Labels must fit from the left and top margins, so they may run into the right and bottom
        // margins. Worked example: an A4 page with a left margin of 5, 3 columns of 64 and a gap
        // of 2.5 needs 5 + 192 + 5 = 202, within 210 + 0.5.
        if (!(l.page.hGap >= 0 && l.page.vGap >= 0)
            || l.page.marginLeft + l.page.columns * l.page.labelWidth + (l.page.columns - 1) * l.page.hGap > pw + kTolerance
            || l.page.marginTop + l.page.rows * l.page.labelHeight + (l.page.rows - 1) * l.page.vGap > ph + kTolerance)
            r.fail(Textos::texto("RSE_DISENO_ETIQUETAS_NO_CABEN"));
        // On a label sheet an object's width is checked against one label instead of the printable
        // width.
        cellW = l.page.labelWidth;
    }

    for (const QJsonValue &v : root.value(QStringLiteral("datasets")).toArray()) {
        // An entry that is not an object reads as an empty object and then fails for lacking a
        // name.
        const QJsonObject o = v.toObject();
        DataSetDef d;
        d.name = r.str(o, "name", QStringLiteral("conjunto de datos"));
        if (d.name.isEmpty())
            r.fail(Textos::texto("RSE_DISENO_CONJUNTO_SIN_NOMBRE"));
        d.sql = r.str(o, "sql", d.name);
        d.master = r.str(o, "master", d.name);
        l.datasets.append(d);
    }
    // Masters are checked only after every dataset is read, so a master may be listed after the
    // dataset that names it.
    for (const DataSetDef &d : l.datasets)
        if (!d.master.isEmpty() && !l.dataset(d.master))
            r.fail(Textos::texto("RSE_DISENO_MAESTRO_NO_EXISTE", {d.master, d.name}));

    // Counts from 1 and serves both the messages and default names.
    int bandNo = 0;
    for (const QJsonValue &v : root.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject o = v.toObject();
        Band b;
        ++bandNo;
        const QString bk = r.str(o, "type", QStringLiteral("banda %1").arg(bandNo));
        if (!valueOf(kBandKinds, bk, b.kind))
            r.fail(Textos::texto("RSE_DISENO_TIPO_BANDA", {bk}));
        // A band without a name gets its type and number, for example "detail3" for a third band
        // of type detail.
        b.name = r.str(o, "name", bk, QStringLiteral("%1%2").arg(bk).arg(bandNo));
        const QString bw = QStringLiteral("banda \"%1\"").arg(b.name);
        b.dataset = r.str(o, "dataset", bw);
        b.height = r.num(o, "height", 5, bw);
        if (b.height < 0 || b.height > 5000)
            r.fail(Textos::texto("RSE_DISENO_ALTURA", {bw}));
        b.group = r.str(o, "group", bw);
        b.keepTogether = r.flag(o, "keepTogether", bw);
        b.newPage = r.flag(o, "newPage", bw);
        b.printIf = r.str(o, "printIf", bw);
        // The dataset named by a band must be declared, compared case-insensitively.
        if (!b.dataset.isEmpty() && !l.dataset(b.dataset))
            r.fail(Textos::texto("RSE_DISENO_BANDA_SIN_CONJUNTO", {bw, b.dataset}));
        // Only a group header needs a group expression; group footers and other bands may leave it
        // empty.
        if (b.kind == BandKind::GroupHeader && b.group.isEmpty())
            r.fail(Textos::texto("RSE_DISENO_GRUPO_SIN_EXPRESION", {bw}));
        int objNo = 0;
        for (const QJsonValue &ov : o.value(QStringLiteral("objects")).toArray()) {
            const QJsonObject oo = ov.toObject();
            ReportObject ob;
            ++objNo;
            // A missing type reads as an empty string, which matches no kind and fails.
            const QString ok = r.str(oo, "type", bw);
            if (!valueOf(kObjectKinds, ok, ob.kind))
                r.fail(Textos::texto("RSE_DISENO_TIPO_OBJETO", {bw, ok}));
            // The default name joins the band name and the object's number, for example
            // "detail3.2".
            ob.name = r.str(oo, "name", bw, QStringLiteral("%1.%2").arg(b.name).arg(objNo));
            const QString w = QStringLiteral("objeto \"%1\"").arg(ob.name);
            ob.rect = QRectF(r.num(oo, "x", 0, w), r.num(oo, "y", 0, w), r.num(oo, "w", 0, w), r.num(oo, "h", 0, w));
            // Positions must be nonnegative and the object must end within the cell width and the
            // page height, or 5000 for a roll, each with 0.5 of slack. Worked example: with a
            // printable width of 190, x 150 plus w 40.4 gives 190.4 and passes, while w 41 gives
            // 191 and fails. The band's own height is not checked here.
            if (!(ob.rect.x() >= 0 && ob.rect.y() >= 0 && ob.rect.width() >= 0 && ob.rect.height() >= 0)
                || ob.rect.x() + ob.rect.width() > cellW + kTolerance
                || ob.rect.y() + ob.rect.height() > (ph > 0 ? ph : 5000) + kTolerance)
                r.fail(Textos::texto("RSE_DISENO_FUERA_PAGINA", {w, QString::number(cellW), QString::number(ph > 0 ? ph : 5000)}));
            ob.text = r.str(oo, "text", w);
            ob.expr = r.str(oo, "expr", w);
            ob.format = r.str(oo, "format", w);
            // The default here is the font that ReportObject already holds.
            ob.fontFamily = r.str(oo, "font", w, ob.fontFamily);
            ob.fontSize = r.num(oo, "size", 9, w);
            if (ob.fontSize <= 0 || ob.fontSize > 200)
                r.fail(Textos::texto("RSE_DISENO_LETRA", {w}));
            ob.bold = r.flag(oo, "bold", w);
            ob.italic = r.flag(oo, "italic", w);
            ob.wrap = r.flag(oo, "wrap", w);
            ob.frame = r.flag(oo, "frame", w);
            const QString al = r.str(oo, "align", w);
            // Any other spelling, including an empty one, gives 0.
            ob.align = al == QLatin1String("center") ? 1 : al == QLatin1String("right") ? 2 : 0;
            ob.lineWidth = r.num(oo, "lineWidth", 0.2, w);
            if (!(ob.lineWidth >= 0 && ob.lineWidth <= 10))
                r.fail(Textos::texto("RSE_DISENO_GROSOR", {w}));
            ob.color = r.color(oo, "color", w, Qt::black);
            ob.fill = r.color(oo, "fill", w, QColor());
            // Read for every object kind, so an unknown barcode name fails even on a text object.
            const QString bc = r.str(oo, "barcode", w, QStringLiteral("ean13"));
            if (!valueOf(kBarcodeKinds, bc, ob.barcode))
                r.fail(Textos::texto("RSE_DISENO_TIPO_CODIGO", {w, bc}));
            b.objects.append(ob);
        }
        // A band is added only after all its objects pass; any failure throws out of parse.
        l.bands.append(b);
    }
    return l;
}

// Writes the page width and height only for Custom and Labels pages, and margins always, so parse
// reads back the same page.
QByteArray Layout::toText() const
{
    QJsonObject root;
    root.insert(QStringLiteral("name"), name);
    QJsonObject page;
    page.insert(QStringLiteral("kind"), nameOf(kPageKinds, this->page.kind));
    if (this->page.landscape)
        page.insert(QStringLiteral("orientation"), QStringLiteral("landscape"));
    if (this->page.kind == PageKind::Custom || this->page.kind == PageKind::Labels) {
        page.insert(QStringLiteral("width"), this->page.width);
        page.insert(QStringLiteral("height"), this->page.height);
    }
    page.insert(QStringLiteral("margins"), QJsonArray{this->page.marginLeft, this->page.marginTop,
                                                      this->page.marginRight, this->page.marginBottom});
    if (this->page.kind == PageKind::Labels) {
        page.insert(QStringLiteral("columns"), this->page.columns);
        page.insert(QStringLiteral("rows"), this->page.rows);
        page.insert(QStringLiteral("labelWidth"), this->page.labelWidth);
        page.insert(QStringLiteral("labelHeight"), this->page.labelHeight);
        page.insert(QStringLiteral("hGap"), this->page.hGap);
        page.insert(QStringLiteral("vGap"), this->page.vGap);
    }
    root.insert(QStringLiteral("page"), page);
    QJsonArray ds;
    for (const DataSetDef &d : datasets) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), d.name);
        if (!d.sql.isEmpty())
            o.insert(QStringLiteral("sql"), d.sql);
        if (!d.master.isEmpty())
            o.insert(QStringLiteral("master"), d.master);
        ds.append(o);
    }
    root.insert(QStringLiteral("datasets"), ds);
    QJsonArray bs;
    for (const Band &b : bands) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), bandKindName(b.kind));
        o.insert(QStringLiteral("name"), b.name);
        if (!b.dataset.isEmpty())
            o.insert(QStringLiteral("dataset"), b.dataset);
        o.insert(QStringLiteral("height"), b.height);
        if (!b.group.isEmpty())
            o.insert(QStringLiteral("group"), b.group);
        if (b.keepTogether)
            o.insert(QStringLiteral("keepTogether"), true);
        if (b.newPage)
            o.insert(QStringLiteral("newPage"), true);
        if (!b.printIf.isEmpty())
            o.insert(QStringLiteral("printIf"), b.printIf);
        QJsonArray obs;
        for (const ReportObject &ob : b.objects)
            obs.append(objectToJson(ob));
        o.insert(QStringLiteral("objects"), obs);
        bs.append(o);
    }
    root.insert(QStringLiteral("bands"), bs);
    // The header line matches what parse expects: the magic, a space, the current version and a
    // newline before the JSON.
    return magic() + ' ' + QByteArray::number(CurrentVersion) + '\n'
           + QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace report
