#include "documents/actions/TFrProcesoFacturacionCompra.h"

#include "documents/actions/TFrProcesoFacturacionCompraAvanzada.h"
#include "forms/framework/GestionBrowses.h"
#include "platform/ui/DialogService.h"

#include <QLineEdit>

TFrProcesoFacturacionCompra::TFrProcesoFacturacionCompra(QWidget *owner) : TFrProcesoFacturacionVenta(owner)
{
    prepararCompra();
}

void TFrProcesoFacturacionCompra::abrirAvanzada()
{
    TFrProcesoFacturacionCompraAvanzada f(this);
    DialogService::instance().execDialog(f);
}

void TFrProcesoFacturacionCompra::buscarTercero()
{
    const QVariant c = GestionProveedores(this, true);
    if (!c.isNull())
        ECliente->setText(c.toString());
}

void TFrProcesoFacturacionCompra::buscarAlbaran()
{
    const int a = GestionAlbaranesCompra(this, true);
    if (a != 0)
        EAlbaran->setText(QString::number(a));
}
