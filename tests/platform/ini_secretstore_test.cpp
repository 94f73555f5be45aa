#include "platform/ini/SecretStore.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using SecretStoreTest = qvtest::TempDirTest;

namespace {

constexpr QFileDevice::Permissions kGroupOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST_F(SecretStoreTest, KeepsValuesInAnOwnerOnlyFile)
{
    const QString p = path(QStringLiteral("cfg/QV40Zev/claves"));
    SecretStore s(p);
    EXPECT_FALSE(s.Contains(QStringLiteral("CONFIG/SmtpUserPassword")));
    EXPECT_EQ(s.Value(QStringLiteral("CONFIG/SmtpUserPassword"), QStringLiteral("def")), QStringLiteral("def"));

    const QString raras = QStringLiteral("a=b\\c\nd\r ñ€ ");
    ASSERT_TRUE(s.SetValue(QStringLiteral("CONFIG/SmtpUserPassword"), raras)) << s.ErrorString().toStdString();
    ASSERT_TRUE(s.SetValue(QStringLiteral("ACCESO/NiPreguntes"), QString()));

    EXPECT_EQ(QFileInfo(p).permissions() & (kGroupOther | QFileDevice::ExeOwner), QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(p).absolutePath()).permissions() & kGroupOther, QFileDevice::Permissions());

    SecretStore again(p);
    EXPECT_EQ(again.Value(QStringLiteral("config/smtpuserpassword")), raras);
    EXPECT_TRUE(again.Contains(QStringLiteral("ACCESO/NiPreguntes")));
    EXPECT_EQ(again.Value(QStringLiteral("ACCESO/NiPreguntes"), QStringLiteral("x")), QString());

    ASSERT_TRUE(again.SetValue(QStringLiteral("CONFIG/SMTPUSERPASSWORD"), QStringLiteral("otra")));
    ASSERT_TRUE(again.Remove(QStringLiteral("acceso/nipreguntes")));
    EXPECT_FALSE(s.Contains(QStringLiteral("ACCESO/NiPreguntes")));
    EXPECT_EQ(s.Value(QStringLiteral("CONFIG/SmtpUserPassword")), QStringLiteral("otra"));
    EXPECT_EQ(readFile(QStringLiteral("cfg/QV40Zev/claves")), QByteArray("CONFIG/SmtpUserPassword=otra\n"));
}

TEST_F(SecretStoreTest, NarrowsAWidenedFile)
{
    const QString p = writeFile(QStringLiteral("claves"), "CONFIG/MiPasswordLocal=x\n");
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    SecretStore s(p);
    EXPECT_EQ(s.Value(QStringLiteral("CONFIG/MiPasswordLocal")), QStringLiteral("x"));
    EXPECT_EQ(QFileInfo(p).permissions() & kGroupOther, QFileDevice::Permissions());
    // A rewrite keeps it narrow too.
    ASSERT_TRUE(s.SetValue(QStringLiteral("CONFIG/MiPasswordLocal"), QStringLiteral("y")));
    EXPECT_EQ(QFileInfo(p).permissions() & kGroupOther, QFileDevice::Permissions());
}

TEST_F(SecretStoreTest, ReportsAFileItCannotWrite)
{
    const QString p = path(QStringLiteral("claves"));
    ASSERT_TRUE(QDir().mkpath(p)); // a folder where the file should be
    SecretStore s(p);
    EXPECT_FALSE(s.SetValue(QStringLiteral("CONFIG/A"), QStringLiteral("1")));
    EXPECT_FALSE(s.ErrorString().isEmpty());
}

} // namespace
