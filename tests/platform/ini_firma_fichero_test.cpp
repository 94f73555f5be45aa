#include "platform/ini/FirmaFichero.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using qvtest::TempDirTest;

namespace {

class FirmaFicheroTest : public TempDirTest
{
};

// A missing file is a state of its own: settled, equal to another missing one, never to a file.
TEST_F(FirmaFicheroTest, AMissingFileHasASignatureToo)
{
    const FirmaFichero nada = FirmaFichero::de(path(QStringLiteral("no.ini")));
    EXPECT_FALSE(nada.existe());
    EXPECT_TRUE(nada == FirmaFichero::de(QString()));
    EXPECT_TRUE(nada.asentada(0));
    EXPECT_EQ(FirmaFichero::contenido(path(QStringLiteral("no.ini"))), QByteArray(""));
    EXPECT_FALSE(FirmaFichero::contenido(path(QStringLiteral("no.ini"))).isNull());
    const QString f = writeFile(QStringLiteral("a.ini"), "x");
    EXPECT_TRUE(nada != FirmaFichero::de(f));
}

// An equal signature counts only once the file's last change is kAsentadaMs old.
TEST_F(FirmaFicheroTest, ASignatureSettlesAfterItsLastChange)
{
    const QString f = writeFile(QStringLiteral("a.ini"), "[A]\r\nX=1\r\n");
    const FirmaFichero firma = FirmaFichero::de(f);
    EXPECT_TRUE(firma.existe());
    EXPECT_TRUE(firma == FirmaFichero::de(f));
    const QFileInfo info(f);
    const qint64 cambio = std::max(info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch());
    EXPECT_FALSE(firma.asentada(cambio));
    EXPECT_FALSE(firma.asentada(cambio + FirmaFichero::kAsentadaMs - 2));
    EXPECT_TRUE(firma.asentada(cambio + FirmaFichero::kAsentadaMs + 1));
}

// What a cache asks: the file still holds what was read. A change of size, a file put in its place
// or other bytes of the same size are changes; the same bytes written again are not.
TEST_F(FirmaFicheroTest, AFileStaysTheSameWhileItsBytesDo)
{
    struct Caso {
        const char *que;
        std::function<void(const QString &)> cambia;
        bool igual;
    };
    const Caso casos[] = {
        {"untouched", [](const QString &) {}, true},
        {"same bytes written again", [](const QString &f) {
             QFile w(f);
             ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
             w.write("[A]\r\nX=1\r\n");
         }, true},
        {"other bytes, same size", [](const QString &f) {
             QFile w(f);
             ASSERT_TRUE(w.open(QIODevice::ReadWrite));
             w.write("[A]\r\nX=2\r\n");
         }, false},
        {"longer", [](const QString &f) {
             QFile w(f);
             ASSERT_TRUE(w.open(QIODevice::Append));
             w.write("Y=3\r\n");
         }, false},
        {"another file put in its place", [](const QString &f) {
             const QString otro = f + QStringLiteral(".nuevo");
             QFile w(otro);
             ASSERT_TRUE(w.open(QIODevice::WriteOnly));
             w.write("[A]\r\nX=9\r\n");
             w.close();
             ASSERT_EQ(::rename(QFile::encodeName(otro).constData(), QFile::encodeName(f).constData()), 0);
         }, false},
        {"removed", [](const QString &f) { QFile::remove(f); }, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        const QString f = writeFile(QStringLiteral("a.ini"), "[A]\r\nX=1\r\n");
        FirmaFichero firma = FirmaFichero::de(f);
        const QByteArray bytes = FirmaFichero::contenido(f);
        c.cambia(f);
        EXPECT_EQ(FirmaFichero::sigueIgual(f, firma, bytes), c.igual);
        if (c.igual) {
            EXPECT_TRUE(firma == FirmaFichero::de(f)) << "the signature follows the file";
        }
    }
}

} // namespace
