#pragma once

#include "platform/db/Statement.h"

// What the invoice forms do to the database, without windows: attaching and detaching delivery
// notes (customer invoices) and purchase notes (supplier invoices) with their checks, changing a
// column of an attached note, the receipts and payment documents of an invoice, and accepting an
// invoice: its number fixed with the series row locked, its receipts and, in a TicketBAI series,
// its signed record, all in the caller's transaction.
//
//   TServicioFactura s(db);                       // the main database; its default transaction
//   s.AnadirAlbaran(factura, albaran);            // checks, attaches, recomputes
//   int n = s.AceptarFactura(factura, propuesto, conTicketBAI, &avisoTbai);
//   db.defaultTransaction().commit();  TFicherosTBAI::EnviarPendientes(db);
//
// Every value reaches SQL bound; a column of a note is one of a fixed list. Each step runs from a
// savepoint of the open transaction (retried when another workstation holds the row), so a refused
// step leaves nothing half-written and the caller's earlier work stays.

#include <QString>
#include <QVariant>

class Connection;

class TServicioFactura
{
public:
    explicit TServicioFactura(Connection &db) : m_db(db) {}

    // ---- customer invoices ----
    // Attaches a pending delivery note: it must exist, be pending and be of the invoice's customer
    // and currency; it takes the invoice's series and payment method.
    void AnadirAlbaran(int factura, int albaran);
    // Detaches a note; an invoice keeps at least one note and its hidden note of a direct invoice.
    void QuitarAlbaran(int factura, int albaran);
    // The note columns the invoice lets the user change, by the action's tag.
    enum ColumnaAlbaran { RefPedidoCliente = 0, Centro = 1, CentroEntrega = 2, Agente = 3 };
    void CambiarColumnaAlbaran(int albaran, int columna, const QVariant &valor);
    // Receipts of the invoice when its payment method requires them and it has none; true when
    // made.
    bool CrearRecibos(int factura);
    // The user agreed that the invoice's receipts (`compra`: payment documents) changed by hand
    // may be rebuilt with its new total: their mark is cleared.
    void PermitirRehacerRecibos(int factura, bool compra);

    // ---- supplier invoices ----
    void AnadirPedido(int factura, int pedido);
    void QuitarPedido(int factura, int pedido);
    bool CrearDocumentosPago(int factura);

    // ---- accepting ----
    // Fixes the number of the invoice inside the open transaction with its series row locked: a
    // number left empty or equal to `propuesto` (the one shown) becomes the next free one of the
    // series and the counter advances; a typed number is kept and leaves the counter alone. Returns
    // the number. A number taken meanwhile raises the engine's unique-key error (FACTUNICA).
    int FijarNumeroFactura(int factura, const QVariant &propuesto);
    int FijarNumeroFacturaPago(int factura, const QVariant &propuesto);
    // The number typed in the invoice, which another workstation stored meanwhile, goes: OK then
    // gives it the series' next one. A write by key, repeated as it ran.
    void QuitarNumeroTomado(int factura);
    // Brings the invoice to its lines as stored: each line's surcharge as the invoice's mark says,
    // then the breakdown and totals summed from them (nothing for an invoice already signed).
    void RecalcularFactura(int factura);
    // Whether the invoice's series signs its invoices and the invoice has no record yet.
    bool PideTicketBAI(int factura);
    // The last step of OK for a customer invoice: totals from its lines, number, receipts and,
    // when `conTicketBAI`, the signed record, in the open transaction. A record that cannot be made leaves the invoice
    // without it and its text in `avisoTbai`; the caller commits, then sends what is pending.
    // `enviar`: the record is submitted right after the commit (the workstation's synchronous mode).
    int AceptarFactura(int factura, const QVariant &propuesto, bool conTicketBAI, QString *avisoTbai = nullptr,
                       bool enviar = true);

    // ---- checks with the user's text ----
    // Numbers and dates of a series run together: an invoice numbered `numero` (null: the next
    // one, after every invoice of the series) is refused when dated before the invoice before it
    // or after the one after it, naming that invoice and its date. `compra`: supplier invoices.
    void ComprobarFechaSerie(bool compra, const QVariant &serie, const QVariant &numero, const QVariant &codigo,
                             const QVariant &fecha);
    // The supplier's own invoice number, once per supplier in the fiscal year (case and blanks
    // aside); our number of a supplier invoice, once per series.
    void ComprobarFacturaProveedor(const QVariant &proveedor, const QVariant &numeroProveedor, const QVariant &codigo);
    void ComprobarNumeroFacturaPago(const QVariant &serie, const QVariant &numero, const QVariant &codigo);
    // An invoice already credited in full is refused naming its credit invoice.
    void ComprobarAbono(int factura);

private:
    QVariant valor(const QString &sql, const QVariantList &p = {});
    void ejecuta(const QString &sql, const QVariantList &p = {}, Writes escritura = Writes::ByType);
    int fijarNumero(const char *tabla, const char *campo, const char *contador, const char *procedimiento, int factura,
                    const QVariant &propuesto);
    Connection &m_db;
};
