#pragma once
// Base of every list window: one dataset of the main data module in a grid, with the record
// actions (new, modify, view, delete through the record form class registered under TformDeDatos),
// quick filter, stored filters, search, ordering, master-detail filter, column layouts, printing
// and spreadsheet export; also a picker in search mode.
//
//   TTFRBrowseTable b(owner, &dm.TAgente);
//   b.TformDeDatos = "TFRCDatosAgente";  b.UsarEsteNombreDeFormulario = "FRBAgentes";
//   b.setTitulo("Gestión de Agentes");
//   TTFRBrowse::Mostrar(b);   // permission checked first; modal; result
//
// A record form is created through TRegistroVentanas with the browse as owner and edits
// DatasetEdicion() (the browsed table, or the real table of a query browse), already in insert,
// edit or browse state. Printing calls the routine "TFRImpresosDeForm.Ver" with
// {"browse": this, "opciones": OpcionesImpresos, "desdeFicha": false} and more keys of a query browse.
#include "forms/framework/TFiltroManual.h"
#include "forms/framework/TFiltroMasterDetail.h"
#include "forms/framework/TFiltroStorage.h"
#include "forms/framework/TPropiedadesColumnas.h"

#include <QColor>
#include <QDialog>
#include <QVariantMap>
#include <memory>
#include <vector>

class DBGrid;
class DataSet;
class Field;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class TSQLBrowse;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class Transaction;

class TTFRBrowse : public QDialog
{
    Q_OBJECT
public:
    explicit TTFRBrowse(QWidget *owner = nullptr, DataSet *datos = nullptr);
    ~TTFRBrowse() override;

    // Checks the permission (raising the refusal before anything shows) and shows the window
    // modally through the dialog service; returns the modal result.
    static int Mostrar(TTFRBrowse &browse);
    // Builds a plain browse over a dataset, shows it and frees it.
    static bool Gestionar(QWidget *owner, DataSet *datos);

    // ---- settings given by the opener ----
    QString Titulo() const { return FTitulo; }
    void setTitulo(const QString &t);
    DataSet *DatasetDatos() const { return FDatasetDatos; }
    void setDatasetDatos(DataSet *d);
    bool ModoBusqueda() const { return FModoBusqueda; }
    void setModoBusqueda(bool on);
    bool EscribirEnElGrid() const { return FEscribirEnElGrid; }
    void setEscribirEnElGrid(bool on);
    bool ModoTactil() const { return FModoTactil; }
    void setModoTactil(bool on);

    QString campoCondicionLectura;
    QVariant valorCondicionLectura;
    bool RepetibleIntro = false;
    // Run on the list's current row before "Borrar" asks: a row that may not go is refused
    // first, never after the question.
    std::function<void(DataSet &)> CompruebaBorrado;
    bool ActivarColorGrid = false;
    bool ActivarColorSerie = false;
    QString CampoColor;
    QColor ColorCero, ColorUno;
    QString TformDeDatos;   // registered record form class; empty = read-only list
    QString FormAlta;       // registered separate entry form for new records
    bool UsarTransaccion = false;
    QString UsarEsteNombreDeFormulario;
    bool SoloLectura = false;
    bool SinPermiso = false;
    // Print options handed to the report window: CampoCodigo, ParametroCampoCodigoFicha,
    // NOImprimir, TablaImpreso, QueryImpreso, RutaPDF, CampoEMAIL, CampoEnlaceTablaEMAIL,
    // CampoDesPDF1, CampoDesPDF2, NombreImpresoPDF, CampoEmitido, CampoEmitidoEMAIL, Asunto.
    QVariantMap OpcionesImpresos;
    TFiltroStorage Filtros;
    TPropiedadesColumnas GuardaColumnas;
    QList<Field *> CamposOrdenacion;
    bool filtroActivoSiempre = false;
    QString CampoIdDatasetDatos = QStringLiteral("CODIGO");
    bool TieneFiltroMD = false;
    QString IndexFieldNamesFiltroMD;
    std::unique_ptr<TColeccionMasterDetail> FiltroMasterDetail;
    TFiltroManual *FiltroManual() const { return m_filtroManual.get(); }

    // ---- operations ----
    virtual void AplicarFiltroRapido();
    virtual void OrdenarPor(const QList<Field *> &campos);
    virtual void AplicarFiltros();
    virtual void EjecutarAccion(int Tipo);
    virtual void DoAlta();
    virtual void DoModificacion();
    virtual void DoVer() {}
    virtual void DoBorrar();
    virtual void Releer();
    virtual bool AbrirFormDatos();
    // Sets SoloLectura/SinPermiso; with `lanzar` a refusal raises its message.
    virtual int ValidarPermisos(bool lanzar = true);
    virtual void CargarColumnas();
    virtual void PonerCampoFiltroDefecto();
    virtual bool RegistroSoloLectura();
    virtual void Ordenar(const QList<Field *> &campos);
    virtual void MarcarComoEmitido();
    // The dataset a record form edits and the transaction of the record actions.
    virtual DataSet *DatasetEdicion() const { return FDatasetDatos; }
    virtual Transaction &TransaccionAcciones() const;

    void Ordenar(Field *campo) { Ordenar(QList<Field *>{campo}); }
    void Buscar(Field *campo, const QString &texto);
    void Filtrar(Field *campo, const QString &operador, const QString &valor);
    void Filtrar(const QList<Field *> &campos, const QStringList &valores, const QStringList &operadores);
    void QuickReference(QWidget *control, const QString &texto);
    // Orders by a clicked column when the field allows it; false when refused (message shown).
    bool OrdenarPorTitulo(int columna);
    // Sets the dataset's filtered flag keeping the current row (by CampoIdDatasetDatos).
    void FiltradoConservandoFila(bool filtrado);
    // Re-runs what showing and re-activating do (permissions, columns, quick-filter list).
    void FormActivate();
    // Enables every action by its predicate.
    void ActualizarAcciones();
    // Adds an action to the grid's pop-up menu (after a separator) and optionally a tool button.
    void AnadeAccion(QAction *accion, bool boton = false);

    // ---- the window's parts (names as the system knows them) ----
    QLabel *LTituloFormulario;
    QToolBar *TBBrowse;
    QAction *AcAlta, *AcModificacion, *AcVer, *AcBorrar, *AcImprimir, *AcImpresos, *AcSalir, *AcOrdenar,
        *AcBuscar, *AcFiltrar, *AcPropiedades, *AcReleer, *AcQuitarFiltroRapido, *AcEscribehoy,
        *AcEscribeVacios, *AcEscribeNoVacios, *AcEscribeNocontiene, *AcExportarExcel, *AcFiltroMD,
        *AcReiniciarFiltro, *AcSeleccionarFiltroRapido, *AcAyuda, *AcMarcarTelefono, *AcColgar;
    QWidget *PLeft;
    QVBoxLayout *LayoutIzquierda;
    QGroupBox *GBFiltrar, *GroupBox1, *GBFiltroMD, *GBBuscarDt;
    QComboBox *CBFiltroRS, *CBTablasMaster;
    QLineEdit *EFiltroRS, *EBusquedaClave1, *EBusquedaAdicional1;
    QToolButton *RxSBFiltroMD, *RxSBAncla;
    DBGrid *DBGDatos, *DBGMaster;
    QWidget *PTactil;
    QStatusBar *SBEstado;
    QLabel *Panel[3];
    QWidget *PanelBusqueda;
    QPushButton *BBTOk, *BBTCancelar;
    QLabel *ILapiz, *PFlotante;
    QMenu *MenuGrid;

protected:
    void showEvent(QShowEvent *e) override;
    // The size the list opens at: the one last given on this workstation, else one that shows the
    // filters and every column; within the screen.
    void PonTamano();
    QSize TamanoPropuesto() const;
    QString NombreTamano() const;
    void done(int r) override;
    virtual void FormShow();
    // Before closing: a query browse positions its real table.
    virtual void FormCloseQuery(int resultado);
    // The line index a query master-detail condition takes (none for a table).
    virtual TSQLBrowse *ModeloMD() { return nullptr; }
    virtual void TrasFiltroMD() {}
    // What a query browse adds to the print call (its SQL, the master-detail condition).
    virtual void CompletarImpresion(QVariantMap &) {}
    // Runs a handler showing its error (a refused action or a database error keeps the list).
    void Guardado(const std::function<void()> &f);
    void AcFiltroMDExecute();
    void ColoreaFiltroRapido(bool activo);
    QList<Field *> m_camposFiltro;   // items of CBFiltroRS

private:
    void construye();
    void conectaAcciones();
    QColor colorFila(DataSet &d) const;
    void marcaOrden();
    bool hayFila() const;

    QString FTitulo;
    DataSet *FDatasetDatos = nullptr;
    bool FModoBusqueda = false;
    bool FEscribirEnElGrid = false;
    bool FModoTactil = false;
    bool m_mostrada = false;
    QSize m_tamanoInicial;
    // One quick-filter object for the window's life: re-creating it at each activation would
    // clear the dataset's filter while the window is in use.
    std::unique_ptr<TFiltroManual> m_filtroManual;
    int m_campoFiltroDefecto = 0;
};
