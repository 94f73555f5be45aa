#include "platform/net/SmtpTransfer.h"
#include "platform/net/CurlComun.h"
#include "platform/text/Textos.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

using curlcomun::EasyDeleter;
using curlcomun::globalInit;

struct ListDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

struct Reader
{
    const QByteArray *data = nullptr;
    qsizetype pos = 0;
};

size_t onRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *r = static_cast<Reader *>(user);
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), r->data->size() - r->pos);
    std::memcpy(buffer, r->data->constData() + r->pos, size_t(n));
    r->pos += n;
    return size_t(n);
}

// Envelope addresses are bare: "Nombre <a@b>" gives "<a@b>".
QByteArray envelope(const QString &address)
{
    QString a = address.trimmed();
    const int lt = a.lastIndexOf(QLatin1Char('<'));
    const int gt = a.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        a = a.mid(lt + 1, gt - lt - 1).trimmed();
    return '<' + a.toUtf8() + '>';
}

} // namespace

bool SmtpTransfer::ntlmDisponible()
{
    globalInit();
    const curl_version_info_data *v = curl_version_info(CURLVERSION_NOW);
    return v && (v->features & CURL_VERSION_NTLM);
}

void SmtpTransfer::check(const Account &account)
{
    perform(account, QString(), {}, nullptr);
}

void SmtpTransfer::send(const Account &account, const QString &from, const QStringList &recipients,
                        const QByteArray &message)
{
    if (recipients.isEmpty())
        throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_CORREO_SIN_DESTINATARIO"));
    perform(account, from, recipients, &message);
}

void SmtpTransfer::perform(const Account &a, const QString &from, const QStringList &recipients,
                           const QByteArray *message)
{
    if (a.host.trimmed().isEmpty())
        throw NetError(NetError::Kind::Connect, Textos::texto("RSE_CORREO_SIN_SERVIDOR"));
    const bool implicito = a.seguridad == Seguridad::TlsImplicito;
    if (a.autenticar && a.seguridad == Seguridad::Ninguna)
        throw NetError(NetError::Kind::Connect,
                       Textos::texto("RSE_CORREO_SIN_TLS"));
    globalInit();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw NetError(NetError::Kind::Connect, Textos::texto("RSE_CORREO_NO_INICIA"));
    CURL *c = curl.get();
    const QByteArray url = (implicito ? "smtps://" : "smtp://") + a.host.trimmed().toUtf8() + ':' +
                           QByteArray::number(a.port > 0 ? a.port : (implicito ? 465 : 25));
    const QByteArray user = a.user.toUtf8(), password = a.password.toUtf8();
    const QByteArray ca = a.ficheroCA.toLocal8Bit();
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, a.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, a.timeoutSeconds * 4);
    curl_easy_setopt(c, CURLOPT_USE_SSL, a.seguridad == Seguridad::StartTls ? long(CURLUSESSL_ALL)
                                          : implicito ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    if (a.autenticar) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        if (a.preferirNtlm && ntlmDisponible())
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=*");  // curl ranks NTLM above LOGIN/PLAIN
    }
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    Reader reader;
    QByteArray mailFrom;
    if (message) {
        mailFrom = envelope(from);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_slist *l = nullptr;
        for (const QString &r : recipients)
            l = curl_slist_append(l, envelope(r).constData());
        rcpt.reset(l);
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, l);
        reader.data = message;
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &reader);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message->size()));
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    const QString detalle = QString::fromUtf8(*error ? error : curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
        throw NetError(NetError::Kind::Connect,
                       Textos::texto("RSE_CORREO_NO_CONECTA", {a.host, detalle}));
    default:
        throw NetError(NetError::Kind::Transfer,
                       Textos::texto("RSE_CORREO_NO_ACEPTADO", {detalle}));
    }
}
