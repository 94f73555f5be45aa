#include "platform/sign/XadesSigner.h"
#include "platform/text/Textos.h"

#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/SignError.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

constexpr const char *kDsigNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char *kXadesNs = "http://uri.etsi.org/01903/v1.3.2#";
constexpr const char *kObjectType = "http://www.w3.org/2000/09/xmldsig#Object";
constexpr const char *kSignedPropertiesType = "http://uri.etsi.org/01903#SignedProperties";
constexpr const char *kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr const char *kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr const char *kExcludeSignatures = "count(ancestor-or-self::dsig:Signature) = 0";

thread_local QString t_lastError;

void collectError(const char *file, int line, const char *func, const char *errorObject, const char *errorSubject,
                  int reason, const char *msg)
{
    Q_UNUSED(file);
    Q_UNUSED(line);
    Q_UNUSED(errorObject);
    Q_UNUSED(reason);
    QString text = QString::fromUtf8(func ? func : "") + QLatin1String(": ") + QString::fromUtf8(msg ? msg : "");
    if (errorSubject)
        text += QLatin1String(" (") + QString::fromUtf8(errorSubject) + QLatin1Char(')');
    if (!t_lastError.isEmpty())
        t_lastError += QLatin1String("; ");
    t_lastError += text;
}

void silentXmlError(void *, const char *, ...) {}

void initOnce()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        Pkcs12Credential::ensureProviders();
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, silentXmlError);
        ok = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecOpenSSLAppInit(nullptr) >= 0
             && xmlSecOpenSSLInit() >= 0;
        xmlSecErrorsSetCallback(collectError);
        // Peers want Base64 values on one line: a line longer than any value (0 is refused by the key
        // writers). This is the library-wide default every context copies.
        xmlSecBase64SetDefaultLineSize(1 << 24);
    });
    if (!ok)
        throw SignError(SignError::Kind::Signing, QStringLiteral("no se pudo iniciar la biblioteca de firma"));
}

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

struct DocDeleter {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
struct CtxDeleter {
    void operator()(xmlSecDSigCtx *c) const { xmlSecDSigCtxDestroy(c); }
};

[[noreturn]] void fail(const QString &what)
{
    QString detail = t_lastError;
    t_lastError.clear();
    throw SignError(SignError::Kind::Signing, detail.isEmpty() ? what : what + QLatin1String(": ") + detail);
}

xmlNode *textChild(xmlNode *parent, xmlNs *ns, const char *name, const QString &text)
{
    const QByteArray t = text.toUtf8();
    return xmlNewTextChild(parent, ns, X(name), X(t.constData()));
}

// The filled etsi:QualifyingProperties under the signature's Object.
void addQualifyingProperties(xmlNode *object, xmlNs *dsig, const Pkcs12Credential &cred,
                             const XadesSigner::Params &p)
{
    const QByteArray target = (QLatin1Char('#') + p.signatureId).toUtf8();
    xmlNode *qp = xmlNewChild(object, nullptr, X("QualifyingProperties"), nullptr);
    xmlNs *etsi = xmlNewNs(qp, X(kXadesNs), X("etsi"));
    xmlSetNs(qp, etsi);
    xmlSetProp(qp, X("Target"), X(target.constData()));

    xmlNode *sp = xmlNewChild(qp, etsi, X("SignedProperties"), nullptr);
    const QByteArray spId = XadesSigner::signedPropertiesId(p.signatureId).toUtf8();
    xmlAttr *idAttr = xmlSetProp(sp, X("Id"), X(spId.constData()));
    // The properties are referenced by "#Id": the attribute must be known as an ID before signing.
    xmlAddID(nullptr, object->doc, X(spId.constData()), idAttr);

    xmlNode *ssp = xmlNewChild(sp, etsi, X("SignedSignatureProperties"), nullptr);
    const QDateTime utc = p.signingTime.toUTC();
    textChild(ssp, etsi, "SigningTime", utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'));

    xmlNode *cert = xmlNewChild(xmlNewChild(ssp, etsi, X("SigningCertificate"), nullptr), etsi, X("Cert"), nullptr);
    xmlNode *digest = xmlNewChild(cert, etsi, X("CertDigest"), nullptr);
    xmlSetProp(xmlNewChild(digest, dsig, X("DigestMethod"), nullptr), X("Algorithm"), X(kSha1));
    textChild(digest, dsig, "DigestValue", cred.certificateSha1Base64());
    xmlNode *issuer = xmlNewChild(cert, etsi, X("IssuerSerial"), nullptr);
    textChild(issuer, dsig, "X509IssuerName", cred.issuerName());
    textChild(issuer, dsig, "X509SerialNumber", cred.serialNumber());

    xmlNode *policy = xmlNewChild(xmlNewChild(ssp, etsi, X("SignaturePolicyIdentifier"), nullptr), etsi,
                                  X("SignaturePolicyId"), nullptr);
    textChild(xmlNewChild(policy, etsi, X("SigPolicyId"), nullptr), etsi, "Identifier", p.policyIdentifier);
    xmlNode *hash = xmlNewChild(policy, etsi, X("SigPolicyHash"), nullptr);
    xmlSetProp(xmlNewChild(hash, dsig, X("DigestMethod"), nullptr), X("Algorithm"), X(kSha256));
    textChild(hash, dsig, "DigestValue", p.policyHashBase64);

    xmlNode *roles = xmlNewChild(xmlNewChild(ssp, etsi, X("SignerRole"), nullptr), etsi, X("ClaimedRoles"), nullptr);
    textChild(roles, etsi, "ClaimedRole", p.claimedRole);

    xmlNode *sdop = xmlNewChild(sp, etsi, X("SignedDataObjectProperties"), nullptr);
    xmlNode *format = xmlNewChild(sdop, etsi, X("DataObjectFormat"), nullptr);
    const QByteArray ref = (QLatin1Char('#') + XadesSigner::documentReferenceId(p.signatureId)).toUtf8();
    xmlSetProp(format, X("ObjectReference"), X(ref.constData()));
    textChild(format, etsi, "Description", p.dataDescription);
    textChild(format, etsi, "MimeType", p.dataMimeType);
}

xmlSecKeyPtr makeKey(const Pkcs12Credential &cred)
{
    EVP_PKEY_up_ref(cred.key());
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(cred.key());
    if (!value) {
        EVP_PKEY_free(cred.key());
        fail(Textos::texto("RSE_FIRMA_CLAVE_NO_ADMITIDA"));
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    if (!key || xmlSecKeySetValue(key, value) < 0) {
        xmlSecKeyDataDestroy(value);
        if (key)
            xmlSecKeyDestroy(key);
        fail(Textos::texto("RSE_FIRMA_NO_PREPARA_CLAVE"));
    }
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    X509_up_ref(cred.certificate());
    X509_up_ref(cred.certificate());
    // Only the signing certificate: it is both the key's certificate and the one written out.
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, cred.certificate()) < 0
        || xmlSecOpenSSLKeyDataX509AdoptCert(x509, cred.certificate()) < 0) {
        xmlSecKeyDestroy(key);
        fail(Textos::texto("RSE_FIRMA_NO_PREPARA_CERTIFICADO"));
    }
    return key;
}

} // namespace

XadesSigner::Result XadesSigner::sign(const QByteArray &xml, const Pkcs12Credential &credential, const Params &p)
{
    initOnce();
    t_lastError.clear();
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        throw SignError(SignError::Kind::BadDocument, QStringLiteral("el documento a firmar no es XML válido"));

    const QByteArray sigId = p.signatureId.toUtf8();
    xmlNode *sig = xmlSecTmplSignatureCreateNsPref(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id,
                                                   X(sigId.constData()), X("dsig"));
    if (!sig)
        fail(Textos::texto("RSE_FIRMA_NO_CREA"));
    xmlAddChild(root, sig);

    const QByteArray refId = documentReferenceId(p.signatureId).toUtf8();
    xmlNode *ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha512Id, X(refId.constData()), X(""),
                                                   X(kObjectType));
    const xmlChar *nsList[] = {X("dsig"), X(kDsigNs), nullptr};
    xmlNode *xpath = ref ? xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) : nullptr;
    if (xpath)
        xpath = xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
    if (xpath)
        xpath = xmlSecTmplReferenceAddTransform(ref, xmlSecTransformXPathId);
    if (!xpath || xmlSecTmplTransformAddXPath(xpath, X(kExcludeSignatures), nsList) < 0)
        fail(Textos::texto("RSE_FIRMA_NO_REFERENCIA_DOCUMENTO"));

    const QByteArray spUri = (QLatin1Char('#') + signedPropertiesId(p.signatureId)).toUtf8();
    if (!xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, X(spUri.constData()),
                                         X(kSignedPropertiesType)))
        fail(Textos::texto("RSE_FIRMA_NO_REFERENCIA_PROPIEDADES"));

    const QByteArray kiId = keyInfoId(p.signatureId).toUtf8();
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(sig, X(kiId.constData()));
    xmlNode *x509Data = keyInfo && xmlSecTmplKeyInfoAddKeyValue(keyInfo) ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
        fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));

    xmlNode *object = xmlSecTmplSignatureAddObject(sig, nullptr, nullptr, nullptr);
    if (!object)
        fail(Textos::texto("RSE_FIRMA_NO_OBJETO"));
    addQualifyingProperties(object, xmlSearchNsByHref(doc.get(), sig, X(kDsigNs)), credential, p);

    std::unique_ptr<xmlSecDSigCtx, CtxDeleter> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        fail(Textos::texto("RSE_FIRMA_NO_CONTEXTO"));
    ctx->signKey = makeKey(credential);
    if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
        fail(Textos::texto("RSE_FIRMA_FALLA"));

    Result r;
    xmlNode *value = xmlSecFindChild(sig, xmlSecNodeSignatureValue, xmlSecDSigNs);
    if (xmlChar *content = value ? xmlNodeGetContent(value) : nullptr) {
        r.signatureValue = QString::fromUtf8(reinterpret_cast<const char *>(content)).trimmed();
        xmlFree(content);
    }
    xmlChar *buf = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &buf, &size, "UTF-8");
    if (!buf)
        fail(Textos::texto("RSE_FIRMA_NO_GUARDA"));
    r.signedXml = QByteArray(reinterpret_cast<const char *>(buf), size);
    xmlFree(buf);
    if (r.signatureValue.isEmpty())
        fail(Textos::texto("RSE_FIRMA_SIN_VALOR"));
    return r;
}
