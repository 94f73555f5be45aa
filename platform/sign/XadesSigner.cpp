#include "platform/sign/XadesSigner.h"
#include "platform/text/Textos.h"

#include "platform/sign/LiberaXml.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/SignError.h"

#include <libxml/c14n.h>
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
#include <xmlsec/keyinfo.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

// Named, not anonymous: the prepared signature keeps some of these types.
namespace xades {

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

// The signature's namespace and node names, as the library names them. Its own constants are
// variables, which a library opened at first use cannot lend (cmake/BibliotecaDiferida.cmake).
const xmlChar *const kDSigNs = X("http://www.w3.org/2000/09/xmldsig#");
const xmlChar *const kNodoSignedInfo = X("SignedInfo");
const xmlChar *const kNodoReference = X("Reference");
const xmlChar *const kNodoDigestValue = X("DigestValue");
const xmlChar *const kNodoSignatureValue = X("SignatureValue");
const xmlChar *const kNodoKeyInfo = X("KeyInfo");
const xmlChar *const kNodoObject = X("Object");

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

// The signing key and certificate with what the signed properties say of the certificate. It keeps
// its own references, so a prepared signature outlives the credential it came from.
struct Firmante {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    QString sha1, issuer, serial;

    explicit Firmante(const Pkcs12Credential &c);
    ~Firmante()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    Firmante(const Firmante &) = delete;
    Firmante &operator=(const Firmante &) = delete;
};

// What every signature with one key and certificate repeats, worked out for the last pair signed
// with (a till signs every record with the same one): the KeyInfo's children as the key writer
// wrote them (the certificate's texts come from the credential, which works them out once). It
// keeps its own references to the pair, so a pair freed and another loaded at the same address is
// never taken for it.
struct Repetido {
    std::mutex mutex;
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    std::unique_ptr<xmlDoc, DocDeleter> keyInfo;   // a copy of a written KeyInfo; none until one is

    void suelta()
    {
        if (key)
            EVP_PKEY_free(key);
        if (cert)
            X509_free(cert);
        key = nullptr;
        cert = nullptr;
        keyInfo.reset();
    }
};

// Never destroyed: at exit the crypto library may already have let go of what it holds.
Repetido &repetido()
{
    static Repetido *r = new Repetido;
    return *r;
}

Firmante::Firmante(const Pkcs12Credential &c)
    : key(c.key()), cert(c.certificate()), sha1(c.certificateSha1Base64()), issuer(c.issuerName()), serial(c.serialNumber())
{
    EVP_PKEY_up_ref(key);
    X509_up_ref(cert);
    Repetido &r = repetido();
    std::lock_guard<std::mutex> l(r.mutex);
    if (r.key != key || r.cert != cert) {
        r.suelta();
        EVP_PKEY_up_ref(key);
        X509_up_ref(cert);
        r.key = key;
        r.cert = cert;
    }
}

xmlNode *textChild(xmlNode *parent, xmlNs *ns, const char *name, const QString &text)
{
    const QByteArray t = text.toUtf8();
    return xmlNewTextChild(parent, ns, X(name), X(t.constData()));
}

// The filled etsi:QualifyingProperties under the signature's Object.
void addQualifyingProperties(xmlNode *object, xmlNs *dsig, const Firmante &cred, const XadesSigner::Params &p)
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
    textChild(digest, dsig, "DigestValue", cred.sha1);
    xmlNode *issuer = xmlNewChild(cert, etsi, X("IssuerSerial"), nullptr);
    textChild(issuer, dsig, "X509IssuerName", cred.issuer);
    textChild(issuer, dsig, "X509SerialNumber", cred.serial);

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

xmlSecKeyPtr makeKey(const Firmante &cred)
{
    EVP_PKEY_up_ref(cred.key);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(cred.key);
    if (!value) {
        EVP_PKEY_free(cred.key);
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
    X509_up_ref(cred.cert);
    X509_up_ref(cred.cert);
    // Only the signing certificate: it is both the key's certificate and the one written out.
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, cred.cert) < 0
        || xmlSecOpenSSLKeyDataX509AdoptCert(x509, cred.cert) < 0) {
        xmlSecKeyDestroy(key);
        fail(Textos::texto("RSE_FIRMA_NO_PREPARA_CERTIFICADO"));
    }
    return key;
}

struct KeyDeleter {
    void operator()(xmlSecKey *k) const { xmlSecKeyDestroy(k); }
};
struct KeyInfoCtxDeleter {
    void operator()(xmlSecKeyInfoCtx *c) const { xmlSecKeyInfoCtxDestroy(c); }
};

std::unique_ptr<xmlDoc, DocDeleter> parse(const QByteArray &xml)
{
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw SignError(SignError::Kind::BadDocument, QStringLiteral("el documento a firmar no es XML válido"));
    return doc;
}

// The signature template, last child of `root`: references, KeyInfo skeleton and the filled
// signed properties; digests and value still empty.
xmlNode *addTemplate(xmlDoc *doc, xmlNode *root, const Firmante &credential, const XadesSigner::Params &p)
{
    const QByteArray sigId = p.signatureId.toUtf8();
    xmlNode *sig = xmlSecTmplSignatureCreateNsPref(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id,
                                                   X(sigId.constData()), X("dsig"));
    if (!sig)
        fail(Textos::texto("RSE_FIRMA_NO_CREA"));
    xmlAddChild(root, sig);

    const QByteArray refId = XadesSigner::documentReferenceId(p.signatureId).toUtf8();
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

    const QByteArray spUri = (QLatin1Char('#') + XadesSigner::signedPropertiesId(p.signatureId)).toUtf8();
    if (!xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, X(spUri.constData()),
                                         X(kSignedPropertiesType)))
        fail(Textos::texto("RSE_FIRMA_NO_REFERENCIA_PROPIEDADES"));

    const QByteArray kiId = XadesSigner::keyInfoId(p.signatureId).toUtf8();
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(sig, X(kiId.constData()));
    xmlNode *x509Data = keyInfo && xmlSecTmplKeyInfoAddKeyValue(keyInfo) ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
        fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));

    xmlNode *object = xmlSecTmplSignatureAddObject(sig, nullptr, nullptr, nullptr);
    if (!object)
        fail(Textos::texto("RSE_FIRMA_NO_OBJETO"));
    addQualifyingProperties(object, xmlSearchNsByHref(doc, sig, X(kDsigNs)), credential, p);
    return sig;
}

XadesSigner::Result resultOf(xmlDoc *doc, xmlNode *sig)
{
    XadesSigner::Result r;
    xmlNode *value = xmlSecFindChild(sig, kNodoSignatureValue, kDSigNs);
    if (xmlChar *content = value ? xmlNodeGetContent(value) : nullptr) {
        r.signatureValue = QString::fromUtf8(reinterpret_cast<const char *>(content)).trimmed();
        liberaXml(content);
    }
    xmlChar *buf = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &buf, &size, "UTF-8");
    if (!buf)
        fail(Textos::texto("RSE_FIRMA_NO_GUARDA"));
    r.signedXml = QByteArray(reinterpret_cast<const char *>(buf), size);
    liberaXml(buf);
    if (r.signatureValue.isEmpty())
        fail(Textos::texto("RSE_FIRMA_SIN_VALOR"));
    return r;
}

// Every reference through xmlsec's own transforms.
XadesSigner::Result signThroughTransforms(xmlDoc *doc, const Firmante &credential, const XadesSigner::Params &p)
{
    xmlNode *sig = addTemplate(doc, xmlDocGetRootElement(doc), credential, p);
    std::unique_ptr<xmlSecDSigCtx, CtxDeleter> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        fail(Textos::texto("RSE_FIRMA_NO_CONTEXTO"));
    ctx->signKey = makeKey(credential);
    if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
        fail(Textos::texto("RSE_FIRMA_FALLA"));
    return resultOf(doc, sig);
}

// ---- the direct path ----------------------------------------------------------------------------

bool isRsa(EVP_PKEY *key)
{
    return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
}

bool holdsSignature(const xmlNode *n)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (n->ns && xmlStrEqual(n->name, X("Signature")) && xmlStrEqual(n->ns->href, X(kDsigNs)))
            return true;
        if (holdsSignature(n->children))
            return true;
    }
    return false;
}

// The enveloped transform and the filter leave the document's own Canonical XML only while it holds
// no signature; a DTD (entities, default attributes) is left to the transforms too.
bool signsDirectly(xmlDoc *doc)
{
    return !doc->intSubset && !doc->extSubset && !holdsSignature(xmlDocGetRootElement(doc));
}

// What the canonical forms of the signature's parts inherit from the document element.
QByteArray contextOf(const xmlNode *root)
{
    QByteArray k;
    for (const xmlNs *ns = root->nsDef; ns; ns = ns->next) {
        k += "n ";
        k += ns->prefix ? reinterpret_cast<const char *>(ns->prefix) : "";
        k += '\0';
        k += ns->href ? reinterpret_cast<const char *>(ns->href) : "";
        k += '\0';
    }
    for (const xmlAttr *a = root->properties; a; a = a->next) {
        if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
            continue;
        k += "a ";
        k += reinterpret_cast<const char *>(a->name);
        k += '\0';
        if (xmlChar *v = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a))) {
            k += reinterpret_cast<const char *>(v);
            liberaXml(v);
        }
        k += '\0';
    }
    return k;
}

// The node set of a same-document reference to an element: its subtree, with the namespaces it has
// in scope.
int insideSubtree(void *top, xmlNodePtr node, xmlNodePtr parent)
{
    const xmlNode *n = node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE ? parent : node;
    for (; n; n = n->parent)
        if (n == top)
            return 1;
    return 0;
}

// Canonical XML 1.0 without comments of `top`'s subtree, or of the whole document when null.
bool canonical(xmlDoc *doc, xmlNode *top, QByteArray &out)
{
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        return false;
    const int r = xmlC14NExecute(doc, top ? insideSubtree : nullptr, top, XML_C14N_1_0, nullptr, 0, buf);
    if (r >= 0)
        out = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)), qsizetype(xmlOutputBufferGetSize(buf)));
    xmlOutputBufferClose(buf);
    return r >= 0;
}

QByteArray digestBase64(const EVP_MD *md, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &n, md, nullptr) != 1)
        fail(Textos::texto("RSE_FIRMA_FALLA"));
    return QByteArray(reinterpret_cast<const char *>(out), int(n)).toBase64();
}

// RSA PKCS#1 v1.5 over SHA-256.
QByteArray signatureBase64(EVP_PKEY *key, const QByteArray &data)
{
    QByteArray sig(EVP_PKEY_get_size(key), Qt::Uninitialized);
    size_t len = size_t(sig.size());
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
                    && EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                                      reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                           == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        fail(Textos::texto("RSE_FIRMA_FALLA"));
    sig.resize(qsizetype(len));
    return sig.toBase64();
}

// Stands for the document's digest while SignedInfo is canonicalized beforehand: tabs stay tabs only
// in text, and no other text of SignedInfo holds any.
constexpr const char *kDigestMark = "\t\t\t";

xmlNode *documentDigestNode(xmlNode *sig)
{
    xmlNode *info = xmlSecFindChild(sig, kNodoSignedInfo, kDSigNs);
    xmlNode *ref = info ? xmlSecFindChild(info, kNodoReference, kDSigNs) : nullptr;
    return ref ? xmlSecFindChild(ref, kNodoDigestValue, kDSigNs) : nullptr;
}

// Everything of a signature but the document's digest and the signature value, for documents whose
// element gives `context`.
struct Parts {
    QByteArray context;
    std::unique_ptr<xmlDoc, DocDeleter> doc;   // a copy of the document element holding the signature
    xmlNode *signature = nullptr;
    QByteArray signedInfoHead, signedInfoTail; // canonical SignedInfo around the document's digest
};

// The children of `origen` made again under `destino` in its document: elements, their plain
// attributes and their text, each element in the namespace with the same prefix and address in
// scope at `destino`. False (and `destino` left with what was made) for anything else.
bool rehaceHijos(xmlNode *destino, const xmlNode *origen)
{
    for (const xmlNode *n = origen->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            xmlAddChild(destino, xmlNewDocText(destino->doc, n->content));
            continue;
        }
        if (n->type != XML_ELEMENT_NODE || n->nsDef)
            return false;
        xmlNs *ns = nullptr;
        if (n->ns) {
            ns = xmlSearchNsByHref(destino->doc, destino, n->ns->href);
            if (!ns || !xmlStrEqual(ns->prefix, n->ns->prefix))
                return false;
        }
        xmlNode *e = xmlNewDocNode(destino->doc, ns, n->name, nullptr);
        if (!e)
            return false;
        xmlAddChild(destino, e);
        for (const xmlAttr *a = n->properties; a; a = a->next) {
            if (a->ns)
                return false;
            xmlChar *v = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
            xmlSetProp(e, a->name, v);
            liberaXml(v);
        }
        if (!rehaceHijos(e, n))
            return false;
    }
    return true;
}

void quitaHijos(xmlNode *n)
{
    while (xmlNode *h = n->children) {
        xmlUnlinkNode(h);
        xmlFreeNode(h);
    }
}

// KeyInfo as the signing context writes it for `credential`: written by the key writer the first
// time, made again from that copy after (the key's value and certificate in Base64 are the same
// for every signature).
void escribeKeyInfo(xmlNode *keyInfo, const Firmante &credential)
{
    Repetido &r = repetido();
    {
        std::lock_guard<std::mutex> l(r.mutex);
        if (r.key == credential.key && r.cert == credential.cert && r.keyInfo) {
            quitaHijos(keyInfo);
            if (rehaceHijos(keyInfo, xmlDocGetRootElement(r.keyInfo.get())))
                return;
            quitaHijos(keyInfo);
            r.keyInfo.reset();
            // The template's children again, for the writer below.
            xmlSecTmplKeyInfoAddKeyValue(keyInfo);
            xmlNode *x509Data = xmlSecTmplKeyInfoAddX509Data(keyInfo);
            if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
                fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));
        }
    }
    std::unique_ptr<xmlSecKey, KeyDeleter> key(makeKey(credential));
    std::unique_ptr<xmlSecKeyInfoCtx, KeyInfoCtxDeleter> keyInfoCtx(xmlSecKeyInfoCtxCreate(nullptr));
    if (!keyInfoCtx)
        fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));
    // The public half only: the key value written out never carries the private parts.
    keyInfoCtx->mode = xmlSecKeyInfoModeWrite;
    keyInfoCtx->keyReq.keyType = xmlSecKeyDataTypePublic;
    if (xmlSecKeyInfoNodeWrite(keyInfo, key.get(), keyInfoCtx.get()) < 0)
        fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));
    std::lock_guard<std::mutex> l(r.mutex);
    if (r.key == credential.key && r.cert == credential.cert && !r.keyInfo) {
        std::unique_ptr<xmlDoc, DocDeleter> copia(xmlNewDoc(X("1.0")));
        xmlNode *c = copia ? xmlDocCopyNode(keyInfo, copia.get(), 1) : nullptr;
        if (c) {
            xmlDocSetRootElement(copia.get(), c);
            r.keyInfo = std::move(copia);
        }
    }
}

std::unique_ptr<Parts> prepareParts(const xmlNode *documentElement, const Firmante &credential, const XadesSigner::Params &p)
{
    auto parts = std::make_unique<Parts>();
    parts->context = contextOf(documentElement);
    parts->doc.reset(xmlNewDoc(X("1.0")));
    xmlNode *root = parts->doc ? xmlDocCopyNode(const_cast<xmlNode *>(documentElement), parts->doc.get(), 2) : nullptr;
    if (!root)
        fail(Textos::texto("RSE_FIRMA_NO_CREA"));
    xmlDocSetRootElement(parts->doc.get(), root);
    xmlNode *sig = addTemplate(parts->doc.get(), root, credential, p);

    // KeyInfo written as the signing context writes it.
    xmlNode *keyInfo = xmlSecFindChild(sig, kNodoKeyInfo, kDSigNs);
    if (!keyInfo)
        fail(Textos::texto("RSE_FIRMA_NO_KEYINFO"));
    escribeKeyInfo(keyInfo, credential);

    xmlNode *info = xmlSecFindChild(sig, kNodoSignedInfo, kDSigNs);
    xmlNode *docRef = info ? xmlSecFindChild(info, kNodoReference, kDSigNs) : nullptr;
    xmlNode *propsRef = docRef ? docRef->next : nullptr;
    while (propsRef && !xmlSecCheckNodeName(propsRef, kNodoReference, kDSigNs))
        propsRef = propsRef->next;
    xmlNode *propsDigest = propsRef ? xmlSecFindChild(propsRef, kNodoDigestValue, kDSigNs) : nullptr;
    xmlNode *object = xmlSecFindChild(sig, kNodoObject, kDSigNs);
    xmlNode *qp = object ? xmlSecFindChild(object, X("QualifyingProperties"), X(kXadesNs)) : nullptr;
    xmlNode *props = qp ? xmlSecFindChild(qp, X("SignedProperties"), X(kXadesNs)) : nullptr;
    xmlNode *docDigest = documentDigestNode(sig);
    QByteArray c14n;
    if (!propsDigest || !props || !docDigest || !canonical(parts->doc.get(), props, c14n))
        fail(Textos::texto("RSE_FIRMA_NO_REFERENCIA_PROPIEDADES"));
    const QByteArray propsValue = digestBase64(EVP_sha1(), c14n);
    xmlNodeSetContent(propsDigest, X(propsValue.constData()));

    xmlNodeSetContent(docDigest, X(kDigestMark));
    QByteArray signedInfo;
    if (!canonical(parts->doc.get(), info, signedInfo))
        fail(Textos::texto("RSE_FIRMA_FALLA"));
    const qsizetype at = signedInfo.indexOf(kDigestMark);
    if (at < 0 || signedInfo.indexOf(kDigestMark, at + 1) >= 0)
        fail(Textos::texto("RSE_FIRMA_FALLA"));
    parts->signedInfoHead = signedInfo.left(at);
    parts->signedInfoTail = signedInfo.mid(at + qsizetype(strlen(kDigestMark)));
    xmlNodeSetContent(docDigest, nullptr);
    parts->signature = sig;
    return parts;
}

// `parts` may be null or made for another document element: they are then made for this one.
XadesSigner::Result signDocument(xmlDoc *doc, const Firmante &credential, const XadesSigner::Params &p, const Parts *parts)
{
    if (!isRsa(credential.key) || !signsDirectly(doc))
        return signThroughTransforms(doc, credential, p);
    xmlNode *root = xmlDocGetRootElement(doc);
    QByteArray c14n;
    if (!canonical(doc, nullptr, c14n))
        return signThroughTransforms(doc, credential, p);
    std::unique_ptr<Parts> own;
    if (!parts || parts->context != contextOf(root)) {
        own = prepareParts(root, credential, p);
        parts = own.get();
    }
    const QByteArray digest = digestBase64(EVP_sha512(), c14n);
    const QByteArray value = signatureBase64(credential.key, parts->signedInfoHead + digest + parts->signedInfoTail);

    xmlNode *sig = xmlDocCopyNode(parts->signature, doc, 1);
    if (!sig)
        fail(Textos::texto("RSE_FIRMA_NO_CREA"));
    xmlAddChild(root, sig);
    xmlNode *digestNode = documentDigestNode(sig);
    xmlNode *valueNode = xmlSecFindChild(sig, kNodoSignatureValue, kDSigNs);
    if (!digestNode || !valueNode)
        fail(Textos::texto("RSE_FIRMA_NO_CREA"));
    xmlNodeSetContent(digestNode, X(digest.constData()));
    xmlNodeSetContent(valueNode, X(value.constData()));
    return resultOf(doc, sig);
}

} // namespace xades

using namespace xades;

struct XadesSigner::Prepared::Data {
    Data(const Pkcs12Credential &c, const Params &p) : credential(c), params(p) {}
    Firmante credential;
    Params params;
    std::unique_ptr<Parts> parts;   // none for a key the direct path does not sign with
};

XadesSigner::Prepared::Prepared(std::unique_ptr<Data> data) : d(std::move(data)) {}

XadesSigner::Prepared::~Prepared() = default;

std::shared_ptr<const XadesSigner::Prepared> XadesSigner::prepare(const QByteArray &sample, const Pkcs12Credential &credential,
                                                                  const Params &params)
{
    initOnce();
    t_lastError.clear();
    auto d = std::make_unique<Prepared::Data>(credential, params);
    const auto doc = parse(sample);
    if (isRsa(d->credential.key))
        d->parts = prepareParts(xmlDocGetRootElement(doc.get()), d->credential, params);
    return std::shared_ptr<const Prepared>(new Prepared(std::move(d)));
}

XadesSigner::Result XadesSigner::sign(const QByteArray &xml, const Prepared &prepared)
{
    initOnce();
    t_lastError.clear();
    const auto doc = parse(xml);
    return signDocument(doc.get(), prepared.d->credential, prepared.d->params, prepared.d->parts.get());
}

XadesSigner::Result XadesSigner::sign(const QByteArray &xml, const Pkcs12Credential &credential, const Params &p)
{
    initOnce();
    t_lastError.clear();
    const auto doc = parse(xml);
    const Firmante f(credential);
    return signDocument(doc.get(), f, p, nullptr);
}

XadesSigner::Result XadesSigner::signWithTransforms(const QByteArray &xml, const Pkcs12Credential &credential, const Params &p)
{
    initOnce();
    t_lastError.clear();
    const auto doc = parse(xml);
    const Firmante f(credential);
    return signThroughTransforms(doc.get(), f, p);
}
