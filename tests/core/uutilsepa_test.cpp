#include "core/EUtilError.h"
#include "core/TUtilFicheros.h"
#include "core/UUtilSepa.h"
#include "platform/db/MemDataSet.h"
#include "support/ClaveProveedor.h"
#include "support/FtpServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace UUtilSepa;

namespace {

QString mensaje(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EUtilError &e) {
        return e.message();
    }
    return QStringLiteral("<sin error>");
}

} // namespace

TEST(UUtilSepa, IdentifiersAndCheckDigits)
{
    const struct
    {
        QString obtenido, esperado;
    } casos[] = {
        {FormatearIBAN("1", "2", "3", "4", "ES"), "ES7000010002030000000004"},
        {FormatearIBAN("2100", "418", "45", "200051332", "ES"), "ES9121000418450200051332"},
        // an account of eleven digits loses its last digit before the check digits
        {FormatearIBAN("2100", "0418", "45", "02000513329", "ES"), "ES9121000418450200051332"},
        {FormatearAT02("B-12", "ES", "000"), "ES31000B12"},
        {FormatearAT02(" b 12 ", "ES", "001"), "ES31001B12"},
        // remainder 96 gives 02, remainder 0 gives 98
        {DigitosControlIBAN("82", "ES"), "02"},
        {DigitosControlIBAN("3", "ES"), "98"},
        {FormatearNIF(" 12.345.678-z "), "12345678Z"},
        {CleanIBAN(" iban es91 2100-0418 "), "ES9121000418"},
        {RellenarCadena(true, 5, "ab", "*"), "ab***"},
        {RellenarCadena(false, 5, "ab", "0"), "000ab"},
        {RellenarCadena(false, 2, "abcd", "0"), "ab"},
        {FormatearMandatoSepa(42), "000000000042"},
        {GenerarIdMensajeSepa("15", 19, QDate(2024, 2, 25)), "MSGSEPA-15-20240225"},
        {GenerarIdMensajeSepa("15", 34, QDate(2024, 2, 25)), "TFRSEPA-15-20240225"},
        {GenerarIdMensajeSepa("15", 58, QDate(2024, 2, 25)), "FSDDSEPA-15-20240225"},
        {GenerarIdPagoSepa("7", QDate(2024, 12, 1)), "INFPAY-7-20241201"},
        {GenerarIdReciboSepa("9", QDate(2025, 1, 31)), "REC-9-20250131"},
        {CuentaComoTexto(1234567890.0), "1234567890"},
        {CuentaComoTexto(4.0), "4"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.obtenido, c.esperado);
    EXPECT_EQ(mensaje([] { GenerarIdMensajeSepa("15", 20, QDate(2024, 2, 25)); }), "Cuaderno no soportado");
}

TEST(UUtilSepa, FailuresCarryPrefixInputAndCause)
{
    EXPECT_TRUE(mensaje([] { FormatearIBAN("1", "2", "3", "4x", "ES"); })
                    .startsWith("Error Formatear IBAN (cuenta) 4x\n\rMensaje de error:"));
    EXPECT_TRUE(mensaje([] { FormatearAT02("--", "ES", "000"); }).startsWith("Error Formatear AT02 --\n\rMensaje de error:"));
    EXPECT_TRUE(mensaje([] { DevuelveDineroXml(-1.0); }).startsWith("Error devuelve dinero xml -1\n\rMensaje de error:"));
    EXPECT_NE(mensaje([] { DevuelveDineroXml(std::nan("")); }), "<sin error>");
}

namespace {

// Country + recomputed check digits + BBAN: passes the modulo-97 test whatever the BBAN holds.
QString conDigitos(const QString &pais, const QString &bban)
{
    return pais + DigitosControlIBAN(bban, pais) + bban;
}

// Spanish account control digit written from the rule (weights 2^i mod 11), apart from the code's table.
int dcEspanol(const QString &diez)
{
    int suma = 0, peso = 1;
    for (QChar c : diez) {
        suma += c.digitValue() * peso;
        peso = peso * 2 % 11;
    }
    const int d = 11 - suma % 11;
    return d == 11 ? 0 : d == 10 ? 1 : d;
}

} // namespace

TEST(UUtilSepa, ValidarIBAN)
{
    const struct
    {
        QString texto;
        bool valido;
    } casos[] = {
        {"ES9121000418450200051332", true},
        {"ES91 2100 0418 4502 0005 1332", true},
        {"IBAN ES9121000418450200051332", true},
        {"es9121000418450200051332", true},
        {"ES9121000418450200051333", false},
        {"ES9221000418450200051332", false},
        {"", false},
        {"   ", false},
        {"IBAN", false},
        {"1", false},   // remainder 1, but no country or check digits
        {"ES91ÑÑ", false},
        // check digits recomputed, so only the country's rules can refuse these
        {conDigitos("ES", "2100041845020005133"), false},     // 23 characters
        {conDigitos("ES", "210004184502000513321"), false},   // 25 characters
        {conDigitos("ES", "21000418450200A51332"), false},    // a letter inside the account
        {conDigitos("ES", "21000418460200051332"), false},    // first account control digit wrong
        {conDigitos("ES", "21000418440200051332"), false},    // both control digits wrong
        {conDigitos("ES", "21000418450200051333"), false},    // second account control digit wrong
        {conDigitos("ES", "00000000000000000000"), true},     // control digits 0 and 0 hold
        {conDigitos("DE", "3704004405320130000"), false},     // Germany is 22 long, this 23
        {conDigitos("XX", "3704004405320130000"), false},     // no such country
        {"TR330006100519786457841326", false},                // right digits, outside SEPA
        // other SEPA countries keep only their length and check digits; letters are theirs to hold
        {"DE89370400440532013000", true},
        {"GB29NWBK60161331926819", true},
        {"FR1420041010050500013M02606", true},
        {"NL91ABNA0417164300", true},
        {"BE68539007547034", true},
        {"PT50000201231234567890154", true},
        {"NO9386011117947", true},
        {"MT84MALT011000012345MTLCAST001S", true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ValidarIBAN(c.texto), c.valido) << c.texto.toStdString();
}

// A creditor identifier goes into a file as the bank record made it: its form and check digits,
// nothing cleaned away; and the countries are those ISO 3166-1 assigns.
TEST(UUtilSepa, CreditorIdentifierAndCountries)
{
    const struct {
        const char *texto;
        bool valido;
    } casos[] = {
        {"ES97000B12345678", true},   {"ES11000B12345674", true},  {"ES31000B12", true},
        {"ES31000B12345678", false},  // check digits of another identifier
        {"ES97 000B12345678", false}, {"ES97000 B12345678", false}, {" ES97000B12345678", false},
        {"es97000b12345678", false},  {"ES97000", false},           {"ES9X000B12345678", false},
        {"ES97000B1234567\n8", false}, {"ES97000B12345678\n", false}, {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ValidarAT02(QString::fromLatin1(c.texto)), c.valido) << c.texto;
    // what FormatearAT02 makes always passes
    for (const char *nif : {"B-12345678", "12345678z", "X1234567L", "A1"})
        EXPECT_TRUE(ValidarAT02(FormatearAT02(QString::fromLatin1(nif), QStringLiteral("ES"), QStringLiteral("000")))) << nif;
    for (const char *p : {"ES", "DE", "FR", "PT", "GB", "AX", "SS"})
        EXPECT_TRUE(EsPaisISO(QString::fromLatin1(p))) << p;
    for (const char *p : {"ZZ", "XX", "UK", "EU", "es", "E1", "ESP", ""})
        EXPECT_FALSE(EsPaisISO(QString::fromLatin1(p))) << p;
}

TEST(UUtilSepa, CountryTakenInAnyCase)
{
    EXPECT_EQ(DigitosControlIBAN("21000418450200051332", "es"), "91");
    EXPECT_EQ(DigitosControlIBAN("21000418450200051332", " Es "), "91");
    EXPECT_EQ(FormatearIBAN("2100", "418", "45", "200051332", "es"), "ES9121000418450200051332");
}

TEST(UUtilSepa, EveryFormattedIbanValidates)
{
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 2000; ++i) {
        const QString entidad = QStringLiteral("%1").arg(rng->bounded(10000), 4, 10, QLatin1Char('0'));
        const QString oficina = QStringLiteral("%1").arg(rng->bounded(10000), 4, 10, QLatin1Char('0'));
        const QString cuenta = QStringLiteral("%1").arg(rng->bounded(Q_INT64_C(10000000000)), 10, 10, QLatin1Char('0'));
        const QString dc = QString::number(dcEspanol("00" + entidad + oficina)) + QString::number(dcEspanol(cuenta));
        const QString iban = FormatearIBAN(entidad, oficina, dc, cuenta, "ES");
        ASSERT_EQ(iban.size(), 24);
        ASSERT_TRUE(ValidarIBAN(iban)) << iban.toStdString();
        // any one digit changed fails
        QString otro = iban;
        const int pos = 2 + int(rng->bounded(22));
        otro[pos] = QChar('0' + (otro[pos].digitValue() + 1 + int(rng->bounded(9))) % 10);
        ASSERT_FALSE(ValidarIBAN(otro)) << otro.toStdString();
        // an account control digit changed fails even with the IBAN check digits recomputed
        QString ccc = iban.mid(4);
        ccc[8 + int(rng->bounded(2))] = QChar('0' + (ccc[8].digitValue() + 1 + int(rng->bounded(9))) % 10);
        if (ccc != iban.mid(4)) {
            ASSERT_FALSE(ValidarIBAN(conDigitos("ES", ccc))) << ccc.toStdString();
        }
    }
}

TEST(UUtilSepa, SepaTextAndAmounts)
{
    const struct
    {
        QString texto;
        int max;
        QString esperado;
    } textos[] = {
        {"Peña & Cía. S.L.", 70, "Pena & Cia. S.L."},
        {"O'Neil", 70, "O&apos;Neil"},
        // Latin letters are spelt with basic letters, never dropped; other signs go
        {"aºbª;c€d!#$%*=_ÜÇ", 70, "aobacdUC"},
        {"Müller Garçon Straße Æbeløe à", 70, "Muller Garcon Strasse AEbeloe a"},
        {"Cáceres", 4, "Cace"},
        {"a´b", 70, "a´b"},
        {"<\"x\">", 70, "<\"x\">"},
        // a cut inside the entity drops the whole entity, never a fragment of it
        {"O'Neil", 4, "O"},
        {"O'Neil", 7, "O&apos;"},
        {"O'Neil", 0, ""},
    };
    for (const auto &t : textos)
        EXPECT_EQ(ConvierteCaracterSepa(t.texto, t.max), t.esperado) << t.texto.toStdString() << " " << t.max;

    const struct
    {
        double importe;
        QString esperado;
    } importes[] = {{123.5, "123.50"}, {12, "12.00"}, {0.5, ".50"}, {0.05, ".05"}, {0, ".00"},
                    {1.005, "1.01"},   {2.675, "2.68"}, {1234567.894, "1234567.89"},
                    {9999999999999.99, "9999999999999.99"}};
    for (const auto &i : importes)
        EXPECT_EQ(DevuelveDineroXml(i.importe), i.esperado) << i.importe;
    // from 10^13 the cents no longer survive: refused, never sent as another amount
    for (double grande : {1.0e13, 10000000000000.01, 123456789012345.67, 9.0e15})
        EXPECT_TRUE(mensaje([&] { DevuelveDineroXml(grande); }).contains("El importe es demasiado grande")) << grande;
}

TEST(UUtilSepa, XmlNodesAndAddress)
{
    QDomDocument doc;
    QDomElement raiz = doc.createElement("Dbtr");
    doc.appendChild(raiz);
    AnadirNodo(raiz, "Nm", ConvierteCaracterSepa("O'Neil & Hijos", 70));
    InsertaDireccion(raiz, "PstlAdr", "", "Vitoria", "Alava", "", QVariant(5));
    InsertaDireccion(raiz, "PstlAdr", "Calle Mayor 1", "Donostia", "", "fr", QVariant());
    InsertaDireccion(raiz, "PstlAdr", "", "", "", "", QVariant());
    const QString xml = doc.toString(-1);
    EXPECT_EQ(xml.trimmed().toStdString(), "<Dbtr><Nm>O'Neil &amp; Hijos</Nm>"
                   "<PstlAdr><Ctry>ES</Ctry><AdrLine>00005 Vitoria Alava</AdrLine></PstlAdr>"
                   "<PstlAdr><Ctry>FR</Ctry><AdrLine>Calle Mayor 1</AdrLine><AdrLine> Donostia </AdrLine></PstlAdr>"
                   "<PstlAdr><Ctry>ES</Ctry></PstlAdr></Dbtr>");
    EXPECT_FALSE(xml.contains("&amp;apos;"));
    // read back, the name holds one apostrophe
    QDomDocument leido;
    ASSERT_TRUE(leido.setContent(xml));
    EXPECT_EQ(leido.documentElement().firstChildElement("Nm").text(), "O'Neil & Hijos");
}

TEST(UUtilSepa, AsignarSiVacioStoresOnlyWhenEmpty)
{
    MemDataSet t;
    t.addFieldDef("A", FieldType::String, 20);
    t.addFieldDef("B", FieldType::String, 20);
    t.createDataSet();
    t.appendRecord({QVariant("ya"), QVariant()});
    t.first();
    EXPECT_EQ(AsignarSiVacio(t, "A", "nuevo").toString(), "ya");
    EXPECT_EQ(t.state(), DataSetState::Browse);
    t.edit();  // a pending edit is posted first
    t.setFieldValue("A", "editado");
    EXPECT_EQ(AsignarSiVacio(t, "B", "defecto").toString(), "defecto");
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.fieldValue("A").toString(), "editado");
    EXPECT_EQ(t.fieldValue("B").toString(), "defecto");
}

class UUtilSepaFtp : public qvtest::TempDirTest
{
protected:
    qvtest::FtpServer server;
    qvtest::ClaveProveedor vendedor;
    void SetUp() override
    {
        QDir().mkpath(path("srv/licencias"));
        TUtilFicheros::setClavePublicaDescargas(vendedor.publica());
        ASSERT_TRUE(server.start(path("srv"), "bicuser", "bicpass")) << server.error().toStdString();
        CurlTransfer::Account a = TUtilFicheros::CuentaDescargasPorDefecto();
        a.host = server.host();
        a.user = "bicuser";
        a.password = "bicpass";
        TUtilFicheros::setCuentaDescargas(a);
    }
    void TearDown() override { TUtilFicheros::restableceCuentaDescargas(); }
};

TEST_F(UUtilSepaFtp, OnlyAVerifiedDownloadReplacesTheFile)
{
    const QString local = path("bic.xml");
    writeFile("bic.xml", "viejo");
    writeFile("srv/licencias/bic.xml", "<bic>nuevo</bic>");
    vendedor.firma(path("srv/licencias"));
    DescargarFicheroBIC(local);
    EXPECT_EQ(readFile("bic.xml"), QByteArray("<bic>nuevo</bic>"));

    // altered on the server after signing: refused by name, the local copy untouched
    writeFile("srv/licencias/bic.xml", "<bic>falso</bic>");
    EXPECT_EQ(mensaje([&] { DescargarFicheroBIC(local); }),
              "El fichero descargado bic.xml no coincide con su suma SHA-256 publicada; no se ha instalado");
    EXPECT_EQ(readFile("bic.xml"), QByteArray("<bic>nuevo</bic>"));

    // missing on the server: an error, the local copy untouched
    QFile::remove(path("srv/licencias/bic.xml"));
    vendedor.firma(path("srv/licencias"));
    EXPECT_NE(mensaje([&] { DescargarFicheroBIC(local); }), "<sin error>");
    EXPECT_EQ(readFile("bic.xml"), QByteArray("<bic>nuevo</bic>"));

    // unreachable host: the routine's own text, the local copy untouched
    const QString host = server.host();
    server.stop();
    EXPECT_EQ(mensaje([&] { DescargarFicheroBIC(local); }), "No se ha podido conectar con el servidor " + host);
    EXPECT_EQ(readFile("bic.xml"), QByteArray("<bic>nuevo</bic>"));
}

TEST(UUtilSepa, DownloadDefaultsToTheBuiltInAccount)
{
    const CurlTransfer::Account a = TUtilFicheros::CuentaDescargasPorDefecto();
    EXPECT_EQ(a.user, "remotequill");
    EXPECT_EQ(a.password, "zx5831");
}
