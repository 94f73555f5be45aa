#pragma once

#include "forms/mail/TUtilMail.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class Query;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QSpinBox;
class TOpcionesImpresosForm;
struct TImpresoFila;
namespace report { class Document; }

// The printer setup dialog for the printer chosen in `lista`; accepted: that printer is chosen.
void ConfigurarImpresora(QListWidget *lista, QWidget *owner);

// "Imprimir": the reports of the calling window, printed, previewed or written to PDF for the
// caller's data; also the list maintenance and the window's own screen-listing layout.
class TFRImpresosDeForm : public QDialog
{
    Q_OBJECT
public:
    TFRImpresosDeForm(QWidget *owner, QWidget *form, TOpcionesImpresosForm *opciones);
    ~TFRImpresosDeForm() override;

    // Direct printing (options' ImpresionDirecta) or the modal list; true when the list closed with OK.
    static bool Ver(QWidget *form, TOpcionesImpresosForm *opciones, bool DesdeFormDatos);

    void CargarImpresos();
    void Previsualizar();
    void Imprimir();
    void ImprimirRegistrosVisibles();
    // Screen listing of the window (TFORMULARIO.REPORTDATA), generated from the caller's fields
    // when the window has none stored.
    void PrevisualizarListadoPantalla();
    void EditarListadoPantalla();
    void ExportarListadoPantalla();
    void ImportarListadoPantalla();
    void NuevoImpreso();
    void ModificarImpreso();
    void AnadirImpreso();
    void QuitarImpreso();
    void DuplicarImpreso();

    // The PDF folder of the caller's documents, opened on the desktop.
    void AbrirRutaPDF();
    // Signs a document PDF before it is mailed (the workstation's certificate unless replaced).
    std::function<void(const QString &pdf)> Firmador;
    // The mail sender of the print action under way (null when not mailing).
    TUtilMail *Correo() const { return utilmail.get(); }

    Query &Lista() { return *QImpresosVisibles; }
    QString ImpresoraSeleccionada() const;
    bool permisoGestion = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    enum class Modo { Previo, Imprimir };
    void ejecutar(const TImpresoFila &fila, Modo modo);
    void salidaPdf(const TImpresoFila &fila, const report::Document &doc, const std::function<void()> &imprimirPapel);
    // The layout of document PDFs: the REPORTS row named NombreImpresoPDF, else the selected one.
    TImpresoFila ImpresoPDF(const TImpresoFila &seleccionado);
    void iniciarCorreo(TVerCorreo ver);
    void actualizarAcciones();
    bool abrirEditor();
    int tipoActual() const;
    QString nombreFormulario() const;

    QWidget *FForm = nullptr;
    TOpcionesImpresosForm *Opciones = nullptr;
    std::unique_ptr<Query> QImpresosVisibles;
    DBGrid *DBGImpresos = nullptr;
    QListWidget *LBImpresoras = nullptr;
    QSpinBox *RxCopias = nullptr;
    QGroupBox *GBOpciones = nullptr;
    QCheckBox *CBPdf = nullptr, *CBEnvioEMAIL = nullptr, *CBFirmaCertificado = nullptr,
              *CBImpresoSeleccionado = nullptr;
    QLabel *LImpresora = nullptr, *LCopias = nullptr;
    QAction *AcEmitirPDF = nullptr;   // "Emisión en PDF": offered for cards only, no effect of its own
    QAction *AcPDF = nullptr, *AcMail = nullptr, *AcLista = nullptr, *AcFirma = nullptr;
    QList<QAction *> accionesGestion;
    std::unique_ptr<TUtilMail> utilmail;
    TVerCorreo vistaPreviaMail = TVerCorreo::VistaPrevia;
    bool hayIncidencias = false;
    QStringList pdfsGuardados;   // card PDFs of this print written and neither mailed nor printed
    void avisaPdfsGuardados();
    bool correoConectado = false;   // the sender reached its server at the start of this print
};
