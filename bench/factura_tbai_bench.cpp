// Accepting a 10-line customer invoice of a TicketBAI series as the invoice form's OK does it (the
// number with the series row locked, the receipts, the record read, built, signed and stored with
// the chain head moved, then the commit) against the bare minimum: signing a finished record of
// the same size and the four UPDATE statements (number, counter, record, head). Target: at most
// 2x the bare minimum.
//
//   build/bench/factura_tbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/XadesSigner.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kLineas = 10;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;
int g_siguiente = 0;

Connection &db() { return g_dm->connection(); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("ej.fdb"));
    bench::creaEjercicio(ruta);
    g_config = bench::configEn(*g_dir);
    g_config->HabilitarTBAI.setValor(true);
    g_config->CertificadoTBAI.setValor(bench::certificadoPrueba());
    g_config->PassCertTBAI.setValor(QStringLiteral("prueba"));
    g_config->NumeroSerieDispositivoTBAI.setValor(QStringLiteral("TPV-01"));
    TLocalConfig::SetGlobal(g_config.get());
    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);
    const QString carpeta = g_dir->filePath(QStringLiteral("tbai"));
    QDir().mkpath(carpeta);
    db().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                   "RUTATBAI = ?, HACIENDATBAI = 0"),
                    {carpeta});
    db().executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
    db().executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK, SUJETATBAI) VALUES ('F', 'FACTURAS', 0, 1)"));
    db().executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, C_FORMAPAGO) VALUES (5, 'TIENDA SUR', '12345678Z', 1)"));
    db().executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES ('CAM', 'CAMISETA', 1)"));
}

// A direct invoice of ten lines in its hidden note, stored without a number.
int nuevaFactura()
{
    const int c = ++g_siguiente;
    db().executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAFACTURA) "
                                   "VALUES (?, 'F', 5, 1, 'EURO', ?)"),
                    {c, QDateTime(QDate::currentDate(), QTime(0, 0))});
    db().executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_FORMAPAGO, C_DIVISA) "
                                   "VALUES (?, 'F', 5, ?, 1, 'EURO')"),
                    {-c, c});
    for (int i = 1; i <= kLineas; ++i)
        db().executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, DESCRIPCION, CANTIDAD, PRECIO, C_IVA) "
                                       "VALUES (?, ?, 'CAM', 'CAMISETA', 1, 10, 1)"),
                        {c * 100 + i, -c});
    db().executeSql(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURA ?"), {c});
    return c;
}

void BM_AceptarFacturaTicketBAI(benchmark::State &state)
{
    TServicioFactura s(db());
    Transaction &tx = db().defaultTransaction();
    for (auto _ : state) {
        state.PauseTiming();
        const int c = nuevaFactura();
        state.ResumeTiming();
        tx.start();
        QString aviso;
        s.AceptarFactura(c, QVariant(), true, &aviso);
        tx.commit();
        TTicketBAI::EnviarPendientes(db());
        if (!aviso.isEmpty())
            state.SkipWithError(aviso.toStdString().c_str());
    }
    state.SetLabel("numero, recibos, registro firmado, cabeza, commit, fichero");
}

void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    TTicketBAI t;
    t.facturaActual.EmisorNIF = QStringLiteral("B12345674");
    t.facturaActual.EmisorRazonSocial = QStringLiteral("Denda Proba SL");
    t.facturaActual.serie = QStringLiteral("F");
    t.facturaActual.numerofactura = 1;
    t.facturaActual.FechaExpedicion = QDate(2026, 12, 1);
    t.facturaActual.HoraExpedicion = QStringLiteral("10:15:00");
    t.facturaActual.FacturaSimplificada = QStringLiteral("N");
    t.facturaActual.DescripcionFactura = QStringLiteral("FACTURA");
    t.facturaActual.ImporteTotal = 121;
    for (int i = 0; i < kLineas; ++i)
        t.lineas.append({QStringLiteral("CAMISETA"), 1, 10, 0, 12.1});
    t.grupos = {{QString(), 21, 100, 21, false, 0, 0}};
    bench::identificaSoftware(t);
    const QByteArray xml = t.GenerarXML();
    auto cred = Pkcs12Credential::cached(bench::certificadoPrueba(), QStringLiteral("prueba"));
    XadesSigner::Params p = bench::firmaTicketBAI();
    p.signingTime = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        state.PauseTiming();
        const int c = nuevaFactura();
        state.ResumeTiming();
        TransactionGuard g(db().defaultTransaction());
        db().executeSql(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA + 1 WHERE CODIGO = 'F'"));
        db().executeSql(QStringLiteral("UPDATE TFACTURA SET NUMEROFACTURA = ? WHERE CODIGO = ?"), {c, c});
        const auto r = XadesSigner::sign(xml, *cred, p);
        db().executeSql(QStringLiteral("UPDATE TFACTURA SET IDTBAI = ?, FECHATBAI = ?, SIGNATURETBAI = ?, QRTBAI = ?, XMLTBAI = ? "
                                       "WHERE CODIGO = ?"),
                        {QStringLiteral("TBAI-B12345674-011226-xxxxxxxxxxxxx-000"), QDateTime::currentDateTime(), r.signatureValue,
                         QStringLiteral("https://x"), r.signedXml, c});
        db().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = ?, ULTIMANUMEROTBAI = ?, "
                                       "ULTIMAFECHATBAI = ?, ULTIMASIGNATURETBAI = ? WHERE CODIGO = 1"),
                        {QStringLiteral("F"), c, QDateTime::currentDateTime(), r.signatureValue});
        g.commit();
    }
    state.SetLabel("firma del documento terminado + 4 UPDATE");
}

BENCHMARK(BM_AceptarFacturaTicketBAI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirmaYUpdatesEnBruto)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        bench::sueltaModulo(g_dmdb, g_dm);
        TLocalConfig::SetGlobal(nullptr);
    });
}
