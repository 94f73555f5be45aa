// Size column names and captions, the internal bar code, and new EAN-13 codes.
#include "TemplateDb.h"
#include "core/TIdioma.h"
#include "core/UtilIdentificadores.h"
#include "data/DbContext.h"
#include "data/TTallas.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Tests the size helpers of TTallas. Static helpers name the eleven size columns and caption them
// from a range description, and they decode an internal bar code into article, size and colour.
// Against a fiscal-year database seeded by TallasDb, member calls look up an article's range and
// size captions, build the legend of a scanned code and generate unused EAN-13 codes. The fixture
// installs its DbContext as the global context in SetUp and clears it in TearDown. One test swaps
// that global to show the lookups fail when no open context is set.
TEST(NombreCampoTalla, Cases)
{
    // Size n maps to the letter at position n counted from A, so 1 gives TA and 3 gives TC. The
    // flag appends R, naming the recommended twin column, so 11 with true gives TKR.
    EXPECT_EQ(TTallas::NombreCampoTalla(1, false), QStringLiteral("TA"));
    EXPECT_EQ(TTallas::NombreCampoTalla(3, false), QStringLiteral("TC"));
    EXPECT_EQ(TTallas::NombreCampoTalla(11, true), QStringLiteral("TKR"));
}

TEST(NombresTallas, SplitsAtBlanksKeepingThemAndFillsWithDashes)
{
    // The double blank yields no empty caption: each name keeps the one blank that ended it, and
    // the third entry is plain L.
    const QStringList n = TTallas::NombresTallas(QStringLiteral("S M  L"));
    ASSERT_EQ(n.size(), 11);
    EXPECT_EQ(n[0], QStringLiteral("S "));
    EXPECT_EQ(n[1], QStringLiteral("M "));
    EXPECT_EQ(n[2], QStringLiteral("L"));
    // Positions past the given names are filled with two dashes up to the fixed count of eleven.
    for (int i = 3; i < 11; ++i)
        EXPECT_EQ(n[i], QStringLiteral("--"));
    // An empty description gives eleven dashes, not an empty list.
    EXPECT_EQ(TTallas::NombresTallas(QString()), QStringList(11, QStringLiteral("--")));
}

TEST(NombraTallaColumnasGrid, TitlesOnlyTheColumnsOfTheChosenSet)
{
    // Each size gets both a plain and an R column, so the test can show that captioning one set
    // leaves the other alone.
    MemDataSet d;
    d.addFieldDef(QStringLiteral("C_ARTICULO"), FieldType::String, 20);
    for (int n = 1; n <= 11; ++n) {
        d.addFieldDef(TTallas::NombreCampoTalla(n, false), FieldType::Float);
        d.addFieldDef(TTallas::NombreCampoTalla(n, true), FieldType::Float);
    }
    d.createDataSet();
    // The columns' own captions as the program shows them: its rules for them are in place from
    // its first translated text on, whichever test of this program came first.
    TIdioma::instancia();
    DataSetModel m;
    m.setDataSet(&d);
    const auto titulo = [&](const QString &campo) { return m.headerData(m.columnOf(campo), Qt::Horizontal).toString(); };
    // Captured before any captioning, so the later check compares against whatever the model
    // already showed rather than a guessed default.
    const QString recibidaA = titulo(QStringLiteral("TAR"));
    // false picks the plain columns: TA to TC take the three names and TD to TK take the dash
    // filler.
    TTallas::NombraTallaColumnasGrid(m, QStringLiteral("S M L"), false);
    EXPECT_EQ(titulo(QStringLiteral("TA")), QStringLiteral("S "));
    EXPECT_EQ(titulo(QStringLiteral("TC")), QStringLiteral("L"));
    EXPECT_EQ(titulo(QStringLiteral("TK")), QStringLiteral("--"));
    EXPECT_EQ(titulo(QStringLiteral("TAR")), recibidaA);
    // A second call for the R set captions TBR from "36 37", while TA keeps the caption from the
    // first call.
    TTallas::NombraTallaColumnasGrid(m, QStringLiteral("36 37"), true);
    EXPECT_EQ(titulo(QStringLiteral("TBR")), QStringLiteral("37"));
    EXPECT_EQ(titulo(QStringLiteral("TA")), QStringLiteral("S "));
}

// One decoding case: the input code, the expected article text ("-1" when refused), and the
// expected size and colour, where -5 means the output was left untouched.
struct CasoCodigo {
    const char *codigo;
    const char *articulo;
    int talla;
    int color;
};

// Lets gtest name a failing case by its code instead of dumping the struct's bytes.
void PrintTo(const CasoCodigo &c, std::ostream *os)
{
    *os << c.codigo;
}

class ExtraerInfoCBarras : public ::testing::TestWithParam<CasoCodigo>
{
};

TEST_P(ExtraerInfoCBarras, Decodes)
{
    const CasoCodigo &c = GetParam();
    // Outputs start at values no case expects as a result, so each case can tell written from
    // untouched. tallaje stays 77 in every case.
    int tallaje = 77, talla = -5, color = -5;
    EXPECT_EQ(TTallas::ExtraerInfoCBarras(QString::fromUtf8(c.codigo), tallaje, talla, color), QString::fromUtf8(c.articulo));
    EXPECT_EQ(talla, c.talla);
    EXPECT_EQ(color, c.color);
    EXPECT_EQ(tallaje, 77);
}

// A code reads as article digits, an upper-case X or P, a size letter and an optional colour
// number. XB5 gives size 2 and colour 5, PC gives colour 0, and lower-case k counts as 11. Z gives
// size 0. A missing article or size letter, or a colour that is not a number, returns -1.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExtraerInfoCBarras,
    ::testing::Values(CasoCodigo{"1234XB5", "1234", 2, 5}, CasoCodigo{"1234PC", "1234", 3, 0},
                      CasoCodigo{"1234xk12", "-1", -5, -5},   // the separator is an upper-case X or P
                      CasoCodigo{"1234Xk12", "1234", 11, 12}, CasoCodigo{"X12", "-1", -5, -5},
                      CasoCodigo{"1234XZ7", "1234", 0, 7}, CasoCodigo{"1234X", "-1", -5, -5},
                      CasoCodigo{"1234XA7B", "-1", 1, -5},   // a colour that is no number: size already set
                      CasoCodigo{"", "-1", -5, -5}));

// Seeds range F1 (captions S, M, L, and XXL at K), colour 905, article F1CAM with range F1 and
// internal code 8801, and F1SIN with no range at 8802.
class TallasDb : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        // An ASSERT inside the base SetUp only returns from that method, so this wrapper is what
        // stops this SetUp as well.
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        ctx = std::make_unique<DbContext>(db);
        DbContext::SetGlobal(ctx.get());
        // DA to DC and DK hold per-size captions and DD to DJ stay empty, which the line-caption
        // case for TE relies on.
        db.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DK) VALUES ('F1', 'S M L', 'S', 'M', 'L', 'XXL')"));
        db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (905, 'GRANATE')"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, CODIGOINTERNO, CODIGOBARRAS) "
                                     "VALUES ('F1CAM', 'CAMISA', 'F1', 8801, NULL)"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, CODIGOINTERNO) "
                                     "VALUES ('F1SIN', 'SIN TALLA', NULL, 8802)"));
    }
    void TearDown() override
    {
        // The global is cleared before the owned context is reset, so it never points at a
        // destroyed object, and both go before the base fixture tears down the database.
        DbContext::SetGlobal(nullptr);
        ctx.reset();
        FiscalDbTest::TearDown();
    }

    std::unique_ptr<DbContext> ctx;
    TTallas tallas;
};

TEST_F(TallasDb, RangeAndSizeCaptionsOfAnArticle)
{
    // An unknown article gives an empty range description rather than an error.
    EXPECT_EQ(tallas.NombreTallas(QStringLiteral("F1CAM")), QStringLiteral("S M L"));
    EXPECT_EQ(tallas.NombreTallas(QStringLiteral("NOEXISTE")), QString());
    // The caption comes from the range's D column for the size letter, so TC reads DC. An article
    // with no range gives empty, but an unknown article throws.
    EXPECT_EQ(tallas.DescripcionTalla(QStringLiteral("F1CAM"), QStringLiteral("TC")), QStringLiteral("L"));
    EXPECT_EQ(tallas.DescripcionTalla(QStringLiteral("F1SIN"), QStringLiteral("TC")), QString());
    try {
        tallas.DescripcionTalla(QStringLiteral("NOEXISTE"), QStringLiteral("TA"));
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se encuentra el articulo (descripción talla)"));
    }
    // A field name whose letter is not a size letter throws as well.
    EXPECT_THROW(tallas.DescripcionTalla(QStringLiteral("F1CAM"), QStringLiteral("T;")), DataSetError);
}

TEST_F(TallasDb, GridColumnsFollowTheArticleOfTheCurrentRow)
{
    MemDataSet linea;
    linea.addFieldDef(QStringLiteral("C_ARTICULO"), FieldType::String, 20);
    for (int n = 1; n <= 11; ++n)
        linea.addFieldDef(TTallas::NombreCampoTalla(n, false), FieldType::Float);
    linea.createDataSet();
    // The only row, and so the current one, names F1CAM, whose range drives the captions.
    linea.appendRecord({QStringLiteral("F1CAM")});
    DBGrid grid;
    grid.setDataSet(&linea);
    // vertallas captions the grid from the current row's article: TB becomes "M " from "S M L",
    // and TD gets the dash filler.
    tallas.vertallas(grid);
    DataSetModel &m = *grid.dataModel();
    EXPECT_EQ(m.headerData(m.columnOf(QStringLiteral("TB")), Qt::Horizontal).toString(), QStringLiteral("M "));
    EXPECT_EQ(m.headerData(m.columnOf(QStringLiteral("TD")), Qt::Horizontal).toString(), QStringLiteral("--"));
}

TEST_F(TallasDb, CaptionOfTheSizeSoldOnALine)
{
    MemDataSet linea;
    linea.addFieldDef(QStringLiteral("C_ARTICULO"), FieldType::String, 20);
    for (int n = 1; n <= 11; ++n)
        linea.addFieldDef(TTallas::NombreCampoTalla(n, false), FieldType::Float);
    linea.createDataSet();
    struct {
        const char *campo;
        const char *esperado;
    } casos[] = {{"TB", "M"}, {"TK", "XXL"}, {"TE", ""}};
    for (const auto &c : casos) {
        // Emptied each round so the line under test is the only record and the current one.
        linea.emptyDataSet();
        linea.append();
        linea[QStringLiteral("C_ARTICULO")].setAsString(QStringLiteral("F1CAM"));
        for (int n = 1; n <= 11; ++n)
            linea[TTallas::NombreCampoTalla(n, false)].setValue(0.0);
        linea[QString::fromUtf8(c.campo)].setValue(2.0);
        linea.post();
        EXPECT_EQ(tallas.DescripcionTallaLineaVenta(linea), QString::fromUtf8(c.esperado)) << c.campo;
    }
}

TEST_F(TallasDb, LegendOfAnInternalBarCode)
{
    // A legend is the article code and description, then the colour when known, then "Talla:" and
    // the caption when the article has a range. A failed lookup leaves the caller's string as it
    // was.
    struct {
        const char *codigo;
        bool encontrado;
        const char *leyenda;
    } casos[] = {
        {"8801XB905", true, "F1CAM CAMISA GRANATE Talla:M"},
        {"8801PA", true, "F1CAM CAMISA Talla:S"},
        {"8801XA999", true, "F1CAM CAMISA Talla:S"},   // unknown colour: no colour text
        {"8802XC", true, "F1SIN SIN TALLA"},           // no size range: no size text
        {"9999XA", false, "sin tocar"},
        {"ABCXA", false, "sin tocar"},
        // A manufacturer's code: from the articles' bar-code list, then the article's own.
        {"8412345000010", true, "F1CAM CAMISA GRANATE Talla:M"},
        {"8412345000027", false, "sin tocar"},   // annulled
        {"8400000000017", true, "F1SIN SIN TALLA"},
        {"8499999999999", false, "sin tocar"},
    };
    // Two list entries for F1CAM: an active one with size B and colour 905, and an annulled one
    // with size A that must not be found.
    db.executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, "
                                 "ANULADO) VALUES ('8412345000010', 'F1CAM', 'B', 905, 'M', 0)"));
    db.executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, "
                                 "ANULADO) VALUES ('8412345000027', 'F1CAM', 'A', 905, 'S', 1)"));
    // Gives the article without a range its own EAN, so the fallback from the list to the
    // article's code is exercised.
    db.executeSql(QStringLiteral("UPDATE TARTICULO SET CODIGOBARRAS = '8400000000017' WHERE CODIGO = 'F1SIN'"));
    for (const auto &c : casos) {
        QString leyenda = QStringLiteral("sin tocar");
        // The digits before the separator are looked up as an internal code: 8801 finds F1CAM,
        // while 9999 matches no article and ABC is not a number.
        EXPECT_EQ(tallas.EncuentraCbarras(QString::fromUtf8(c.codigo), leyenda), c.encontrado) << c.codigo;
        EXPECT_EQ(leyenda, QString::fromUtf8(c.leyenda)) << c.codigo;
    }
    QString leyenda;
    try {
        // Size Z passes the decoder with size 0, but here it is refused with a message naming the
        // valid letters A to K.
        tallas.EncuentraCbarras(QStringLiteral("8801XZ1"), leyenda);
        ADD_FAILURE();
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("de la A a la K"))) << e.message().toStdString();
    }
}

TEST_F(TallasDb, WithNoFiscalYearOpenTheBarCodeCheckSaysSo)
{
    const QString esperado = QStringLiteral("No hay ninguna empresa abierta");
    QString leyenda;
    Connection sinAbrir;
    DbContext cerrado(sinAbrir);
    // A null global and a context over a connection that was never opened must both raise the same
    // no-open-company error.
    for (DbContext *c : {static_cast<DbContext *>(nullptr), &cerrado}) {
        DbContext::SetGlobal(c);
        try {
            tallas.EncuentraCbarras(QStringLiteral("8801XB905"), leyenda);
            ADD_FAILURE();
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().startsWith(esperado)) << e.message().toStdString();
        }
    }
    // Restores the fixture's context so TearDown clears the real one.
    DbContext::SetGlobal(ctx.get());
}

TEST_F(TallasDb, NewBarCodeIsAValidUnusedEan13)
{
    // A fresh code has 13 digits, starts with 4 and carries a valid EAN-13 check digit.
    const QString primero = tallas.nuevoCodigoBarras();
    ASSERT_EQ(primero.size(), 13);
    EXPECT_TRUE(primero.startsWith(QLatin1Char('4')));
    EXPECT_TRUE(EsEANValido(primero));

    // The next value is already an article's code: it is skipped.
    const QString siguiente = QStringLiteral("4") + primero.mid(1, 11);
    // The 11 digits after the leading 4 plus one. For example, a body of 00000000042 gives n = 43,
    // which is padded back to 11 digits, prefixed with 4 and completed with its check digit.
    const qint64 n = siguiente.mid(1).toLongLong() + 1;
    const QString usado12 = QStringLiteral("4") + QStringLiteral("%1").arg(n, 11, 10, QLatin1Char('0'));
    const QString usado = usado12 + DigitoControlEAN13(usado12);
    // Making that next code an article's bar code forces the generator to step past it.
    db.executeSql(QStringLiteral("UPDATE TARTICULO SET CODIGOBARRAS = ? WHERE CODIGO = 'F1CAM'"), {usado});
    const QString segundo = tallas.nuevoCodigoBarras();
    EXPECT_NE(segundo, usado);
    EXPECT_TRUE(EsEANValido(segundo));
    // The step goes exactly one further, so the second code's body is n + 1.
    EXPECT_EQ(segundo.mid(1, 11).toLongLong(), n + 1);
}

} // namespace
