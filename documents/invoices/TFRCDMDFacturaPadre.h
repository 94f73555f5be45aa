#pragma once

// "Factura": base of the invoice record forms. An invoice is shown on three levels: its header
// (TablaDatos), the delivery notes it holds (TDetail, linked by CampoDatosDetail) and the lines of
// all those notes (QDtFactura, one bound query editable by key), with the VAT breakdown beside the
// totals. A directly typed invoice gets a hidden note with a negative code for its lines.
//
//   class TFRDatosFacturaClientePadre : public TFRCDMDFactura { ... TablaDatos = &dm.TFactura;
//       TDetail = &dm.TAlbaran; CampoDatosDetail = "C_FACTURA"; ...; FormCreateFactura(); };
//
// Transactions: the form works in the list's transaction (or one of its own); the new header and
// its hidden note are posted at once inside it. A new invoice carries no number until OK: the
// header shows the series' next number as a proposal and the data module's numbering at post is
// off while the form is open, so an open invoice never holds its series row. OK runs the checks,
// posts, fixes the number with the series row locked (AceptarEnBaseDatos) and commits; a refused
// step keeps the form and the transaction open.

#include "forms/framework/TFRCDMasterDetail.h"

#include <functional>

class DBCheckBox;
class DBEdit;
class Query;
class QFormLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class TDM;

class TFRCDMDFacturaPadre : public TFRCDMasterDetail
{
    Q_OBJECT
public:
    explicit TFRCDMDFacturaPadre(QWidget *owner = nullptr);
    ~TFRCDMDFacturaPadre() override;

    // ---- set by the concrete form before FormCreateFactura() ----
    QString CampoDatosDetail;          // the note's column holding the invoice code
    QString TSubDetailTableName;       // note-line table
    QString CampoDetailSubdetail;      // the line's column holding the note code
    QString CampoNumero;               // NUMEROFACTURA, NUMEROFACTURAPAGO
    QString TablaPartes;               // party table for checks and the name lookup

    // ---- kept by the form ----
    QVariant CodigoDetailInsertado;    // hidden note made for a new invoice
    QVariant NumeroPropuesto;          // number shown for an invoice not numbered yet
    Query *QDtFactura = nullptr;
    Query *Desglose = nullptr;         // breakdown source (TFRCDMDFactura gives it)
    bool SinRefresco = false;          // a tool posting many lines refreshes once at its end

    // ---- components ----
    QWidget *PCabecera = nullptr;
    QWidget *PTotales = nullptr;
    QFormLayout *LTotales = nullptr, *LTotales2 = nullptr;   // PTotales' two columns
    DBGrid *DBGDetalles = nullptr;
    DBGrid *DBGDesglose = nullptr;
    QGroupBox *GBDesglose = nullptr;
    DBCheckBox *DBCExentaRecargo = nullptr;
    DBEdit *DBEParte = nullptr;
    QLabel *LNombreParte = nullptr;
    QTabWidget *PCAdicional = nullptr;   // pages beside the header: remarks, corrective data
    QWidget *TSObservaciones = nullptr;
    QPushButton *BTBuscarParte = nullptr;
    QAction *AcVerAlbaranes, *AcVerDetalles, *AcReleer;
    QMenu *PopupDetalles = nullptr;
    QList<QAction *> AccionesLineasQueEscriben;   // off in a view

    // ---- virtual operations ----
    void HabilitarDetalle(bool habilitar) override;
    virtual void RefrescarTrasGrabar(DataSet *ds);
    virtual void MostrarDesglose(int exentoImpuestos, int exentoRecargo);
    virtual void ComprobarFactura();
    virtual void ReaplicarExenciones();
    virtual void NuevaFactura();
    virtual void CabeceraANotas();
    virtual void CerrarNuevaFactura();
    virtual QString SiguienteCodigoNegativo();
    // The last step of OK in the open transaction: the number of the invoice (and what the
    // concrete form adds: receipts, payment documents, the TicketBAI record).
    virtual void AceptarEnBaseDatos() = 0;
    // After the commit: what must wait for it (the TicketBAI submission).
    virtual void TrasConfirmar() {}
    // The party "..." button.
    virtual void BuscarParte();
    // Header field changes (series, customer, exemptions...) while `acabado`.
    virtual void CampoCabeceraCambiado(Field *campo);

    // The database refused a new total because receipts (payment documents) of the invoice were
    // changed by hand: the user is asked; true when they may be rebuilt (their mark is cleared, the
    // step is to be repeated); a "No" refuses naming them. False for any other error.
    bool PermiteRehacerRecibos(const std::exception &e);
    // Runs a step that may change the invoice's total, asking once about hand-changed receipts.
    void ConRecibosEditados(const std::function<void()> &paso);

    // "Ver Vencimientos": the receipts (`cobro`) or payment documents of the invoice in the
    // dataset viewer titled `titulo`, with the columns a person reads (no internal ones): the
    // remittance "Sin Cobro"/"Sin Pago" while in none, paid and returned as "Sí"/"No".
    void MostrarVencimientos(const QString &titulo, bool cobro);
    // The code of the invoice; 0 before the header exists.
    int CodigoFactura() const;
    // Rebuilds the lines query of the invoice's notes and reopens it on the same line.
    void AbrirLineas();
    // The focus enters the lines: the header is stored and an invoice without lines gets its first.
    void EntrarEnLineas();
    // The OK path without closing; false when refused (shown, form and transaction open).
    bool AceptarFactura();
    bool FormCloseQuery(int resultado) override;
    // Checked in AceptarFactura, before the invoice commits; not again after it.
    void ComprobarDocumento() override {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // The lines typed are those of the notes' lines query, not the notes themselves.
    DataSet *LineasVigiladas() const override;
    // Creation code the concrete form calls once the datasets and names are set.
    void FormCreateFactura();
    // Header controls common to every invoice; the concrete form adds its own after them.
    void CrearControles();
    QAction *accion(const char *nombre, const char *texto, QKeySequence tecla = {});
    QPushButton *boton(QWidget *donde, const char *nombre, QAction *a);
    // The grid's columns by field, with their titles.
    static void Columnas(DBGrid *rejilla, const QList<std::pair<const char *, const char *>> &columnas);
    // Whether the header's `campo` holds a code of `tabla`.
    bool ExisteCodigo(const QString &tabla, const QString &campo);
    // Puts the header in edit when it is not (nothing while viewing).
    void EditarCabecera();
    // The number a new invoice will get, shown until it has one.
    void ProponerNumero();

    TDM &dm;

private:
    bool m_aceptada = false;
    Field::GetText m_textoNumeroPrevio;
    DataSet::Event m_afterPostLineas, m_afterDeleteLineas;
    DataSet::ErrorEvent m_errorGrabarCabecera;
    DataSet::Event m_beforePostLineas;   // the lines' check before a post found when the form was made
};
