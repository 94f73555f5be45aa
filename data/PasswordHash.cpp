#include "data/PasswordHash.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {

const QString kPrefijo = QStringLiteral("pbkdf2-sha256");
// Bounds accepted from stored text: a damaged value must not make a login spin for minutes.
constexpr int kMinIteraciones = 1000;
constexpr int kMaxIteraciones = 10000000;

QByteArray derive(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray key(PasswordHash::kLongitudClave, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

struct Partes {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString &stored, Partes &p)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefijo)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < kMinIteraciones || p.iterations > kMaxIteraciones)
        return false;
    const auto opts = QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), opts);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), opts);
    if (!salt || !key || salt.decoded.size() < 8 || key.decoded.size() != PasswordHash::kLongitudClave)
        return false;
    p.salt = salt.decoded;
    p.key = key.decoded;
    return true;
}

} // namespace

QString PasswordHash::hash(const QString &password, int iterations)
{
    if (iterations < kMinIteraciones || iterations > kMaxIteraciones)
        throw std::invalid_argument("PasswordHash: iterations out of range");
    QByteArray salt(kLongitudSal, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("PasswordHash: no random bytes available");
    const QByteArray key = derive(password.toUtf8(), salt, iterations);
    return kPrefijo + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
         + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    Partes p;
    if (!parse(stored, p))
        return false;
    const QByteArray key = derive(password.toUtf8(), p.salt, p.iterations);
    return CRYPTO_memcmp(key.constData(), p.key.constData(), size_t(key.size())) == 0;
}

bool PasswordHash::isHash(const QString &stored)
{
    Partes p;
    return parse(stored, p);
}
