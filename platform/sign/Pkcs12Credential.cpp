#include "platform/sign/Pkcs12Credential.h"

#include "platform/ini/FirmaFichero.h"
#include "platform/sign/SignError.h"

#include <QCryptographicHash>
#include <QFile>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

namespace {

QString opensslErrors()
{
    QString out;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.isEmpty())
            out += QLatin1String("; ");
        out += QString::fromLatin1(buf);
    }
    return out;
}

struct Cache {
    std::mutex mutex;
    QString path;
    FirmaFichero firma;
    QByteArray bytes;
    QByteArray passwordHash;
    std::shared_ptr<const Pkcs12Credential> credential;
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

void Pkcs12Credential::ensureProviders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading any provider explicitly stops the default one from loading by itself.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
}

std::shared_ptr<const Pkcs12Credential> Pkcs12Credential::load(const QString &path, const QString &password)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw SignError(SignError::Kind::FileMissing, QStringLiteral("no se puede leer el certificado %1").arg(path));
    return fromBytes(f.readAll(), password);
}

std::shared_ptr<const Pkcs12Credential> Pkcs12Credential::fromBytes(const QByteArray &bytes, const QString &password)
{
    ensureProviders();
    ERR_clear_error();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &p, long(bytes.size()));
    if (!p12)
        throw SignError(SignError::Kind::NoPrivateKey, QStringLiteral("fichero PKCS#12 ilegible: ") + opensslErrors());
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    const QByteArray pass = password.toUtf8();
    const int ok = PKCS12_parse(p12, pass.constData(), &key, &cert, &ca);
    PKCS12_free(p12);
    sk_X509_pop_free(ca, X509_free);
    if (!ok || !key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        throw SignError(SignError::Kind::NoPrivateKey, QStringLiteral("sin clave privada: ") + opensslErrors());
    }
    if (X509_check_private_key(cert, key) != 1) {
        EVP_PKEY_free(key);
        X509_free(cert);
        throw SignError(SignError::Kind::NoPrivateKey, QStringLiteral("la clave no corresponde al certificado"));
    }
    return std::shared_ptr<const Pkcs12Credential>(new Pkcs12Credential(key, cert));
}

std::shared_ptr<const Pkcs12Credential> Pkcs12Credential::cached(const QString &path, const QString &password)
{
    Cache &c = cache();
    const QByteArray hash = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.credential && c.path == path && c.passwordHash == hash && FirmaFichero::sigueIgual(path, c.firma, c.bytes))
        return c.credential;
    // The signature before the bytes: a file written in between shows as changed next time.
    const FirmaFichero firma = FirmaFichero::de(path);
    const QByteArray bytes = FirmaFichero::contenido(path);
    if (path.isEmpty() || !firma.existe() || bytes.isNull())
        throw SignError(SignError::Kind::FileMissing, QStringLiteral("no se puede leer el certificado %1").arg(path));
    auto cred = fromBytes(bytes, password);
    c.path = path;
    c.firma = firma;
    c.bytes = bytes;
    c.passwordHash = hash;
    c.credential = cred;
    return cred;
}

Pkcs12Credential::~Pkcs12Credential()
{
    EVP_PKEY_free(m_key);
    X509_free(m_cert);
}

QByteArray Pkcs12Credential::certificateDer() const
{
    unsigned char *der = nullptr;
    const int n = i2d_X509(m_cert, &der);
    if (n <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(der), n);
    OPENSSL_free(der);
    return out;
}

Pkcs12Credential::Pkcs12Credential(EVP_PKEY *key, X509 *cert) : m_key(key), m_cert(cert)
{
    m_sha1 = QString::fromLatin1(QCryptographicHash::hash(certificateDer(), QCryptographicHash::Sha1).toBase64());
    m_issuer = leeEmisor(cert);
    m_serial = leeSerie(cert);
}

QString Pkcs12Credential::leeEmisor(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // UTF-8 names stay readable instead of escaped byte by byte.
    X509_NAME_print_ex(bio, X509_get_issuer_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QString out = QString::fromUtf8(data, int(n));
    BIO_free(bio);
    return out;
}

QString Pkcs12Credential::leeSerie(X509 *cert)
{
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr);
    char *dec = BN_bn2dec(bn);
    QString out = QString::fromLatin1(dec);
    OPENSSL_free(dec);
    BN_free(bn);
    return out;
}
