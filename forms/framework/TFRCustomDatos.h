#pragma once

// Base of the single-record windows: edits the current record of one data-module table in place.
// The opener puts the table into insert, edit or browse state, creates the form and shows it
// modally; the mode is fixed from that state when the concrete form calls FormCreate().
//
//   class TFRDatosAgente : public TFRCustomDatos {
//       TFRDatosAgente(TDM &dm, QWidget *o) : TFRCustomDatos(o) {
//           TablaDatos = &dm.TAgente;  setWindowTitle("Datos de Agente");
//           ... controls on Panel3 ...;  DBECodigo->bind(TablaDatos, "CODIGO");
//           FormCreate();
//           DevolverCodigoCon("PRETRASACONTADORAGENTE");
//       }
//   };
//   dm.TAgente.insert();  TFRDatosAgente f(dm, this);  DialogService::instance().execDialog(f);
//
// Transactions: when no transaction is open on the table's connection, the form starts one and
// owns it: OK commits what it posted (each record in repeat mode), Cancel rolls it back. When the
// opener already holds one, the form only posts into it and the opener commits or rolls back;
// repeat mode is then off, because the opener's final rollback would undo records the user saw
// accepted.
//
// Documents (RetenerTransaccion, set by the document form bases before FormCreate): while the form
// is open its transaction is held, as RetencionDocumento describes: no row lock is kept while the
// person types, OK writes everything in one short transaction, Cancel writes nothing.
//
// Code give-back: a code proposed for a new record is given back (OnCancelaCodigo, with the code)
// when the record is cancelled or was posted under another code. A failed give-back never undoes
// the post: the code stays a gap and the user is told.

#include "platform/db/DataSet.h"

#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>

class DBEdit;
class QAction;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;
class RetencionDocumento;
class TCambiosFormulario;
class Transaction;

class TFRCustomDatos : public QDialog
{
    Q_OBJECT
public:
    explicit TFRCustomDatos(QWidget *owner = nullptr);
    ~TFRCustomDatos() override;

    // ---- state ----
    QString TituloDatosInicial;
    QVariant ValorSugerido;                  // proposed code of a new record; null when none
    DataSetState EstadoOriginal = DataSetState::Browse;
    // Gives back a proposed code that will not be used (the code travels with the call).
    std::function<void(const QVariant &codigo)> OnCancelaCodigo;
    // The concrete form's last validation before the post; throwing keeps the form open.
    std::function<void()> BeforeAceptarCambios;
    bool Consultando = false;
    bool repetible = false;
    // Set by a concrete form before FormCreate: repeat mode stays on when the opener holds the
    // transaction. Each accepted record then commits that transaction and the next one is entered
    // in a new one the opener still owns (its final rollback takes only the record left open).
    bool RepetirEnTransaccionAjena = false;
    DataSet *TablaDatos = nullptr;           // set by the concrete form before FormCreate()
    // A document form: its transaction is held while it is open (see above).
    bool RetenerTransaccion = false;

    // ---- components ----
    QLabel *PTituloDatos;
    QFrame *Panel3;                          // client area of the concrete form
    DBEdit *DBECodigo;
    QFrame *Panel1;
    QFrame *Panel2;
    QPushButton *BBTOk;
    QPushButton *BBTCancelar;
    QAction *AcCalcular;

    // ---- virtual operations ----
    virtual void PonerSoloLectura(bool soloLectura);
    virtual void NuevoRegistro();

    // ---- handlers (called by the window; public so tests and derived forms reach them) ----
    void FormCreate();
    void FormShow();
    // The close query: true when the window may close with `resultado`.
    virtual bool FormCloseQuery(int resultado);
    void SetSelfFocusClick();
    void AcCalcularExecute();

    // The header's first fields in the order Tab and Enter walk them, the others after them as
    // they were (a missing one, null, is passed by): a document's number and date, then its party.
    static void OrdenEntrada(std::initializer_list<QWidget *> campos);
    // Binds OnCancelaCodigo to the table's give-back procedure (PRETRASACONTADOR<entity>).
    void DevolverCodigoCon(const QString &procedimiento);
    // True when the form started the transaction it works in.
    bool TransaccionPropia() const { return m_txPropia; }
    // The title the form shows for its mode (Spanish, or Basque by the dictionary's language).
    static QString TituloEstado(const QString &caption, DataSetState estado, const QString &idioma);

    // ---- shared by the record-form bases ----
    // The transaction the dataset reads and writes in (a table's or query's own, else its
    // connection's default); null for a dataset with no database behind it.
    static Transaction *TransaccionDe(DataSet &ds);
    // A form accepted in its caller's transaction closes before that transaction commits: its kept
    // work is run again now, so a change another workstation made meanwhile is refused while the
    // form and the user's work are still there, not at the caller's commit after it has closed.
    static void CompruebaTransaccionAjena(DataSet &ds, bool propia);
    // Gives the code back through the data module (`TDMPadre::DevuelveCodigo`) in the dataset's
    // open transaction (or in a short one of its own). A code that is not a whole number (a text
    // code) cannot be stepped back and stays a gap. Raises the engine error.
    static void DevolverCodigo(DataSet &ds, const QString &procedimiento, const QVariant &codigo);
    // The code as the give-back procedure takes it; null when it is no whole number.
    static QVariant CodigoEntero(const QVariant &codigo);
    // A new document whose `lineas` hold no line (one appended and left empty is dropped at OK)
    // is stored only when the user says so; otherwise SilentAbort keeps the window open.
    static void ConfirmaSinLineas(DataSet *lineas);
    // The party of a document header (`campo`, C_CLIENTE or C_PROVEEDOR): refused with a message
    // naming it when empty or when no customer or supplier has that code.
    static void CompruebaParte(DataSet &cabecera, const QString &campo);
    // A document's line about to be stored: its warehouse and its article (a line without one is a
    // concept line) exist, read in the document's own transaction (which sees what the document
    // itself created); refused naming the value otherwise. Values the line already had are not read again.
    static void CompruebaLinea(DataSet &lineas);
    // Chains CompruebaLinea, then the place of a line inserted between others (OrdenLinea), after
    // `lineas`' own check before a post; the returned handler is the one to put back when the form goes.
    static DataSet::Event CompruebaLineasAlGrabar(DataSet &lineas);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    // Escape and the close box ask before typed work is lost; the Cancel button does not.
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The lines the form edits besides its record, watched for typed work; none in the base.
    virtual DataSet *LineasVigiladas() const { return nullptr; }
    // Watches for typed work from now on (the form shown, or the next record of repeat mode).
    void VigilaCambios();

    // Gives a proposed code back through OnCancelaCodigo; a failure is reported, never raised.
    void DevolverCodigoSugerido(const QVariant &codigo);
    // Starts the form's own transaction when none is open (repeat mode and the first open).
    void IniciaTransaccionPropia();
    void ConfirmaTransaccionPropia();
    // Repeat mode: the accepted record is committed (the form's own transaction, or the opener's
    // when RepetirEnTransaccionAjena) and the next record starts in a new transaction.
    void ConfirmaParaRepetir();
    void DeshaceTransaccionPropia();
    // The value of the field DBECodigo is bound to; invalid when it is not bound.
    QVariant ValorCodigo() const;
    bool CodigoEnlazado() const;

    bool m_txPropia = false;
    bool m_creado = false;
    bool m_cerrada = false;   // its close query accepted the close; it is hiding
    std::unique_ptr<RetencionDocumento> m_retencion;
    TCambiosFormulario *m_cambios = nullptr;
    bool m_vigilando = false;
};
