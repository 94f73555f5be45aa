#include "core/TXMLSettings.h"

#include "core/EUtilError.h"
#include "core/TUtilFicheros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kFecha = QStringLiteral("dd/MM/yyyy");
const QString kFechaHora = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString nativo(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

void compruebaNombre(const QString &nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.\\-]*$"));
    if (!re.match(nombre).hasMatch())
        throw EUtilError(QStringLiteral("«%1» no es un nombre válido para el fichero de configuración").arg(nombre));
}

[[noreturn]] void errorConversion(const QString &texto, const QString &tipo, const QString &Section, const QString &Key)
{
    throw EUtilError(QStringLiteral("«%1» no es %2 válido (%3, %4)").arg(texto, tipo, Section, Key));
}

} // namespace

TXMLSettings::TXMLSettings(const QString &fileName)
    : FFileName(fileName)
{
    QFile f(fileName);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw EUtilError(QStringLiteral("No se puede leer el fichero de configuración %1").arg(nativo(fileName)));
        QString msg;
        int linea = 0, columna = 0;
        if (!FXMLDoc.setContent(f.readAll(), &msg, &linea, &columna))
            throw EUtilError(QStringLiteral("El fichero de configuración %1 no es un XML válido (línea %2, columna %3): %4")
                                 .arg(nativo(fileName))
                                 .arg(linea)
                                 .arg(columna)
                                 .arg(msg));
        if (FXMLDoc.documentElement().isNull())
            FXMLDoc.appendChild(FXMLDoc.createElement(QStringLiteral("Root")));
    } else {
        FXMLDoc.appendChild(FXMLDoc.createProcessingInstruction(QStringLiteral("xml"),
                                                                QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        FXMLDoc.appendChild(FXMLDoc.createElement(QStringLiteral("Root")));
    }
}

TXMLSettings::~TXMLSettings()
{
    try {
        Save();
    } catch (const EUtilError &e) {
        TUtilFicheros::log(e.message());
    }
}

void TXMLSettings::Save()
{
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EUtilError(QStringLiteral("No se puede escribir el fichero de configuración %1: %2")
                             .arg(nativo(FFileName), f.errorString()));
    f.write(FXMLDoc.toByteArray(2));
    if (!f.commit())
        throw EUtilError(QStringLiteral("No se puede escribir el fichero de configuración %1: %2")
                             .arg(nativo(FFileName), f.errorString()));
}

bool TXMLSettings::lee(const QString &Section, const QString &Key, QString &valor) const
{
    const QDomElement s = FXMLDoc.documentElement().firstChildElement(Section);
    if (s.isNull() || !s.hasAttribute(Key))
        return false;
    valor = s.attribute(Key);
    return true;
}

QString TXMLSettings::ReadString(const QString &Section, const QString &Key, const QString &defecto,
                                 bool escribirDefecto)
{
    QString v;
    if (lee(Section, Key, v))
        return v;
    if (escribirDefecto)
        WriteString(Section, Key, defecto);
    return defecto;
}

int TXMLSettings::ReadInteger(const QString &Section, const QString &Key, int defecto, bool escribirDefecto)
{
    const QString t = ReadString(Section, Key, QString::number(defecto), escribirDefecto);
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok)
        errorConversion(t, QStringLiteral("un número entero"), Section, Key);
    return v;
}

bool TXMLSettings::ReadBoolean(const QString &Section, const QString &Key, bool defecto)
{
    return (ReadInteger(Section, Key, defecto ? 1 : 0, false) & 0xFF) != 0;
}

double TXMLSettings::ReadDouble(const QString &Section, const QString &Key, double defecto)
{
    const QString t = ReadString(Section, Key, DoubleToText(defecto), false).trimmed();
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = loc.toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);  // a value written by hand with a decimal point
    if (!ok)
        errorConversion(t, QStringLiteral("un número"), Section, Key);
    return v;
}

QDate TXMLSettings::ReadDate(const QString &Section, const QString &Key, const QDate &defecto)
{
    const QString t = ReadString(Section, Key, DateToText(defecto), false).trimmed();
    QDate d = QDate::fromString(t, kFecha);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        errorConversion(t, QStringLiteral("una fecha"), Section, Key);
    return d;
}

QDateTime TXMLSettings::ReadDateTime(const QString &Section, const QString &Key, const QDateTime &defecto)
{
    const QString t = ReadString(Section, Key, DateTimeToText(defecto), false).trimmed();
    for (const QString &fmt : {kFechaHora, QStringLiteral("d/M/yyyy h:mm:ss"), QStringLiteral("d/M/yyyy h:mm")}) {
        const QDateTime dt = QDateTime::fromString(t, fmt);
        if (dt.isValid())
            return dt;
    }
    QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        errorConversion(t, QStringLiteral("una fecha y hora"), Section, Key);
    return QDateTime(d, QTime(0, 0));
}

void TXMLSettings::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    compruebaNombre(Section);
    compruebaNombre(Key);
    QDomElement root = FXMLDoc.documentElement();
    QDomElement s = root.firstChildElement(Section);
    if (s.isNull())
        s = root.appendChild(FXMLDoc.createElement(Section)).toElement();
    s.setAttribute(Key, Value);
}

void TXMLSettings::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TXMLSettings::WriteBoolean(const QString &Section, const QString &Key, bool Value)
{
    WriteInteger(Section, Key, Value ? 1 : 0);
}

void TXMLSettings::WriteDouble(const QString &Section, const QString &Key, double Value)
{
    WriteString(Section, Key, DoubleToText(Value));
}

void TXMLSettings::WriteDate(const QString &Section, const QString &Key, const QDate &Value)
{
    WriteString(Section, Key, DateToText(Value));
}

void TXMLSettings::WriteDatetime(const QString &Section, const QString &Key, const QDateTime &Value)
{
    WriteString(Section, Key, DateTimeToText(Value));
}

QString TXMLSettings::DoubleToText(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'g', 15);
}

QString TXMLSettings::DateToText(const QDate &d)
{
    return d.toString(kFecha);
}

QString TXMLSettings::DateTimeToText(const QDateTime &dt)
{
    // Midnight is written as the date alone, as the date-time text of the program does.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(kFecha);
    return dt.toString(kFechaHora);
}
