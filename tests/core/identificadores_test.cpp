// Tax numbers, bank-account control digits, EAN check digits, e-mail plausibility and provinces.
#include "core/EConversion.h"
#include "core/EIncorrectNif.h"
#include "core/EInvalidNif.h"
#include "core/TUtilCadena.h"
#include "core/UtilIdentificadores.h"
#include "platform/ui/ScriptedDialogService.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// One row of the NIF table. Invalid rows leave after as nullptr and letter as 0 because neither is
// read for them, and letter is read only for Incorrect rows.
struct NifCase {
    const char *input;
    // Ok means the call returns true, Incorrect means EIncorrectNif is thrown, and Invalid means
    // EInvalidNif is thrown.
    enum Outcome { Ok, Incorrect, Invalid } outcome;
    const char *after;   // value of the variable afterwards (for Ok and Incorrect)
    char letter;         // expected letter carried by EIncorrectNif
};

// gtest uses this to name a parameter in failure output; only input is printed because after may
// be nullptr.
void PrintTo(const NifCase &c, std::ostream *os) { *os << '"' << c.input << '"'; }

class TesteaNifTest : public ::testing::TestWithParam<NifCase> {};

} // namespace

TEST_P(TesteaNifTest, ChecksAndNormalises)
{
    const NifCase &c = GetParam();
    // The method and the plain routine follow the same rules.
    for (int via = 0; via < 2; ++via) {
        // v is rebuilt on each pass, so the second route starts from the original input and not
        // from the text the first route normalised.
        QString v = QString::fromLatin1(c.input);
        // The lambda captures v by reference, and both routes rewrite the variable they are given,
        // which is what the after checks read.
        auto run = [&] { return via == 0 ? TUtilCadena::TesteaNif(v) : TesteaNif(v); };
        switch (c.outcome) {
        case NifCase::Ok:
            EXPECT_TRUE(run());
            EXPECT_EQ(v, QString::fromLatin1(c.after));
            break;
        case NifCase::Incorrect:
            try {
                run();
                // Reached only if run() returned instead of throwing; an exception of another type
                // escapes the catch and fails the test.
                ADD_FAILURE() << "no exception";
            } catch (const EIncorrectNif &e) {
                EXPECT_EQ(e.LetraCorrecta, QLatin1Char(c.letter));
                EXPECT_EQ(e.mensaje(), QStringLiteral("Nif incorrecto, la letra debería ser: ") + QLatin1Char(c.letter));
                EXPECT_EQ(v, QString::fromLatin1(c.after));   // already corrected for the caller
                // The exception carries the number and the letter separately, and joined they must
                // equal the corrected text, e.g. "12345678" + 'Z' gives "12345678Z".
                EXPECT_EQ(e.NifSinLetra + e.LetraCorrecta, v);
            }
            break;
        case NifCase::Invalid: {
            // Kept so the test can show that an invalid NIF leaves the caller's text untouched,
            // blanks included.
            const QString antes = v;
            try {
                run();
                ADD_FAILURE() << "no exception";
            } catch (const EInvalidNif &e) {
                EXPECT_EQ(e.mensaje(), QString::fromUtf8("Nif inválido"));
            }
            EXPECT_EQ(v, antes);
            break;
        }
        }
    }
}

// Input is trimmed, and personal numbers lose their leading zeros: "00000001R" becomes "1R" and
// "0000012345678A" becomes "12345678Z". The number must fit in an int, so 2147483647 passes and
// 2147483648 is refused. Signs, inner blanks and hyphens make the text invalid. A missing,
// lower-case or wrong letter is reported as incorrect and replaced by the upper-case right one. A
// leading letter is accepted for A, B and Z but not for X.
INSTANTIATE_TEST_SUITE_P(
    Casos, TesteaNifTest,
    ::testing::Values(
        NifCase{"12345678Z", NifCase::Ok, "12345678Z", 0},
        NifCase{"  12345678Z ", NifCase::Ok, "12345678Z", 0},
        NifCase{"00000001R", NifCase::Ok, "1R", 0},
        NifCase{"0T", NifCase::Ok, "0T", 0},
        NifCase{"B12345678", NifCase::Ok, "B12345678", 0},
        // Company numbers keep their leading zeros and their letter in front.
        NifCase{"A08001851", NifCase::Ok, "A08001851", 0},
        NifCase{"Z12345678", NifCase::Ok, "Z12345678", 0},
        NifCase{"12345678", NifCase::Incorrect, "12345678Z", 'Z'},
        NifCase{"12345678z", NifCase::Incorrect, "12345678Z", 'Z'},
        NifCase{"12345678A", NifCase::Incorrect, "12345678Z", 'Z'},
        NifCase{"0000012345678A", NifCase::Incorrect, "12345678Z", 'Z'},
        NifCase{"2147483647", NifCase::Incorrect, "2147483647M", 'M'},
        NifCase{"", NifCase::Invalid, nullptr, 0},
        NifCase{"   ", NifCase::Invalid, nullptr, 0},
        NifCase{"X1234567L", NifCase::Invalid, nullptr, 0},
        NifCase{"123-4Z", NifCase::Invalid, nullptr, 0},
        NifCase{"-5Z", NifCase::Invalid, nullptr, 0},
        NifCase{"+5Z", NifCase::Invalid, nullptr, 0},
        NifCase{"1234 5678Z", NifCase::Invalid, nullptr, 0},
        NifCase{"2147483648T", NifCase::Invalid, nullptr, 0},
        NifCase{"99999999999999999999999Z", NifCase::Invalid, nullptr, 0},
        NifCase{"12345678-", NifCase::Invalid, nullptr, 0},
        NifCase{"B", NifCase::Invalid, nullptr, 0},
        NifCase{"Z", NifCase::Invalid, nullptr, 0},
        NifCase{"12345678Ñ", NifCase::Invalid, nullptr, 0}));

TEST(Identificadores, NifWithoutLetters)
{
    // NIFsinletras is true whenever the text holds no letters, so a hyphen and the empty text pass
    // while "1234a" does not.
    EXPECT_TRUE(TUtilCadena::NIFsinletras("123-4"));
    EXPECT_TRUE(TUtilCadena::NIFsinletras(""));
    EXPECT_FALSE(TUtilCadena::NIFsinletras("1234a"));
}

TEST(Identificadores, BankAccountControlDigits)
{
    // The digits come back as the text of a number, so a leading zero is dropped: "06" reads "6",
    // and an all-zero or all-empty account gives "0". "11" is two digits, and fields shorter than
    // their width are accepted.
    struct Row { const char *banco, *oficina, *cuenta, *digitos; };
    const Row rows[] = {
        {"1", "1", "1", "65"},
        {"1234", "5678", "1234567890", "6"},   // 06: the leading zero is not written
        {"9", "9", "9", "11"},
        {"0000", "0000", "0000000000", "0"},
        {"", "", "", "0"},
        {"2100", "0418", "0200051332", "45"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::DigitoCuenta(r.banco, r.oficina, r.cuenta), QString::fromLatin1(r.digitos))
            << r.banco << " " << r.oficina << " " << r.cuenta;

    // Non-digits and texts longer than the field are refused rather than read as another account.
    const Row bad[] = {
        {"12a4", "5678", "1234567890", nullptr},
        {"1234", "5678", "12345 7890", nullptr},
        {"12345", "5678", "1234567890", nullptr},
        {"1234", "5678", "12345678901", nullptr},
        {"-1", "1", "1", nullptr},
    };
    // A minus sign counts as a non-digit, so "-1" is refused like a letter or an inner blank.
    for (const auto &r : bad)
        EXPECT_THROW(TUtilCadena::DigitoCuenta(r.banco, r.oficina, r.cuenta), EConversion)
            << r.banco << " " << r.oficina << " " << r.cuenta;
}

TEST(Identificadores, EanValidity)
{
    // ean is the expected result of EsEANValido and isValid that of TUtilCadena::IsValidEAN; the
    // two differ only for the 14-digit row.
    struct Row { const char *code; bool ean; bool isValid; };
    const Row rows[] = {
        {"4006381333931", true, true},
        {"73513537", true, true},
        {"4006381333932", false, false},
        {"400638133393", false, false},      // 12 digits
        {"12345678901231", false, true},     // 14 digits: only the second check takes them
        {"12345678901232", false, false},
        {"12345678901", false, false},
        {"", false, false},
    };
    for (const auto &r : rows) {
        // EsEANValido accepts 8 or 13 digits with a correct check digit; 11 or 12 digits and the
        // empty text give false.
        EXPECT_EQ(EsEANValido(r.code), r.ean) << r.code;
        EXPECT_EQ(TUtilCadena::IsValidEAN(r.code), r.isValid) << r.code;
    }
    // A non-digit raises EConversion instead of returning false, whether it sits in the body or in
    // the check digit's place, and IsValidEAN does not trim a trailing blank.
    EXPECT_THROW(EsEANValido("40063813339A1"), EConversion);
    EXPECT_THROW(EsEANValido("400638133393X"), EConversion);
    EXPECT_THROW(TUtilCadena::IsValidEAN("1234567890123 "), EConversion);
}

TEST(Identificadores, Ean13CheckDigitAndGeneration)
{
    // The standard EAN-13 weighting 1,3,1,3… from the left applies. For 200000000001 the sum is
    // 2×1 + 1×3 = 5, and 10 − 5 gives "5"; a sum ending in 0 gives "0".
    EXPECT_EQ(DigitoControlEAN13("400638133393"), "1");
    EXPECT_EQ(DigitoControlEAN13("200000000001"), "5");
    EXPECT_EQ(DigitoControlEAN13("000000000000"), "0");
    // A wrong length gives std::invalid_argument whose message starts with the input, while twelve
    // characters containing a letter give EConversion instead.
    try {
        DigitoControlEAN13("4006381333931");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "4006381333931 no tiene la longitud correcta");
    }
    EXPECT_THROW(DigitoControlEAN13(""), std::invalid_argument);
    EXPECT_THROW(DigitoControlEAN13("40063813339a"), EConversion);

    // The generated code is "2", then the number padded with zeros to eleven digits, then its
    // check digit. 1 gives 200000000001 + "5", the largest int still fits, and negatives raise
    // EConversion.
    EXPECT_EQ(TUtilCadena::GeneraEAN13(1), "2000000000015");
    EXPECT_EQ(TUtilCadena::GeneraEAN13(2147483647), "2021474836474");
    EXPECT_TRUE(EsEANValido(TUtilCadena::GeneraEAN13(987654)));
    EXPECT_THROW(TUtilCadena::GeneraEAN13(-1), EConversion);

    // Twelve digits get the check digit appended; thirteen digits get their last digit replaced by
    // the correct one.
    EXPECT_EQ(TUtilCadena::GenerarValidEAN("400638133393"), "4006381333931");
    EXPECT_EQ(TUtilCadena::GenerarValidEAN("4006381333939"), "4006381333931");   // check digit replaced
}

TEST(Identificadores, GenerarValidEanWarnsOnOtherLengths)
{
    // While this object lives, dialogs are answered from a script instead of being shown. After
    // the call, no unscripted dialog may have appeared and the queued answer must be used up, so
    // the warning box appeared exactly once.
    ScopedScriptedDialogs dialogs;
    dialogs->answerBox(1, "Error interno");
    EXPECT_EQ(TUtilCadena::GenerarValidEAN("12345"), "");
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
    EXPECT_EQ(dialogs->pending(), 0);
}

TEST(Identificadores, EmailPlausibility)
{
    // Blank text counts as valid. Otherwise the text is trimmed and split at ";", and each
    // non-empty field must hold exactly one "@" with text before it, no inner blank, and a domain
    // whose "." neither begins nor ends it.
    struct Row { const char *text; bool valid; };
    const Row rows[] = {
        {"", true},
        {"   ", true},
        {"ana@tienda.es", true},
        {" ana@tienda.es ", true},
        {"a@b.c", true},
        {"ana @tienda.es", false},
        {"@tienda.es", false},
        {"ana", false},
        {"ana@.es", false},       // domain begins with "."
        {"ana@tiendaes.", false}, // domain ends with its only "."
        {"ana@tiendaes", false},
        {"ana@@tienda.es", false},
        {"ana@tienda.es@x", false},
        {"a@b.c;d@e.f", true},
        {"a@b.c;d@e.f;", true},
        {"a@b.c;;d@e.f", true},   // empty fields between separators pass
        {"mal;d@e.f", false},     // first invalid, second valid
        {"a@b.c;mal", false},
        {";", true},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(TUtilCadena::validaEMail(r.text), r.valid) << r.text;
    }
}

TEST(Identificadores, ProvinceOfPostalCode)
{
    struct Row { int cp; const char *province; };
    // Codes are read as five digits with the leading zero implied, so 1001 and 8001 get a province
    // from their first two digits. Prefixes with no province, such as 00 and 53, give the empty
    // text.
    const Row rows[] = {
        {1001, "ALAVA"}, {28080, "MADRID"}, {52001, "MELILLA"}, {15001, "A CORUÑA"}, {8001, "BARCELONA"},
        {53000, ""},     {0, ""},           {999, ""},          {99999, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilCadena::ProvinciaCorrespondiente(r.cp), QString::fromUtf8(r.province)) << r.cp;
    // Values outside 0..99999 must throw, and any std::exception with this message is accepted.
    for (int bad : {100000, -1}) {
        try {
            TUtilCadena::ProvinciaCorrespondiente(bad);
            ADD_FAILURE() << bad;
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "Valor incorrecto para el codigo postal");
        }
    }
}
