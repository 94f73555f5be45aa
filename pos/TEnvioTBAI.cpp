#include "pos/TEnvioTBAI.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/net/HttpsPost.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/SignError.h"
#include "pos/LectorRespuestaTBAI.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include <QDateTime>
#include <QDebug>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>

namespace {

// Published reception addresses (the authorities' technical documentation of the services).
struct Servicio {
    int hacienda;
    const char *pruebas;
    const char *produccion;
};
constexpr Servicio kServicios[] = {
    {TTicketBAIConstantes::kGipuzkoa,
     "https://tbai-prep.egoitza.gipuzkoa.eus/WAS/HACI/HTBRecepcionFacturasWEB/rest/recepcionFacturas/alta",
     "https://tbai-z.egoitza.gipuzkoa.eus/sarrerak/alta"},
    {TTicketBAIConstantes::kAraba, "https://pruebas-ticketbai.araba.eus/TicketBAI/v1/facturas/",
     "https://ticketbai.araba.eus/TicketBAI/v1/facturas/"},
};

std::optional<TEnvioTBAI::Config> &configPrueba()
{
    static std::optional<TEnvioTBAI::Config> c;
    return c;
}

// The service's answer holds a few kilobytes; anything far larger is no answer of it and is
// refused while it arrives, before it is read.
constexpr qint64 kMaxRespuesta = TEnvioTBAI::kMaxRespuesta;
constexpr int kMaxCodigoRespuesta = 200;   // CODIGORESPUESTATBAI

void escribeRespuesta(Connection &c, const QString &tabla, int codigo, const QVariant &respuesta, const QVariant &csv,
                      const QVariant &estado)
{
    Transaction tx(c);
    TransactionGuard guard(tx);
    Statement st(c, &tx);
    // The answer's own moment: the synchronisation window tells when the last failure happened.
    st.prepare(QStringLiteral("UPDATE %1 SET RESPUESTATBAI = ?, CODIGORESPUESTATBAI = ?, IDRESPUESTATBAI = ?, "
                              "FECHARESPUESTATBAI = ? WHERE CODIGO = ?")
                   .arg(tabla));
    st.setParam(0, respuesta);
    st.setParam(1, csv);
    st.setParam(2, estado);
    st.setParam(3, QDateTime::currentDateTime());
    st.setParam(4, codigo);
    st.execute();
    st.close();
    guard.commit();
}

} // namespace

QString TEnvioTBAI::Texto(const char *clave, const char *espanol, const QVariantList &args)
{
    const QString k = QString::fromLatin1(clave);
    const QString t = TIdioma::instancia().TraduceFormat(k, args);
    if (t == TIdioma::Formatea(k, args))
        return TIdioma::Formatea(QString::fromUtf8(espanol), args);
    return t;
}

QString TEnvioTBAI::Motivo(const Resultado &r)
{
    // The service's own words come in its language: our sentence around them says what happened.
    if (!r.descripcion.isEmpty())
        return Texto("RSE_TBAI_RECHAZADO_MOTIVO", "El servicio TicketBAI ha rechazado el registro: %s", {r.descripcion});
    if (r.estado.isEmpty())
        return Texto("RSE_TBAI_SIN_ESTADO", "El servicio TicketBAI ha respondido sin estado.");
    return Texto("RSE_TBAI_RECHAZADO", "El servicio TicketBAI ha rechazado el registro (estado %s).", {r.estado});
}

QByteArray TEnvioTBAI::Bytes(const QVariant &valor)
{
    if (valor.typeId() == QMetaType::QByteArray)
        return valor.toByteArray();
    return valor.toString().toUtf8();
}

TEnvioTBAI::Config TEnvioTBAI::ConfigActual()
{
    if (configPrueba())
        return *configPrueba();
    Config c;
    if (TDM *dm = TDM::Global()) {
        c.certificado = dm->config().CertificadoTBAI.Valor().toString();
        c.clave = dm->config().PassCertTBAI.Valor().toString();
    }
    return c;
}

void TEnvioTBAI::SetConfigPrueba(const Config *config)
{
    if (config)
        configPrueba() = *config;
    else
        configPrueba().reset();
}

QString TEnvioTBAI::Direccion(int hacienda, bool entornoPruebas)
{
    for (const Servicio &s : kServicios)
        if (s.hacienda == hacienda)
            return QString::fromLatin1(entornoPruebas ? s.pruebas : s.produccion);
    return QString();
}

QString TEnvioTBAI::ConBase(const QString &direccion, const QString &base)
{
    if (base.isEmpty() || direccion.isEmpty())
        return direccion;
    const QUrl u(direccion);
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + u.path(QUrl::FullyEncoded);
}

const QStringList &TEnvioTBAI::CodigosYaRegistrado()
{
    // Gipuzkoa and Araba answer "005" (duplicate record); Bizkaia's LROE "B4_2000003".
    static const QStringList c{QStringLiteral("005"), QStringLiteral("B4_2000003")};
    return c;
}

void TEnvioTBAI::CredencialPem(const QString &pfx, const QString &clave, QByteArray &certificado, QByteArray &llave)
{
    std::shared_ptr<const Pkcs12Credential> cred;
    try {
        cred = Pkcs12Credential::cached(pfx, clave);
    } catch (const SignError &e) {
        if (e.kind() == SignError::Kind::FileMissing)
            throw ETicketBAI(Texto("RSE_TBAI_SIN_CERTIFICADO", "No se puede acceder al ceriticado. Revise la configuración"));
        throw ETicketBAI(Texto("RSE_TBAI_CERTIFICADO_INVALIDO", "Certificate invalid for signed. Check user and password"));
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> b1(BIO_new(BIO_s_mem()), BIO_free), b2(BIO_new(BIO_s_mem()), BIO_free);
    if (!b1 || !b2 || PEM_write_bio_X509(b1.get(), cred->certificate()) != 1
        || PEM_write_bio_PrivateKey(b2.get(), cred->key(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw ETicketBAI(Texto("RSE_TBAI_CERTIFICADO_INVALIDO", "Certificate invalid for signed. Check user and password"));
    char *d = nullptr;
    long n = BIO_get_mem_data(b1.get(), &d);
    certificado = QByteArray(d, n);
    n = BIO_get_mem_data(b2.get(), &d);
    llave = QByteArray(d, n);
}

TEnvioTBAI::Resultado TEnvioTBAI::LeerRespuesta(long estadoHttp, const QByteArray &cuerpo)
{
    if (estadoHttp < 200 || estadoHttp > 299)
        throw ETicketBAI(Texto("RSE_TBAI_HTTP", "El servicio TicketBAI ha respondido con el error HTTP %d.", {int(estadoHttp)}));
    Resultado r = LectorRespuestaTBAI::Lee(cuerpo);
    if (r.estado != QStringLiteral("00")) {
        for (const QString &c : r.codigos)
            if (CodigosYaRegistrado().contains(c)) {
                // The service holds this record already (an earlier answer was lost): received.
                r.estado = QStringLiteral("00");
                break;
            }
    }
    return r;
}

void TEnvioTBAI::EnviarTBAI(const QByteArray &xml, int hacienda, bool entornoPruebas, Resultado &resultado)
{
    EnviarTBAI(xml, hacienda, entornoPruebas, resultado, ConfigActual());
}

void TEnvioTBAI::EnviarTBAI(const QByteArray &xml, int hacienda, bool entornoPruebas, Resultado &resultado,
                            const Config &config)
{
    resultado = Resultado();
    const QString direccion = ConBase(Direccion(hacienda, entornoPruebas), config.baseUrl);
    if (direccion.isEmpty())
        return;
    HttpsPost::Peticion p;
    p.url = direccion;
    p.cuerpo = xml;
    p.tipoContenido = "application/xml";
    p.cabeceras = {"Accept-Charset: UTF-8", "charset: UTF-8"};
    p.ficheroCA = config.ficheroCA;
    p.conexionMs = config.conexionMs;
    p.sinDatosMs = config.sinDatosMs;
    p.maxRespuesta = kMaxRespuesta;
    CredencialPem(config.certificado, config.clave, p.certificadoPem, p.clavePem);
    HttpsPost::Respuesta r;
    try {
        r = HttpsPost::post(p);
    } catch (const NetError &e) {
        throw ETicketBAI(Texto("RSE_TBAI_ENVIO", "No se pudo enviar el registro TicketBAI: %s", {e.message()}));
    }
    resultado = LeerRespuesta(r.estado, r.cuerpo);
}

bool TEnvioTBAI::EnviarRegistro(Connection &conexion, int codigo, bool esTicket)
{
    return EnviarRegistro(conexion, codigo, esTicket, ConfigActual());
}

bool TEnvioTBAI::EnviarRegistro(Connection &c, int codigo, bool esTicket, const Config &config)
{
    const QString tabla = esTicket ? QStringLiteral("TTICKET") : QStringLiteral("TFACTURA");
    int hacienda = 0;
    bool pruebas = false;
    QByteArray xml;
    QString estado;
    {
        Transaction tx(c);
        TransactionGuard guard(tx);
        Statement st(c, &tx);
        st.prepare(QStringLiteral("SELECT HACIENDATBAI, ENTORNOPRUEBASTBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"));
        st.execute();
        Row r;
        if (st.fetch(r)) {
            hacienda = r.at(0).toInt();
            pruebas = r.at(1).toInt() == 1;
        }
        st.close();
        Statement fila(c, &tx);
        fila.prepare(QStringLiteral("SELECT XMLTBAI, IDRESPUESTATBAI FROM %1 WHERE CODIGO = ?").arg(tabla));
        fila.setParam(0, codigo);
        fila.execute();
        Row f;
        if (fila.fetch(f)) {
            xml = Bytes(f.at(0));
            estado = f.at(1).toString().trimmed();
        }
        fila.close();
        guard.commit();
    }
    if (xml.isEmpty() || estado == QStringLiteral("00") || Direccion(hacienda, pruebas).isEmpty())
        return false;

    Resultado res;
    try {
        EnviarTBAI(xml, hacienda, pruebas, res, config);
    } catch (const ETicketBAI &e) {
        qWarning().noquote() << "TicketBAI:" << tabla << codigo << e.message();
        // The reason stays with the record; no state, so it is offered for resending.
        escribeRespuesta(c, tabla, codigo, e.message(), QVariant(), QVariant());
        TEstadoEnvioTBAI::instancia().Fallo(esTicket, codigo, e.message());
        throw;
    }
    // The answer's CSV, empty when it carries none (a refusal's reasons stay in the answer itself).
    QString codigoRespuesta = res.csv;
    codigoRespuesta.truncate(kMaxCodigoRespuesta);
    escribeRespuesta(c, tabla, codigo, res.respuesta, codigoRespuesta,
                     res.estado.left(4));
    if (res.estado == QStringLiteral("00"))
        TEstadoEnvioTBAI::instancia().Aceptado(esTicket, codigo);
    else
        TEstadoEnvioTBAI::instancia().Fallo(esTicket, codigo, Motivo(res));
    return true;
}
