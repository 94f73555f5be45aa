#include "documents/treasury/TFRDatosDocumentoCobro.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/Busquedas.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"

TFRDatosDocumentoCobro::TFRDatosDocumentoCobro(QWidget *owner) : TFRDatosDocumento(owner)
{
    setObjectName(QStringLiteral("TFRDatosDocumentoCobro"));
    setWindowTitle(QStringLiteral("Datos del documento de cobro"));
    TablaDatos = TablaRegistro(owner, m_dm.TRecibo);
    C_CobroPago = TablaDatos->fieldByName(QStringLiteral("C_COBRO"));
    NombreCampoCliente = QStringLiteral("C_Cliente");
    CrearControles(true);
    TConstructorCampos c(m_pagina, TablaDatos);
    c.edit(QStringLiteral("DBEIBAN"), QStringLiteral("IBAN"), QStringLiteral("IBAN"));
    c.edit(QStringLiteral("DBEBIC"), QStringLiteral("BIC"), QStringLiteral("BIC"));
    c.fecha(QStringLiteral("DBEVtoOriginal"), QStringLiteral("Vto. Original"), QStringLiteral("FECHAVENCIMIENTOORIGINAL"));
    BBGenerarDuplicado = c.boton(QStringLiteral("BBGenerarDuplicado"), QStringLiteral("Generar Duplicado"));
    BBActIBAN = c.boton(QStringLiteral("BBActIBAN"), QStringLiteral("Act. IBAN"));
    connect(BBGenerarDuplicado, &QPushButton::clicked, this, [this] { runGuarded([this] { GenerarDuplicado(); }); });
    connect(BBActIBAN, &QPushButton::clicked, this, [this] { runGuarded([this] { CopiarDatosBanco(); }); });
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

bool TFRDatosDocumentoCobro::CobroPagoCerrado()
{
    return cerradoEn(m_dm.TCobro);
}

void TFRDatosDocumentoCobro::CopiarDatosBanco()
{
    Table &clientes = m_dm.TCliente;
    if (!clientes.active())
        clientes.open();
    // Read by its key as stored now (a customer's account may have changed at another workstation).
    const QStringList campos{QStringLiteral("ENTIDAD"), QStringLiteral("AGENCIA"), QStringLiteral("CUENTACORRIENTE"),
                             QStringLiteral("DIGITOCONTROL"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
                             QStringLiteral("CODIGO")};
    const QVariant codigo = TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"));
    const QVariantList valores = codigo.isNull() ? QVariantList()
                                                 : clientes.lookup(QStringLiteral("CODIGO"), codigo, campos.join(QLatin1Char(';'))).toList();
    if (valores.size() != campos.size() || valores.last().isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_CLIENTE_NO_ENCONTRADO")));
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    for (int i = 0; i < campos.size() - 1; ++i)
        TablaDatos->fieldByName(campos[i])->setValue(valores[i]);
}

void TFRDatosDocumentoCobro::CancelaCodigo(const QVariant &codigo)
{
    DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORRecibo"), codigo);
}

void TFRDatosDocumentoCobro::BuscarCliente()
{
    BuscaCliente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_CLIENTE")));
}

void TFRDatosDocumentoCobro::GenerarDuplicado()
{
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_DUPLICA_REGISTRO"), {TIdioma::instancia().traduce(QStringLiteral("recibo"))}))
        throw SilentAbort();
    const bool negativo = TUtilMensajes::Pregunta(QStringLiteral("MSG_RECIBO_DEVOLUCION"));
    if (TablaDatos->isEditing())
        TablaDatos->post();
    TServicioRemesa(m_dm.connection(), TransaccionDe(*TablaDatos))
        .DuplicarDevuelto(TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), negativo);
    TablaDatos->refreshRecord();
}
