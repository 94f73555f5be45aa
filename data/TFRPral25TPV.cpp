/*
 * Main window of the till program. Each menu entry and panel button is a QAction made by nueva,
 * which records three things for it: whether it needs the fiscal year's database, which registered
 * window must exist for it, and which permission name is checked before it runs. The menu bar and
 * the central panel show the same action objects, so both share one enabled state and one tooltip,
 * and AcDBConnectedUpdate recalculates these from the connection and the window registry. Every
 * trigger goes through nueva's wrapper: refresh, skip if disabled, check the right, run, refresh
 * again. The first show runs the company selection once, and each activation picks the ticket
 * printer by mask.
 */
#include "data/TFRPral25TPV.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/DocumentoRetenido.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FinPorSenal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
// Names passed to RaisePermisosAccTotal, or given to the browse window as the form name under
// which its rights and settings are looked up.
const FormularioPrograma kFormTFrProcesoFacturacion("TFrProcesoFacturacion");
const FormularioPrograma kFormTFRGestionTiposMovimiento("TFRGestionTiposMovimiento");
const FormularioPrograma kFormTFRMantenimiento("TFRMantenimiento");
const FormularioPrograma kFormAlmacenDefecto("AlmacenDefecto");
const FormularioPrograma kFormFRBZonas("FRBZonas");
const FormularioPrograma kFormFRBBancos("FRBBancos");
const FormularioPrograma kFormFRGestionAlmacenes("FRGestionAlmacenes");
const FormularioPrograma kFormFRGestionFamilias("FRGestionFamilias");
const FormularioPrograma kFormFRBSecciones("FRBSecciones");
const FormularioPrograma kFormFRGestionCentros("FRGestionCentros");
const FormularioPrograma kFormFRGestionPromocionesPuntos("FRGestionPromocionesPuntos");
const FormularioPrograma kFormGestionDeUsuarios("Gestion de usuarios");
const FormularioPrograma kFormTFRExportarContaplusRec("TFRExportarContaplusRec");
const FormularioPrograma kFormTFRExportarContaproRec("TFRExportarContaproRec");
const FormularioPrograma kFormTFRExportarScPlus("TFRExportarScPlus");
} // namespace

namespace {

// Every action body reaches the data module through here, so a missing module ends the action with
// a translated DataSetError instead of a null dereference.
TDM &dm()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_MODULO_DATOS")));
    return *d;
}

// Takes a copy and removes every mnemonic marker, e.g. "&Presupuestos" becomes "Presupuestos";
// used for the tooltips.
QString sinAmpersand(QString s)
{
    return s.remove(QLatin1Char('&'));
}

} // namespace

// The order matters: the actions must exist before the menu and the panel take their pointers, and
// LEmpresa, made by construyePanel, must exist before MuestraEmpresa writes to it.
TFRPral25TPV::TFRPral25TPV(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFRPral25TPV"));
    setWindowTitle(QStringLiteral("TPV"));
    // Plain QObject that parents every action made by nueva, so the actions are deleted with the
    // window; it is not a widget, so their shortcuts act only where an action is also added to a
    // widget.
    AcLppal = new QObject(this);
    AcLppal->setObjectName(QStringLiteral("AcLppal"));
    // Default source of printer names for ImpresoraPorMascara; it is a replaceable callable, and
    // an empty one makes that method do nothing.
    ImpresorasInstaladas = [] { return QPrinterInfo::availablePrinterNames(); };
    construyeAcciones();
    construyeMenu();
    construyePanel();
    // At least the panel's own area; it can grow and opens maximised.
    setMinimumSize(710, 475 + menuBar()->sizeHint().height());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Gives every action its first enabled state and tooltip, before the company selection runs on
    // the first show.
    AcDBConnectedUpdate();
    MuestraEmpresa();
}

TFRPral25TPV::~TFRPral25TPV() = default;

// Registers the action in three places: the caller's member (through the reference), m_info with
// the database flag and the required window, and m_orden, which AcDBConnectedUpdate walks. The
// permission name is left to the loop at the end of construyeAcciones.
QAction *TFRPral25TPV::nueva(QAction *&miembro, const char *nombre, const QString &caption, bool db,
                            const QString &requiere, std::function<void()> cuerpo)
{
    auto *a = new QAction(caption, AcLppal);
    a->setObjectName(QString::fromUtf8(nombre));
    miembro = a;
    m_info.insert(a, InfoAccion{db, requiere});
    m_orden.append(a);
    connect(a, &QAction::triggered, this, [this, a, cuerpo = std::move(cuerpo)] {
        // The state is checked again before running: a connection lost since the last update
        // must not let a database action run.
        AcDBConnectedUpdate();
        if (!a->isEnabled())
            return;
        // The right is checked before the body, so a refused right throws before any window is
        // made.
        runGuarded([&] {
            compruebaDerecho(a);
            cuerpo();
        });
        // The body may have connected or dropped a fiscal year (the company selection, company
        // configuration), so the enabled states are recalculated after it.
        AcDBConnectedUpdate();
    });
    return a;
}

// An action with `db` true is disabled while no fiscal year is connected. An empty `requiere`
// (ninguno) means it never depends on a registered window; AcEmpresas is handled separately in
// Disponible.
void TFRPral25TPV::construyeAcciones()
{
    const QString ninguno;
    // ---- Empresa ----
    nueva(AcEmpresas, "AcEmpresas", QStringLiteral("Selección de Empresa"), false, ninguno, [this] { ejecutaSeleccion(); });
    // Configuring companies or years can leave no year connected (none chosen yet, or the open one
    // changed), so the selection is opened again right away.
    nueva(AcConfigurarEmpresas, "AcConfigurarEmpresas", QStringLiteral("Configurar Empresas"), false,
          QStringLiteral("GestionEmpresas"), [this] {
              gestion(QStringLiteral("GestionEmpresas"));
              if (!BaseConectada())
                  ejecutaSeleccion();
          });
    nueva(AcConfigurarEjercicios, "AcConfigurarEjercicios", QStringLiteral("Configurar Ejercicios"), false,
          QStringLiteral("GestionEjercicios"), [this] {
              gestion(QStringLiteral("GestionEjercicios"));
              if (!BaseConectada())
                  ejecutaSeleccion();
          });
    nueva(AcConfiguracion, "AcConfiguracion", QStringLiteral("Configuración"), true,
          QStringLiteral("TFRConfiguracionQVA"), [this] { abreVentana(QStringLiteral("TFRConfiguracionQVA"), this); });
    nueva(AcSalir, "AcSalir", QStringLiteral("Salir"), false, ninguno, [this] { close(); });

    // ---- Ficheros ----
    auto g = [this](QAction *&m, const char *n, const QString &c, const QString &rutina) {
        nueva(m, n, c, true, rutina, [this, rutina] { gestion(rutina); });
    };
    // Table browsers require only the generic browse window to be registered, not their data form.
    const QString browse = QStringLiteral("TTFRBrowseTable");
    g(AcClientes, "AcClientes", QStringLiteral("Clientes"), QStringLiteral("GestionClientes"));
    g(AcAgentes, "AcAgentes", QStringLiteral("Agentes"), QStringLiteral("GestionAgentes"));
    nueva(AcZonas, "AcZonas", QStringLiteral("Zonas"), true, browse, [this] {
        browseTabla(&dm().TZona, QStringLiteral("TFRCDZona"), kFormFRBZonas.nombre(), QStringLiteral("TZona_Table1"),
                    QStringLiteral("Gestión de Zonas"));
    });
    nueva(AcBancos, "AcBancos", QStringLiteral("Bancos"), true, browse, [this] {
        browseTabla(&dm().TBanco, QStringLiteral("TFRCDatosBanco"), kFormFRBBancos.nombre(),
                    QStringLiteral("TBanco_Tabla1"), QStringLiteral("Gestión de Bancos (propios)"));
    });
    nueva(AcArticulos, "AcArticulos", QStringLiteral("Artículos"), true, QStringLiteral("GestionArticulos"), [this] {
        // No season and no supplier restriction.
        gestion(QStringLiteral("GestionArticulos"), {{QStringLiteral("temporada"), QString()},
                                                     {QStringLiteral("proveedor"), QString()}});
    });
    nueva(AcAlmacenes, "AcAlmacenes", QStringLiteral("Almacenes"), true, browse, [this] {
        browseTabla(&dm().TAlmacen, QStringLiteral("TFRDatosAlmacen"), kFormFRGestionAlmacenes.nombre(),
                    QStringLiteral("TAlmacen_Table1"), QStringLiteral("Gestión de almacenes"));
    });
    nueva(AcFamilias, "AcFamilias", QStringLiteral("Familias"), true, browse, [this] {
        browseTabla(&dm().TFamilia, QStringLiteral("TFRCDatosFamilia"), kFormFRGestionFamilias.nombre(),
                    QStringLiteral("TFamilia_Tabla1"), QStringLiteral("Gestión de Familias"));
    });
    nueva(AcSecciones, "AcSecciones", QStringLiteral("Secciones"), true, browse, [this] {
        browseTabla(&dm().TSeccion, QStringLiteral("TFRCDSeccion"), kFormFRBSecciones.nombre(),
                    QStringLiteral("TSeccion_Table1"), QStringLiteral("Gestión de Secciones Contables"));
    });
    g(AcColores, "AcColores", QStringLiteral("Colores"), QStringLiteral("GestionColores"));
    g(AcTalla, "AcTalla", QStringLiteral("Tallas"), QStringLiteral("GestionTallas"));
    g(AcAcabado, "AcAcabado", QStringLiteral("Temporada"), QStringLiteral("GestionTemporadas"));
    g(AcProveedores, "AcProveedores", QStringLiteral("Proveedores"), QStringLiteral("GestionProveedores"));
    nueva(AcCentroPesaje, "AcCentroPesaje", QStringLiteral("Agentes de Compra"), true, browse, [this] {
        browseTabla(&dm().TAgenteCompra, QStringLiteral("TFRDatosCentroPesaje"), kFormFRGestionCentros.nombre(),
                    QStringLiteral("TCentroPesaje_Table1"), QStringLiteral("Gestión de Agen. de Compra"));
    });

    // ---- Ventas ----
    g(AcPresupuestos, "AcPresupuestos", QStringLiteral("&Presupuestos"), QStringLiteral("GestionPresupuestos"));
    g(AcPedidosVenta, "AcPedidosVenta", QStringLiteral("Pedidos de Venta"), QStringLiteral("GestionPedidosVenta"));
    g(AcAlbaranes, "AcAlbaranes", QStringLiteral("Albaranes"), QStringLiteral("GestionAlbaranes"));
    // Sales and purchase invoicing both check the single right of kFormTFrProcesoFacturacion,
    // while each requires its own window to be registered.
    nueva(AcFacturacion, "AcFacturacion", QStringLiteral("Facturación"), true,
          QStringLiteral("TFrProcesoFacturacionVenta"), [this] {
              dm().RaisePermisosAccTotal(kFormTFrProcesoFacturacion.nombre());
              abreVentana(QStringLiteral("TFrProcesoFacturacionVenta"), this);
          });
    g(AcFacturas, "AcFacturas", QStringLiteral("Facturas"), QStringLiteral("GestionFacturas"));
    g(AcDocumentos, "AcDocumentos", QStringLiteral("Recibos"), QStringLiteral("GestionRecibos"));
    g(AcCobros, "AcCobros", QStringLiteral("Remesas"), QStringLiteral("GestionCobros"));

    // ---- Compras ----
    g(AcPedidosCompra, "AcPedidosCompra", QStringLiteral("Pedidos de Compra"), QStringLiteral("GestionPedidosCompra"));
    g(AcGestionPedidosAbiertos, "AcGestionPedidosAbiertos", QStringLiteral("Albaranes de Compra"),
      QStringLiteral("GestionAlbaranesCompra"));
    nueva(AcFacturacionPago, "AcFacturacionPago", QStringLiteral("Facturación"), true,
          QStringLiteral("TFrProcesoFacturacionCompra"), [this] {
              dm().RaisePermisosAccTotal(kFormTFrProcesoFacturacion.nombre());
              abreVentana(QStringLiteral("TFrProcesoFacturacionCompra"), this);
          });
    g(AcFacturasAgricultor, "AcFacturasAgricultor", QStringLiteral("Facturas de Compra"),
      QStringLiteral("GestionFacturasCompra"));
    g(AcDocumentosPago, "AcDocumentosPago", QStringLiteral("Documentos de Pago"), QStringLiteral("GestionDocumentosPago"));
    g(AcPagos, "AcPagos", QStringLiteral("Pagos"), QStringLiteral("GestionPagos"));
    // The purchase forecast fills a work table and makes an order: one transaction, kept only on OK.
    nueva(AcPedidoPrevision, "AcPedidoPrevision", QStringLiteral("Pedido Previsión"), true,
          QStringLiteral("TFrPedidoPrevisionExperto"),
          [this] { envuelveTransaccion(QStringLiteral("TFrPedidoPrevisionExperto"), true); });
    nueva(AcComunicaciones, "AcComunicaciones", QStringLiteral("Enlace Central"), true,
          QStringLiteral("TFrEnlaceCentral"), [this] { envuelveTransaccion(QStringLiteral("TFrEnlaceCentral"), true); });

    // ---- Utilidades ----
    nueva(AcIBANBIC, "AcIBANBIC", QStringLiteral("Reasignar IBAN-BIC"), false, QStringLiteral("TFrActualizacionBIC"),
          [this] {
              // The user reads what the process does and may still leave it.
              if (!TUtilMensajes::AvisoCancelable(QStringLiteral("WRN_REGENERA_IBAN")))
                  return;
              envuelveTransaccion(QStringLiteral("TFrActualizacionBIC"), false);
          });
    nueva(AcActualizarAgentes, "AcActualizarAgentes", QStringLiteral("Actualizar Agentes"), true,
          QStringLiteral("TFrActualizarAgentePedidoCliente"),
          [this] { envuelveTransaccion(QStringLiteral("TFrActualizarAgentePedidoCliente"), false); });
    // No required window, so it stays enabled whenever the action list is refreshed;
    // almacenDefecto checks the right itself.
    nueva(AcAlmacenDefecto, "AcAlmacenDefecto", QStringLiteral("Almacén por Defecto"), false, ninguno,
          [this] { almacenDefecto(); });
    nueva(AcAppStockTiendas, "AcAppStockTiendas", QStringLiteral("Stock Tiendas"), false,
          QStringLiteral("TFrConsultaStock"), [this] { abreVentana(QStringLiteral("TFrConsultaStock"), this); });
    // The web shop's link window: its articles, their pictures and the file of all of them.
    nueva(AcEnlaceWeb, "AcEnlaceWeb", QStringLiteral("Enlace Web"), true, QStringLiteral("TFrEnlaceWeb"),
          [this] { abreVentana(QStringLiteral("TFrEnlaceWeb"), this); });
    nueva(AcIncrementoTarifas, "AcIncrementoTarifas", QStringLiteral("Precios/Rebajas"), true,
          QStringLiteral("TFRIncrementoTarifas"), [this] { abreVentana(QStringLiteral("TFRIncrementoTarifas"), this); });
    g(AcMovAlmacen, "AcMovAlmacen", QStringLiteral("Movimientos Almacén"), QStringLiteral("GestionMovAlmacen"));
    nueva(AcTiposMovimiento, "AcTiposMovimiento", QStringLiteral("Tipos de Movimiento"), true,
          QStringLiteral("TFRGestionTiposMovimiento"), [this] {
              dm().RaisePermisosAccTotal(kFormTFRGestionTiposMovimiento.nombre());
              abreVentana(QStringLiteral("TFRGestionTiposMovimiento"), this);
          });
    nueva(AcPromocionesPuntos, "AcPromocionesPuntos", QStringLiteral("Promociones por puntos"), true, browse, [this] {
        browseTabla(&dm().TPromocionPuntos, QStringLiteral("TFrDatosPromocionPuntos"), kFormFRGestionPromocionesPuntos.nombre(),
                    QStringLiteral("TPromocionPuntos_Tabla1"), QStringLiteral("Promociones por puntos"));
    });
    // The catalogue import changes many tables: one transaction, kept only when it closes with OK;
    // the articles and stock rows it wrote stay free for the tills while the user reads the result.
    nueva(AcImportacionEAN, "AcImportacionEAN", QStringLiteral("Importación EAN"), true, QStringLiteral("TFrImportacionEAN"),
          [this] { envuelveTransaccion(QStringLiteral("TFrImportacionEAN"), true, true); });
    g(AcRegularizacionStock, "AcRegularizacionStock", QStringLiteral("Regularización de Stock"),
      QStringLiteral("GestionRegularizaciones"));
    nueva(AcImportacionDatos, "AcImportacionDatos", QStringLiteral("Importación Datos"), false,
          QStringLiteral("TFrImportacionDatos"), [this] { abreVentana(QStringLiteral("TFrImportacionDatos"), this); });
    nueva(AcListados, "AcListados", QStringLiteral("Listados"), true, QStringLiteral("TFRListadosEstadisticos"), [this] {
        // The modifier is read when the action fires, so holding Ctrl while clicking the menu item
        // or the button opens the listings in expert mode.
        const bool experto = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
        TRegistroVentanas::Ejecutar(QStringLiteral("TFRListadosEstadisticos"), this,
                                    {{QStringLiteral("ModoExperto"), experto}});
    });
    nueva(AcVerificaCBarras, "AcVerificaCBarras", QStringLiteral("Verifica CBarras"), false, ninguno,
          [this] { verificaCBarras(); });
    nueva(AcTraspasarArticulo, "AcTraspasarArticulo", QStringLiteral("Traspasar Artículo"), true,
          QStringLiteral("TFrTraspasarArticulo"), [this] { abreVentana(QStringLiteral("TFrTraspasarArticulo"), this); });
    nueva(AcUltimasEtiquetas, "AcUltimasEtiquetas", QStringLiteral("Etiquetas"), true,
          QStringLiteral("TFRGestionTempEtiquetas"), [this] { abreVentana(QStringLiteral("TFRGestionTempEtiquetas"), this); });
    // The right is asked before the window asks for the maintenance password.
    nueva(AcMantenimiento, "AcMantenimiento", QStringLiteral("Mantenimiento"), false, QStringLiteral("TFRMantenimiento"),
          [this] { abreVentana(QStringLiteral("TFRMantenimiento"), this); });
    // Empty print table and `imprimir` false: the user browser is opened without printing.
    nueva(AcUsuarios, "AcUsuarios", QStringLiteral("Usuarios"), false, browse, [this] {
        browseTabla(&dm().TUsuario, QStringLiteral("TFrDatosUsuarioPermisos"), kFormGestionDeUsuarios.nombre(),
                    QString(), QStringLiteral("Gestión de Usuarios"), false);
    });

    // ---- Ayuda and the panel-only actions ----
    nueva(AcAyuda, "AcAyuda", QStringLiteral("A&yuda"), false, QStringLiteral("Ayuda"), [this] {
        TRegistroVentanas::Ejecutar(QStringLiteral("Ayuda"), this, {{QStringLiteral("contexto"), kHelpContext}});
    });
    // The about window is made with no owner and shown modally.
    nueva(AcAcercade, "AcAcercade", QStringLiteral("&Acerca de..."), false, QStringLiteral("TFRAcercaDeQVA"),
          [] { auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRAcercaDeQVA"), nullptr);
               DialogService::instance().execDialog(*w); });
    nueva(AcTPV, "AcTPV", QStringLiteral("F10-T.P.V."), true, QStringLiteral("TFRPralTPV"), [this] {
        // A year whose schema is not the current one (a key or a body missing) takes no sales.
        if (const TDMDB *d = TDMDB::Global(); d && !d->DiferenciasEsquema.isEmpty())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ACT_ESQUEMA_SIN_VENTAS"),
                                                 {QStringLiteral("\n\n") + d->DiferenciasEsquema.mid(0, 20).join(QLatin1Char('\n'))}));
        abreVentana(QStringLiteral("TFRPralTPV"), this);
    });
    // F10 works from any window of the application, not only when this one has focus.
    AcTPV->setShortcut(QKeySequence(Qt::Key_F10));
    AcTPV->setShortcutContext(Qt::ApplicationShortcut);
    // AcTPV is in no menu; adding it to the window makes its shortcut live.
    addAction(AcTPV);
    nueva(AcEstablecerFiltro, "AcEstablecerFiltro", QStringLiteral("Establecer Filtro"), true,
          QStringLiteral("TFrEstablecerFiltro"), [this] {
              TRegistroVentanas::Ejecutar(QStringLiteral("TFrEstablecerFiltro"), this,
                                          {{QStringLiteral("consulta"), QVariant::fromValue<QObject *>(&dm().QArticulos)}});
          });
    nueva(AcRegularizacionAutomatica, "AcRegularizacionAutomática", QStringLiteral("Regularización Aut."), true,
          QStringLiteral("TFrRegularizacionAutomatica"),
          [this] { abreVentana(QStringLiteral("TFrRegularizacionAutomatica"), this); });
    nueva(AcTicketBai, "AcTicketBai", QStringLiteral("Sincro TicketBAI"), true, QStringLiteral("TFrSincronizaTBAI"),
          [this] { abreVentana(QStringLiteral("TFrSincronizaTBAI"), this); });
    // The wizard is created first, then the user's right to it is checked, as the other record windows do.
    auto exportar = [this](const FormularioPrograma &f) {
        auto w = TRegistroVentanas::CrearVentana(f.nombre(), this);
        dm().RaisePermisosAccTotal(f.nombre());
        DialogService::instance().execDialog(*w);
    };
    nueva(AcExportarContaplus, "AcExportarContaplus", QStringLiteral("Exportar a ContaPlus"), true,
          kFormTFRExportarContaplusRec.nombre(), [exportar] { exportar(kFormTFRExportarContaplusRec); });
    nueva(AcExportarContapro, "AcExportarContapro", QStringLiteral("Exportar a ContaPro"), true,
          kFormTFRExportarContaproRec.nombre(), [exportar] { exportar(kFormTFRExportarContaproRec); });
    nueva(AcExportarScPlus, "AcExportarScPlus", QStringLiteral("Exportar a SCPlus"), true, kFormTFRExportarScPlus.nombre(),
          [exportar] { exportar(kFormTFRExportarScPlus); });

    // The windows opened here by name ask the user's right to them before they are made (lists,
    // and the windows that check their own, ask it themselves). Read only lets them open.
    for (QAction *a : {AcPedidoPrevision, AcComunicaciones, AcIBANBIC, AcActualizarAgentes, AcAppStockTiendas,
                       AcIncrementoTarifas, AcImportacionEAN, AcTraspasarArticulo, AcUltimasEtiquetas, AcTPV,
                       AcEstablecerFiltro, AcRegularizacionAutomatica, AcTicketBai, AcMantenimiento})
        m_info[a].derecho = m_info.value(a).requiere;
}

// A nullptr in a list passed to `menu` becomes a separator.
void TFRPral25TPV::construyeMenu()
{
    // Named, so the window translation reaches the menu titles.
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [this](const QString &titulo, const QList<QAction *> &acciones) {
        QMenu *m = menuBar()->addMenu(titulo);
        // Menu object names drop the mnemonic, e.g. "&Empresa" gives "MnEmpresa".
        m->setObjectName(QStringLiteral("Mn") + QString(titulo).remove(u'&'));
        for (QAction *a : acciones) {
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
        }
    };
    menu(QStringLiteral("&Empresa"), {AcEmpresas, AcConfigurarEmpresas, AcConfigurarEjercicios, AcConfiguracion, nullptr, AcSalir});
    menu(QStringLiteral("&Ficheros"), {AcClientes, AcAgentes, AcZonas, AcBancos, nullptr, AcArticulos, AcAlmacenes, AcFamilias,
                                       AcSecciones, AcColores, AcTalla, AcAcabado, nullptr, AcProveedores, AcCentroPesaje});
    menu(QStringLiteral("&Ventas"), {AcPresupuestos, AcPedidosVenta, AcAlbaranes, nullptr, AcFacturacion, nullptr, AcFacturas,
                                     nullptr, AcDocumentos, AcCobros});
    // The purchase-invoice action appears in this menu under another caption.
    auto *facturasEmitidas = new QAction(QStringLiteral("Facturas Emitidas"), this);
    facturasEmitidas->setObjectName(QStringLiteral("MnFacturasEmitidas"));
    // Forwarding to trigger() runs the wrapper made by nueva, with its enabled and right checks.
    connect(facturasEmitidas, &QAction::triggered, AcFacturasAgricultor, &QAction::trigger);
    // This proxy is not in m_orden, so it follows the real action's enabled state and tooltip only
    // through the real action's changed signal.
    connect(AcFacturasAgricultor, &QAction::changed, facturasEmitidas, [this, facturasEmitidas] {
        facturasEmitidas->setEnabled(AcFacturasAgricultor->isEnabled());
        facturasEmitidas->setToolTip(AcFacturasAgricultor->toolTip());
    });
    menu(QStringLiteral("&Compras"), {AcPedidosCompra, AcPedidoPrevision, AcGestionPedidosAbiertos, nullptr, AcFacturacionPago, nullptr,
                                      facturasEmitidas, nullptr, AcDocumentosPago, AcPagos, nullptr, AcComunicaciones});
    menu(QStringLiteral("&Utilidades"), {AcIBANBIC, AcAlmacenDefecto, AcAppStockTiendas, nullptr, AcIncrementoTarifas, AcMovAlmacen,
                                         AcTiposMovimiento, AcRegularizacionStock, AcTraspasarArticulo, AcImportacionDatos,
                                         AcImportacionEAN, AcPromocionesPuntos, nullptr, AcListados, nullptr,
                                         AcExportarContaplus, AcExportarContapro, AcExportarScPlus, AcEnlaceWeb, nullptr,
                                         AcVerificaCBarras, AcUltimasEtiquetas, AcMantenimiento, AcUsuarios, AcActualizarAgentes});
    auto *contenido = new QAction(QStringLiteral("&Contenido de la Ayuda"), this);
    contenido->setObjectName(QStringLiteral("MnContenidoAyuda"));
    connect(contenido, &QAction::triggered, AcAyuda, &QAction::trigger);
    // Same mirroring for the help item, which forwards to AcAyuda.
    connect(AcAyuda, &QAction::changed, contenido, [this, contenido] {
        contenido->setEnabled(AcAyuda->isEnabled());
        contenido->setToolTip(AcAyuda->toolTip());
    });
    menu(QStringLiteral("A&yuda"), {contenido, nullptr, AcAcercade});
    // Without this, menus do not show tooltips, so the not-available text set by
    // AcDBConnectedUpdate would not appear on menu items.
    for (QMenu *m : menuBar()->findChildren<QMenu *>())
        m->setToolTipsVisible(true);
}

// Each button uses its action as default action, so it shows the action's enabled state and
// tooltip, and a click goes through the same wrapper as the menu.
void TFRPral25TPV::construyePanel()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PPanel"));
    auto *vertical = new QVBoxLayout(central);
    auto *rejilla = new QGridLayout();
    // Stretch 1 gives the button grid all spare height; the company label below keeps its natural
    // height.
    vertical->addLayout(rejilla, 1);

    // The optional caption is applied once, when the button is made; otherwise the button shows
    // the action's text.
    auto boton = [](QWidget *padre, QAction *a, const QString &caption = QString()) {
        auto *b = new QToolButton(padre);
        b->setDefaultAction(a);
        if (!caption.isEmpty())
            b->setText(caption);
        // Button names come from the action names, e.g. "BAcClientes".
        b->setObjectName(QStringLiteral("B") + a->objectName());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    auto grupo = [&](const QString &titulo, const QString &nombre, int columnas) {
        auto *g = new QGroupBox(titulo, central);
        g->setObjectName(nombre);
        auto *l = new QGridLayout(g);
        l->setSpacing(4);
        Q_UNUSED(columnas);
        return std::make_pair(g, l);
    };

    // Ficheros, Ventas and Compras are single columns, with `f` counting rows down each group.
    auto [gf, lf] = grupo(QStringLiteral("Ficheros"), QStringLiteral("GBFicheros"), 1);
    int f = 0;
    for (QAction *a : {AcClientes, AcProveedores, AcAgentes, AcAcabado, AcFamilias, AcArticulos, AcBancos})
        lf->addWidget(boton(gf, a, a == AcAgentes ? QStringLiteral("Agente") : QString()), f++, 0);

    auto [gv, lv] = grupo(QStringLiteral("Ventas"), QStringLiteral("GBVentas"), 1);
    f = 0;
    for (QAction *a : {AcPedidosVenta, AcAlbaranes, AcFacturacion, AcFacturas, AcDocumentos, AcCobros})
        lv->addWidget(boton(gv, a), f++, 0);
    // The TPV button goes below the sales buttons and is made taller.
    auto *tpv = boton(gv, AcTPV);
    tpv->setMinimumHeight(60);
    lv->addWidget(tpv, f, 0);

    auto [gc, lc] = grupo(QStringLiteral("Compras"), QStringLiteral("GBCompras"), 1);
    f = 0;
    for (QAction *a : {AcPedidosCompra, AcGestionPedidosAbiertos, AcFacturacionPago, AcFacturasAgricultor,
                       AcDocumentosPago, AcPagos, AcTicketBai})
        lc->addWidget(boton(gc, a), f++, 0);

    // Row 0 holds the three columns; Utilidades spans all three columns of row 1.
    rejilla->addWidget(gf, 0, 0);
    rejilla->addWidget(gv, 0, 1);
    rejilla->addWidget(gc, 0, 2);

    auto [gu, lu] = grupo(QStringLiteral("Utilidades"), QStringLiteral("GBUtilidades"), 3);
    // The lists are columns: c picks the column and r the row, so AcListados lands at row 1,
    // column 1 and AcSalir at row 2, column 2.
    const QList<QList<QAction *>> columnas = {
        {AcConfiguracion, AcRegularizacionStock, AcRegularizacionAutomatica},
        {AcIncrementoTarifas, AcListados, AcEmpresas},
        {AcEstablecerFiltro, AcUltimasEtiquetas, AcSalir}};
    for (int c = 0; c < columnas.size(); ++c)
        for (int r = 0; r < columnas[c].size(); ++r)
            lu->addWidget(boton(gu, columnas[c][r]), r, c);
    rejilla->addWidget(gu, 1, 0, 1, 3);

    LEmpresa = new QLabel(central);
    LEmpresa->setObjectName(QStringLiteral("LEmpresa"));
    vertical->addWidget(LEmpresa);
    setCentralWidget(central);
}

bool TFRPral25TPV::EsAccionDB(const QAction *a) const
{
    return m_info.value(a).db;
}

// The company selection is available only when its callable is set. Any other action is available
// when it needs no window or when the registry reports that window available.
bool TFRPral25TPV::Disponible(const QAction *a) const
{
    if (a == AcEmpresas)
        return bool(SeleccionEmpresa);
    const QString r = m_info.value(a).requiere;
    return r.isEmpty() || TRegistroVentanas::Disponible(r);
}

QString TFRPral25TPV::Derecho(const QAction *a) const
{
    return m_info.value(a).derecho;
}

// An action with no permission name passes. Otherwise the right is checked against the connected
// year, and RaisePermisosAccTotal is expected to throw when it is refused.
void TFRPral25TPV::compruebaDerecho(const QAction *a)
{
    const QString formulario = Derecho(a);
    if (formulario.isEmpty())
        return;
    // The rights live in the fiscal year's database: without one nothing can be allowed.
    if (!BaseConectada())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    dm().RaisePermisosAccTotal(formulario);
}

// True only when the database module exists and its connection reports connected.
bool TFRPral25TPV::BaseConectada()
{
    const TDMDB *d = TDMDB::Global();
    return d && d->DBFArvelo.Connected();
}

// Enabled means available and, for database actions, a connected year. A database action that is
// merely disconnected keeps its normal tooltip, e.g. "Clientes" while disabled; only an
// unavailable action shows the translated not-available text.
void TFRPral25TPV::AcDBConnectedUpdate()
{
    const bool conectada = BaseConectada();
    for (QAction *a : std::as_const(m_orden)) {
        const bool disponible = Disponible(a);
        a->setEnabled(disponible && (!EsAccionDB(a) || conectada));
        a->setToolTip(disponible ? sinAmpersand(a->text())
                                 : TIdioma::instancia().traduce(TRegistroVentanas::TextoNoDisponible()));
    }
}

// Shows e.g. "Empresa: <name>     Ejercicio: <year description>", with both labels translated.
// With no connected year, or no data module, it shows TextoSinEmpresa instead.
void TFRPral25TPV::MuestraEmpresa()
{
    const TDM *d = TDM::Global();
    const TIdioma &idioma = TIdioma::instancia();
    if (BaseConectada() && d)
        LEmpresa->setText(QStringLiteral("%1 %2     %3 %4")
                              .arg(idioma.traduce(QStringLiteral("Empresa:")), d->DatosEmpresa.NombreEmpresa,
                                   idioma.traduce(QStringLiteral("Ejercicio:")), d->DatosEmpresa.DescripcionEjercicio));
    else
        LEmpresa->setText(TextoSinEmpresa());
}

QString TFRPral25TPV::TextoSinEmpresa()
{
    const TIdioma &idioma = TIdioma::instancia();
    return idioma.traduce(QStringLiteral("Empresa:")) + u' ' + idioma.traduce(QStringLiteral("NO HAY EMPRESA SELECCIONADA"))
           + u' ';
}

// Without a selection callable this throws. Otherwise the guard's destructor refreshes the label
// and the actions, whether the selection returns or throws.
void TFRPral25TPV::ejecutaSeleccion()
{
    if (!SeleccionEmpresa)
        throw DataSetError(TRegistroVentanas::TextoNoDisponible() + QStringLiteral(": TFRMDSelEmpresas"));
    // The label follows the connection also when the window raised.
    struct Refresca {
        TFRPral25TPV *w;
        ~Refresca()
        {
            w->MuestraEmpresa();
            w->AcDBConnectedUpdate();
        }
    } refresca{this};
    SeleccionEmpresa(nullptr);
}

// The window is made by registered name and shown modally; a missing registration or a refused
// right is left to CrearVentana.
void TFRPral25TPV::abreVentana(const QString &nombre, QWidget *owner)
{
    auto w = TRegistroVentanas::CrearVentana(nombre, owner);
    DialogService::instance().execDialog(*w);
}

// "modo" is inserted after the extras, so it always overrides a "modo" passed in `extra`.
void TFRPral25TPV::gestion(const QString &rutina, const QVariantMap &extra)
{
    QVariantMap p = extra;
    p.insert(QStringLiteral("modo"), QStringLiteral("gestion"));
    TRegistroVentanas::Ejecutar(rutina, this, p);
}

// Every browse goes through the one generic window; the table object travels as a QObject pointer
// inside the QVariantMap.
void TFRPral25TPV::browseTabla(QObject *tabla, const QString &formDeDatos, const QString &nombreFormulario,
                               const QString &tablaImpreso, const QString &titulo, bool imprimir)
{
    TRegistroVentanas::Ejecutar(QStringLiteral("TTFRBrowseTable"), this,
                                {{QStringLiteral("tabla"), QVariant::fromValue(tabla)},
                                 {QStringLiteral("formDeDatos"), formDeDatos},
                                 {QStringLiteral("UsarEsteNombreDeFormulario"), nombreFormulario},
                                 {QStringLiteral("TablaImpreso"), tablaImpreso},
                                 {QStringLiteral("titulo"), titulo},
                                 {QStringLiteral("imprimir"), imprimir}});
}

// The window is made first, then the connection is checked and a transaction is opened around its
// modal run. With soloSiActiva true, OK commits and any other result rolls back, but only if the
// transaction is still open. With it false, Commit or Rollback is called even if the window
// already ended the transaction.
void TFRPral25TPV::envuelveTransaccion(const QString &ventana, bool soloSiActiva, bool retener)
{
    auto w = TRegistroVentanas::CrearVentana(ventana, this);
    TDMDB *d = TDMDB::Global();
    if (!d || !d->DBFArvelo.Connected())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    auto &acceso = d->DBFArvelo;
    acceso.StartTransaction();
    // Named after the window: another workstation that meets one of its rows is told which holds it.
    std::optional<DocumentoRetenido> retenida;
    // The optional holder lives until this method returns, so it still exists when the commit or
    // rollback below runs.
    if (retener)
        retenida.emplace(acceso.transaction(), w->windowTitle());
    int resultado = QDialog::Rejected;
    try {
        resultado = DialogService::instance().execDialog(*w);
    } catch (...) {
        // A window that fails leaves nothing half-written behind it.
        if (acceso.InTransaction())
            acceso.Rollback();
        throw;
    }
    // The window may have ended the transaction itself.
    const bool activa = acceso.InTransaction();
    if (resultado == QDialog::Accepted) {
        if (activa || !soloSiActiva)
            acceso.Commit();
    } else if (activa || !soloSiActiva) {
        acceso.Rollback();
    }
}

// Checks the right first, then reads the current value to prefill the prompt. Cancelling leaves
// the stored value as it is.
void TFRPral25TPV::almacenDefecto()
{
    dm().RaisePermisosAccTotal(kFormAlmacenDefecto.nombre());
    const TLocalConfig *c = TLocalConfig::Global();
    if (!c)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CONFIG_PUESTO_PUNTO")));
    const QString clave = QStringLiteral("AlmacenDefecto");
    const QString seccion = QString::fromLatin1(TLocalConfig::kSeccionConfig);
    const auto actual = TLocalConfig::LeerTexto(c->FicheroIni(), c->FicheroSecretos(), seccion, clave);
    // When the key does not exist, an empty entry is written before asking, so the key is there
    // even if the user cancels.
    if (!actual)
        c->EscribirRegistro(clave, QString(), seccion);
    QString valor = actual.value_or(QString());
    if (!DialogService::pideTexto(QStringLiteral("Almacén por Defecto"),
                                             QStringLiteral("Introduzca el Nuevo Almacén por defecto"), valor))
        return;
    bool ok = false;
    valor.trimmed().toInt(&ok);
    // Only whole numbers pass: " 7 " passes after trimming, while an empty answer or "7a" throws.
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_ENTERO"), {valor}));
    c->EscribirRegistro(clave, valor, seccion);
}

// Upper-cases the entered code before searching, then shows either the found legend or the "not in
// list" warning.
void TFRPral25TPV::verificaCBarras()
{
    QString codigo;
    if (!DialogService::pideTexto(QStringLiteral("Código de barras"),
                                             QStringLiteral("Introduzca el codigo de barras a buscar"), codigo))
        return;
    QString leyenda;
    if (!dm().Tallas.EncuentraCbarras(codigo.toUpper(), leyenda))
        TUtilMensajes::Aviso(TraduceMensaje(QStringLiteral("WRN_CB_NO_EN_LISTA")),
                             TUtilMensajes::IconoInfo);
    else
        TUtilMensajes::Aviso(leyenda, TUtilMensajes::IconoInfo);
}

// Picks, from the installed printer names, the one containing the ticket mask (case-sensitive),
// and sets it as both printer and drawer port. No config, no name source, an empty mask or no
// match leaves both as they are.
void TFRPral25TPV::ImpresoraPorMascara()
{
    const TLocalConfig *c = TLocalConfig::Global();
    if (!c || !ImpresorasInstaladas)
        return;
    const QString mascara = c->MascaraImpresoraTickets();
    if (mascara.isEmpty())
        return;
    // Sorted, so for mask "POS" with "POS-2", "Office" and "POS-1" the order becomes Office,
    // POS-1, POS-2 and POS-2 is chosen.
    QStringList nombres = ImpresorasInstaladas();
    nombres.sort();
    QString elegida;
    for (const QString &n : std::as_const(nombres))
        if (n.contains(mascara, Qt::CaseSensitive))
            elegida = n;
    // Only the last match of the sorted list survives, so it is written once.
    if (!elegida.isEmpty()) {
        c->setPrinterPort(elegida);
        c->setCajonPort(elegida);
    }
}

// The selection is guarded so that its failure still lets the label update and the window
// continue. Triggering AcTPV, rather than opening the window directly, passes it through the
// enabled check and the right check. The dictionary is applied last, after the window is fully
// built.
void TFRPral25TPV::PrimeraVez()
{
    runGuarded([this] { ejecutaSeleccion(); });
    MuestraEmpresa();
    if (FinPorSenal::Pedido())
        return;   // the desktop ended the program during the selection: the till is not opened
    const TLocalConfig *c = TLocalConfig::Global();
    bool directo = false;
    // Reading the direct-access setting is guarded too; with no local config it stays false and
    // the till is not opened.
    runGuarded([&] { directo = c && c->AccesoDirectoTPV(); });
    if (directo)
        AcTPV->trigger();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRPral25TPV::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent fires on every show, so m_mostrada limits PrimeraVez to the first one.
    if (m_mostrada)
        return;
    m_mostrada = true;
    PrimeraVez();
}

void TFRPral25TPV::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // On regaining activation the printer is chosen again and the actions are refreshed, since
    // another window may have changed the configuration or the connection.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        runGuarded([this] { ImpresoraPorMascara(); });
        AcDBConnectedUpdate();
    }
}
