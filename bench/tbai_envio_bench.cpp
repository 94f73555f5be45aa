// Submissions against the local reception service (tests/servers/tbai_server.py, which answers
// every request with the service's own "received" answer and stops with the program):
//  - resending 200 stored records (read the row, post with the client certificate, read the answer,
//    store it) against raw libcurl posts of the same bodies with the same certificate;
//  - building and compressing a 1,000-record LROE batch (query, document, gzip, files) against
//    the same records read through the raw client API, the same XML written with raw libxml2 and
//    compressed with raw zlib.
//
//   build/bench/tbai_envio_bench          (QV_SOURCE_DIR: source tree, for the server and certificate)
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TLoteBatuz.h"
#include "support/TbaiServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/xmlwriter.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const int kReenvios = bench::filas(200);
const int kLote = bench::filas(1000);

struct Entorno {
    QTemporaryDir dir;
    Connection db;
    QString carpeta;
    qvtest::TbaiServer servidor;
    QString base;
    TEnvioTBAI::Config config;
    QList<QByteArray> cuerpos;

    Entorno()
    {
        const QString ruta = dir.filePath(QStringLiteral("ej.fdb"));
        bench::creaEjercicio(ruta);
        db.setDatabase(ruta);
        db.connect();
        carpeta = dir.filePath(QStringLiteral("tbai"));
        QDir().mkpath(carpeta);
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                     "RUTATBAI = ?, HACIENDATBAI = 0, ENTORNOPRUEBASTBAI = 1, TIPOEMPRESA = 1"),
                      {carpeta});
        db.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        // Stored records of a realistic size (a signed ticket is some 6 KB).
        QByteArray relleno(6000, 'x');
        db.defaultTransaction().start();
        for (int i = 1; i <= kLote; ++i) {
            const QByteArray xml = "<T:TicketBai xmlns:T=\"urn:ticketbai:emision\"><n>" + QByteArray::number(i) + "</n><d>" + relleno + "</d></T:TicketBai>";
            if (i <= kReenvios)
                cuerpos << xml;
            db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA, "
                                         "IDTBAI, XMLTBAI, ENCODEBASE64) VALUES (?, ?, 'A', ?, 1, 0, ?, ?, ?)"),
                          {i, i, QDateTime(QDate(2022, 4, 1 + i % 28), QTime(10, 0)), QStringLiteral("TBAI-%1").arg(i), xml,
                           QString::fromLatin1(xml.toBase64())});
        }
        db.defaultTransaction().commit();

        if (!servidor.start(dir.filePath(QStringLiteral("srv"))))
            throw std::runtime_error(servidor.error().toStdString());
        base = servidor.baseUrl();
        if (!servidor.answer({{QStringLiteral("always"), true}, {QStringLiteral("status"), 200},
                              {QStringLiteral("body"), qvtest::TbaiServer::respuestaTBAI(QStringLiteral("00"), QStringLiteral("C"))}}))
            throw std::runtime_error("el servidor no acepta la respuesta");
        config.certificado = bench::certificadoPrueba();
        config.clave = QStringLiteral("prueba");
        config.baseUrl = base;
        config.ficheroCA = servidor.caFile();
    }
};

// Built at the first benchmark, let go in main: the engine and the server must still be there.
std::unique_ptr<Entorno> g_entorno;

Entorno &entorno()
{
    if (!g_entorno)
        g_entorno = std::make_unique<Entorno>();
    return *g_entorno;
}

size_t descarta(char *, size_t t, size_t n, void *) { return t * n; }

void BM_Reenviar200(benchmark::State &state)
{
    Entorno &e = entorno();
    for (auto _ : state) {
        state.PauseTiming();
        e.db.executeSql(QStringLiteral("UPDATE TTICKET SET IDRESPUESTATBAI = NULL, RESPUESTATBAI = NULL WHERE CODIGO <= ?"), {kReenvios});
        state.ResumeTiming();
        for (int i = 1; i <= kReenvios; ++i)
            if (!TEnvioTBAI::EnviarRegistro(e.db, i, true, e.config))
                state.SkipWithError("no enviado");
    }
    state.SetLabel("leer fila, POST con certificado, leer respuesta, guardar");
}
BENCHMARK(BM_Reenviar200)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));

void BM_CurlEnBruto200(benchmark::State &state)
{
    Entorno &e = entorno();
    QByteArray cert, clave;
    TEnvioTBAI::CredencialPem(e.config.certificado, e.config.clave, cert, clave);
    const QByteArray url = (e.base + QStringLiteral("/WAS/HACI/HTBRecepcionFacturasWEB/rest/recepcionFacturas/alta")).toUtf8();
    const QByteArray ca = e.config.ficheroCA.toLocal8Bit();
    for (auto _ : state) {
        for (const QByteArray &cuerpo : e.cuerpos) {
            CURL *c = curl_easy_init();
            curl_blob bc{cert.data(), size_t(cert.size()), CURL_BLOB_NOCOPY};
            curl_blob bk{clave.data(), size_t(clave.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(c, CURLOPT_URL, url.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(cuerpo.size()));
            curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
            curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
            curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &bc);
            curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
            curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &bk);
            curl_slist *h = curl_slist_append(nullptr, "Content-Type: application/xml");
            h = curl_slist_append(h, "Expect:");
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, descarta);
            if (curl_easy_perform(c) != CURLE_OK)
                state.SkipWithError("curl");
            curl_slist_free_all(h);
            curl_easy_cleanup(c);
        }
    }
    state.SetLabel("curl_easy_perform de los mismos cuerpos");
}
BENCHMARK(BM_CurlEnBruto200)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(3));

void BM_LoteLROE1000(benchmark::State &state)
{
    Entorno &e = entorno();
    e.db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 1"));
    e.db.executeSql(QStringLiteral("UPDATE TTICKET SET IDRESPUESTATBAI = NULL, RESPUESTATBAI = NULL"));
    TLoteBatuz::Entorno le;
    le.conexion = &e.db;
    le.config = e.config;
    for (auto _ : state) {
        TLoteBatuz lote(le);
        QString fichero, archivo;
        lote.GenerarLROE(fichero, QDate(2022, 4, 30), QDate(2022, 4, 1));
        TLoteBatuz::ComprimirGZ(fichero, archivo);
        if (lote.registros.size() != kLote)
            state.SkipWithError("registros");
    }
    state.SetLabel("consulta, documento, fichero, gzip");
}
BENCHMARK(BM_LoteLROE1000)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_LibxmlZlibEnBruto1000(benchmark::State &state)
{
    Entorno &e = entorno();
    const QByteArray destino = e.dir.filePath(QStringLiteral("bruto.xml.gz")).toLocal8Bit();
    for (auto _ : state) {
        // The same rows read with one bare statement through the raw client API.
        QList<QByteArray> b64;
        {
            crudo::Transaccion tx(e.db);
            crudo::Sentencia st(tx, "SELECT ENCODEBASE64 FROM TTICKET WHERE FECHAHORA >= ? AND FECHAHORA < ? ORDER BY FECHAHORA, CODIGO");
            st.momento(0, QDateTime(QDate(2022, 4, 1), QTime(0, 0)));
            st.momento(1, QDateTime(QDate(2022, 5, 1), QTime(0, 0)));
            st.abre();
            while (st.siguiente()) {
                const std::string v = st.blobLeido(0);
                b64 << QByteArray(v.data(), qsizetype(v.size()));
            }
            st.cierra();
            tx.commit();
        }
        if (b64.size() != kLote || std::any_of(b64.cbegin(), b64.cend(), [](const QByteArray &x) { return x.isEmpty(); })) {
            state.SkipWithError("the raw read did not give every record");
            break;
        }
        xmlBufferPtr buf = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", "no");
        xmlTextWriterStartElementNS(w, BAD_CAST "lrpjfecsgap", BAD_CAST "LROEPJ240FacturasEmitidasConSGAltaPeticion",
                                    BAD_CAST "https://www.batuz.eus/fitxategiak/batuz/LROE/esquemas/x.xsd");
        xmlTextWriterStartElement(w, BAD_CAST "Cabecera");
        xmlTextWriterWriteElement(w, BAD_CAST "Modelo", BAD_CAST "240");
        xmlTextWriterWriteElement(w, BAD_CAST "Ejercicio", BAD_CAST "2022");
        xmlTextWriterEndElement(w);
        xmlTextWriterStartElement(w, BAD_CAST "FacturasEmitidas");
        for (const QByteArray &t : b64) {
            xmlTextWriterStartElement(w, BAD_CAST "FacturaEmitida");
            xmlTextWriterWriteElement(w, BAD_CAST "TicketBai", BAD_CAST t.constData());
            xmlTextWriterEndElement(w);
        }
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w);
        gzFile gz = gzopen(destino.constData(), "wb");
        gzwrite(gz, xmlBufferContent(buf), unsigned(xmlBufferLength(buf)));
        gzclose(gz);
        xmlBufferFree(buf);
    }
    state.SetLabel("SELECT, xmlTextWriter, gzwrite");
}
BENCHMARK(BM_LibxmlZlibEnBruto1000)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_entorno.reset();
    return 0;
}
