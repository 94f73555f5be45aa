/*
 * Tests layout parsing, the expression language, the paging engine and the output routines, using
 * in-memory datasets and one real database. Most tests write a JSON layout body, prefix it with
 * the version header, parse it under a report name, bind it to QDatos and run the engine. They
 * then inspect either the text draw operations of the resulting Document or the ReportError
 * message, which must name the report, object or band at fault. Output tests write into a per-test
 * temporary directory and read the files back with command-line tools. The limits fixture creates
 * a database file in SetUp and clears Engine's global read watcher factory in TearDown.
 */
#include "platform/db/Connection.h"
#include "platform/db/MemDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportOutput.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report;
using qvtest::TempDirTest;

namespace {

// Runs a program and returns its standard output decoded as UTF-8. If the program has not finished
// within 60 seconds it returns the marker <timeout>, so a hung tool fails the caller's assertion
// instead of blocking it. Standard error is never read.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Layout::parse rejects text without this version header, so every JSON body here goes through
// this function.
QByteArray layoutText(const QByteArray &json) { return "QVREPORT 1\n" + json; }

// Makes a JSON string literal, quotes and escapes included, by serialising a one-element array
// compactly and cutting off the brackets. For example, a"b becomes "a\"b", so an expression
// holding quotes cannot break the layout's JSON.
QByteArray jsonQuote(const char *text)
{
    const QByteArray a = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Sales rows: family (group), article, amount.
std::unique_ptr<MemDataSet> salesData(int rows)
{
    // Every row has the amount 1234.5 and the same fixed date, and articles are numbered from
    // ART0000 with four zero-padded digits.
    auto ds = std::make_unique<MemDataSet>();
    ds->addFieldDef(QStringLiteral("FAMILIA"), FieldType::String, 20);
    ds->addFieldDef(QStringLiteral("ARTICULO"), FieldType::String, 20);
    ds->addFieldDef(QStringLiteral("IMPORTE"), FieldType::Float);
    ds->addFieldDef(QStringLiteral("FECHA"), FieldType::Date);
    ds->createDataSet();
    // The first (rows+1)/2 rows are CALZADO and the rest TEXTIL, so an odd count gives CALZADO the
    // extra row: 100 rows split 50/50, 3 rows split 2/1, and 6 rows split 3/3.
    for (int i = 0; i < rows; ++i)
        ds->appendRecord({i < (rows + 1) / 2 ? QStringLiteral("CALZADO") : QStringLiteral("TEXTIL"),
                          QStringLiteral("ART%1").arg(i, 4, 10, QLatin1Char('0')), 1234.5,
                          QDate(2026, 3, 5)});
    // The cursor starts on the first record. Several tests also check that the engine leaves it
    // where it was.
    ds->first();
    return ds;
}

// Listing with a title, a page header, a FAMILIA group header kept together with what follows, a
// detail line with a formatted amount, a group footer with the family sum, a summary with the
// grand sum and count, and a page footer numbering pages. Some tests edit it by exact text
// replacement, so the spellings "keepTogether": true and SUM(IMPORTE)) must stay as they are.
const QByteArray kListing = R"J({
 "name": "Ventas",
 "page": {"kind": "A4", "margins": [10, 10, 10, 10]},
 "datasets": [{"name": "QDatos"}],
 "bands": [
  {"type": "title", "height": 12, "objects": [{"type": "text", "name": "LTitulo", "text": "Ventas por familia", "w": 150, "h": 10, "size": 14}]},
  {"type": "pageHeader", "height": 8, "objects": [{"type": "text", "text": "Artículo", "w": 40, "h": 6}]},
  {"type": "groupHeader", "name": "GFamilia", "height": 8, "group": "FAMILIA", "keepTogether": true,
   "objects": [{"type": "text", "expr": "'Familia ' + FAMILIA", "w": 80, "h": 6}]},
  {"type": "detail", "dataset": "QDatos", "height": 5, "objects": [
     {"type": "text", "expr": "ARTICULO", "w": 40, "h": 5},
     {"type": "text", "expr": "IMPORTE", "format": "#,##0.00", "x": 60, "w": 30, "h": 5, "align": "right"}]},
  {"type": "groupFooter", "height": 6, "objects": [
     {"type": "text", "name": "TotalFamilia", "expr": "'Total ' + FAMILIA + ': ' + FORMAT('#,##0.00', SUM(IMPORTE))", "w": 120, "h": 6}]},
  {"type": "summary", "height": 6, "objects": [
     {"type": "text", "name": "TotalGeneral", "expr": "'Total general: ' + FORMAT('#,##0.00', SUM(IMPORTE)) + ' en ' + STR(COUNT()) + ' líneas'", "w": 150, "h": 6}]},
  {"type": "pageFooter", "height": 6, "objects": [
     {"type": "text", "expr": "'Página ' + STR(PAGE) + ' de ' + PAGES", "x": 100, "w": 60, "h": 6}]}
 ]})J";

// Collects the text of every Text draw operation, page by page in drawing order, and skips every
// other kind.
QStringList texts(const Document &doc)
{
    QStringList out;
    for (const Page &p : doc.pages)
        for (const DrawOp &op : p.ops)
            if (op.kind == DrawOp::Text)
                out << op.text;
    return out;
}

// Parses under the name Ventas, binds the given dataset as QDatos and runs. Without a json
// argument it uses the shared listing, and any ReportError reaches the caller.
std::shared_ptr<Document> runListing(DataSet &data, const QByteArray &json = kListing)
{
    Engine engine(Layout::parse(layoutText(json), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
    engine.bindDataSet(QStringLiteral("QDatos"), &data);
    return engine.run();
}

} // namespace

TEST(ReportLayoutTest, TextRoundTripKeepsEveryBandAndObject)
{
    const Layout l = Layout::parse(layoutText(kListing), QStringLiteral("Ventas"));
    const QByteArray again = l.toText();
    // toText writes the version header back.
    EXPECT_TRUE(again.startsWith("QVREPORT 1\n"));
    const Layout back = Layout::parse(again, QStringLiteral("Ventas"));
    ASSERT_EQ(back.bands.size(), l.bands.size());
    // Serialising the reparsed layout gives the same text again, so toText is stable across a
    // parse.
    EXPECT_EQ(back.toText(), again);
    EXPECT_EQ(back.bands[2].group, QStringLiteral("FAMILIA"));
    EXPECT_TRUE(back.bands[2].keepTogether);
    EXPECT_EQ(back.bands[3].objects[1].format, QStringLiteral("#,##0.00"));
}

TEST(ReportLayoutTest, BadLayoutsAreRefusedNamingTheReport)
{
    // Each entry pairs a bad input with a phrase that the message must contain next to the report
    // name. An empty blob must get the same message as the legacy blob.
    const struct {
        const char *label;
        QByteArray blob;
        const char *expected;
    } cases[] = {
        {"legacy blob", QByteArray("TPF0\x0bTQuickRep", 13), "diseño antiguo"},
        {"empty", QByteArray(), "diseño antiguo"},
        {"unknown version", "QVREPORT 7\n{}", "versión desconocida"},
        {"malformed text", "QVREPORT 1\n{\"bands\": [", "mal formado"},
        {"unknown band", layoutText(R"J({"bands":[{"type":"nada"}]})J"), "tipo de banda \"nada\""},
        {"unknown master", layoutText(R"J({"datasets":[{"name":"A","master":"B"}]})J"), "maestro \"B\""},
        {"labels without size", layoutText(R"J({"page":{"kind":"labels","columns":3}})J"), "hoja de etiquetas"},
        {"wrong type", layoutText(R"J({"bands":[{"type":"detail","height":"alto"}]})J"), "debe ser un número"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Returning at all counts as a failure. Only ReportError is caught, so any other
            // exception also fails the test.
            Layout::parse(c.blob, QStringLiteral("Etiquetas tienda"));
            ADD_FAILURE() << "accepted";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Etiquetas tienda"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

TEST(ReportExpressionTest, ValuesAndSpanishFormats)
{
    // A single record: CALZADO, ART0000, 1234.5.
    auto data = salesData(1);
    // The expected outputs follow Spanish conventions: dots for thousands, commas for decimals,
    // day/month/year dates, Spanish month names, and Sí/No for booleans. Without a format a number
    // prints in its shortest form (1234.5 * 2 prints 2469), adding a number to a date adds days, &
    // joins text with a number, and doubled single quotes stand for one quote.
    const struct {
        const char *expr;
        const char *format;
        const char *expected;
    } cases[] = {
        {"IMPORTE", "#,##0.00", "1.234,50"},
        {"IMPORTE * 2", "", "2469"},
        {"IMPORTE / 4", "0.000", "308,625"},
        {"FECHA", "", "05/03/2026"},
        {"FECHA + 30", "dd/mm/yyyy", "04/04/2026"},
        {"FECHA", "mmmm yyyy", "marzo 2026"},
        {"'Art: ' + ARTICULO", "", "Art: ART0000"},
        {"ARTICULO & 5", "", "ART00005"},
        {"IIF(IMPORTE > 1000, 'alto', 'bajo')", "", "alto"},
        {"IIF(FAMILIA = 'TEXTIL' OR IMPORTE < 0, 'x', 'y')", "", "y"},
        {"NOT (IMPORTE >= 1234.5) AND TRUE", "", "No"},
        {"COPY(ARTICULO, 2, 2) + LOWER('ABC') + UPPER(LEFT('xyz', 1)) + RIGHT('xyz', 1)", "", "RTabcXz"},
        {"LEN(TRIM('  ab  '))", "", "2"},
        {"ROUND(2.675, 2)", "0.00", "2,68"},
        {"-ABS(-3) + INT(2.9)", "", "-1"},
        {"[FAMILIA]", "", "CALZADO"},
        {"QDATOS.ARTICULO", "", "ART0000"},
        {"'It''s'", "", "It's"},
        {"NULL = NULL", "", "Sí"},
        {"EMPRESA.NOMBRE", "", "Zapatería Ane"},
        {"LETRAS(12)", "", "DOCE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        // EXPR and FMT are placeholders that are replaced with JSON-quoted strings.
        QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":5,
            "objects":[{"type":"text","name":"T","w":50,"h":5,"expr":EXPR,"format":FMT}]}]})J";
        json.replace("EXPR", jsonQuote(c.expr)).replace("FMT", jsonQuote(c.format));
        Engine engine(Layout::parse(layoutText(json), QStringLiteral("Prueba")), QStringLiteral("Prueba"));
        engine.bindDataSet(QStringLiteral("QDatos"), data.get());
        // Host values and functions belong to this engine. A dotted name such as EMPRESA.NOMBRE
        // resolves to the value set here, and LETRAS receives its arguments as a list of values.
        engine.setValue(QStringLiteral("EMPRESA.NOMBRE"), QStringLiteral("Zapatería Ane"));
        engine.registerFunction(QStringLiteral("LETRAS"), [](const QVariantList &a) {
            return QVariant(a.value(0).toInt() == 12 ? QStringLiteral("DOCE") : QStringLiteral("?"));
        });
        const auto doc = engine.run();
        // One detail row with one text object gives exactly one text.
        ASSERT_EQ(texts(*doc).size(), 1);
        EXPECT_EQ(texts(*doc).first().toStdString(), std::string(c.expected));
    }
}

TEST(ReportExpressionTest, BadExpressionsNameTheObjectBeforeAnythingIsLaidOut)
{
    auto data = salesData(3);
    // Covers syntax errors, unknown fields, an unknown function name, wrong argument counts, an
    // unclosed text, a stray character, division by zero while running, and text used in
    // arithmetic. Each must be reported with both names.
    const struct {
        const char *expr;
        const char *expected;
    } cases[] = {
        {"IMPORTE +", "expresión incompleta"},
        {"(IMPORTE", "falta \")\""},
        {"PRECIO * 2", "\"PRECIO\" no existe"},
        {"SYSTEM('rm -rf /')", "\"SYSTEM\" no existe"},
        {"IIF(1, 2)", "IIF lleva 3 argumentos"},
        {"'sin cerrar", "falta cerrar un texto"},
        {"IMPORTE # 2", "carácter \"#\""},
        {"IMPORTE / (IMPORTE - IMPORTE)", "división por cero"},
        {"ARTICULO * 2", "necesita números"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":5,
            "objects":[{"type":"text","name":"Importe2","w":50,"h":5,"expr":EXPR}]}]})J";
        json.replace("EXPR", jsonQuote(c.expr));
        Engine engine(Layout::parse(layoutText(json), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
        engine.bindDataSet(QStringLiteral("QDatos"), data.get());
        try {
            engine.run();
            ADD_FAILURE() << "ran";
        } catch (const ReportError &e) {
            const QString m = e.message();
            // The message must contain both the report name and the object name, each in double
            // quotes.
            EXPECT_TRUE(m.contains(QStringLiteral("\"Ventas\"")) && m.contains(QStringLiteral("\"Importe2\"")))
                << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.expected))) << m.toStdString();
        }
    }
}

TEST(ReportEngineTest, GroupsSumsAndPageNumbersOverManyPages)
{
    // 100 rows, 50 per family, each worth 1234.5: 50 x 1234.5 = 61.725,00 per family and
    // 123.450,00 overall.
    auto data = salesData(100);
    const auto doc = runListing(*data);
    const QStringList t = texts(*doc);
    // 100 rows of 5 mm on 277 mm less title, headers and footer: more than one page.
    ASSERT_GE(doc->pageCount(), 2);
    // There is exactly one group header per family, although the listing spans several pages.
    EXPECT_EQ(t.filter(QStringLiteral("Familia ")).size(), 2);
    EXPECT_TRUE(t.contains(QStringLiteral("Total CALZADO: 61.725,00"))) << t.filter("Total").join("|").toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Total TEXTIL: 61.725,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("Total general: 123.450,00 en 100 líneas")));
    EXPECT_EQ(t.filter(QStringLiteral("Ventas por familia")).size(), 1);           // title once
    EXPECT_EQ(t.filter(QStringLiteral("Artículo")).size(), doc->pageCount());      // header per page
    // A group header is never left alone at the foot of a page.
    for (const Page &p : doc->pages) {
        // Tracks the last text on the page other than the page footer. If that text were a group
        // header, keepTogether would have left the header alone at the foot of the page.
        QString ultimo;
        for (const DrawOp &op : p.ops)
            if (op.kind == DrawOp::Text && !op.text.startsWith(QStringLiteral("Página")))
                ultimo = op.text;
        EXPECT_FALSE(ultimo.startsWith(QStringLiteral("Familia "))) << ultimo.toStdString();
    }
    // Nothing drawn below the footer's top or past the page.
    for (const Page &p : doc->pages)
        for (const DrawOp &op : p.ops)
            EXPECT_LE(op.rect.bottom(), 297 - 10 + 1e-6);
}

TEST(ReportEngineTest, GroupHeaderStartsANewPageWhenAsked)
{
    auto data = salesData(6);
    QByteArray json = kListing;
    // With newPage instead of keepTogether, each family starts a new page: 6 rows split 3/3 give 2
    // pages, and the first family totals 3 x 1234.5 = 3.703,50.
    json.replace("\"keepTogether\": true", "\"newPage\": true");
    const auto doc = runListing(*data, json);
    ASSERT_EQ(doc->pageCount(), 2);
    auto pageTexts = [&](int i) {
        QStringList out;
        // Takes the text of every operation on page i, whatever its kind.
        for (const DrawOp &op : doc->pages[size_t(i)].ops)
            out << op.text;
        return out;
    };
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("Familia CALZADO")));
    EXPECT_TRUE(pageTexts(1).contains(QStringLiteral("Familia TEXTIL")));
    EXPECT_TRUE(pageTexts(0).contains(QStringLiteral("Total CALZADO: 3.703,50")));
}

TEST(ReportEngineTest, PrintIfChildBandsAndHostFilledObjects)
{
    auto data = salesData(4);   // rows 0,1 CALZADO; 2,3 TEXTIL
    // The detail band prints only the TEXTIL rows, 2 and 3. The child band follows each printed
    // detail, so the skipped rows get no child either.
    const QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[
      {"type":"title","height":5,"objects":[{"type":"text","name":"LParametros","text":"diseño","w":50,"h":5}]},
      {"type":"detail","dataset":"QDatos","height":5,"printIf":"FAMILIA = 'TEXTIL'",
       "objects":[{"type":"text","expr":"ARTICULO","w":50,"h":5}]},
      {"type":"child","height":4,"objects":[{"type":"text","expr":"'hija de ' + ARTICULO","w":50,"h":4}]}]})J";
    Engine engine(Layout::parse(layoutText(json), QStringLiteral("P")), QStringLiteral("P"));
    engine.bindDataSet(QStringLiteral("QDatos"), data.get());
    // The object name is given in lower case and still replaces the fixed text of LParametros, so
    // matching ignores case.
    engine.setObjectText(QStringLiteral("lparametros"), QStringLiteral("Fecha inicial: 01/01/2026"));
    const QStringList t = texts(*engine.run());
    EXPECT_EQ(t, (QStringList{QStringLiteral("Fecha inicial: 01/01/2026"), QStringLiteral("ART0002"),
                              QStringLiteral("hija de ART0002"), QStringLiteral("ART0003"),
                              QStringLiteral("hija de ART0003")}));
}

TEST(ReportEngineTest, LabelSheetFillsCellsAcrossThenDownThenNewSheet)
{
    auto data = salesData(26);
    // 3 columns x 8 rows make 24 labels per sheet, so 26 rows give 24 operations on the first
    // sheet and 2 on the second. Cells step 66+2 = 68 mm across and 34+1 = 35 mm down from the
    // margins (5,10), and each text adds its own offset of (2,2).
    const QByteArray json = R"J({"page":{"kind":"labels","width":210,"height":297,"margins":[5,10,5,10],
        "columns":3,"rows":8,"labelWidth":66,"labelHeight":34,"hGap":2,"vGap":1},
      "datasets":[{"name":"QDatos"}],
      "bands":[{"type":"detail","dataset":"QDatos","height":34,"objects":[{"type":"text","expr":"ARTICULO","x":2,"y":2,"w":60,"h":5}]}]})J";
    const auto doc = runListing(*data, json);
    ASSERT_EQ(doc->pageCount(), 2);
    ASSERT_EQ(doc->pages[0].ops.size(), 24u);
    ASSERT_EQ(doc->pages[1].ops.size(), 2u);
    // The second operation is in the second column: x = 5+68+2 = 75.
    EXPECT_EQ(doc->pages[0].ops[1].rect.topLeft(), QPointF(5 + 68 + 2, 10 + 2));   // second column
    // The fourth operation starts the second row after three columns, which shows that labels fill
    // across before they go down.
    EXPECT_EQ(doc->pages[0].ops[3].rect.topLeft(), QPointF(5 + 2, 10 + 35 + 2));    // second row
    // The second label on the second sheet is row 25.
    EXPECT_EQ(doc->pages[1].ops[1].text, QStringLiteral("ART0025"));
}

TEST(ReportEngineTest, RollPageGrowsWithItsContent)
{
    auto data = salesData(40);
    // Margins run left, top, right, bottom. A roll page is 80 mm wide and as tall as its content:
    // 3 top + 10 title + 40 x 4 detail + 6 footer + 5 bottom = 184 mm, all on a single page.
    const QByteArray json = R"J({"page":{"kind":"roll80","margins":[3,3,3,5]},"datasets":[{"name":"QDatos"}],
      "bands":[{"type":"title","height":10},{"type":"detail","dataset":"QDatos","height":4,
      "objects":[{"type":"text","expr":"ARTICULO","w":70,"h":4}]},{"type":"pageFooter","height":6}]})J";
    const auto doc = runListing(*data, json);
    ASSERT_EQ(doc->pageCount(), 1);
    EXPECT_DOUBLE_EQ(doc->pages[0].size.width(), 80);
    EXPECT_DOUBLE_EQ(doc->pages[0].size.height(), 3 + 10 + 40 * 4 + 6 + 5);
}

// Fixture that gives each test a temporary directory, reached through path() and writeFile().
class ReportOutputTest : public TempDirTest
{
};

TEST_F(ReportOutputTest, PdfHasEveryPageAndItsTexts)
{
    auto data = salesData(100);
    const auto doc = runListing(*data);
    const QString pdf = path(QStringLiteral("ventas.pdf"));
    writePdf(*doc, pdf);
    // pdfinfo prints a Pages line, and its count must match the document's page count.
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc->pageCount()))))
        << info.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Total general: 123.450,00 en 100 líneas"))) << text.toStdString();
    // The first page already carries the final page total, so PAGES is resolved before page 1 is
    // drawn.
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de %1").arg(doc->pageCount())));
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(doc->pageCount())));
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50")));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    // In the pdffonts output, Identity-H followed by yes in the embedded column means a composite
    // font is embedded.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes")))) << fonts.toStdString();   // embedded
}

// Identifiers and codes read back from the PDF letter for letter: the font's ligatures ("fi",
// "fl", "ff", "ffi", "ffl") never stand in for the letters, in data values and fixed texts alike.
TEST_F(ReportOutputTest, PdfTextsReadBackWithoutLigatures)
{
    // Data values full of fi, fl, ff, ffi and ffl sequences. A bold fixed title adds one more such
    // sequence.
    const QStringList valores{QStringLiteral("TBAI-12345678Z-131226-fiflff0Affi-B7"), QStringLiteral("REF-ffl-Of1"),
                              QStringLiteral("Oficina de Aflorar Suffix")};
    MemDataSet data;
    data.addFieldDef(QStringLiteral("ARTICULO"), FieldType::String, 60);
    data.createDataSet();
    for (const QString &v : valores)
        data.appendRecord({v});
    data.first();
    const QByteArray json = R"J({"page":{"kind":"A4","margins":[10,10,10,10]},"datasets":[{"name":"QDatos"}],
      "bands":[{"type":"title","height":8,"objects":[{"type":"text","text":"Código fijo: fl-ffi","w":150,"h":6,"bold":true}]},
      {"type":"detail","dataset":"QDatos","height":6,"objects":[{"type":"text","expr":"ARTICULO","w":150,"h":6}]}]})J";
    const auto doc = runListing(data, json);
    const QString pdf = path(QStringLiteral("ligaduras.pdf"));
    writePdf(*doc, pdf);
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &v : valores + QStringList{QStringLiteral("Código fijo: fl-ffi")})
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << "\n" << text.toStdString();
    // U+FB00 to U+FB06 are Unicode ligature characters, and none of them may appear in the
    // extracted text.
    for (char16_t l = 0xFB00; l <= 0xFB06; ++l)
        EXPECT_FALSE(text.contains(QChar(l))) << text.toStdString();
}

TEST_F(ReportOutputTest, PdfToAFolderThatCannotBeWrittenFailsAndLeavesNothing)
{
    auto data = salesData(3);
    const auto doc = runListing(*data);
    // Writing into a directory that does not exist must throw ReportError, and must not create the
    // directory or a partial file.
    EXPECT_THROW(writePdf(*doc, path(QStringLiteral("no/existe/listado.pdf"))), ReportError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/existe/listado.pdf"))));
}

TEST_F(ReportOutputTest, UniquePdfNamesNeverReuseAFile)
{
    // uniquePdfPath returns dir/name.pdf while that file is free, then adds (2) once it exists.
    // Separators in the name never take the result outside the directory.
    const QString first = uniquePdfPath(path(), QStringLiteral("Ventas 2026"));
    EXPECT_TRUE(first.endsWith(QStringLiteral("/Ventas 2026.pdf")));
    writeFile(QStringLiteral("Ventas 2026.pdf"), "x");
    EXPECT_TRUE(uniquePdfPath(path(), QStringLiteral("Ventas 2026")).endsWith(QStringLiteral("/Ventas 2026 (2).pdf")));
    EXPECT_TRUE(uniquePdfPath(path(), QStringLiteral("../../etc/x")).startsWith(path() + QLatin1Char('/')));
}

TEST_F(ReportOutputTest, PrintingHonoursCopiesAndRefusesAMissingPrinter)
{
    auto data = salesData(3);
    const auto doc = runListing(*data);
    QPrinter pdfPrinter(QPrinter::HighResolution);
    pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter.setOutputFileName(path(QStringLiteral("copias.pdf")));
    // Three copies of a three-row listing give three PDF pages, so each copy repeats the whole
    // document.
    printDocument(*doc, pdfPrinter, 3);
    const QString info = runTool(QStringLiteral("pdfinfo"), {path(QStringLiteral("copias.pdf"))});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();

    try {
        // An unknown printer name must be refused with a message that contains the name.
        printOnPrinter(*doc, QStringLiteral("Impresora que no existe"), 1);
        ADD_FAILURE() << "printed";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Impresora que no existe"))) << e.message().toStdString();
    }
}

TEST_F(ReportOutputTest, Ean13AndQrAreReadBackFromTheRenderedPage)
{
    auto data = std::make_unique<MemDataSet>();
    data->addFieldDef(QStringLiteral("CBARRAS"), FieldType::String, 20);
    data->addFieldDef(QStringLiteral("URL"), FieldType::String, 200);
    data->createDataSet();
    // The EAN value has twelve digits. zbarimg reads back thirteen, so the engine appends the
    // check digit, here 5.
    data->appendRecord({QStringLiteral("841234567890"),
                        QStringLiteral("https://batuz.eus/QRTBAI/?id=TBAI-00000006Y-251019-btFpwP8dcLGAF-237&s=T&nf=27174&i=4.70&cr=007")});
    data->first();
    const QByteArray json = R"J({"page":{"kind":"custom","width":100,"height":120,"margins":[5,5,5,5]},
      "datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":110,"objects":[
        {"type":"barcode","barcode":"ean13","name":"CB","expr":"CBARRAS","x":5,"y":2,"w":60,"h":30},
        {"type":"barcode","barcode":"qr","name":"QR","expr":"URL","x":5,"y":45,"w":50,"h":50}]}]})J";
    const auto doc = runListing(*data, json);
    const QString png = path(QStringLiteral("codigos.png"));
    // Rasterises page 0 at a resolution of 300 so that zbarimg can decode both symbols from the
    // PNG.
    ASSERT_TRUE(renderPage(*doc, 0, 300).save(png));
    const QString out = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    EXPECT_TRUE(out.contains(QStringLiteral("EAN-13:8412345678905"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("QR-Code:https://batuz.eus/QRTBAI/?id=TBAI-00000006Y-251019-btFpwP8dcLGAF-237&s=T&nf=27174&i=4.70&cr=007")))
        << out.toStdString();
}

TEST(ReportBarcodeTest, InvalidContentIsRefusedWithTheObjectName)
{
    // EAN-13 refuses 11 digits, 13 digits with a wrong check digit (8412345678905 is the valid
    // form, so ...00 fails) and letters. Code 39 and Code 128 refuse characters they cannot
    // encode.
    const struct {
        const char *kind;
        const char *value;
        const char *expected;
    } cases[] = {
        {"ean13", "84123456789", "no es un EAN-13"},
        {"ean13", "8412345678900", "dígito de control"},
        {"ean13", "84123456789A", "no es un EAN-13"},
        {"code39", "abc~", "no se puede codificar"},
        {"code128", "Zapato €", "Code 128 no admite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        auto data = std::make_unique<MemDataSet>();
        data->addFieldDef(QStringLiteral("V"), FieldType::String, 40);
        data->createDataSet();
        data->appendRecord({QString::fromUtf8(c.value)});
        data->first();
        QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":30,
            "objects":[{"type":"barcode","name":"CodigoEtiqueta","barcode":"KIND","expr":"V","w":50,"h":20}]}]})J";
        json.replace("KIND", c.kind);
        try {
            runListing(*data, json);
            ADD_FAILURE() << "encoded";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"CodigoEtiqueta\""))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

TEST_F(ReportOutputTest, UnreadableImageIsNamed)
{
    // The file has a .png name but holds text, so loading the image fails, and the message must
    // name both the object and the file.
    writeFile(QStringLiteral("logo.png"), "no es una imagen");
    auto data = salesData(1);
    QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"title","height":20,
        "objects":[{"type":"image","name":"Logo","text":"FILE","w":30,"h":20}]}]})J";
    json.replace("FILE", path(QStringLiteral("logo.png")).toUtf8());
    try {
        runListing(*data, json);
        ADD_FAILURE() << "ran";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Logo\""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("logo.png"))) << e.message().toStdString();
    }
}

TEST(ReportEngineTest, UnboundDatasetIsReported)
{
    // No dataset is bound, so run must fail and name QDatos.
    Engine engine(Layout::parse(layoutText(kListing), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
    try {
        engine.run();
        ADD_FAILURE() << "ran";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"QDatos\""))) << e.message().toStdString();
    }
}

TEST(ReportEngineTest, HostDatasetKeepsItsCursorAndControlsWhateverHappens)
{
    auto data = salesData(10);
    // The cursor sits on record 4 before each run.
    data->setRecNo(4);
    runListing(*data);
    EXPECT_EQ(data->recNo(), 4);
    EXPECT_FALSE(data->controlsDisabled());
    QByteArray roto = kListing;
    // Dividing the sums by zero makes the group footer and summary throw partway through the run.
    roto.replace("SUM(IMPORTE))", "SUM(IMPORTE) / 0)");
    EXPECT_THROW(runListing(*data, roto), ReportError);
    // The cursor and the enabled controls are restored after a failed run just as after a
    // successful one.
    EXPECT_EQ(data->recNo(), 4);
    EXPECT_FALSE(data->controlsDisabled());
}

// Layouts are imported from other shops: an expression may be hostile. Deep nesting, long chains
// and huge ROUND digits are refused with the object named, never left to crash or to run away.
TEST(ReportExpressionTest, HostileExpressionsAreBoundedAndNamed)
{
    // The bounds checked are overall length, nesting depth (parentheses, NOT, unary minus and
    // function calls all add a level), the length of an operator chain, ROUND digits as an integer
    // from 0 to 15, SUM only over numbers, and no SUM inside another SUM, even through another
    // function.
    auto data = salesData(3);
    const struct {
        const char *label;
        QString expr;
        const char *expected;
    } cases[] = {
        {"100,000 parentheses", QString(100000, QLatin1Char('(')) + "1" + QString(100000, QLatin1Char(')')), "demasiado larga"},
        {"deep parentheses within the length", QString(5000, QLatin1Char('(')) + "1" + QString(5000, QLatin1Char(')')), "niveles"},
        {"NOT after NOT", QStringLiteral("NOT ").repeated(3000) + "TRUE", "niveles"},
        {"unary minus after unary minus", QStringLiteral("-").repeated(5000) + "1", "niveles"},
        {"UPPER inside UPPER", QStringLiteral("UPPER(").repeated(2000) + "'a'" + QString(2000, QLatin1Char(')')), "niveles"},
        {"a long chain of +", QStringLiteral("1") + QStringLiteral("+1").repeated(5000), "encadena demasiadas"},
        {"a million +", QStringLiteral("1") + QStringLiteral("+1").repeated(1000000), "demasiado larga"},
        {"ROUND to a billion digits", QStringLiteral("ROUND(IMPORTE, 1000000000)"), "ROUND admite de 0 a 15"},
        {"ROUND to negative digits", QStringLiteral("ROUND(IMPORTE, -3)"), "ROUND admite de 0 a 15"},
        {"ROUND to a fraction of a digit", QStringLiteral("ROUND(IMPORTE, 2.5)"), "ROUND admite de 0 a 15"},
        {"SUM over a text column", QStringLiteral("SUM(ARTICULO)"), "SUM(ARTICULO)"},
        {"SUM of a division by zero", QStringLiteral("SUM(IMPORTE / 0)"), "división por cero"},
        {"SUM inside SUM", QStringLiteral("SUM(SUM(IMPORTE))"), "un SUM no puede ir dentro de otro SUM"},
        {"SUM inside a function inside SUM", QStringLiteral("SUM(IIF(IMPORTE > 0, SUM(IMPORTE), 0))"), "un SUM no puede ir dentro de otro SUM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The summed object sits in the summary, where rows are added outside any evaluation.
        QByteArray json = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":5},
            {"type":"summary","height":5,"objects":[{"type":"text","name":"Hostil","w":50,"h":5,"expr":EXPR}]}]})J";
        // The same quoting as jsonQuote, taken from a QString because some of these expressions
        // are built at run time.
        json.replace("EXPR", QJsonDocument(QJsonArray{c.expr}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        Engine engine(Layout::parse(layoutText(json), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
        engine.bindDataSet(QStringLiteral("QDatos"), data.get());
        try {
            engine.run();
            ADD_FAILURE() << "ran";
        } catch (const ReportError &e) {
            const QString m = e.message();
            EXPECT_TRUE(m.contains(QStringLiteral("\"Hostil\""))) << m.left(300).toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.expected))) << m.right(200).toStdString();
        }
    }
    // Within the bounds the same forms still work.
    QByteArray ok = R"J({"datasets":[{"name":"QDatos"}],"bands":[{"type":"detail","dataset":"QDatos","height":5,
        "objects":[{"type":"text","w":50,"h":5,"expr":"ROUND(IMPORTE, 15) + ((((-(-1))))) + IIF(NOT NOT TRUE, 1, 0)"}]}]})J";
    Engine engine(Layout::parse(layoutText(ok), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
    engine.bindDataSet(QStringLiteral("QDatos"), data.get());
    std::shared_ptr<Document> doc;
    ASSERT_NO_THROW(doc = engine.run());
    // ROUND(1234.5, 15) + 1 + 1 = 1236.5, which prints with a decimal comma when no format is
    // given.
    EXPECT_EQ(texts(*doc).first(), QStringLiteral("1236,5"));
}

TEST(ReportLayoutTest, GeometryOffThePaperIsRefusedOnLoad)
{
    // Parse alone must refuse these layouts, with no engine involved. Margins must be non-negative
    // numbers and leave room on the page (150+150 exceeds A4's 210 mm). Objects must lie on the
    // paper, line widths must be in range, label grids must fit the sheet (3 x 100 mm exceeds
    // 210), and each object must fit inside its label.
    const struct {
        const char *label;
        const char *json;
        const char *expected;
    } cases[] = {
        {"huge margin", R"J({"page":{"margins":[1e308,10,10,10]}})J", "márgenes"},
        {"negative margin", R"J({"page":{"margins":[-5,10,10,10]}})J", "márgenes"},
        {"margins wider than the page", R"J({"page":{"margins":[150,10,150,10]}})J", "no dejan sitio"},
        {"margins as text", R"J({"page":{"margins":["a",10,10,10]}})J", "números"},
        {"object far right", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"text","name":"Lejos","x":1e308,"w":5,"h":5}]}]})J", "\"Lejos\""},
        {"negative object", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"text","name":"Neg","x":-10,"w":5,"h":5}]}]})J", "\"Neg\""},
        {"object wider than the page", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"rect","name":"Ancho","w":500,"h":5}]}]})J", "\"Ancho\""},
        {"object below the page", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"text","name":"Bajo","y":400,"w":5,"h":5}]}]})J", "\"Bajo\""},
        {"object at 1e308 down", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"text","name":"Hondo","y":1e308,"w":5,"h":5}]}]})J", "\"Hondo\""},
        {"huge line width", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"line","name":"Grueso","w":5,"lineWidth":1e308}]}]})J", "grosor"},
        {"negative line width", R"J({"bands":[{"type":"title","height":5,"objects":[{"type":"line","name":"Fino","w":5,"lineWidth":-1}]}]})J", "grosor"},
        {"labels wider than the sheet", R"J({"page":{"kind":"labels","width":210,"height":297,"columns":3,"rows":8,"labelWidth":100,"labelHeight":30}})J", "no caben"},
        {"huge label", R"J({"page":{"kind":"labels","width":210,"height":297,"columns":1,"rows":1,"labelWidth":1e308,"labelHeight":30}})J", "no caben"},
        {"negative gap", R"J({"page":{"kind":"labels","width":210,"height":297,"columns":2,"rows":1,"labelWidth":50,"labelHeight":30,"hGap":-40}})J", "no caben"},
        {"object wider than its label", R"J({"page":{"kind":"labels","width":210,"height":297,"columns":3,"rows":8,"labelWidth":60,"labelHeight":30},"bands":[{"type":"master","height":30,"objects":[{"type":"text","name":"Etq","w":80,"h":5}]}]})J", "\"Etq\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Layout::parse(layoutText(c.json), QStringLiteral("Etiquetas"));
            ADD_FAILURE() << "accepted";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Etiquetas\""))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

// Each case has a band that cannot fit on an empty A4 page with 277 mm usable. 10 + 290 and 10 +
// 280 both exceed 277 under the 10 mm header, and a 400 mm page header exceeds it on its own.
TEST(ReportEngineTest, BandThatCannotFitAnEmptyPageIsALayoutError)
{
    auto data = salesData(3);
    const struct {
        const char *label;
        const char *bands;
        const char *band;
    } cases[] = {
        {"child of the page header taller than the page",
         R"J({"type":"pageHeader","name":"Cab","height":10},{"type":"child","name":"Hija","height":290},
             {"type":"detail","dataset":"QDatos","height":5})J", "\"Hija\""},
        {"data band taller than the page under its header",
         R"J({"type":"pageHeader","name":"Cab","height":10},{"type":"detail","name":"Alta","dataset":"QDatos","height":280})J", "\"Alta\""},
        {"page header taller than the page", R"J({"type":"pageHeader","name":"Enorme","height":400},{"type":"detail","dataset":"QDatos","height":5})J", "\"Enorme\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray json = QByteArray(R"J({"page":{"kind":"A4","margins":[10,10,10,10]},"datasets":[{"name":"QDatos"}],"bands":[)J")
                                + c.bands + "]}";
        Engine engine(Layout::parse(layoutText(json), QStringLiteral("Ventas")), QStringLiteral("Ventas"));
        engine.bindDataSet(QStringLiteral("QDatos"), data.get());
        try {
            engine.run();
            ADD_FAILURE() << "ran";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.band))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("no cabe"))) << e.message().toStdString();
        }
    }
}

namespace {

// A layout whose query joins the catalogue with itself three times: millions of rows that no report
// prints, or one count the server works on for long before giving it.
const char *const kCruce = "A.RDB$FIELD_NAME AS NOMBRE FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C";
const char *const kCuenta = "COUNT(*) AS NOMBRE FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";

// Builds the Cruce layout: one dataset QCruce whose SQL is SELECT followed by the given fragment,
// and a detail band that prints NOMBRE.
QByteArray consultaSinFin(const char *select)
{
    return QByteArray(R"J({
 "name": "Cruce",
 "page": {"kind": "A4", "margins": [10, 10, 10, 10]},
 "datasets": [{"name": "QCruce", "sql": "SELECT )J")
        + select + R"J("}],
 "bands": [{"type": "detail", "dataset": "QCruce", "height": 5, "objects": [{"type": "text", "expr": "NOMBRE", "w": 60, "h": 5}]}]
})J";
}

class ReportLimitsTest : public TempDirTest
{
protected:
    // Creates a fresh database file in the temporary directory for each test and connects to it.
    void SetUp() override
    {
        const QString file = path(QStringLiteral("cruce.fdb"));
        Connection::createDatabase(file, QStringLiteral("SYSDBA"), QString(), 8192, false);
        db = std::make_unique<Connection>(file, QStringLiteral("SYSDBA"), QString());
        db->connect();
    }
    // The read watcher factory is global to Engine, so it is cleared after each test so that it
    // cannot affect later runs.
    void TearDown() override { Engine::setReadWatcherFactory(nullptr); }
    // Runs the Cruce layout on the test connection under the given limits. It returns the error
    // message, or an empty string if the run completes.
    QString mensaje(const char *select, const Engine::Limits &limites)
    {
        Engine engine(Layout::parse(layoutText(consultaSinFin(select)), QStringLiteral("Cruce")), QStringLiteral("Cruce"));
        engine.setConnection(db.get());
        engine.setLimits(limites);
        try {
            engine.run();
        } catch (const ReportError &e) {
            return e.message();
        }
        return QString();
    }
    std::unique_ptr<Connection> db;
};

// Read watcher that counts its calls and asks to stop once 1500 rows have been read. keepGoing
// receives the dataset name and the number of rows read so far.
class Corta : public Engine::ReadWatcher
{
public:
    explicit Corta(int *vistas) : m_vistas(vistas) {}
    bool keepGoing(const QString &dataset, qint64 rows) override
    {
        EXPECT_EQ(dataset, QStringLiteral("QCruce"));
        ++*m_vistas;
        return rows < 1500;
    }

private:
    int *m_vistas;
};

} // namespace

// A query with no end stops at the bound that it passes first, which its message names; the user's
// cancel stops it between batches; the connection is usable afterwards.
TEST_F(ReportLimitsTest, AnEndlessQueryStopsAtItsBoundOrTheUsersCancel)
{
    // With a 2000-row bound the row count is passed first, and the message names that bound.
    EXPECT_TRUE(mensaje(kCruce, {2000, 600}).contains(QStringLiteral("pasa de 2000 filas")));
    // The server counts every combination before giving its one row: the time bound stops it there.
    EXPECT_TRUE(mensaje(kCuenta, {0, 2}).contains(QStringLiteral("pasa de 2 segundos")));
    int vistas = 0;
    // The factory receives the report name and returns the watcher for that run.
    Engine::setReadWatcherFactory([&](const QString &informe) {
        EXPECT_EQ(informe, QStringLiteral("Cruce"));
        return std::make_unique<Corta>(&vistas);
    });
    // With no row bound, only the watcher can stop the cross join, and the message reports a user
    // cancel.
    EXPECT_TRUE(mensaje(kCruce, {0, 600}).contains(QStringLiteral("cancelado por el usuario")));
    // More than one call shows the watcher is consulted repeatedly while rows are read.
    EXPECT_GT(vistas, 1);
    // After the cancelled read, the same connection still answers a simple query.
    EXPECT_EQ(db->selectValue(QStringLiteral("SELECT 1 FROM RDB$DATABASE")).toInt(), 1);
}
