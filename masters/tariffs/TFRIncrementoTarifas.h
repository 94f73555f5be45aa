#pragma once
// "Operaciones sobre tarifas de artículos": filters a set of articles and changes their prices with
// one statement per operation, inside a transaction of the main database that the user accepts
// ("Aceptar") or undoes ("Deshacer") after seeing the result in the grid. The statements live in
// TServicioIncrementoTarifas. The transaction is held while the window waits for the person (no
// article row stays locked: the tills sell them at their stored prices until "Aceptar"), so
// "Deshacer" leaves nothing and "Aceptar" writes every change at once.
#include "masters/tariffs/TServicioIncrementoTarifas.h"
#include "platform/db/Query.h"

#include <QDialog>
#include <memory>

class DBGrid;
class DocumentoRetenido;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
class Transaction;
class TFnpNumericEdit;

class TFRIncrementoTarifas : public QDialog
{
    Q_OBJECT
public:
    explicit TFRIncrementoTarifas(QWidget *owner = nullptr, TDM *dm = nullptr);
    ~TFRIncrementoTarifas() override;

    // ---- filter ----
    QLineEdit *EStart, *EEnd, *EStartDesc;
    QComboBox *CBModoDesc;                           // "Comienza", "Contiene", "Termina"
    QComboBox *RxLEProveedor, *RxLEFamilia, *RxLETemporada;   // "<no filtrar>" first
    // ---- operations ----
    QComboBox *CBColumnaMultiplicar, *CBOrigen, *CBDestino, *CBColumnaEscribir;
    QLineEdit *EMultiplicar, *EValor;
    QCheckBox *CBRedondeo, *CBAcumular;
    QDateEdit *DTPInicio, *DTPFin;
    TFnpNumericEdit *EDescuentoRebajas;
    QAction *AcFiltrar, *AcMultiplicar, *AcTraspasar, *AcEscribir, *AcRebajas, *AcEtiquetas, *AcAceptar, *AcDeshacer,
        *AcIniciar, *AcVerArticulo;
    DBGrid *DBGArticulos;
    QLabel *LEstado;
    Query QArticulos;

    // The filter as the controls say.
    TServicioIncrementoTarifas::Filtro FiltroActual() const;
    TServicioIncrementoTarifas &Servicio() { return *m_servicio; }
    bool GridAbierto() const { return QArticulos.active(); }

    void AcFiltrarExecute();
    void AcMultiplicarExecute();
    void AcTraspasarExecute();
    void AcEscribirExecute();
    void AcRebajasExecute();
    void AcEtiquetasExecute();
    void AcAceptarExecute();
    void AcDeshacerExecute();
    void AcIniciarExecute();
    void AcVerArticuloExecute();
    // A filter control changed: the grid closes.
    void FiltroCambiado();
    // Enables the actions for the state (no grid / grid / grid in a transaction).
    void ActualizaAcciones();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void abreGrid();
    void cambiados(int n);
    QVariant elegido(const QComboBox *c) const;

    TDM &m_dm;
    std::unique_ptr<Transaction> m_tx;
    std::unique_ptr<DocumentoRetenido> m_retencion;   // on m_tx, which outlives it
    std::unique_ptr<TServicioIncrementoTarifas> m_servicio;
    bool m_mostrada = false;
};
