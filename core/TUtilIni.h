#pragma once

#include <QString>

// Typed reads and writes of one ini file per call: each operation opens the file, does its work and
// closes it. A read that finds the key missing or empty writes the default back. Raises
// EIniFileError when the file cannot be read or written.
class TUtilIni
{
public:
    static void LeerCadena(const QString &fichero, const QString &seccion, QString &valor, const QString &defecto,
                           const QString &clave);
    static bool LeerBool(const QString &fichero, const QString &seccion, bool defecto, const QString &clave);
    static int LeerEntero(const QString &fichero, const QString &seccion, int defecto, const QString &clave);
    static void EscribeCadena(const QString &fichero, const QString &seccion, const QString &valor,
                              const QString &clave);
    static void EscribeBool(const QString &fichero, const QString &seccion, bool valor, const QString &clave);
    static void EscribeEntero(const QString &fichero, const QString &seccion, int valor, const QString &clave);
};
