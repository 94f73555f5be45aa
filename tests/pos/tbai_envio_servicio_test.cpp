// Single records posted to the Gipuzkoa and Araba services: the answers the services give, the
// failures on the way, and a queue that never sends a received record twice.
#include "pos/RegistroTBAI.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TLoteBatuz.h"
#include "tbai_envio_fixture.h"

#include "support/FreePort.h"
#include "support/LecturaAislada.h"

#include <QJsonObject>

namespace {

struct CasoRespuesta {
    const char *nombre;
    int status;
    QString body;
    const char *estado;       // stored IDRESPUESTATBAI; nullptr = NULL (failure, offered again)
    const char *codigo;       // stored CODIGORESPUESTATBAI; nullptr = NULL
    bool error;               // EnviarRegistro raises
    const char *motivo = "";  // part of the stored reason of a failure
};

void PrintTo(const CasoRespuesta &c, std::ostream *os)
{
    *os << c.nombre;
}

using qvtest::TbaiServer;

// An answer of the services' shape around the given children of Salida.
QString salida(const QString &hijos, const QString &raiz = QStringLiteral("<r:TicketBaiResponse xmlns:r=\"urn:ticketbai:emision\">"),
               const QString &fin = QStringLiteral("</r:TicketBaiResponse>"))
{
    return raiz + QStringLiteral("<Salida>") + hijos + QStringLiteral("</Salida>") + fin;
}

const CasoRespuesta kRespuestas[] = {
    {"aceptado", 200, TbaiServer::respuestaTBAI("00", "ABC123"), "00", "ABC123", false},
    // The code column holds the answer's CSV, empty when there is none; the reasons stay in the answer.
    {"rechazado", 200, TbaiServer::respuestaTBAI("01", "", {"002"}), "01", "", false},
    {"ya_registrado", 200, TbaiServer::respuestaTBAI("01", "", {"005"}), "00", "", false},
    // Order and prefixes do not matter; the place and the namespace do.
    {"csv_antes_y_otro_prefijo", 200, salida(QStringLiteral("<CSV>ZZ9</CSV><Estado>00</Estado>")), "00", "ZZ9", false},
    // Anything but an answer of the authority's schema leaves the record pending, saying why.
    {"sin_estado", 200, salida(QStringLiteral("<CSV>Q1</CSV>")), nullptr, nullptr, true, "falta el elemento Estado"},
    {"sin_espacio_de_nombres", 200,
     salida(QStringLiteral("<Estado>00</Estado><CSV>X</CSV>"), QStringLiteral("<TicketBaiResponse>"), QStringLiteral("</TicketBaiResponse>")),
     nullptr, nullptr, true, "no lleva el espacio de nombres urn:ticketbai:emision"},
    {"otro_espacio_de_nombres", 200,
     salida(QStringLiteral("<Estado>00</Estado>"), QStringLiteral("<r:TicketBaiResponse xmlns:r=\"urn:x\">"),
            QStringLiteral("</r:TicketBaiResponse>")),
     nullptr, nullptr, true, "es del espacio de nombres urn:x"},
    {"espacio_de_anulacion", 200,
     salida(QStringLiteral("<Estado>00</Estado>"), QStringLiteral("<r:TicketBaiResponse xmlns:r=\"urn:ticketbai:anulacion\">"),
            QStringLiteral("</r:TicketBaiResponse>")),
     nullptr, nullptr, true, "urn:ticketbai:anulacion"},
    {"hijos_cualificados", 200,
     salida(QStringLiteral("<Estado>00</Estado>"), QStringLiteral("<TicketBaiResponse xmlns=\"urn:ticketbai:emision\">"),
            QStringLiteral("</TicketBaiResponse>")),
     nullptr, nullptr, true, "Salida no debe llevar espacio de nombres"},
    {"estado_desconocido", 200, salida(QStringLiteral("<Estado>02</Estado>")), nullptr, nullptr, true, "el estado 02 no es 00 ni 01"},
    {"estado_vacio", 200, salida(QStringLiteral("<Estado/>")), nullptr, nullptr, true, "no es 00 ni 01"},
    {"elemento_desconocido", 200, salida(QStringLiteral("<Estado>00</Estado><Aceptado>S</Aceptado>")), nullptr, nullptr, true,
     "Aceptado no está previsto dentro de Salida"},
    {"dos_salidas", 200,
     QStringLiteral("<r:TicketBaiResponse xmlns:r=\"urn:ticketbai:emision\"><Salida><Estado>01</Estado></Salida>"
                    "<Salida><Estado>00</Estado></Salida></r:TicketBaiResponse>"),
     nullptr, nullptr, true, "Salida está repetido"},
    // An "Estado" holding "00" anywhere but at its place is no receipt: the record stays pending.
    {"raiz_error", 200, QStringLiteral("<Error><Estado>00</Estado><Descripcion>Servicio caido</Descripcion></Error>"),
     nullptr, nullptr, true, "el elemento raíz es Error"},
    {"estado_en_la_descripcion", 200, salida(QStringLiteral("<Estado>01</Estado><Descripcion><Estado>00</Estado></Descripcion>")),
     nullptr, nullptr, true, "Descripcion contiene otros elementos"},
    {"estado_fuera_de_salida", 200,
     QStringLiteral("<r:TicketBaiResponse xmlns:r=\"urn:ticketbai:emision\"><Estado>00</Estado><Salida><Estado>01</Estado>"
                    "</Salida></r:TicketBaiResponse>"),
     nullptr, nullptr, true, "Estado no está previsto dentro de TicketBaiResponse"},
    {"estado_de_otro_espacio", 200, salida(QStringLiteral("<e:Estado xmlns:e=\"urn:otro\">00</e:Estado>")), nullptr, nullptr,
     true, "Estado no debe llevar espacio de nombres"},
    {"dos_estados", 200, salida(QStringLiteral("<Estado>01</Estado><Estado>00</Estado>")), nullptr, nullptr, true,
     "Estado está repetido"},
    {"estado_con_elementos", 200, salida(QStringLiteral("<Estado><b>00</b></Estado>")), nullptr, nullptr, true,
     "Estado contiene otros elementos"},
    {"texto_suelto", 200, salida(QStringLiteral("00<Estado>00</Estado>")), nullptr, nullptr, true, "texto suelto dentro de Salida"},
    {"http_500", 500, TbaiServer::respuestaTBAI("00", "NO"), nullptr, nullptr, true, "HTTP 500"},
    {"pagina_html", 200, QStringLiteral("<html><body>Mantenimiento</body></html>"), nullptr, nullptr, true, "raíz es html"},
    {"no_xml", 200, QStringLiteral("Servicio no disponible"), nullptr, nullptr, true, "no es un XML bien formado"},
    {"vacia", 200, QString(), nullptr, nullptr, true, "está vacía"},
    {"truncada", 200, TbaiServer::respuestaTBAI("00", "ABC").left(120), nullptr, nullptr, true, "no es un XML bien formado"},
    {"con_dtd", 200, QStringLiteral("<!DOCTYPE r [<!ENTITY e \"00\">]><r><Estado>&e;</Estado></r>"), nullptr, nullptr, true,
     "DTD"},
    // Far larger than any answer of the service: given up while it arrives, never read whole.
    {"enorme", 200, TbaiServer::respuestaTBAI("00", QString(2 * 1024 * 1024, u'C')), nullptr, nullptr, true, ""},
};

class TbaiRespuesta : public TbaiEnvioTest, public ::testing::WithParamInterface<CasoRespuesta>
{
};

TEST_P(TbaiRespuesta, SeGuardaEnUnaSolaEscrituraYElRegistroNoCambia)
{
    const CasoRespuesta &c = GetParam();
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)));
    const QByteArray xml = TEnvioTBAI::Bytes(columna("XMLTBAI", 1));
    ASSERT_TRUE(servidor.answer(c.status, c.body));
    if (c.error)
        EXPECT_THROW(TEnvioTBAI::EnviarRegistro(db, 1, true), ETicketBAI);
    else
        EXPECT_TRUE(TEnvioTBAI::EnviarRegistro(db, 1, true));

    // The stored record went byte for byte, as XML, to the test reception path.
    ASSERT_EQ(servidor.requests(), 1);
    EXPECT_EQ(servidor.body(1), xml);
    const QJsonObject info = servidor.info(1);
    EXPECT_EQ(info.value("path").toString(), QStringLiteral("/WAS/HACI/HTBRecepcionFacturasWEB/rest/recepcionFacturas/alta"));
    const QJsonObject cab = info.value("headers").toObject();
    EXPECT_EQ(cab.value("content-type").toString(), QStringLiteral("application/xml"));
    EXPECT_EQ(cab.value("charset").toString(), QStringLiteral("UTF-8"));

    EXPECT_EQ(TEnvioTBAI::Bytes(columna("XMLTBAI", 1)), xml);
    const QVariant estado = columna("IDRESPUESTATBAI", 1);
    const QVariant codigo = columna("CODIGORESPUESTATBAI", 1);
    const QString respuesta = columna("RESPUESTATBAI", 1).toString();
    if (c.estado)
        EXPECT_EQ(estado.toString(), QString::fromLatin1(c.estado));
    else
        EXPECT_TRUE(estado.isNull());
    if (c.codigo)
        EXPECT_EQ(codigo.toString(), QString::fromLatin1(c.codigo));
    else
        EXPECT_TRUE(codigo.isNull()) << codigo.toString().toStdString();
    // A failure leaves its reason with the record; an answer is kept whole.
    if (c.error) {
        EXPECT_FALSE(respuesta.isEmpty());
        EXPECT_TRUE(respuesta.contains(QString::fromUtf8(c.motivo))) << respuesta.toStdString();
        EXPECT_LT(respuesta.size(), 1000);
        // The counter says so: the record is pending and its reason is the latest error.
        QString linea = TEstadoEnvioTBAI::instancia().UltimoError();
        if (linea.endsWith(QChar(0x2026)))
            linea.chop(1);
        EXPECT_FALSE(linea.isEmpty());
        EXPECT_TRUE(respuesta.simplified().startsWith(linea)) << linea.toStdString();
        EXPECT_GE(TEstadoEnvioTBAI::instancia().SinAceptar(), 1);
    } else
        EXPECT_EQ(respuesta, c.body);
}

INSTANTIATE_TEST_SUITE_P(Casos, TbaiRespuesta, ::testing::ValuesIn(kRespuestas),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(TbaiEnvioTest, UnRegistroRecibidoNoSeEnviaOtraVezYUnaRespuestaPerdidaAcabaRecibida)
{
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)));
    // The service takes the record but its answer never arrives.
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", "PRIMERO"), 4));
    EXPECT_THROW(TEnvioTBAI::EnviarRegistro(db, 1, true), ETicketBAI);
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 1).isNull());
    // Resent: the service says it already holds it, so it counts as received.
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("01", "", {"005"})));
    EXPECT_TRUE(TEnvioTBAI::EnviarRegistro(db, 1, true));
    EXPECT_EQ(columna("IDRESPUESTATBAI", 1).toString(), QStringLiteral("00"));
    EXPECT_EQ(servidor.body(2), servidor.body(1));
    // Received: never posted again.
    EXPECT_FALSE(TEnvioTBAI::EnviarRegistro(db, 1, true));
    EXPECT_EQ(servidor.requests(), 2);
}

TEST_F(TbaiEnvioTest, ElEnvioTrasLaVentaRespondeDespuesDelCommitYSusFallosNoDeshacenLaVenta)
{
    RegistrarTBAI();
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)), false);
    ticket(2, QDateTime(QDate(2022, 2, 5), QTime(9, 5)), false);
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", "CSV-1")));
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 1, true).isEmpty());
    EXPECT_EQ(columna("IDRESPUESTATBAI", 1).toString(), QStringLiteral("00"));
    EXPECT_EQ(columna("CODIGORESPUESTATBAI", 1).toString(), QStringLiteral("CSV-1"));
    // The service fails: the record stays stored, without state, with the reason.
    ASSERT_TRUE(servidor.answer(500, QStringLiteral("caido")));
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 2, true).isEmpty());
    EXPECT_FALSE(columna("IDTBAI", 2).isNull());
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 2).isNull());
    EXPECT_TRUE(columna("RESPUESTATBAI", 2).toString().contains(QStringLiteral("500")));
}

TEST_F(TbaiEnvioTest, NadaSalePorLaRedSinDireccionOSinCertificado)
{
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)));
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 1"));
    EXPECT_FALSE(TEnvioTBAI::EnviarRegistro(db, 1, true));
    TEnvioTBAI::Resultado r;
    TEnvioTBAI::EnviarTBAI("<x/>", 1, true, r, config);
    EXPECT_TRUE(r.respuesta.isEmpty() && r.estado.isEmpty());

    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 2"));
    TEnvioTBAI::Config malo = config;
    malo.clave = QStringLiteral("otra");
    try {
        TEnvioTBAI::EnviarRegistro(db, 1, true, malo);
        ADD_FAILURE() << "sin error";
    } catch (const ETicketBAI &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Certificate invalid for signed. Check user and password"));
    }
    malo.certificado = path(QStringLiteral("no_existe.p12"));
    EXPECT_THROW(TEnvioTBAI::EnviarRegistro(db, 1, true, malo), ETicketBAI);
    EXPECT_EQ(servidor.requests(), 0);
    EXPECT_FALSE(columna("RESPUESTATBAI", 1).toString().isEmpty());
}

TEST_F(TbaiEnvioTest, SinCertificadoDeClienteElServidorCortaYEsUnError)
{
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)));
    // A server the client does not trust: TLS refused before any byte of the record.
    TEnvioTBAI::Config otro = config;
    otro.ficheroCA = qvtest::TbaiServer::clientCa();
    EXPECT_THROW(TEnvioTBAI::EnviarRegistro(db, 1, true, otro), ETicketBAI);
    EXPECT_EQ(servidor.requests(), 0);
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 1).isNull());
}

// A network that fails is told in the workstation's words, naming the server, never in the
// transfer library's English; the reason stays with the record.
TEST_F(TbaiEnvioTest, UnaRedQueFallaSeCuentaEnNuestrasPalabras)
{
    ticket(1, QDateTime(QDate(2022, 2, 5), QTime(9, 0)));
    const struct {
        QString base;
        QString espera;
    } casos[] = {
        {QStringLiteral("https://nohay.invalid"),
         QStringLiteral("No se pudo enviar el registro TicketBAI: No se encuentra el servidor nohay.invalid: revise la conexión a Internet")},
        {QStringLiteral("https://127.0.0.1:%1").arg(qvtest::freePort()),
         QStringLiteral("No se pudo enviar el registro TicketBAI: No se puede conectar con el servicio (127.0.0.1)")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.base.toStdString());
        TEnvioTBAI::Config otra = config;
        otra.baseUrl = c.base;
        try {
            TEnvioTBAI::EnviarRegistro(db, 1, true, otra);
            ADD_FAILURE() << "sin error";
        } catch (const ETicketBAI &e) {
            EXPECT_EQ(e.message(), c.espera);
        }
        EXPECT_EQ(columna("RESPUESTATBAI", 1).toString(), c.espera);
    }
}

// An answer far larger than any of the service's is refused unread: reading it costs nothing of
// its size.
TEST(TbaiRespuestaEnorme, SeRechazaSinLeerlaNombrandoElLimite)
{
    QByteArray cuerpo = TbaiServer::respuestaTBAI("00", "C").toUtf8();
    cuerpo.insert(cuerpo.indexOf("</Descripcion>"), QByteArray(100 << 20, 'x'));
    // The message dictionary is loaded on its first use: before the measure.
    EXPECT_THROW(TEnvioTBAI::LeerRespuesta(200, "<x/>"), ETicketBAI);
    const qint64 antes = qvtest::LecturaAislada::picoKb(true);
    try {
        TEnvioTBAI::LeerRespuesta(200, cuerpo);
        ADD_FAILURE() << "leída";
    } catch (const ETicketBAI &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La respuesta del servicio TicketBAI no es válida (ocupa más de 1024 KB); el "
                                              "registro queda pendiente de envío."));
    }
    if (antes > 0)
        EXPECT_LT(qvtest::LecturaAislada::picoKb(false) - antes, 4 * 1024) << "kB of peak memory";
    // At the bound itself an answer of the service's shape is read.
    QByteArray limite = TbaiServer::respuestaTBAI("00", "C").toUtf8();
    limite.insert(limite.indexOf("</Descripcion>"), QByteArray(TEnvioTBAI::kMaxRespuesta - limite.size(), 'x'));
    EXPECT_EQ(TEnvioTBAI::LeerRespuesta(200, limite).estado, QStringLiteral("00"));
}

TEST(TbaiDirecciones, CadaProvinciaYEntornoTieneSuDireccion)
{
    EXPECT_TRUE(TEnvioTBAI::Direccion(0, true).endsWith(QStringLiteral("/WAS/HACI/HTBRecepcionFacturasWEB/rest/recepcionFacturas/alta")));
    EXPECT_TRUE(TEnvioTBAI::Direccion(2, true).endsWith(QStringLiteral("/TicketBAI/v1/facturas/")));
    for (int h : {0, 2}) {
        EXPECT_TRUE(TEnvioTBAI::Direccion(h, false).startsWith(QStringLiteral("https://")));
        EXPECT_NE(TEnvioTBAI::Direccion(h, false), TEnvioTBAI::Direccion(h, true));
    }
    EXPECT_TRUE(TEnvioTBAI::Direccion(1, true).isEmpty());
    EXPECT_TRUE(TEnvioTBAI::Direccion(7, false).isEmpty());
    EXPECT_TRUE(TLoteBatuz::Direccion(true).endsWith(QStringLiteral("/N3B4000M/aurkezpena")));
    EXPECT_EQ(TEnvioTBAI::ConBase(QStringLiteral("https://a.example/x/y/"), QStringLiteral("https://127.0.0.1:5/")),
              QStringLiteral("https://127.0.0.1:5/x/y/"));
}

} // namespace
