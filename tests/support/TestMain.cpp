// Entry point of every test program: one QApplication on the offscreen platform, so window tests
// run with no display, on a screen of the size the shops use (1366x768).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The platform reads its screen from a file when the application starts; the file is this
    // process's own (the programs it starts inherit it) and goes when it ends.
    QString configuracion;
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    if (plataforma.isEmpty() || plataforma == "offscreen") {
        configuracion = QDir::temp().filePath(QStringLiteral("qv-pantalla-%1.json").arg(QCoreApplication::applicationPid()));
        QFile f(configuracion);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "QV", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(configuracion));
    }
    // A runtime folder of this process's own (mode 0700): the scale's endpoint and other local
    // sockets of two test programs, or two copies of the suite, never meet on one name.
    QTemporaryDir ejecucion;
    if (ejecucion.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ejecucion.path()));
    // A held window refuses a write that does not say whether it can be repeated: the suite finds
    // one before a shop does, where it only keeps its rows locked.
    qputenv("QV_ESCRITURAS_DECLARADAS", "1");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const int r = [&] {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }();
    if (!configuracion.isEmpty())
        QFile::remove(configuracion);
    return r;
}
