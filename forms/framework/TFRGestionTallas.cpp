#include "forms/framework/TFRGestionTallas.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"

namespace {

DataSet *tallas()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return &d->TTalla;
}

} // namespace

TFRGestionTallas::TFRGestionTallas(QWidget *owner) : TFRGestionSimple(owner, tallas())
{
    setObjectName(QStringLiteral("TFRGestionTallas"));
    setTitulo(QStringLiteral("Tallas"));
}
