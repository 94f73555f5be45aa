#include "documents/treasury/TFRDatosDocumentoPago.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "forms/framework/Busquedas.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBEdit.h"

#include <QLabel>

TFRDatosDocumentoPago::TFRDatosDocumentoPago(QWidget *owner) : TFRDatosDocumento(owner)
{
    setObjectName(QStringLiteral("TFRDatosDocumentoPago"));
    setWindowTitle(QStringLiteral("Datos del documento de Pago"));
    TablaDatos = TablaRegistro(owner, m_dm.TDocPago);
    C_CobroPago = TablaDatos->fieldByName(QStringLiteral("C_PAGO"));
    NombreCampoCliente = QStringLiteral("C_Proveedor");
    CrearControles(false);
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

bool TFRDatosDocumentoPago::CobroPagoCerrado()
{
    return cerradoEn(m_dm.TPago);
}

void TFRDatosDocumentoPago::CopiarDatosBanco()
{
    Table &prov = m_dm.TProveedores;
    if (!prov.active())
        prov.open();
    const QVariant codigo = TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR"));
    if (codigo.isNull() || !prov.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_PROVEEDOR_NO_ENCONTRADO")));
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    for (const char *campo : {"ENTIDAD", "AGENCIA", "CUENTACORRIENTE", "NOMBREBANCO", "DIRECCIONBANCO",
                              "POBLACIONBANCO", "CPOSTALBANCO", "TELEFONOBANCO", "FAXBANCO"}) {
        const QString n = QString::fromLatin1(campo);
        if (Field *f = prov.findField(n))
            TablaDatos->fieldByName(n)->setValue(f->value());
    }
}

void TFRDatosDocumentoPago::CancelaCodigo(const QVariant &codigo)
{
    DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORDocPago"), codigo);
}

void TFRDatosDocumentoPago::BuscarCliente()
{
    if (Consultando)
        throw SilentAbort();
    if (TablaDatos->state() == DataSetState::Browse)
        TablaDatos->edit();
    BuscaProveedor(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_PROVEEDOR")));
}
