// The program's start up to its first window, the company selection, beside a bare Qt program that
// attaches the same multi-company database and shows one window. The start is wanted within 1.5
// times the bare one, and under 0.3 s on a quiet machine: the counters give both figures and their
// ratio (medians of the runs).
//
// BM_ArranqueProcesoHastaSeleccionEmpresa launches both as processes (the program's binary and
// bench/arranque_desnudo), from the launch to the window painted: loader, libraries and static
// initialisation included. BM_ArranqueHastaSeleccionEmpresa repeats the start inside this process,
// without those, which shows what the program's own start-up costs.
#include "BenchSupport.h"

#include "core/TConstantes.h"
#include "data/TArranque.h"
#include "data/TFRPral25TPV.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/MedidaArranque.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_datos;
TArranque::Opciones g_opciones;

void prepara()
{
    g_dir = new QTemporaryDir;
    g_datos = g_dir->filePath(QStringLiteral("datos"));
    QDir().mkpath(g_datos);
    const QString multi = QDir(g_datos).filePath(QStringLiteral("qvmultiemp.gdb"));
#ifdef QV_BENCH_PLANTILLA
    if (bench::unaVez()) {
        qvtest::copyTemplate(qvtest::multiCompanyTemplate(), multi);
    } else
#endif
    {
        SchemaBuilder b;
        b.createMultiCompanyDatabase(multi, QStringLiteral("SYSDBA"), QString());
        if (!b.ok())
            throw std::runtime_error(b.failureReport().toStdString());
    }
    g_opciones.dirPrograma = g_dir->filePath(QStringLiteral("programa"));
    g_opciones.raizConfiguracion = g_dir->filePath(QStringLiteral("config"));
    g_opciones.raizDatos = g_dir->filePath(QStringLiteral("datosusuario"));
    QDir().mkpath(g_opciones.dirPrograma);
    TConstantes k(QString::fromLatin1(TArranque::kCarpetaConfiguracion));
    k.setRaizConfiguracion(g_opciones.raizConfiguracion);
    QDir().mkpath(k.DirIni());
    IniFile ini(k.CIniFile());
    ini.WriteString(QStringLiteral("ACCESO"), QStringLiteral("DataDir"), g_datos + u'/');
}

// Seconds from nothing to the company selection shown, the program's own start-up (settings,
// dictionary, data modules, main window) included; the selection is then cancelled.
double unArranque()
{
    auto *dialogos = static_cast<ScriptedDialogService *>(&DialogService::instance());
    QElapsedTimer reloj;
    double hastaVentana = -1;
    dialogos->answerDialog(
        [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            hastaVentana = double(reloj.nsecsElapsed()) * 1e-9;
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFRMDSelEmpresas"));
    reloj.start();
    {
        TArranque arranque(g_opciones);
        if (!arranque.Iniciar())
            throw std::runtime_error("no arranca");
        arranque.Ventana()->show();
        QApplication::processEvents();
        arranque.Ventana()->hide();
    }
    if (hastaVentana < 0)
        throw std::runtime_error("no se mostró la selección de empresa");
    return hastaVentana;
}

// Seconds for the bare program: the same database attached, one window shown.
double unoDesnudo()
{
    QElapsedTimer reloj;
    reloj.start();
    Connection c(QDir(g_datos).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
    c.connect();
    QWidget w;
    w.resize(400, 300);
    w.show();
    QApplication::processEvents();
    const double s = double(reloj.nsecsElapsed()) * 1e-9;
    w.hide();
    c.disconnect();
    return s;
}

// Seconds from launching `programa` to its line saying the measured window was painted; the
// process is then left to end by itself (not timed).
double unProceso(const QString &programa, const QStringList &argumentos)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QString::fromLatin1(MedidaArranque::kVariable), QStringLiteral("1"));
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's settings and user folders are those prepared for this run.
    entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), g_opciones.raizConfiguracion);
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), g_opciones.raizDatos);
    QProcess p;
    p.setProcessEnvironment(entorno);
    QByteArray salida;
    double hastaVentana = -1;
    QElapsedTimer reloj;
    reloj.start();
    p.start(programa, argumentos);
    while (hastaVentana < 0 && p.waitForReadyRead(120000)) {
        salida += p.readAllStandardOutput();
        if (salida.contains(MedidaArranque::kMarca))
            hastaVentana = double(reloj.nsecsElapsed()) * 1e-9;
    }
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    if (hastaVentana < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 no llegó a su ventana (código %2): %3")
                                     .arg(programa)
                                     .arg(p.exitCode())
                                     .arg(QString::fromLocal8Bit(p.readAllStandardError().right(2000)))
                                     .toStdString());
    return hastaVentana;
}

void BM_ArranqueProcesoHastaSeleccionEmpresa(benchmark::State &state)
{
    const QString multi = QDir(g_datos).filePath(QStringLiteral("qvmultiemp.gdb"));
    std::vector<double> programa, desnudo, razones;
    bool programaPrimero = true;
    for (auto _ : state) {
        try {
            // Which goes first alternates, so both meet the same phases of a shared machine.
            for (const bool esPrograma : {programaPrimero, !programaPrimero}) {
                if (esPrograma)
                    programa.push_back(unProceso(QString::fromUtf8(QV_PROGRAMA_TPV), {}));
                else
                    desnudo.push_back(unProceso(QString::fromUtf8(QV_ARRANQUE_DESNUDO), {multi}));
            }
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        programaPrimero = !programaPrimero;
        razones.push_back(programa.back() / desnudo.back());
        state.SetIterationTime(programa.back());
    }
    // The ratio of each pair run back to back: a busy machine slows both of a pair alike.
    state.counters["programa_ms"] = bench::mediana(programa) * 1000;
    state.counters["desnudo_ms"] = bench::mediana(desnudo) * 1000;
    state.counters["razon"] = bench::mediana(razones);
    if (!razones.empty()) {
        state.counters["razon_min"] = *std::min_element(razones.begin(), razones.end());
        state.counters["razon_max"] = *std::max_element(razones.begin(), razones.end());
    }
}

// Single pairs range over about 1.0 to 2.0 on a shared machine: 31 pairs keep the median steady.
BENCHMARK(BM_ArranqueProcesoHastaSeleccionEmpresa)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::veces(31));

void BM_ArranqueHastaSeleccionEmpresa(benchmark::State &state)
{
    std::vector<double> programa, desnudo;
    for (auto _ : state) {
        try {
            desnudo.push_back(unoDesnudo());
            programa.push_back(unArranque());
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(programa.back());
    }
    const double p = bench::mediana(programa), d = bench::mediana(desnudo);
    state.counters["programa_ms"] = p * 1000;
    state.counters["desnudo_ms"] = d * 1000;
    state.counters["razon"] = d > 0 ? p / d : 0;
}

BENCHMARK(BM_ArranqueHastaSeleccionEmpresa)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::veces(10));

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        delete g_dir;
        g_dir = nullptr;
    });
}
