#pragma once

// Base of the collection and payment remittance forms: the remittance row and its header fields, the
// documents linked to it (read by a bound query in the form's transaction, never by filtering the
// whole documents table), and the actions that add, remove, edit and mark them and verify them.
// Every change is written into the opener's transaction and kept only when the remittance is
// accepted. What tells one side from the other is its `LadoRemesa`; the rest is shared, so a rule
// set here holds for both.

#include "forms/framework/TFRCustomDatos.h"

#include <functional>

class DBGrid;
class Query;
class QAction;
class QHBoxLayout;
class QLabel;
class TDM;
class TServicioRemesa;

// One side of the remittances: collections of receipts or payments of payment documents.
struct LadoRemesa {
    bool cobros;
    const char *nombre;              // the form's registered name
    const char *titulo;
    const char *rotuloFecha;         // caption of the remittance's date
    const char *rotuloEstado;        // caption above the state boxes; none when null
    const char *tituloDocumentos;    // caption of the documents' count
    const char *formDocumento;       // record form of one document, by its registered name
    const char *retrasarContador;    // procedure that gives an unused code back
    const char *msgCancelar, *msgTodosPagados, *msgQuitar;   // question texts, by their key

    static const LadoRemesa &Cobro();
    static const LadoRemesa &Pago();
};

class TFRDatosCobroPago : public TFRCustomDatos
{
    Q_OBJECT
public:
    // The remittance row of the list (or of the side's table) with the header every remittance
    // shows: date, series, bank, currency, notes and state.
    TFRDatosCobroPago(const LadoRemesa &lado, QWidget *owner = nullptr);
    ~TFRDatosCobroPago() override;

    DataSet *TablaRecibos = nullptr;     // TRecibo or TDocPago
    QString C_COBROPAGO;                 // "C_COBRO" or "C_PAGO"
    QString FormRecibos;                 // record form of one document, by its registered name
    QString FiltroTCobro;                // the documents table's filter before the form opened
    bool FiltradoTCobro = false;
    bool RecibosModificados = false;

    Query *QDocumentos;                  // the documents of the remittance
    DBGrid *DBGRecibos;
    QLabel *LTotal;
    QLabel *LDocumentos;
    QLabel *LTituloDocumentos;
    QHBoxLayout *PBotones;

    QAction *AcTodosPagados, *AcVerificar, *AcNorma19, *AcNorma58, *AcAniadir, *AcQuitar, *AcModificar,
        *AcMarcarPagado, *AcMarcarDevuelto, *AcImprimirCobro, *AcEmitirRecibos;

    virtual void Imprimir(const QString &informe);
    virtual void FiltrarDocumentos();
    // The grid's columns, captions and formats (the documents query is open).
    void TitularColumnas();
    virtual void CancelaCodigo(const QVariant &codigo);
    virtual QString TextoCancelar() const;
    virtual QString TextoTodosPagados() const;
    virtual QString TextoQuitar() const;
    void RestaurarFiltro();

    bool Cobros() const { return m_lado.cobros; }
    int Codigo() const;
    bool HayRecibos() const;
    bool HabilitaModificar() const;
    void ActualizarAcciones();
    void RefrescarTotales();
    // The document the grid is on; null when none.
    QVariant DocumentoActual() const;

    void FormCreate();
    bool FormCloseQuery(int resultado) override;

    void AcModificarExecute();
    virtual void AcAniadirExecute();
    void AcQuitarExecute();
    void AcTodosPagadosExecute();
    void AcMarcarExecute(const QString &campo);
    void AcNormaExecute();
    // Runs PVALIDACOBRO; with findings the user sees them, goes on (not when only verifying) or stops.
    void ValidarDocumentos(QAction *accion, int norma);
    // "DocMal.txt" in the user's data folder, opened by the desktop; ends the operation silently.
    void VerIncidencias(const QString &texto);

protected:
    // Posts a pending edit of the remittance row (before a step that writes or reads it stored).
    void GrabarPendiente();
    // The action runs `paso` guarded (its failure shown, never thrown on) and then updates the actions.
    void conecta(QAction *a, std::function<void()> paso);
    QAction *accion(const char *nombre, const QString &texto, const QString &ayuda, bool boton = true);
    TServicioRemesa servicio() const;
    TDM &m_dm;
    const LadoRemesa &m_lado;
    QWidget *m_cabecera;

private:
    void CrearCabecera(QWidget *owner);
};
