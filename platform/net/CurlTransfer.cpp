#include "platform/net/CurlTransfer.h"
#include "platform/net/CurlComun.h"

#include <openssl/evp.h>
#include <memory>
#include "platform/text/Textos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

using curlcomun::EasyDeleter;
using curlcomun::globalInit;
using curlcomun::Easy;

QByteArray encodedPath(const QString &folder, const QString &name)
{
    QByteArray path("/");
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        path += QUrl::toPercentEncoding(p) + '/';
    if (!name.isEmpty())
        path += QUrl::toPercentEncoding(name);
    return path;
}

QByteArray urlFor(const CurlTransfer::Account &a, const QString &name)
{
    return "ftp://" + a.host.trimmed().toUtf8() + encodedPath(a.folder, name);
}

// State shared with the curl callbacks of one transfer.
struct Sink
{
    QFile *file = nullptr;         // download target, or null to collect in memory
    QByteArray memory;
    qint64 maxMemory = 0;
    // OpenSSL's digest: several times the speed of the generic one on a large program file.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> hash{nullptr, EVP_MD_CTX_free};
    bool writeFailed = false;
    bool tooLarge = false;
    const CurlTransfer::Progress *progress = nullptr;
};

size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<Sink *>(user);
    const qint64 n = qint64(size * count);
    if (s->file) {
        if (s->file->write(data, n) != n) {
            s->writeFailed = true;
            return 0;
        }
        if (s->hash)
            EVP_DigestUpdate(s->hash.get(), data, size_t(n));
    } else {
        if (s->memory.size() + n > s->maxMemory) {
            s->tooLarge = true;
            return 0;
        }
        s->memory.append(data, n);
    }
    return size_t(n);
}

int onProgress(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto *s = static_cast<Sink *>(user);
    if (s->progress && *s->progress && !(*s->progress)(qint64(dlNow), qint64(dlTotal)))
        return 1;  // cancels the transfer
    return 0;
}

Easy newHandle(const CurlTransfer::Account &a, const QByteArray &url, long connectTimeout)
{
    globalInit();
    Easy h(curl_easy_init());
    if (!h)
        throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_RED_NO_INICIA"));
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(h.get(), CURLOPT_USERNAME, a.user.toUtf8().constData());
    curl_easy_setopt(h.get(), CURLOPT_PASSWORD, a.password.toUtf8().constData());
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, connectTimeout);
    // A server that stops sending for a minute is given up instead of hanging the window.
    curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_FTP_USE_EPSV, 1L);
    return h;
}

// Turns a curl result into the Spanish error of this system. `what` names the remote file.
[[noreturn]] void raise(CURLcode rc, const CurlTransfer::Account &a, const QString &what)
{
    using K = NetError::Kind;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw NetError(K::Connect, Textos::texto("RSE_RED_NO_CONECTA_SERVIDOR", {a.host}));
    case CURLE_REMOTE_ACCESS_DENIED:
        throw NetError(K::Folder, Textos::texto("RSE_RED_NO_CONECTA_NODO", {a.folder}));
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        throw NetError(K::NotFound,
                       Textos::texto("RSE_RED_NO_EXISTE", {what, a.host}));
    case CURLE_ABORTED_BY_CALLBACK:
        throw NetError(K::Cancelled, Textos::texto("RSE_RED_CANCELADA", {what}));
    default:
        throw NetError(K::Transfer, Textos::texto("RSE_RED_ERROR_DESCARGA", {what, a.host, QString::fromUtf8(curl_easy_strerror(rc))}));
    }
}

} // namespace

void CurlTransfer::download(const Account &account, const QString &remoteName, const QString &localPath,
                            const Options &options)
{
    const QFileInfo target(localPath);
    const QString dir = target.absolutePath();
    if (!QDir(dir).exists())
        throw NetError(NetError::Kind::LocalFile,
                       Textos::texto("RSE_RED_SIN_CARPETA", {QDir::toNativeSeparators(dir)}));

    QTemporaryFile tmp(QDir(dir).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!tmp.open())
        throw NetError(NetError::Kind::LocalFile,
                       Textos::texto("RSE_RED_NO_TEMPORAL", {QDir::toNativeSeparators(dir)}));

    Sink sink;
    sink.file = &tmp;
    sink.progress = &options.progress;
    if (!options.expectedSha256.isEmpty()) {
        sink.hash.reset(EVP_MD_CTX_new());
        if (!sink.hash || EVP_DigestInit_ex(sink.hash.get(), EVP_sha256(), nullptr) != 1)
            throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_RED_NO_INICIA"));
    }

    Easy h = newHandle(account, urlFor(account, remoteName), options.connectTimeoutSeconds);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h.get(), CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h.get(), CURLOPT_NOPROGRESS, options.progress ? 0L : 1L);
    const CURLcode rc = curl_easy_perform(h.get());
    h.reset();

    if (sink.writeFailed || (rc == CURLE_OK && !tmp.flush()))
        throw NetError(NetError::Kind::LocalFile,
                       Textos::texto("RSE_RED_NO_ESCRIBE", {QDir::toNativeSeparators(localPath)}));
    if (rc != CURLE_OK)
        raise(rc, account, remoteName);

    if (!options.expectedSha256.isEmpty()) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int largo = 0;
        EVP_DigestFinal_ex(sink.hash.get(), digest, &largo);
        const QString got = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(largo)).toHex());
        if (got.compare(options.expectedSha256.trimmed(), Qt::CaseInsensitive) != 0)
            throw NetError(NetError::Kind::Checksum,
                           Textos::texto("RSE_RED_SHA256", {remoteName}));
    }
    tmp.close();
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);

    if (!options.backupPath.isEmpty() && target.exists()) {
        QFile::remove(options.backupPath);
        if (!QFile::rename(localPath, options.backupPath))
            throw NetError(NetError::Kind::LocalFile,
                           Textos::texto("RSE_RED_NO_RENOMBRA", {QDir::toNativeSeparators(localPath), QDir::toNativeSeparators(options.backupPath)}));
    }
    // rename(2) replaces the target atomically: readers see the old copy or the new one, never half.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(localPath).constData()) != 0)
        throw NetError(NetError::Kind::LocalFile,
                       Textos::texto("RSE_RED_NO_ESCRIBE", {QDir::toNativeSeparators(localPath)}));
    tmp.setAutoRemove(false);
}

void CurlTransfer::download(const Account &account, const QString &remoteName, const QString &localPath)
{
    download(account, remoteName, localPath, Options());
}

QByteArray CurlTransfer::fetch(const Account &account, const QString &remoteName, qint64 maxBytes)
{
    Sink sink;
    sink.maxMemory = maxBytes;
    Easy h = newHandle(account, urlFor(account, remoteName), 30);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(h.get());
    if (sink.tooLarge)
        throw NetError(NetError::Kind::Transfer,
                       Textos::texto("RSE_RED_DEMASIADO_GRANDE", {remoteName}));
    if (rc != CURLE_OK)
        raise(rc, account, remoteName);
    return sink.memory;
}

void CurlTransfer::testConnection(const Account &account)
{
    QByteArray url = urlFor(account, QString());
    Easy h = newHandle(account, url, 30);
    // No body: log in and change to the folder, nothing is listed or fetched.
    curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(h.get());
    if (rc != CURLE_OK)
        raise(rc, account, account.folder);
}

QString CurlTransfer::sha256OfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QString();
    return QString::fromLatin1(h.result().toHex());
}

QString CurlTransfer::parseSha256(const QByteArray &published)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9A-Fa-f]{64})(\\s|$)"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(published));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}
