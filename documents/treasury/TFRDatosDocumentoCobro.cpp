#include "documents/treasury/TFRDatosDocumentoCobro.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/Busquedas.h"
#include "masters/common/TConstructorCampos.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"

TFRDatosDocumentoCobro::TFRDatosDocumentoCobro(QWidget *owner) : TFRDatosDocumento(LadoDocumento::Cobro(), owner)
{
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
