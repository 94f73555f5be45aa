#include "data/TArranque.h"
#include "platform/db/HeapTuning.h"
#include "platform/ui/FinPorSenal.h"
#include "platform/ui/FuentesAdelantadas.h"
#include "platform/ui/QvApplication.h"
#include "documents/RegistroDocumentos.h"
#include "pos/RegistroPrograma.h"

#ifndef QV_VERSION_PROYECTO
#define QV_VERSION_PROYECTO "4.0.0"
#endif
#ifndef QV_VERSION_FICHERO
#define QV_VERSION_FICHERO "4.0.0.0"
#endif

// The file version, where the updater reads it from the program file without running it.
extern "C" __attribute__((used)) const char kQvVersionFichero[] = "QVFILEVERSION=" QV_VERSION_FICHERO;

int main(int argc, char *argv[])
{
    // Before any thread starts: none of them, the engine's included, is interrupted by the end
    // the desktop asks for; the program's own waiting thread takes it (FinPorSenal).
    FinPorSenal::ReservarSenales();
    tuneHeapForDatasets();
    keepLocalTimeZoneLoaded();
    // After the environment is set: the reading looks at it.
    FuentesAdelantadas fuentes;
    QvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qv40ZevTPV"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION_PROYECTO));
    // Every library puts its windows and routines in the registry the shell asks; the commercial
    // documents sit above the counter's library, so they register after it.
    RegistrarPrograma();
    RegistrarDocumentos();
    int codigo = 0;
    {
        TArranque::Opciones opciones;
        opciones.argumentos = QCoreApplication::arguments().mid(1);
        TArranque arranque(opciones);
        codigo = arranque.Ejecutar();
    }
    return codigo;
}
