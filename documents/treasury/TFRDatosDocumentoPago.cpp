#include "documents/treasury/TFRDatosDocumentoPago.h"

#include "core/TIdioma.h"
#include "forms/framework/Busquedas.h"
#include "platform/db/DataSet.h"
#include "platform/db/SilentAbort.h"

TFRDatosDocumentoPago::TFRDatosDocumentoPago(QWidget *owner) : TFRDatosDocumento(LadoDocumento::Pago(), owner)
{
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRDatosDocumentoPago::BuscarCliente()
{
    if (Consultando)
        throw SilentAbort();
    if (TablaDatos->state() == DataSetState::Browse)
        TablaDatos->edit();
    BuscaProveedor(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_PROVEEDOR")));
}
