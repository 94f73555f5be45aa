#include "documents/orders/AccionConfirmarPedido.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/orders/TFrConfirmacionPedido.h"
#include "documents/orders/TServicioConfirmacion.h"
#include "forms/framework/RetencionDocumento.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>

int AccionConfirmarPedido::Ejecutar(QWidget *owner, const QVariantMap &parametros)
{
    TDM &d = DmRegistro();
    auto *lista = qobject_cast<DataSet *>(parametros.value(QStringLiteral("dataset")).value<QObject *>());
    Table &cab = d.TPedidoCompra;
    if (!cab.active())
        cab.open();
    const QVariant codigo = lista && lista->active() && !lista->isEmpty() ? lista->fieldValue(QStringLiteral("CODIGO"))
                                                                          : cab.fieldValue(QStringLiteral("CODIGO"));
    if (codigo.isNull())
        return QDialog::Rejected;
    TransactionGuard tx(d.connection().defaultTransaction());
    // The confirmation is typed with the window open: held, so no row stays locked meanwhile.
    RetencionDocumento retencion(cab, TIdioma::instancia().traduce(QStringLiteral("Pedido de compra")));
    cab.refresh();
    if (!cab.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ALB_PEDIDO_NO_ENCONTRADO"), {codigo.toString()}));
    Table &lineas = d.TDtPedidoCompra;
    if (!lineas.active())
        lineas.open();
    lineas.refresh();
    cab.edit();
    auto deshacer = [&] {
        if (lineas.isEditing())
            lineas.cancel();
        if (cab.isEditing())
            cab.cancel();
    };
    int resultado = QDialog::Rejected;
    bool acumulado = false;
    try {
        TFrConfirmacionPedido f(owner);
        if (f.ConfirmaRecibidas())
            resultado = DialogService::instance().execDialog(f);
        if (resultado == QDialog::Accepted) {
            if (lineas.isEditing())
                lineas.post();
            if (cab.isEditing())
                cab.post();
            acumulado = f.CBAcumular->isChecked();
            if (!acumulado)
                TServicioConfirmacion(d.connection()).Dividir(codigo.toInt());
            tx.commit();
        }
    } catch (...) {
        deshacer();
        throw;
    }
    deshacer();
    if (resultado != QDialog::Accepted)
        tx.rollback();
    cab.refresh();
    lineas.refresh();
    // Told once the confirmation is stored (its answer changes nothing), so no box is left
    // waiting while the order is locked.
    if (resultado == QDialog::Accepted && acumulado)
        TUtilMensajes::Pregunta(QStringLiteral("MSG_PROCESO_CONFIRMACION"), 1);
    return resultado;
}
