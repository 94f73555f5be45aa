// Accepting a 10-line customer invoice of a TicketBAI series as the invoice form's OK does it (the
// number with the series row locked, the receipts, the record read, built, signed and stored with
// the chain head moved, then the commit and the record's file) against the same work done through
// the raw client API and the bare signer: the series counter moved and read back, the invoice's
// number set, its payment read and its receipts created where the payment asks for them, then
// bench/RegistroEnBruto.h (its lines read, the head read with its lock, that invoice's own record
// built and signed, row and head updated), the commit and the file. Target: at most 2x the floor.
//
//   build/bench/factura_tbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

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

// The floor: the same invoice accepted through the raw client API and the bare signer.
void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    crudo::Transaccion prepara(db());
    crudo::Sentencia serie(prepara, "UPDATE TSERIE SET SNUMEROFACTURA = COALESCE(SNUMEROFACTURA, 0) + 1 WHERE CODIGO = 'F' "
                                    "RETURNING SNUMEROFACTURA");
    crudo::Sentencia numera(prepara, "UPDATE TFACTURA SET NUMEROFACTURA = ? WHERE CODIGO = ?");
    crudo::Sentencia cobro(prepara, "SELECT F.C_FORMAPAGO, F.FECHAFACTURA, F.TOTALFACTURA, F.NUMEROFACTURA, F.C_DIVISA, "
                                    "P.REQUIERERECIBO FROM TFACTURA F JOIN TFORMAPAGO P ON P.CODIGO = F.C_FORMAPAGO "
                                    "WHERE F.CODIGO = ?");
    crudo::Sentencia recibos(prepara, "EXECUTE PROCEDURE PCREARECIBO ?, ?, ?, ?, ?, ?");
    bench::RegistroEnBruto registro(prepara, bench::RegistroEnBruto::Documento::Factura,
                                    g_dir->filePath(QStringLiteral("tbai")));
    prepara.commit();
    const QDateTime momento(QDate::currentDate(), QTime(0, 0));
    const QString serieTBAI = QStringLiteral("FR-%1-F").arg(momento.date().year());
    for (auto _ : state) {
        state.PauseTiming();
        const int c = nuevaFactura();
        state.ResumeTiming();
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&serie, &numera, &cobro, &recibos})
            s->en(tx);
        registro.en(tx);
        serie.ejecuta();
        const int numero = int(serie.entero(0));
        numera.entero(0, numero);
        numera.entero(1, c);
        numera.ejecuta();
        cobro.entero(0, c);
        cobro.abre();
        while (cobro.siguiente())
            if (cobro.entero(5) == 1) {
                recibos.entero(0, c);
                for (unsigned k = 0; k < 5; ++k)
                    recibos.comoColumna(k + 1, cobro, k);
                recibos.ejecuta();
            }
        registro.emite(c, serieTBAI, numero, momento);
        tx.commit();
        registro.escribeFichero();
    }
    state.SetLabel("numero, recibos, registro propio firmado, cabeza, commit, fichero (API cruda)");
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
