// One ticket's TicketBAI record (read, build, sign, store, move the head, write the file) against
// the bare minimum: signing the same finished document and the two UPDATE statements.
//
//   build/bench/ticketbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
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

void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    TTicketBAI t;
    t.facturaActual.EmisorNIF = QStringLiteral("B12345674");
    t.facturaActual.EmisorRazonSocial = QStringLiteral("Denda Proba SL");
    t.facturaActual.serie = QStringLiteral("TK-2022-A");
    t.facturaActual.numerofactura = 1;
    t.facturaActual.FechaExpedicion = QDate(2022, 2, 25);
    t.facturaActual.HoraExpedicion = QStringLiteral("10:15:00");
    t.facturaActual.FacturaSimplificada = QStringLiteral("S");
    t.facturaActual.DescripcionFactura = QStringLiteral("TICKET DE CAJA");
    t.facturaActual.ImporteTotal = 47.4;
    t.lineas = {{QStringLiteral("Prenda"), 1, 10, 0, 12.1}, {QStringLiteral("Prenda"), 1, 20, 0, 24.2},
                {QStringLiteral("Prenda"), 1, 10.09, 0, 11.1}};
    t.grupos = {{QString(), 10, 10.09, 1.01, false, 0, 0}, {QString(), 21, 30, 6.3, false, 0, 0}};
    bench::identificaSoftware(t);
    const QByteArray xml = t.GenerarXML();
    auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    XadesSigner::Params p = bench::firmaTicketBAI();
    p.signingTime = QDateTime::currentDateTimeUtc();
    Connection &db = base().db;
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        state.ResumeTiming();
        const auto r = XadesSigner::sign(xml, *cred, p);
        TransactionGuard g(db.defaultTransaction());
        db.executeSql(QStringLiteral("UPDATE TTICKET SET IDTBAI = ?, FECHATBAI = ?, SIGNATURETBAI = ?, QRTBAI = ?, STORE_PL = ?, "
                                     "STORE_PH = ?, ANTERIORSERIETBAI = ?, ANTERIORNUMEROTBAI = ?, ANTERIORFECHATBAI = ?, "
                                     "ANTERIORSIGNATURETBAI = ?, XMLTBAI = ? WHERE CODIGO = ?"),
                      {QStringLiteral("TBAI-B12345674-250222-xxxxxxxxxxxxx-000"), QDateTime::currentDateTime(),
                       r.signatureValue, QStringLiteral("https://x"), 1, 0, QString(), 0, QDateTime::currentDateTime(),
                       QString(), r.signedXml, c});
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = ?, ULTIMANUMEROTBAI = ?, "
                                     "ULTIMAFECHATBAI = ?, ULTIMASIGNATURETBAI = ? WHERE CODIGO = 1"),
                      {QStringLiteral("TK-2022-A"), c, QDateTime::currentDateTime(), r.signatureValue});
        g.commit();
    }
    state.SetLabel("firma del documento terminado + 2 UPDATE");
}
BENCHMARK(BM_FirmaYUpdatesEnBruto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
