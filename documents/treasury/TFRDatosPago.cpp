#include "documents/treasury/TFRDatosPago.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"

#include <QAction>
#include <QLabel>

TFRDatosPago::TFRDatosPago(QWidget *owner) : TFRDatosCobroPago(owner)
{
    setObjectName(QStringLiteral("TFRDatosPago"));
    setWindowTitle(QStringLiteral("Datos del Pago"));
    TablaDatos = TablaRegistro(owner, m_dm.TPago);
    TablaRecibos = &m_dm.TDocPago;
    C_COBROPAGO = QStringLiteral("C_PAGO");
    FormRecibos = QStringLiteral("TFRDatosDocumentoPago");
    for (DataSet *t : {static_cast<DataSet *>(&m_dm.TBanco), static_cast<DataSet *>(&m_dm.TDivisa), static_cast<DataSet *>(&m_dm.TSerie)})
        if (!t->active())
            t->open();
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    TConstructorCampos c(m_cabecera, TablaDatos);
    c.fecha(QStringLiteral("DBEFechaEmision"), QStringLiteral("Fecha de Pago"), QStringLiteral("FECHAEMISION"));
    c.lookup(QStringLiteral("DBLSerie"), QStringLiteral("Serie"), QStringLiteral("C_SERIE"), &m_dm.TSerie, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.lookup(QStringLiteral("DBLBanco"), QStringLiteral("Banco"), QStringLiteral("C_BANCO"), &m_dm.TBanco, QStringLiteral("CODIGO"),
             QStringLiteral("NOMBRE"));
    c.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &m_dm.TDivisa, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.edit(QStringLiteral("DBEAnotaciones"), QStringLiteral("Anotaciones"), QStringLiteral("ANOTACIONES"));
    // The state's caption takes its own row above its boxes (unplaced, it was drawn over the first row).
    c.layout()->addRow(c.etiqueta(QStringLiteral("LEstado"), QStringLiteral("Estado del pago")));
    c.check(QStringLiteral("DBCBPagado"), QStringLiteral("Pagado"), QStringLiteral("COBRADO"));
    c.check(QStringLiteral("DBCBContabilizado"), QStringLiteral("Contabilizado"), QStringLiteral("CONTABILIZADO"));
    c.check(QStringLiteral("DBCBEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO"));
    LTituloDocumentos->setText(QStringLiteral("Nº. Documentos en el pago:"));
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

void TFRDatosPago::CancelaCodigo(const QVariant &codigo)
{
    DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORPago"), codigo);
}

QString TFRDatosPago::TextoCancelar() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_CANCELAR_PAGO"));
}

QString TFRDatosPago::TextoTodosPagados() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_TODOS_PAGADOS_PAGO"));
}

QString TFRDatosPago::TextoQuitar() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_QUITAR_PAGO"));
}
