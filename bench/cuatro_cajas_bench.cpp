// Tills sharing one database server: each till a process of its own (this program run again),
// selling 10-line tickets of a TicketBAI series through the sale logic as fast as it can. The
// series row and the chain head are the rows they meet on; a conflict is retried from the
// savepoint. Reports sales per second over all tills and the retried conflicts, for one till
// alone and for four at once.
//
//   build/bench/cuatro_cajas_bench     (as root: it starts its own server; QV_SOURCE_DIR: source tree)
#include "BenchSupport.h"
#include "core/TLocalConfig.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TVentaTicket.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <iostream>

namespace {

constexpr int kLineas = 10;
constexpr int kColores = 10;
constexpr int kVentasPorCaja = 60;

QString ean(int color)
{
    return QStringLiteral("84%1").arg(color, 11, 10, QLatin1Char('0'));
}

QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

// ---- one till (child process) ----

int caja()
{
    const int numero = entorno("QV_BENCH_CAJA").toInt();
    const QString carpeta = entorno("QV_BENCH_CARPETA");
    const QString nombre = QStringLiteral("caja%1").arg(numero);
    QTemporaryDir tmp;
    auto config = bench::configEn(tmp);
    config->EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), entorno("QV_BENCH_CLAVE"),
                             QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    config->setDefaultCaja(numero);
    config->setAgrupaLineasArticulo(false);
    config->HabilitarTBAI.SetValor(true);
    config->CertificadoTBAI.SetValor(bench::certificadoPrueba());
    config->PassCertTBAI.SetValor(QStringLiteral("prueba"));
    config->NumeroSerieDispositivoTBAI.SetValor(QStringLiteral("TPV-0%1").arg(numero));
    config->ModoSincronoTicketBAI.SetValor(false);
    DialogService::install(std::make_unique<ScriptedDialogService>());
    std::unique_ptr<TDMDB> dmdb;
    std::unique_ptr<TDM> dm;
    int errores = 0, reintentos = 0;
    QByteArray detalle;
    {
        bench::conectaModulo(dmdb, dm, config.get(), entorno("QV_BENCH_DB"));
        TVentaTicket venta(*dm, config.get());
        venta.Imprimir = [](const QString &, int) {};
        venta.ComprobarFormasPago();
        qvtest::esperaSalida(carpeta, nombre);
        for (int i = 0; i < kVentasPorCaja; ++i) {
            try {
                venta.IniciarVenta(QStringLiteral("A"));
                for (int l = 0; l < kLineas; ++l)
                    venta.Escaneo(ean((i + l) % kColores + 1));
                TDatosCobro datos = venta.DatosParaCobro();
                datos.formapagoseleccionado = 1;
                datos.entregado = 500;
                venta.Cobrar(datos);
                reintentos += ConflictRetry::UltimosIntentos() - 1;
            } catch (const std::exception &e) {
                ++errores;
                if (detalle.isEmpty())
                    detalle = e.what();
                try {
                    venta.Cancelar();
                } catch (...) {
                }
            }
        }
    }
    bench::sueltaModulo(dmdb, dm);
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + ' ' + QByteArray::number(reintentos) + '\n' + detalle);
    return errores == 0 ? 0 : 1;
}

// ---- the tills (parent) ----

void preparaTienda(Connection &c, const QString &carpetaTbai, int cajas)
{
    c.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                "RUTATBAI = ?, HACIENDATBAI = 0"),
                 {carpetaTbai});
    c.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('T1', 'S M L', 'S', 'M', 'L')"));
    c.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) "
                                "VALUES ('ART', 'CAMISA', 19.9, 1, 1, 'T1')"));
    for (int i = 1; i <= kColores; ++i) {
        c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {i, QStringLiteral("COLOR %1").arg(i)});
        c.executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES (?, 'ART', 'B', ?)"),
                     {ean(i), i});
    }
    c.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
    for (int k = 1; k <= cajas; ++k) {
        if (k > 1)
            c.executeSql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION) VALUES (?, ?)"), {k, QStringLiteral("CAJA %1").arg(k)});
        c.executeSql(QStringLiteral("UPDATE TCAJA SET C_CLIENTEDEFECTO = 1, C_FORMAPAGODEFECTO = 1, C_SERIE = 'A' WHERE CODIGO = ?"),
                     {k});
        c.executeSql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, C_SERIE) VALUES (?, ?, 1, 'A')"), {k, k});
    }
}

void BM_CajasEnServidor(benchmark::State &state)
{
    const int cajas = int(state.range(0));
    qvtest::FirebirdServer servidor;
    if (!servidor.start()) {
        state.SkipWithError(servidor.reason().toStdString().c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir tmp;
        const QString fichero = tmp.filePath(QStringLiteral("EJ.FDB"));
        bench::creaEjercicio(fichero);
        const QString ruta = servidor.database(fichero);
        {
            Connection c(ruta, servidor.user(), servidor.password());
            c.connect();
            const QString tbai = tmp.filePath(QStringLiteral("tbai"));
            QDir().mkpath(tbai);
            preparaTienda(c, tbai, cajas);
        }
        QList<QProcess *> hijos;
        QStringList nombres;
        for (int k = 1; k <= cajas; ++k) {
            auto *p = new QProcess;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QV_BENCH_CAJA"), QString::number(k));
            env.insert(QStringLiteral("QV_BENCH_DB"), ruta);
            env.insert(QStringLiteral("QV_BENCH_CLAVE"), servidor.password());
            env.insert(QStringLiteral("QV_BENCH_CARPETA"), tmp.path());
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(), {});
            hijos << p;
            nombres << QStringLiteral("caja%1").arg(k);
        }
        qvtest::daSalida(tmp.path(), nombres, 120000);
        state.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        for (QProcess *p : hijos)
            p->waitForFinished(600000);
        const double segundos = double(reloj.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        int errores = 0, reintentos = 0;
        QString detalle;
        for (int k = 0; k < cajas; ++k) {
            QFile f(tmp.filePath(nombres[k] + QStringLiteral(".fin")));
            if (!f.open(QIODevice::ReadOnly)) {
                // The till ended before its summary: its own output says why.
                if (detalle.isEmpty())
                    detalle = QString::fromUtf8(hijos[k]->readAll().right(400));
                ++errores;
                continue;
            }
            const QList<QByteArray> partes = f.readAll().split('\n');
            const QList<QByteArray> cifras = partes.value(0).split(' ');
            errores += cifras.value(0).toInt();
            reintentos += cifras.value(1).toInt();
            if (detalle.isEmpty())
                detalle = QString::fromUtf8(partes.value(1));
        }
        qDeleteAll(hijos);
        state.counters["ventas/s"] = double(cajas * kVentasPorCaja) / segundos;
        state.counters["reintentos"] = reintentos;
        state.counters["errores"] = errores;
        if (errores > 0)
            std::cerr << "errores: " << detalle.toStdString() << std::endl;
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 cajas x %2 ventas de %3 lineas, serie TicketBAI")
                       .arg(cajas)
                       .arg(kVentasPorCaja)
                       .arg(kLineas)
                       .toStdString());
}

BENCHMARK(BM_CajasEnServidor)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_CAJA")) {
        tuneHeapForDatasets();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return caja();
    }
    return bench::ejecutaConVentanas(argc, argv, [] {}, [] {});
}
