#include "data/TArranque.h"
#include "forms/RegistroForms.h"
#include "forms/RegistroImpresos.h"
#include "forms/RegistroBrowses.h"
#include "masters/RegistroFichasArticulo.h"
#include "platform/db/HeapTuning.h"
#include "platform/ui/QvApplication.h"
#include "pos/RegistroTPV.h"

#ifndef QV_VERSION_PROYECTO
#define QV_VERSION_PROYECTO "4.0.0"
#endif

int main(int argc, char *argv[])
{
    tuneHeapForDatasets();
    QvApplication app(argc, argv);
    RegistrarBrowses();
    QApplication::setApplicationName(QStringLiteral("Qv40ZevTPV"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION_PROYECTO));
    RegistrarVentanasForms();
    RegistrarImpresos();
    RegistrarVentanasTPV();
    RegistrarFichasArticulo();
    int codigo = 0;
    {
        TArranque::Opciones opciones;
        opciones.argumentos = QCoreApplication::arguments().mid(1);
        TArranque arranque(opciones);
        codigo = arranque.Ejecutar();
    }
    return codigo;
}
