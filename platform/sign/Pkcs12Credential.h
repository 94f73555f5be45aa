#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A signing certificate with its private key, read from a PKCS#12 (PFX) file.
//
// OpenSSL's legacy provider is loaded beside the default one, so files protected with RC2 or
// 3DES (what most certificate authorities and older exports still hand out) open too.
// Throws SignError: FileMissing when the file cannot be read, NoPrivateKey when the password is wrong
// or the file carries no key.
class Pkcs12Credential
{
public:
    static std::shared_ptr<const Pkcs12Credential> load(const QString &path, const QString &password);
    // The same credential as the last call while path, password and file are unchanged (FirmaFichero:
    // its signature once settled, else its bytes): a till signs many records with one certificate and
    // should not parse it for each.
    static std::shared_ptr<const Pkcs12Credential> cached(const QString &path, const QString &password);

    ~Pkcs12Credential();
    Pkcs12Credential(const Pkcs12Credential &) = delete;
    Pkcs12Credential &operator=(const Pkcs12Credential &) = delete;

    EVP_PKEY *key() const { return m_key; }
    X509 *certificate() const { return m_cert; }
    QByteArray certificateDer() const;
    // What a signature says of the certificate, worked out once when it is loaded: Base64 of the
    // SHA-1 of the DER certificate, the issuer as an RFC 2253 text, the serial number in decimal.
    const QString &certificateSha1Base64() const { return m_sha1; }
    const QString &issuerName() const { return m_issuer; }
    const QString &serialNumber() const { return m_serial; }

    // Loads the legacy and default providers once per process.
    static void ensureProviders();

private:
    Pkcs12Credential(EVP_PKEY *key, X509 *cert);
    static std::shared_ptr<const Pkcs12Credential> fromBytes(const QByteArray &bytes, const QString &password);
    static QString leeEmisor(X509 *cert);
    static QString leeSerie(X509 *cert);
    EVP_PKEY *m_key;
    X509 *m_cert;
    QString m_sha1, m_issuer, m_serial;
};
