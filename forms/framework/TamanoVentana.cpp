#include "forms/framework/TamanoVentana.h"

#include "core/TConstantes.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QScreen>
#include <QWidget>

namespace TamanoVentana {

namespace {
const QString kSeccion = QStringLiteral("VENTANAS");

QString clave(const QString &nombre, const char *que)
{
    // Names of windows are identifiers; anything else is kept out of the key.
    QString n;
    for (const QChar c : nombre)
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            n += c;
    return n + QLatin1Char('.') + QLatin1String(que);
}
} // namespace

QString Fichero()
{
    const TConstantes *c = TConstantes::Global();
    if (!c)
        return QString();
    const QString dir = c->DirIni();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("Ventanas.ini"));
}

Guardado Lee(const QString &nombre)
{
    Guardado g;
    const QString f = Fichero();
    if (f.isEmpty() || nombre.isEmpty() || !QFileInfo::exists(f))
        return g;
    const IniFile ini(f, false);
    const int ancho = ini.ReadInteger(kSeccion, clave(nombre, "Ancho"), 0);
    const int alto = ini.ReadInteger(kSeccion, clave(nombre, "Alto"), 0);
    if (ancho > 0 && alto > 0)
        g.tamano = QSize(ancho, alto);
    g.maximizada = ini.ReadBool(kSeccion, clave(nombre, "Maximizada"), false);
    return g;
}

void Guarda(const QString &nombre, QSize tamano, bool maximizada)
{
    const QString f = Fichero();
    if (f.isEmpty() || nombre.isEmpty() || !tamano.isValid())
        return;
    QDir().mkpath(QFileInfo(f).absolutePath());
    IniFile ini(f, false);
    ini.WriteInteger(kSeccion, clave(nombre, "Ancho"), tamano.width());
    ini.WriteInteger(kSeccion, clave(nombre, "Alto"), tamano.height());
    ini.WriteBool(kSeccion, clave(nombre, "Maximizada"), maximizada);
    ini.UpdateFile();
}

QSize Ajusta(const QWidget &w, QSize tamano)
{
    const QScreen *s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!s)
        return tamano;
    // The frame the window manager adds around the window is left room for.
    const QSize libre = s->availableGeometry().size() - QSize(8, 40);
    return tamano.boundedTo(libre).expandedTo(w.minimumSizeHint().boundedTo(libre));
}

int AltoLineas(const DBGrid &rejilla, int lineas)
{
    const int barra = rejilla.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return rejilla.horizontalHeader()->sizeHint().height() + lineas * rejilla.verticalHeader()->defaultSectionSize()
           + 2 * rejilla.frameWidth() + barra;
}

void Documento(QWidget &ventana, DBGrid &rejilla, int lineas)
{
    rejilla.setMinimumHeight(AltoLineas(rejilla, lineas));
    ventana.resize(Ajusta(ventana, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

} // namespace TamanoVentana
