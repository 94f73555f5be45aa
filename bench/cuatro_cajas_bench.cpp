// Tills sharing one database server: each till a process of its own (this program run again),
// selling 10-line tickets of a TicketBAI series through the sale logic as fast as it can. The
// series row and the chain head are the rows they meet on; a conflict is retried from the
// savepoint. Reports sales per second over all tills, the conflicts retried inside the sale logic
// (never shown to a cashier), the errors a cashier would see and the slowest charge (from the
// charge key to the committed sale), for 1, 2, 4 and 8 tills, and where a charge's time goes: the
// till's own rows, the shared rows up to the commit and the commit (the chain head is held through
// the last two, so they bound what tills together can sell; escritura_sincrona_bench gives the
// disk's own floor for the commit's writes).
// BM_CajasYDocumentos: four tills selling for a fixed time (QV_BENCH_SEGUNDOS, default 60) alone,
// against the same four tills while two document windows (two more processes) type sales notes
// of the very articles and colours the tills sell: a line every 200 ms in a held transaction (it
// parks while the "person" waits), OK after ten lines. Goal: sales/s with the windows within 10 %
// of the tills alone, no till error (nothing shown to a cashier), no window error.
//
//   build/bench/cuatro_cajas_bench     (as root: it starts its own server; QV_SOURCE_DIR: source tree)
#include "BenchSupport.h"
#include "core/TLocalConfig.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TVentaTicket.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QProcess>
#include <iostream>

namespace {

constexpr int kLineas = 10;
constexpr int kColores = 10;
const int kVentasPorCaja = bench::filas(60, 5);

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
    int errores = 0, reintentos = 0, ventas = 0;
    qint64 peorCobroUs = 0, propiasUs = 0, compartidasUs = 0, commitUs = 0;
    QByteArray detalle;
    // Selling for a time instead of a number of sales (QV_BENCH_SEGUNDOS).
    const qint64 durante = entorno("QV_BENCH_SEGUNDOS").toLongLong() * 1000;
    {
        bench::conectaModulo(dmdb, dm, config.get(), entorno("QV_BENCH_DB"));
        TVentaTicket venta(*dm, config.get());
        venta.Imprimir = [](const QString &, int) {};
        // Where a charge's time goes: its own rows, the rows every till shares (held from there
        // until the commit ends), the commit itself.
        QElapsedTimer paso;
        venta.AlPaso = [&](const char *nombre) {
            const QByteArray p(nombre);
            const qint64 ahora = paso.isValid() ? paso.nsecsElapsed() / 1000 : 0;
            if (p == "numerar")
                paso.start();
            else if (p == "emitir")
                propiasUs += ahora;
            else if (p == "confirmar")
                compartidasUs += ahora;
            else if (p == "confirmado")
                commitUs += ahora;
            if (p == "emitir" || p == "confirmar")
                paso.start();
        };
        venta.ComprobarFormasPago();
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        for (int i = 0; durante > 0 ? reloj.elapsed() < durante : i < kVentasPorCaja; ++i) {
            try {
                venta.IniciarVenta(QStringLiteral("A"));
                for (int l = 0; l < kLineas; ++l)
                    venta.Escaneo(ean((i + l) % kColores + 1));
                TDatosCobro datos = venta.DatosParaCobro();
                datos.formapagoseleccionado = 1;
                datos.entregado = 500;
                const quint64 antes = ConflictRetry::ReintentosDelHilo();
                QElapsedTimer cobro;
                cobro.start();
                venta.Cobrar(datos);
                peorCobroUs = qMax(peorCobroUs, cobro.nsecsElapsed() / 1000);
                reintentos += int(ConflictRetry::ReintentosDelHilo() - antes);
                ++ventas;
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
                         QByteArray::number(errores) + ' ' + QByteArray::number(reintentos) + ' ' + QByteArray::number(ventas)
                             + ' ' + QByteArray::number(peorCobroUs) + ' ' + QByteArray::number(propiasUs) + ' '
                             + QByteArray::number(compartidasUs) + ' ' + QByteArray::number(commitUs) + '\n' + detalle);
    return errores == 0 ? 0 : 1;
}

// ---- a document window on another workstation (child process) ----

// The person's pause between two lines: the event loop turns with nothing to do.
void pausaPersona(int ms)
{
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

// Sales notes of the tills' article and colours typed for the time given: a line every 200 ms
// through the lines table in the note's held transaction, OK (commit) after ten lines.
int documento()
{
    const int numero = entorno("QV_BENCH_DOCUMENTO").toInt();
    const QString carpeta = entorno("QV_BENCH_CARPETA");
    const QString nombre = QStringLiteral("documento%1").arg(numero);
    const qint64 durante = qMax<qint64>(1, entorno("QV_BENCH_SEGUNDOS").toLongLong()) * 1000;
    int errores = 0, notas = 0;
    QByteArray detalle;
    try {
        Connection c(entorno("QV_BENCH_DB"), QStringLiteral("SYSDBA"), entorno("QV_BENCH_CLAVE"));
        c.connect();
        Transaction tx(c);
        tx.setDescription(QStringLiteral("Albarán de venta (prueba %1)").arg(numero));
        Transaction::Hold retenida(tx);
        Table lineas(c);
        lineas.setTransaction(&tx);
        lineas.setTableName(QStringLiteral("TDETALLEALBARAN"));
        lineas.setKeyScope(QStringLiteral("C_ALBARAN"));
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        for (int n = 0; reloj.elapsed() < durante; ++n) {
            const int nota = 700000 + numero * 10000 + n;
            try {
                tx.start();
                c.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (?, 'A', 1, 'EURO')"),
                             {nota});
                lineas.setKeyScopeValue(nota);
                if (!lineas.active())
                    lineas.open();
                for (int l = 0; l < 10 && reloj.elapsed() < durante; ++l) {
                    lineas.append();
                    lineas.setFieldValue(QStringLiteral("CODIGO"), nota * 10 + l);
                    lineas.setFieldValue(QStringLiteral("C_ALBARAN"), nota);
                    lineas.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("ART"));
                    lineas.setFieldValue(QStringLiteral("C_COLOR"), (n + l) % kColores + 1);
                    lineas.setFieldValue(QStringLiteral("C_ALMACEN"), 1);
                    lineas.setFieldValue(QStringLiteral("TB"), 1);
                    lineas.setFieldValue(QStringLiteral("PRECIO"), 19.9);
                    lineas.setFieldValue(QStringLiteral("C_IVA"), 1);
                    lineas.post();
                    pausaPersona(200);
                }
                tx.commit();
                ++notas;
            } catch (const std::exception &e) {
                ++errores;
                if (detalle.isEmpty())
                    detalle = e.what();
                if (lineas.isEditing())
                    lineas.cancel();
                if (tx.inTransaction())
                    tx.rollback();
            }
        }
    } catch (const std::exception &e) {
        ++errores;
        detalle = e.what();
    }
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + ' ' + QByteArray::number(notas) + '\n' + detalle);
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

// What the tills and windows of one run did.
struct Resultado {
    int errores = 0, reintentos = 0, ventas = 0;       // tills
    qint64 peorCobroUs = 0;                            // the slowest charge of any till
    qint64 propiasUs = 0, compartidasUs = 0, commitUs = 0;   // summed over every charge
    int erroresDocumentos = 0, notas = 0;              // document windows
    double segundos = 0;
    QString detalle;
};

// A new shop on the server, `cajas` tills and `documentos` windows started on it, let go together
// (timed from there until the last ends); `segundos` 0: each till makes kVentasPorCaja sales.
Resultado ejecutaTienda(benchmark::State &state, qvtest::FirebirdServer &servidor, int cajas, int documentos, int segundos)
{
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
    auto lanza = [&](const char *variable, int k, const QString &nombre) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(variable), QString::number(k));
        env.insert(QStringLiteral("QV_BENCH_DB"), ruta);
        env.insert(QStringLiteral("QV_BENCH_CLAVE"), servidor.password());
        env.insert(QStringLiteral("QV_BENCH_CARPETA"), tmp.path());
        if (segundos > 0)
            env.insert(QStringLiteral("QV_BENCH_SEGUNDOS"), QString::number(segundos));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        hijos << p;
        nombres << nombre;
    };
    for (int k = 1; k <= cajas; ++k)
        lanza("QV_BENCH_CAJA", k, QStringLiteral("caja%1").arg(k));
    for (int k = 1; k <= documentos; ++k)
        lanza("QV_BENCH_DOCUMENTO", k, QStringLiteral("documento%1").arg(k));
    qvtest::daSalida(tmp.path(), nombres, 120000);
    state.ResumeTiming();
    QElapsedTimer reloj;
    reloj.start();
    for (QProcess *p : hijos)
        p->waitForFinished(600000);
    Resultado r;
    r.segundos = double(reloj.nsecsElapsed()) / 1e9;
    state.PauseTiming();
    for (int k = 0; k < hijos.size(); ++k) {
        const bool esCaja = k < cajas;
        QFile f(tmp.filePath(nombres[k] + QStringLiteral(".fin")));
        if (!f.open(QIODevice::ReadOnly)) {
            // It ended before its summary: its own output says why.
            if (r.detalle.isEmpty())
                r.detalle = QString::fromUtf8(hijos[k]->readAll().right(400));
            ++(esCaja ? r.errores : r.erroresDocumentos);
            continue;
        }
        const QList<QByteArray> partes = f.readAll().split('\n');
        const QList<QByteArray> cifras = partes.value(0).split(' ');
        if (esCaja) {
            r.errores += cifras.value(0).toInt();
            r.reintentos += cifras.value(1).toInt();
            r.ventas += cifras.value(2).toInt();
            r.peorCobroUs = qMax(r.peorCobroUs, cifras.value(3).toLongLong());
            r.propiasUs += cifras.value(4).toLongLong();
            r.compartidasUs += cifras.value(5).toLongLong();
            r.commitUs += cifras.value(6).toLongLong();
        } else {
            r.erroresDocumentos += cifras.value(0).toInt();
            r.notas += cifras.value(1).toInt();
        }
        if (r.detalle.isEmpty())
            r.detalle = QString::fromUtf8(partes.value(1));
    }
    qDeleteAll(hijos);
    if (r.errores + r.erroresDocumentos > 0)
        std::cerr << "errores: " << r.detalle.toStdString() << std::endl;
    return r;
}

// One run of `cajas` tills and `documentos` windows on a server of its own, with its figures.
void mideTienda(benchmark::State &state, int cajas, int documentos, int segundos)
{
    qvtest::FirebirdServer servidor;
    if (!servidor.start()) {
        state.SkipWithError(servidor.reason().toStdString().c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const Resultado r = ejecutaTienda(state, servidor, cajas, documentos, segundos);
        state.counters["ventas/s"] = double(r.ventas) / r.segundos;
        state.counters["reintentos"] = r.reintentos;
        state.counters["errores"] = r.errores;
        state.counters["peor_cobro_ms"] = double(r.peorCobroUs) / 1000.0;
        // Means per charge: the till's own rows, the shared rows until the commit, the commit (the
        // last two are what tills take turns for: the chain head is held through both).
        const double n = qMax(1, r.ventas) * 1000.0;
        state.counters["propias_ms"] = double(r.propiasUs) / n;
        state.counters["compartidas_ms"] = double(r.compartidasUs) / n;
        state.counters["commit_ms"] = double(r.commitUs) / n;
        if (documentos > 0) {
            state.counters["notas"] = r.notas;
            state.counters["errores_documentos"] = r.erroresDocumentos;
        }
        state.ResumeTiming();
    }
}

void BM_CajasEnServidor(benchmark::State &state)
{
    const int cajas = int(state.range(0));
    mideTienda(state, cajas, 0, 0);
    state.SetLabel(QStringLiteral("%1 cajas x %2 ventas de %3 lineas, serie TicketBAI")
                       .arg(cajas)
                       .arg(kVentasPorCaja)
                       .arg(kLineas)
                       .toStdString());
}

void BM_CajasYDocumentos(benchmark::State &state)
{
    const int cajas = int(state.range(0)), documentos = int(state.range(1));
    const int segundos = qEnvironmentVariableIsEmpty("QV_BENCH_SEGUNDOS") ? (bench::unaVez() ? 2 : 60)
                                                                           : qEnvironmentVariableIntValue("QV_BENCH_SEGUNDOS");
    mideTienda(state, cajas, documentos, segundos);
    state.SetLabel(QStringLiteral("%1 cajas y %2 ventanas de albaran, %3 s").arg(cajas).arg(documentos).arg(segundos).toStdString());
}

// Each run is a server and a new shop: the single pass makes one of each, on two tills and on one
// till beside one document window.
void cajasEnServidor(benchmark::internal::Benchmark *b)
{
    for (int cajas : bench::unaVez() ? QList<int>{2} : QList<int>{1, 2, 4, 8})
        b->Arg(cajas);
}

void cajasYDocumentos(benchmark::internal::Benchmark *b)
{
    if (bench::unaVez())
        b->Args({1, 1});
    else
        b->Args({4, 0})->Args({4, 2});
}

BENCHMARK(BM_CajasEnServidor)->Apply(cajasEnServidor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CajasYDocumentos)->Apply(cajasYDocumentos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_CAJA") || !qEnvironmentVariableIsEmpty("QV_BENCH_DOCUMENTO")) {
        tuneHeapForDatasets();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return qEnvironmentVariableIsEmpty("QV_BENCH_CAJA") ? documento() : caja();
    }
    return bench::ejecutaConVentanas(argc, argv, [] {}, [] {});
}
