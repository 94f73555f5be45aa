// Tills sharing one database server: each till a process of its own (this program run again),
// selling 10-line tickets of a TicketBAI series through the sale logic as fast as it can. The
// series row and the chain head are the rows they meet on; a conflict is retried from the
// savepoint. Reports sales per second over all tills, the conflicts retried inside the sale logic
// (never shown to a cashier), the errors a cashier would see and the slowest charge (from the
// charge key to the committed sale), for 1, 2, 4 and 8 tills, and where a charge's time goes: the
// till's own rows, the shared rows up to the commit and the commit (the chain head is held through
// the last two, so they bound what tills together can sell; escritura_sincrona_bench gives the
// disk's own floor for the commit's writes). The till's own part is split too: the first scan posts
// the header, whose series row, like the article row of every line, another till may hold (the
// series numbered, the stock total moved) until its commit; the header's series and the lines'
// article are checked by triggers that read those rows without waiting for their holder.
// BM_CajasEnServidor/N/M: N tills on desks of their own (M 0) or all on desk 1 (M 1), with the
// breakdown above, each making QV_BENCH_VENTAS charges (default 60; 300 at eight tills on one desk
// is the long run of 2,400 charges that must end with no error: "cobros", "errores", "reintentos",
// "peor_cobro_ms"). BM_Escalado: how the shop's sales grow with its tills beside what the disk allows,
// in one run: 1, 4 and 8 tills on desks of their own, 4 and 8 on one desk, and the same five runs of
// bare clients (child processes sending, through the raw client API, the statements a till sends for
// the same tickets: bench/VentaEnBruto.h), each run a new shop selling for QV_BENCH_SEGUNDOS
// (default 8), in QV_BENCH_RONDAS rounds (default 3) whose order turns from round to round. Goals: four
// tills at least 3x one on their own desks and 2x on one desk, eight at least what four sell, the
// slowest charge at eight under 1 s, no error shown; the bare clients' own ratios say what the server
// and the disk allow (every sale of a TicketBAI series takes the one chain head and commits holding
// it, and each commit writes the sale's pages synchronously). Every run is printed, with the
// sellers' processor time per sale ("cpu del vendedor") and, of it, the charge's ("cobro": from the
// dialog's values to the sale done, the record prepared, signed and its file written).
// BM_CajasYDocumentos: four tills selling for a fixed time (QV_BENCH_SEGUNDOS, default 60) alone,
// and the same four tills beside a sales note window and a purchase note window (two more
// processes, each on an attachment of its own), in pairs within one run: QV_BENCH_RONDAS pairs
// (default 3; more and shorter ones ride out the machine's spells better) of "alone" and "with
// windows", which first alternating (alone-beside, beside-alone, ...), each on a new shop. A side's
// rate is its sales over the tills' selling span. "ratio" is the median of the pairs' sales/s with
// the windows over alone, "peor_ratio" the worst pair's; the other figures are medians.
// Each window is open the whole time on one note, typing as a person does: a line of the tills'
// very article and colours every QV_BENCH_PAUSA_MS (default 1500 ms; the pause is the event loop
// waiting, so the held document lets its engine transaction go), holding every line until OK at the end; a step that
// meets a till's row gives way and runs again after a short pause, as a document window's does,
// never taking a row ahead of the tills. Goal: "ratio" >= 0.90, no till error (nothing shown to a
// cashier), no window error. Also reported: how long a window's step takes (from its line's post until its
// engine transaction is let go again, retries after a till's rows included: median and worst), how
// long its engine transactions hold the rows they write (DocumentoRetenido::cifras: mean and
// longest), where a step's time goes (resuming with the kept writes run again, the line's write
// and read-back with any giving way to a till, from there until let go, the letting go itself) and the
// slowest charge of a till. Each round also prints, per sale, the tills' wait for the series row
// and their stock step (a window's stock row makes the till holding the series row wait, and every
// till behind it), and the windows' engine transactions, replays that met a till's row and
// statements that gave way. A window's error names the line (or the OK) it came at and, when a kept
// write no longer touched its rows, which one and with what counts (DocumentoRetenido::ultimoDesajuste).
// The empty fiscal year is built once per run and copied for each shop.
//
//   build/bench/cuatro_cajas_bench     (as root: it starts its own server; QV_SOURCE_DIR: source tree)
#include "BenchSupport.h"
#include "VentaEnBruto.h"
#include "core/TLocalConfig.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TVentaTicket.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QProcess>
#include <iostream>
#include <limits>
#include <map>
#include <sys/resource.h>

namespace {

constexpr int kLineas = 10;
constexpr int kColores = 10;
// Sales per till of a counted run: QV_BENCH_VENTAS when set (300 at eight tills makes the 2,400
// charges that show a long run at one desk without an error), else 60; 5 in the CI's single pass.
const int kVentasPorCaja = bench::unaVez() ? 5
                           : qEnvironmentVariableIsEmpty("QV_BENCH_VENTAS") ? 60
                                                                          : qMax(1, qEnvironmentVariableIntValue("QV_BENCH_VENTAS"));
// BM_CuatroContraUna: pairs and each run's selling time (QV_BENCH_PAREJAS, QV_BENCH_SEGUNDOS).
constexpr int kParejas = 3;
constexpr int kSegundosPareja = 8;

QString ean(int color)
{
    return QStringLiteral("84%1").arg(color, 11, 10, QLatin1Char('0'));
}

// Microseconds of processor time this process has used (user and system).
qint64 cpuUs()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
}

// Microseconds of the machine's monotonic clock, the same in every process.
qint64 ahoraUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

// Where a charge's time goes, from the steps a seller names as it charges ("numerar": the charge
// starts; "emitir": the shared rows are taken from here; "reintentar": the shared step runs again;
// "serie": the series row is held; "stock": the number moved the stock; "firmado": the record is
// stored; "confirmar": the commit starts; "confirmado": it ended). A till and a bare client name
// the same steps, so both sides of a run are broken down alike.
struct Desglose {
    qint64 propiasUs = 0, compartidasUs = 0, commitUs = 0;
    qint64 esperaUs = 0, rehechoUs = 0, stockUs = 0, firmaUs = 0, retencionUs = 0, peorRetencionUs = 0;
    // Where the serial windows go (QV_BENCH_TRAZA), one line per charge.
    QFile *ventanas = nullptr;

    void paso(const char *nombre)
    {
        const QByteArray p(nombre);
        const qint64 ahora = m_paso.isValid() ? m_paso.nsecsElapsed() / 1000 : 0;
        if (!m_fino.isValid())
            m_fino.start();
        const qint64 t = m_fino.nsecsElapsed() / 1000;
        if (p == "numerar")
            m_paso.start();
        else if (p == "emitir") {
            propiasUs += ahora;
            tEmitir = tIntento = t;
        } else if (p == "reintentar") {
            rehechoUs += t - tIntento;
            tIntento = t;
        } else if (p == "serie") {
            tSerie = t;
            esperaUs += t - tEmitir;
            if (ventanas)
                serieReal = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        } else if (p == "stock") {
            tStock = t;
            stockUs += t - tSerie;
        } else if (p == "firmado") {
            tFirmado = t;
            firmaUs += t - tStock;
        } else if (p == "confirmar") {
            compartidasUs += ahora;
            tConfirmar = t;
        } else if (p == "confirmado") {
            commitUs += ahora;
            retencionUs += t - tSerie;
            peorRetencionUs = qMax(peorRetencionUs, t - tSerie);
            if (ventanas)
                ventanas->write(QByteArray::number(serieReal) + ' ' + QByteArray::number(serieReal + (t - tSerie)) + ' '
                                + QByteArray::number(serieReal + (tStock - tSerie)) + ' '
                                + QByteArray::number(serieReal + (tFirmado - tSerie)) + ' '
                                + QByteArray::number(serieReal + (tConfirmar - tSerie)) + ' '
                                + QByteArray::number(serieReal - (tSerie - tEmitir)) + '\n');
        }
        if (p == "emitir" || p == "confirmar")
            m_paso.start();
    }

    // Fields 4-12 of a seller's summary line.
    QByteArray cifras() const
    {
        return QByteArray::number(propiasUs) + ' ' + QByteArray::number(compartidasUs) + ' ' + QByteArray::number(commitUs) + ' '
               + QByteArray::number(esperaUs) + ' ' + QByteArray::number(rehechoUs) + ' ' + QByteArray::number(stockUs) + ' '
               + QByteArray::number(firmaUs) + ' ' + QByteArray::number(retencionUs) + ' ' + QByteArray::number(peorRetencionUs);
    }

private:
    QElapsedTimer m_paso, m_fino;
    qint64 tEmitir = 0, tSerie = 0, tStock = 0, tFirmado = 0, tConfirmar = 0, tIntento = 0, serieReal = 0;
};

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
    // The desk it sells on: its own, or one desk all share (QV_BENCH_MOSTRADOR).
    config->setDefaultCaja(entorno("QV_BENCH_MOSTRADOR").isEmpty() ? numero : entorno("QV_BENCH_MOSTRADOR").toInt());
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
    qint64 peorCobroUs = 0, escaneoUs = 0, primeroUs = 0;
    qint64 inicioUs = 0, finUs = 0;   // the selling loop, on the clock every till shares
    qint64 cpuInicioUs = 0, cpuVentasUs = 0;   // the processor time the selling loop used
    qint64 cpuCobroUs = 0;   // of it, the charges' (from the dialog's values to the sale done)
    Desglose desglose;
    QByteArray detalle;
    // Selling for a time instead of a number of sales (QV_BENCH_SEGUNDOS).
    const qint64 durante = entorno("QV_BENCH_SEGUNDOS").toLongLong() * 1000;
    {
        bench::conectaModulo(dmdb, dm, config.get(), entorno("QV_BENCH_DB"));
        TVentaTicket venta(*dm, config.get());
        venta.Imprimir = [](const QString &, int) {};
        QFile ventanas(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".ventanas"));
        if (!entorno("QV_BENCH_TRAZA").isEmpty() && ventanas.open(QIODevice::WriteOnly))
            desglose.ventanas = &ventanas;
        venta.AlPaso = [&](const char *p) { desglose.paso(p); };
        venta.ComprobarFormasPago();
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        inicioUs = ahoraUs();
        cpuInicioUs = cpuUs();
        for (int i = 0; durante > 0 ? reloj.elapsed() < durante : i < kVentasPorCaja; ++i) {
            try {
                QElapsedTimer escaneo;
                escaneo.start();
                venta.IniciarVenta(QStringLiteral("A"));
                for (int l = 0; l < kLineas; ++l) {
                    venta.Escaneo(ean((i + l) % kColores + 1));
                    if (l == 0)
                        primeroUs += escaneo.nsecsElapsed() / 1000;
                }
                escaneoUs += escaneo.nsecsElapsed() / 1000;
                const qint64 cpuCobro = cpuUs();
                TDatosCobro datos = venta.DatosParaCobro();
                datos.formapagoseleccionado = 1;
                datos.entregado = 500;
                const quint64 antes = ConflictRetry::ReintentosDelHilo();
                QElapsedTimer cobro;
                cobro.start();
                venta.Cobrar(datos);
                peorCobroUs = qMax(peorCobroUs, cobro.nsecsElapsed() / 1000);
                cpuCobroUs += cpuUs() - cpuCobro;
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
        finUs = ahoraUs();
        cpuVentasUs = cpuUs() - cpuInicioUs;
    }
    if (!entorno("QV_BENCH_TRAZA").isEmpty())
        qvtest::escribeAviso(entorno("QV_BENCH_TRAZA") + QLatin1Char('/') + nombre + QStringLiteral(".primero"),
                             QByteArray::number(primeroUs / qMax(1, ventas)) + ' ' + QByteArray::number(escaneoUs / qMax(1, ventas)));
    bench::sueltaModulo(dmdb, dm);
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + ' ' + QByteArray::number(reintentos) + ' ' + QByteArray::number(ventas)
                             + ' ' + QByteArray::number(peorCobroUs) + ' ' + desglose.cifras() + ' '
                             + QByteArray::number(escaneoUs) + ' ' + QByteArray::number(primeroUs) + ' '
                             + QByteArray::number(inicioUs) + ' ' + QByteArray::number(finUs) + ' '
                             + QByteArray::number(cpuVentasUs) + ' ' + QByteArray::number(cpuCobroUs) + '\n' + detalle);
    return errores == 0 ? 0 : 1;
}

// ---- one bare client (child process) ----

// The statements a till sends for its sales (bench/VentaEnBruto.h), through the raw client API,
// as fast as it can: the same tickets, the same desk, the same time. What the server and the disk
// let bare clients sell together bounds what the tills can.
int cajaCruda()
{
    const int numero = entorno("QV_BENCH_CRUDO").toInt();
    const QString carpeta = entorno("QV_BENCH_CARPETA");
    const QString nombre = QStringLiteral("crudo%1").arg(numero);
    const int mostrador = entorno("QV_BENCH_MOSTRADOR").isEmpty() ? numero : entorno("QV_BENCH_MOSTRADOR").toInt();
    const qint64 durante = entorno("QV_BENCH_SEGUNDOS").toLongLong() * 1000;
    int errores = 0, reintentos = 0, ventas = 0;
    qint64 peorCobroUs = 0, inicioUs = 0, finUs = 0, cpuInicioUs = 0, cpuVentasUs = 0, cpuCobroUs = 0;
    Desglose desglose;
    QByteArray detalle;
    {
        Connection c(entorno("QV_BENCH_DB"), QStringLiteral("SYSDBA"), entorno("QV_BENCH_CLAVE"));
        c.connect();
        const QString tbai = c.selectValue(QStringLiteral("SELECT FIRST 1 RUTATBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO")).toString().trimmed();
        std::vector<std::string> eans;
        for (int i = 1; i <= kColores; ++i)
            eans.push_back(ean(i).toStdString());
        bench::VentaEnBruto venta(c, tbai, mostrador);
        venta.alPaso = [&](const char *p) { desglose.paso(p); };
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        inicioUs = ahoraUs();
        cpuInicioUs = cpuUs();
        for (int i = 0; durante > 0 ? reloj.elapsed() < durante : i < kVentasPorCaja; ++i) {
            try {
                venta.empieza();
                for (int l = 0; l < kLineas; ++l)
                    venta.escanea(eans[size_t((i + l) % kColores)]);
                const qint64 cpuCobro = cpuUs();
                venta.datosParaCobro();
                QElapsedTimer cobro;
                cobro.start();
                reintentos += venta.cobra(500);
                venta.tras();
                peorCobroUs = qMax(peorCobroUs, cobro.nsecsElapsed() / 1000);
                cpuCobroUs += cpuUs() - cpuCobro;
                ++ventas;
            } catch (const std::exception &e) {
                ++errores;
                if (detalle.isEmpty())
                    detalle = e.what();
                venta.deshaz();
            }
        }
        finUs = ahoraUs();
        cpuVentasUs = cpuUs() - cpuInicioUs;
        venta.deshaz();
    }
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + ' ' + QByteArray::number(reintentos) + ' ' + QByteArray::number(ventas)
                             + ' ' + QByteArray::number(peorCobroUs) + ' ' + desglose.cifras() + " 0 0 " + QByteArray::number(inicioUs)
                             + ' ' + QByteArray::number(finUs) + ' ' + QByteArray::number(cpuVentasUs) + ' '
                             + QByteArray::number(cpuCobroUs) + '\n' + detalle);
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

// One note typed for the time given, its lines held until OK at the end: window 1 a sales note,
// window 2 a purchase note. Writes its errors, its lines and how long each step held the rows.
int documento()
{
    const int numero = entorno("QV_BENCH_DOCUMENTO").toInt();
    const QString carpeta = entorno("QV_BENCH_CARPETA");
    const QString nombre = QStringLiteral("documento%1").arg(numero);
    const qint64 durante = qMax<qint64>(1, entorno("QV_BENCH_SEGUNDOS").toLongLong()) * 1000;
    const int pausa = qEnvironmentVariableIsEmpty("QV_BENCH_PAUSA_MS") ? 1500 : qEnvironmentVariableIntValue("QV_BENCH_PAUSA_MS");
    const bool compra = numero % 2 == 0;
    int errores = 0, lineasHechas = 0;
    QList<qint64> retencionesUs;
    // Where a step's time goes: starting the engine transaction and running the kept statements
    // again, the line's own write with what the form reads after it, the wait until parked.
    qint64 reanudaUs = 0, escrituraUs = 0, hastaAparcarUs = 0;
    QByteArray detalle;
    try {
        Connection c(entorno("QV_BENCH_DB"), QStringLiteral("SYSDBA"), entorno("QV_BENCH_CLAVE"));
        c.connect();
        Transaction tx(c);
        tx.setDescription(compra ? QStringLiteral("Albarán de compra (prueba %1)").arg(numero)
                                 : QStringLiteral("Albarán de venta (prueba %1)").arg(numero));
        DocumentoRetenido retenida(tx);
        Table lineas(c);
        lineas.setTransaction(&tx);
        lineas.setTableName(compra ? QStringLiteral("TDETALLEPEDIDO") : QStringLiteral("TDETALLEALBARAN"));
        const QString enlace = compra ? QStringLiteral("C_PEDIDO") : QStringLiteral("C_ALBARAN");
        lineas.setKeyScope(enlace);
        const int nota = 700000 + numero;
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        tx.start();
        c.executeSql(compra ? QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (?, 'A', 1, 'EURO')")
                            : QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (?, 'A', 1, 'EURO')"),
                     {nota}, Writes::Repeatable);
        lineas.setKeyScopeValue(nota);
        lineas.open();
        for (int l = 0; reloj.elapsed() < durante; ++l) {
            pausaPersona(pausa);
            if (reloj.elapsed() >= durante)
                break;
            try {
                QElapsedTimer paso;
                paso.start();
                const quint64 reanudadoAntes = DocumentoRetenido::cifras().retomaUs;
                lineas.append();
                lineas.setFieldValue(QStringLiteral("CODIGO"), nota * 1000 + l);
                lineas.setFieldValue(enlace, nota);
                lineas.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("ART"));
                lineas.setFieldValue(QStringLiteral("C_COLOR"), l % kColores + 1);
                lineas.setFieldValue(QStringLiteral("C_ALMACEN"), 1);
                lineas.setFieldValue(QStringLiteral("TB"), 1);
                lineas.setFieldValue(QStringLiteral("PRECIO"), 19.9);
                lineas.setFieldValue(QStringLiteral("C_IVA"), 1);
                lineas.post();
                const qint64 escrito = paso.nsecsElapsed() / 1000;
                const qint64 reanudado = qint64(DocumentoRetenido::cifras().retomaUs - reanudadoAntes);
                // The rows stay held until the engine transaction is let go again: back in the
                // event loop, which waits for the person as a window's does (a loop that only
                // polls for events never waits, and so would hold them until the idle timer).
                {
                    QEventLoop bucle;
                    QTimer sondeo;
                    sondeo.setTimerType(Qt::PreciseTimer);
                    QObject::connect(&sondeo, &QTimer::timeout, &bucle, [&] {
                        if (tx.engineReleased() || paso.elapsed() >= 5000)
                            bucle.quit();
                    });
                    sondeo.start(1);
                    bucle.exec();
                }
                retencionesUs << paso.nsecsElapsed() / 1000;
                reanudaUs += reanudado;
                escrituraUs += escrito - reanudado;
                hastaAparcarUs += retencionesUs.last() - escrito;
                ++lineasHechas;
            } catch (const std::exception &e) {
                ++errores;
                if (detalle.isEmpty())
                    detalle = QByteArray(e.what()) + " (linea " + QByteArray::number(l) + ") "
                              + DocumentoRetenido::ultimoDesajuste().toUtf8();
                if (lineas.isEditing())
                    lineas.cancel();
            }
        }
        tx.commit();
    } catch (const std::exception &e) {
        ++errores;
        detalle = QByteArray(e.what()) + " (fuera de las lineas o al aceptar) " + DocumentoRetenido::ultimoDesajuste().toUtf8();
    }
    std::sort(retencionesUs.begin(), retencionesUs.end());
    const qint64 mediana = retencionesUs.isEmpty() ? 0 : retencionesUs[retencionesUs.size() / 2];
    const qint64 peor = retencionesUs.isEmpty() ? 0 : retencionesUs.last();
    const DocumentoRetenido::Cifras retenido = DocumentoRetenido::cifras();
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + ' ' + QByteArray::number(lineasHechas) + ' ' + QByteArray::number(mediana)
                             + ' ' + QByteArray::number(peor) + ' '
                             + QByteArray::number(retenido.tenencias ? retenido.tenenciaUs / retenido.tenencias : 0) + ' '
                             + QByteArray::number(retenido.tenenciaMaximaUs) + ' ' + QByteArray::number(reanudaUs / qMax(1, lineasHechas))
                             + ' ' + QByteArray::number(escrituraUs / qMax(1, lineasHechas)) + ' '
                             + QByteArray::number(hastaAparcarUs / qMax(1, lineasHechas)) + ' '
                             + QByteArray::number(retenido.sueltas ? retenido.sueltaUs / retenido.sueltas : 0) + ' '
                             + QByteArray::number(retenido.tenencias) + ' ' + QByteArray::number(retenido.retomasFallidas) + ' '
                             + QByteArray::number(retenido.cesiones) + ' '
                             + QByteArray::number(retenido.sueltas ? retenido.sueltaLecturaUs / retenido.sueltas : 0) + ' '
                             + QByteArray::number(retenido.sueltas ? retenido.sueltaDeshacerUs / retenido.sueltas : 0) + '\n' + detalle);
    return errores == 0 ? 0 : 1;
}

// A sales note window on another workstation: a new note of a few lines of the tills' article typed
// at once, then the person goes away for the whole run. The note is kept across the pause (its
// engine transaction open, the server's garbage collection of the tills' rows held back) until the
// program's limits let it go: QV_BENCH_OCIOSA_MS, or never (0, a workstation hung that the server
// has not noticed yet). Cancel at the end. Writes its errors, its lines, whether it was let go and
// after how long (ms).
int documentoOcioso()
{
    const int numero = entorno("QV_BENCH_DOCUMENTO").toInt();
    const QString carpeta = entorno("QV_BENCH_CARPETA");
    const QString nombre = QStringLiteral("documento%1").arg(numero);
    const qint64 durante = qMax<qint64>(1, entorno("QV_BENCH_SEGUNDOS").toLongLong()) * 1000;
    const int tope = entorno("QV_BENCH_OCIOSA_MS").toInt();
    DocumentoRetenido::setDiferidaInactivaMs(tope > 0 ? tope : std::numeric_limits<int>::max());
    // The age limit is the run's length (ten minutes scaled): the idle limit comes first.
    DocumentoRetenido::setDiferidaMaximaMs(tope > 0 ? int(durante) : std::numeric_limits<int>::max());
    int errores = 0, lineasHechas = 0;
    qint64 sueltaTrasMs = 0;
    QByteArray detalle;
    try {
        Connection c(entorno("QV_BENCH_DB"), QStringLiteral("SYSDBA"), entorno("QV_BENCH_CLAVE"));
        c.connect();
        Transaction tx(c);
        tx.setDescription(QStringLiteral("Albarán de venta ocioso (prueba %1)").arg(numero));
        DocumentoRetenido retenida(tx);
        const int nota = 700000 + numero;
        qvtest::esperaSalida(carpeta, nombre);
        QElapsedTimer reloj;
        reloj.start();
        tx.start();
        {
            Statement st(c, &tx);
            st.prepare(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (?, 'A', 1, 'EURO')"));
            st.declare(Writes::Repeatable);
            st.declareTable(QStringLiteral("TALBARAN"));
            st.setParam(0, nota);
            st.execute();
        }
        Table lineas(c);
        lineas.setTransaction(&tx);
        lineas.setTableName(QStringLiteral("TDETALLEALBARAN"));
        lineas.setKeyScope(QStringLiteral("C_ALBARAN"));
        lineas.setKeyScopeValue(nota);
        lineas.open();
        for (int l = 0; l < kColores; ++l) {
            lineas.append();
            lineas.setFieldValue(QStringLiteral("CODIGO"), nota * 1000 + l);
            lineas.setFieldValue(QStringLiteral("C_ALBARAN"), nota);
            lineas.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("ART"));
            lineas.setFieldValue(QStringLiteral("C_COLOR"), l + 1);
            lineas.setFieldValue(QStringLiteral("C_ALMACEN"), 1);
            lineas.setFieldValue(QStringLiteral("TB"), 1);
            lineas.setFieldValue(QStringLiteral("PRECIO"), 19.9);
            lineas.setFieldValue(QStringLiteral("C_IVA"), 1);
            lineas.post();
            ++lineasHechas;
        }
        // Away: the event loop waits; the held note is kept at the pause, then let go at its limit.
        QEventLoop bucle;
        QTimer fin, sondeo;
        fin.setSingleShot(true);
        QObject::connect(&fin, &QTimer::timeout, &bucle, &QEventLoop::quit);
        QObject::connect(&sondeo, &QTimer::timeout, &bucle, [&] {
            if (sueltaTrasMs == 0 && tx.engineReleased())
                sueltaTrasMs = qMax<qint64>(1, reloj.elapsed());
        });
        fin.start(int(qMax<qint64>(1, durante - reloj.elapsed())));
        sondeo.start(50);
        bucle.exec();
        if (DocumentoRetenido::cifras().pausasRetenidas == 0)
            throw std::runtime_error("la nota no se ha conservado en la pausa");
        tx.rollback();
    } catch (const std::exception &e) {
        ++errores;
        detalle = QByteArray(e.what()) + " (nota ociosa)";
    }
    QByteArray cifras = QByteArray::number(errores) + ' ' + QByteArray::number(lineasHechas);
    for (int k = 2; k < 15; ++k)
        cifras += k == 10 ? ' ' + QByteArray::number(sueltaTrasMs) : QByteArray(" 0");
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"), cifras + '\n' + detalle);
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
    c.executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (1, 'PROVEEDOR', 1)"));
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
    qint64 esperaUs = 0, rehechoUs = 0, stockUs = 0, firmaUs = 0, serialUs = 0;   // summed too
    qint64 peorSerialUs = 0, escaneoUs = 0, primeroUs = 0;
    qint64 cpuUs = 0;   // the sellers' own processor time while selling (the server's left out)
    qint64 cpuCobroUs = 0;   // of it, the charges' (0 from a build that does not say)
    // From the first till's first sale to the last till's last one (process start and end left out).
    qint64 inicioUs = 0, finUs = 0;
    int erroresDocumentos = 0, lineas = 0;             // document windows
    qint64 retencionUs = 0, peorRetencionUs = 0;       // a window's step: median (of the windows') and worst
    qint64 transaccionUs = 0, peorTransaccionUs = 0;   // a window's engine transaction: mean and longest
    // A window's step, means (the larger of the windows'): resume with the kept statements run
    // again, the line's write and read-back, from there until parked, the park's rollback itself.
    qint64 reanudaUs = 0, escrituraUs = 0, hastaAparcarUs = 0, aparcaUs = 0;
    // Of the park: the open cursors' remaining rows read, the work undone (the rest: the end).
    qint64 aparcaLeerUs = 0, aparcaDeshacerUs = 0;
    // The windows' engine transactions in all, and the tries that met a till's row (a replay of the
    // kept lines that stopped, a line that gave way): each one more start and end on the server.
    qint64 transaccionesVentana = 0, reanudacionesFallidas = 0, cesiones = 0;
    double segundos = 0;
    QString detalle;
};

// An empty fiscal year, built once per run (building the schema takes far longer than a round)
// and copied for each shop.
void ejercicioVacio(const QString &destino)
{
    static QTemporaryDir carpeta;
    static const QString original = [] {
        const QString f = carpeta.filePath(QStringLiteral("VACIO.FDB"));
        bench::creaEjercicio(f);
        return f;
    }();
    if (!QFile::copy(original, destino))
        throw std::runtime_error("no se pudo copiar el ejercicio vacio");
}

// A new folder for a shop's record files, all of them kept until the program ends. On a file
// system without a journal the kernel does not hand out an inode again for a while after it is
// freed, and every new file's search walks past those: a run that began right after the last
// one's few thousand record files were deleted paid for them with each record it wrote (up to a
// millisecond of kernel time per sale at eight sellers), charged to whichever side came next.
QString carpetaRegistros()
{
    static QTemporaryDir carpeta;
    static int ultima = 0;
    const QString ruta = carpeta.filePath(QStringLiteral("tbai%1").arg(++ultima));
    if (!QDir().mkpath(ruta))
        throw std::runtime_error("no se pudo crear la carpeta de los registros");
    return ruta;
}

// Who sells in a run: the sale logic (tills) or its statements through the raw client API (bare
// clients), each on a desk of its own or all on desk 1.
struct Modo {
    bool crudas = false;
    bool unaMesa = false;
    // The tills are another build of this program (QV_BENCH_ANTES): the same runs before a change.
    bool antes = false;
    // The windows sit idle on a new note kept across the pause (documentoOcioso): let go after
    // `topeMs` (the program's limits scaled to the run), or never (0: a workstation hung).
    bool ociosa = false;
    int topeMs = 0;
};

// A new shop on the server, `cajas` tills (or bare clients) and `documentos` windows started on it,
// let go together (timed from there until the last ends); `segundos` 0: each till makes
// kVentasPorCaja sales.
Resultado ejecutaTienda(benchmark::State &state, qvtest::FirebirdServer &servidor, int cajas, int documentos, int segundos,
                        Modo modo = {})
{
    QTemporaryDir tmp;
    const QString fichero = tmp.filePath(QStringLiteral("EJ.FDB"));
    ejercicioVacio(fichero);
    const QString ruta = servidor.database(fichero);
    {
        Connection c(ruta, servidor.user(), servidor.password());
        c.connect();
        preparaTienda(c, carpetaRegistros(), modo.unaMesa ? 1 : cajas);
    }
    QList<QProcess *> hijos;
    // A run left by an exception (a login refused, a child that never came up) takes its tills and
    // windows with it: none goes on selling into the next run.
    struct Hijos {
        QList<QProcess *> &lista;
        ~Hijos()
        {
            for (QProcess *p : lista) {
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(10000);
                }
            }
            qDeleteAll(lista);
            lista.clear();
        }
    } duenos{hijos};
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
        if (modo.unaMesa)
            env.insert(QStringLiteral("QV_BENCH_MOSTRADOR"), QStringLiteral("1"));
        if (modo.ociosa)
            env.insert(QStringLiteral("QV_BENCH_OCIOSA_MS"), QString::number(modo.topeMs));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(modo.antes ? qEnvironmentVariable("QV_BENCH_ANTES") : QCoreApplication::applicationFilePath(), {});
        hijos << p;
        nombres << nombre;
    };
    for (int k = 1; k <= cajas; ++k) {
        if (modo.crudas)
            lanza("QV_BENCH_CRUDO", k, QStringLiteral("crudo%1").arg(k));
        else
            lanza("QV_BENCH_CAJA", k, QStringLiteral("caja%1").arg(k));
    }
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
            r.esperaUs += cifras.value(7).toLongLong();
            r.rehechoUs += cifras.value(8).toLongLong();
            r.stockUs += cifras.value(9).toLongLong();
            r.firmaUs += cifras.value(10).toLongLong();
            r.serialUs += cifras.value(11).toLongLong();
            r.peorSerialUs = qMax(r.peorSerialUs, cifras.value(12).toLongLong());
            r.escaneoUs += cifras.value(13).toLongLong();
            r.primeroUs += cifras.value(14).toLongLong();
            const qint64 inicio = cifras.value(15).toLongLong(), fin = cifras.value(16).toLongLong();
            r.cpuUs += cifras.value(17).toLongLong();
            r.cpuCobroUs += cifras.value(18).toLongLong();
            r.inicioUs = r.inicioUs == 0 ? inicio : qMin(r.inicioUs, inicio);
            r.finUs = qMax(r.finUs, fin);
        } else {
            r.erroresDocumentos += cifras.value(0).toInt();
            r.lineas += cifras.value(1).toInt();
            r.retencionUs = qMax(r.retencionUs, cifras.value(2).toLongLong());
            r.peorRetencionUs = qMax(r.peorRetencionUs, cifras.value(3).toLongLong());
            r.transaccionUs = qMax(r.transaccionUs, cifras.value(4).toLongLong());
            r.peorTransaccionUs = qMax(r.peorTransaccionUs, cifras.value(5).toLongLong());
            r.reanudaUs = qMax(r.reanudaUs, cifras.value(6).toLongLong());
            r.escrituraUs = qMax(r.escrituraUs, cifras.value(7).toLongLong());
            r.hastaAparcarUs = qMax(r.hastaAparcarUs, cifras.value(8).toLongLong());
            r.aparcaUs = qMax(r.aparcaUs, cifras.value(9).toLongLong());
            r.transaccionesVentana += cifras.value(10).toLongLong();
            r.reanudacionesFallidas += cifras.value(11).toLongLong();
            r.cesiones += cifras.value(12).toLongLong();
            r.aparcaLeerUs = qMax(r.aparcaLeerUs, cifras.value(13).toLongLong());
            r.aparcaDeshacerUs = qMax(r.aparcaDeshacerUs, cifras.value(14).toLongLong());
        }
        if (r.detalle.isEmpty())
            r.detalle = QString::fromUtf8(partes.value(1));
    }
    // QV_BENCH_TRAZA: each till's serial windows (realtime µs) kept there, to set beside a trace of
    // the server's writes.
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_TRAZA"))
        for (int k = 1; k <= cajas; ++k) {
            const QString destino = qEnvironmentVariable("QV_BENCH_TRAZA") + QStringLiteral("/%1cajas-caja%2.ventanas").arg(cajas).arg(k);
            QFile::remove(destino);
            QFile::copy(tmp.filePath(QStringLiteral("caja%1.ventanas").arg(k)), destino);
        }
    if (r.errores + r.erroresDocumentos > 0)
        std::cerr << "errores: " << r.detalle.toStdString() << std::endl;
    return r;
}

// The benchmark's own server; false (the benchmark skipped) when it cannot start.
bool arranca(benchmark::State &state, qvtest::FirebirdServer &servidor)
{
    if (servidor.start())
        return true;
    state.SkipWithError(servidor.reason().toStdString().c_str());
    for (auto _ : state) {
    }
    return false;
}

// A benchmark's body with its own server: what it throws (a login refused by something else on the
// port, a shop that could not be built) fails the benchmark with the reason instead of ending the
// program, and the server is stopped on the way out; an uncaught exception left it running, and the
// next run's logins met it.
template <typename Cuerpo>
void conServidor(benchmark::State &state, Cuerpo &&cuerpo)
{
    qvtest::FirebirdServer servidor;
    if (!arranca(state, servidor))
        return;
    try {
        cuerpo(servidor);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// One run of `cajas` tills on a server of its own, with its figures.
void mideTienda(benchmark::State &state, qvtest::FirebirdServer &servidor, int cajas, Modo modo)
{
    for (auto _ : state) {
        state.PauseTiming();
        const Resultado r = ejecutaTienda(state, servidor, cajas, 0, 0, modo);
        state.counters["ventas/s"] = double(r.ventas) / r.segundos;
        // The charges made in all, beside the errors a cashier saw and the retries no one saw.
        state.counters["cobros"] = r.ventas;
        state.counters["reintentos"] = r.reintentos;
        state.counters["errores"] = r.errores;
        state.counters["peor_cobro_ms"] = double(r.peorCobroUs) / 1000.0;
        // Means per charge: the till's own rows, the shared rows until the commit, the commit (the
        // last two are what tills take turns for: the chain head is held through both).
        const double n = qMax(1, r.ventas) * 1000.0;
        state.counters["propias_ms"] = double(r.propiasUs) / n;
        state.counters["compartidas_ms"] = double(r.compartidasUs) / n;
        state.counters["commit_ms"] = double(r.commitUs) / n;
        // The serial section: from the series row taken until the commit ends (the rows every till
        // needs are held throughout), split into the stock, the record and the commit; before it,
        // the wait for the series row and the part of it spent in tries that lost.
        state.counters["espera_serie_ms"] = double(r.esperaUs) / n;
        state.counters["rehecho_ms"] = double(r.rehechoUs) / n;
        state.counters["serial_ms"] = double(r.serialUs) / n;
        state.counters["peor_serial_ms"] = double(r.peorSerialUs) / 1000.0;
        state.counters["stock_ms"] = double(r.stockUs) / n;
        // The till's own part before the charge: the ticket started and its lines scanned.
        state.counters["escaneo_ms"] = double(r.escaneoUs) / n;
        // Of it, the first scan: the header's insert (its series checked against TSERIE) and the
        // first line's (its article checked against TARTICULO).
        state.counters["primer_escaneo_ms"] = double(r.primeroUs) / n;
        state.counters["registro_ms"] = double(r.firmaUs) / n;

        state.ResumeTiming();
    }
}

// The middle of an even count is the mean of its two middle values, not the larger one.
double mediana(const QList<double> &v)
{
    return bench::mediana(std::vector<double>(v.begin(), v.end()));
}

// A run's sales over its selling span (the first till's first sale to the last till's last one):
// neither the processes' start nor a window's OK after the tills stopped counts.
double ritmo(const Resultado &r)
{
    return r.finUs > r.inicioUs ? double(r.ventas) * 1e6 / double(r.finUs - r.inicioUs) : 0.0;
}

// QV_BENCH_<nombre> when set (at least 1), `defecto` otherwise; `unaVez` in the CI's single pass.
int ajuste(const char *nombre, int defecto, int unaVez)
{
    if (bench::unaVez())
        return unaVez;
    const QByteArray v = QByteArray("QV_BENCH_") + nombre;
    return qMax(1, qEnvironmentVariableIsEmpty(v.constData()) ? defecto : qEnvironmentVariableIntValue(v.constData()));
}

// Args: tills, and 1 when they all sell on one desk.
void BM_CajasEnServidor(benchmark::State &state)
{
    const int cajas = int(state.range(0));
    Modo modo;
    modo.unaMesa = state.range(1) != 0;
    conServidor(state, [&](qvtest::FirebirdServer &servidor) { mideTienda(state, servidor, cajas, modo); });
    state.SetLabel(QStringLiteral("%1 cajas x %2 ventas de %3 lineas, serie TicketBAI%4")
                       .arg(cajas)
                       .arg(kVentasPorCaja)
                       .arg(kLineas)
                       .arg(modo.unaMesa ? QStringLiteral(", en una caja") : QString())
                       .toStdString());
}

// Pairs of a round of the tills alone and a round beside the windows, which first alternating
// (alone-beside, beside-alone, ...), so that a slow or quick spell of the machine weighs on both
// sides alike; the verdict is the median of the pairs' ratios, not a ratio of medians taken from
// rounds far apart.
void BM_CajasYDocumentos(benchmark::State &state)
{
    const int cajas = int(state.range(0)), documentos = int(state.range(1));
    const int segundos = ajuste("SEGUNDOS", 60, 3);
    const int rondas = ajuste("RONDAS", 3, 1);
    conServidor(state, [&](qvtest::FirebirdServer &servidor) {
        for (auto _ : state) {
            state.PauseTiming();
            QList<double> solas, conVentanas, ratios, retencion, peorRetencion, transaccion, peorTransaccion, peorCobroSolas,
                peorCobroConVentanas;
            int errores = 0, reintentos = 0, erroresDocumentos = 0, lineas = 0;
            for (int ronda = 0; ronda < rondas; ++ronda) {
                const bool solasPrimero = ronda % 2 == 0;
                Resultado a, b;
                if (solasPrimero) {
                    a = ejecutaTienda(state, servidor, cajas, 0, segundos);
                    b = ejecutaTienda(state, servidor, cajas, documentos, segundos);
                } else {
                    b = ejecutaTienda(state, servidor, cajas, documentos, segundos);
                    a = ejecutaTienda(state, servidor, cajas, 0, segundos);
                }
                solas << ritmo(a);
                conVentanas << ritmo(b);
                ratios << (solas.last() > 0 ? conVentanas.last() / solas.last() : 0.0);
                retencion << double(b.retencionUs) / 1000.0;
                peorRetencion << double(b.peorRetencionUs) / 1000.0;
                transaccion << double(b.transaccionUs) / 1000.0;
                peorTransaccion << double(b.peorTransaccionUs) / 1000.0;
                peorCobroSolas << double(a.peorCobroUs) / 1000.0;
                peorCobroConVentanas << double(b.peorCobroUs) / 1000.0;
                errores += a.errores + b.errores;
                reintentos += a.reintentos + b.reintentos;
                erroresDocumentos += b.erroresDocumentos;
                lineas += b.lineas;
                std::cerr << "pareja " << ronda + 1 << (solasPrimero ? " (solas y con ventanas)" : " (con ventanas y solas)")
                          << ": solas " << solas.last() << " ventas/s, con ventanas " << conVentanas.last() << " ventas/s, "
                          << ratios.last() << "; paso de ventana " << retencion.last() << " ms (peor " << peorRetencion.last()
                          << " ms), filas retenidas por transaccion " << transaccion.last() << " ms (peor "
                          << peorTransaccion.last() << " ms); paso: reanudar " << double(b.reanudaUs) / 1000.0
                          << " ms, escribir y releer " << double(b.escrituraUs) / 1000.0 << " ms, hasta aparcar "
                          << double(b.hastaAparcarUs) / 1000.0 << " ms (aparcar " << double(b.aparcaUs) / 1000.0
                          << " ms: leer cursores " << double(b.aparcaLeerUs) / 1000.0 << " ms, deshacer "
                          << double(b.aparcaDeshacerUs) / 1000.0 << " ms)" << std::endl;
                // Where the tills lose beside the windows: per sale, the wait for the series row and the
                // stock step (a window's stock row makes the till that holds the series row wait, and
                // every till behind it), the serial section in all and its worst.
                auto porVenta = [](qint64 us, const Resultado &r) { return double(us) / 1000.0 / qMax(1, r.ventas); };
                std::cerr << "  cajas por venta (solas / con ventanas): espera serie " << porVenta(a.esperaUs, a) << " / "
                          << porVenta(b.esperaUs, b) << " ms, stock " << porVenta(a.stockUs, a) << " / "
                          << porVenta(b.stockUs, b) << " ms, seccion serial " << porVenta(a.serialUs, a) << " / "
                          << porVenta(b.serialUs, b) << " ms (peor " << double(a.peorSerialUs) / 1000.0 << " / "
                          << double(b.peorSerialUs) / 1000.0 << " ms), reintentos " << a.reintentos << " / " << b.reintentos
                          << "; ventanas: " << b.lineas << " lineas, " << b.transaccionesVentana << " transacciones, "
                          << b.reanudacionesFallidas << " reanudaciones fallidas, " << b.cesiones
                          << " cesiones, errores de ventana " << b.erroresDocumentos << std::endl;
            }
            const double s = mediana(solas), v = mediana(conVentanas);
            state.counters["ventas/s_solas"] = s;
            state.counters["ventas/s_con_ventanas"] = v;
            // Time per sale of each side (the pair's sides for the table of pairs) and the verdict:
            // sales/s beside the windows over alone, the median of the pairs (at least 0.90) and the
            // worst pair.
            state.counters["solas_ms"] = s > 0 ? 1000.0 / s : 0;
            state.counters["con_ventanas_ms"] = v > 0 ? 1000.0 / v : 0;
            state.counters["ratio"] = mediana(ratios);
            state.counters["peor_ratio"] = *std::min_element(ratios.begin(), ratios.end());
            state.counters["paso_ventana_ms"] = mediana(retencion);
            state.counters["peor_paso_ventana_ms"] = mediana(peorRetencion);
            state.counters["retencion_media_ms"] = mediana(transaccion);
            state.counters["peor_retencion_ms"] = mediana(peorTransaccion);
            state.counters["peor_cobro_ms_solas"] = mediana(peorCobroSolas);
            state.counters["peor_cobro_ms_con_ventanas"] = mediana(peorCobroConVentanas);
            state.counters["errores"] = errores;
            state.counters["reintentos"] = reintentos;
            state.counters["errores_documentos"] = erroresDocumentos;
            state.counters["lineas_ventanas"] = lineas;
            state.ResumeTiming();
        }
    });
    state.SetLabel(QStringLiteral("%1 cajas solas y junto a %2 ventanas de albaran, %3 parejas intercaladas de %4 s (medianas)")
                       .arg(cajas)
                       .arg(documentos)
                       .arg(rondas)
                       .arg(segundos)
                       .toStdString());
}

// Four tills selling beside a sales note window whose person went away (documentoOcioso): each
// run of QV_BENCH_SEGUNDOS (default 60; 3 in the CI's single pass) stands for ten minutes of the
// shop, so the program's limits on a note kept across pauses are scaled to it (a minute idle: a
// tenth of the run). Three sides per round, their order turning: the tills alone, beside the window
// let go at its limit, and beside a window never let go (a hung workstation the server has not
// noticed: its transaction open the whole run). Counters: sales/s of each side and their ratios to
// alone (medians of the rounds), when the window was let go, errors (none may show).
void BM_CajasYDiferidaOciosa(benchmark::State &state)
{
    const int cajas = int(state.range(0));
    const int segundos = ajuste("SEGUNDOS", 60, 3);
    const int rondas = ajuste("RONDAS", 3, 1);
    const int tope = qMax(1, int(qint64(segundos) * 1000 * DocumentoRetenido::diferidaInactivaMs() / (10 * 60000)));
    conServidor(state, [&](qvtest::FirebirdServer &servidor) {
        for (auto _ : state) {
            state.PauseTiming();
            QList<double> solas, conTope, colgada, ratiosTope, ratiosColgada, sueltaMs;
            int errores = 0, erroresDocumentos = 0;
            for (int ronda = 0; ronda < rondas; ++ronda) {
                Modo conLimite, sinLimite;
                conLimite.ociosa = sinLimite.ociosa = true;
                conLimite.topeMs = tope;
                Resultado r[3];
                for (int k = 0; k < 3; ++k) {
                    const int lado = (k + ronda) % 3;
                    r[lado] = lado == 0 ? ejecutaTienda(state, servidor, cajas, 0, segundos)
                                        : ejecutaTienda(state, servidor, cajas, 1, segundos, lado == 1 ? conLimite : sinLimite);
                }
                solas << ritmo(r[0]);
                conTope << ritmo(r[1]);
                colgada << ritmo(r[2]);
                ratiosTope << (solas.last() > 0 ? conTope.last() / solas.last() : 0.0);
                ratiosColgada << (solas.last() > 0 ? colgada.last() / solas.last() : 0.0);
                // documentoOcioso writes, in the place of a typing window's transactions, when it was let go.
                sueltaMs << double(r[1].transaccionesVentana);
                for (const Resultado &x : r) {
                    errores += x.errores;
                    erroresDocumentos += x.erroresDocumentos;
                }
                if (r[2].transaccionesVentana != 0)
                    ++erroresDocumentos;   // the hung window must never have been let go
                std::cerr << "ronda " << ronda + 1 << ": solas " << solas.last() << " ventas/s, junto a la nota soltada a los "
                          << r[1].transaccionesVentana << " ms " << conTope.last() << " ventas/s, junto a la nota colgada "
                          << colgada.last() << " ventas/s" << std::endl;
            }
            state.counters["ventas/s_solas"] = mediana(solas);
            state.counters["ventas/s_nota_con_tope"] = mediana(conTope);
            state.counters["ventas/s_nota_colgada"] = mediana(colgada);
            state.counters["ratio_con_tope"] = mediana(ratiosTope);
            state.counters["ratio_colgada"] = mediana(ratiosColgada);
            state.counters["suelta_ms"] = mediana(sueltaMs);
            state.counters["tope_ms"] = tope;
            state.counters["errores"] = errores;
            state.counters["errores_documentos"] = erroresDocumentos;
            state.ResumeTiming();
        }
    });
    state.SetLabel(QStringLiteral("%1 cajas solas, junto a una nota ociosa soltada a los %2 ms y junto a una colgada, %3 rondas de %4 s")
                       .arg(cajas)
                       .arg(tope)
                       .arg(rondas)
                       .arg(segundos)
                       .toStdString());
}

// How the shop's sales grow with its tills, beside what bare clients sending the same statements
// sell: 1, 4 and 8 tills on desks of their own, 4 and 8 on one desk, and the same five runs of bare
// clients (bench/VentaEnBruto.h), each run a new shop selling for QV_BENCH_SEGUNDOS (default 8),
// in rounds (QV_BENCH_RONDAS, default 3) whose order turns from round to round, so that the disk's
// slow and quick spells fall on every kind of run. A run's rate is its sales over its selling span.
// Counters: time per sale of each kind of run (medians over the rounds: "una_ms", "cuatro_ms",
// "ocho_ms", with "_mesa" on one desk, "crudo_" for bare clients and "antes_" for the tills of
// another build named by QV_BENCH_ANTES), the speed-ups (median of the rounds' ratios), the slowest
// charge at eight tills (worst of the rounds, each desk setting), the retries inside the sale logic
// and the errors a cashier would see (none may show). Each run also prints, per charge, where its
// time goes on either side (the till's own step, the wait for the series row, the serial section and
// its parts) and the seller's own processor time.
void BM_Escalado(benchmark::State &state)
{
    const int segundos = ajuste("SEGUNDOS", kSegundosPareja, 1);
    const int rondas = ajuste("RONDAS", kParejas, 1);
    struct Tipo {
        const char *nombre;
        int cajas;
        Modo modo;
    };
    const std::vector<Tipo> tipos = bench::unaVez()
                                        ? std::vector<Tipo>{{"una", 1, {}}, {"crudo_una", 1, {true, false}}}
                                        : std::vector<Tipo>{{"una", 1, {}},
                                                            {"cuatro", 4, {}},
                                                            {"cuatro_mesa", 4, {false, true}},
                                                            {"ocho", 8, {}},
                                                            {"ocho_mesa", 8, {false, true}},
                                                            {"crudo_una", 1, {true, false}},
                                                            {"crudo_cuatro", 4, {true, false}},
                                                            {"crudo_cuatro_mesa", 4, {true, true}},
                                                            {"crudo_ocho", 8, {true, false}},
                                                            {"crudo_ocho_mesa", 8, {true, true}}};
    // QV_BENCH_ANTES: the path of another build of this program, whose tills make the same five runs
    // in the same rounds ("antes_"), so that a change is judged before and after in one run.
    std::vector<Tipo> conAntes = tipos;
    if (!bench::unaVez() && !qEnvironmentVariableIsEmpty("QV_BENCH_ANTES"))
        for (const Tipo &t : tipos)
            if (!t.modo.crudas)
                conAntes.push_back({t.nombre == std::string("una")           ? "antes_una"
                                    : t.nombre == std::string("cuatro")      ? "antes_cuatro"
                                    : t.nombre == std::string("cuatro_mesa") ? "antes_cuatro_mesa"
                                    : t.nombre == std::string("ocho")        ? "antes_ocho"
                                                                             : "antes_ocho_mesa",
                                    t.cajas,
                                    {false, t.modo.unaMesa, true}});
    conServidor(state, [&](qvtest::FirebirdServer &servidor) {
        for (auto _ : state) {
            state.PauseTiming();
            std::map<std::string, QList<double>> ritmos;
            std::map<std::string, qint64> peor;
            std::map<std::string, int> errores, reintentos;
            const int n = int(conAntes.size());
            for (int ronda = 0; ronda < rondas; ++ronda) {
                for (int k = 0; k < n; ++k) {
                    // Each round starts further along the list, every other one backwards.
                    const int i = (ronda % 2 == 0 ? k : n - 1 - k) + ronda * 3;
                    const Tipo &t = conAntes[size_t(i % n)];
                    const Resultado r = ejecutaTienda(state, servidor, t.cajas, 0, segundos, t.modo);
                    ritmos[t.nombre] << ritmo(r);
                    peor[t.nombre] = qMax(peor[t.nombre], r.peorCobroUs);
                    errores[t.nombre] += r.errores;
                    reintentos[t.nombre] += r.reintentos;
                    std::cerr << "ronda " << ronda + 1 << ", " << t.nombre << ": " << ritmo(r) << " ventas/s (" << r.ventas
                              << " ventas), peor cobro " << double(r.peorCobroUs) / 1000.0 << " ms, reintentos " << r.reintentos
                              << ", errores " << r.errores << std::endl;
                    // Per charge, where the time goes on either side: the till's own step, the wait
                    // for the series row, and the serial section (the series row held) split into
                    // the stock, the record and the commit.
                    const auto ms = [&](qint64 us) { return double(us) / 1000.0 / qMax(1, r.ventas); };
                    std::cerr << "  por cobro: propias " << ms(r.propiasUs) << " ms, espera serie " << ms(r.esperaUs)
                              << " ms, seccion serial " << ms(r.serialUs) << " ms (stock " << ms(r.stockUs) << ", registro "
                              << ms(r.firmaUs) << ", commit " << ms(r.commitUs) << "; peor "
                              << double(r.peorSerialUs) / 1000.0 << " ms), cpu del vendedor " << ms(r.cpuUs) << " ms (cobro "
                              << ms(r.cpuCobroUs) << " ms)" << std::endl;
                }
            }
            for (const Tipo &t : conAntes) {
                const double v = mediana(ritmos[t.nombre]);
                state.counters[std::string(t.nombre) + "_ms"] = v > 0 ? 1000.0 / v : 0;
                state.counters[std::string("ventas/s_") + t.nombre] = v;
            }
            // Speed-ups: the median of the rounds' own ratios.
            const auto aceleracion = [&](const char *mas, const char *menos) {
                QList<double> r;
                const QList<double> &a = ritmos[mas], &b = ritmos[menos];
                for (int i = 0; i < qMin(a.size(), b.size()); ++i)
                    r << (b[i] > 0 ? a[i] / b[i] : 0);
                return mediana(r);
            };
            if (!bench::unaVez()) {
                for (const char *prefijo : {"", "crudo_", "antes_"}) {
                    const std::string p(prefijo);
                    if (ritmos[p + "una"].isEmpty())
                        continue;
                    state.counters["x_" + p + "cuatro_una"] = aceleracion((p + "cuatro").c_str(), (p + "una").c_str());
                    state.counters["x_" + p + "cuatro_mesa_una"] = aceleracion((p + "cuatro_mesa").c_str(), (p + "una").c_str());
                    state.counters["x_" + p + "ocho_cuatro"] = aceleracion((p + "ocho").c_str(), (p + "cuatro").c_str());
                    state.counters["x_" + p + "ocho_cuatro_mesa"] =
                        aceleracion((p + "ocho_mesa").c_str(), (p + "cuatro_mesa").c_str());
                }
                state.counters["peor_cobro_ocho_ms"] = double(peor["ocho"]) / 1000.0;
                state.counters["peor_cobro_ocho_mesa_ms"] = double(peor["ocho_mesa"]) / 1000.0;
                state.counters["peor_cobro_crudo_ocho_ms"] = double(peor["crudo_ocho"]) / 1000.0;
                state.counters["peor_cobro_crudo_ocho_mesa_ms"] = double(peor["crudo_ocho_mesa"]) / 1000.0;
                if (!ritmos["antes_una"].isEmpty()) {
                    state.counters["peor_cobro_antes_ocho_ms"] = double(peor["antes_ocho"]) / 1000.0;
                    state.counters["peor_cobro_antes_ocho_mesa_ms"] = double(peor["antes_ocho_mesa"]) / 1000.0;
                }
            }
            int e = 0, eCrudos = 0, re = 0;
            for (const Tipo &t : conAntes) {
                (t.modo.crudas ? eCrudos : e) += errores[t.nombre];
                if (!t.modo.crudas)
                    re += reintentos[t.nombre];
            }
            state.counters["errores"] = e;
            state.counters["errores_crudos"] = eCrudos;
            state.counters["reintentos"] = re;
            state.ResumeTiming();
        }
    });
    state.SetLabel(QStringLiteral("1, 4 y 8 cajas y clientes crudos, cada una en su caja o todas en una, %1 rondas de %2 s "
                                  "(medianas)")
                       .arg(rondas)
                       .arg(segundos)
                       .toStdString());
}

// Each run is a server and a new shop: the single pass makes one of each, on two tills and on one
// till beside one document window.
void cajasEnServidor(benchmark::internal::Benchmark *b)
{
    if (bench::unaVez()) {
        b->Args({2, 0});
        b->Args({2, 1});
        return;
    }
    for (int cajas : {1, 2, 4, 8})
        b->Args({cajas, 0});
    for (int cajas : {4, 8})
        b->Args({cajas, 1});
}

void cajasYDocumentos(benchmark::internal::Benchmark *b)
{
    if (bench::unaVez())
        b->Args({1, 1});
    else
        b->Args({4, 2});
}

void cajasYDiferidaOciosa(benchmark::internal::Benchmark *b)
{
    b->Arg(bench::unaVez() ? 1 : 4);
}

BENCHMARK(BM_CajasEnServidor)->Apply(cajasEnServidor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Escalado)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CajasYDocumentos)->Apply(cajasYDocumentos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CajasYDiferidaOciosa)->Apply(cajasYDiferidaOciosa)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_CRUDO")) {
        QCoreApplication app(argc, argv);
        return cajaCruda();
    }
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_CAJA") || !qEnvironmentVariableIsEmpty("QV_BENCH_DOCUMENTO")) {
        tuneHeapForDatasets();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        if (!qEnvironmentVariableIsEmpty("QV_BENCH_CAJA"))
            return caja();
        return qEnvironmentVariableIsEmpty("QV_BENCH_OCIOSA_MS") ? documento() : documentoOcioso();
    }
    return bench::ejecutaConVentanas(argc, argv, [] {}, [] {});
}
