// Identifier, QR text, amounts and the XAdES signature of a record, without a database.
#include "platform/sign/CertificadoPruebas.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/SignError.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"
#include "ticketbai_pruebas.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

namespace {

// Known CRC-8 values, including 0 for an empty text, which is used for both the identifier and the
// QR check digits.
TEST(TicketBAICalculos, CRC8DelIdentificadorYDelQR)
{
    const struct {
        const char *texto;
        int crc;
    } casos[] = {{"123456789", 244}, {"abc", 95}, {"", 0}};
    for (const auto &c : casos)
        EXPECT_EQ(TTicketBAI::CalcularCRC8(QString::fromLatin1(c.texto)), c.crc) << c.texto;
}

// Amounts use a point, always two decimals, and rounding that gives 12.005 → 12.01 even though the
// double sits just below it. A tiny negative such as −0.001 prints as 0.00 with no sign.
TEST(TicketBAICalculos, ImportesConPuntoYDosDecimales)
{
    const struct {
        double valor;
        const char *texto;
    } casos[] = {{12.5, "12.50"}, {1234.5, "1234.50"}, {0, "0.00"}, {-3.456, "-3.46"},
                 {12.005, "12.01"}, {-0.001, "0.00"}, {0.1 + 0.2, "0.30"}, {999999999999.99, "999999999999.99"}};
    for (const auto &c : casos)
        EXPECT_EQ(TTicketBAI::FormatoImporte(c.valor), QString::fromLatin1(c.texto)) << c.valor;
}

// 39 characters = "TBAI-" (5) + NIF (9) + "-" + day, month and two-digit year (6) + "-" + the
// first 13 characters of the signature + "-" + a 3-digit CRC.
TEST(TicketBAICalculos, IdentificadorDe39Caracteres)
{
    const QString id = TTicketBAI::Identificador(QStringLiteral("B12345674"), QDate(2022, 2, 25),
                                                 QStringLiteral("hMCi2CaB16OsL4Zqfnn/p+INYKdOdHva1ETEpW60WKOJ"));
    EXPECT_EQ(id.size(), 39);
    EXPECT_TRUE(id.startsWith(QStringLiteral("TBAI-B12345674-250222-hMCi2CaB16OsL-"))) << id.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("-\\d{3}$")).match(id).hasMatch());
    // The CRC covers the first 36 characters, including the last dash.
    const QString base = id.left(36);
    EXPECT_EQ(id.right(3).toInt(), TTicketBAI::CalcularCRC8(base));
}

// For each authority code and mode, the QR starts with that authority's base and carries the same
// parameters; authority 1 uses the same base in both modes.
TEST(TicketBAICalculos, TextoQRPorHacienda)
{
    // An identifier whose signature part carries "+" and "/": both must reach the reader intact.
    const QString id = QStringLiteral("TBAI-B12345674-250222-ab+cd/efGHIJK-123");
    // The addresses each authority publishes for checking a receipt, production and test.
    const struct {
        int hacienda;
        bool pruebas;
        const char *base;
    } casos[] = {{0, false, "https://tbai.egoitza.gipuzkoa.eus/qr/?id="},
                 {0, true, "https://tbai.prep.gipuzkoa.eus/qr/?id="},
                 {1, false, "https://batuz.eus/QRTBAI/?id="},
                 {1, true, "https://batuz.eus/QRTBAI/?id="},
                 {2, false, "https://ticketbai.araba.eus/tbai/qrtbai/?id="},
                 {2, true, "https://pruebas-ticketbai.araba.eus/tbai/qrtbai/?id="}};
    for (const auto &c : casos) {
        const QString qr = TTicketBAI::TextoQR(c.hacienda, id, QStringLiteral("TK-2022-A"), 154, 1234.5, c.pruebas);
        EXPECT_TRUE(qr.startsWith(QString::fromLatin1(c.base))) << qr.toStdString();
        // "+" becomes %2B and "/" becomes %2F in the id, and the amount is formatted with two
        // decimals as above.
        EXPECT_TRUE(qr.contains(QStringLiteral("id=TBAI-B12345674-250222-ab%2Bcd%2FefGHIJK-123&s=TK-2022-A&nf=154&i=1234.50&cr=")))
            << qr.toStdString();
        // The last "&cr=" is used, so the check covers every character before it.
        const int corte = int(qr.lastIndexOf(QStringLiteral("&cr=")));
        EXPECT_EQ(qr.mid(corte + 4).toInt(), TTicketBAI::CalcularCRC8(qr.left(corte)));
        // The CRC is always zero-padded to three digits.
        EXPECT_EQ(qr.mid(corte + 4).size(), 3);
    }
}

// pl and ph are the low and high bytes of the length plus 3: 97 + 3 = 100 → (100, 0); 300 + 3 =
// 303 = 256 + 47 → (47, 1); 253 + 3 = 256 → (0, 1).
TEST(TicketBAICalculos, LongitudDelQRParaLaImpresora)
{
    const struct {
        int largo, pl, ph;
    } casos[] = {{97, 100, 0}, {300, 47, 1}, {253, 0, 1}};
    for (const auto &c : casos) {
        int pl = -1, ph = -1;
        TTicketBAI::StorePLPH(QString(c.largo, QLatin1Char('x')), pl, ph);
        EXPECT_EQ(pl, c.pl) << c.largo;
        EXPECT_EQ(ph, c.ph) << c.largo;
    }
}

// What the schema would refuse is refused before anything is signed, naming the datum.
TEST(TicketBAIValidacion, RechazaLoQueElEsquemaNoAdmite)
{
    // Builds a record that passes validation; each case below changes exactly one datum of a fresh
    // copy.
    const auto valido = [] {
        TTicketBAI t;
        TTipoFactura &f = t.facturaActual;
        f.EmisorNIF = QStringLiteral("B12345674");
        f.EmisorRazonSocial = QStringLiteral("Denda Proba SL");
        f.FacturaSimplificada = QStringLiteral("N");
        f.DestinatarioNIF = QStringLiteral("12345678Z");
        f.DestinatarioRazonSocial = QStringLiteral("Bezeroa");
        f.serie = QStringLiteral("FR-2022-A");
        f.DescripcionFactura = QStringLiteral("SERVICIOS");
        f.ImporteTotal = 10;
        t.LicenciaTBAI = TTicketBAIConstantes::LicenciaDefecto();
        t.NIFDesarrollador = TTicketBAIConstantes::NIFDesarrolladorDefecto();
        t.DispositivoTBAI = QStringLiteral("TPV-01");
        t.lineas = {{QStringLiteral("Camiseta"), 1, 10, 0, 10}};
        return t;
    };
    EXPECT_NO_THROW(valido().ValidarDatos());
    const struct {
        const char *nombre;
        // A plain function pointer, which the capture-less lambdas in the table convert to.
        void (*cambiar)(TTicketBAI &);
        const char *mensaje;
    } casos[] = {
        {"serie de 21", [](TTicketBAI &t) { t.facturaActual.serie = QString(21, QLatin1Char('S')); }, "supera los 20"},
        {"nombre de 121", [](TTicketBAI &t) { t.facturaActual.DestinatarioRazonSocial = QString(121, QLatin1Char('n')); }, "supera los 120"},
        {"razón social vacía", [](TTicketBAI &t) { t.facturaActual.EmisorRazonSocial = QStringLiteral("  "); }, "Falta el dato"},
        {"NIF de 8", [](TTicketBAI &t) { t.facturaActual.DestinatarioNIF = QStringLiteral("1234567Z"); }, "formato válido"},
        {"dirección de 251", [](TTicketBAI &t) { t.facturaActual.DestinatarioDireccion = QString(251, QLatin1Char('d')); }, "supera los 250"},
        {"importe de 13 cifras", [](TTicketBAI &t) { t.facturaActual.ImporteTotal = -1e12; }, "12 cifras"},
        {"línea sin descripción", [](TTicketBAI &t) { t.lineas[0].Descripcion = QString(); }, "La línea 1 no tiene descripción"},
        {"rectificativa R9", [](TTicketBAI &t) {
             t.facturaActual.FacturaRectificativa = true;
             t.facturaActual.CodigoFacturaRectificactiva = QStringLiteral("R9");
             t.facturaActual.TipoFacturaRectificactiva = QStringLiteral("S");
         }, "no son válidos"},
        {"exenta sin causa", [](TTicketBAI &t) { t.grupos = {{QString(), 0, 10, 0, false, 0, 0}}; }, "causa de exención"},
    };
    for (const auto &c : casos) {
        TTicketBAI t = valido();
        c.cambiar(t);
        // Validation must throw: returning normally is a failure, and so is a message that does
        // not contain the case's fragment.
        try {
            t.ValidarDatos();
            ADD_FAILURE() << c.nombre << ": aceptado";
        } catch (const ETicketBAI &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensaje))) << c.nombre << ": " << e.message().toStdString();
        }
    }
}

TEST(TicketBAICertificado, AbreModernoYHeredadoYRechazaLoDemas)
{
    // The modern and the legacy PKCS#12 files open to the same certificate.
    for (const char *f : {"firmante.p12", "firmante_legacy.p12"}) {
        auto c = Pkcs12Credential::load(tbai::fixture(QString::fromLatin1(f)), tbai::clave());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->serialNumber(), QStringLiteral("4660")) << f;
        EXPECT_EQ(c->issuerName(), QStringLiteral("CN=CA de pruebas,O=Pruebas QV,C=ES"));
    }
    const struct {
        const char *fichero;
        const char *clave;
        SignError::Kind tipo;
    } malos[] = {{"no_existe.p12", "prueba", SignError::Kind::FileMissing},
                 {"firmante.p12", "otra", SignError::Kind::NoPrivateKey},
                 {"firmante_legacy.p12", "", SignError::Kind::NoPrivateKey},
                 {"sin_clave.p12", "prueba", SignError::Kind::NoPrivateKey},
                 {"ca.pem", "prueba", SignError::Kind::NoPrivateKey}};
    for (const auto &m : malos) {
        try {
            Pkcs12Credential::load(tbai::fixture(QString::fromLatin1(m.fichero)), QString::fromLatin1(m.clave));
            ADD_FAILURE() << m.fichero << " se abrió";
        } catch (const SignError &e) {
            EXPECT_EQ(e.kind(), m.tipo) << m.fichero;
            // The password must not show in the error text; the empty password is skipped because
            // every string contains it.
            EXPECT_FALSE(e.message().contains(QString::fromLatin1(m.clave)) && *m.clave) << "la clave aparece en el error";
        }
    }
}

// Gives each test its own temporary directory, through path() and writeFile().
class TicketBAICertificadoCache : public qvtest::TempDirTest
{
};

TEST_F(TicketBAICertificadoCache, SeReleeSoloSiCambiaFicheroOClave)
{
    QFile::copy(tbai::fixture(QStringLiteral("firmante.p12")), path(QStringLiteral("c.p12")));
    const QString p = path(QStringLiteral("c.p12"));
    auto a = Pkcs12Credential::cached(p, tbai::clave());
    // The same file and password return what the first call returned, without reading the file
    // again.
    EXPECT_EQ(Pkcs12Credential::cached(p, tbai::clave()), a);
    // A different password on a cached file is still checked, and it throws.
    EXPECT_THROW(Pkcs12Credential::cached(p, QStringLiteral("otra")), SignError);
    // Another certificate put in the same place is read again.
    QFile::remove(p);
    QFile::copy(tbai::fixture(QStringLiteral("firmante_legacy.p12")), p);
    // A different file at the same path is read again and gives a new credential, which is then
    // reused.
    auto b = Pkcs12Credential::cached(p, tbai::clave());
    EXPECT_NE(b, a);
    EXPECT_EQ(Pkcs12Credential::cached(p, tbai::clave()), b);
}

class TicketBAIFirma : public qvtest::TempDirTest
{
protected:
    // The Id and signing time are fixed so that two signatures of the same bytes can be compared
    // byte for byte.
    static XadesSigner::Params parametros()
    {
        XadesSigner::Params p;
        p.signatureId = QStringLiteral("Signature-prueba");
        p.signingTime = QDateTime(QDate(2022, 2, 25), QTime(10, 15), Qt::UTC);
        p.policyIdentifier = TTicketBAIConstantes::PoliticaFirma(0);
        p.policyHashBase64 = TTicketBAIConstantes::HashPoliticaFirma(0);
        p.claimedRole = QStringLiteral("Emisor");
        p.dataDescription = QStringLiteral("TBAI");
        p.dataMimeType = QStringLiteral("text/xml");
        return p;
    }
    static QByteArray documento()
    {
        // The non-ASCII note checks that UTF-8 text is carried through signing.
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T:TicketBai xmlns:T=\"urn:ticketbai:emision\">\n"
                                 "  <Factura><ImporteTotalFactura>12.50</ImporteTotalFactura><Nota>Ñandú</Nota></Factura>\n</T:TicketBai>\n");
    }
};

TEST_F(TicketBAIFirma, LaVerificaUnComprobadorIndependienteYFallaSiCambiaElTotal)
{
    for (const char *f : {"firmante.p12", "firmante_legacy.p12"}) {
        auto c = Pkcs12Credential::load(tbai::fixture(QString::fromLatin1(f)), tbai::clave());
        const auto r = XadesSigner::sign(documento(), *c, parametros());
        // The signature value is a single line of base64.
        EXPECT_FALSE(r.signatureValue.contains(QLatin1Char('\n')));
        EXPECT_TRUE(r.signedXml.contains("<etsi:SigningTime>2022-02-25T10:15:00.000Z</etsi:SigningTime>"));
        EXPECT_TRUE(r.signedXml.contains("<dsig:X509Certificate>MII")) << "certificado sin saltos de línea";
        EXPECT_EQ(r.signedXml.count("<dsig:X509Certificate>"), 1) << "solo el certificado firmante";
        // The signature is enveloped as the last child of the root element.
        EXPECT_TRUE(r.signedXml.trimmed().endsWith("</dsig:Signature></T:TicketBai>"));
        const QString firmado = writeFile(QStringLiteral("firmado.xml"), r.signedXml);
        // An external checker has to accept it (code 0) for both certificate formats.
        const auto ok = tbai::verificarFirma(firmado);
        EXPECT_EQ(ok.codigo, 0) << f << ": " << ok.texto.toStdString();

        QByteArray alterado = r.signedXml;
        // Changing the total after signing must make that same checker fail.
        alterado.replace("<ImporteTotalFactura>12.50<", "<ImporteTotalFactura>12.60<");
        const auto mal = tbai::verificarFirma(writeFile(QStringLiteral("alterado.xml"), alterado));
        EXPECT_NE(mal.codigo, 0) << f;
    }
}

TEST_F(TicketBAIFirma, MismosDatosMismaFirma)
{
    auto c = Pkcs12Credential::load(tbai::fixture(QStringLiteral("firmante.p12")), tbai::clave());
    const auto a = XadesSigner::sign(documento(), *c, parametros());
    const auto b = XadesSigner::sign(documento(), *c, parametros());
    EXPECT_EQ(a.signedXml, b.signedXml);
    // Unparseable input throws SignError rather than returning a signature.
    EXPECT_THROW(XadesSigner::sign(QByteArrayLiteral("<sin cerrar"), *c, parametros()), SignError);
}

// The signer digests a document without a signature of its own straight from its Canonical XML and
// prepares the rest beforehand; what it writes must be what every reference digested through
// xmlsec's transforms (enveloped, C14N, XPath filter) writes, byte for byte.
TEST_F(TicketBAIFirma, DirectaYPreparadaDanLosBytesDeLasTransformaciones)
{
    // Turns errors into "error: " plus the message, so the error cases also compare between the
    // two signing paths.
    const auto firma = [](const std::function<XadesSigner::Result()> &f) {
        try {
            return f().signedXml;
        } catch (const SignError &e) {
            return QByteArray("error: ") + e.message().toUtf8();
        }
    };
    auto c = Pkcs12Credential::load(tbai::fixture(QStringLiteral("firmante.p12")), tbai::clave());
    const QByteArray yaFirmado = XadesSigner::sign(documento(), *c, parametros()).signedXml;
    const struct {
        const char *nombre;
        QByteArray xml;
    } casos[] = {
        {"registro", documento()},
        {"texto no ASCII", QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T:TicketBai xmlns:T=\"urn:ticketbai:emision\">"
                                             "<Nota>Ñandú € 𝄞 ÿ</Nota><Izena>Etxeberria Iñaki</Izena></T:TicketBai>")},
        {"escapes", QByteArrayLiteral("<r a=\"&lt;&amp;&quot;&#9;&#10;&#13;x&gt;\" b='y\"'><t>&lt;&gt;&amp;\"'&#13;]]&gt;</t>"
                                      "<![CDATA[<cdata> & ]]></r>")},
        {"espacios de nombres",
         QByteArrayLiteral("<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" xmlns:z=\"urn:z\" z:k=\"1\"><b xmlns=\"\"><c xmlns:a=\"urn:a\" z:k=\"1\" "
                           "a:j=\"2\" k=\"0\"/></b><a:x xmlns:a=\"urn:otro\"/><ds:y xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/></a:r>")},
        {"comentarios e instrucciones", QByteArrayLiteral("<?xml version=\"1.0\"?>\n<?pi antes?>\n<!-- antes -->\n<r><!-- dentro -->"
                                                          "<?pi dentro?>t</r>\n<!-- después -->\n<?pi despues?>")},
        {"espacios", QByteArrayLiteral("<r>\n  <a>  x  </a>\r\n\t<b   c = \"1\"   d='2'></b>\n</r>\n\n")},
        {"xml:lang y xml:space", QByteArrayLiteral("<r xml:lang=\"eu\" xml:space=\"preserve\"><a xml:lang=\"es\"> </a></r>")},
        {"latin-1", QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xd1" "and\xfa</r>")},
        {"elemento vacío", QByteArrayLiteral("<r/>")},
        {"prefijo dsig de otro espacio", QByteArrayLiteral("<dsig:r xmlns:dsig=\"urn:otro\"><dsig:Signature/></dsig:r>")},
        {"ya firmado", yaFirmado},
        {"con DTD", QByteArrayLiteral("<!DOCTYPE r [<!ENTITY e \"ent\"><!ATTLIST r d CDATA \"def\">]><r>&e;</r>")},
        {"no es XML", QByteArrayLiteral("<sin cerrar")},
    };
    for (const auto &k : casos) {
        // The transform-based signature is the reference that the direct and prepared paths must
        // match.
        const QByteArray referencia = firma([&] { return XadesSigner::signWithTransforms(k.xml, *c, parametros()); });
        EXPECT_EQ(firma([&] { return XadesSigner::sign(k.xml, *c, parametros()); }).toStdString(), referencia.toStdString()) << k.nombre;
        // Prepared on the document's own element, and on another one (made again while signing).
        for (const QByteArray &muestra : {k.xml, documento()}) {
            const QByteArray preparada = firma([&] {
                return XadesSigner::sign(k.xml, *XadesSigner::prepare(muestra, *c, parametros()));
            });
            EXPECT_EQ(preparada.toStdString(), referencia.toStdString()) << k.nombre;
        }
    }
    // The direct path fails on input that does not parse.
    EXPECT_TRUE(firma([&] { return XadesSigner::sign(QByteArrayLiteral("<sin cerrar"), *c, parametros()); }).startsWith("error: "));

    // A prepared signature keeps its key and certificate: the credential may go first.
    const auto preparada = XadesSigner::prepare(documento(), *c, parametros());
    // The credential is released before signing with the prepared object, which keeps its own key
    // and certificate.
    c.reset();
    auto otra = Pkcs12Credential::load(tbai::fixture(QStringLiteral("firmante.p12")), tbai::clave());
    EXPECT_EQ(XadesSigner::sign(documento(), *preparada).signedXml, XadesSigner::signWithTransforms(documento(), *otra, parametros()).signedXml);
}

// The signer keeps what repeats for the certificate it last signed with (its texts, its KeyInfo):
// a workstation whose certificate changes signs with the new one at once, whichever comes back.
TEST_F(TicketBAIFirma, CadaCertificadoFirmaConSuClaveYSuKeyInfo)
{
    const QString fa = path(QStringLiteral("a.p12")), fb = path(QStringLiteral("b.p12"));
    CertificadoPruebas::Crear(fa, QStringLiteral("clave"), QStringLiteral("Denda A SL"), QStringLiteral("B12345674"));
    CertificadoPruebas::Crear(fb, QStringLiteral("clave"), QStringLiteral("Denda B SL"), QStringLiteral("A58818501"));
    const auto a = Pkcs12Credential::load(fa, QStringLiteral("clave"));
    const auto b = Pkcs12Credential::load(fb, QStringLiteral("clave"));
    const QByteArray refA = XadesSigner::signWithTransforms(documento(), *a, parametros()).signedXml;
    const QByteArray refB = XadesSigner::signWithTransforms(documento(), *b, parametros()).signedXml;
    ASSERT_NE(refA, refB);
    // The order A, B, A, A, B switches certificates back and forth, so any state left from the
    // previous signature would show as a wrong KeyInfo or key.
    for (const auto &[cred, ref, nombre] : {std::tuple{a, refA, "A"}, std::tuple{b, refB, "B"}, std::tuple{a, refA, "A otra vez"},
                                            std::tuple{a, refA, "A repetido"}, std::tuple{b, refB, "B otra vez"}}) {
        EXPECT_EQ(XadesSigner::sign(documento(), *cred, parametros()).signedXml.toStdString(), ref.toStdString()) << nombre;
        EXPECT_EQ(XadesSigner::sign(documento(), *XadesSigner::prepare(documento(), *cred, parametros())).signedXml.toStdString(),
                  ref.toStdString())
            << nombre;
    }
    const auto r = XadesSigner::sign(documento(), *b, parametros());
    // A signature with B made after the switching is still accepted by the external checker.
    const auto ok = tbai::verificarFirma(writeFile(QStringLiteral("b.xml"), r.signedXml));
    EXPECT_EQ(ok.codigo, 0) << ok.texto.toStdString();
}

// The document cut before the number and the chain are known, then completed: GenerarXML()'s
// bytes for every chain link, the ones it would escape or leave out included.
TEST(TicketBAIDocumento, ElEsqueletoCompletadoEsElDocumentoEntero)
{
    TTicketBAI t;
    t.LicenciaTBAI = QStringLiteral("TBAIQV40ZEV000000000");
    t.NIFDesarrollador = QStringLiteral("B00000000");
    t.idvesionSoftwareTBAI = QStringLiteral("V4.0.0.0");
    t.DispositivoTBAI = QStringLiteral("TPV-01");
    TTipoFactura &f = t.facturaActual;
    f.esTicket = true;
    f.FacturaSimplificada = QStringLiteral("S");
    f.EmisorNIF = QStringLiteral("B12345674");
    f.EmisorRazonSocial = QStringLiteral("Denda & Proba <SL>");
    f.serie = QStringLiteral("TK-2022-A");
    f.FechaExpedicion = QDate(2022, 2, 25);
    f.HoraExpedicion = QStringLiteral("10:15:00");
    f.DescripcionFactura = QStringLiteral("Ticket");
    f.RegimenIVA = QStringLiteral("01");
    f.SujetaIVA = true;
    f.ImporteTotal = 24.2;
    // A correction names another NumFactura of its own.
    f.FacturaRectificativa = true;
    f.CodigoFacturaRectificactiva = QStringLiteral("R5");
    f.TipoFacturaRectificactiva = QStringLiteral("I");
    f.SerieFacturaRectificativa = f.serie;
    f.NumeroFacturaRectificactiva = 0;
    f.FechaFacturaRectificativa = f.FechaExpedicion;
    t.lineas = {{QStringLiteral("Camiseta"), 2, 10, 0, 24.2}};
    t.grupos = {{QString(), 21, 20, 4.2, false, 0, 0}};
    TTicketBAI::Esqueleto e;
    // Preparing the skeleton does not set the invoice number or the chain link; the loop fills
    // both in later.
    ASSERT_TRUE(t.PrepararEsqueleto(e));
    EXPECT_EQ(f.numerofactura, 0) << "el número queda como estaba";
    EXPECT_FALSE(t.hayAnterior);

    const QString firma = QStringLiteral("N3i6h3XKadz/UZAtU1uMpTdizlfpMJDDkGXwAFmMgdUjagvT/kHTzGKoLd6qPghVD8yzM11gionXTA4NOUjZWEQf/oEWF/2AvJuY"
                                         "gXBfAvJlyF8djDic0L5T8cwJlvc3e8e7Erf==");
    const struct {
        const char *nombre;
        int numero;
        bool anterior;
        QString serie;
        QDate fecha;
        QString firma;
    } casos[] = {
        {"primero de la cadena", 1, false, {}, {}, {}},
        {"encadenado", 155, true, QStringLiteral("TK-2022-A"), QDate(2022, 2, 24), firma},
        {"número del rectificado", 0, true, QStringLiteral("TK-2022-A"), QDate(2022, 2, 24), firma},
        {"número negativo", -7, true, QStringLiteral("TK-2022-A"), QDate(2022, 2, 24), QStringLiteral("abc")},
        {"serie con escapes", 156, true, QStringLiteral("TK-2022-<A&B>\"'"), QDate(2022, 2, 24), firma},
        {"serie con espacios", 157, true, QStringLiteral(" TK-2022-A "), QDate(2022, 2, 24), firma},
        {"serie vacía", 158, true, QString(), QDate(2022, 2, 24), firma},
        {"fecha no válida", 159, true, QStringLiteral("TK-2022-A"), QDate(), firma},
        {"firma con salto de línea", 160, true, QStringLiteral("TK-2022-A"), QDate(2022, 2, 24), QStringLiteral("ab\ncd")},
        {"serie no ASCII", 161, true, QStringLiteral("TK-2022-Ñ"), QDate(2022, 2, 24), firma},
    };
    for (const auto &c : casos) {
        f.numerofactura = c.numero;
        t.hayAnterior = c.anterior;
        t.facturaAnterior.serie = c.serie;
        // The previous number is always one less: 155 → 154, 0 → −1, −7 → −8.
        t.facturaAnterior.numerofactura = c.numero - 1;
        t.facturaAnterior.FechaExpedicion = c.fecha;
        t.facturaAnterior.FirmaTBAI = c.firma;
        // Completing the skeleton must give exactly the bytes GenerarXML() writes for the same
        // number and chain link, including the escaped, trimmed, empty and invalid values in the
        // table.
        EXPECT_EQ(t.XMLDesdeEsqueleto(e).toStdString(), t.GenerarXML().toStdString()) << c.nombre;
    }
}

} // namespace
