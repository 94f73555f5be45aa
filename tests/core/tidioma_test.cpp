/*
 * Checks TIdioma, which turns Spanish captions and message keys into the workstation's language:
 * label lookups with their punctuation, case and accelerator rules, the keyed message tables and
 * the printf-like Formatea behind TraduceFormat, accent folding, packet files in a folder that
 * replace a built-in table, and the passes that rewrite a window's components, a grid's headers
 * and a dataset's field labels. Tests build their own TIdioma for a language code, while
 * TraduceMensaje and TraduceMensajeFmt are called without one. TIdiomaFiles writes a packet into
 * its temporary folder before the TIdioma that reads that folder is constructed.
 */
#include "core/TIdioma.h"
#include "platform/db/MemDataSet.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using qvtest::TempDirTest;

namespace {

// One Basque lookup case: the caption given to BuscarDiccionario and the exact text it must
// return.
struct LabelCase {
    const char *text;
    const char *expected;
};

// gtest calls this overload to print a parameter, so a failing case is named by its input caption
// instead of raw bytes.
void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class EusLabels : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(EusLabels, TranslatesLikeTheDictionaryRules)
{
    // Built with only a language code, with no folder argument.
    TIdioma d(QStringLiteral("EUS"));
    EXPECT_EQ(d.BuscarDiccionario(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

// Worked cases: "Cliente:" keeps its colon after the translated word; "  fecha  ;" loses its
// blanks and keeps ";", giving "Data;"; abbreviated captions such as "Imp.Total" or "F.Alta" map
// to whole phrases; and a caption no row matches, "Desconocido:", comes back as it was, as does
// the empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, EusLabels,
    ::testing::Values(LabelCase{"Cliente:", "Bezeroa:"}, LabelCase{"&Aceptar", "Ados"}, LabelCase{"Imp.Total", "Guztira"},
                      // A translation that ends in the point or colon the text ends in does not get
                      // it twice.
                      LabelCase{"I.V.A.", "B.E.Z."}, LabelCase{"Recargo:", "Errekargua:"},
                      LabelCase{"Fecha.", "Data."}, LabelCase{"  fecha  ;", "Data;"},
                      LabelCase{"F.Entrega", "Ematea D."}, LabelCase{"C.Entrega:", "Ematea K.:"},
                      // A blank after the point looks up " ENTREGA", which no row holds.
                      LabelCase{"F. Entrega", "F. Entrega"}, LabelCase{"F.Alta", "Alta data"},
                      LabelCase{"Conf. Local", "Konf. Lokala"}, LabelCase{"Desconocido:", "Desconocido:"},
                      // Rows that keep an accent or a trailing blank can never match.
                      // "Etiquetas" finds the later row without the blank.
                      LabelCase{"Inserción manual", "Inserción manual"}, LabelCase{"Etiquetas", "Etiketak"},
                      // A caption keeps its capital where the dictionary holds the word in lower
                      // case; the word inside a sentence keeps the dictionary's.
                      LabelCase{"Caja", "Kutxa"}, LabelCase{"caja", "kutxa"},
                      LabelCase{"Código de barras", "Barra-kodea"}, LabelCase{"", ""}));

// For Spanish VerificaIdioma is false, so label lookups and traduce return their input untouched,
// while VerificaIdiomaMSG is true and message keys still resolve to their Spanish texts.
TEST(TIdioma, SpanishLeavesLabelsButStillResolvesKeys)
{
    TIdioma d(QStringLiteral("ESP"));
    EXPECT_FALSE(d.VerificaIdioma());
    EXPECT_TRUE(d.VerificaIdiomaMSG());
    EXPECT_EQ(d.BuscarDiccionario(QStringLiteral("Cliente:")), QStringLiteral("Cliente:"));
    EXPECT_EQ(d.traduce(QStringLiteral("&Aceptar")), QStringLiteral("&Aceptar"));
    EXPECT_EQ(d.BuscarDiccionarioMSG(QStringLiteral("MSG_CONTINUAR")), QStringLiteral("¿Desea continuar con la operación?"));
    EXPECT_EQ(d.BuscarDiccionarioWRN(QStringLiteral("WRN_PROCESO_TERMINADO")), QStringLiteral("Proceso terminado"));
}

// A key that no table holds comes back unchanged from the warning, message and formatting lookups
// alike, so a caller always gets text to show.
TEST(TIdioma, KeysThatNoRowCarriesComeBackAsTheKey)
{
    TIdioma d(QStringLiteral("EUS"));
    for (const char *k : {"MSG_NO_EXISTE", "WRN_NUEVO_EJERCICIO", "WRN_REGSITRO_VERIFICADO", "WR_ASIGNACION_CBARRAS",
                          "WR_PROCESO_ASIGNACION", "RES_ACCESO_EJERCICIO"}) {
        const QString key = QString::fromLatin1(k);
        EXPECT_EQ(d.BuscarDiccionarioWRN(key), key);
        EXPECT_EQ(d.BuscarDiccionarioMSG(key), key);
        EXPECT_EQ(d.TraduceFormat(key), key);
    }
    // A question key is not looked up as a warning and the other way round.
    EXPECT_EQ(d.BuscarDiccionarioWRN(QStringLiteral("MSG_CONTINUAR")), QStringLiteral("MSG_CONTINUAR"));
}

// A default-constructed TIdioma gives the Spanish texts; the arguments fill the placeholders in
// order, so "/a/b" and "/c" go into the two %s of RSE_ROAMINGLISTA.
TEST(TIdioma, TraduceFormatFillsTheTextOfTheKeyAndNeverRaises)
{
    TIdioma d;
    EXPECT_EQ(d.TraduceFormat(QStringLiteral("RSE_ROAMINGLISTA"), {QStringLiteral("/a/b"), QStringLiteral("/c")}),
              QStringLiteral("No se puede copiar \"/a/b\" en \"/c\""));
    // The arguments are QVariants, so the integer 5 fills %d and the string "B" fills %s in the
    // same call.
    EXPECT_EQ(d.TraduceFormat(QStringLiteral("WRN_STOCK_RECOMENDADO"), {5, QStringLiteral("B")}),
              QStringLiteral("Artículo stock recomendado (5) en la talla B."));
    // A percent sign that is no placeholder, and a placeholder without its argument, stay as written.
    EXPECT_EQ(d.TraduceFormat(QStringLiteral("WRN_FACTURA_CUOTA")),
              QStringLiteral("Debe distribuir el 100% de la factura entre todas las cuotas."));
    EXPECT_EQ(d.TraduceFormat(QStringLiteral("RSE_ROAMINGLISTA")), QStringLiteral("No se puede copiar \"%s\" en \"%s\""));
    // A text that is no key serves as the format itself.
    EXPECT_EQ(d.TraduceFormat(QStringLiteral("Total %d de %s"), {3, QStringLiteral("x")}), QStringLiteral("Total 3 de x"));
    // The free functions give the same result without a TIdioma at hand; "caja" and 4 fill the two
    // placeholders of the key's text.
    EXPECT_EQ(TraduceMensajeFmt(QStringLiteral("RSE_NOREGISTRO"), {QStringLiteral("caja"), 4}),
              QStringLiteral("No se encuentra el caja 4"));
    EXPECT_EQ(TraduceMensaje(QStringLiteral("RSE_NO_FORMULARIO")), QStringLiteral("No se encuentra el formulario"));
}

// One Formatea case: the format, its arguments, the expected output and the success flag Formatea
// must report.
struct FmtCase {
    const char *format;
    QVariantList args;
    const char *expected;
    bool ok;
};

TEST(TIdioma, FormateaFollowsTheFormatRoutine)
{
    // Numbers follow the Spanish style: "%.2f" with 1.5 gives "1,50", "%f" defaults to two
    // decimals, and "%n" groups thousands with points, 1234.5 giving "1.234,50". A width pads on
    // the left, "-" on the right, "%.3d" zero-fills to three digits and "%1:s" picks the argument
    // by index. "%%" gives "%", a lone "%" stays; a missing or mistyped argument leaves its
    // placeholder and clears ok, though in "%d y %s" with one argument the %d is still filled.
    const FmtCase cases[] = {
        {"%d registros", {5}, "5 registros", true},
        {"%s y %s", {QStringLiteral("a"), QStringLiteral("b")}, "a y b", true},
        {"%.2f", {1.5}, "1,50", true},
        {"%f", {2.0}, "2,00", true},
        {"%n", {1234.5}, "1.234,50", true},
        {"[%5d]", {42}, "[   42]", true},
        {"[%-5s]", {QStringLiteral("ab")}, "[ab   ]", true},
        {"%.3d", {7}, "007", true},
        {"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, "b a", true},
        {"100%% seguro", {}, "100% seguro", true},
        {"100% de", {}, "100% de", true},
        {"al 50%", {}, "al 50%", true},
        {"%s", {}, "%s", false},
        {"%d", {QStringLiteral("x")}, "%d", false},
        {"%d y %s", {1}, "1 y %s", false},
    };
    for (const FmtCase &c : cases) {
        // ok starts true, so a false afterwards can only have been set by Formatea.
        bool ok = true;
        EXPECT_EQ(TIdioma::Formatea(QString::fromUtf8(c.format), c.args, &ok).toStdString(), c.expected) << c.format;
        EXPECT_EQ(ok, c.ok) << c.format;
    }
}

TEST(TIdioma, QuitaAcentosFoldsToPlainLetters)
{
    // Each accented letter folds to its base letter: "Ñ" to "N", "ú" to "u", "ü" to "u".
    EXPECT_EQ(TIdioma::QuitaAcentos(QStringLiteral("Ñandú, camión, pingüino")), QStringLiteral("Nandu, camion, pinguino"));
    // A character with no plain-letter form becomes "?".
    EXPECT_EQ(TIdioma::QuitaAcentos(QStringLiteral("€")), QStringLiteral("?"));
}

// The built-in packets carry every key the core and the framework quote, with its Spanish text.
TEST(TIdioma, BuiltInPacketsHoldTheQuotedTexts)
{
    // Each key with its stored Spanish text; placeholders such as %d and %s belong to the stored
    // text.
    const struct {
        const char *key;
        const char *text;
    } rows[] = {
        {"MSG_BORRAR_REGISTRO", "¿Está seguro de que quiere borrar este registro?"},
        {"MSG_CONTINUAR", "¿Desea continuar con la operación?"},
        {"MSG_EXPORTA_REGISTRO", "Va a exportar/imprimir %d registros, esta operación puede tardar varios minutos. ¿Está seguro de que quiere continuar?"},
        {"MSG_FALTA_IMPRESO", "No se encuentra ese impreso."},
        {"MSG_TRANSACCION_PENDIENTE", "Hay transacciones pendientes en esta Database.¿Desea Realizar Commit?"},
        {"MSG_VALOR_ALTO", "El valor insertado es muy alto. ¿Desea continuar?"},
        {"RSE_BORRA_REGISTRO", "No es posible borrar esta %s"},
        {"RSE_REGISTRO_INTERNO", "Este %s es de uso interno"},
        {"RSE_REGISTRO_VALIDO", "Registro debe tener un %s valido"},
        {"WRN_ACTUALIZACION_PENDIENTE", "La base de datos tiene actualizaciones pendientes"},
        {"WRN_CAJACERRADA", "No existe ninguna caja abierta"},
        {"WRN_CONEXION_VERIFICADA", "Conexión verificada."},
        {"WRN_CONTRASEÑA_CAMBIADA", "Contraseña cambiada!"},
        {"WRN_ERROR_INTERNO", "Error interno. Repita la operacion"},
        {"WRN_FECHA", "La fecha que ha introducido (%s) es de un año diferente al actual. Compruebe que es correcta."},
        {"WRN_MODIFICACION_BD", "Si ha realizado modificaciones en la Base de Datos es recomendable que desconecte el ejecicio y vueva a abrirlo"},
        {"WRN_PROCESO_IRREVOCABLE", "Este proceso NO se puede deshacer. Es recomendable realizar una copia de seguridad de los datos"},
        {"WRN_REGENERA_IBAN", "Este proceso regenera todos los datos de BIC e IBAN para los clientes que no dispongan de los mismos."},
    };
    TIdioma d;
    for (const auto &r : rows) {
        const QString key = QString::fromUtf8(r.key);
        const QString expected = QString::fromUtf8(r.text);
        // Format with no arguments keeps the placeholders, so the stored text can be compared.
        EXPECT_EQ(d.TraduceFormat(key).toStdString(), expected.toStdString()) << r.key;
    }
}

// Fixture whose temporary folder receives the packet files before each TIdioma that reads that
// folder is built.
class TIdiomaFiles : public TempDirTest
{
protected:
    // Builds a label datapacket with an integer CODIGO and string ESP and EUS columns. An empty
    // first row precedes the given rows, which get the codes 1, 2, 3 in their order; arg(r.first,
    // r.second) puts the Spanish key in ESP and its translation in EUS.
    static QByteArray labelPacket(const QList<QPair<QString, QString>> &rows)
    {
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA>"
                       "<FIELDS><FIELD attrname=\"CODIGO\" fieldtype=\"i4\"/><FIELD attrname=\"ESP\" fieldtype=\"string\" WIDTH=\"254\"/>"
                       "<FIELD attrname=\"EUS\" fieldtype=\"string\" WIDTH=\"254\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW/>";
        int n = 1;
        for (const auto &r : rows)
            x += QStringLiteral("<ROW CODIGO=\"%1\" ESP=\"%2\" EUS=\"%3\"/>").arg(n++).arg(r.first, r.second).toUtf8();
        return x + "</ROWDATA></DATAPACKET>";
    }
};

TEST_F(TIdiomaFiles, ReplacingFileTakesThePlaceOfTheWholeTableAndTheFirstRowWins)
{
    // Two rows share the key "SELECCION", so only one of their translations can be returned.
    writeFile(QStringLiteral("QVMultiLeng.XML"),
              labelPacket({{"SELECCION", "Lehena"}, {"SELECCION", "Bigarrena"}, {"ARTICULO", "Artikulua"}}));
    TIdioma d(QStringLiteral("EUS"), path());
    EXPECT_TRUE(d.incidencias().isEmpty());
    // "Selección" matches the upper-case, unaccented key "SELECCION", and the first of the two
    // rows gives "Lehena".
    EXPECT_EQ(d.BuscarDiccionario(QStringLiteral("Selección")), QStringLiteral("Lehena"));
    // The colon after "Artículo" is put back after the translation.
    EXPECT_EQ(d.BuscarDiccionario(QStringLiteral("Artículo:")), QStringLiteral("Artikulua:"));
    // Not merged with the built-in labels.
    EXPECT_EQ(d.BuscarDiccionario(QStringLiteral("Cliente")), QStringLiteral("Cliente"));
    // The message tables still come from the program.
    EXPECT_EQ(d.BuscarDiccionarioWRN(QStringLiteral("WRN_PROCESO_TERMINADO")), QStringLiteral("Prozesua amaitu da"));
}

// Three files no reader can use, each written over the previous one under the same name before a
// new TIdioma reads the folder.
TEST_F(TIdiomaFiles, UnreadableReplacingFileFallsBackToTheBuiltInPacketAndIsReported)
{
    const struct {
        const char *file;
        QByteArray content;
    } cases[] = {
        {"msgMultiLeng.XML", "<DATAPACKET><METADATA><FIELDS>"},            // cut short
        {"msgMultiLeng.XML", "<?xml version=\"1.0\"?><OTRO/>"},           // not a packet
        {"msgMultiLeng.XML", labelPacket({{"A", "B"}})},                   // a packet without the MSG column
    };
    for (const auto &c : cases) {
        writeFile(QString::fromLatin1(c.file), c.content);
        TIdioma d(QStringLiteral("ESP"), path());
        // Each bad file gives exactly one incidence, naming the file, while the built-in message
        // text is still found.
        ASSERT_EQ(d.incidencias().size(), 1);
        EXPECT_TRUE(d.incidencias().first().contains(QStringLiteral("msgMultiLeng.XML")));
        EXPECT_EQ(d.BuscarDiccionarioMSG(QStringLiteral("MSG_CONTINUAR")), QStringLiteral("¿Desea continuar con la operación?"));
    }
}

// An unknown code, the empty one and the name of the key column all leave the dictionary in
// Spanish: no label translation and Spanish message texts.
TEST_F(TIdiomaFiles, UnknownLanguageFallsBackToSpanish)
{
    for (const char *code : {"FRA", "", "CODIGO"}) {
        TIdioma d(QString::fromLatin1(code), path());
        EXPECT_EQ(d.Idioma(), QStringLiteral("ESP"));
        EXPECT_FALSE(d.VerificaIdioma());
        EXPECT_EQ(d.TraduceFormat(QStringLiteral("MSG_CONTINUAR")), QStringLiteral("¿Desea continuar con la operación?"));
    }
    // A lower-case code is accepted and reported in upper case.
    EXPECT_EQ(TIdioma(QStringLiteral("eus"), path()).Idioma(), QStringLiteral("EUS"));
}

// DiccionarioFormlario walks a window: only components with an object name are translated,
// together with the window title and the items inside named containers.
TEST(TIdioma, TranslatesTheNamedComponentsOfAWindow)
{
    QDialog w;
    w.setWindowTitle(QStringLiteral("Fecha"));
    auto *lay = new QVBoxLayout(&w);
    auto *named = new QLabel(QStringLiteral("Cliente:"), &w);
    named->setObjectName(QStringLiteral("LCliente"));
    auto *unnamed = new QLabel(QStringLiteral("Cliente:"), &w);
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), &w);
    ok->setObjectName(QStringLiteral("BBTOk"));
    auto *check = new QCheckBox(QStringLiteral("Fecha"), &w);
    check->setObjectName(QStringLiteral("CBFecha"));
    auto *group = new QGroupBox(QStringLiteral("Imp.Total"), &w);
    group->setObjectName(QStringLiteral("RGTotal"));
    auto *item = new QRadioButton(QStringLiteral("Cliente"), group);
    auto *tabs = new QTabWidget(&w);
    tabs->setObjectName(QStringLiteral("PCDatos"));
    tabs->addTab(new QWidget, QStringLiteral("F.Alta"));
    auto *action = new QAction(QStringLiteral("Fecha"), &w);
    action->setObjectName(QStringLiteral("AcFecha"));
    auto *bar = new QMenuBar(&w);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *top = bar->addMenu(QStringLiteral("Cliente"));
    QAction *second = top->addAction(QStringLiteral("Fecha"));
    auto *popup = new QMenu(&w);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *first = popup->addAction(QStringLiteral("Fecha"));
    QMenu *sub = popup->addMenu(QStringLiteral("Cliente"));
    QAction *subItem = sub->addAction(QStringLiteral("Fecha"));
    // The casts give the braced list one element type, so the loop can run over it.
    for (QWidget *x : {static_cast<QWidget *>(named), static_cast<QWidget *>(unnamed), static_cast<QWidget *>(ok),
                       static_cast<QWidget *>(check), static_cast<QWidget *>(group), static_cast<QWidget *>(tabs)})
        lay->addWidget(x);

    // A Spanish pass leaves the window as it was.
    TIdioma(QStringLiteral("ESP")).DiccionarioFormlario(&w);
    EXPECT_EQ(named->text(), QStringLiteral("Cliente:"));

    TIdioma(QStringLiteral("EUS")).DiccionarioFormlario(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Data"));
    EXPECT_EQ(named->text(), QStringLiteral("Bezeroa:"));
    // The same caption on a label without an object name is skipped.
    EXPECT_EQ(unnamed->text(), QStringLiteral("Cliente:"));
    EXPECT_EQ(ok->text(), QStringLiteral("&Ados"));
    EXPECT_EQ(check->text(), QStringLiteral("Data"));
    EXPECT_EQ(group->title(), QStringLiteral("Guztira"));
    // The radio button has no name of its own but lies inside the named group, and is translated
    // with it.
    EXPECT_EQ(item->text(), QStringLiteral("Bezeroa"));
    // Tab captions go through the label lookup: "F.Alta" becomes "Alta data".
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Alta data"));
    EXPECT_EQ(action->text(), QStringLiteral("Data"));
    EXPECT_EQ(top->title(), QStringLiteral("Bezeroa"));
    EXPECT_EQ(first->text(), QStringLiteral("Data"));
    // Second-level menu items keep their Spanish captions.
    EXPECT_EQ(second->text(), QStringLiteral("Fecha"));
    EXPECT_EQ(subItem->text(), QStringLiteral("Fecha"));
}

// A button keeps its accelerator in Basque: the same letter when the translation has it, else
// its first letter; a button without one gets none, and a Spanish workstation keeps its captions.
TEST(TIdioma, ATranslatedButtonKeepsItsAccelerator)
{
    // "Guar&dar" becomes "Gor&de" because the translation holds the same letter "d";
    // "&Desconocido" has no row and keeps its caption with its accelerator.
    const struct {
        const char *texto, *idioma, *esperado;
    } casos[] = {
        {"&Aceptar", "EUS", "&Ados"},      {"&Cancelar", "EUS", "&Utzi"}, {"Cancelar", "EUS", "Utzi"},
        {"&Aceptar", "ESP", "&Aceptar"},   {"Guar&dar", "EUS", "Gor&de"}, {"&Desconocido", "EUS", "&Desconocido"},
        {"Cli&&ente", "EUS", "Bezeroa"},   // "&&" is no accelerator
    };
    for (const auto &c : casos) {
        QDialog w;
        auto *b = new QPushButton(QString::fromUtf8(c.texto), &w);
        // The button needs an object name, since unnamed components are not translated.
        b->setObjectName(QStringLiteral("BBoton"));
        TIdioma(QString::fromLatin1(c.idioma)).DiccionarioFormlario(&w);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.esperado)) << c.texto << " " << c.idioma;
    }
}

// The headers are rewritten in the view's model: a Spanish pass leaves them, a Basque one replaces
// each in place.
TEST(TIdioma, TranslatesGridTitlesOnlyForAnotherLanguage)
{
    QStandardItemModel m(1, 2);
    m.setHorizontalHeaderLabels({QStringLiteral("Cliente"), QStringLiteral("Imp.Total")});
    QTableView v;
    v.setModel(&m);
    TIdioma(QStringLiteral("ESP")).DiccionarioDBGrid({&v});
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cliente"));
    TIdioma(QStringLiteral("EUS")).DiccionarioDBGrid({&v});
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeroa"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Guztira"));
}

TEST(TIdioma, TranslatesTheFieldLabelsOfADataset)
{
    // Two fields, of which only C_CLIENTE gets its own display label.
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("C_CLIENTE"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("FECHA"), FieldType::Date);
    ds.createDataSet();
    ds[QStringLiteral("C_CLIENTE")].setDisplayLabel(QStringLiteral("Cliente"));
    TIdioma(QStringLiteral("ESP")).DiccionarioDataSet(ds);
    EXPECT_EQ(ds[QStringLiteral("C_CLIENTE")].displayLabel(), QStringLiteral("Cliente"));
    TIdioma(QStringLiteral("EUS")).DiccionarioDataSet(ds);
    EXPECT_EQ(ds[QStringLiteral("C_CLIENTE")].displayLabel(), QStringLiteral("Bezeroa"));
    // A field without its own label shows its name, which the dictionary also knows.
    EXPECT_EQ(ds[QStringLiteral("FECHA")].displayLabel(), QStringLiteral("Data"));
}

} // namespace
