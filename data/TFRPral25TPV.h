#pragma once

// The program's main window: menu, button panel and the action list AcLppal with one action per
// entry. Each action opens a window of the system modally and frees it; windows of later libraries
// are reached through TRegistroVentanas and, until one is registered, its action is disabled with
// the tooltip "No disponible en esta versión".
//
//   TFRPral25TPV w;
//   w.SeleccionEmpresa = [](QWidget *o) { return TFRMDSelEmpresas::Seleccionar(o); };
//   w.show();                 // the first showing asks for the company and fiscal year
//   w.AcClientes->trigger();  // does nothing while no fiscal year is connected
//
// "DB" actions are enabled only while the fiscal-year database (DBFArvelo) is connected; the state
// is brought up to date when the window is shown or activated, after each action, and before an
// action runs (a stale enabled action never runs without a connection).

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QGridLayout;

class TFRPral25TPV : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFRPral25TPV(QWidget *parent = nullptr);
    ~TFRPral25TPV() override;

    static constexpr int kHelpContext = 20;
    // "Empresa: NO HAY EMPRESA SELECCIONADA ", in the workstation's language.
    static QString TextoSinEmpresa();

    // The company and fiscal-year selection: shows the window modally and frees it; true when a
    // fiscal year is connected afterwards. Unset: "Selección de Empresa" is not available.
    std::function<bool(QWidget *owner)> SeleccionEmpresa;
    // Names of the installed printers (default: the print system's).
    std::function<QStringList()> ImpresorasInstaladas;

    QLabel *LEmpresa = nullptr;
    QObject *AcLppal = nullptr;   // parent of every action below

    QAction *AcEmpresas, *AcConfigurarEmpresas, *AcConfigurarEjercicios, *AcConfiguracion, *AcSalir;
    QAction *AcClientes, *AcAgentes, *AcZonas, *AcBancos, *AcArticulos, *AcAlmacenes, *AcFamilias,
        *AcSecciones, *AcColores, *AcTalla, *AcAcabado, *AcProveedores, *AcCentroPesaje;
    QAction *AcPresupuestos, *AcPedidosVenta, *AcAlbaranes, *AcFacturacion, *AcFacturas, *AcDocumentos,
        *AcCobros;
    QAction *AcPedidosCompra, *AcGestionPedidosAbiertos, *AcFacturacionPago, *AcFacturasAgricultor,
        *AcDocumentosPago, *AcPagos, *AcComunicaciones, *AcPedidoPrevision;
    QAction *AcIBANBIC, *AcAlmacenDefecto, *AcAppStockTiendas, *AcIncrementoTarifas, *AcMovAlmacen,
        *AcRegularizacionStock, *AcImportacionDatos, *AcListados, *AcVerificaCBarras, *AcUltimasEtiquetas,
        *AcMantenimiento, *AcUsuarios, *AcActualizarAgentes, *AcTraspasarArticulo, *AcImportacionEAN,
        *AcPromocionesPuntos, *AcTiposMovimiento, *AcEnlaceWeb;
    QAction *AcAyuda, *AcAcercade, *AcTPV, *AcEstablecerFiltro, *AcRegularizacionAutomatica, *AcTicketBai;
    // Accounting exports: each wizard is asked for by its class name, permission included.
    QAction *AcExportarContaplus, *AcExportarContapro, *AcExportarScPlus;

    // Every action of AcLppal, in menu order.
    QList<QAction *> Acciones() const { return m_orden; }
    // Whether the action needs a connected fiscal year.
    bool EsAccionDB(const QAction *a) const;
    // Whether what the action opens exists in this build.
    bool Disponible(const QAction *a) const;
    // The form whose right the action asks before it runs (empty: the list or window it opens
    // asks its own).
    QString Derecho(const QAction *a) const;

    // Whether the fiscal-year database is connected.
    static bool BaseConectada();
    // Enables each action: available, and for "DB" actions a connected fiscal year.
    void AcDBConnectedUpdate();
    // The company label after the connection.
    void MuestraEmpresa();
    // The ticket printer by mask (runs each time the window becomes active).
    void ImpresoraPorMascara();
    // Runs what the first showing runs: selection, label, direct point of sale, translation.
    void PrimeraVez();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct InfoAccion {
        bool db = false;
        QString requiere;   // registry name needed; empty: built in
        QString derecho;    // form whose right is asked before it runs; empty: what it opens asks
    };
    void compruebaDerecho(const QAction *a);
    QAction *nueva(QAction *&miembro, const char *nombre, const QString &caption, bool db,
                   const QString &requiere, std::function<void()> cuerpo);
    void construyeAcciones();
    void construyeMenu();
    void construyePanel();
    void ejecutaSeleccion();
    void abreVentana(const QString &nombre, QWidget *owner);
    void gestion(const QString &rutina, const QVariantMap &extra = {});
    void browseTabla(QObject *tabla, const QString &formDeDatos, const QString &nombreFormulario,
                     const QString &tablaImpreso, const QString &titulo, bool imprimir = true);
    // `retener`: the window's transaction is held like a document's while it is open (it writes rows
    // the tills move and then waits for the person's OK), so it keeps none of them locked meanwhile.
    void envuelveTransaccion(const QString &ventana, bool soloSiActiva, bool retener = false);
    void almacenDefecto();
    void verificaCBarras();

    QHash<const QAction *, InfoAccion> m_info;
    QList<QAction *> m_orden;
    bool m_mostrada = false;
};
