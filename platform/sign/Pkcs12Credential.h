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
    // The same credential as the last call while path, file (size and time) and password are unchanged:
    // a till signs many records with one certificate and should not parse it for each.
    static std::shared_ptr<const Pkcs12Credential> cached(const QString &path, const QString &password);

    ~Pkcs12Credential();
    Pkcs12Credential(const Pkcs12Credential &) = delete;
    Pkcs12Credential &operator=(const Pkcs12Credential &) = delete;

    EVP_PKEY *key() const { return m_key; }
    X509 *certificate() const { return m_cert; }
    QByteArray certificateDer() const;
    // Base64 of the SHA-1 of the DER certificate.
    QString certificateSha1Base64() const;
    // Issuer as an RFC 2253 text, serial number in decimal.
    QString issuerName() const;
    QString serialNumber() const;

    // Loads the legacy and default providers once per process.
    static void ensureProviders();

private:
    Pkcs12Credential(EVP_PKEY *key, X509 *cert) : m_key(key), m_cert(cert) {}
    EVP_PKEY *m_key;
    X509 *m_cert;
};
