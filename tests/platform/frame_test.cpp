#include "support/TempDir.h"

#include <QApplication>
#include <QFileInfo>

using qvtest::TempDirTest;

// The harness every later test relies on: offscreen platform and a private folder per test.
TEST_F(TempDirTest, GivesEachTestAWritableFolderAndOffscreenPlatform)
{
    ASSERT_TRUE(tmp.isValid());
    const QString p = writeFile(QStringLiteral("sub/a.txt"), "x");
    EXPECT_TRUE(QFileInfo::exists(p));
    EXPECT_EQ(readFile(QStringLiteral("sub/a.txt")), QByteArray("x"));
    EXPECT_EQ(QApplication::platformName(), QStringLiteral("offscreen"));
}
