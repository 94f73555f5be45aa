#pragma once
// The texts that platform code shows to users, by their key in the program's message dictionary
// (the RSE_ rows). The program installs a lookup over its dictionary, so the texts follow the
// workstation's language; until then, and for a key the dictionary lacks, the Spanish text kept
// here is used. "%s" in a text takes the arguments in order.
//
//   throw DbError(Textos::texto("RSE_BD_SIN_CONEXION"));
//   Textos::texto("RSE_INI_NO_LEE", {fichero, motivo});
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace Textos {

// Returns the filled text of `clave` in the workstation's language, or an empty string when the
// dictionary has no row for it.
using Busqueda = std::function<QString(const QString &clave, const QStringList &argumentos)>;
void instalar(Busqueda busqueda);

QString texto(const char *clave, const QStringList &argumentos = {});

// A caption or prompt of a window in the workstation's language (the dictionary's labels); the text
// itself until the program installs the lookup.
using Rotulador = std::function<QString(const QString &texto)>;
void instalarRotulos(Rotulador rotulador);
QString rotulo(const QString &texto);

// The workstation's language as a locale, for what the toolkit names itself (a calendar's months
// and days); Spanish until the program installs its own.
using Idioma = std::function<QLocale()>;
void instalarIdioma(Idioma idioma);
QLocale idioma();

// Every key this layer uses with its Spanish text, for the dictionary's check.
QList<QPair<QString, QString>> espanol();

} // namespace Textos
