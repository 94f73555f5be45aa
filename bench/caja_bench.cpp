// Closing a desk against the bare SQL it needs, side by side, on a fiscal-year database built for
// the run: one closing of 10,000 tickets (a third with a partial payment) and 500 cash movements.
//  - BM_CerrarCajaPrograma: TCajaActual::CerrarCaja through the detailed closing form (accepted at
//    once; the counted cash differs from the expected one, and the difference question is answered
//    "Sí"), its two recomputations, the close, "iCierre.txt" to a file sink, then the payment-method
//    detail of the closing record read to the end;
//  - BM_CerrarCajaSQL: the same statements through the client API itself (bench/ClienteCrudo.h):
//    recompute, read the closing, lock, close, recompute, commit, read the closing and write the
//    same bytes, run the detail query and read its rows to the end.
// Goal: program <= 1.2x bare. The closing is reopened outside the timed part of each iteration.
//
//   build/bench/caja_bench
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Connection.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/RegistroCaja.h"
#include "pos/TCajaActual.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TServicioCaja.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

const int kTickets = bench::filas(10000);
const int kMovimientos = bench::filas(500);
constexpr int kCierre = 1;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TConstantes> g_constantes;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;
std::unique_ptr<TCajaActual> g_caja;
ScriptedDialogService *g_dialogos = nullptr;

Connection &db() { return g_dmdb->Ejercicio(); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("caja.fdb"));
    bench::creaEjercicio(ruta);

    g_config = bench::configEn(*g_dir);
    g_config->PrintPuerto.SetValor(true);
    g_config->setPrinterPort(QStringLiteral("LPT1"));
    g_config->setDefaultCaja(1);
    g_constantes = std::make_unique<TConstantes>(QStringLiteral("QV40Zev/"));
    g_constantes->setRaizConfiguracion(g_dir->filePath(QStringLiteral("cfg")));
    g_constantes->setRaizDatos(g_dir->filePath(QStringLiteral("datos")));
    QDir().mkpath(g_constantes->DirIni());
    QDir().mkpath(g_constantes->DirDatosUsuario());
    TConstantes::SetGlobal(g_constantes.get());
    QFile plantilla(g_constantes->DirIni() + QStringLiteral("iCierre.txt"));
    plantilla.open(QIODevice::WriteOnly);
    plantilla.write("CIERRE <#TCIERRECODIGO>\r\nVentas <#TCIERRETOTALVENTAS>\r\nContado <#TCIERRETOTALCONTADO>\r\n"
                    "Tarjeta <#TCIERRETOTALTARJETA>\r\nMov. <#TCIERRETOTALMOVIMIENTOSCAJA>\r\n"
                    "Final <#TCIERRETOTALFINALCAJA>\r\n");
    plantilla.close();

    auto s = std::make_unique<ScriptedDialogService>();
    g_dialogos = s.get();
    DialogService::install(std::move(s));

    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);
    g_caja = std::make_unique<TCajaActual>(*g_dm, g_config.get());
    g_caja->Imprimir = [](const QString &p) { TFRTPVPrint::Imprimir(p, 1); };
    TCajaActual::SetGlobal(g_caja.get());
    RegistrarCaja();

    Connection &c = db();
    // ADMIN logged in as the login does it: the closing form is made by name, which asks its right.
    TPermisos::AltaFormulariosPrograma(c);
    g_dm->usuario = QStringLiteral("ADMIN");
    c.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
    c.executeSql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA, TOTALFINALCAJA) "
                                "VALUES (1, 1, 1, 100, 5000)"));
    Transaction tx(c);
    tx.start();
    bench::ticketsDeCierre(c, tx, kCierre, kTickets);
    Statement mov(c, &tx);
    mov.prepare(QStringLiteral("INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL, DESCRIPCION) VALUES (?, 1, ?, 'MOV')"));
    for (int i = 1; i <= kMovimientos; ++i) {
        mov.setParam(0, i);
        mov.setParam(1, i % 2 ? 10.0 : -5.0);
        mov.execute();
    }
    tx.commit();
    g_dm->TCaja.open();
    g_dm->TCierre.open();
}

void reabre()
{
    db().executeSql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 1, FECHAHORACIERRE = NULL WHERE CODIGO = 1"));
    g_dm->TCierre.refresh();
}

int leeDetalle(DataSet &q)
{
    int filas = 0;
    for (q.first(); !q.eof(); q.next()) {
        benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("TOTAL"))->asFloat());
        ++filas;
    }
    return filas;
}

void BM_CerrarCajaPrograma(benchmark::State &state)
{
    int filas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reabre();
        g_dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFrCerrarCaja"));
        g_dialogos->answerBox(MsgBox::IdOk);
        state.ResumeTiming();

        try {
            g_caja->CerrarCaja(1);
        } catch (const std::exception &e) {
            state.SkipWithError((std::string("cierre: ") + e.what()).c_str());
            break;
        }
        if (g_dialogos->pending() != 0) {
            state.SkipWithError("cierre: quedan respuestas sin usar");
            break;
        }
        Query &q = g_dm->QDtFormaPagoCierre;
        q.close();
        q.setSql(TServicioCaja::SQLFormaPagoCierre());
        q.setParam(QStringLiteral("codigo"), kCierre);
        q.open();
        filas = leeDetalle(q);
    }
    state.counters["filas"] = filas;
    state.counters["bytes"] = double(QFile(g_constantes->DirDatosUsuario() + QStringLiteral("LPT1")).size());
}

void BM_CerrarCajaSQL(benchmark::State &state)
{
    const QString salida = g_dir->filePath(QStringLiteral("bare.prn"));
    const QByteArray sqlDetalle =
        TServicioCaja::SQLFormaPagoCierre().join(u'\n').replace(QStringLiteral(":codigo"), QStringLiteral("?")).toUtf8();
    int filas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reabre();
        state.ResumeTiming();

        crudo::Transaccion tx(db());
        crudo::Sentencia recalc(tx, "EXECUTE PROCEDURE PRECALCULARCIERRE(?)"), leer(tx, "SELECT * FROM TCIERRE WHERE CODIGO = ?"),
            bloqueo(tx, "SELECT CODIGO FROM TCIERRE WHERE CODIGO = ? WITH LOCK"),
            cerrar(tx, "UPDATE TCIERRE SET ABIERTO = 0, FECHAHORACIERRE = CURRENT_TIMESTAMP WHERE CODIGO = ?");
        for (crudo::Sentencia *s : {&recalc, &leer, &bloqueo, &cerrar, &recalc}) {
            s->entero(0, kCierre);
            if (s == &leer || s == &bloqueo)
                s->leeTodo();
            else
                s->ejecuta();
        }
        tx.commit();

        crudo::Transaccion lectura(db(), Transaction::Isolation::ReadOnly);
        crudo::Sentencia fila(lectura, "SELECT CODIGO, TOTALVENTAS, TOTALCONTADO, TOTALTARJETA, TOTALMOVIMIENTOSCAJA, "
                                       "TOTALFINALCAJA FROM TCIERRE WHERE CODIGO = ?");
        fila.entero(0, kCierre);
        fila.abre();
        QByteArray papel;
        if (fila.siguiente()) {
            const char *rotulos[] = {"CIERRE ", "Ventas ", "Contado ", "Tarjeta ", "Mov. ", "Final "};
            for (unsigned i = 0; i < 6; ++i)
                papel += rotulos[i] + DisplayFormat::floatToStr(fila.real(i)).toLatin1() + "\r\n";
            while (fila.siguiente()) {
            }
        }
        QFile f(salida);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(papel);
        f.close();
        crudo::Sentencia detalle(lectura, sqlDetalle.constData());
        detalle.entero(0, kCierre);
        detalle.entero(1, kCierre);
        filas = detalle.leeTodo();
        lectura.commit();
        benchmark::DoNotOptimize(detalle.suma() + recalc.suma());
    }
    state.counters["filas"] = filas;
}

BENCHMARK(BM_CerrarCajaPrograma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CerrarCajaSQL)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        TCajaActual::SetGlobal(nullptr);
        g_caja.reset();
        TConstantes::SetGlobal(nullptr);
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
