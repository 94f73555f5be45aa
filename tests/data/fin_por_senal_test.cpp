// The desktop's end (SIGTERM at logout or shutdown, SIGHUP when the session goes) sent from outside to
// a running program, at the company selection, at the login and at the main window: the program
// ends as "Salir" does, with 0 and at once, and says nothing of a lost connection. The engine's
// client library reacts to the same signals on a thread of its own, so the start runs in a process
// of its own (this test program again) and each case is repeated: a race shows in some runs only.
#include "arranque_fixture.h"
#include "data/TFRAccesoUsuario.h"
#include "data/TFRMDSelEmpresas.h"
#include "platform/ui/FinPorSenal.h"
#include "support/ProcesoHijo.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char *kMarca = "QV_ESPERA_A_LA_PERSONA";

QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

// Once the loop of the window that waits for the person runs.
void avisaEspera()
{
    QTimer::singleShot(0, qApp, [] {
        std::fputs(kMarca, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

// ---- the program (child process) ----

TEST(FinPorSenalExterna, DISABLED_Programa)
{
    if (entorno("QV_SENAL_VENTANA").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    // As the program's main() does before anything else.
    FinPorSenal::ReservarSenales();
    const QString ventana = entorno("QV_SENAL_VENTANA");
    const int empresa = entorno("QV_SENAL_EMPRESA").toInt();
    const int ejercicio = entorno("QV_SENAL_EJERCICIO").toInt();
    TArranque::Opciones opciones;
    opciones.dirPrograma = entorno("QV_SENAL_PROGRAMA");
    opciones.raizConfiguracion = entorno("QV_SENAL_CONFIGURACION");
    opciones.raizDatos = entorno("QV_SENAL_DATOS_USUARIO");
    ScopedScriptedDialogs boxes;
    // The windows are shown as the program shows them; the one named waits for the person.
    boxes->answerDialog(
        [&](QDialog &d) {
            if (ventana == QLatin1String("seleccion")) {
                avisaEspera();
                return d.exec();
            }
            return static_cast<TFRMDSelEmpresas &>(d).SeleccionaEjercicio(empresa, ejercicio) ? int(QDialog::Accepted)
                                                                                                : int(QDialog::Rejected);
        },
        QStringLiteral("TFRMDSelEmpresas"));
    boxes->answerDialog(
        [&](QDialog &d) {
            if (ventana == QLatin1String("acceso")) {
                avisaEspera();
                return d.exec();
            }
            auto &login = static_cast<TFRAccesoUsuario &>(d);
            login.ENombre->setText(QStringLiteral("admin"));
            login.EPassword->setText(QStringLiteral("admin"));
            login.BAcceder->click();
            // The main window and its loop follow.
            avisaEspera();
            return d.result();
        },
        QStringLiteral("TFRAccesoUsuario"));
    TArranque arranque(opciones);
    EXPECT_EQ(arranque.Ejecutar(), 0);
    EXPECT_EQ(arranque.DMDB(), nullptr);
}

// ---- the desktop (parent) ----

struct CasoSenal {
    const char *ventana;
    int senal;
};

void PrintTo(const CasoSenal &c, std::ostream *os)
{
    *os << c.ventana << '/' << c.senal;
}

class FinPorSenalExterna : public ArranqueTest, public ::testing::WithParamInterface<CasoSenal>
{
};

TEST_P(FinPorSenalExterna, TerminaComoSalirSinQuedarseColgado)
{
    const CasoSenal &c = GetParam();
    constexpr int kVeces = 6;
    for (int vez = 1; vez <= kVeces; ++vez) {
        SCOPED_TRACE(vez);
        std::unique_ptr<QProcess> p(qvtest::lanzaHijo(
            QStringLiteral("FinPorSenalExterna.DISABLED_Programa"),
            {{QStringLiteral("QV_SENAL_VENTANA"), QString::fromLatin1(c.ventana)},
             {QStringLiteral("QV_SENAL_EMPRESA"), QString::number(empresa)},
             {QStringLiteral("QV_SENAL_EJERCICIO"), QString::number(ejercicio)},
             {QStringLiteral("QV_SENAL_PROGRAMA"), opciones.dirPrograma},
             {QStringLiteral("QV_SENAL_CONFIGURACION"), opciones.raizConfiguracion},
             {QStringLiteral("QV_SENAL_DATOS_USUARIO"), opciones.raizDatos},
             {QStringLiteral("XDG_CONFIG_HOME"), opciones.raizConfiguracion},
             {QStringLiteral("XDG_DATA_HOME"), opciones.raizDatos}}));
        QByteArray salida;
        // The bounds below only end a run that has gone wrong.
        while (!salida.contains(kMarca) && p->waitForReadyRead(120000))
            salida += p->readAll();
        ASSERT_TRUE(salida.contains(kMarca)) << salida.toStdString();
        ASSERT_EQ(::kill(pid_t(p->processId()), c.senal), 0);
        const bool termino = p->waitForFinished(60000);
        if (!termino) {
            p->kill();
            p->waitForFinished();
        }
        salida += p->readAll();
        ASSERT_TRUE(termino) << "el programa no terminó con la señal\n" << salida.toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << salida.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << salida.toStdString();
        EXPECT_FALSE(salida.contains("perdido la conexi")) << salida.toStdString();
    }
    // Nor the program's log.
    QDirIterator registros(tmp.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (registros.hasNext()) {
        QFile f(registros.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("perdido la conexi")) << f.fileName().toStdString();
    }
    // The data folder is free for the next start.
    TArranque otra(opciones);
    EXPECT_TRUE(otra.Iniciar());
}

INSTANTIATE_TEST_SUITE_P(Ventanas, FinPorSenalExterna,
                         ::testing::Values(CasoSenal{"seleccion", SIGTERM}, CasoSenal{"seleccion", SIGHUP},
                                           CasoSenal{"acceso", SIGTERM}, CasoSenal{"acceso", SIGHUP},
                                           CasoSenal{"principal", SIGTERM}, CasoSenal{"principal", SIGHUP}),
                         [](const auto &i) {
                             return std::string(i.param.ventana) + (i.param.senal == SIGTERM ? "_SIGTERM" : "_SIGHUP");
                         });

} // namespace
