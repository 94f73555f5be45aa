#include "documents/treasury/TFrNuevoPago.h"

TFrNuevoPago::TFrNuevoPago(QWidget *owner) : TFrNuevoCobro(owner, false) {}
