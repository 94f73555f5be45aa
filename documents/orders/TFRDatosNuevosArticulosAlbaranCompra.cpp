/*
 * Opens the new-articles window on the purchase delivery note and its lines held in the main data
 * module. It also makes a line take that article's purchase defaults when its article is changed
 * in the grid.
 */
#include "documents/orders/TFRDatosNuevosArticulosAlbaranCompra.h"

#include "masters/common/TablaRegistro.h"
#include "platform/ui/DialogService.h"

TFRDatosNuevosArticulosAlbaranCompra::TFRDatosNuevosArticulosAlbaranCompra(QWidget *owner)
    : TFRDatosNuevosArticulosAlbaran(owner, DmRegistro().TPedido, DmRegistro().TDtPedido)
{
    setObjectName(QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"));
    // A note line whose article is changed in the grid takes the purchase-line defaults of that
    // article for the note's currency and supplier.
    connect(TablaDatosDetalle, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || f->fieldName() != QLatin1String("C_ARTICULO") || !TablaDatosDetalle->isEditing() || m_enCambio)
            return;
        runGuarded([this, f] {
            // While the defaults are written the flag is set, so any change they make to the line
            // returns at once. Fin's destructor clears the flag even when the call throws.
            m_enCambio = true;
            struct Fin {
                bool &b;
                ~Fin() { b = false; }
            } fin{m_enCambio};
            int talla = 0, tallaDefecto = 0, color = 0;
            DmRegistro().DoDtPedidoNewArticulo(f->asString(), Tabladatos->fieldValue(QStringLiteral("C_DIVISA")).toString(),
                                               Tabladatos->fieldValue(QStringLiteral("C_PROVEEDOR")).toInt(), *TablaDatosDetalle,
                                               talla, tallaDefecto, color);
        });
    });
}
