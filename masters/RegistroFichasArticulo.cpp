#include "masters/RegistroFichasArticulo.h"

#include "data/TRegistroVentanas.h"
#include "masters/TFRCDatosArticulo.h"
#include "masters/TFRDatosArticuloProveedores.h"
#include "masters/TFRStocksArticulo.h"
#include "masters/TFrCodigosBarras.h"
#include "masters/TFrEnlaceWeb.h"
#include "masters/TFrTraspasarArticulo.h"

void RegistrarFichasArticulo()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRCDatosArticulo"),
                                        [](QWidget *o) { return std::make_unique<TFRCDatosArticulo>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrEnlaceWeb"), [](QWidget *o) { return std::make_unique<TFrEnlaceWeb>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrCodigosBarras"),
                                        [](QWidget *o) { return std::make_unique<TFrCodigosBarras>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRStocksArticulo"),
                                        [](QWidget *o) { return std::make_unique<TFRStocksArticulo>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRDatosArticuloProveedores"),
                                        [](QWidget *o) { return std::make_unique<TFRDatosArticuloProveedores>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrTraspasarArticulo"),
                                        [](QWidget *o) { return std::make_unique<TFrTraspasarArticulo>(o); });
}
