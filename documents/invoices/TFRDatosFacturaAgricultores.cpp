#include "documents/invoices/TFRDatosFacturaAgricultores.h"

TFRDatosFacturaAgricultores::TFRDatosFacturaAgricultores(QWidget *owner) : TFRDatosFacturaProveedoresPadre(owner)
{
    setObjectName(QStringLiteral("TFRDatosFacturaAgricultores"));
    setWindowTitle(QStringLiteral("Facturas Emitidas"));
}

TFRDatosFacturaAgricultores::~TFRDatosFacturaAgricultores() = default;
