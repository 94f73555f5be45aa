// Every file writer of the platform layer on a full disk: the writer reports the failure, the old
// file keeps every byte and no temporary file is left behind.
#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"
#include "support/TempDir.h"
#include "support/TinyDisk.h"

#include <QFile>
#include <functional>

using qvtest::TempDirTest;
using qvtest::TinyDisk;

namespace {

QByteArray contents(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegible>");
}

DataPacket packet(const QString &value)
{
    DataPacket pk;
    DataPacket::FieldInfo fi;
    fi.def = makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 40);
    pk.fields << fi;
    pk.rows << Row{value};
    return pk;
}

struct Writer {
    const char *what;
    const char *file;
    // Writes the value; false (with a text in `error`) when the writer reports a failure.
    std::function<bool(const QString &path, const QString &value, QString *error)> write;
};

const Writer kWriters[] = {
    {"AtomicFile", "a.txt",
     [](const QString &p, const QString &v, QString *e) { return AtomicFile::write(p, v.toUtf8(), e); }},
    {"IniFile", "w.ini",
     [](const QString &p, const QString &v, QString *e) {
         IniFile ini(p);
         const bool ok = ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("A"), v);
         *e = ini.ErrorString();
         return ok;
     }},
    {"SecretStore", "claves",
     [](const QString &p, const QString &v, QString *e) {
         SecretStore s(p);
         const bool ok = s.SetValue(QStringLiteral("CONFIG/Clave"), v);
         *e = s.ErrorString();
         return ok;
     }},
    {"DataPacket", "p.xml",
     [](const QString &p, const QString &v, QString *e) {
         try {
             packet(v).saveFile(p);
             return true;
         } catch (const DataSetError &x) {
             *e = x.message();
             return false;
         }
     }},
};

TEST_F(TempDirTest, WritersOnAFullDiskKeepTheOldFileAndReportTheError)
{
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.what);
        TinyDisk disk(path(QString::fromLatin1(w.what)));
        QVTEST_NEED_TINY_DISK(disk);
        const QString file = disk.path(QString::fromLatin1(w.file));
        QString error;
        ASSERT_TRUE(w.write(file, QStringLiteral("bueno"), &error)) << qPrintable(error);
        const QByteArray before = contents(file);
        ASSERT_FALSE(before.isEmpty());

        disk.fill();
        // A short value is the case that used to leave an empty file behind a "true".
        error.clear();
        EXPECT_FALSE(w.write(file, QStringLiteral("x"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("espacio"))) << qPrintable(error);
        EXPECT_EQ(contents(file), before);
        EXPECT_EQ(disk.entries(), QStringList{QString::fromLatin1(w.file)});
    }
}

} // namespace
