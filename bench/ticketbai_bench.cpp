// One ticket's TicketBAI record (read, build, sign, store, move the head, write the file) against
// the same work done bare (bench/RegistroEnBruto.h): each ticket's lines read through the raw
// client API, the chain head read with its lock, that ticket's own record built (its number,
// date, amounts, the record it chains to) and signed, the row and the head updated by raw
// statements, the commit, and the record's file written, synced and renamed.
//
// The signing alone, as the step holding the chain head does it (parts prepared before the head is
// taken), against the same step done with bare libxml2 and OpenSSL, and against one call signing
// every reference through xmlsec's transforms.
//
//   build/bench/ticketbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "platform/sign/LiberaXml.h"
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/XadesSigner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

struct Base {
    QTemporaryDir dir;
    Connection db;
    QString carpeta;
    int siguiente = 0;

    Base()
    {
        const QString ruta = dir.filePath(QStringLiteral("ej.fdb"));
        bench::creaEjercicio(ruta);
        db.setDatabase(ruta);
        db.connect();
        carpeta = dir.filePath(QStringLiteral("tbai"));
        QDir().mkpath(carpeta);
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                     "RUTATBAI = ?, HACIENDATBAI = 0"),
                      {carpeta});
        db.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('CAM', 'CAMISETA', 1, 'E1')"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('LIB', 'LIBRO', 2, 'E1')"));
    }

    // A charged ticket of three lines, not emitted yet.
    int nuevoTicket()
    {
        const int c = ++siguiente;
        db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA) "
                                     "VALUES (?, ?, 'A', ?, 47.4, 0)"),
                      {c, c, QDateTime(QDate(2022, 2, 25), QTime(10, 15))});
        const char *arts[] = {"CAM", "CAM", "LIB"};
        const double subtotales[] = {12.1, 24.2, 11.1};
        for (int i = 0; i < 3; ++i)
            db.executeSql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, CANTIDAD, "
                                         "PRECIO, SUBTOTAL) VALUES (?, ?, ?, 'Prenda', 1, ?, ?)"),
                          {c * 10 + i, c, QString::fromLatin1(arts[i]), subtotales[i], subtotales[i]});
        return c;
    }
};

Base &base()
{
    static Base b;
    return b;
}

TTicketBAI::Entorno entorno()
{
    TTicketBAI::Entorno e;
    e.conexion = &base().db;
    e.ajustes.HabilitarTBAI = true;
    e.ajustes.CertificadoTBAI = bench::certificadoPrueba();
    e.ajustes.PassCertTBAI = QStringLiteral("prueba");
    e.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("TPV-01");
    e.ajustes.LicenciaTBAI = TTicketBAIConstantes::LicenciaDefecto();
    e.ajustes.NIFDesarrolladorTBAI = TTicketBAIConstantes::NIFDesarrolladorDefecto();
    e.ajustes.Version = QStringLiteral("V4.0.0.0");
    return e;
}

void BM_RegistroCompleto(benchmark::State &state)
{
    const TTicketBAI::Entorno e = entorno();
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        state.ResumeTiming();
        if (TTicketBAI::createFromTicket(e, c, false).isEmpty())
            state.SkipWithError("sin registro");
    }
    state.SetLabel("leer, construir, firmar, guardar, cabeza, fichero");
}
BENCHMARK(BM_RegistroCompleto)->Unit(benchmark::kMillisecond);

// A till's two steps apart, in the caller's transaction as a sale runs them: what it prepares before
// taking any shared row (PrepararTicket), and what it does while holding the chain head
// (EmitirTicket: the head read with its lock, number and chain put in, signed, row and head stored).
// The commit and the file are left out of both.
void pasoDeCaja(benchmark::State &state, bool emitir)
{
    const TTicketBAI::Entorno e = entorno();
    Transaction &tx = base().db.defaultTransaction();
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        tx.start();
        if (!emitir)
            state.ResumeTiming();
        auto borrador = TTicketBAI::PrepararTicket(e, c, false);
        if (emitir)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (!borrador || TTicketBAI::EmitirTicket(*borrador, c).isEmpty())
            state.SkipWithError("sin registro");
        if (emitir)
            state.PauseTiming();
        tx.commit();
        TFicherosTBAI::EnviarPendientes(base().db);
        state.ResumeTiming();
    }
}

void BM_PrepararTicket(benchmark::State &state)
{
    pasoDeCaja(state, false);
    state.SetLabel("leer ticket y lineas, comprobar, preparar firma y documento");
}
BENCHMARK(BM_PrepararTicket)->Unit(benchmark::kMicrosecond);

void BM_EmitirTicket(benchmark::State &state)
{
    pasoDeCaja(state, true);
    state.SetLabel("cabeza con bloqueo, documento, firma, guardar fila y cabeza");
}
BENCHMARK(BM_EmitirTicket)->Unit(benchmark::kMicrosecond);

// The floor: the same ticket's record through the raw client API and the bare signer (its lines
// read, its own record built and signed, row and head updated, commit, file).
void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    Connection &db = base().db;
    crudo::Transaccion prepara(db);
    bench::RegistroEnBruto registro(prepara, bench::RegistroEnBruto::Documento::Ticket, base().carpeta);
    prepara.commit();
    const QDateTime momento(QDate(2022, 2, 25), QTime(10, 15));
    const QString serie = TTicketBAI::SerieTicket(momento.date(), QStringLiteral("A"));
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        state.ResumeTiming();
        crudo::Transaccion tx(db);
        registro.en(tx);
        registro.emite(c, serie, c, momento);
        tx.commit();
        registro.escribeFichero();
    }
    state.SetLabel("lineas, registro propio firmado, 2 UPDATE, commit, fichero (API cruda)");
}
BENCHMARK(BM_FirmaYUpdatesEnBruto)->Unit(benchmark::kMillisecond);

// ---- the signing alone ----------------------------------------------------------------------------

// A three-line ticket's record chained to the one before, unsigned.
QByteArray registroDeMuestra()
{
    TTicketBAI t;
    bench::identificaSoftware(t);
    TTipoFactura &f = t.facturaActual;
    f.esTicket = true;
    f.FacturaSimplificada = QStringLiteral("S");
    f.EmisorNIF = QStringLiteral("B12345674");
    f.EmisorRazonSocial = QStringLiteral("Denda Proba SL");
    f.serie = QStringLiteral("TK-2022-A");
    f.numerofactura = 1541;
    f.FechaExpedicion = QDate(2022, 2, 25);
    f.HoraExpedicion = QStringLiteral("10:15:00");
    f.DescripcionFactura = QStringLiteral("TICKET DE CAJA");
    f.RegimenIVA = QStringLiteral("01");
    f.SujetaIVA = true;
    f.ImporteTotal = 47.4;
    t.lineas = {{QStringLiteral("Camiseta"), 1, 10, 0, 12.1}, {QStringLiteral("Camiseta"), 2, 10, 0, 24.2},
                {QStringLiteral("Libro"), 1, 10.67, 0, 11.1}};
    t.grupos = {{QString(), 21, 30, 6.3, false, 0, 0}, {QString(), 4, 10.67, 0.43, false, 0, 0}};
    t.hayAnterior = true;
    t.facturaAnterior.serie = f.serie;
    t.facturaAnterior.numerofactura = 1540;
    t.facturaAnterior.FechaExpedicion = f.FechaExpedicion;
    t.facturaAnterior.FirmaTBAI = QString(344, QLatin1Char('Q'));
    return t.GenerarXML();
}

XadesSigner::Params parametrosDeMuestra()
{
    XadesSigner::Params p = bench::firmaTicketBAI();
    p.signingTime = QDateTime(QDate(2022, 2, 25), QTime(10, 15), Qt::UTC);
    return p;
}

// What the step holding the head signs: the document's digest and the signature value over parts
// prepared before (one preparation serves every iteration: it is never changed by signing).
void BM_FirmaConLaCabeza(benchmark::State &state)
{
    const QByteArray xml = registroDeMuestra();
    const auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    const auto preparada = XadesSigner::prepare(xml, *cred, parametrosDeMuestra());
    for (auto _ : state)
        benchmark::DoNotOptimize(XadesSigner::sign(xml, *preparada));
    state.SetLabel("parse, C14N, SHA-512, RSA-SHA256, firma anexada, serializar");
}
BENCHMARK(BM_FirmaConLaCabeza)->Unit(benchmark::kMicrosecond);

// The floor of the step above with bare libxml2 and OpenSSL: the signature element and the
// canonical SignedInfo around the document's digest are taken once from a signature xmlsec made;
// each iteration parses the record, canonicalizes it, digests it, signs SignedInfo, appends the
// signature with both values and serializes.
void BM_FirmaConLaCabezaEnBruto(benchmark::State &state)
{
    const QByteArray xml = registroDeMuestra();
    const auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    const QByteArray modelo = XadesSigner::signWithTransforms(xml, *cred, parametrosDeMuestra()).signedXml;
    xmlDoc *firmado = xmlReadMemory(modelo.constData(), int(modelo.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlNode *firma = xmlGetLastChild(xmlDocGetRootElement(firmado));
    while (firma && firma->type != XML_ELEMENT_NODE)
        firma = firma->prev;
    const auto hijo = [](xmlNode *n, const char *nombre) {
        for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>(nombre)))
                return c;
        return static_cast<xmlNode *>(nullptr);
    };
    xmlNode *info = hijo(firma, "SignedInfo");
    xmlNode *resumen = hijo(hijo(info, "Reference"), "DigestValue");
    xmlChar *valor = resumen ? xmlNodeGetContent(resumen) : nullptr;
    const QByteArray resumenModelo(valor ? reinterpret_cast<const char *>(valor) : "");
    liberaXml(valor);
    // SignedInfo's canonical form through libxml2's own subtree canonicalization.
    xmlOutputBufferPtr salida = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(firmado,
                   [](void *top, xmlNodePtr n, xmlNodePtr padre) {
                       const xmlNode *x = n->type == XML_NAMESPACE_DECL || n->type == XML_ATTRIBUTE_NODE ? padre : n;
                       for (; x; x = x->parent)
                           if (x == top)
                               return 1;
                       return 0;
                   },
                   info, XML_C14N_1_0, nullptr, 0, salida);
    const QByteArray infoCanonica(reinterpret_cast<const char *>(xmlOutputBufferGetContent(salida)), int(xmlOutputBufferGetSize(salida)));
    xmlOutputBufferClose(salida);
    const qsizetype donde = infoCanonica.indexOf(resumenModelo);
    if (!firma || !info || resumenModelo.isEmpty() || donde < 0) {
        state.SkipWithError("sin firma modelo");
        return;
    }
    const QByteArray cabeza = infoCanonica.left(donde), cola = infoCanonica.mid(donde + resumenModelo.size());
    EVP_PKEY *clave = cred->key();
    const auto firmaEnBruto = [&] {
        xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlChar *canonico = nullptr;
        const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &canonico);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int largo = 0;
        EVP_Digest(canonico, size_t(n), md, &largo, EVP_sha512(), nullptr);
        liberaXml(canonico);
        const QByteArray resumenDoc = QByteArray(reinterpret_cast<const char *>(md), int(largo)).toBase64();
        const QByteArray firmar = cabeza + resumenDoc + cola;
        QByteArray sig(EVP_PKEY_get_size(clave), Qt::Uninitialized);
        size_t sl = size_t(sig.size());
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, clave);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &sl, reinterpret_cast<const unsigned char *>(firmar.constData()),
                       size_t(firmar.size()));
        EVP_MD_CTX_free(ctx);
        const QByteArray valorFirma = sig.left(qsizetype(sl)).toBase64();
        xmlNode *copia = xmlDocCopyNode(firma, doc, 1);
        xmlAddChild(xmlDocGetRootElement(doc), copia);
        xmlNodeSetContent(hijo(hijo(hijo(copia, "SignedInfo"), "Reference"), "DigestValue"),
                          reinterpret_cast<const xmlChar *>(resumenDoc.constData()));
        xmlNodeSetContent(hijo(copia, "SignatureValue"), reinterpret_cast<const xmlChar *>(valorFirma.constData()));
        xmlChar *buf = nullptr;
        int tam = 0;
        xmlDocDumpMemoryEnc(doc, &buf, &tam, "UTF-8");
        QByteArray bytes(reinterpret_cast<const char *>(buf), tam);
        liberaXml(buf);
        xmlFreeDoc(doc);
        return bytes;
    };
    // The same work: the same bytes as the program's.
    if (firmaEnBruto() != modelo)
        state.SkipWithError("el suelo no da los bytes del programa");
    for (auto _ : state)
        benchmark::DoNotOptimize(firmaEnBruto());
    xmlFreeDoc(firmado);
    state.SetLabel("lo mismo con libxml2 y OpenSSL a pelo");
}
BENCHMARK(BM_FirmaConLaCabezaEnBruto)->Unit(benchmark::kMicrosecond);

// How the step holding the head signed before: one call, every reference through xmlsec's
// transforms (the document's through the enveloped transform, C14N and the XPath filter).
void BM_FirmaPorTransformaciones(benchmark::State &state)
{
    const QByteArray xml = registroDeMuestra();
    const auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    const XadesSigner::Params p = parametrosDeMuestra();
    for (auto _ : state)
        benchmark::DoNotOptimize(XadesSigner::signWithTransforms(xml, *cred, p));
    state.SetLabel("plantilla, KeyInfo, propiedades, filtro XPath, RSA-SHA256, serializar");
}
BENCHMARK(BM_FirmaPorTransformaciones)->Unit(benchmark::kMicrosecond);

// The preparation done before the head is taken.
void BM_PrepararFirma(benchmark::State &state)
{
    const QByteArray xml = registroDeMuestra();
    const auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    const XadesSigner::Params p = parametrosDeMuestra();
    for (auto _ : state)
        benchmark::DoNotOptimize(XadesSigner::prepare(xml, *cred, p));
    state.SetLabel("propiedades firmadas y su resumen, KeyInfo, SignedInfo canonico");
}
BENCHMARK(BM_PrepararFirma)->Unit(benchmark::kMicrosecond);

// The record's document, built while the head is held (its number and chain are in it).
void BM_DocumentoConLaCabeza(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(registroDeMuestra());
    state.SetLabel("documento de tres lineas encadenado (QDom)");
}
BENCHMARK(BM_DocumentoConLaCabeza)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
