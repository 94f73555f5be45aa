#include "core/UUtilSepa.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "core/TUtilFicheros.h"
#include "core/UtilRedondeo.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NetError.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <cmath>
#include <exception>
#include <optional>

namespace UUtilSepa {

namespace {

const QString kApos = QStringLiteral("&apos;");

// Fixed prefix, the input, line feed + carriage return, then the caught message.
[[noreturn]] void relanza(const QString &prefijo, const QString &entrada, const QString &mensaje)
{
    throw EUtilError(prefijo.arg(entrada) + QStringLiteral("\n\rMensaje de error:") + mensaje);
}

QString mensajeDe(const std::exception &e)
{
    if (auto *u = dynamic_cast<const EUtilError *>(&e))
        return u->message();
    return QString::fromUtf8(e.what());
}

bool esAlfanumericoAscii(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

QString soloAlfanumericos(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (esAlfanumericoAscii(c))
            r.append(c);
    return r;
}

// Remainder modulo 97 of the decimal number the text spells, letters A..Z read as 10..35. Streams
// digit by digit, so no length limit. nullopt when a character is neither.
std::optional<int> resto97(const QString &texto)
{
    int resto = 0;
    for (QChar c : texto) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            resto = (resto * 10 + (u - '0')) % 97;
        } else if (u >= 'A' && u <= 'Z') {
            const int v = u - 'A' + 10;
            resto = (resto * 100 + v) % 97;
        } else {
            return std::nullopt;
        }
    }
    return resto;
}

bool enConjuntoSepa(QChar c)
{
    const ushort u = c.unicode();
    if (esAlfanumericoAscii(c))
        return true;
    switch (u) {
    case ' ': case '"': case '&': case '\'': case '(': case ')': case '+': case ',': case '-':
    case '.': case '/': case ':': case '<': case '>': case '?': case 0xB4:
        return true;
    default:
        return false;
    }
}

// IBAN length of each country of the SEPA scheme, as the ISO 13616 registry gives it. The territories
// that share a country's prefix (Canaries, Azores, French overseas departments, Åland...) use its entry.
int longitudIBAN(const QString &pais)
{
    static const QHash<QString, int> longitudes = {
        {"AD", 24}, {"AL", 28}, {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28}, {"CZ", 24},
        {"DE", 22}, {"DK", 18}, {"EE", 20}, {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22}, {"GI", 23},
        {"GR", 27}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IS", 26}, {"IT", 27}, {"LI", 21}, {"LT", 20},
        {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MT", 31}, {"NL", 18},
        {"NO", 15}, {"PL", 28}, {"PT", 25}, {"RO", 24}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27},
        {"VA", 22}};
    return longitudes.value(pais, 0);
}

// Control digit of a Spanish account part (weights 1,2,4,8,5,10,9,7,3,6 over ten digits): 11 - sum mod
// 11, where 11 gives 0 and 10 gives 1.
int digitoControlCCC(const QString &diezDigitos)
{
    static const int pesos[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += (diezDigitos.at(i).unicode() - '0') * pesos[i];
    const int d = 11 - suma % 11;
    return d == 11 ? 0 : d == 10 ? 1 : d;
}

bool soloDigitos(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// The 20 digits of a Spanish account: bank, branch, two control digits, account number.
bool cuentaEspanolaValida(const QString &ccc)
{
    if (ccc.size() != 20 || !soloDigitos(ccc))
        return false;
    const int dc1 = digitoControlCCC(QStringLiteral("00") + ccc.left(8));
    const int dc2 = digitoControlCCC(ccc.mid(10, 10));
    return ccc.at(8).unicode() - '0' == dc1 && ccc.at(9).unicode() - '0' == dc2;
}

} // namespace

QString DigitosControlIBAN(const QString &texto, const QString &pais)
{
    // A country stored in lower case ("es") would read as digits of another value.
    const QString todo = texto + pais.trimmed().toUpper() + QStringLiteral("00");
    const auto resto = resto97(todo);
    if (!resto)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_SEPA_CUENTA"), {texto + pais}));
    return QStringLiteral("%1").arg(98 - *resto, 2, 10, QLatin1Char('0'));
}

QString RellenarCadena(bool izquierda, int ancho, const QString &texto, const QString &relleno)
{
    const int n = std::max(ancho, 0);
    if (texto.size() > n)
        return texto.left(n);
    const QString pad = relleno.repeated(n - int(texto.size()));
    return izquierda ? texto + pad : pad + texto;
}

QString FormatearIBAN(const QString &entidad, const QString &oficina, const QString &dc,
                      const QString &cuenta, const QString &pais)
{
    try {
        const QString z = QStringLiteral("0");
        const QString ccc = RellenarCadena(false, 4, entidad.trimmed(), z)
                            + RellenarCadena(false, 4, oficina.trimmed(), z)
                            + RellenarCadena(false, 2, dc.trimmed(), z)
                            + RellenarCadena(false, 10, cuenta.trimmed(), z);
        const QString p = pais.trimmed().toUpper();
        return p + DigitosControlIBAN(ccc, p) + ccc;
    } catch (const std::exception &e) {
        relanza(QStringLiteral("Error Formatear IBAN (cuenta) %1"), cuenta, mensajeDe(e));
    }
}

QString CuentaComoTexto(double cuenta)
{
    if (!std::isfinite(cuenta))
        return QString();
    return QString::number(std::trunc(cuenta), 'f', 0);
}

QString CleanIBAN(const QString &texto)
{
    QString s = texto.trimmed().toUpper();
    if (s.startsWith(QLatin1String("IBAN")))
        s.remove(0, 4);
    return soloAlfanumericos(s);
}

bool ValidarBIC(const QString &texto)
{
    // The form the ISO 20022 schemas give a BIC: institution and country in letters, a location of
    // two (the second never the letter O), an optional branch of three.
    static const QRegularExpression bic(QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?$"));
    return bic.match(texto).hasMatch();
}

bool ValidarIBAN(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return false;
    const QString s = CleanIBAN(texto.toUpper());
    // Country letters and two check digits must lead: a bare number whose remainder happens to be 1
    // is no IBAN.
    if (s.size() < 5 || !s.at(0).isUpper() || !s.at(1).isUpper() || !s.at(2).isDigit() || !s.at(3).isDigit())
        return false;
    // A bank refuses an IBAN of the wrong length for its country even when the check digits fit, so
    // the length comes first; outside the SEPA countries no remittance can carry it.
    const QString pais = s.left(2);
    const int longitud = longitudIBAN(pais);
    if (longitud == 0 || s.size() != longitud)
        return false;
    if (pais == QLatin1String("ES") && !cuentaEspanolaValida(s.mid(4)))
        return false;
    const auto resto = resto97(s.mid(4) + s.left(4));
    return resto && *resto == 1;
}

bool ValidarAT02(const QString &texto)
{
    static const QRegularExpression forma(QStringLiteral("\\A[A-Z]{2}[0-9]{2}[A-Z0-9]{3}[A-Z0-9]{1,28}\\z"));
    if (!forma.match(texto).hasMatch())
        return false;
    const auto resto = resto97(texto.mid(7) + texto.left(2) + QStringLiteral("00"));
    return resto && QStringLiteral("%1").arg(98 - *resto, 2, 10, QLatin1Char('0')) == texto.mid(2, 2);
}

bool EsPaisISO(const QString &codigo)
{
    // ISO 3166-1 alpha-2, the 249 codes officially assigned.
    static const QSet<QString> paises = [] {
        const char *lista =
            "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW "
            "BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI "
            "FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN "
            "IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME "
            "MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF "
            "PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV "
            "SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE "
            "YT ZA ZM ZW";
        QSet<QString> r;
        for (const QString &c : QString::fromLatin1(lista).split(QLatin1Char(' ')))
            r.insert(c);
        return r;
    }();
    return paises.contains(codigo);
}

QString FormatearNIF(const QString &nif)
{
    return soloAlfanumericos(nif.trimmed().toUpper());
}

QString FormatearAT02(const QString &nif, const QString &pais, const QString &sufijo)
{
    try {
        const QString limpio = FormatearNIF(nif);
        if (limpio.isEmpty())
            throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SEPA_NIF_VACIO")));
        return pais + DigitosControlIBAN(limpio, pais) + sufijo + limpio;
    } catch (const std::exception &e) {
        relanza(QStringLiteral("Error Formatear AT02 %1"), nif, mensajeDe(e));
    }
}

QString TransliteraLatino(const QString &texto)
{
    // Letters whose decomposition holds no base letter of the basic set.
    static const QHash<char16_t, QString> propias = {
        {0x00DF, QStringLiteral("ss")}, {0x1E9E, QStringLiteral("SS")}, {0x00E6, QStringLiteral("ae")},
        {0x00C6, QStringLiteral("AE")}, {0x0153, QStringLiteral("oe")}, {0x0152, QStringLiteral("OE")},
        {0x00F8, QStringLiteral("o")},  {0x00D8, QStringLiteral("O")},  {0x0111, QStringLiteral("d")},
        {0x0110, QStringLiteral("D")},  {0x00F0, QStringLiteral("d")},  {0x00D0, QStringLiteral("D")},
        {0x00FE, QStringLiteral("th")}, {0x00DE, QStringLiteral("TH")}, {0x0142, QStringLiteral("l")},
        {0x0141, QStringLiteral("L")},  {0x0127, QStringLiteral("h")},  {0x0126, QStringLiteral("H")},
        {0x0131, QStringLiteral("i")},  {0x0167, QStringLiteral("t")},  {0x0166, QStringLiteral("T")},
        {0x014B, QStringLiteral("n")},  {0x014A, QStringLiteral("N")},  {0x0138, QStringLiteral("k")}};
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar ch = texto.at(i);
        if (ch.unicode() < 0x80) {
            r += ch;
            continue;
        }
        // ß in a word written in capitals is spelt as capitals ("STRAßE" STRASSE).
        if (ch.unicode() == 0x00DF && i > 0 && texto.at(i - 1).isUpper()) {
            r += QStringLiteral("SS");
            continue;
        }
        if (const auto it = propias.constFind(ch.unicode()); it != propias.cend()) {
            r += *it;
            continue;
        }
        // Compatibility decomposition gives the base letter and its marks (ü, à, ç) and spells the
        // ordinal indicators and ligatures out (ª a, º o, ﬁ fi); the marks are left behind.
        const QString d = QString(ch).normalized(QString::NormalizationForm_KD);
        bool base = false;
        for (const QChar x : d)
            if (x.unicode() < 0x80 && x.isLetterOrNumber()) {
                r += x;
                base = true;
            }
        if (!base)
            r += ch;   // no Latin letter in it: the set's filter decides
    }
    return r;
}

QString ConvierteCaracterSepa(const QString &texto, int maxLen)
{
    const QString s = TransliteraLatino(texto);
    QString r;
    r.reserve(s.size() + 8);
    for (QChar c : s) {
        if (!enConjuntoSepa(c))
            continue;
        if (c == QLatin1Char('\''))
            r += kApos;
        else
            r += c;
    }
    const int n = std::max(maxLen, 0);
    if (r.size() <= n)
        return r;
    // The cut never splits an apostrophe entity: a partial "&apos;" at the end is dropped.
    int corte = n;
    const int inicio = int(r.lastIndexOf(kApos, corte - 1));
    if (inicio >= 0 && inicio < corte && inicio + kApos.size() > corte)
        corte = inicio;
    return r.left(corte);
}

QString DevuelveDineroXml(double importe)
{
    try {
        if (!std::isfinite(importe))
            throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SEPA_IMPORTE_NO_NUMERO")));
        if (importe < 0)
            throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SEPA_IMPORTE_NEGATIVO")));
        const double centimos = UtilRedondeo::escaladoRedondeado(importe, 2);
        // Cents are read back through 15 significant digits, so from 10^15 cents (10^13 euros) up the
        // last ones would be lost: refuse rather than send another amount.
        if (centimos >= 1.0e15)
            throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SEPA_IMPORTE_DEMASIADO_GRANDE")));
        QString d = QString::number(qint64(centimos));
        if (d.size() < 2)
            d.prepend(QLatin1Char('0'));
        d.insert(d.size() - 2, QLatin1Char('.'));
        return d;
    } catch (const std::exception &e) {
        relanza(QStringLiteral("Error devuelve dinero xml %1"), QString::number(importe, 'g', 17), mensajeDe(e));
    }
}

QVariant AsignarSiVacio(DataSet &tabla, const QString &campo, const QVariant &defecto)
{
    Field *f = tabla.fieldByName(campo);
    if (f->isNull() || f->asString().isEmpty()) {
        if (tabla.state() != DataSetState::Browse)
            tabla.post();
        tabla.edit();
        f->setValue(defecto);
        tabla.post();
    }
    return f->value();
}

QDomElement AnadirNodo(QDomElement padre, const QString &nombre, const QString &texto)
{
    QDomDocument doc = padre.ownerDocument();
    QDomElement e = doc.createElement(nombre);
    QString t = texto;
    t.replace(kApos, QStringLiteral("'"));
    e.appendChild(doc.createTextNode(t));
    padre.appendChild(e);
    return e;
}

QDomElement InsertaDireccion(QDomElement padre, const QString &nombre, const QString &direccion,
                             const QString &poblacion, const QString &provincia, const QString &pais,
                             const QVariant &cpostal)
{
    try {
        QDomDocument doc = padre.ownerDocument();
        QDomElement e = doc.createElement(nombre);
        padre.appendChild(e);
        QString p = pais.isEmpty() ? QStringLiteral("ES") : pais;
        AnadirNodo(e, QStringLiteral("Ctry"), ConvierteCaracterSepa(p.toUpper(), 2));
        if (!direccion.isEmpty())
            AnadirNodo(e, QStringLiteral("AdrLine"), ConvierteCaracterSepa(direccion, 70));
        QString cp;
        if (!cpostal.isNull()) {
            bool ok = false;
            const qlonglong v = cpostal.toLongLong(&ok);
            if (ok && v >= 0)
                cp = QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0'));
        }
        const QString linea = ConvierteCaracterSepa(cp + QLatin1Char(' ') + poblacion + QLatin1Char(' ') + provincia, 70);
        if (linea.size() > 5)
            AnadirNodo(e, QStringLiteral("AdrLine"), linea);
        return e;
    } catch (const std::exception &ex) {
        const QString unido = QStringList{nombre, direccion, poblacion, provincia, pais}.join(QLatin1Char('-'));
        throw EUtilError(
            TraduceMensajeFmt(QStringLiteral("RSE_SEPA_DIRECCION"), {unido, cpostal.toString(), mensajeDe(ex)}));
    }
}

namespace {
QString fechaSepa(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }
} // namespace

QString GenerarIdMensajeSepa(const QString &codigo, int cuaderno, const QDate &fecha)
{
    QString formato;
    switch (cuaderno) {
    case 19: formato = QStringLiteral("MSGSEPA-%1-%2"); break;
    case 34: formato = QStringLiteral("TFRSEPA-%1-%2"); break;
    case 58: formato = QStringLiteral("FSDDSEPA-%1-%2"); break;
    default: throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SEPA_CUADERNO")));
    }
    return formato.arg(codigo, fechaSepa(fecha));
}

QString GenerarIdPagoSepa(const QString &codigo, const QDate &fecha)
{
    return QStringLiteral("INFPAY-%1-%2").arg(codigo, fechaSepa(fecha));
}

QString GenerarIdReciboSepa(const QString &codigo, const QDate &fecha)
{
    return QStringLiteral("REC-%1-%2").arg(codigo, fechaSepa(fecha));
}

QString FormatearMandatoSepa(int codigo)
{
    return RellenarCadena(false, 12, QString::number(codigo), QStringLiteral("0"));
}

void DescargarFicheroBIC(const QString &ruta)
{
    CurlTransfer::Account cuenta = TUtilFicheros::CuentaDescargas();
    cuenta.folder = QString::fromLatin1(kCarpetaBIC);
    // Only a complete copy listed in the folder's signed digest list replaces the previous bic.xml.
    try {
        TUtilFicheros::DescargarVerificado(cuenta, QFileInfo(ruta).fileName(), ruta);
    } catch (const NetError &e) {
        // Its text already names the server, the file and the cause (TLS and signature included).
        throw EUtilError(e.message());
    }
}

} // namespace UUtilSepa
