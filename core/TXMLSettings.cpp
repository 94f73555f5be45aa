#include "core/TXMLSettings.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ini/BoundedXml.h"
#include "platform/ini/Cp1252.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

const QString kFecha = QStringLiteral("dd/MM/yyyy");
// A settings file holds a handful of sections: these bounds are far above any real one.
constexpr BoundedXml::Limits kLimites{1024 * 1024, 32};
const QString kFechaHora = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString nativo(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

void compruebaNombre(const QString &nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.\\-]*$"));
    if (!re.match(nombre).hasMatch())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_NOMBRE_FICHERO"), {nombre}));
}

// The text of the file in the encoding its declaration names (UTF-8 when none); an encoding that
// cannot be read without loss is refused.
QString decodifica(const QByteArray &bytes, const QString &fichero)
{
    auto rechaza = [&](const QString &porque) {
        return EUtilError(QStringLiteral("No se puede leer el fichero de configuración %1: %2").arg(nativo(fichero), porque));
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        const QString t = utf16(bytes);
        if (utf16.hasError())
            throw rechaza(TraduceMensaje(QStringLiteral("RSE_CFG_UTF16")));
        return t;
    }
    const QString declarada = BoundedXml::declaredEncoding(bytes).toLower();
    if (declarada == QLatin1String("iso-8859-1") || declarada == QLatin1String("latin1")
        || declarada == QLatin1String("iso8859-1"))
        return QString::fromLatin1(bytes);
    if (declarada == QLatin1String("windows-1252") || declarada == QLatin1String("cp1252"))
        return Cp1252::decode(bytes);
    if (!declarada.isEmpty() && declarada != QLatin1String("utf-8") && declarada != QLatin1String("utf8"))
        throw rechaza(TraduceMensajeFmt(QStringLiteral("RSE_CFG_CODIFICACION"), {declarada}));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString t = utf8(bytes);
    if (utf8.hasError())
        throw rechaza(TraduceMensaje(QStringLiteral("RSE_CFG_NO_UTF8")));
    return t.startsWith(QChar(0xFEFF)) ? t.mid(1) : t; // the mark some editors put first
}

[[noreturn]] void errorConversion(const QString &texto, const QString &tipo, const QString &Section, const QString &Key)
{
    throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_VALOR_TIPO"), {texto, tipo, Section, Key}));
}

} // namespace

TXMLSettings::TXMLSettings(const QString &fileName)
    : FFileName(fileName)
{
    QFile f(fileName);
    if (f.exists()) {
        FExistia = true;
        if (!f.open(QIODevice::ReadOnly))
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_NO_LEE"), {nativo(fileName)}));
        if (f.size() > kLimites.maxBytes)
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_GRANDE"), {nativo(fileName)}));
        const QString texto = decodifica(f.readAll(), fileName);
        QString msg;
        if (!BoundedXml::check(texto, kLimites, &msg))
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_XML"), {nativo(fileName), msg}));
        int linea = 0, columna = 0;
        if (!FXMLDoc.setContent(texto, &msg, &linea, &columna))
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_XML_POSICION"), {nativo(fileName), linea, columna, msg}));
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
    // A file only read is left as it was; a new one is still created, as callers expect.
    if (!FModificado && FExistia)
        return;
    try {
        Save();
    } catch (const EUtilError &e) {
        TUtilFicheros::log(e.message());
        // The change is lost with the object: the user is told, not only the log.
        try {
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                DialogService::instance().messageBox(TIdioma::instancia().traduce(QStringLiteral("Atención")),
                    TraduceMensajeFmt(QStringLiteral("RSE_AJUSTES_NO_GUARDADOS"), {FFileName, e.message()}),
                    MsgBox::IconWarning | MsgBox::Ok);
        } catch (...) {
            // A destructor never throws; the log already has it.
        }
    }
}

void TXMLSettings::Save()
{
    // Always written as UTF-8, so the declaration must say so whatever the file said before.
    for (QDomNode n = FXMLDoc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml")) {
            FXMLDoc.removeChild(n);
            break;
        }
    }
    FXMLDoc.insertBefore(FXMLDoc.createProcessingInstruction(QStringLiteral("xml"),
                                                             QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")),
                         FXMLDoc.firstChild());
    QString error;
    if (!AtomicFile::write(FFileName, FXMLDoc.toString(2).toUtf8(), &error))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CFG_ERROR"), {error}));
    FModificado = false;
    FExistia = true;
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
    if (s.hasAttribute(Key) && s.attribute(Key) == Value)
        return;
    s.setAttribute(Key, Value);
    FModificado = true;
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
