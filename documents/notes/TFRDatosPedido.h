#pragma once

// The delivery-note form bound to the purchase tables (TPEDIDO and its lines TDETALLEPEDIDO):
// supplier defaults, purchase-line defaults, the header check and the give-back of a number.
// Never opened by itself (TFRDatosPedidoAbierto is the window).

#include "documents/notes/TFRCDMDAlbaran.h"

class TFRDatosPedido : public TFRCDMDAlbaran
{
    Q_OBJECT
public:
    explicit TFRDatosPedido(QWidget *owner = nullptr);

    // The first refusal of the header, in this order: series, supplier, payment method, currency;
    // empty when it may be accepted. `existe(tabla, valor)` tells whether the code is in the table
    // ("TPROVEEDOR", "TFORMAPAGO", "TDIVISA"); a missing value never exists.
    static QString ErrorCabecera(const QVariant &serie, const QVariant &proveedor, const QVariant &formaPago,
                                 const QVariant &divisa, const std::function<bool(const QString &, const QVariant &)> &existe);

    void ComprobarCabecera() override;
    void DevolverCodigo(const QVariant &codigo) override;
    void CabeceraPorDefecto() override;
    void BBrowseClientesClick() override;
    void DBGDetailEditButtonClick() override;

protected:
    // Sets the purchase tables and links the lines; then the inherited creation.
    void ConstruirPedido();
    // A line's article changed: defaults of the purchase line, colour and size.
    virtual void ArticuloCambiado();
    bool m_cambiandoProveedor = false;
    bool m_cambiandoLinea = false;
};
