// The workstation settings and the one-call ini helpers on a full disk and on files they cannot read.
#include "core/TLocalConfig.h"
#include "core/TSecuriti.h"
#include "core/TUtilIni.h"
#include "platform/ini/EIniFileError.h"
#include "support/TempDir.h"
#include "support/TinyDisk.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using SettingsFile = qvtest::TempDirTest;

QByteArray contents(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegible>");
}

struct Writer {
    const char *what;
    const char *file; // the file the write lands in
    std::function<void(const QString &ini, const QString &secrets, const QString &value)> write;
};

const Writer kWriters[] = {
    {"workstation setting", "QVZev.ini",
     [](const QString &ini, const QString &sec, const QString &v) {
         TLocalConfig(ini, sec).EscribirRegistro(QStringLiteral("CajaDefecto"), v, QStringLiteral("CONFIG"));
     }},
    {"workstation secret", "claves",
     [](const QString &ini, const QString &sec, const QString &v) {
         TLocalConfig(ini, sec).EscribirRegistro(QStringLiteral("SmtpUserPassword"), v, QStringLiteral("CONFIG"));
     }},
    {"one-call ini helper", "QVZev.ini",
     [](const QString &ini, const QString &, const QString &v) {
         TUtilIni::EscribeCadena(ini, QStringLiteral("CONFIG"), v, QStringLiteral("Impresora"));
     }},
    // This store reports through its event: turned into the same exception for the table.
    {"value store", "valores.dat",
     [](const QString &ini, const QString &, const QString &v) {
         const QString fichero = QFileInfo(ini).absolutePath() + QStringLiteral("/valores.dat");
         TSecuriti s;
         bool fallo = false;
         s.OnError = [&](TSecuriti *) { fallo = true; };
         if (!QFileInfo::exists(fichero)) { // the store writes only into an entry that exists
             QFile(fichero).open(QIODevice::WriteOnly);
             s.AppendToken(fichero, QStringLiteral("T"));
         }
         s.EscribirRegistroFich(v, fichero, QStringLiteral("T"));
         if (fallo)
             throw EIniFileError(QStringLiteral("sin espacio"));
     }},
};

TEST_F(SettingsFile, SettingsOnAFullDiskRaiseAndKeepTheirFiles)
{
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.what);
        qvtest::TinyDisk disk(path(QString::fromLatin1(w.what).replace(u' ', u'_')));
        QVTEST_NEED_TINY_DISK(disk);
        const QString ini = disk.path(QStringLiteral("QVZev.ini")), sec = disk.path(QStringLiteral("claves"));
        ASSERT_NO_THROW(w.write(ini, sec, QStringLiteral("bueno")));
        const QString target = disk.path(QString::fromLatin1(w.file));
        const QByteArray before = contents(target);
        ASSERT_FALSE(before.isEmpty());

        disk.fill();
        try {
            w.write(ini, sec, QStringLiteral("x"));
            ADD_FAILURE() << "no error";
        } catch (const EIniFileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("espacio"))) << qPrintable(e.message());
        }
        EXPECT_EQ(contents(target), before);
    }
}

TEST_F(SettingsFile, AnIniFileThatCannotBeReadRaisesInsteadOfReadingAsEmpty)
{
    const QByteArray utf16("\xFF\xFE[\0C\0O\0N\0F\0I\0G\0]\0", 18);
    const QString ini = writeFile(QStringLiteral("QVZev.ini"), utf16);
    TLocalConfig config(ini, path(QStringLiteral("claves")));
    EXPECT_THROW(config.LeerRegistro(QStringLiteral("CajaDefecto"), QStringLiteral("1"), QStringLiteral("CONFIG")),
                 EIniFileError);
    EXPECT_THROW(TUtilIni::LeerEntero(ini, QStringLiteral("CONFIG"), 1, QStringLiteral("CajaDefecto")), EIniFileError);
    EXPECT_EQ(readFile(QStringLiteral("QVZev.ini")), utf16);
}

} // namespace
