// The string toolbox: separated fields, SQL text pieces, decimal conversions, fixed-width texts,
// clean-up and memo lines.
#include "core/EConversion.h"
#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilCadena.h"
#include "platform/db/DataSet.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The test main sets a Spanish locale; these tests need to know which separator is in force.
class LocaleScope
{
public:
    // Saves the current default locale before installing the new one, and the destructor restores
    // it, so a separator set in one test never reaches later tests, even when an expectation
    // fails.
    explicit LocaleScope(const QLocale &l) : m_prev(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_prev); }

private:
    QLocale m_prev;
};

// Spanish uses a comma as decimal separator and C uses a point; tests switch between them to show
// which helpers depend on the default.
const QLocale kEs(QLocale::Spanish, QLocale::Spain);
const QLocale kC(QLocale::C);

// One record with a memo field; counts the writes that reach the provider.
class MemoDataSet : public DataSet
{
public:
    // Incremented in each providerUpdate, that is, each post that reaches the provider.
    int updates = 0;
    // Text the single row is opened with; every update writes column 0 back here.
    QString stored;

protected:
    // Defines one Memo column, NOTAS, and one row holding stored, so stored must be set before
    // open().
    void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) override
    {
        FieldDef d;
        d.name = QStringLiteral("NOTAS");
        d.type = FieldType::Memo;
        defs << d;
        rows << Row{QVariant(stored)};
    }
    // Only one column exists, so the new memo text is always at index 0.
    void providerUpdate(Row &row, const Row &) override
    {
        ++updates;
        stored = row.at(0).toString();
    }
};

// A memo holding `text` with the characters [from, to) selected.
void selecciona(QPlainTextEdit &memo, const QString &text, int from, int to)
{
    // Setting the text resets the cursor; the anchor goes to from and the position moves to to
    // with KeepAnchor, selecting [from, to).
    memo.setPlainText(text);
    QTextCursor c = memo.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
}

} // namespace

TEST(UtilCadenaTokens, CountGetAndRest)
{
    struct Row { QString text; char sep; int count; };
    // Count is separators + 1 when there is at least one separator, else 0, e.g. "a;b;" has two
    // separators and counts 3.
    const Row rows[] = {
        {"", ';', 0}, {"abc", ';', 0}, {";", ';', 2}, {"a;b", ';', 2}, {"a;b;", ';', 3}, {"12#OK#", '#', 3},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::GetTokenCount(r.text, QLatin1Char(r.sep)), r.count) << r.text.toStdString();

    struct Tok { QString text; char sep; int n; QString expected; };
    const Tok toks[] = {
        {"12#OK#", '#', 2, "OK"},
        {"a;b", ';', 2, ""},      // the text after the last separator is never a token
        {"a;b", ';', 1, "a"},
        {"A#B#C", '#', 3, ""},
        {"A#B#C#", '#', 3, "C"},
        {"A#B#C#", '#', 9, ""},   // past the end
        {"", '#', 1, ""},
    };
    // Tokens are numbered from 1 and each must end in a separator, e.g. in "A#B#C" token 3 has no
    // separator after it and is empty.
    for (const auto &t : toks)
        EXPECT_EQ(TUtilCadena::GetToken(t.text, QLatin1Char(t.sep), t.n), t.expected)
            << t.text.toStdString() << " #" << t.n;

    // Returns what follows the nth separator; past the last one it keeps returning the text after
    // the last separator, so n = 5 on "1#2#3" gives "3".
    EXPECT_EQ(TUtilCadena::GetTokenSiguiente("1#2#3", QLatin1Char('#'), 1), "2#3");
    EXPECT_EQ(TUtilCadena::GetTokenSiguiente("1#2#3", QLatin1Char('#'), 2), "3");
    EXPECT_EQ(TUtilCadena::GetTokenSiguiente("1#2#3", QLatin1Char('#'), 5), "3");
    // The empty field after a trailing separator is kept, yet a text with no separator gives an
    // empty list, not a one-element list.
    EXPECT_EQ(TUtilCadena::GetListaToken("a;b;c;", QLatin1Char(';')), (QStringList{"a", "b", "c", ""}));
    EXPECT_TRUE(TUtilCadena::GetListaToken("abc", QLatin1Char(';')).isEmpty());
}

TEST(UtilCadenaTokens, TextBetweenMarkers)
{
    EXPECT_EQ(TUtilCadena::GetCadenaEntreToken("xx<a>dato</a>", "<a>", "</a>"), "dato");
    // The end marker is searched from the start of the text: one before the start gives nothing.
    EXPECT_EQ(TUtilCadena::GetCadenaEntreToken("]x[abc]", "[", "]"), "");
    EXPECT_EQ(TUtilCadena::GetCadenaEntreToken("[abc", "[", "]"), "");
    // A missing start marker, or an empty one, aborts with SilentAbort, while a missing end marker
    // only gives empty text.
    EXPECT_THROW(TUtilCadena::GetCadenaEntreToken("sin marca", "[", "]"), SilentAbort);
    EXPECT_THROW(TUtilCadena::GetCadenaEntreToken("abc", "", "c"), SilentAbort);
}

TEST(UtilCadenaTokens, AppendAndSearch)
{
    QString vacio;
    // The separator goes between items, and before the first item only when the target is not
    // empty; empty items keep their place.
    TUtilCadena::anadeTockens(vacio, {"x", "y"}, ",");
    EXPECT_EQ(vacio, "x,y");
    QString w = "w";
    TUtilCadena::anadeTockens(w, {"x", "y"}, ",");
    EXPECT_EQ(w, "w,x,y");
    QString conVacio;
    TUtilCadena::anadeTockens(conVacio, {"x", "", "y"}, ";");
    EXPECT_EQ(conVacio, "x;;y");

    // Exact, case-sensitive membership; an empty list never matches.
    EXPECT_TRUE(TUtilCadena::cadenaIntoArray("B", {"A", "B"}));
    EXPECT_FALSE(TUtilCadena::cadenaIntoArray("b", {"A", "B"}));
    EXPECT_FALSE(TUtilCadena::cadenaIntoArray("A", {}));
}

TEST(UtilCadenaSql, Literals)
{
    // Inner double quotes are doubled before the text is wrapped.
    EXPECT_EQ(TUtilCadena::entrecomillar("abc"), "\"abc\"");
    EXPECT_EQ(TUtilCadena::entrecomillar("di \"hola\""), "\"di \"\"hola\"\"\"");
    EXPECT_EQ(TUtilCadena::entrecomillar(""), "\"\"");
    // Single quotes are doubled and the text is wrapped in % wildcards inside single quotes; empty
    // text still gives '%%'.
    EXPECT_EQ(TUtilCadena::FiltroComodin("O'Neil"), "'%O''Neil%'");
    EXPECT_EQ(TUtilCadena::FiltroComodin(""), "'%%'");
    // Empty conditions are dropped and the rest joined with AND, always ending in (1=1), so no
    // conditions at all still give a filter.
    EXPECT_EQ(TUtilCadena::generaFiltro({"A=1", "", "B=2"}), "A=1 AND B=2 AND (1=1)");
    EXPECT_EQ(TUtilCadena::generaFiltro({"", ""}), "(1=1)");
    EXPECT_EQ(TUtilCadena::generaFiltro({}), "(1=1)");
}

TEST(UtilCadenaSql, FloatTextUsesPointWhateverTheLocale)
{
    // Runs under the comma locale to show the output still uses a point.
    LocaleScope es(kEs);
    struct Row { double v; const char *expected; };
    // 0.1 + 0.2 prints as 0.3, very large and very small values switch to an upper-case E
    // exponent, and 1e14 is still written out in full.
    const Row rows[] = {
        {1.5, "1.5"}, {-1.5, "-1.5"}, {0, "0"}, {12, "12"}, {0.1, "0.1"}, {0.1 + 0.2, "0.3"},
        {1234567.25, "1234567.25"}, {0.00001, "0.00001"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"},
        {100000000000000.0, "100000000000000"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::FloatTextoInterbase(r.v, 2), QString::fromLatin1(r.expected)) << r.v;
    EXPECT_EQ(TUtilCadena::FloatTextoInterbase(2.5, 0), "2.5");   // decimals do not change the text
    // NaN has no text form and is refused with EConversion.
    EXPECT_THROW(TUtilCadena::FloatTextoInterbase(std::nan(""), 2), EConversion);
}

TEST(UtilCadenaSql, LineHelpers)
{
    // Only one trailing semicolon is removed per call.
    EXPECT_EQ(TUtilCadena::limpiarPuntoComaFinal("a;;"), "a;");
    EXPECT_EQ(TUtilCadena::limpiarPuntoComaFinal("a"), "a");
    EXPECT_EQ(TUtilCadena::limpiarPuntoComaFinal(""), "");

    const QStringList sql{"SELECT *", "FROM T", "group by A", "ORDER BY B", "order by C"};
    EXPECT_EQ(TUtilCadena::buscarGroupBy(sql), 2);
    EXPECT_EQ(TUtilCadena::buscarOrderBy(sql), 4);
    EXPECT_EQ(TUtilCadena::buscarOrderBy({"ORDER BY X", "FROM T"}), 0);
    EXPECT_EQ(TUtilCadena::buscarOrderBy({"SELECT 1"}), 0);
    EXPECT_EQ(TUtilCadena::buscarOrderBy({}), 0);

    // Each break becomes one space: \r\n counts once, but a lone \r and a lone \n count
    // separately, so "\n\r" gives two spaces.
    EXPECT_EQ(TUtilCadena::BorraSaltoLinea("a\r\nb\rc\nd"), "a b c d");
    EXPECT_EQ(TUtilCadena::BorraSaltoLinea("\n\r"), "  ");
}

TEST(UtilCadenaNumeros, DecimalSeparators)
{
    // The other decimal mark is replaced by the one given, e.g. with '.' every comma becomes a
    // point, so "1.234,5" gives "1.234.5".
    EXPECT_EQ(TUtilCadena::sustituirComaDecimal("1.234,5", QLatin1Char('.')), "1.234.5");
    EXPECT_EQ(TUtilCadena::sustituirComaDecimal("12.5", QLatin1Char(',')), "12,5");

    // Under either locale a point or a comma is accepted and outer spaces are trimmed, and empty
    // text is zero. Both marks together, letters, inner spaces, infinities, NaN, an overflowing
    // exponent or a doubled sign all throw EConversion.
    for (const QLocale &l : {kEs, kC}) {
        LocaleScope scope(l);
        EXPECT_DOUBLE_EQ(TUtilCadena::importarFloat("1.5"), 1.5);
        EXPECT_DOUBLE_EQ(TUtilCadena::importarFloat("1,5"), 1.5);
        EXPECT_DOUBLE_EQ(TUtilCadena::importarFloat("-0,25"), -0.25);
        EXPECT_DOUBLE_EQ(TUtilCadena::importarFloat(""), 0.0);
        EXPECT_DOUBLE_EQ(TUtilCadena::importarFloat(" 7 "), 7.0);
        for (const char *bad : {"1.234,5", "abc", "1,5x", ",", "inf", "nan", "1 000", "1e999", "--1"})
            EXPECT_THROW(TUtilCadena::importarFloat(QString::fromLatin1(bad)), EConversion) << bad;
    }

    {
        LocaleScope es(kEs);
        // PuntoYComa turns a typed point into the locale's decimal separator and leaves other
        // characters alone.
        EXPECT_EQ(SeparadorDecimal(), QLatin1Char(','));
        QChar k = QLatin1Char('.');
        TUtilCadena::PuntoYComa(k);
        EXPECT_EQ(k, QLatin1Char(','));
        QChar otra = QLatin1Char('7');
        TUtilCadena::PuntoYComa(otra);
        EXPECT_EQ(otra, QLatin1Char('7'));
    }
    {
        LocaleScope c(kC);
        QChar k = QLatin1Char('.');
        TUtilCadena::PuntoYComa(k);
        EXPECT_EQ(k, QLatin1Char('.'));
    }
}

TEST(UtilCadenaNumeros, FixedWidthTexts)
{
    // false pads on the left and true on the right; a longer text is cut to its first characters,
    // and width 0 gives empty text.
    EXPECT_EQ(TUtilCadena::ConvertirString(false, 5, "123", "0"), "00123");
    EXPECT_EQ(TUtilCadena::ConvertirString(true, 5, "123", "0"), "12300");
    EXPECT_EQ(TUtilCadena::ConvertirString(true, 2, "123", "0"), "12");
    EXPECT_EQ(TUtilCadena::ConvertirString(true, 0, "123", "0"), "");
    EXPECT_EQ(TUtilCadena::ConvertirString(false, 3, "", " "), "   ");

    // Truncation always keeps the first characters, whichever side is padded.
    EXPECT_EQ(TUtilCadena::formato("abc", 5, true), "abc  ");
    EXPECT_EQ(TUtilCadena::formato("abc", 5, false), "  abc");
    EXPECT_EQ(TUtilCadena::formato("abcdef", 3, true), "abc");
    EXPECT_EQ(TUtilCadena::formato("abcdef", 3, false), "abc");

    // Only the exact text "0" is cleared; "00" and "0,0" stay as they are.
    EXPECT_EQ(TUtilCadena::ClearCero("0"), "");
    EXPECT_EQ(TUtilCadena::ClearCero("00"), "00");
    EXPECT_EQ(TUtilCadena::ClearCero("0,0"), "0,0");
}

TEST(UtilCadenaNumeros, MoneyDigitsRoundHalfAwayFromZero)
{
    struct Row { double v; int ent; int dec; const char *expected; };
    // The value is rounded to dec decimals and written as ent + dec digits with no decimal mark
    // and leading zeros, e.g. 12.05 with 5 and 2 gives 00012|05 = "0001205", and 9.999 with 2 and
    // 2 gives "1000".
    const Row rows[] = {
        {12.05, 5, 2, "0001205"},    // 12.05 is 12.0499999... in binary: must not lose a cent
        {0.29, 3, 2, "00029"},
        {1.005, 3, 2, "00101"},      // half rounds up
        {12.344, 5, 2, "0001234"},
        {9.999, 2, 2, "1000"},       // rounding carries into the integer part
        {12, 4, 0, "0012"},
        {0.5, 0, 2, "50"},
        {-12.05, 5, 2, "-001205"},   // the sign takes the first position
        {-0.004, 3, 2, "00000"},     // rounds to zero: no sign
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::DevuelveDinero(r.v, r.ent, r.dec), QString::fromLatin1(r.expected))
            << r.v << " " << r.ent << " " << r.dec;

    // An amount too wide for its field is refused, never cut to another amount.
    EXPECT_THROW(TUtilCadena::DevuelveDinero(123456.0, 5, 2), EConversion);
    EXPECT_THROW(TUtilCadena::DevuelveDinero(-12345.0, 5, 2), EConversion);
    // NaN is refused as well.
    EXPECT_THROW(TUtilCadena::DevuelveDinero(std::nan(""), 5, 2), EConversion);
}

TEST(UtilCadenaLimpieza, AccentsAndCharacterClasses)
{
    // Accented letters lose their marks and the ordinal sign becomes a plain letter; a character
    // with no plain form becomes '?'.
    EXPECT_EQ(TUtilCadena::QuitaAcentos("áéíóú ÁÉÍÓÚ ñÑ üÜ çÇ"), "aeiou AEIOU nN uU cC");
    EXPECT_EQ(TUtilCadena::QuitaAcentos("Peña 1ª"), "Pena 1a");
    EXPECT_EQ(TUtilCadena::QuitaAcentos("5€"), "5?");
    EXPECT_EQ(TUtilCadena::QuitaAcentos(""), "");

    // SoloLetras keeps letters and spaces, SoloNumeros keeps only digits, and SoloNumerosLetras
    // keeps letters and digits, dropping Ñ, spaces, dashes and underscores.
    EXPECT_EQ(TUtilCadena::SoloLetras("Ab 1-2,cD"), "Ab cD");
    EXPECT_EQ(TUtilCadena::SoloNumeros("B-12.34x5"), "12345");
    EXPECT_EQ(TUtilCadena::SoloNumeros("abc"), "");
    EXPECT_EQ(TUtilCadena::SoloNumerosLetras("Ñu-12 a_B"), "u12aB");
}

TEST(UtilCadenaLimpieza, FieldLabels)
{
    struct Row { const char *in; const char *out; };
    // A one-letter prefix with an underscore is dropped when text follows it, then the first
    // letter is upper-cased and the rest lowered, keeping later underscores; "a_" has nothing
    // after the prefix and is only capitalized.
    const Row rows[] = {
        {"C_CLIENTE", "Cliente"}, {"DESCRIPCION", "Descripcion"}, {"a_", "A_"}, {"x_NOMBRE", "Nombre"},
        {"X", "X"}, {"", ""}, {"AÑO", "Año"}, {"F_ALTA_Ñ", "Alta_ñ"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::preety(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}

TEST(UtilCadenaLimpieza, TitlesInSpanish)
{
    // Mode 1 gives the search title; any other mode, 0 or 2 here, gives the management title.
    EXPECT_EQ(TUtilCadena::tituloSegunModo(1, "Clientes"), QString::fromUtf8("Búsqueda de Clientes"));
    EXPECT_EQ(TUtilCadena::tituloSegunModo(0, "Clientes"), QString::fromUtf8("Gestión de Clientes"));
    EXPECT_EQ(TUtilCadena::tituloSegunModo(2, "Clientes"), QString::fromUtf8("Gestión de Clientes"));
}

TEST(UtilCadenaLimpieza, TitlesInBasque)
{
    // In Basque the translated name comes first and the word follows; the expected name is
    // translated while Basque is still installed.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const QString busqueda = TUtilCadena::tituloSegunModo(1, "Clientes");
    const QString gestion = TUtilCadena::tituloSegunModo(0, "Clientes");
    const QString esperado = TIdioma::instancia().traduce("Clientes");
    TIdioma::instalar(std::move(previo));
    EXPECT_EQ(busqueda, esperado + " bilaketa");
    EXPECT_EQ(gestion, esperado + " kudeaketa");
}

TEST(UtilCadenaLimpieza, RandomBytesAndVariants)
{
    // 200 characters, all ASCII letters or digits.
    const QString r = TUtilCadena::RandomString(200);
    EXPECT_EQ(r.size(), 200);
    EXPECT_TRUE(QRegularExpression("^[a-zA-Z0-9]*$").match(r).hasMatch());
    EXPECT_EQ(TUtilCadena::RandomString(0), "");

    // Two upper-case hex digits per byte, zero bytes included.
    EXPECT_EQ(TUtilCadena::bintostr(QByteArray("\x00\x0f\xab\xff", 4)), "000FABFF");
    EXPECT_EQ(TUtilCadena::bintostr(QByteArray()), "");
    // A character the single-byte target encoding cannot hold becomes '?'.
    EXPECT_EQ(TUtilCadena::StrToByteArr("Añ€"), QByteArray("A\xa4?"));
    EXPECT_EQ(TUtilCadena::StrToByteArr(QString::fromUtf8("ÇĞ")), QByteArray("\x80\xa6"));

    // A null QVariant and one holding nullptr count as unassigned, while zero and an empty string
    // count as assigned.
    EXPECT_FALSE(TUtilCadena::VarIsAssigned(QVariant()));
    EXPECT_FALSE(TUtilCadena::VarIsAssigned(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(TUtilCadena::VarIsAssigned(QVariant(0)));
    EXPECT_TRUE(TUtilCadena::VarIsAssigned(QVariant(QString())));
    EXPECT_EQ(TUtilCadena::MyVarToStr(QVariant()), "[nil]");
    EXPECT_EQ(TUtilCadena::MyVarToStr(QVariant(42)), "42");

    // Writes through the application clipboard, which is read back to check it.
    TUtilCadena::copiaPortapapeles("copiado");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copiado");
}

TEST(UtilCadenaLimpieza, TrailingSeparator)
{
    struct Row { const char *in; int flag; const char *out; };
    // Flag 1 adds a missing separator and flag 0 removes one. A backslash or slash is chosen to
    // match the text, empty text stays empty, and only one separator is removed per call.
    const Row rows[] = {
        {"C:\\Datos", 1, "C:\\Datos\\"}, {"C:\\Datos\\", 1, "C:\\Datos\\"}, {"C:\\Datos\\", 0, "C:\\Datos"},
        {"C:\\Datos", 0, "C:\\Datos"},   {"", 1, ""},                      {"", 0, ""},
        {"/srv/qv", 1, "/srv/qv/"},      {"/srv/qv/", 0, "/srv/qv"},       {"/srv/qv//", 0, "/srv/qv/"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::Checkslash(QString::fromLatin1(r.in), r.flag), QString::fromLatin1(r.out))
            << r.in << " " << r.flag;
}

TEST(UtilCadenaMemo, ExtractLinesInReverseOrder)
{
    // Lines are upper-cased before comparing, so both ORDER BY lines go; the removed lines are
    // joined with \n starting from the last one.
    QStringList lineas{"SELECT A", "ORDER BY A", "FROM T", "order by b"};
    QString extraido;
    TUtilCadena::extraeLineaMemo(lineas, extraido, "ORDER BY", false);
    EXPECT_EQ(lineas, (QStringList{"SELECT A", "FROM T"}));
    EXPECT_EQ(extraido, "order by b\nORDER BY A");

    QStringList otras{"x ORDER BY", "y"};
    QString nada;
    // With the last flag true, matching lines are removed but not handed back.
    TUtilCadena::extraeLineaMemo(otras, nada, "ORDER BY", true);
    EXPECT_EQ(otras, QStringList{"y"});
    EXPECT_EQ(nada, "");

    // The pattern is not upper-cased: a lower-case pattern never matches.
    QStringList sin{"order by a"};
    TUtilCadena::extraeLineaMemo(sin, nada, "order by", false);
    EXPECT_EQ(sin, QStringList{"order by a"});

    // The string overload splits on \r\n or \n and rejoins with \n, keeping the trailing newline.
    QString texto = "uno\r\nDOS\ntres\n";
    QString parte;
    TUtilCadena::extraeLineaMemo(texto, parte, "DOS", false);
    EXPECT_EQ(texto, "uno\ntres\n");
    EXPECT_EQ(parte, "DOS");
}

TEST(UtilCadenaMemo, ReplaceIgnoringCase)
{
    // Replaces every occurrence regardless of case, across lines; an empty pattern or empty text
    // changes nothing.
    EXPECT_EQ(TUtilCadena::RemplazarTextoMemo("Hola MUNDO\nmundo y Mundo", "mundo", "tierra"),
              "Hola tierra\ntierra y tierra");
    EXPECT_EQ(TUtilCadena::RemplazarTextoMemo("abc", "", "x"), "abc");
    EXPECT_EQ(TUtilCadena::RemplazarTextoMemo("", "a", "x"), "");
}

TEST(UtilCadenaMemo, MemoFieldIsSavedWithTheNewText)
{
    // The field overload reads the memo, removes the matching lines and posts the new text,
    // leaving the dataset in Browse.
    MemoDataSet ds;
    ds.stored = "SELECT A\nORDER BY A\nFROM T";
    ds.open();
    QString parte;
    TUtilCadena::extraeLineaMemo(ds["NOTAS"], parte, "ORDER BY", false);
    EXPECT_EQ(parte, "ORDER BY A");
    EXPECT_EQ(ds.stored, "SELECT A\nFROM T");
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // A pending edit is saved first, then the replacement is written and saved too.
    ds.edit();
    ds["NOTAS"].setAsString("Hola MUNDO");
    TUtilCadena::RemplazarTextoMemo(ds["NOTAS"], "mundo", "tierra");
    EXPECT_EQ(ds.stored, "Hola tierra");
    // Three posts in all: the extraction above, the pending edit, and the replacement.
    EXPECT_EQ(ds.updates, 3);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST(UtilCadenaMemo, LinkReplacesTheSelection)
{
    QPlainTextEdit memo;
    // Selects "web", characters 4 to 7.
    selecciona(memo, "ver web aqui", 4, 7);
    ScopedScriptedDialogs dialogs;
    // Prompts come in order: the text to show, proposed from the selection, then the address.
    dialogs->answerInput("la web", true, "Introduzca el texto a mostrar:");
    dialogs->answerInput("http://x.es", true, "Introduzca la ruta:");
    TUtilCadena::InsertaHipervinculoInMemo(memo);
    EXPECT_EQ(memo.toPlainText(), "ver <a href=\"http://x.es\">la web</a> aqui");
    // The input prompts carry the application caption.
    EXPECT_EQ(dialogs->shown().at(0).caption, "Brezaltransp");

    // Cancelling keeps the proposals: the selection and "http://".
    selecciona(memo, "web", 0, 3);
    // Cancelled prompts return their proposals, which are then used as they stand.
    dialogs->answerInput("", false);
    dialogs->answerInput("", false);
    TUtilCadena::InsertaHipervinculoInMemo(memo);
    EXPECT_EQ(memo.toPlainText(), "<a href=\"http://\">web</a>");
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

TEST(UtilCadenaMemo, ListOfLines)
{
    QPlainTextEdit memo;
    ScopedScriptedDialogs dialogs;
    struct Row { const char *answer; const char *expected; };
    // n items of ".." each followed by a newline inside <ul>; zero or a negative count gives an
    // empty list.
    const Row rows[] = {
        {"3", "<ul><li>..</li>\n<li>..</li>\n<li>..</li>\n</ul>"},
        {"0", "<ul></ul>"},
        {"-2", "<ul></ul>"},
    };
    for (const auto &r : rows) {
        memo.setPlainText("");
        dialogs->answerInput(r.answer);
        TUtilCadena::InsertaListaInMemo(memo);
        EXPECT_EQ(memo.toPlainText(), QString::fromLatin1(r.expected)) << r.answer;
    }

    // Non-numbers, empty text and a count such as 1001 raise EUtilError before the memo is
    // touched.
    for (const char *bad : {"abc", "", "1001"}) {
        memo.setPlainText("sin cambios");
        dialogs->answerInput(bad);
        try {
            TUtilCadena::InsertaListaInMemo(memo);
            ADD_FAILURE() << bad;
        } catch (const EUtilError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Revise el valor de número de líneas insertadas"));
        }
        EXPECT_EQ(memo.toPlainText(), "sin cambios");
    }

    // With a selection the user is asked first; No leaves everything as it was.
    selecciona(memo, "borrame", 0, 7);
    // With text selected, a confirmation comes before the count prompt; No aborts silently without
    // asking for the count.
    dialogs->answerBox(MsgBox::IdNo, "borra el texto seleccionado");
    EXPECT_THROW(TUtilCadena::InsertaListaInMemo(memo), SilentAbort);
    EXPECT_EQ(memo.toPlainText(), "borrame");
    dialogs->answerBox(MsgBox::IdYes, "borra el texto seleccionado");
    dialogs->answerInput("1");
    // Yes replaces the selection with the list.
    TUtilCadena::InsertaListaInMemo(memo);
    EXPECT_EQ(memo.toPlainText(), "<ul><li>..</li>\n</ul>");
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
    EXPECT_EQ(dialogs->pending(), 0);
}

TEST(UtilCadenaMemo, TagAroundTheSelection)
{
    QPlainTextEdit memo;
    selecciona(memo, "uno dos", 4, 7);
    // The selection is wrapped in an opening and closing tag; an empty selection gets an empty
    // pair at the cursor.
    TUtilCadena::InsertaTagInMemo(memo, "b");
    EXPECT_EQ(memo.toPlainText(), "uno <b>dos</b>");
    selecciona(memo, "x", 1, 1);
    TUtilCadena::InsertaTagInMemo(memo, "i");
    EXPECT_EQ(memo.toPlainText(), "x<i></i>");
}

TEST(TUtilCadena, CifrarGivesTheKnownHexTexts)
{
    const struct
    {
        const char16_t *texto;
        int clave;
        const char *cifrado;
    } cases[] = {
        {u"ABC", 12345, "230857"},
        {u"Hola, mundo", 0, "4867B052698B3C5C31087B"},
        {u"ñÑ", -1, "06E2"},
        {u"", 7, ""},
    };
    // Each case is checked both ways: fixed cipher text for the key, and decoding with the same
    // key gives the text back.
    for (const auto &c : cases) {
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(TUtilCadena::Cifrar(texto, c.clave), QLatin1String(c.cifrado)) << texto.toStdString();
        EXPECT_EQ(TUtilCadena::Descifrar(QLatin1String(c.cifrado), c.clave), texto) << c.cifrado;
    }
}

TEST(TUtilCadena, CifrarRoundTripsEveryByteAndDependsOnTheKey)
{
    QString todos;
    // Code points 0 to 255, so every byte value goes through the cipher.
    for (int i = 0; i < 256; ++i)
        todos += QChar(char16_t(i));
    for (const int clave : {0, 1, 42, -7, 2147483647}) {
        const QString cifrado = TUtilCadena::Cifrar(todos, clave);
        // Two upper-case hex digits per character, so 256 give 512. Decoding also accepts lower
        // case, and the next key must not give the text back.
        EXPECT_EQ(cifrado.size(), 512);
        EXPECT_EQ(cifrado, cifrado.toUpper());
        EXPECT_EQ(TUtilCadena::Cifrar(todos, clave), cifrado) << "same key, same text";
        EXPECT_EQ(TUtilCadena::Descifrar(cifrado, clave), todos) << clave;
        EXPECT_EQ(TUtilCadena::Descifrar(cifrado.toLower(), clave), todos) << clave;
        EXPECT_NE(TUtilCadena::Descifrar(cifrado, clave + 1), todos) << clave;
    }
}

TEST(TUtilCadena, DescifrarEdgeCases)
{
    const struct
    {
        const char *texto;
        const char *esperado;
    } cases[] = {
        {"230857", "ABC"},
        {"230", "AJ"},        // a single last digit counts alone
        {"23G857", ""},       // not hexadecimal: nothing at all
        {"2308 7", ""},
        {"-1", ""},
        {"", ""},
    };
    // Decoding needs pure hex: any other character, a space or a sign gives empty text.
    for (const auto &c : cases)
        EXPECT_EQ(TUtilCadena::Descifrar(QLatin1String(c.texto), 12345), QLatin1String(c.esperado)) << c.texto;
}

TEST(TUtilCadena, CifrarRefusesCharactersItCannotGiveBack)
{
    // The euro sign is refused with EConversion rather than enciphered into something Descifrar
    // could not return.
    EXPECT_THROW(TUtilCadena::Cifrar(QStringLiteral("10 €"), 5), EConversion);
}
