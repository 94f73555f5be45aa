/*
 * Each setting reads and writes its key in section kSeccionConfig through TLocalConfig, on the two
 * files held in file-scope variables that FijarFicheros sets and every setting object shares.
 * Valor turns the stored text into the value for its kind and writes the default back when the
 * text is empty. setValor first turns the given value into the stored form (digits, "1"/"0" or
 * plain text) and writes only when that succeeds.
 */
#include "core/TConfigLocalString.h"
#include "core/TIdioma.h"

#include "core/TLocalConfig.h"
#include "platform/ini/IniFile.h"

namespace {

// Set by TLocalConfig's constructor; shared by every setting object.
QString gFicheroIni;
QString gFicheroSecretos;

QString seccion()
{
    return QString::fromLatin1(TLocalConfig::kSeccionConfig);
}

} // namespace

TConfigLocalString::TConfigLocalString(const QString &clave_, const QVariant &valorDefecto_, int tipo)
    : clave(clave_), valorDefecto(valorDefecto_), tipoDatos(tipo)
{
}

void TConfigLocalString::FijarFicheros(const QString &ficheroIni, const QString &ficheroSecretos)
{
    gFicheroIni = ficheroIni;
    gFicheroSecretos = ficheroSecretos;
}

QVariant TConfigLocalString::Valor() const
{
    // A missing key and an empty value both come out as empty text.
    const QString texto = TLocalConfig::LeerTexto(gFicheroIni, gFicheroSecretos, seccion(), clave).value_or(QString());
    switch (tipoDatos) {
    case Entero: {
        const int def = valorDefecto.toInt();
        // An empty integer setting is written back as digits: a default of 5 stores "5".
        if (texto.isEmpty()) {
            TLocalConfig::EscribirTexto(gFicheroIni, gFicheroSecretos, seccion(), clave, QString::number(def));
            return def;
        }
        int v;
        // Text that is no integer gives the default and is not rewritten.
        return IniFile::ParseInteger(texto, &v) ? v : def;
    }
    case Booleano: {
        const bool def = valorDefecto.toBool();
        if (texto.isEmpty()) {
            TLocalConfig::EscribirTexto(gFicheroIni, gFicheroSecretos, seccion(), clave,
                                        def ? QStringLiteral("1") : QStringLiteral("0"));
            return def;
        }
        int v;
        // Any nonzero integer reads as true, so "2" is true.
        return IniFile::ParseInteger(texto, &v) ? v != 0 : def;
    }
    default:
        // Empty text counts as missing, so a text setting cannot stay empty; it reads and stores
        // its default.
        if (texto.isEmpty()) {
            const QString def = valorDefecto.toString();
            TLocalConfig::EscribirTexto(gFicheroIni, gFicheroSecretos, seccion(), clave, def);
            return def;
        }
        return texto;
    }
}

void TConfigLocalString::setValor(const QVariant &v) const
{
    QString texto;
    switch (tipoDatos) {
    case Entero:
        // A bool variant stores 1 or 0; anything else must be strictly integer text, or
        // EnteroEstricto raises before anything is written.
        texto = QString::number(v.typeId() == QMetaType::Bool ? int(v.toBool())
                                                              : TLocalConfig::EnteroEstricto(v.toString(), clave));
        break;
    case Booleano: {
        bool b;
        const QString s = v.toString().trimmed();
        int n;
        // Tried in order: a real bool, "true" or "false" in any case, then any integer, so " 3 "
        // stores "1". Anything else raises before writing.
        if (v.typeId() == QMetaType::Bool)
            b = v.toBool();
        else if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            b = true;
        else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            b = false;
        else if (IniFile::ParseInteger(s, &n))
            b = n != 0;
        else
            throw EConversionConfig(TraduceMensajeFmt(QStringLiteral("RSE_CFG_NO_LOGICO"), {s, clave}));
        texto = b ? QStringLiteral("1") : QStringLiteral("0");
        break;
    }
    default:
        texto = v.toString();
    }
    TLocalConfig::EscribirTexto(gFicheroIni, gFicheroSecretos, seccion(), clave, texto);
}

QString TConfigLocalString::AsString() const
{
    const QVariant v = Valor();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

int TConfigLocalString::AsInteger() const
{
    const QVariant v = Valor();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // Goes through the strict parse, so a text setting holding a non-number raises here.
    return TLocalConfig::EnteroEstricto(v.toString(), clave);
}
