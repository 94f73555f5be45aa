// GLib's headers come before Qt's: Qt's keyword macros would rewrite their members.
#include <gmime/gmime.h>

#include "platform/net/MensajeCorreo.h"
#include "platform/text/Textos.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <mutex>

namespace {

void iniciar()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T>
struct GObj
{
    T *p = nullptr;
    explicit GObj(T *x = nullptr) : p(x) {}
    ~GObj() { if (p) g_object_unref(p); }
    GObj(const GObj &) = delete;
    GObj &operator=(const GObj &) = delete;
    T *get() const { return p; }
};

QByteArray u8(const QString &s) { return s.toUtf8(); }

void ponerDirecciones(GMimeMessage *m, GMimeAddressType tipo, const QStringList &lista)
{
    InternetAddressList *l = g_mime_message_get_addresses(m, tipo);
    internet_address_list_clear(l);
    for (const QString &d : lista) {
        if (d.trimmed().isEmpty())
            continue;
        GObj<InternetAddressList> p(internet_address_list_parse(nullptr, u8(d.trimmed()).constData()));
        if (p.get() && internet_address_list_length(p.get()) > 0)
            internet_address_list_append(l, p.get());
        else {
            GObj<InternetAddress> a(internet_address_mailbox_new(nullptr, u8(d.trimmed()).constData()));
            internet_address_list_add(l, a.get());
        }
    }
}

void cabecera(GMimeObject *o, const char *nombre, const QString &valor)
{
    if (valor.isEmpty())
        g_mime_object_remove_header(o, nombre);
    else
        g_mime_object_set_header(o, nombre, u8(valor).constData(), "utf-8");
}

GMimeObject *parteTexto(const char *subtipo, const QString &texto)
{
    GMimeTextPart *p = g_mime_text_part_new_with_subtype(subtipo);
    g_mime_text_part_set_text(p, u8(texto).constData());
    g_mime_part_set_content_encoding(GMIME_PART(p), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(p);
}

QByteArray serializar(GMimeObject *o)
{
    GMimeFormatOptions *f = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(f, GMIME_NEWLINE_FORMAT_DOS);
    GObj<GMimeStream> s(g_mime_stream_mem_new());
    const ssize_t n = g_mime_object_write_to_stream(o, f, s.get());
    g_mime_format_options_free(f);
    if (n < 0)
        throw MensajeCorreoError(Textos::texto("RSE_CORREO_NO_COMPONE"));
    GByteArray *b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(s.get()));
    return QByteArray(reinterpret_cast<const char *>(b->data), qsizetype(b->len));
}

QString cabeceraTexto(GMimeObject *o, const char *nombre)
{
    const char *v = g_mime_object_get_header(o, nombre);
    if (!v)
        return {};
    char *d = g_mime_utils_header_decode_text(nullptr, v);
    const QString r = QString::fromUtf8(d).trimmed();
    g_free(d);
    return r;
}

QString listaTexto(GMimeMessage *m, GMimeAddressType tipo)
{
    InternetAddressList *l = g_mime_message_get_addresses(m, tipo);
    QStringList r;
    for (int i = 0; l && i < internet_address_list_length(l); ++i) {
        InternetAddress *a = internet_address_list_get_address(l, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            r << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    return r.join(QStringLiteral(", "));
}

QByteArray contenido(GMimePart *p)
{
    GMimeDataWrapper *w = g_mime_part_get_content(p);
    if (!w)
        return {};
    GObj<GMimeStream> s(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(w, s.get());
    GByteArray *b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(s.get()));
    return QByteArray(reinterpret_cast<const char *>(b->data), qsizetype(b->len));
}

void recorrer(GMimeObject *, GMimeObject *parte, gpointer datos)
{
    auto *m = static_cast<MensajeCorreo *>(datos);
    if (!GMIME_IS_PART(parte))
        return;
    GMimePart *p = GMIME_PART(parte);
    const char *nombre = g_mime_part_get_filename(p);
    if (nombre || g_mime_part_is_attachment(p)) {
        m->adjuntoNombre = QString::fromUtf8(nombre ? nombre : "");
        m->adjunto = contenido(p);
        GMimeContentType *t = g_mime_object_get_content_type(parte);
        char *mime = g_mime_content_type_get_mime_type(t);
        m->adjuntoTipo = QString::fromUtf8(mime);
        g_free(mime);
        return;
    }
    if (GMIME_IS_TEXT_PART(parte)) {
        char *t = g_mime_text_part_get_text(GMIME_TEXT_PART(parte));
        const QString texto = QString::fromUtf8(t);
        g_free(t);
        GMimeContentType *ct = g_mime_object_get_content_type(parte);
        if (g_mime_content_type_is_type(ct, "text", "html"))
            m->html = texto;
        else
            m->texto = texto;
    }
}

GMimeMessage *analizar(const QByteArray &bytes)
{
    iniciar();
    GObj<GMimeStream> s(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GObj<GMimeParser> parser(g_mime_parser_new_with_stream(s.get()));
    GMimeMessage *m = g_mime_parser_construct_message(parser.get(), nullptr);
    // The parser takes almost anything: a message needs its own headers and a body part.
    const bool valido = m && g_mime_message_get_mime_part(m) &&
                        (g_mime_object_get_header(GMIME_OBJECT(m), "From") ||
                         g_mime_object_get_header(GMIME_OBJECT(m), "To")) &&
                        g_mime_object_get_header(GMIME_OBJECT(m), "MIME-Version");
    if (!valido) {
        if (m)
            g_object_unref(m);
        throw MensajeCorreoError(Textos::texto("RSE_CORREO_NO_ES_MENSAJE"));
    }
    return m;
}

void cabecerasEnvio(GMimeMessage *m, const QString &de, const QStringList &para, const QString &asunto)
{
    ponerDirecciones(m, GMIME_ADDRESS_TYPE_FROM, {de});
    ponerDirecciones(m, GMIME_ADDRESS_TYPE_SENDER, {de});
    ponerDirecciones(m, GMIME_ADDRESS_TYPE_TO, para);
    ponerDirecciones(m, GMIME_ADDRESS_TYPE_REPLY_TO, {de});
    cabecera(GMIME_OBJECT(m), "Disposition-Notification-To", de);
    cabecera(GMIME_OBJECT(m), "X-Priority", QStringLiteral("1 (Highest)"));
    cabecera(GMIME_OBJECT(m), "Importance", QStringLiteral("high"));
    g_mime_message_set_subject(m, u8(asunto).constData(), "utf-8");
}

} // namespace

QStringList MensajeCorreo::direcciones(const QString &texto)
{
    QStringList r;
    for (const QString &d : texto.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!d.trimmed().isEmpty())
            r << d.trimmed();
    return r;
}

QByteArray MensajeCorreo::construir() const
{
    iniciar();
    GObj<GMimeMessage> m(g_mime_message_new(TRUE));
    GMimeObject *o = GMIME_OBJECT(m.get());
    ponerDirecciones(m.get(), GMIME_ADDRESS_TYPE_FROM, {de});
    ponerDirecciones(m.get(), GMIME_ADDRESS_TYPE_SENDER, {de});
    ponerDirecciones(m.get(), GMIME_ADDRESS_TYPE_TO, para);
    if (!responderA.isEmpty())
        ponerDirecciones(m.get(), GMIME_ADDRESS_TYPE_REPLY_TO, {responderA});
    cabecera(o, "Disposition-Notification-To", acuseLectura);
    if (prioridadAlta) {
        cabecera(o, "X-Priority", QStringLiteral("1 (Highest)"));
        cabecera(o, "Importance", QStringLiteral("high"));
    }
    cabecera(o, "X-Mailer", programa);
    g_mime_message_set_subject(m.get(), u8(asunto).constData(), "utf-8");
    GDateTime *ahora = g_date_time_new_now_local();
    g_mime_message_set_date(m.get(), ahora);
    g_date_time_unref(ahora);
    const QByteArray dominio = de.contains(QLatin1Char('@')) ? u8(de.section(QLatin1Char('@'), -1).remove(QLatin1Char('>')).trimmed())
                                                             : QByteArray("localhost");
    const QByteArray id = u8(QUuid::createUuid().toString(QUuid::WithoutBraces)) + '@' + dominio;
    g_mime_message_set_message_id(m.get(), id.constData());

    GObj<GMimeObject> cuerpo(parteTexto("plain", texto));
    if (!html.isEmpty()) {
        GMimeMultipart *alt = g_mime_multipart_new_with_subtype("alternative");
        g_mime_multipart_add(alt, cuerpo.get());
        GObj<GMimeObject> h(parteTexto("html", html));
        g_mime_multipart_add(alt, h.get());
        g_object_unref(cuerpo.p);
        cuerpo.p = GMIME_OBJECT(alt);
    }
    if (!adjuntoNombre.isEmpty()) {
        GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, cuerpo.get());
        const QStringList tipo = adjuntoTipo.split(QLatin1Char('/'));
        GObj<GMimePart> a(g_mime_part_new_with_type(u8(tipo.value(0)).constData(), u8(tipo.value(1)).constData()));
        GObj<GMimeStream> s(g_mime_stream_mem_new_with_buffer(adjunto.constData(), size_t(adjunto.size())));
        GObj<GMimeDataWrapper> w(g_mime_data_wrapper_new_with_stream(s.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(a.get(), w.get());
        g_mime_part_set_content_encoding(a.get(), GMIME_CONTENT_ENCODING_BASE64);
        g_mime_part_set_filename(a.get(), u8(adjuntoNombre).constData());
        g_mime_multipart_add(mixed, GMIME_OBJECT(a.get()));
        g_object_unref(cuerpo.p);
        cuerpo.p = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(m.get(), cuerpo.get());
    return serializar(o);
}

MensajeCorreo MensajeCorreo::leer(const QByteArray &bytes, QMap<QString, QString> *cabeceras)
{
    GObj<GMimeMessage> m(analizar(bytes));
    MensajeCorreo r;
    r.adjuntoTipo.clear();
    r.de = listaTexto(m.get(), GMIME_ADDRESS_TYPE_FROM);
    r.para = direcciones(listaTexto(m.get(), GMIME_ADDRESS_TYPE_TO));
    r.responderA = listaTexto(m.get(), GMIME_ADDRESS_TYPE_REPLY_TO);
    r.acuseLectura = cabeceraTexto(GMIME_OBJECT(m.get()), "Disposition-Notification-To");
    r.asunto = QString::fromUtf8(g_mime_message_get_subject(m.get()));
    r.programa = cabeceraTexto(GMIME_OBJECT(m.get()), "X-Mailer");
    r.prioridadAlta = cabeceraTexto(GMIME_OBJECT(m.get()), "X-Priority").startsWith(QLatin1Char('1'));
    g_mime_message_foreach(m.get(), recorrer, &r);
    if (cabeceras) {
        GMimeHeaderList *l = g_mime_object_get_header_list(GMIME_OBJECT(m.get()));
        for (int i = 0; i < g_mime_header_list_get_count(l); ++i) {
            GMimeHeader *h = g_mime_header_list_get_header_at(l, i);
            cabeceras->insert(QString::fromUtf8(g_mime_header_get_name(h)).toLower(),
                              cabeceraTexto(GMIME_OBJECT(m.get()), g_mime_header_get_name(h)));
        }
    }
    return r;
}

QByteArray MensajeCorreo::redirigir(const QByteArray &bytes, const QString &de, const QStringList &para,
                                    const QString &asunto)
{
    GObj<GMimeMessage> m(analizar(bytes));
    cabecerasEnvio(m.get(), de, para, asunto);
    return serializar(GMIME_OBJECT(m.get()));
}
