#pragma once

// The document actions shared by the lists of documents: conversions and copies of quotes,
// orders and notes, invoicing one note, copies and corrective invoices, ticket printing and return
// tickets, the remittances of receipts and payment documents, the article label tools. One instance lives for the whole run (created after the main
// data module); a list points BrowseDataSet at its dataset and runs an action on its current row.
//
//   TDMAcciones acciones(dm);  TDMAcciones::SetGlobal(&acciones);
//   acciones.BrowseDataSet = &lista;  acciones.AcDuplicaPedidoVenta();
//
// Actions that write follow one frame: every question first; then a transaction of the main
// database around the steps, committed at the end and rolled back on any error or a "No"
// (SilentAbort), the steps run again from the start when they meet another workstation on a row
// (ConflictRetry); then the list is refreshed. Values reach SQL bound. Message boxes and input
// boxes go through the dialog seam.

#include "platform/db/MemDataSet.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>

class DataSet;
class QWidget;
class Table;
class TDM;

class TDMAcciones
{
public:
    explicit TDMAcciones(TDM &dm);
    ~TDMAcciones();
    TDMAcciones(const TDMAcciones &) = delete;
    TDMAcciones &operator=(const TDMAcciones &) = delete;

    static TDMAcciones *Global();
    static void SetGlobal(TDMAcciones *a);

    QPointer<DataSet> BrowseDataSet;
    MemDataSet cdsconsulta;
    int UltimoCobroCreado = 0;
    int UltimoPagoCreado = 0;
    QWidget *Owner = nullptr;
    // The customer chosen in the customer list in search mode (null: none chosen).
    std::function<QVariant(QWidget *)> ElegirCliente;

    // ---- shared steps ----
    void RefrescarBrowse();
    void ReabrirYLocalizar(const QVariant &codigo);
    // Brings `tabla` onto the list's current row (by CODIGO); a row deleted meanwhile is refused.
    void SincronizarTabla(DataSet &tabla);
    // Opens the customer invoice form on the invoice, in a transaction its OK commits.
    void AbrirFactura(int codigo);
    // The owner a record form of `tabla` is opened with: the list that runs the action, unless it
    // lists another table (its row is not the form's).
    QWidget *PropietarioPara(DataSet &tabla) const;
    // Opens the ticket form on the return ticket in the caller's open transaction; true on OK.
    bool AbrirTicketDevolucion(int codigo);

    // ---- quotes, orders, notes ----
    void AcPresupuestoPedido();
    void AcPresupuestoAlbaran();
    void AcPresupuestoFactura();
    void AcDuplicaPresupuesto();
    void AcDuplicaPedidoVenta();
    void AcPedidoOriginal();
    void AcConfirmarPedido();
    void AcDuplicaAlbaran();
    void AcFacturarAlbaran();
    void AcDuplicaAlbaranCompra();
    void AcGeneraAlbaranDePedido();
    // ---- invoices and tickets ----
    void AcDuplicaFactura();
    void AcAbonoFactura();
    void AcSincronizarTBAI();
    void AcTicket();
    void AcImprimirVale();
    void AcAnularTicket();
    // ---- receipts and payment documents ----
    // The list's receipt's invoice in the customer invoice form.
    void AcVerFactura();
    // Opens the document's remittance, or makes one for it in its bank and currency; the remittance
    // and the link stay only when its form is accepted.
    void AcNuevoCobro();
    void AcNuevoPago();
    // Links the document to the last remittance opened or made in this run.
    void AcMeterEnCobro();
    void AcMeterEnPago();
    // The remittance form on `codigo` in the caller's open transaction; anything but OK aborts.
    void AbrirCobro(int codigo);
    void AbrirPago(int codigo);
    // Captions and state for a document in remittance `enlace` (null: in none).
    static QString TextoNuevo(bool cobros, const QVariant &enlace);
    QString TextoMeter(bool cobros) const;
    bool MeterHabilitado(bool cobros, const QVariant &enlace) const;

    // ---- articles and fiscal years ----
    void AcCodigosBarras();
    void AcEtiquetas();
    void AcEtiquetasLista();
    void acBuscaCodigoBarras();
    void AcCerrarEjercicio();

    // The list routines "AccionDocumento.<action>" of the actions above (AccionDocumento.AcAbonoFactura),
    // each registered with its caption and the rights it asks.
    static void Registrar();

private:
    void marco(const std::function<void()> &pasos, const QList<DataSet *> &releer = {});
    QVariant campo(const char *nombre) const;
    QVariant valorProcedimiento(const QString &sql, const QVariantList &params);
    QString pedirSerie(const QString &defecto);
    int pedirAlmacen();
    void convertirPresupuesto(int tipo);
    void duplicarNota(bool compra);
    Table &documentoRemesa(bool cobros);
    void nuevoCobroPago(bool cobros);
    void meterEnCobroPago(bool cobros);
    void abrirRemesa(int codigo, bool cobros);
    TDM &m_dm;
};
