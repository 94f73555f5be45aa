/*
 * Checks TLocalConfig, the workstation's settings kept in an INI file with a separate file for
 * secrets. Two tables drive the broad checks: kPropiedades lists accessor properties with key,
 * storage form and default, and kMiembros lists TConfigLocalString members with key, kind and
 * default; each loop resets the files, builds a fresh config and checks both the value read and
 * what was left stored. Further tests cover the setters, the parsing of stored text,
 * LeerEscribirConfig tying controls to keys, the lines kept on a write, secrets moved out of the
 * INI, failures when a file cannot be written, and reads that follow later changes to the file.
 */
#include "core/TLocalConfig.h"
#include "platform/ini/FirmaFichero.h"
#include "core/TFnpNumericEdit.h"
#include "platform/ini/EIniFileError.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <functional>

namespace {

// Section holding the workstation's settings; guardado looks there unless given another group.
const QString kConfig = QStringLiteral("CONFIG");
// Keys that EsClaveSecreta must report as secret within that section.
const QStringList kSecretas = {QStringLiteral("SmtpUserPassword"), QStringLiteral("MiPasswordLocal"),
                               QStringLiteral("PassCertTBAI")};

class TLocalConfigTest : public qvtest::TempDirTest
{
protected:
    // Creates the workstation's subfolder inside the temporary folder, so the INI and secrets
    // files can be written there.
    void SetUp() override { QDir().mkpath(path(QStringLiteral("QV40Zev"))); }
    QString ini() const { return path(QStringLiteral("QV40Zev/QV40Zev.ini")); }
    QString secretos() const { return path(QStringLiteral("QV40Zev/QV40Zev.claves")); }
    void iniBytes(const QByteArray &b) { writeFile(QStringLiteral("QV40Zev/QV40Zev.ini"), b); }
    QByteArray iniBytes() const { return readFile(QStringLiteral("QV40Zev/QV40Zev.ini")); }
    // A new object over the same two files on each call, so every loop step works on a fresh one.
    TLocalConfig config() const { return TLocalConfig(ini(), secretos()); }
    // Where a setting is stored, secrets included; nullopt when nowhere.
    std::optional<QString> guardado(const QString &clave, const QString &grupo = kConfig) const
    {
        // The INI is checked first, so a key found there wins over the secrets file, where a
        // secret is stored under "group/key".
        IniFile f(ini());
        if (f.ValueExists(grupo, clave))
            return f.ReadString(grupo, clave);
        SecretStore s(secretos());
        if (s.Contains(grupo + u'/' + clave))
            return s.Value(grupo + u'/' + clave);
        return std::nullopt;
    }
};

// Storage forms as the tests treat them: IT an integer read strictly, TX plain text, MASK a mask
// returned but never written, SN a flag stored as "S" or "N", B10 a flag stored as "1" or "0", and
// LI an integer read leniently.
enum class F { IT, TX, MASK, SN, B10, LI };

// One accessor property: its name for traces, its INI key, which may differ from the name, its
// form, its default and a reader that calls the accessor.
struct Propiedad {
    const char *nombre;
    const char *clave;
    F forma;
    QVariant defecto;
    std::function<QVariant(const TLocalConfig &)> leer;
};

// Every property with its key, form and default, as the workstation files have always had them.
const Propiedad kPropiedades[] = {
    {"DefaultCaja", "CajaDefecto", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.DefaultCaja()); }},
    {"PrinterPort", "PrinterPort", F::TX, QStringLiteral("LPT1"), [](const TLocalConfig &c) { return QVariant(c.PrinterPort()); }},
    {"CajonPort", "CajonPort", F::TX, QStringLiteral("LPT1"), [](const TLocalConfig &c) { return QVariant(c.CajonPort()); }},
    {"VisorLCDPort", "GetVisorLCD", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.VisorLCDPort()); }},
    {"MascaraImpresoraTickets", "MascaraImpresoraTickets", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.MascaraImpresoraTickets()); }},
    {"MascaraPreciosTickets", "MascaraPreciosTickets", F::MASK, QStringLiteral("##0.00"), [](const TLocalConfig &c) { return QVariant(c.MascaraPreciosTickets()); }},
    {"ColumnasTickets", "ColumnasTickets", F::IT, QVariant(40), [](const TLocalConfig &c) { return QVariant(c.ColumnasTickets()); }},
    {"ColumnasDescripcion", "ColumnasDescripcion", F::IT, QVariant(20), [](const TLocalConfig &c) { return QVariant(c.ColumnasDescripcion()); }},
    {"ColumnasCantidad", "ColumnasCantidad", F::IT, QVariant(6), [](const TLocalConfig &c) { return QVariant(c.ColumnasCantidad()); }},
    {"ColumnasPrecio", "ColumnasPrecio", F::IT, QVariant(7), [](const TLocalConfig &c) { return QVariant(c.ColumnasPrecio()); }},
    {"ColumnasSubtotal", "ColumnasSubtotal", F::IT, QVariant(7), [](const TLocalConfig &c) { return QVariant(c.ColumnasSubtotal()); }},
    {"conceptoTicketDescripcion", "conceptoTicketDescripcion", F::B10, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.conceptoTicketDescripcion()); }},
    {"AccesoDirectoTPV", "AccesoDirectoTPV", F::B10, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.AccesoDirectoTPV()); }},
    {"AgrupaLineasArticulo", "AgrupaLineasArticulo", F::B10, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.AgrupaLineasArticulo()); }},
    {"ArticuloBalanza", "ArticuloBalanza", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.ArticuloBalanza()); }},
    {"AlmacenDefecto", "AlmacenDefecto", F::IT, QVariant(0), [](const TLocalConfig &c) { return QVariant(c.AlmacenDefecto()); }},
    {"CantidadDefectoAlbaran", "CantidadDefectoAlbaran", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.CantidadDefectoAlbaran()); }},
    {"CantidadDefectoPedido", "CantidadDefectoPedido", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.CantidadDefectoPedido()); }},
    {"FormaPagoCliente", "FormaPagoCliente", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.FormaPagoCliente()); }},
    {"UltimosPreciosDefectoVenta", "UltimosPrecioDefectoVenta", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.UltimosPreciosDefectoVenta()); }},
    {"UltimosPreciosDefectoCompra", "UltimosPrecioDefectoCompra", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.UltimosPreciosDefectoCompra()); }},
    {"editarAlbaranFacturado", "editarAlbaranFacturado", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.editarAlbaranFacturado()); }},
    {"GeneradorCodigoArticulo", "GeneradorCodigoArticulo", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.GeneradorCodigoArticulo()); }},
    {"AvisarStockNegativo", "AvisarStockNegativo", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.AvisarStockNegativo()); }},
    {"serieReposicion", "SERIEREPOSICION", F::TX, QStringLiteral("P"), [](const TLocalConfig &c) { return QVariant(c.serieReposicion()); }},
    {"avisoAnulado", "AVISOANULADO", F::B10, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.avisoAnulado()); }},
    {"tarvo", "TARVO", F::B10, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.tarvo()); }},
    {"ResponsablePresupuesto", "ResponsablePresupuesto", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.ResponsablePresupuesto()); }},
    {"ProgramaContabilidad", "Contabilidad", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.ProgramaContabilidad()); }},
    {"temporadaActiva1", "temporadaactiva1", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.temporadaActiva1()); }},
    {"temporadaActiva2", "temporadaactiva2", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.temporadaActiva2()); }},
    {"temporadaDefecto", "temporadaDefecto", F::LI, QVariant(0), [](const TLocalConfig &c) { return QVariant(c.temporadaDefecto()); }},
    {"filtroTemporada", "FiltroTemporada", F::B10, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.filtroTemporada()); }},
    {"filtroBase", "FiltroBase", F::B10, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.filtroBase()); }},
    {"FiltroBaseFactura", "FiltroBaseFacturas", F::TX, QStringLiteral("and f_AddYear(a.fechafactura, 1) > \"now\""), [](const TLocalConfig &c) { return QVariant(c.FiltroBaseFactura()); }},
    {"ConfigurarForms", "ConfigurarForms", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.ConfigurarForms()); }},
    {"UsarNuevosForms", "UsarNuevosForms", F::SN, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.UsarNuevosForms()); }},
    {"PreguntaListado", "PreguntaListado", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.PreguntaListado()); }},
    {"numerodecimalescalculadora", "numerodecimalescalculadora", F::IT, QVariant(2), [](const TLocalConfig &c) { return QVariant(c.numerodecimalescalculadora()); }},
    {"DefaultNCopias", "Ncopias", F::IT, QVariant(1), [](const TLocalConfig &c) { return QVariant(c.DefaultNCopias()); }},
    {"sepaCORE", "SEPACORE", F::B10, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.sepaCORE()); }},
    {"AvisarStockSiSuma", "AvisarStockSiSuma", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.AvisarStockSiSuma()); }},
    {"MiUsuarioLocal", "MiUsuarioLocal", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.MiUsuarioLocal()); }},
    {"MiPasswordLocal", "MiPasswordLocal", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.MiPasswordLocal()); }},
    {"Brezal", "Brezal", F::SN, QVariant(false), [](const TLocalConfig &c) { return QVariant(c.Brezal()); }},
    {"RutaCopias", "RutaCopias", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.RutaCopias()); }},
    {"RutaExcel", "RutaExcel", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.RutaExcel()); }},
    {"RutaImg", "RutaImg", F::TX, QStringLiteral("http://localhost/img-qv/"), [](const TLocalConfig &c) { return QVariant(c.RutaImg()); }},
    {"RutaImgWeb", "RutaImgWeb", F::TX, QStringLiteral("http://localhost/img-qv/"), [](const TLocalConfig &c) { return QVariant(c.RutaImgWeb()); }},
    {"AppStockTiendas", "AppStockTiendas", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.AppStockTiendas()); }},
    {"FileCuerpoMsgAlbaran", "FileCuerpoMsgAlbaran", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.FileCuerpoMsgAlbaran()); }},
    {"MetodoEnvioMail", "MetodoEnvioMail", F::LI, QVariant(0), [](const TLocalConfig &c) { return QVariant(c.MetodoEnvioMail()); }},
    {"SmtpServerName", "SmtpServerName", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.SmtpServerName()); }},
    {"SmtpServerPort", "SmtpServerPort", F::IT, QVariant(25), [](const TLocalConfig &c) { return QVariant(c.SmtpServerPort()); }},
    {"SmtpUserName", "SmtpUserName", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.SmtpUserName()); }},
    {"SmtpUserPassword", "SmtpUserPassword", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.SmtpUserPassword()); }},
    {"SmtpAuthType", "SmtpAuthType", F::IT, QVariant(0), [](const TLocalConfig &c) { return QVariant(c.SmtpAuthType()); }},
    {"SmtpUserEmail", "SmtpUserEmail", F::TX, QStringLiteral(""), [](const TLocalConfig &c) { return QVariant(c.SmtpUserEmail()); }},
    {"cuerpoHTML", "cuerpoHTML", F::B10, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.cuerpoHTML()); }},
    {"confirmacionLectura", "confirmacionLectura", F::B10, QVariant(true), [](const TLocalConfig &c) { return QVariant(c.confirmacionLectura()); }},
};

// One TConfigLocalString member: its name, its key, the kind TipoDatos reports (in the table 0
// goes with text defaults, 1 with integers, 2 with flags), its default, and a function returning
// the member itself by reference.
struct Miembro {
    const char *nombre;
    const char *clave;
    int tipo;
    QVariant defecto;
    std::function<TConfigLocalString &(TLocalConfig &)> obj;
};

// Some keys differ from their member's name in spelling or case, which Clave must report exactly.
const Miembro kMiembros[] = {
    {"TPVTactil", "TPVTactil", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.TPVTactil; }},
    {"HabilitarTBAI", "HabilitarTBAI", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.HabilitarTBAI; }},
    {"CertificadoTBAI", "CertificadoTBAI", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.CertificadoTBAI; }},
    {"PassCertTBAI", "PassCertTBAI", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.PassCertTBAI; }},
    {"DispositivoTBAI", "DispositivoTBAI", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.DispositivoTBAI; }},
    {"NumeroSerieDispositivoTBAI", "NumeroSerieDispositivoTBAI", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.NumeroSerieDispositivoTBAI; }},
    {"DebugModeTBAI", "DebugModeTBAI", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.DebugModeTBAI; }},
    {"VerificarDatosCliente", "VerificarDatosCliente", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.VerificarDatosCliente; }},
    {"ModoSincronoTicketBAI", "ModoSincronoTicketBAI", 2, QVariant(true), [](TLocalConfig &c) -> TConfigLocalString & { return c.ModoSincronoTicketBAI; }},
    {"EnlaceCashLogy", "EnlaceCashLogy", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.EnlaceCashLogy; }},
    {"PuertoCashLogy", "PuertoCashlogy", 1, QVariant(8092), [](TLocalConfig &c) -> TConfigLocalString & { return c.PuertoCashLogy; }},
    {"TiempoTimeOutCashlogy", "TimeOutCashlogy", 1, QVariant(50000), [](TLocalConfig &c) -> TConfigLocalString & { return c.TiempoTimeOutCashlogy; }},
    {"MandatoRCUR", "MandatoRCUR", 2, QVariant(true), [](TLocalConfig &c) -> TConfigLocalString & { return c.MandatoRCUR; }},
    {"N34InstrPrty", "N34InstrPrty", 0, QStringLiteral("NORM"), [](TLocalConfig &c) -> TConfigLocalString & { return c.N34InstrPrty; }},
    {"N34CtgyPurp", "N34CtgyPurp", 0, QStringLiteral("SCVE"), [](TLocalConfig &c) -> TConfigLocalString & { return c.N34CtgyPurp; }},
    {"N34LclInstrm", "N34LclInstrm", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.N34LclInstrm; }},
    {"Idioma", "Idioma", 0, QStringLiteral("ESP"), [](TLocalConfig &c) -> TConfigLocalString & { return c.Idioma; }},
    {"cpostalTPV", "cpostalTPV", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.cpostalTPV; }},
    {"ImprimirTicketCobroDirectoTPV", "ImprimirTicketCobroDirectoTPV", 2, QVariant(true), [](TLocalConfig &c) -> TConfigLocalString & { return c.ImprimirTicketCobroDirectoTPV; }},
    {"MostrarBotonSinImprimir", "MostrarBotonSinImprimir", 2, QVariant(true), [](TLocalConfig &c) -> TConfigLocalString & { return c.MostrarBotonSinImprimir; }},
    {"SmtpUserEmailTPV", "SmtpUserEmailTPV", 0, QString(), [](TLocalConfig &c) -> TConfigLocalString & { return c.SmtpUserEmailTPV; }},
    {"CierreTPVNoDetallado", "CierreTPVNoDetallado", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.CierreTPVNoDetallado; }},
    {"PrintPuerto", "PrintPuerto", 2, QVariant(false), [](TLocalConfig &c) -> TConfigLocalString & { return c.PrintPuerto; }},
};

// The text a default is stored as: a bool gives "1" or "0", anything else its string form, so 40
// gives "40" and "LPT1" stays "LPT1".
QString comoTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : v.toString();
}

TEST_F(TLocalConfigTest, PropertiesOnAMissingFileGiveTheirDefaults)
{
    // Both files are deleted on every step, so a default written back for one property cannot
    // affect the next.
    for (const Propiedad &p : kPropiedades) {
        SCOPED_TRACE(p.nombre);
        QFile::remove(ini());
        QFile::remove(secretos());
        const TLocalConfig c = config();
        EXPECT_EQ(p.leer(c), p.defecto);
        // Only the 1/0 flags and the lenient integers write a missing key back.
        const bool escribe = p.forma == F::B10 || p.forma == F::LI;
        // Only B10 and LI write a missing key, AccesoDirectoTPV writing "0" for example; every
        // other form leaves it absent and guardado gives nullopt.
        EXPECT_EQ(guardado(QString::fromLatin1(p.clave)),
                  escribe ? std::optional<QString>(comoTexto(p.defecto)) : std::nullopt);
    }
}

TEST_F(TLocalConfigTest, PropertiesOnAnEmptyKeyWriteTheirDefaultBack)
{
    // The secrets file is removed on each step, since the INI is overwritten but a secret written
    // back by an earlier step would otherwise remain.
    for (const Propiedad &p : kPropiedades) {
        SCOPED_TRACE(p.nombre);
        QFile::remove(secretos());
        // A file holding only this property's key, present but empty.
        iniBytes(QByteArray("[CONFIG]\r\n") + p.clave + "=\r\n");
        const TLocalConfig c = config();
        EXPECT_EQ(p.leer(c), p.defecto);
        QString esperado;
        // Over an empty key every form but MASK writes its default back: SN as "S" or "N", so
        // UsarNuevosForms writes "S", the others through comoTexto, so ColumnasTickets writes
        // "40". For MASK esperado stays empty, matching the empty value left in the file.
        switch (p.forma) {
        case F::SN: esperado = p.defecto.toBool() ? QStringLiteral("S") : QStringLiteral("N"); break;
        case F::MASK: break; // the mask is returned, never written
        default: esperado = comoTexto(p.defecto);
        }
        EXPECT_EQ(guardado(QString::fromLatin1(p.clave)), esperado);
    }
}

TEST_F(TLocalConfigTest, SettersWriteEachForm)
{
    // One object and one file for all cases, so the writes accumulate; each case reads its own key
    // back right after writing. The setters are called on a const object.
    const TLocalConfig c = config();
    const struct {
        const char *clave;
        std::function<void()> escribir;
        const char *guardado;
        std::function<QVariant()> leer;
        QVariant leido;
    } casos[] = {
        {"CajaDefecto", [&] { c.setDefaultCaja(3); }, "3", [&] { return QVariant(c.DefaultCaja()); }, 3},
        {"SERIEREPOSICION", [&] { c.setSerieReposicion(QStringLiteral("R")); }, "R",
         [&] { return QVariant(c.serieReposicion()); }, QStringLiteral("R")},
        {"AvisarStockNegativo", [&] { c.setAvisarStockNegativo(true); }, "S",
         [&] { return QVariant(c.AvisarStockNegativo()); }, true},
        {"UsarNuevosForms", [&] { c.setUsarNuevosForms(false); }, "N", [&] { return QVariant(c.UsarNuevosForms()); }, false},
        {"cuerpoHTML", [&] { c.setCuerpoHTML(false); }, "0", [&] { return QVariant(c.cuerpoHTML()); }, false},
        {"MetodoEnvioMail", [&] { c.setMetodoEnvioMail(2); }, "2", [&] { return QVariant(c.MetodoEnvioMail()); }, 2},
        {"temporadaDefecto", [&] { c.setTemporadaDefecto(5); }, "5", [&] { return QVariant(c.temporadaDefecto()); }, 5},
        {"MascaraPreciosTickets", [&] { c.setMascaraPreciosTickets(QStringLiteral("#0.000")); }, "#0.000",
         [&] { return QVariant(c.MascaraPreciosTickets()); }, QStringLiteral("#0.000")},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.clave);
        k.escribir();
        // The stored text shows each form: "3" for an integer, "S" or "N" for an SN flag, "0" for
        // a B10 flag, the mask as given.
        EXPECT_EQ(guardado(QString::fromLatin1(k.clave)), QString::fromLatin1(k.guardado));
        EXPECT_EQ(k.leer(), k.leido);
    }
}

TEST_F(TLocalConfigTest, MembersOnAMissingFileGiveAndWriteTheirDefaults)
{
    for (const Miembro &m : kMiembros) {
        SCOPED_TRACE(m.nombre);
        QFile::remove(ini());
        QFile::remove(secretos());
        // Not const, since the member is reached through a non-const reference.
        TLocalConfig c = config();
        TConfigLocalString &s = m.obj(c);
        // Clave gives the key as stored, which may differ from the member's name, and TipoDatos
        // the kind from the table.
        EXPECT_EQ(s.Clave(), QString::fromLatin1(m.clave));
        EXPECT_EQ(s.TipoDatos(), m.tipo);
        EXPECT_EQ(s.Valor(), m.defecto);
        // Unlike most properties, each member writes its default into a missing file once read:
        // comoTexto gives 8092 as "8092", false as "0", and a text as itself.
        EXPECT_EQ(guardado(QString::fromLatin1(m.clave)), comoTexto(m.defecto));
    }
}

TEST_F(TLocalConfigTest, StoredTextsReadAsEachFormSays)
{
    // B10 flags read "s" and any nonzero number as true and "n" as false, while "si" is not
    // understood and gives the default. SN flags are true only for a capital "S", so "s" and "1"
    // read false. Lenient integers turn "abc" into 0 and "$10" into 16; strict integers read
    // "0x30" as 48. Kind-2 members give their default for "S" and "N" and true for 5, kind-1
    // members their default for "abc", and keys match whatever their case.
    const struct {
        const char *que;
        const char *guardado;
        std::function<QVariant(TLocalConfig &)> leer;
        QVariant esperado;
    } casos[] = {
        {"1/0 flag s", "AccesoDirectoTPV=s", [](TLocalConfig &c) { return QVariant(c.AccesoDirectoTPV()); }, true},
        {"1/0 flag n", "AgrupaLineasArticulo=n", [](TLocalConfig &c) { return QVariant(c.AgrupaLineasArticulo()); }, false},
        {"1/0 flag 2", "AccesoDirectoTPV=2", [](TLocalConfig &c) { return QVariant(c.AccesoDirectoTPV()); }, true},
        {"1/0 flag si gives default false", "AccesoDirectoTPV=si", [](TLocalConfig &c) { return QVariant(c.AccesoDirectoTPV()); }, false},
        {"1/0 flag si gives default true", "AgrupaLineasArticulo=si", [](TLocalConfig &c) { return QVariant(c.AgrupaLineasArticulo()); }, true},
        {"S/N lower case s", "Brezal=s", [](TLocalConfig &c) { return QVariant(c.Brezal()); }, false},
        {"S/N 1", "Brezal=1", [](TLocalConfig &c) { return QVariant(c.Brezal()); }, false},
        {"S/N S", "Brezal=S", [](TLocalConfig &c) { return QVariant(c.Brezal()); }, true},
        {"S/N N over default S", "UsarNuevosForms=N", [](TLocalConfig &c) { return QVariant(c.UsarNuevosForms()); }, false},
        {"lenient integer no number", "MetodoEnvioMail=abc", [](TLocalConfig &c) { return QVariant(c.MetodoEnvioMail()); }, 0},
        {"lenient integer hex", "temporadaDefecto=$10", [](TLocalConfig &c) { return QVariant(c.temporadaDefecto()); }, 16},
        {"integer text hex", "ColumnasTickets=0x30", [](TLocalConfig &c) { return QVariant(c.ColumnasTickets()); }, 48},
        {"kind 2 member S gives default false", "TPVTactil=S", [](TLocalConfig &c) { return c.TPVTactil.Valor(); }, false},
        {"kind 2 member N gives default true", "MostrarBotonSinImprimir=N", [](TLocalConfig &c) { return c.MostrarBotonSinImprimir.Valor(); }, true},
        {"kind 2 member 5", "PrintPuerto=5", [](TLocalConfig &c) { return c.PrintPuerto.Valor(); }, true},
        {"kind 1 member no number", "PuertoCashlogy=abc", [](TLocalConfig &c) { return c.PuertoCashLogy.Valor(); }, 8092},
        {"kind 1 member", "puertocashlogy=9000", [](TLocalConfig &c) { return c.PuertoCashLogy.Valor(); }, 9000},
        {"key case", "IDIOMA=EUS", [](TLocalConfig &c) { return c.Idioma.Valor(); }, QStringLiteral("EUS")},
        {"mask empty", "MascaraPreciosTickets=", [](TLocalConfig &c) { return QVariant(c.MascaraPreciosTickets()); }, QStringLiteral("##0.00")},
    };
    // Each case writes a file holding only its key, builds a new config and checks both the value
    // read and that the file's bytes are unchanged.
    for (const auto &k : casos) {
        SCOPED_TRACE(k.que);
        // CRLF line ends, as the workstation files have them.
        const QByteArray fichero = QByteArray("[CONFIG]\r\n") + k.guardado + "\r\n";
        iniBytes(fichero);
        TLocalConfig c = config();
        EXPECT_EQ(k.leer(c), k.esperado);
        EXPECT_EQ(iniBytes(), fichero); // a stored value is never rewritten by a read
    }
}

TEST_F(TLocalConfigTest, IntegerTextThatIsNoNumberRaisesAndWritesNothing)
{
    // "x1" is no integer, so the strict integer reader raises EConversionConfig instead of falling
    // back to the default.
    const QByteArray fichero = "[CONFIG]\r\nCajaDefecto=x1\r\n";
    iniBytes(fichero);
    const TLocalConfig c = config();
    for (int i = 0; i < 2; ++i) // every reader fails until the value is corrected
        EXPECT_THROW(c.DefaultCaja(), EConversionConfig);
    EXPECT_THROW(c.Idioma.AsInteger(), EConversionConfig); // "ESP" written, then converted strictly
    // Setting text that is no number on an integer member raises too, and nothing is written under
    // its key.
    EXPECT_THROW(c.PuertoCashLogy.setAsString(QStringLiteral("abc")), EConversionConfig);
    EXPECT_EQ(guardado(QStringLiteral("PuertoCashlogy")), std::nullopt);
    // A valid write is what corrects the stored text; the next read succeeds.
    c.setDefaultCaja(2);
    EXPECT_EQ(c.DefaultCaja(), 2);
}

TEST_F(TLocalConfigTest, LeerRegistroWritesADefaultOnlyOverAnEmptyKey)
{
    const TLocalConfig c = config();
    // With no INI file a missing key returns the default and the file is not even created.
    EXPECT_EQ(c.LeerRegistro(QStringLiteral("CajaDefecto"), QStringLiteral("1"), kConfig), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(ini())); // a missing key is not written
    EXPECT_EQ(c.LeerRegistro(QStringLiteral("Nada"), QString(), kConfig), QString());
    EXPECT_FALSE(QFileInfo::exists(ini()));

    // Both keys present but empty: the non-empty default "1" is written, while the empty default
    // leaves "Vacia" as it was, as the exact bytes show.
    iniBytes("[CONFIG]\r\nCajaDefecto=\r\nVacia=\r\n");
    EXPECT_EQ(c.LeerRegistro(QStringLiteral("CajaDefecto"), QStringLiteral("1"), kConfig), QStringLiteral("1"));
    EXPECT_EQ(c.LeerRegistro(QStringLiteral("Vacia"), QString(), kConfig), QString());
    EXPECT_EQ(iniBytes(), QByteArray("[CONFIG]\r\nCajaDefecto=1\r\nVacia=\r\n"));
    // LeerCadena finds "CajaDefecto" though asked for "cajadefecto", and the stored "1" wins over
    // the default "7".
    EXPECT_EQ(c.LeerCadena(QStringLiteral("cajadefecto"), QStringLiteral("7")), QStringLiteral("1"));
}

TEST_F(TLocalConfigTest, ModoSincronoFollowsWhoeverReadsItFirst)
{
    {
        TLocalConfig c = config();
        // In a fresh file the member's own default true is read and stored as "1".
        EXPECT_EQ(c.ModoSincronoTicketBAI.Valor(), QVariant(true));
        EXPECT_EQ(guardado(QStringLiteral("ModoSincronoTicketBAI")), QStringLiteral("1"));
    }
    // With the file removed, whichever reader comes next decides the stored value.
    QFile::remove(ini());
    TLocalConfig c = config();
    QCheckBox caja;
    QLineEdit idioma;
    TFnpNumericEdit numero;
    caja.setChecked(true);
    // The settings window reads first, with its own default false.
    c.LeerEscribirConfig({&caja, &idioma, &numero},
                         {QStringLiteral("ModoSincronoTicketBAI"), QStringLiteral("IDIOMA"), QStringLiteral("Ncopias")},
                         {false, QStringLiteral("ESP"), 3}, false);
    // With the last argument false each control is filled from its key: the box is unchecked by
    // the default false though it was checked, the edit shows "ESP", and the numeric edit holds 3,
    // shown as "3,00".
    EXPECT_FALSE(caja.isChecked());
    EXPECT_EQ(idioma.text(), QStringLiteral("ESP"));
    EXPECT_EQ(numero.Value(), 3.0);
    EXPECT_EQ(numero.text(), QStringLiteral("3,00"));
    // The settings window's default is written, so the member now reads false instead of its own
    // default true.
    EXPECT_EQ(guardado(QStringLiteral("ModoSincronoTicketBAI")), QStringLiteral("0"));
    EXPECT_EQ(c.ModoSincronoTicketBAI.Valor(), QVariant(false));

    caja.setChecked(true);
    idioma.setText(QStringLiteral("EUS"));
    numero.setValue(4.9);
    // With the last argument true the controls' values are written to their keys.
    c.LeerEscribirConfig({&caja, &idioma, &numero},
                         {QStringLiteral("ModoSincronoTicketBAI"), QStringLiteral("IDIOMA"), QStringLiteral("Ncopias")},
                         {false, QStringLiteral("ESP"), 3}, true);
    EXPECT_EQ(c.ModoSincronoTicketBAI.Valor(), QVariant(true));
    EXPECT_EQ(c.Idioma.Valor(), QVariant(QStringLiteral("EUS"))); // "IDIOMA" and "Idioma" are one key
    // The numeric edit's 4.9 reads back as 4 copies, the fraction dropped.
    EXPECT_EQ(c.DefaultNCopias(), 4);

    // Any other kind of control is left alone and its key untouched.
    QLabel etiqueta;
    // A label is neither filled nor read, and nothing is written under its key.
    c.LeerEscribirConfig({&etiqueta}, {QStringLiteral("Etiqueta")}, {QStringLiteral("x")}, false);
    EXPECT_EQ(guardado(QStringLiteral("Etiqueta")), std::nullopt);
    EXPECT_TRUE(etiqueta.text().isEmpty());

    // A control with no key to go with it raises EConversionConfig.
    EXPECT_THROW(c.LeerEscribirConfig({&caja}, {}, {}, true), EConversionConfig);
}

TEST_F(TLocalConfigTest, WritingKeepsEveryOtherLine)
{
    // A file holding a comment, a line without "=", a value with bytes that are not UTF-8, a blank
    // line and two other sections.
    const QByteArray original = "; puesto de la tienda\r\n"
                                "[CONFIG]\r\n"
                                "linea rota sin igual\r\n"
                                "Extra=Pe\xF1" "a \x80\r\n"
                                "\r\n"
                                "[ACCESO]\r\n"
                                "DataDir=servidor:/datos/\r\n"
                                "[OTRA]\r\n"
                                "X=1\r\n";
    iniBytes(original);
    const TLocalConfig c = config();
    c.setPrinterPort(QStringLiteral("/dev/usb/lp0"));
    c.setAccesoDirectoTPV(true);
    c.TPVTactil.setValor(true);
    const QByteArray ahora = iniBytes();
    // The new keys are appended in write order after the last line of CONFIG's content and before
    // its blank line; every other byte, the raw ones included, is kept.
    EXPECT_EQ(ahora, QByteArray("; puesto de la tienda\r\n"
                                "[CONFIG]\r\n"
                                "linea rota sin igual\r\n"
                                "Extra=Pe\xF1" "a \x80\r\n"
                                "PrinterPort=/dev/usb/lp0\r\n"
                                "AccesoDirectoTPV=1\r\n"
                                "TPVTactil=1\r\n"
                                "\r\n"
                                "[ACCESO]\r\n"
                                "DataDir=servidor:/datos/\r\n"
                                "[OTRA]\r\n"
                                "X=1\r\n"));
}

TEST_F(TLocalConfigTest, SecretsLeaveTheIniForAnOwnerOnlyFile)
{
    // Two secret keys sit in the INI, and ACCESO holds an empty NiPreguntes.
    iniBytes("[CONFIG]\r\nSmtpUserPassword=clave smtp\r\nPassCertTBAI=pfx\r\nSmtpUserName=yo\r\n"
             "[ACCESO]\r\nNiPreguntes=\r\nPreguntaUser=SYSDBA\r\n");
    const TLocalConfig c = config();
    // Reading a secret still found in the INI returns its value and moves it to the secrets file.
    EXPECT_EQ(c.SmtpUserPassword(), QStringLiteral("clave smtp"));
    EXPECT_EQ(c.PassCertTBAI.Valor(), QVariant(QStringLiteral("pfx")));
    // An empty database password gets the administrator's default, in the secrets file.
    EXPECT_EQ(c.LeerRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes),
                             QString::fromLatin1(TLocalConfig::kClaveAdministradorDefecto),
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso)),
              QStringLiteral("vorpalqux"));
    // Writing a secret goes straight to the secrets file; the INI gets no line for it.
    c.setMiPasswordLocal(QStringLiteral("mía"));

    // Only the keys that are not secret remain in the INI; the empty NiPreguntes line is gone as
    // well, its default now in the secrets file.
    EXPECT_EQ(iniBytes(), QByteArray("[CONFIG]\r\nSmtpUserName=yo\r\n[ACCESO]\r\nPreguntaUser=SYSDBA\r\n"));
    const QFileInfo f(secretos());
    ASSERT_TRUE(f.exists());
    // The current-user bits are masked out, and what remains must be exactly owner read and write,
    // so neither group nor others get any permission.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Read again, now from the secrets file.
    const TLocalConfig otra = config();
    EXPECT_EQ(otra.SmtpUserPassword(), QStringLiteral("clave smtp"));
    EXPECT_EQ(otra.MiPasswordLocal(), QStringLiteral("mía"));
    EXPECT_EQ(otra.PassCertTBAI.AsString(), QStringLiteral("pfx"));
    // EsClaveSecreta matches section and key whatever their case.
    EXPECT_TRUE(TLocalConfig::EsClaveSecreta(QStringLiteral("acceso"), QStringLiteral("nipreguntes")));
    EXPECT_FALSE(TLocalConfig::EsClaveSecreta(QStringLiteral("ACCESO"), QStringLiteral("PreguntaUser")));
    for (const QString &k : kSecretas)
        EXPECT_TRUE(TLocalConfig::EsClaveSecreta(kConfig, k)) << k.toStdString();
}

TEST_F(TLocalConfigTest, SecretStaysInTheIniWhenItsFileCannotBeWritten)
{
    const QByteArray original = "[CONFIG]\r\nSmtpUserPassword=clave\r\n";
    iniBytes(original);
    // A folder at the secrets file's path makes that file impossible to write.
    ASSERT_TRUE(QDir().mkpath(secretos())); // a folder stands where the secrets file should be
    const TLocalConfig c = config();
    // Reading the secret tries to move it out of the INI; since the secrets file cannot be
    // written, the read raises EIniFileError.
    EXPECT_THROW(c.SmtpUserPassword(), EIniFileError);
    // The INI keeps the secret, byte for byte.
    EXPECT_EQ(iniBytes(), original);
}

TEST_F(TLocalConfigTest, UnwritableIniRaisesAndKeepsEarlierWrites)
{
    // The INI's folder "falta" does not exist, so no write can succeed.
    const TLocalConfig c(path(QStringLiteral("falta/QV40Zev.ini")), secretos());
    EXPECT_THROW(c.setDefaultCaja(2), EIniFileError);
    EXPECT_THROW(c.AccesoDirectoTPV(), EIniFileError); // its missing default cannot be written back
    EXPECT_EQ(c.PrinterPort(), QStringLiteral("LPT1")); // reads that write nothing still work

    iniBytes("[CONFIG]\r\n");
    const TLocalConfig bien = config();
    // A working object writes once; then a folder takes the INI's place and the next setter
    // raises.
    bien.setDefaultCaja(2);
    ASSERT_TRUE(QFile::remove(ini()));
    ASSERT_TRUE(QDir().mkpath(ini()));
    EXPECT_THROW(bien.setColumnasTickets(30), EIniFileError);
}

// A reading of the file is kept between reads: whatever changes the file afterwards, by hand or
// through another workstation's window, the next read sees, be the file just written or old.
TEST_F(TLocalConfigTest, ReadsSeeEveryChangeOfTheFile)
{
    const TLocalConfig c = config();
    // Rewrites the whole file with one value; "N" and "S" give files of the same size.
    auto cambia = [&](const char *valor) { iniBytes(QByteArray("[CONFIG]\r\nAvisarStockNegativo=") + valor + "\r\n"); };

    cambia("N");
    // An SN flag written "N" reads false.
    EXPECT_FALSE(c.AvisarStockNegativo());
    cambia("S"); // the same size within the same instant
    EXPECT_TRUE(c.AvisarStockNegativo());

    // An old file: its reading is kept from now on (the clock moved on, not waited for).
    FirmaFichero::setAdelantoMs(FirmaFichero::kAsentadaMs + 100);
    // The change just made is seen, and reading again changes nothing.
    EXPECT_TRUE(c.AvisarStockNegativo());
    EXPECT_TRUE(c.AvisarStockNegativo());
    // Back to the real clock before a change: written within the same tick, only the bytes tell it.
    FirmaFichero::setAdelantoMs(0);
    cambia("N");
    EXPECT_FALSE(c.AvisarStockNegativo());
    // After a setter the next read sees the written value.
    c.setAvisarStockNegativo(true);
    EXPECT_TRUE(c.AvisarStockNegativo());

    FirmaFichero::setAdelantoMs(FirmaFichero::kAsentadaMs + 100);
    // The file, now taken as old, keeps the value the setter wrote.
    EXPECT_TRUE(c.AvisarStockNegativo());
    FirmaFichero::setAdelantoMs(0);
    iniBytes("\xFF\xFE["); // no longer readable: an error, never the kept values
    EXPECT_THROW(c.AvisarStockNegativo(), EIniFileError);
    ASSERT_TRUE(QFile::remove(ini()));
    // With the file gone the read gives the SN default false, and an SN flag writes nothing back,
    // so no file is created.
    EXPECT_FALSE(c.AvisarStockNegativo());
}

} // namespace

