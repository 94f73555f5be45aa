// Accepting a 10-line customer invoice of a TicketBAI series as the invoice form's OK does it (the
// number with the series row locked, the receipts, the record read, built, signed and stored with
// the chain head moved, then the commit and the record's file) against the statements that OK
// sends for the same invoice, no more and no fewer, through the raw client API and the bare
// signer, in its order: the OK's savepoint; in a savepoint of its own the invoice's breakdown and
// totals brought to its lines (PRECALCULARFACTURA, rows touched asked); the number's savepoint; the
// invoice's series and number, the series row locked (its rows touched asked, as the program
// does), the invoice's date, the series' date limits (PLIMITESFECHAFACTURA), the next valid number
// (PNUMEROFACTURAVALIDO), the invoice numbered and the series counter moved (rows touched asked);
// the savepoint released; in a savepoint of their own the invoice's payment and the receipts it
// asks for (none here); whether the series asks for a record; in a savepoint, the record's
// statements of bench/RegistroEnBruto.h (the invoice brought to its lines again, its row, its lines
// sorted as the program sorts them, its stored VAT groups, the company; the head locked, the
// invoice checked for a record stored meanwhile, one block storing the row, the head and the
// file's mark); the savepoints released, the commit; then the stored record read back in a short
// read-only transaction, its file written, synced and renamed, and its mark cleared in a
// transaction of its own. Target: at most 2x the floor.
//
//   build/bench/factura_tbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "pos/TFicherosTBAI.h"

#include <QDir>
#include <QElapsedTimer>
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
        TFicherosTBAI::EnviarPendientes(db());
        if (!aviso.isEmpty())
            state.SkipWithError(aviso.toStdString().c_str());
    }
    state.SetLabel("numero, recibos, registro firmado, cabeza, commit, fichero");
}

// The program's commits renew the data module's long read transaction once it is idle and a second
// old (Transaction::setRenewedWhileIdle); the floor's raw commits never reach it. Renewed here,
// untimed, as often: held on, it would keep every old version of the rows the floor changes (the
// chain head, the series) and each update of them would walk them all.
void renuevaComoElPrograma(QElapsedTimer &desde)
{
    if (!desde.isValid() || desde.elapsed() >= 1000) {
        g_dmdb->FDArvelo.Commit();
        g_dmdb->FDArvelo.StartTransaction();
        desde.start();
    }
}

// The floor: the statements the invoice's OK sends for the same invoice, through the raw client API
// and the bare signer, in its order (see the header).
void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    crudo::Transaccion prepara(db());
    crudo::Sentencia recalcula(prepara, "EXECUTE PROCEDURE PRECALCULARFACTURA ?");
    crudo::Sentencia documento(prepara, "SELECT C_SERIE, NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?");
    crudo::Sentencia bloquea(prepara, "UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = ?");
    crudo::Sentencia fecha(prepara, "SELECT FECHAFACTURA FROM TFACTURA WHERE CODIGO = ?");
    crudo::Sentencia limites(prepara, "SELECT FECHAMINIMA, NUMEROANTERIOR, FECHAMAXIMA, NUMEROSIGUIENTE "
                                      "FROM PLIMITESFECHAFACTURA(?, ?, ?, ?)");
    crudo::Sentencia valido(prepara, "EXECUTE PROCEDURE PNUMEROFACTURAVALIDO(?, ?)");
    crudo::Sentencia numera(prepara, "UPDATE TFACTURA SET NUMEROFACTURA = ? WHERE CODIGO = ?");
    crudo::Sentencia contador(prepara, "UPDATE TSERIE SET SNUMEROFACTURA = ? WHERE CODIGO = ?");
    crudo::Sentencia cobro(prepara, "SELECT F.C_FORMAPAGO, F.FECHAFACTURA, F.TOTALFACTURA, F.NUMEROFACTURA, F.C_DIVISA, "
                                    "P.CODIGO, P.REQUIERERECIBO FROM TFACTURA F LEFT OUTER JOIN TFORMAPAGO P "
                                    "ON P.CODIGO = F.C_FORMAPAGO WHERE F.CODIGO = ?");
    crudo::Sentencia recibos(prepara, "EXECUTE PROCEDURE PCREARECIBO ?, ?, ?, ?, ?, ?");
    crudo::Sentencia pide(prepara, "SELECT COUNT(*) FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
                                   "WHERE F.CODIGO = ? AND S.SUJETATBAI = 1 AND F.IDTBAI IS NULL");
    bench::RegistroEnBruto registro(prepara, bench::RegistroEnBruto::Documento::Factura,
                                    g_dir->filePath(QStringLiteral("tbai")));
    prepara.commit();
    const QDateTime momento(QDate::currentDate(), QTime(0, 0));
    const QString serieTBAI = QStringLiteral("FR-%1-F").arg(momento.date().year());
    // A one-row read, its cursor closed at once.
    const auto uno = [](crudo::Sentencia &s) {
        s.abre();
        s.siguiente();
        s.leeFila();
        s.cierra();
    };
    QElapsedTimer renovada;
    for (auto _ : state) {
        state.PauseTiming();
        renuevaComoElPrograma(renovada);
        const int c = nuevaFactura();
        state.ResumeTiming();
        crudo::Transaccion tx(db());
        for (crudo::Sentencia *s : {&recalcula, &documento, &bloquea, &fecha, &limites, &valido, &numera, &contador, &cobro, &recibos, &pide})
            s->en(tx);
        registro.en(tx);
        // The OK's step and, inside it, the invoice brought to its lines, then the number, each in a
        // step of its own.
        tx.ejecuta("SAVEPOINT QV_REINTENTO_1");
        tx.ejecuta("SAVEPOINT QV_REINTENTO_2");
        recalcula.entero(0, c);
        recalcula.ejecuta();
        recalcula.filasTocadas();
        tx.ejecuta("RELEASE SAVEPOINT QV_REINTENTO_2");
        tx.ejecuta("SAVEPOINT QV_REINTENTO_2");
        documento.entero(0, c);
        uno(documento);
        bloquea.comoColumna(0, documento, 0);
        bloquea.ejecuta();
        bloquea.filasTocadas();
        fecha.entero(0, c);
        uno(fecha);
        limites.entero(0, 1);
        limites.comoColumna(1, documento, 0);
        limites.nulo(2);
        limites.entero(3, c);
        uno(limites);
        valido.comoColumna(0, documento, 0);
        valido.entero(1, 0);
        valido.ejecuta();
        const long long numero = std::max<long long>(valido.entero(0), 1);
        numera.entero(0, numero);
        numera.entero(1, c);
        numera.ejecuta();
        numera.filasTocadas();
        if (numero == valido.entero(0)) {
            contador.entero(0, numero);
            contador.comoColumna(1, documento, 0);
            contador.ejecuta();
            contador.filasTocadas();
        }
        tx.ejecuta("RELEASE SAVEPOINT QV_REINTENTO_2");
        // The receipts the payment asks for.
        tx.ejecuta("SAVEPOINT QV_REINTENTO_2");
        cobro.entero(0, c);
        cobro.abre();
        while (cobro.siguiente())
            if (cobro.entero(6) == 1) {
                recibos.entero(0, c);
                for (unsigned k = 0; k < 5; ++k)
                    recibos.comoColumna(k + 1, cobro, k);
                recibos.ejecuta();
                recibos.filasTocadas();
            }
        tx.ejecuta("RELEASE SAVEPOINT QV_REINTENTO_2");
        // The record, in the OK's transaction.
        pide.entero(0, c);
        uno(pide);
        tx.ejecuta("SAVEPOINT QV_REINTENTO_2");
        registro.emite(c, serieTBAI, int(numero), momento);
        tx.ejecuta("RELEASE SAVEPOINT QV_REINTENTO_2");
        tx.ejecuta("RELEASE SAVEPOINT QV_REINTENTO_1");
        tx.commit();
        registro.escribeFichero();
    }
    state.SetLabel("las sentencias del OK: numero, recibos, registro firmado, cabeza, marca, commit, fichero (API cruda)");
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
