#pragma once

// The counter screen where a ticket is built: header, lines typed or scanned, discounts, stock
// look-ups, totals; charged, parked, recalled or cancelled. It collects input and calls the sale
// logic (TVentaTicket); the charge dialog is reached through PedirCobroTicket().
//
//   dm.TTicket.insert(); ...                 // the opener starts the sale's transaction first
//   TFRDatosTicket f(owner);  DialogService::instance().execDialog(f);
//
// Opened in insert state it is in repeat mode: after each charged or parked ticket a new one starts
// in the same window. Opened on an existing ticket (browse or edit) it works on that one.
//
// Keys typed into the lines do what they say: a code typed where there is no line starts one, Enter
// takes what was typed (right after a scan too), a colour typed by code or name is taken or
// refused saying why. The size columns carry the sizes of the current line's article (their own
// titles on a line with no article yet).
//
// Scanner: a keyboard wedge typing a prefix character, 13 digits and Enter into the lines, whether or
// not a line is open (the lines grid's scanner, DBGrid::escaneo); 13 digits typed by hand are an
// article cell's code. Keys typed into the lines while a line is being posted, or while an action
// works, wait and follow in order afterwards (DBGrid::reteniendoTeclas). Typing that the focused
// control does not take (a button left with the focus) goes to the lines, the focus with it from
// its first character, so a burst typed there still makes its line; Enter on a focused button
// presses it.

#include "forms/framework/TFRCustomDatos.h"
#include "pos/TVentaTicket.h"

#include <QKeyEvent>
#include <memory>

class DBCheckBox;
class DBEdit;
class DBGrid;
class DBLookupCombo;
class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QToolButton;
class TDM;

class TFRDatosTicket : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRDatosTicket(QWidget *owner = nullptr, TDM *dm = nullptr);
    ~TFRDatosTicket() override;

    TVentaTicket &Venta() { return *m_venta; }

    // ---- state ----
    DataSet *tabladatosdetalle = nullptr;
    bool ChangeDisabled = false;
    bool CambiandoCodigo = false;
    bool NoTab = false;

    // ---- components ----
    QComboBox *RxLECaja;
    DBEdit *DBEC_CIERRE, *DBEC_SERIE, *DBENUMEROTICKET, *DBEC_CLIENTE, *DBEC_AGENTE, *DBEC_FORMAPAGO, *DBEFECHAHORA;
    DBEdit *DBEFORMAPAGOPARCIAL, *DBEPAGOPARCIAL, *DBESUBTOTAL, *DBESUMACANTIDAD;
    DBLookupCombo *DBLCCliente, *DBLCAgente, *DBLCFormaPago;
    QToolButton *SBCliente, *SBAgente, *SBFormaPago;
    DBCheckBox *DBCBContabilizado, *DBCBRectificativa;
    QLabel *LUltimoT, *LEntrego, *LCambio, *LReloj, *LSaltarPrecio;
    DBGrid *RxDBGrid1;

    QAction *AcBuscar, *AcCalc, *AcStocks, *AcFichaArticulo, *AcCobrar, *AcDejarPendiente, *AcRecuperarPendiente;
    QAction *AcFormaPago, *AcBorrarLinea, *AcPVP, *AcCajon, *AcCancelar, *AcCliente, *AcCliente2, *AcAplicarDto;
    QAction *AcAltaCB, *AcArticulo, *AcStockTotal, *AcHistorial, *AcImprimirVale, *AcTicketBAI, *AcCajero;

    // ---- operations ----
    void PonerCaja();
    void RxLECajaChange();
    void NombrarTallasGrid();
    void AsignarNumeroTicket();
    void NuevoRegistro() override;
    bool FormCloseQuery(int resultado) override;
    void MostrarUltimoTicket();
    void LimpiarUltimoTicket();
    void ActualizarAcciones();

    // Hands the text of a cell still being typed to its line.
    void EntregaCelda();
    void AcCobrarExecute();
    void FinalizarCobro();
    void AcDejarPendienteExecute();
    void AcRecuperarPendienteExecute();
    void AcBuscarExecute();
    void AcStocksExecute();
    void AcFichaArticuloExecute();
    void AcPVPExecute();
    void AcAplicarDtoExecute();
    void AcCajonExecute();
    void AcClienteExecute();
    void AcAltaCBExecute();
    void AcArticuloExecute();
    void AcStockTotalExecute();
    void AcHistorialExecute();
    void AcImprimirValeExecute();
    void AcTicketBAIExecute();
    void AcBorrarLineaExecute();
    void SBClienteClick();
    void SBAgenteClick();
    void SBFormaPagoClick();
    // The code typed into the current line's article cell.
    void ArticuloTecleado(const QString &codigo);
    // What was typed into the current line's colour cell: a colour's code or name.
    void ColorTecleado(const QString &tecleado);
    // A code read by the scanner in the lines: its line, and a new one; false while viewing.
    bool Escaneado(const QString &codigo);
    // A key typed in the lines before the grid's own: Enter right after a scan, a code typed where
    // there is no line, "X" in a size column; true when taken.
    bool TeclaEnLineas(QKeyEvent *k);
    // Whether leaving now throws away work done on the ticket's lines in this window since the
    // ticket started here (or was last stored): articles scanned or typed, quantities, prices,
    // discounts, lines deleted. A ticket with nothing of that leaves without a question.
    bool HayTrabajo() const;
    // Escape ("ESC - Cancelar") and the close box: asks before typed work is thrown away; true when
    // the window may go.
    bool PuedeCerrar();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void construir();
    void editaCabecera();
    void ejecuta(const std::function<void()> &f);
    void lineaNueva();

    TDM &m_dm;
    std::unique_ptr<TVentaTicket> m_venta;
    QTimer *m_reloj = nullptr;
    QString m_ultimoArticulo;
    QString m_tallasDe;   // the article whose sizes title the grid
    QString m_tallasNombres;   // its size-set description
    bool m_tecleado = false;   // the lines changed by the cashier since the ticket started here or was stored
};
