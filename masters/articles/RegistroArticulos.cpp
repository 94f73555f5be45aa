#include "masters/articles/RegistroArticulos.h"

#include "data/TRegistroVentanas.h"
#include "forms/framework/IEntradaCodigoBarras.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "masters/articles/TFRDatosEtiqueta.h"
#include "masters/articles/TFRGestionTempEtiquetas.h"

#include <memory>

std::unique_ptr<IEntradaCodigoBarras> CrearEntradaCodigoBarras();

void RegistrarArticulos()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRGestionTempEtiquetas"), TRegistroVentanas::Propio(), [](QWidget *o) {
        return std::unique_ptr<QDialog>(new TFRGestionTempEtiquetas(o));
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRDatosEtiqueta"), TRegistroVentanas::Propio(), [](QWidget *o) {
        return std::unique_ptr<QDialog>(new TFRDatosEtiqueta(o));
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRArticulosAlmacen"), TRegistroVentanas::Propio(), [](QWidget *o) {
        return std::unique_ptr<QDialog>(new TFRArticulosAlmacen(o, false));
    });
    IEntradaCodigoBarras::Instalar(CrearEntradaCodigoBarras());
}
