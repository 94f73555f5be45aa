#include "core/TUtilIni.h"

#include "platform/ini/EIniFileError.h"
#include "platform/ini/IniFile.h"

namespace {

// A file that exists but cannot be read raises instead of reading as empty.
void compruebaLectura(const IniFile &ini)
{
    if (!ini.ErrorString().isEmpty())
        throw EIniFileError(ini.ErrorString());
}

void escribe(IniFile &ini, const QString &seccion, const QString &clave, const QString &valor)
{
    if (!ini.WriteString(seccion, clave, valor))
        throw EIniFileError(ini.ErrorString());
}

} // namespace

void TUtilIni::LeerCadena(const QString &fichero, const QString &seccion, QString &valor, const QString &defecto,
                          const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    valor = ini.ReadString(seccion, clave);
    if (valor.isEmpty()) {
        escribe(ini, seccion, clave, defecto);
        valor = defecto;
    }
}

bool TUtilIni::LeerBool(const QString &fichero, const QString &seccion, bool defecto, const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    if (ini.ReadString(seccion, clave).isEmpty())
        escribe(ini, seccion, clave, defecto ? QStringLiteral("1") : QStringLiteral("0"));
    return ini.ReadBool(seccion, clave, defecto);
}

int TUtilIni::LeerEntero(const QString &fichero, const QString &seccion, int defecto, const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    if (ini.ReadString(seccion, clave).isEmpty())
        escribe(ini, seccion, clave, QString::number(defecto));
    return ini.ReadInteger(seccion, clave, defecto);
}

void TUtilIni::EscribeCadena(const QString &fichero, const QString &seccion, const QString &valor,
                             const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    escribe(ini, seccion, clave, valor);
}

void TUtilIni::EscribeBool(const QString &fichero, const QString &seccion, bool valor, const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    escribe(ini, seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

void TUtilIni::EscribeEntero(const QString &fichero, const QString &seccion, int valor, const QString &clave)
{
    IniFile ini(fichero);
    compruebaLectura(ini);
    escribe(ini, seccion, clave, QString::number(valor));
}
