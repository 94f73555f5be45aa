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

TEST_F(SecretStoreTest, BytesThatAreNotUtf8AreRefusedNotReencoded)
{
    // A password typed into the file by hand in Latin-1.
    const QByteArray original = "CONFIG/Otra=x\nCONFIG/Smtp=contrase\xF1" "a\n";
    const QString p = writeFile(QStringLiteral("claves"), original);
    SecretStore s(p);
    EXPECT_EQ(s.Value(QStringLiteral("CONFIG/Smtp"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_TRUE(s.ErrorString().contains(QStringLiteral("UTF-8"))) << qPrintable(s.ErrorString());
    EXPECT_FALSE(s.SetValue(QStringLiteral("CONFIG/Nueva"), QStringLiteral("y")));
    EXPECT_EQ(readFile(QStringLiteral("claves")), original);

    // A mark and CRLF from a hand editor are read as the same secrets.
    writeFile(QStringLiteral("claves"), "\xEF\xBB\xBF" "CONFIG/Smtp=contrase\xC3\xB1" "a\r\n");
    EXPECT_EQ(s.Value(QStringLiteral("CONFIG/Smtp")), QStringLiteral("contraseña"));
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
