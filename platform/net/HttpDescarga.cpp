#include "platform/net/HttpDescarga.h"
#include "platform/text/Textos.h"

#include <curl/curl.h>
#include <memory>

namespace {

struct Destino {
    QByteArray datos;
    qint64 max = 0;
    bool excedido = false;
};

size_t alEscribir(char *ptr, size_t size, size_t n, void *user)
{
    auto *d = static_cast<Destino *>(user);
    const size_t total = size * n;
    if (d->datos.size() + qint64(total) > d->max) {
        d->excedido = true;
        return 0;
    }
    d->datos.append(ptr, qsizetype(total));
    return total;
}

} // namespace

QByteArray HttpDescarga::Get(const QString &url, const Opciones &o)
{
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)iniciado;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h)
        throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_HTTP_NO_INICIA"));
    Destino d;
    d.max = o.maxBytes;
    const QByteArray u = url.toUtf8();
    const QByteArray agente = o.userAgent.toUtf8();
    const QByteArray accept = QByteArrayLiteral("Accept: ") + o.accept.toUtf8();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabeceras(curl_slist_append(nullptr, accept.constData()),
                                                                         curl_slist_free_all);
    curl_easy_setopt(h.get(), CURLOPT_URL, u.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, cabeceras.get());
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, agente.constData());
    curl_easy_setopt(h.get(), CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, o.segundosConexion);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, o.segundosTotal);
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, alEscribir);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &d);
    const CURLcode rc = curl_easy_perform(h.get());
    long estado = 0;
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &estado);
    if (d.excedido)
        throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_HTTP_RESPUESTA_GRANDE", {url}));
    if (rc != CURLE_OK)
        throw NetError(NetError::Kind::Connect, Textos::texto("RSE_HTTP_NO_DESCARGA", {url, QString::fromUtf8(curl_easy_strerror(rc))}));
    if (estado == 404)
        throw NetError(NetError::Kind::NotFound, Textos::texto("RSE_HTTP_NO_ENCUENTRA", {url}));
    if (estado < 200 || estado >= 300)
        throw NetError(NetError::Kind::Transfer, Textos::texto("RSE_HTTP_ESTADO", {QString::number(estado), url}));
    return d.datos;
}
