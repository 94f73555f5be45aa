/*
 * Builds the updater window from the command-line arguments. When the window names a settings
 * file, it reads CONFIG/Idioma from it (ESP by default), installs that language and translates the
 * window before showing it.
 */
#include "core/TIdioma.h"
#include "platform/ini/IniFile.h"
#include "updater/TFrActQv40.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Actualización Gestión Brezal"));
    // mid(1) drops the program's own path, so the window gets only the arguments after it.
    TFrActQv40 ventana(QCoreApplication::arguments().mid(1));
    // The language of the program it updates, when that has settings.
    const QString ini = ventana.FicheroIniActualizador();
    if (!ini.isEmpty()) {
        const QString idioma = IniFile(ini).ReadString(QStringLiteral("CONFIG"), QStringLiteral("Idioma"), QStringLiteral("ESP"));
        TIdioma::instalar(std::make_unique<TIdioma>(idioma));
        TIdioma::instancia().DiccionarioFormlario(&ventana);
    }
    ventana.show();
    return app.exec();
}
