#include "platform/ini/IniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <optional>

using qvtest::TempDirTest;

namespace {

class IniFileTest : public TempDirTest
{
protected:
    QString file(const QByteArray &bytes) { return writeFile(QStringLiteral("w.ini"), bytes); }
    QByteArray bytes() { return readFile(QStringLiteral("w.ini")); }
};

struct ReadCase {
    const char *what;
    QByteArray file;
    const char *section;
    const char *key;
    std::optional<QString> expected; // nullopt: the key is missing
};

TEST_F(IniFileTest, ReadsTrickyFiles)
{
    const ReadCase cases[] = {
        {"CRLF", "[CONFIG]\r\nCajaDefecto=3\r\n", "CONFIG", "CajaDefecto", QStringLiteral("3")},
        {"LF only", "[CONFIG]\nCajaDefecto=3\n", "CONFIG", "CajaDefecto", QStringLiteral("3")},
        {"CR only", "[CONFIG]\rA=1\rCajaDefecto=3\r", "CONFIG", "CajaDefecto", QStringLiteral("3")},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[CONFIG]\r\nN=Pe\xC3\xB1" "a\r\n", "CONFIG", "N", QStringLiteral("Peña")},
        {"no line end at the end", "[CONFIG]\r\nA=x", "CONFIG", "A", QStringLiteral("x")},
        {"first duplicate wins", "[CONFIG]\r\nA=1\r\nA=2\r\n", "CONFIG", "A", QStringLiteral("1")},
        {"section and key case", "[config]\r\ncajadefecto=4\r\n", "CONFIG", "CAJADEFECTO", QStringLiteral("4")},
        {"trimmed", "[ CONFIG ]\r\n  A  =   x y  \r\n", "CONFIG", "A", QStringLiteral("x y")},
        {"quotes dropped", "[CONFIG]\r\nA=\"a b\"\r\n", "CONFIG", "A", QStringLiteral("a b")},
        {"inner quotes kept", "[CONFIG]\r\nF=and x > \"now\"\r\n", "CONFIG", "F", QStringLiteral("and x > \"now\"")},
        {"present but empty", "[CONFIG]\r\nA=\r\n", "CONFIG", "A", QString()},
        {"value holding =", "[CONFIG]\r\nA=b=c\r\n", "CONFIG", "A", QStringLiteral("b=c")},
        {"CP1252 ñ and €", "[CONFIG]\r\nN=Pe\xF1" "a 5\x80\r\n", "CONFIG", "N", QStringLiteral("Peña 5€")},
        {"missing section", "[OTRA]\r\nA=1\r\n", "CONFIG", "A", std::nullopt},
        {"key before any section", "A=1\r\n[CONFIG]\r\n", "CONFIG", "A", std::nullopt},
        {"comment ;", "[CONFIG]\r\n;A=1\r\n", "CONFIG", "A", std::nullopt},
        {"comment #", "[CONFIG]\r\n#A=1\r\n", "CONFIG", "A", std::nullopt},
        {"broken lines skipped", "[CONFIG]\r\nbasura sin igual\r\n=sin clave\r\nB=2\r\n", "CONFIG", "B", QStringLiteral("2")},
        {"other section's key", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", "y", std::nullopt},
        {"repeated section", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=3\r\nz=4\r\n", "A", "z", QStringLiteral("4")},
        {"repeated section, first wins", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=3\r\n", "A", "x", QStringLiteral("1")},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(file(c.file));
        const QString section = QString::fromLatin1(c.section), key = QString::fromLatin1(c.key);
        EXPECT_EQ(ini.ValueExists(section, key), c.expected.has_value());
        EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("<def>")), c.expected.value_or(QStringLiteral("<def>")));
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    IniFile ini(path(QStringLiteral("no.ini")));
    EXPECT_TRUE(ini.ErrorString().isEmpty());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("CONFIG")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CONFIG"), QStringLiteral("A"), 7), 7);
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    const struct {
        const char *stored;
        int asInteger; // with default -99
        bool asBool;   // with default true
    } cases[] = {
        {"12", 12, true},          {"-3", -3, true},          {"0", 0, false},
        {"$1F", 31, true},         {"0x10", 16, true},        {"0XfF", 255, true},
        {"abc", -99, true},        {"1.5", -99, true},        {"", -99, true},
        {"S", -99, true},          {"N", -99, true},          {"99999999999", -99, true},
        {"2147483647", 2147483647, true}, {"-2147483648", -2147483648, true}, {"+5", 5, true},
        {"1 2", -99, true},        {"$", -99, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        IniFile ini(file(QByteArray("[S]\r\nK=") + c.stored + "\r\n"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), -99), c.asInteger);
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), c.asBool);
    }
}

TEST_F(IniFileTest, RewriteKeepsEveryOtherByte)
{
    const QByteArray original = "; cabecera\r\n"
                                "suelta\r\n"
                                "[CONFIG]\r\n"
                                "# comentario\r\n"
                                "Nombre=Pe\xF1" "a\r\n"
                                "Moneda=\x80\r\n"
                                "linea rota\r\n"
                                "CajaDefecto=1\r\n"
                                "\r\n"
                                "[ACCESO]\r\n"
                                "DataDir=localhost:/datos\r\n";
    const QString p = file(original);
    {
        IniFile ini(p);
        // Writing back what was read changes nothing, CP1252 characters included.
        ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Nombre"), QStringLiteral("Peña")));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("config"), QStringLiteral("MONEDA"), QStringLiteral("€")));
    }
    EXPECT_EQ(bytes(), original);

    IniFile ini(p);
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("CONFIG"), QStringLiteral("cajadefecto"), 2));
    QByteArray expected = original;
    expected.replace("CajaDefecto=1", "CajaDefecto=2"); // the key keeps its spelling in the file
    EXPECT_EQ(bytes(), expected);
}

TEST_F(IniFileTest, WritesCrlfAndPlacesNewKeys)
{
    const QString p = file("[CONFIG]\nA=1\nA=9\n\n[ACCESO]\nB=2\n");
    IniFile ini(p);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("5")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Nueva"), QStringLiteral("x")));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("NUEVA"), QStringLiteral("K"), true));
    EXPECT_EQ(bytes(), QByteArray("[CONFIG]\r\nA=5\r\nA=9\r\nNueva=x\r\n\r\n[ACCESO]\r\nB=2\r\n[NUEVA]\r\nK=1\r\n"));

    IniFile again(p);
    EXPECT_EQ(again.ReadString(QStringLiteral("CONFIG"), QStringLiteral("A")), QStringLiteral("5"));
    EXPECT_EQ(again.ReadSection(QStringLiteral("config")), QStringList({QStringLiteral("A"), QStringLiteral("Nueva")}));
}

TEST_F(IniFileTest, WriteCreatesFile)
{
    IniFile ini(path(QStringLiteral("nuevo.ini")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Idioma"), QStringLiteral("ESP")));
    EXPECT_EQ(readFile(QStringLiteral("nuevo.ini")), QByteArray("[CONFIG]\r\nIdioma=ESP\r\n"));
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection)
{
    const QString p = file("[CONFIG]\r\nA=1\r\nB=2\r\na=3\r\n[X]\r\nC=1\r\n[config]\r\nA=4\r\nD=5\r\n");
    IniFile ini(p);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("x")));
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("CONFIG"), QStringLiteral("A")));
    // No duplicate comes back once the key is deleted.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("CONFIG"), QStringLiteral("A")));
    EXPECT_EQ(bytes(), QByteArray("[CONFIG]\r\nB=2\r\n[X]\r\nC=1\r\n[config]\r\nD=5\r\n"));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("Config")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("CONFIG")));
    EXPECT_EQ(bytes(), QByteArray("[X]\r\nC=1\r\n"));
    EXPECT_TRUE(ini.DeleteKey(QStringLiteral("X"), QStringLiteral("nada"))); // nothing to delete is no error
}

TEST_F(IniFileTest, RefusesWhatTheFileCannotHold)
{
    const QByteArray original = "[CONFIG]\r\nA=1\r\n";
    const QString p = file(original);
    IniFile ini(p);
    const struct {
        const char *what;
        QString section, key, value;
    } cases[] = {
        {"character outside CP1252", QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("漢")},
        {"line break in value", QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("a\r\nB=2")},
        {"= in key", QStringLiteral("CONFIG"), QStringLiteral("A=B"), QStringLiteral("x")},
        {"] in section", QStringLiteral("CON]FIG"), QStringLiteral("A"), QStringLiteral("x")},
        {"empty key", QStringLiteral("CONFIG"), QString(), QStringLiteral("x")},
        {"key read as a comment", QStringLiteral("CONFIG"), QStringLiteral(";A"), QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_FALSE(ini.ErrorString().isEmpty());
        EXPECT_EQ(ini.ReadString(QStringLiteral("CONFIG"), QStringLiteral("A")), QStringLiteral("1"));
    }
    EXPECT_EQ(bytes(), original);
}

TEST_F(IniFileTest, UnwritableFileReportsAndKeepsTheChangeInMemory)
{
    const QString dir = path(QStringLiteral("falta"));
    IniFile ini(dir + QStringLiteral("/w.ini"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_TRUE(ini.ErrorString().contains(QStringLiteral("No se puede escribir")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CONFIG"), QStringLiteral("A")), QStringLiteral("1"));

    // Once the folder is there the same object saves what it holds.
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readFile(QStringLiteral("falta/w.ini")), QByteArray("[CONFIG]\r\nA=1\r\n"));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    // A folder where the file should be: it cannot be read, so it must not be replaced either.
    const QString p = path(QStringLiteral("carpeta.ini"));
    ASSERT_TRUE(QDir().mkpath(p));
    IniFile ini(p);
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_FALSE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_TRUE(QFileInfo(p).isDir());
}

TEST_F(IniFileTest, FilesThatCannotBeReadWithoutLossAreRefusedAndKept)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16 LE with BOM", QByteArray("\xFF\xFE[\0C\0]\0\r\0\n\0A\0=\0" "1\0", 20)},
        {"UTF-16 BE with BOM", QByteArray("\xFE\xFF\0[\0C\0]\0\r\0\n\0A\0=\0" "1", 20)},
        {"UTF-16 without BOM", QByteArray("[\0C\0]\0\r\0\n\0A\0=\0" "1\0", 18)},
        {"UTF-8 mark but Latin-1 bytes", "\xEF\xBB\xBF[C]\r\nN=Pe\xF1" "a\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = file(c.bytes);
        IniFile ini(p);
        EXPECT_TRUE(ini.ErrorString().contains(QStringLiteral("No se puede leer"))) << qPrintable(ini.ErrorString());
        EXPECT_FALSE(ini.WriteString(QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("2")));
        EXPECT_EQ(bytes(), c.bytes);
    }
}

TEST_F(IniFileTest, Utf8FileIsWrittenBackAsUtf8AndCrOnlyAsCrlf)
{
    file("\xEF\xBB\xBF[C]\r\nN=Pe\xC3\xB1" "a\r\n");
    IniFile utf8(path(QStringLiteral("w.ini")));
    ASSERT_TRUE(utf8.WriteString(QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Ōsaka")));
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[C]\r\nN=Pe\xC3\xB1" "a\r\nM=\xC5\x8Csaka\r\n"));

    file("[C]\rA=1\r;nota\r");
    IniFile cr(path(QStringLiteral("w.ini")));
    ASSERT_TRUE(cr.WriteString(QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), QByteArray("[C]\r\nA=2\r\n;nota\r\n"));
}

TEST_F(IniFileTest, ReadSectionListsEachKeyOnceInFileOrder)
{
    IniFile ini(file("[C]\r\nb=1\r\nA=2\r\nB=3\r\n[D]\r\nz=1\r\n[c]\r\na=4\r\nd=5\r\n"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("C")), (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("d")}));
}

TEST_F(IniFileTest, WithoutAutoFlushNothingReachesTheFileUntilUpdateFile)
{
    const QByteArray original = "[CONFIG]\r\nA=1\r\n";
    const QString p = file(original);
    IniFile ini(p, false);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("2")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("B"), QStringLiteral("3")));
    EXPECT_EQ(bytes(), original);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(bytes(), QByteArray("[CONFIG]\r\nA=2\r\nB=3\r\n"));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), QStringLiteral("9")));
    ASSERT_TRUE(ini.Reload()); // drops the unsaved change
    EXPECT_EQ(ini.ReadString(QStringLiteral("CONFIG"), QStringLiteral("A")), QStringLiteral("2"));
}

} // namespace
