// The fixed-width writer: field widths, padding and decimal separators as one table of cases; the
// file's bytes (Windows-1252, CR LF, no BOM); and what a failure leaves on disk.
#include "core/TIdioma.h"
#include "documents/accounting/TExportaUtil.h"
#include "platform/db/DataSetError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct CasoCampo {
    const char *separador;
    bool izquierda;
    int ancho;
    const char *texto;
    const char *relleno;
    const char *esperado;
};

class ConvertirStringTest : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(ConvertirStringTest, BringsTheFieldToItsWidth)
{
    const CasoCampo &c = GetParam();
    TExportaUtil w;
    w.SeparadorDecimal = QString::fromUtf8(c.separador);
    EXPECT_EQ(w.ConvertirString(c.izquierda, c.ancho, QString::fromUtf8(c.texto), QString::fromUtf8(c.relleno)),
              QString::fromUtf8(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ConvertirStringTest,
    ::testing::Values(
        // right-aligned numbers take the file's separator; without one they stay as they are
        CasoCampo{".", false, 10, "12,5", "0", "00000012.5"},
        CasoCampo{"", false, 10, "12,5", "0", "00000012,5"},
        CasoCampo{",", false, 15, "123.5", " ", "          123,5"},
        // left-aligned texts are padded after or cut, never touched otherwise
        CasoCampo{"", true, 6, "ABC", " ", "ABC   "},
        CasoCampo{"", true, 2, "ABC", " ", "AB"},
        CasoCampo{".", true, 5, "1,5", " ", "1,5  "},
        CasoCampo{",", true, 5, "1.5", " ", "1.5  "},
        // a right-aligned text longer than the field keeps its first characters
        CasoCampo{"", false, 2, "123", " ", "12"},
        CasoCampo{"", false, 0, "", " ", ""},
        CasoCampo{"", true, 3, "", " ", "   "},
        // widths count characters, not bytes
        CasoCampo{"", true, 6, "Peña", " ", "Peña  "}));

TEST(SustituirComaDecimal, ExchangesEveryOccurrence)
{
    EXPECT_EQ(TExportaUtil::sustituirComaDecimal(QStringLiteral("1,234,5"), QStringLiteral(".")), QStringLiteral("1.234.5"));
    EXPECT_EQ(TExportaUtil::sustituirComaDecimal(QStringLiteral("1.234.5"), QStringLiteral(",")), QStringLiteral("1,234,5"));
    EXPECT_EQ(TExportaUtil::sustituirComaDecimal(QStringLiteral("1.5"), QStringLiteral("'")), QStringLiteral("1'5"));
}

class ExportaUtilFicheroTest : public ::testing::Test
{
protected:
    QString ruta(const char *nombre) const { return dir.filePath(QString::fromLatin1(nombre)); }
    QStringList restos() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;
};

// Lines end in CR LF, the last one included; text is Windows-1252 without a byte-order mark;
// writing before the file is open or after it is closed does nothing.
TEST_F(ExportaUtilFicheroTest, WritesWindows1252LinesEndingInCrLf)
{
    TExportaUtil w;
    w.WriteBuffer(QStringLiteral("antes"));
    w.NuevoFichero(ruta("a.txt"));
    w.WriteBuffer(QStringLiteral("Peña"));
    w.WriteBuffer(QStringLiteral("€ 12"));
    w.CierraFichero();
    w.WriteBuffer(QStringLiteral("despues"));
    EXPECT_EQ(leer(ruta("a.txt")), QByteArray("Pe\xF1" "a\r\n\x80 12\r\n"));
    EXPECT_EQ(restos(), QStringList{QStringLiteral("a.txt")});
}

// An existing file starts empty; until the writer closes, the old file is what a reader finds.
TEST_F(ExportaUtilFicheroTest, ReplacesAnExistingFileOnlyWhenClosed)
{
    escribir(ruta("b.txt"), "viejo\r\nviejo\r\n");
    TExportaUtil w;
    w.NuevoFichero(ruta("b.txt"));
    w.NuevoFichero(ruta("otro.txt"));   // the open file stays the target
    w.WriteBuffer(QStringLiteral("nuevo"));
    EXPECT_EQ(leer(ruta("b.txt")), QByteArray("viejo\r\nviejo\r\n"));
    w.CierraFichero();
    EXPECT_EQ(leer(ruta("b.txt")), QByteArray("nuevo\r\n"));
    EXPECT_FALSE(QFile::exists(ruta("otro.txt")));
}

// A character outside Windows-1252 stops the writing instead of becoming "?"; a writer dropped
// before closing leaves the old file and no temporary file behind.
TEST_F(ExportaUtilFicheroTest, ARefusedCharacterLeavesTheOldFile)
{
    escribir(ruta("c.txt"), "viejo\r\n");
    {
        TExportaUtil w;
        w.NuevoFichero(ruta("c.txt"));
        w.WriteBuffer(QStringLiteral("bien"));
        try {
            w.WriteBuffer(QStringLiteral("Łódź"));
            ADD_FAILURE() << "no error";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Ł"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(leer(ruta("c.txt")), QByteArray("viejo\r\n"));
    EXPECT_EQ(restos(), QStringList{QStringLiteral("c.txt")});
}

// Files of one export appear together: none of them is under its name until all are complete.
TEST_F(ExportaUtilFicheroTest, SeveralFilesArePublishedTogether)
{
    TExportaUtil a, b;
    a.NuevoFichero(ruta("uno.txt"));
    b.NuevoFichero(ruta("dos.txt"));
    a.WriteBuffer(QStringLiteral("1"));
    b.WriteBuffer(QStringLiteral("2"));
    a.Completar();
    b.Completar();
    EXPECT_FALSE(QFile::exists(ruta("uno.txt")));
    a.Publicar();
    b.Publicar();
    EXPECT_EQ(leer(ruta("uno.txt")), QByteArray("1\r\n"));
    EXPECT_EQ(leer(ruta("dos.txt")), QByteArray("2\r\n"));
}

TEST_F(ExportaUtilFicheroTest, AMissingFolderCannotBeCreated)
{
    TExportaUtil w;
    const QString mal = ruta("no/existe/d.txt");
    try {
        w.NuevoFichero(mal);
        ADD_FAILURE() << "no error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se pudo crear el fichero : ") + QDir::toNativeSeparators(mal));
    }
    EXPECT_FALSE(w.Abierto());
    w.WriteBuffer(QStringLiteral("nada"));
    w.CierraFichero();
    EXPECT_FALSE(QFile::exists(mal));
}

// The writer's errors come from the message packets: a Basque workstation reads them in Basque.
TEST_F(ExportaUtilFicheroTest, ErrorsFollowTheInstalledLanguage)
{
    const QString sub = ruta("sub");
    const struct {
        const char *caso;
        std::function<void()> falla;
        const char *espanol, *euskera;
    } casos[] = {
        {"a folder that does not exist", [&] { TExportaUtil w; w.NuevoFichero(ruta("no/existe/d.txt")); },
         "No se pudo crear el fichero : ", "Ezin izan da fitxategia sortu: "},
        {"a character Windows-1252 lacks", [&] {
             TExportaUtil w;
             w.NuevoFichero(ruta("e.txt"));
             w.WriteBuffer(QStringLiteral("Ł"));
         }, "El carácter \"Ł\" (U+0141) no se puede escribir en el fichero", "\"Ł\" karakterea (U+0141) ezin da"},
        {"the folder gone before the file is renamed", [&] {
             ASSERT_TRUE(QDir().mkpath(sub));
             TExportaUtil w;
             w.NuevoFichero(sub + QStringLiteral("/f.txt"));
             w.WriteBuffer(QStringLiteral("x"));
             w.Completar();
             ASSERT_TRUE(QDir(sub).removeRecursively());
             w.Publicar();
         }, "No se puede escribir el fichero \"", "fitxategia idatzi: "},
    };
    for (const char *idioma : {"ESP", "EUS"}) {
        auto anterior = TIdioma::instalar(std::make_unique<TIdioma>(QString::fromLatin1(idioma)));
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(idioma) + ": " + c.caso);
            QString texto;
            try {
                c.falla();
            } catch (const DataSetError &e) {
                texto = e.message();
            }
            EXPECT_TRUE(texto.contains(QString::fromUtf8(QByteArray(idioma) == "EUS" ? c.euskera : c.espanol)))
                << texto.toStdString();
        }
        TIdioma::instalar(std::move(anterior));
    }
}

} // namespace
