#pragma once

// The wizard common to the three accounting exports: what to export, series and dates, the
// sub-account roots of sales and purchases, and the company, currency and folder of the last
// page. The concrete exports open their files and queries (AbrirExportacion), write every row
// (ExportarDatos) and close the files (CerrarExportacion); the files appear under their names only
// when everything was written, and every query of one export reads one snapshot of the database.
#include "forms/framework/TFRExperto.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QVariant>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

class Connection;
class TLocalConfig;
class Statement;
class TExportaUtil;
class Transaction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class ProgressWindow;
class QPushButton;
class QRadioButton;
class QWidget;

class TFRExportarMasterRec : public TFRExperto
{
    Q_OBJECT
public:
    explicit TFRExportarMasterRec(QWidget *owner = nullptr);
    ~TFRExportarMasterRec() override;

    // Page 1
    QCheckBox *CBVentas, *CBCompras, *CBBancos, *CBPagos;
    // Page 2: per group "Todas las Series" or "Sólo la serie"
    QRadioButton *RBTodasVentas, *RBSerieVentas, *RBTodasCompras, *RBSerieCompras, *RBTodasBancos, *RBSerieBancos;
    QComboBox *CBSerieVentas, *CBSerieCompras, *CBSerieBancos;
    QDateEdit *DEDesde, *DEHasta;
    QLineEdit *EDiario;
    // Page 3 (sales) and 4 (purchases): roots of levels 3, 4 and 5
    QLineEdit *EVentas3, *EVentas4, *EVentas5, *EClientes3, *EClientes4, *EIvaR3, *EIvaR4, *ERecargoR3, *ERecargoR4,
        *ERetencionV3, *ERetencionV4, *ERetencionV5;
    QLineEdit *ECompras3, *ECompras4, *ECompras5, *EProveedores3, *EProveedores4, *EIvaS3, *EIvaS4, *ERecargoS3,
        *ERecargoS4, *ERetencionC3, *ERetencionC4, *ERetencionC5;
    // Last page
    QLineEdit *EDirectorio, *EEmpresa;
    QPushButton *BDirectorio;
    QComboBox *CBDivisa;

    // ---- virtual operations ----
    virtual bool DocumentosElegidos();
    virtual void AbrirExportacion();
    virtual void CerrarExportacion();
    virtual void ExportarDatos();
    virtual QString CreaSubcuenta(const QString &Nivel3, const QString &Nivel4, const QString &Nivel5) const;
    // The same, naming the roots' row ("Clientes") when one does not fit its level.
    QString CreaSubcuenta(const QString &Nivel3, const QString &Nivel4, const QString &Nivel5, const QString &nombre) const;
    // The roots of the sales (or purchase) page, each checked against its level; a refusal shows
    // the page and names the row, the level and what to write.
    void ComprobarRaices(bool ventas);
    // The withholding account of sales (or purchases) as every journal receives it: the roots
    // brought to their levels like any other account (the roots are kept as numbers, so "joined as
    // typed" would lose their zeros); empty when they give no account (nothing typed, or zeros).
    QString SubcuentaRetencion(bool ventas) const;
    // What the user reads of an export failure: the journals' refusals translated, never engine text.
    static QString TextoError(std::exception_ptr e);

    int PaginasAvanzar(int paginaActual) override;
    int PaginasRetroceder(int paginaActual) override;
    void AvanzarPaginas(int paginaActual, int n) override;
    void Terminar() override;

    // Pages by role (the Contapro wizard adds one before the last).
    int PaginaVentas() const { return 2; }
    int PaginaCompras() const { return 3; }
    int PaginaUltima() const;

protected:
    // One row of roots of a settings page: its caption's component, the edits of levels 3 to 5
    // (null where the row has none), whether level 3 must be typed, and a root to show as example.
    struct FilaRaices {
        const char *etiqueta;
        QLineEdit *nivel[3];
        bool obligatoria;
        const char *ejemplo;
    };
    // The rows of a settings page (none for other pages).
    virtual QList<FilaRaices> FilasRaices(int pagina) const;
    // Checks the rows of a page: level 3 typed where required, digits only, each root within its
    // level; a refusal brings the page to the front with the edit to change focused.
    void ComprobarFilas(int pagina);
    // Every account an amount of this run will need is given by the settings, checked before any
    // file is made: a document with a withholding needs the withholding account.
    virtual void ComprobarCuentas();
    // The text of the label `etiqueta` of page `pagina` (its name when there is none).
    QString TextoDe(int pagina, const QString &etiqueta) const;
    // The title of page `pagina` as shown.
    QString TituloDe(int pagina) const;
    // An account of zeros only, or none: what empty roots give.
    static bool SinCuenta(const QString &cuenta);
    // Brings page `pagina` to the front (from the last page, where Terminar runs) and focuses `e`.
    void MostrarPagina(int pagina, QWidget *e);
    // Where the last page's values of this wizard are kept for the next run on this workstation.
    QString ClaveAjuste(const char *nombre) const;
    // The section of the workstation's settings file that holds them.
    static QString GrupoAjustes();
    // Folder, accounting company, journal and currency of the last run that wrote its files.
    virtual void CargarAjustes();
    void GuardarAjustes();
    // What a concrete wizard keeps besides (the ticket page of Contapro).
    virtual void GuardarAjustesPropios(const TLocalConfig &c, const QString &grupo);
    // Every parameter of the common list that the query declares, filled the same way.
    QMap<QString, QVariant> ParametrosComunes() const;
    // Opens a stored-procedure select in the export's snapshot, its named parameters bound from
    // `valores` (a parameter not given stays null).
    std::unique_ptr<Statement> AbrirConsulta(const QString &sql, const QMap<QString, QVariant> &valores);
    // A writer for one file of the folder, published with the others when the export succeeds.
    TExportaUtil &NuevoFichero(const QString &nombre, const QString &separador);
    QString RutaFichero(const QString &nombre) const;
    // Company name, currency and folder, before any file is made.
    virtual void ValidarUltimaPagina();
    virtual void ValidarPagina(int pagina);
    // Page shown in the flow with the boxes ticked now.
    virtual bool PaginaVisible(int pagina) const;
    QWidget *NuevaPagina(const QString &titulo, QGridLayout **rejilla);
    void ElegirDirectorio();
    // Called by ExportarDatos after each row written (counting from 1), for the progress window.
    void AvanceExportacion(int filas);
    void showEvent(QShowEvent *e) override;

    Connection &conexion() const;
    std::vector<std::unique_ptr<TExportaUtil>> m_ficheros;
    std::unique_ptr<Transaction> m_snapshot;
    QWidget *PUltima = nullptr;

private:
    void cargarDatos();
    QList<std::pair<QLineEdit *, const char *>> raicesSerie() const;
    QVariant m_serieRaices;   // the series whose roots the wizard shows
    std::unique_ptr<ProgressWindow> m_progreso;
    bool m_traducido = false;
    int m_filasEscritas = 0;   // rows ExportarDatos wrote in this run
    void terminarFicheros(bool publicar);
};
