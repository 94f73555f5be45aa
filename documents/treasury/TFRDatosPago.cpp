#include "documents/treasury/TFRDatosPago.h"

#include "core/TIdioma.h"
#include "platform/db/DataSet.h"

#include <QAction>

TFRDatosPago::TFRDatosPago(QWidget *owner) : TFRDatosCobroPago(LadoRemesa::Pago(), owner)
{
    for (QAction *a : {AcVerificar, AcNorma19, AcNorma58})
        a->setVisible(false);
    // A new payment is posted first, so that documents can be linked to its code.
    if (TablaDatos->state() == DataSetState::Insert) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}
