#pragma once

// The second record-form base: edits the current record of `Tabladatos` (put into insert, edit or
// browse state by the opener), optionally with lines (`TablaDatosDetalle`) in a grid. It titles
// itself by mode, gives a proposed counter value back through `ProcedureNameRetrasar`, captures
// scanned bar codes into the lines and reports changes of a watched line field.
//
//   class TFRDatosColor : public TFRDatos { ... Tabladatos = &dm.TColor; ...; FormCreate();
//                                            ProcedureNameRetrasar = "PRETRASACONTADORCOLOR"; };
//
// Transactions as in TFRCustomDatos: with none open the form starts its own (OK commits, Cancel
// rolls back, so a header stored early for its lines leaves nothing behind); inside the opener's
// it only posts. The base never repeats an insert. A document form (RetenerTransaccion) holds its
// transaction while it is open (RetencionDocumento): no row lock is kept while the person types.
//
// Scanner: a scanner types its code and Enter. When `AltaCBAutomatico` is on and the characters
// typed since the last Enter are 13, or 15 starting with "*", they go to the bar-code entry
// (IEntradaCodigoBarras). Typed keys are never written to the program log; a recognised scan is.

#include "platform/db/DataSet.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class DBGrid;
class QAction;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class RetencionDocumento;
class TCambiosFormulario;

class TFRDatos : public QDialog
{
    Q_OBJECT
public:
    explicit TFRDatos(QWidget *owner = nullptr);
    ~TFRDatos() override;

    // ---- state ----
    QString buffer;
    QString fTitulo;
    bool excepcionDetalle = false;
    bool CambiandoCampoVigilado = false;
    bool CambiandoCodigo = false;
    DataSetState EstadoOriginal = DataSetState::Browse;
    DataSet::Event OldAfterPost;
    DataSet::Event OldBeforePost;
    DataSet::Event OldAfterDelete;
    Field *CampoRetrasaContador = nullptr;
    bool RetrasaContador = false;
    bool Consultando = false, Modificando = false, EnAlta = false, EnModificacion = false;
    bool MasterDetail = false;
    bool repetible = false;
    DataSet *Tabladatos = nullptr;           // set by the concrete form before FormCreate()
    DataSet *TablaDatosDetalle = nullptr;
    QString ProcedureNameRetrasar;
    bool AutoRefrescarOnDtChange = false;
    bool AutoRefrescarDTOnCodigoChange = true;
    QString VigilarEsteCampoDt;
    bool PermitirCambiarElCodigo = true;
    bool AltaCBAutomatico = false;
    // A document form: its transaction is held while it is open (set before FormCreate).
    bool RetenerTransaccion = false;

    // ---- components ----
    QLabel *PTituloDatos;
    QFrame *PDatos;                          // client area of the concrete form
    DBGrid *RxDBGrid1;
    QMenu *PMDetalle;
    QAction *AcDtDelete, *AcDtPost, *AcDTCancel, *AcCalculadora;
    QPushButton *BBTOk;
    QPushButton *BBTCancelar;

    // ---- virtual operations ----
    virtual void PonerTitulo(const QString &titulo, QString &resultado);
    virtual void PonerSoloLectura(bool soloLectura);
    virtual void CambioCampoVigilado();
    static void RefrescarDataset(DataSet &ds);
    // After a line is posted or deleted: the header posted and its row read again.
    void RefrescarCabecera();

    // ---- handlers ----
    void FormCreate();
    void FormShow();
    virtual bool FormCloseQuery(int resultado);
    // One typed character (not Enter) and Enter, as the key preview sees them.
    void TeclaPulsada(const QString &texto);
    void IntroPulsada();
    void RxDBGrid1Enter();
    void RxDBGrid1Exit();
    void DSDatosDataChange(Field *campo);
    void DSDetalleDataChange(Field *campo);
    // The code a failed code change returns to: the proposed one, or in edit mode the one the
    // record had when the form opened; null for none.
    QVariant CodigoARestaurar() const;
    bool TransaccionPropia() const { return m_txPropia; }

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    // Escape and the close box ask before typed work is lost; the Cancel button does not.
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void focoCambiado(QWidget *antes, QWidget *ahora);
    void despuesDePostLinea(DataSet &d);
    void devuelveCodigo(int codigo);

    bool m_creado = false;
    bool m_txPropia = false;
    std::unique_ptr<RetencionDocumento> m_retencion;
    TCambiosFormulario *m_cambios = nullptr;
    bool m_vigilando = false;
    QVariant m_codigoInicial;
    QString m_tituloInicial;
    QList<QMetaObject::Connection> m_conns;
};
