// The start script on a home whose settings or data folder cannot be written: one Spanish message
// naming the folder, and nothing installed or built first.
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

class RunShTest : public qvtest::TempDirTest
{
};

TEST_F(RunShTest, AFolderThatCannotBeWrittenIsNamedOnceInSpanish)
{
    // A plain file where a folder should be: nothing can be made under it, even by the superuser.
    const QString bloqueo = writeFile(QStringLiteral("fichero"), "x");
    const struct {
        const char *variable;
        const char *para;
    } casos[] = {{"XDG_CONFIG_HOME", "la configuración del puesto"},
                 {"XDG_DATA_HOME", "los datos de demostración y el registro del programa"}};
    for (const auto &c : casos) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("datos")));
        env.insert(QString::fromLatin1(c.variable), bloqueo + QStringLiteral("/xdg"));
        env.insert(QStringLiteral("BUILD_DIR"), path(QStringLiteral("build")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {qvtest::sourceDir() + QStringLiteral("/scripts/run.sh")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << c.variable;
        EXPECT_EQ(err.count(QStringLiteral("No se puede escribir")), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("\"%1/xdg/QV40Zev\", donde se guarda %2.")
                                     .arg(bloqueo, QString::fromUtf8(c.para))))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("mkdir"))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("build")))) << "nothing is built first";
    }
}

} // namespace
