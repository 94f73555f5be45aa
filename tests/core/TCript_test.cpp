#include "core/TCript.h"
#include "core/TSecuriti.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

const QString kAlfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
const QString kClave = QStringLiteral("QWPLMZNBXCVTRYUIOA");

} // namespace

TEST(TCript, DefaultTableAndSettings)
{
    TCript c;
    EXPECT_EQ(c.Patron.size(), 96);
    EXPECT_EQ(QSet<QChar>(c.Patron.begin(), c.Patron.end()).size(), 96);
    EXPECT_TRUE(c.Key1().isEmpty());
    EXPECT_EQ(c.Key2(), 7);
    EXPECT_TRUE(c.Metod1() && c.Metod2() && c.Metod3());
}

TEST(TCript, SingleStepsGiveTheKnownResults)
{
    TCript c;
    const QString last = c.Patron.right(1);
    const struct
    {
        const char *name;
        QString text, key;
        bool uno, dos, tres;
        QString expected;
    } cases[] = {
        {"transposition, one block and a tail", QStringLiteral("ABCDEFGH"), {}, false, false, true, QStringLiteral("BEDFACGH")},
        {"transposition, short text unchanged", QStringLiteral("ABCDE"), {}, false, false, true, QStringLiteral("ABCDE")},
        {"transposition, two blocks", QStringLiteral("ABCDEFabcdef"), {}, false, false, true, QStringLiteral("BEDFACbedfac")},
        {"shift of the last character wraps to position Key2", last, {}, false, true, false, c.Patron.mid(6, 1)},
        {"shift of the first character", c.Patron.left(1), {}, false, true, false, c.Patron.mid(7, 1)},
        // Key "y" sits at position 2: every character moves two places, wrapping past the end.
        {"substitution, one-character key", QStringLiteral("Z9ÁÑ"), QStringLiteral("y"), true, false, false,
         QStringLiteral("9wZy")},
        // A key longer than the text: only its first characters are used.
        {"substitution, long key", QStringLiteral("ZZ"), QStringLiteral("yZ9X"), true, false, false, QStringLiteral("9y")},
        {"empty text", QString(), QStringLiteral("y"), true, true, true, QString()},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        const QString enc = c.Encriptacion(t.text, t.key, t.uno, t.dos, t.tres);
        EXPECT_EQ(enc, t.expected);
        EXPECT_EQ(c.Desencriptacion(enc, t.key, t.uno, t.dos, t.tres), t.text);
    }
}

// Values of the workstation ini file: 36-character table, 18-letter key, default shift.
TEST(TCript, EncodedIniValuesHaveFixedEncodings)
{
    TCript c;
    c.Patron = kAlfabeto;
    c.setKey1(kClave);
    const struct
    {
        const char *plain, *encoded;
    } cases[] = {
        {"MANTENIMIENTO1", "4YCKAAVGOK3DDX"},
        {"CLAVE2024", "FYEZ0XLBZ"},
        {"Z9", "N3"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "5YWCYZQDTC1DJC5ZBGNGEUGH8VBUJV1UNHTY"},
    };
    for (const auto &t : cases) {
        EXPECT_EQ(c.Encriptar(QString::fromLatin1(t.plain)), QString::fromLatin1(t.encoded));
        EXPECT_EQ(c.Desencriptar(QString::fromLatin1(t.encoded)), QString::fromLatin1(t.plain));
    }
}

TEST(TCript, RoundTripOverTheDefaultTable)
{
    TCript c;
    c.setKey1(QStringLiteral("Clave"));
    EXPECT_EQ(c.Encriptar(QStringLiteral("Hola, año 2024: ¿qué tal?")), QStringLiteral("ª?íjRT;7LyTfEljM-3g(34lj4"));
    QRandomGenerator rng(42);
    for (int n = 0; n < 200; ++n) {
        QString text;
        const int len = int(rng.bounded(40));
        for (int i = 0; i < len; ++i)
            text += c.Patron[rng.bounded(int(c.Patron.size()))];
        c.setMetod1(n % 2 == 0);
        c.setMetod2(n % 3 != 0);
        c.setMetod3(n % 5 != 0);
        EXPECT_EQ(c.Desencriptar(c.Encriptar(text)), text) << text.toStdString();
    }
}

TEST(TCript, CharactersOutsideTheTableSurvive)
{
    TCript c;
    c.Patron = kAlfabeto;
    c.setKey1(kClave);
    const QString text = QStringLiteral("AB-ñ c9");
    const QString enc = c.Encriptar(text);
    EXPECT_EQ(c.Desencriptar(enc), text);
    c.setKey1(QString());  // step 1 with no key changes nothing
    EXPECT_EQ(c.Desencriptar(c.Encriptar(text)), text);
}

// --- the record file ------------------------------------------------------------------------------

namespace {

class TSecuritiTest : public qvtest::TempDirTest
{
protected:
    TSecuriti s;
    int errors = 0;
    void SetUp() override { s.OnError = [this](TSecuriti *) { ++errors; }; }
    QString file(const QString &content)
    {
        QByteArray b;
        for (QChar ch : content) {
            b.append(char(ch.unicode() & 0xFF));
            b.append(char(ch.unicode() >> 8));
        }
        return writeFile(QStringLiteral("reg.dat"), b);
    }
    QString content()
    {
        const QByteArray b = readFile(QStringLiteral("reg.dat"));
        QString r;
        for (int i = 0; i + 1 < b.size(); i += 2)
            r += QChar(char16_t(uchar(b[i]) | (uchar(b[i + 1]) << 8)));
        return r;
    }
};

} // namespace

TEST_F(TSecuritiTest, WriteReplacesTheFirstEntryOfThatName)
{
    const QString f = file(QStringLiteral("[a]uno[b]dos[b]tres"));
    s.EscribirRegistroFich(QStringLiteral("nuevo"), f, QStringLiteral("b"));
    EXPECT_EQ(content(), QStringLiteral("[a]uno[b]nuevo[b]tres"));
    EXPECT_EQ(s.LeerRegistroFich(f, QStringLiteral("b")), QStringLiteral("nuevo"));
    EXPECT_EQ(s.LeerRegistroFich(f, QStringLiteral("a")), QStringLiteral("uno"));
    EXPECT_EQ(errors, 0);
    s.EscribirRegistroFich(QStringLiteral("último"), f, QStringLiteral("b"));
    EXPECT_EQ(content(), QStringLiteral("[a]uno[b]último[b]tres"));
}

TEST_F(TSecuritiTest, UnknownNameLeavesTheFileAndFiresOnError)
{
    const QString f = file(QStringLiteral("[a]uno"));
    s.EscribirRegistroFich(QStringLiteral("x"), f, QStringLiteral("zz"));
    EXPECT_EQ(content(), QStringLiteral("[a]uno"));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(s.LeerRegistroFich(f, QStringLiteral("zz")), QString());
    EXPECT_EQ(errors, 2);

    s.AppendToken(f, QStringLiteral("zz"));
    s.EscribirRegistroFich(QStringLiteral("valor"), f, QStringLiteral("zz"));
    EXPECT_EQ(content(), QStringLiteral("[a]uno[zz]valor"));
    s.CloseSeparator(f);
    EXPECT_EQ(content(), QStringLiteral("[a]uno[zz]valor]"));
    EXPECT_EQ(errors, 2);
}

TEST_F(TSecuritiTest, OnlyTheLastThousandBytesAreRead)
{
    const QString f = file(QStringLiteral("[viejo]v") + QString(600, QLatin1Char('x')) + QStringLiteral("[nuevo]n"));
    EXPECT_EQ(s.LeerRegistroFich(f, QStringLiteral("viejo")), QString());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(s.LeerRegistroFich(f, QStringLiteral("nuevo")), QStringLiteral("n"));
}

TEST_F(TSecuritiTest, EncodedEntriesRoundTrip)
{
    const QString f = file(QString());
    s.setKey1(QStringLiteral("Llave"));
    s.AppendTokenCript(f, QStringLiteral("Usuario"));
    s.EscribirRegistroFichCript(QStringLiteral("Secreto 123"), f, QStringLiteral("Usuario"));
    EXPECT_FALSE(content().contains(QStringLiteral("Secreto")));
    EXPECT_FALSE(content().contains(QStringLiteral("Usuario")));
    EXPECT_EQ(s.LeerRegistroFichCript(f, QStringLiteral("Usuario")), QStringLiteral("Secreto 123"));
    EXPECT_EQ(errors, 0);
}
