/*
 * Reads and writes the workstation's settings, which live in an INI file, except for a fixed list
 * of secret keys that go to a separate secret store. Every read passes through LeerTexto. For
 * ordinary keys it uses a per-file cached reading, which is reused while the file's signature is
 * unchanged. Secret keys, and every write through EscribirTexto, open the INI file directly and
 * first drop its cached reading. The typed helpers (Bool, Integer, S/N, strict integer) turn
 * stored text into values and sometimes write defaults back. The long list of getters and setters
 * at the end pairs each setting with its key, its default and one of those helpers, always in the
 * group returned by cfg().
 */
#include "core/TLocalConfig.h"
#include "core/TIdioma.h"

#include "core/TConstantes.h"
#include "core/TFnpNumericEdit.h"
#include "platform/ini/EIniFileError.h"
#include "platform/ini/FirmaFichero.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"

#include <QDateTime>
#include <QHash>
#include <QMetaProperty>
#include <QMutex>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The instance installed by SetGlobal. It is not owned here; the destructor clears it only when it
// points at the object being destroyed.
TLocalConfig *gLocalConfig = nullptr;

// The id of a secret in the store: the group and the key joined by a slash, so group "G" and key
// "K" give "G/K".
QString idSecreto(const QString &grupo, const QString &key)
{
    return grupo + u'/' + key;
}

// By class name, so a subclass matches too.
bool esDeClase(const QObject *c, QByteArrayView nombre)
{
    // Walks from the object's own class up through every superclass. A class name may be
    // namespace-qualified, so only the part after the last "::" is compared: "ns::QLineEdit"
    // matches "QLineEdit".
    for (const QMetaObject *m = c->metaObject(); m; m = m->superClass()) {
        QByteArrayView n(m->className());
        const qsizetype sep = n.lastIndexOf(QByteArrayView("::"));
        if ((sep < 0 ? n : n.sliced(sep + 2)) == nombre)
            return true;
    }
    return false;
}

// Settings are read on hot paths (every posted document line asks whether to warn of stock), and
// opening and parsing the file each time cost more than the post's own work. A file's last reading
// is kept and used again while one stat() shows the file unchanged (FirmaFichero). A change within
// the filesystem's timestamp granularity could keep the same stamp and size, so a reading is only
// kept once it was taken after the file's signature settled (as git does with its index).
struct IniLeido {
    // The file's signature when this reading was kept. A later read reuses the reading only if a
    // fresh signature equals this one.
    FirmaFichero firma;
    // Shared, so a caller can keep using a reading after the cache has replaced or dropped it.
    std::shared_ptr<const IniFile> ini;
};
// Guards gInisLeidos, which every cached read and every olvidaIni call touches.
QMutex gMutexInis;
// Keyed by the file path exactly as given, so two spellings of the same file get separate entries.
QHash<QString, IniLeido> gInisLeidos;

// The file as it is now, for reading only; an unreadable file comes back with its error.
std::shared_ptr<const IniFile> iniParaLeer(const QString &fichero)
{
    // The signature is taken before parsing. A change made while the file is being parsed then
    // shows up as a different signature afterwards, and that reading is not kept.
    const FirmaFichero antes = FirmaFichero::de(fichero);
    // A missing file is never cached. Any old entry is dropped and a fresh IniFile is returned, so
    // how a missing file reads is left to IniFile.
    if (!antes.existe()) {
        QMutexLocker l(&gMutexInis);
        gInisLeidos.remove(fichero);
        return std::make_shared<const IniFile>(fichero);
    }
    {
        QMutexLocker l(&gMutexInis);
        const auto it = gInisLeidos.constFind(fichero);
        // A hit needs the stored signature to equal the one just taken. Otherwise the file is
        // parsed again below.
        if (it != gInisLeidos.cend() && it->firma == antes)
            return it->ini;
    }
    // Parsed outside the lock, so other readers are not held up while this file is read.
    auto ini = std::make_shared<const IniFile>(fichero);
    // The clock is read after the parse. The settledness check below is therefore made against a
    // time no earlier than the reading itself.
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker l(&gMutexInis);
    // A reading is kept only when it parsed without error, the file's signature did not move
    // during the parse, and the signature has settled. Otherwise the old entry is removed, so the
    // next call parses again. Either way this call returns the reading it just made.
    if (ini->ErrorString().isEmpty() && FirmaFichero::de(fichero) == antes && antes.asentada(ahora))
        gInisLeidos.insert(fichero, {antes, ini});
    else
        gInisLeidos.remove(fichero);
    return ini;
}

// Drops the cached reading of a file. It is called before each direct open that may change the
// file, so a later cached read cannot be served the old contents.
void olvidaIni(const QString &fichero)
{
    QMutexLocker l(&gMutexInis);
    gInisLeidos.remove(fichero);
}

} // namespace

// Uses the INI and secret-store file names that the constants provide.
TLocalConfig::TLocalConfig(const TConstantes &constantes)
    : TLocalConfig(constantes.CIniFile(), constantes.CFicheroSecretos())
{
}

TLocalConfig::TLocalConfig(const QString &ficheroIni, const QString &ficheroSecretos)
    : fIni(ficheroIni), fSecretos(ficheroSecretos)
{
    // Passes the same two files on to TConfigLocalString.
    TConfigLocalString::FijarFicheros(fIni, fSecretos);
}

TLocalConfig::~TLocalConfig()
{
    // Clears the global only when it is this object; another installed instance stays in place.
    if (gLocalConfig == this)
        gLocalConfig = nullptr;
}

TLocalConfig *TLocalConfig::Global()
{
    return gLocalConfig;
}

// Does not take ownership. The caller keeps the object alive, and destroying it clears the global
// if it is still the installed one.
void TLocalConfig::SetGlobal(TLocalConfig *c)
{
    gLocalConfig = c;
}

// Matches group and key without regard to case against the fixed list, so "smtpuserpassword"
// counts as secret too. Any key not listed is stored in the clear in the INI file.
bool TLocalConfig::EsClaveSecreta(const QString &grupo, const QString &Key)
{
    static const struct {
        const char *grupo;
        const char *clave;
    } kSecretos[] = {
        {kSeccionConfig, "SmtpUserPassword"},
        {kSeccionConfig, "MiPasswordLocal"},
        {kSeccionConfig, "PassCertTBAI"},
        {kSeccionAcceso, kAccesoNiPreguntes},
        {kSeccionAcceso, "ClaveAdministrador"},
        {kSeccionAcceso, "ClaveMaestra"},
        {kSeccionAcceso, "ClaveCentral"},
    };
    for (const auto &s : kSecretos)
        if (grupo.compare(QLatin1String(s.grupo), Qt::CaseInsensitive) == 0
            && Key.compare(QLatin1String(s.clave), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QString> TLocalConfig::LeerTexto(const QString &ficheroIni, const QString &ficheroSecretos,
                                               const QString &grupo, const QString &Key)
{
    // Ordinary keys are read from the cached reading. nullopt means the key is absent; an
    // unreadable file throws EIniFileError.
    if (!EsClaveSecreta(grupo, Key)) {
        const std::shared_ptr<const IniFile> ini = iniParaLeer(ficheroIni);
        if (!ini->ErrorString().isEmpty()) // a file that cannot be read is not taken for an empty one
            throw EIniFileError(ini->ErrorString());
        // Existence is tested on its own, so a key written as "K=" returns an empty string rather
        // than nullopt. The Leer helpers rely on this difference.
        if (!ini->ValueExists(grupo, Key))
            return std::nullopt;
        return ini->ReadString(grupo, Key);
    }
    // This branch may delete a key from the file, so it opens the file directly and first drops
    // any cached reading.
    olvidaIni(ficheroIni);
    IniFile ini(ficheroIni);
    if (!ini.ErrorString().isEmpty())
        throw EIniFileError(ini.ErrorString());
    SecretStore secretos(ficheroSecretos);
    const QString id = idSecreto(grupo, Key);
    if (ini.ValueExists(grupo, Key)) {
        // Left in the clear by an older version or typed by hand: it becomes the stored secret.
        // The store is written first, so a failure at either step loses nothing.
        const QString v = ini.ReadString(grupo, Key);
        if (!secretos.SetValue(id, v))
            throw EIniFileError(secretos.ErrorString());
        if (!ini.DeleteKey(grupo, Key))
            throw EIniFileError(ini.ErrorString());
        return v;
    }
    // The store's error is checked after Contains. A store that failed is then reported by a throw
    // instead of being read as a missing key.
    const bool existe = secretos.Contains(id);
    if (!secretos.ErrorString().isEmpty())
        throw EIniFileError(secretos.ErrorString());
    if (!existe)
        return std::nullopt;
    return secretos.Value(id);
}

void TLocalConfig::EscribirTexto(const QString &ficheroIni, const QString &ficheroSecretos,
                                 const QString &grupo, const QString &Key, const QString &Valor)
{
    // Drops the cached reading before the file is opened for writing.
    olvidaIni(ficheroIni);
    IniFile ini(ficheroIni);
    // Ordinary keys are written to the INI file; a failed write throws EIniFileError.
    if (!EsClaveSecreta(grupo, Key)) {
        if (!ini.WriteString(grupo, Key, Valor))
            throw EIniFileError(ini.ErrorString());
        return;
    }
    // A secret goes to the store first, and only then is any clear copy removed from the INI file.
    // A failure between the two steps leaves the value in the clear rather than losing it.
    SecretStore secretos(ficheroSecretos);
    if (!secretos.SetValue(idSecreto(grupo, Key), Valor))
        throw EIniFileError(secretos.ErrorString());
    // DeleteKey is called only when the key is present, so a secret that was never in the INI file
    // does not touch it.
    if (ini.ValueExists(grupo, Key) && !ini.DeleteKey(grupo, Key))
        throw EIniFileError(ini.ErrorString());
}

int TLocalConfig::EnteroEstricto(const QString &texto, const QString &Key)
{
    int v;
    // Parsing follows IniFile::ParseInteger. Text it rejects throws EConversionConfig with the
    // RSE_CFG_NO_ENTERO text, filled with the text and the key, instead of falling back to a
    // default.
    if (!IniFile::ParseInteger(texto, &v))
        throw EConversionConfig(TraduceMensajeFmt(QStringLiteral("RSE_CFG_NO_ENTERO"), {texto, Key}));
    return v;
}

QString TLocalConfig::LeerRegistroEn(const QString &ficheroIni, const QString &ficheroSecretos, const QString &Key,
                                     const QString &ValorPorDefecto, const QString &grupo)
{
    // Three outcomes. A missing key returns the default without writing it. A key present but
    // empty, with a non-empty default, gets the default written and returned. Anything else
    // returns the stored text. For example, "CajaDefecto=" with default "1" becomes
    // "CajaDefecto=1" and returns "1".
    const std::optional<QString> v = LeerTexto(ficheroIni, ficheroSecretos, grupo, Key);
    if (!v)
        return ValorPorDefecto; // a missing key is not written
    // An empty default leaves an empty value as it is and returns it.
    if (v->isEmpty() && !ValorPorDefecto.isEmpty()) {
        EscribirTexto(ficheroIni, ficheroSecretos, grupo, Key, ValorPorDefecto);
        return ValorPorDefecto;
    }
    return *v;
}

QString TLocalConfig::LeerRegistro(const QString &Key, const QString &ValorPorDefecto, const QString &grupo) const
{
    // Reads this instance's two files through LeerRegistroEn.
    return LeerRegistroEn(fIni, fSecretos, Key, ValorPorDefecto, grupo);
}

void TLocalConfig::EscribirRegistro(const QString &Key, const QString &Valor, const QString &grupo) const
{
    EscribirTexto(fIni, fSecretos, grupo, Key, Valor);
}

bool TLocalConfig::LeerRegistroBool(const QString &Key, bool ValorPorDefecto, const QString &grupo) const
{
    // A missing key and an empty value are treated the same, and both get the default written back
    // as "1" or "0". This differs from LeerRegistro, which never writes a missing key.
    const QString t = LeerTexto(fIni, fSecretos, grupo, Key).value_or(QString());
    if (t.isEmpty()) {
        EscribirRegistroBool(Key, ValorPorDefecto, grupo);
        return ValorPorDefecto;
    }
    // "S" and "N" are accepted in any case. Other text counts as true when it parses as a non-zero
    // integer. Text that does not parse, such as "si", returns the default and the file is not
    // changed.
    const QString u = t.toUpper();
    if (u == QLatin1String("N"))
        return false;
    if (u == QLatin1String("S"))
        return true;
    int n;
    return IniFile::ParseInteger(t, &n) ? n != 0 : ValorPorDefecto;
}

void TLocalConfig::EscribirRegistroBool(const QString &Key, bool Valor, const QString &grupo) const
{
    // Booleans are stored as "1" and "0". LeerRegistroBool also accepts S/N, but leerSN only
    // accepts "S".
    EscribirTexto(fIni, fSecretos, grupo, Key, Valor ? QStringLiteral("1") : QStringLiteral("0"));
}

int TLocalConfig::LeerRegistroInteger(const QString &Key, int ValorPorDefecto, const QString &grupo) const
{
    // As with LeerRegistroBool, a missing or empty value gets the default written. Text that does
    // not parse, such as "abc", returns the default and is left in the file.
    const QString t = LeerTexto(fIni, fSecretos, grupo, Key).value_or(QString());
    if (t.isEmpty()) {
        EscribirRegistroInteger(Key, ValorPorDefecto, grupo);
        return ValorPorDefecto;
    }
    int n;
    return IniFile::ParseInteger(t, &n) ? n : ValorPorDefecto;
}

void TLocalConfig::EscribirRegistroInteger(const QString &Key, int Valor, const QString &grupo) const
{
    EscribirTexto(fIni, fSecretos, grupo, Key, QString::number(Valor));
}

QString TLocalConfig::LeerCadena(const QString &Key, const QString &ValorPorDefecto) const
{
    // A plain text read in the configuration group, with the empty-value rule of LeerRegistroEn.
    return LeerRegistro(Key, ValorPorDefecto, cfg());
}

void TLocalConfig::LeerEscribirConfig(const QList<QObject *> &controles, const QStringList &Claves,
                                      const QVariantList &Defecto, bool TipoAcceso) const
{
    // The three lists must run in parallel: index i of controles pairs with Claves[i] and
    // Defecto[i]. A mismatch throws a translated EConversionConfig before anything is read or
    // written.
    if (controles.size() != Claves.size())
        throw EConversionConfig(TraduceMensaje(QStringLiteral("RSE_CFG_PARAMETROS_CLAVES")));
    if (Defecto.size() != Claves.size())
        throw EConversionConfig(TraduceMensaje(QStringLiteral("RSE_CFG_PARAMETROS_VALORES")));
    for (qsizetype i = 0; i < controles.size(); ++i) {
        QObject *c = controles[i];
        // A null control is skipped, and so is any control of a class not tested below. The key
        // stays untouched in both directions.
        if (!c)
            continue;
        const QString &clave = Claves[i];
        // TipoAcceso true stores each control's value in the settings; false loads each control
        // from the settings and its default.
        if (esDeClase(c, "QCheckBox")) {
            if (TipoAcceso)
                EscribirRegistroBool(clave, c->property("checked").toBool(), cfg());
            else
                c->setProperty("checked", LeerRegistroBool(clave, Defecto[i].toBool(), cfg()));
        } else if (auto *numero = qobject_cast<TFnpNumericEdit *>(c)) {
            if (TipoAcceso) {
                // The value is truncated toward zero and clamped to the int range before
                // conversion, because converting an out-of-range double to int is undefined. So
                // 3.9 gives 3, -3.9 gives -3, and 1e12 gives INT_MAX.
                const double v = std::trunc(numero->Value());
                EscribirRegistroInteger(clave, int(qBound(double(INT_MIN), v, double(INT_MAX))), cfg());
            } else {
                // The integer read comes back as a double, so any fraction the control held is
                // lost on a later store.
                numero->setValue(double(LeerRegistroInteger(clave, Defecto[i].toInt(), cfg())));
            }
        } else if (esDeClase(c, "QLineEdit")) {
            if (TipoAcceso)
                EscribirRegistro(clave, c->property("text").toString(), cfg());
            else
                c->setProperty("text", LeerRegistro(clave, Defecto[i].toString(), cfg()));
        }
    }
}

int TLocalConfig::leerEnteroTexto(const QString &Key, const QString &ValorPorDefecto) const
{
    // The default fills in a missing or empty value, but stored text that is not an integer
    // throws. "ColumnasTickets=" becomes 40, while "ColumnasTickets=abc" throws EConversionConfig.
    return EnteroEstricto(LeerRegistro(Key, ValorPorDefecto, cfg()), Key);
}

bool TLocalConfig::leerSN(const QString &Key, const QString &ValorPorDefecto) const
{
    // True only for an exact, uppercase "S": "s" and "1" both read as false. A missing key
    // compares the default and writes nothing.
    return LeerRegistro(Key, ValorPorDefecto, cfg()) == QLatin1String("S");
}

// The settings, one getter and one setter each, over the keys and forms the workstation files use.

int TLocalConfig::DefaultCaja() const
{
    // Parsed strictly, so a non-numeric CajaDefecto throws. An empty value gets "1" written back.
    return leerEnteroTexto(QStringLiteral("CajaDefecto"), QStringLiteral("1"));
}

void TLocalConfig::setDefaultCaja(int v) const
{
    // Stored as decimal text, which leerEnteroTexto reads back.
    EscribirRegistro(QStringLiteral("CajaDefecto"), QString::number(v), cfg());
}

QString TLocalConfig::PrinterPort() const
{
    return LeerRegistro(QStringLiteral("PrinterPort"), QStringLiteral("LPT1"), cfg());
}

void TLocalConfig::setPrinterPort(const QString &v) const
{
    EscribirRegistro(QStringLiteral("PrinterPort"), v, cfg());
}

QString TLocalConfig::CajonPort() const
{
    return LeerRegistro(QStringLiteral("CajonPort"), QStringLiteral("LPT1"), cfg());
}

void TLocalConfig::setCajonPort(const QString &v) const
{
    EscribirRegistro(QStringLiteral("CajonPort"), v, cfg());
}

QString TLocalConfig::VisorLCDPort() const
{
    // Stored under the key "GetVisorLCD". With an empty default, an empty value stays empty.
    return LeerRegistro(QStringLiteral("GetVisorLCD"), QString(), cfg());
}

void TLocalConfig::setVisorLCDPort(const QString &v) const
{
    EscribirRegistro(QStringLiteral("GetVisorLCD"), v, cfg());
}

QString TLocalConfig::MascaraImpresoraTickets() const
{
    return LeerRegistro(QStringLiteral("MascaraImpresoraTickets"), QString(), cfg());
}

void TLocalConfig::setMascaraImpresoraTickets(const QString &v) const
{
    EscribirRegistro(QStringLiteral("MascaraImpresoraTickets"), v, cfg());
}

QString TLocalConfig::MascaraPreciosTickets() const
{
    const QString m = LeerRegistro(QStringLiteral("MascaraPreciosTickets"), QString(), cfg());
    // The default is applied here rather than through LeerRegistro, so an absent or empty mask
    // gives "##0.00" without writing anything to the file.
    return m.isEmpty() ? QStringLiteral("##0.00") : m;
}

void TLocalConfig::setMascaraPreciosTickets(const QString &v) const
{
    EscribirRegistro(QStringLiteral("MascaraPreciosTickets"), v, cfg());
}

int TLocalConfig::ColumnasTickets() const
{
    return leerEnteroTexto(QStringLiteral("ColumnasTickets"), QStringLiteral("40"));
}

void TLocalConfig::setColumnasTickets(int v) const
{
    EscribirRegistro(QStringLiteral("ColumnasTickets"), QString::number(v), cfg());
}

int TLocalConfig::ColumnasDescripcion() const
{
    return leerEnteroTexto(QStringLiteral("ColumnasDescripcion"), QStringLiteral("20"));
}

void TLocalConfig::setColumnasDescripcion(int v) const
{
    EscribirRegistro(QStringLiteral("ColumnasDescripcion"), QString::number(v), cfg());
}

int TLocalConfig::ColumnasCantidad() const
{
    return leerEnteroTexto(QStringLiteral("ColumnasCantidad"), QStringLiteral("6"));
}

void TLocalConfig::setColumnasCantidad(int v) const
{
    EscribirRegistro(QStringLiteral("ColumnasCantidad"), QString::number(v), cfg());
}

int TLocalConfig::ColumnasPrecio() const
{
    return leerEnteroTexto(QStringLiteral("ColumnasPrecio"), QStringLiteral("7"));
}

void TLocalConfig::setColumnasPrecio(int v) const
{
    EscribirRegistro(QStringLiteral("ColumnasPrecio"), QString::number(v), cfg());
}

int TLocalConfig::ColumnasSubtotal() const
{
    return leerEnteroTexto(QStringLiteral("ColumnasSubtotal"), QStringLiteral("7"));
}

void TLocalConfig::setColumnasSubtotal(int v) const
{
    EscribirRegistro(QStringLiteral("ColumnasSubtotal"), QString::number(v), cfg());
}

bool TLocalConfig::conceptoTicketDescripcion() const
{
    // Read through LeerRegistroBool, so a missing key has "0" written on first read.
    return LeerRegistroBool(QStringLiteral("conceptoTicketDescripcion"), false, cfg());
}

void TLocalConfig::setConceptoTicketDescripcion(bool v) const
{
    EscribirRegistroBool(QStringLiteral("conceptoTicketDescripcion"), v, cfg());
}

bool TLocalConfig::AccesoDirectoTPV() const
{
    return LeerRegistroBool(QStringLiteral("AccesoDirectoTPV"), false, cfg());
}

void TLocalConfig::setAccesoDirectoTPV(bool v) const
{
    EscribirRegistroBool(QStringLiteral("AccesoDirectoTPV"), v, cfg());
}

bool TLocalConfig::AgrupaLineasArticulo() const
{
    // The default is true, so a missing key is written as "1".
    return LeerRegistroBool(QStringLiteral("AgrupaLineasArticulo"), true, cfg());
}

void TLocalConfig::setAgrupaLineasArticulo(bool v) const
{
    EscribirRegistroBool(QStringLiteral("AgrupaLineasArticulo"), v, cfg());
}

QString TLocalConfig::ArticuloBalanza() const
{
    return LeerRegistro(QStringLiteral("ArticuloBalanza"), QString(), cfg());
}

void TLocalConfig::setArticuloBalanza(const QString &v) const
{
    EscribirRegistro(QStringLiteral("ArticuloBalanza"), v, cfg());
}

int TLocalConfig::AlmacenDefecto() const
{
    return leerEnteroTexto(QStringLiteral("AlmacenDefecto"), QStringLiteral("0"));
}

void TLocalConfig::setAlmacenDefecto(int v) const
{
    EscribirRegistro(QStringLiteral("AlmacenDefecto"), QString::number(v), cfg());
}

int TLocalConfig::CantidadDefectoAlbaran() const
{
    return leerEnteroTexto(QStringLiteral("CantidadDefectoAlbaran"), QStringLiteral("1"));
}

void TLocalConfig::setCantidadDefectoAlbaran(int v) const
{
    EscribirRegistro(QStringLiteral("CantidadDefectoAlbaran"), QString::number(v), cfg());
}

int TLocalConfig::CantidadDefectoPedido() const
{
    return leerEnteroTexto(QStringLiteral("CantidadDefectoPedido"), QStringLiteral("1"));
}

void TLocalConfig::setCantidadDefectoPedido(int v) const
{
    EscribirRegistro(QStringLiteral("CantidadDefectoPedido"), QString::number(v), cfg());
}

int TLocalConfig::FormaPagoCliente() const
{
    return leerEnteroTexto(QStringLiteral("FormaPagoCliente"), QStringLiteral("1"));
}

void TLocalConfig::setFormaPagoCliente(int v) const
{
    EscribirRegistro(QStringLiteral("FormaPagoCliente"), QString::number(v), cfg());
}

bool TLocalConfig::UltimosPreciosDefectoVenta() const
{
    // Stored under the key "UltimosPrecioDefectoVenta". The setter writes the same spelling.
    return leerSN(QStringLiteral("UltimosPrecioDefectoVenta"), QStringLiteral("N"));
}

void TLocalConfig::setUltimosPreciosDefectoVenta(bool v) const
{
    // Written as "S" or "N" to match leerSN; "1" would read back as false.
    EscribirRegistro(QStringLiteral("UltimosPrecioDefectoVenta"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::UltimosPreciosDefectoCompra() const
{
    return leerSN(QStringLiteral("UltimosPrecioDefectoCompra"), QStringLiteral("N"));
}

void TLocalConfig::setUltimosPreciosDefectoCompra(bool v) const
{
    EscribirRegistro(QStringLiteral("UltimosPrecioDefectoCompra"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::editarAlbaranFacturado() const
{
    return leerSN(QStringLiteral("editarAlbaranFacturado"), QStringLiteral("N"));
}

void TLocalConfig::setEditarAlbaranFacturado(bool v) const
{
    EscribirRegistro(QStringLiteral("editarAlbaranFacturado"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::GeneradorCodigoArticulo() const
{
    return leerSN(QStringLiteral("GeneradorCodigoArticulo"), QStringLiteral("N"));
}

void TLocalConfig::setGeneradorCodigoArticulo(bool v) const
{
    EscribirRegistro(QStringLiteral("GeneradorCodigoArticulo"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::AvisarStockNegativo() const
{
    return leerSN(QStringLiteral("AvisarStockNegativo"), QStringLiteral("N"));
}

void TLocalConfig::setAvisarStockNegativo(bool v) const
{
    EscribirRegistro(QStringLiteral("AvisarStockNegativo"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

QString TLocalConfig::serieReposicion() const
{
    // A missing key returns "P"; an empty value gets "P" written.
    return LeerRegistro(QStringLiteral("SERIEREPOSICION"), QStringLiteral("P"), cfg());
}

void TLocalConfig::setSerieReposicion(const QString &v) const
{
    EscribirRegistro(QStringLiteral("SERIEREPOSICION"), v, cfg());
}

bool TLocalConfig::avisoAnulado() const
{
    return LeerRegistroBool(QStringLiteral("AVISOANULADO"), true, cfg());
}

void TLocalConfig::setAvisoAnulado(bool v) const
{
    EscribirRegistroBool(QStringLiteral("AVISOANULADO"), v, cfg());
}

bool TLocalConfig::tarvo() const
{
    return LeerRegistroBool(QStringLiteral("TARVO"), false, cfg());
}

void TLocalConfig::setTarvo(bool v) const
{
    EscribirRegistroBool(QStringLiteral("TARVO"), v, cfg());
}

QString TLocalConfig::ResponsablePresupuesto() const
{
    return LeerRegistro(QStringLiteral("ResponsablePresupuesto"), QString(), cfg());
}

void TLocalConfig::setResponsablePresupuesto(const QString &v) const
{
    EscribirRegistro(QStringLiteral("ResponsablePresupuesto"), v, cfg());
}

QString TLocalConfig::ProgramaContabilidad() const
{
    return LeerRegistro(QStringLiteral("Contabilidad"), QString(), cfg());
}

void TLocalConfig::setProgramaContabilidad(const QString &v) const
{
    EscribirRegistro(QStringLiteral("Contabilidad"), v, cfg());
}

int TLocalConfig::temporadaActiva1() const
{
    return leerEnteroTexto(QStringLiteral("temporadaactiva1"), QStringLiteral("1"));
}

void TLocalConfig::setTemporadaActiva1(int v) const
{
    EscribirRegistro(QStringLiteral("temporadaactiva1"), QString::number(v), cfg());
}

int TLocalConfig::temporadaActiva2() const
{
    return leerEnteroTexto(QStringLiteral("temporadaactiva2"), QStringLiteral("1"));
}

void TLocalConfig::setTemporadaActiva2(int v) const
{
    EscribirRegistro(QStringLiteral("temporadaactiva2"), QString::number(v), cfg());
}

int TLocalConfig::temporadaDefecto() const
{
    // Read with LeerRegistroInteger, so non-numeric text gives 0 rather than throwing as the
    // temporadaActiva getters do.
    return LeerRegistroInteger(QStringLiteral("temporadaDefecto"), 0, cfg());
}

void TLocalConfig::setTemporadaDefecto(int v) const
{
    EscribirRegistroInteger(QStringLiteral("temporadaDefecto"), v, cfg());
}

bool TLocalConfig::filtroTemporada() const
{
    return LeerRegistroBool(QStringLiteral("FiltroTemporada"), false, cfg());
}

void TLocalConfig::setFiltroTemporada(bool v) const
{
    EscribirRegistroBool(QStringLiteral("FiltroTemporada"), v, cfg());
}

bool TLocalConfig::filtroBase() const
{
    return LeerRegistroBool(QStringLiteral("FiltroBase"), false, cfg());
}

void TLocalConfig::setFiltroBase(bool v) const
{
    EscribirRegistroBool(QStringLiteral("FiltroBase"), v, cfg());
}

QString TLocalConfig::FiltroBaseFactura() const
{
    // The default is returned as text. An empty stored value gets this text written into the file.
    return LeerRegistro(QStringLiteral("FiltroBaseFacturas"), QStringLiteral("and f_AddYear(a.fechafactura, 1) > \"now\""), cfg());
}

void TLocalConfig::setFiltroBaseFactura(const QString &v) const
{
    EscribirRegistro(QStringLiteral("FiltroBaseFacturas"), v, cfg());
}

bool TLocalConfig::ConfigurarForms() const
{
    return leerSN(QStringLiteral("ConfigurarForms"), QStringLiteral("N"));
}

void TLocalConfig::setConfigurarForms(bool v) const
{
    EscribirRegistro(QStringLiteral("ConfigurarForms"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::UsarNuevosForms() const
{
    return leerSN(QStringLiteral("UsarNuevosForms"), QStringLiteral("S"));
}

void TLocalConfig::setUsarNuevosForms(bool v) const
{
    EscribirRegistro(QStringLiteral("UsarNuevosForms"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

bool TLocalConfig::PreguntaListado() const
{
    return leerSN(QStringLiteral("PreguntaListado"), QStringLiteral("N"));
}

void TLocalConfig::setPreguntaListado(bool v) const
{
    EscribirRegistro(QStringLiteral("PreguntaListado"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

int TLocalConfig::numerodecimalescalculadora() const
{
    return leerEnteroTexto(QStringLiteral("numerodecimalescalculadora"), QStringLiteral("2"));
}

void TLocalConfig::setNumerodecimalescalculadora(int v) const
{
    EscribirRegistro(QStringLiteral("numerodecimalescalculadora"), QString::number(v), cfg());
}

int TLocalConfig::DefaultNCopias() const
{
    return leerEnteroTexto(QStringLiteral("Ncopias"), QStringLiteral("1"));
}

void TLocalConfig::setDefaultNCopias(int v) const
{
    EscribirRegistro(QStringLiteral("Ncopias"), QString::number(v), cfg());
}

bool TLocalConfig::sepaCORE() const
{
    return LeerRegistroBool(QStringLiteral("SEPACORE"), true, cfg());
}

void TLocalConfig::setSepaCORE(bool v) const
{
    EscribirRegistroBool(QStringLiteral("SEPACORE"), v, cfg());
}

bool TLocalConfig::AvisarStockSiSuma() const
{
    return leerSN(QStringLiteral("AvisarStockSiSuma"), QStringLiteral("N"));
}

void TLocalConfig::setAvisarStockSiSuma(bool v) const
{
    EscribirRegistro(QStringLiteral("AvisarStockSiSuma"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

QString TLocalConfig::MiUsuarioLocal() const
{
    return LeerRegistro(QStringLiteral("MiUsuarioLocal"), QString(), cfg());
}

void TLocalConfig::setMiUsuarioLocal(const QString &v) const
{
    EscribirRegistro(QStringLiteral("MiUsuarioLocal"), v, cfg());
}

QString TLocalConfig::MiPasswordLocal() const
{
    // MiPasswordLocal is on the secret list, so it is read from the store, and a clear copy in the
    // INI file is moved there on first read.
    return LeerRegistro(QStringLiteral("MiPasswordLocal"), QString(), cfg());
}

void TLocalConfig::setMiPasswordLocal(const QString &v) const
{
    // Written to the secret store, and any clear copy in the INI file is removed.
    EscribirRegistro(QStringLiteral("MiPasswordLocal"), v, cfg());
}

bool TLocalConfig::Brezal() const
{
    return leerSN(QStringLiteral("Brezal"), QStringLiteral("N"));
}

void TLocalConfig::setBrezal(bool v) const
{
    EscribirRegistro(QStringLiteral("Brezal"), v ? QStringLiteral("S") : QStringLiteral("N"), cfg());
}

QString TLocalConfig::RutaCopias() const
{
    return LeerRegistro(QStringLiteral("RutaCopias"), QString(), cfg());
}

void TLocalConfig::setRutaCopias(const QString &v) const
{
    EscribirRegistro(QStringLiteral("RutaCopias"), v, cfg());
}

QString TLocalConfig::RutaExcel() const
{
    return LeerRegistro(QStringLiteral("RutaExcel"), QString(), cfg());
}

void TLocalConfig::setRutaExcel(const QString &v) const
{
    EscribirRegistro(QStringLiteral("RutaExcel"), v, cfg());
}

QString TLocalConfig::RutaImg() const
{
    // A missing key returns this URL; an empty value gets it written back.
    return LeerRegistro(QStringLiteral("RutaImg"), QStringLiteral("http://localhost/img-qv/"), cfg());
}

void TLocalConfig::setRutaImg(const QString &v) const
{
    EscribirRegistro(QStringLiteral("RutaImg"), v, cfg());
}

QString TLocalConfig::RutaImgWeb() const
{
    return LeerRegistro(QStringLiteral("RutaImgWeb"), QStringLiteral("http://localhost/img-qv/"), cfg());
}

void TLocalConfig::setRutaImgWeb(const QString &v) const
{
    EscribirRegistro(QStringLiteral("RutaImgWeb"), v, cfg());
}

QString TLocalConfig::AppStockTiendas() const
{
    return LeerRegistro(QStringLiteral("AppStockTiendas"), QString(), cfg());
}

void TLocalConfig::setAppStockTiendas(const QString &v) const
{
    EscribirRegistro(QStringLiteral("AppStockTiendas"), v, cfg());
}

QString TLocalConfig::FileCuerpoMsgAlbaran() const
{
    return LeerRegistro(QStringLiteral("FileCuerpoMsgAlbaran"), QString(), cfg());
}

void TLocalConfig::setFileCuerpoMsgAlbaran(const QString &v) const
{
    EscribirRegistro(QStringLiteral("FileCuerpoMsgAlbaran"), v, cfg());
}

int TLocalConfig::MetodoEnvioMail() const
{
    // Non-numeric text returns 0 and leaves the file as it is; an empty value gets "0" written.
    return LeerRegistroInteger(QStringLiteral("MetodoEnvioMail"), 0, cfg());
}

void TLocalConfig::setMetodoEnvioMail(int v) const
{
    EscribirRegistroInteger(QStringLiteral("MetodoEnvioMail"), v, cfg());
}

QString TLocalConfig::SmtpServerName() const
{
    return LeerRegistro(QStringLiteral("SmtpServerName"), QString(), cfg());
}

void TLocalConfig::setSmtpServerName(const QString &v) const
{
    EscribirRegistro(QStringLiteral("SmtpServerName"), v, cfg());
}

int TLocalConfig::SmtpServerPort() const
{
    // Parsed strictly: an empty value becomes 25, and non-numeric text throws.
    return leerEnteroTexto(QStringLiteral("SmtpServerPort"), QStringLiteral("25"));
}

void TLocalConfig::setSmtpServerPort(int v) const
{
    EscribirRegistro(QStringLiteral("SmtpServerPort"), QString::number(v), cfg());
}

QString TLocalConfig::SmtpUserName() const
{
    return LeerRegistro(QStringLiteral("SmtpUserName"), QString(), cfg());
}

void TLocalConfig::setSmtpUserName(const QString &v) const
{
    EscribirRegistro(QStringLiteral("SmtpUserName"), v, cfg());
}

QString TLocalConfig::SmtpUserPassword() const
{
    // SmtpUserPassword is on the secret list, so this read goes to the store, skipping the cached
    // reading.
    return LeerRegistro(QStringLiteral("SmtpUserPassword"), QString(), cfg());
}

void TLocalConfig::setSmtpUserPassword(const QString &v) const
{
    // Stored through EscribirTexto's secret path: first to the store, then any clear INI copy is
    // deleted.
    EscribirRegistro(QStringLiteral("SmtpUserPassword"), v, cfg());
}

int TLocalConfig::SmtpAuthType() const
{
    // Parsed strictly; an empty value becomes 0 and is written back.
    return leerEnteroTexto(QStringLiteral("SmtpAuthType"), QStringLiteral("0"));
}

void TLocalConfig::setSmtpAuthType(int v) const
{
    EscribirRegistro(QStringLiteral("SmtpAuthType"), QString::number(v), cfg());
}

QString TLocalConfig::SmtpUserEmail() const
{
    return LeerRegistro(QStringLiteral("SmtpUserEmail"), QString(), cfg());
}

void TLocalConfig::setSmtpUserEmail(const QString &v) const
{
    EscribirRegistro(QStringLiteral("SmtpUserEmail"), v, cfg());
}

bool TLocalConfig::cuerpoHTML() const
{
    // The default is true, so a missing key is written as "1".
    return LeerRegistroBool(QStringLiteral("cuerpoHTML"), true, cfg());
}

void TLocalConfig::setCuerpoHTML(bool v) const
{
    EscribirRegistroBool(QStringLiteral("cuerpoHTML"), v, cfg());
}

bool TLocalConfig::confirmacionLectura() const
{
    // Read as a boolean with a default of true; S/N or an integer are accepted in the file.
    return LeerRegistroBool(QStringLiteral("confirmacionLectura"), true, cfg());
}

void TLocalConfig::setConfirmacionLectura(bool v) const
{
    EscribirRegistroBool(QStringLiteral("confirmacionLectura"), v, cfg());
}
