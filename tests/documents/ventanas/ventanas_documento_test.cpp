// Every document record form as a user opens it on the demo: from its list, new and existing, inside
// the list's transaction. A walk lists, form by form, the controls and actions the form is known to
// have that the window lacks (the expected names are kept in a table per form); each window fits a
// 1366x768 screen with its buttons visible, each caption has its Basque row, and on a Basque
// workstation the windows are shown in Basque.
#include "DocumentosDemo.h"

#include "core/TIdioma.h"
#include "support/RotulosVentana.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

namespace {

using qvtest::Visto;

// Names every note and quote carries (the form base), then each form's own.
const QStringList kBaseNota = {"DBECodigo", "DBEFecha", "DBECliente", "LRazonSocial", "BBrowseClientes", "BTeclaArticulos",
                               "DBGDetail", "DBLFormaPago", "DBESubtotal", "LDivisaTotal", "AcAltaArticuloColor", "AcAltaCB",
                               "AcDto"};
// Names checked on TFRDatosPedidoAbierto, new and edited: the note base plus the form's own names.
const QStringList kAlbaranCompra = kBaseNota + QStringList{
    "DBLSerie", "DBLDivisa", "DBMObservaciones", "LFichaArticulo", "AcVerFichaArticulo", "AcArticuloColor", "AcBorrarLinea",
    "SBAceptarPrint", "BAceptarPrintTecla", "DBEPedidoCompra", "BVerPedido", "DBCGestionado", "DBLAgenteCompra", "DBLAgente",
    "DBLTemporada", "BTemporada", "DBEPedidoProveedor", "DBELote", "LLineasValor", "LCantidadTotalValor", "LUltimosPrecios",
    "BBTAdquirir", "BAdquirir", "AcVerPedido", "AcUltimosPrecios", "AcAltasArticulos", "AcOrdenar", "AcAdquirir",
    "AcRegenerarStock", "AcCambiarSigno"};
// Names checked on TFRDatosPresupuesto, on top of the note base.
const QStringList kPresupuesto = kBaseNota + QStringList{
    "DBLDivisa", "DBEReferencia", "DBEResponsable", "LUltimaRef", "DBENombreCliente", "DBEFechaServir", "DBEContacto",
    "DBETelefono", "DBEFax", "DBERiesgo", "DBRGAceptado", "DBMObservaciones", "AcAmpliar", "AcStocks"};
// A second base, shared by the purchase and sales order forms, separate from kBaseNota.
const QStringList kBasePedido = {"DBECodigo", "DBLSerie", "DBEParte", "LRazonSocial", "BBuscar", "DBLFormaPago", "DBEFechaPedido",
                                 "DBEFechaEntrega", "DBEDivisa", "DBEImporte", "DBETemporada", "LTemporada", "DBCEmitido",
                                 "DBCFinalizado", "DBMObservaciones", "BtTemporada", "CBForzarTemporada", "CBForzarPacks",
                                 "BitBtn1", "LVerFicha", "LServidas", "DBGServidas", "DBGDetail", "AcVerArticulo", "AcArticuloColor",
                                 "AcBorrarLinea", "AcAltaCB", "AcDescuento", "AcMostrarPatrones", "AcExcel", "AcCambiarSigno",
                                 "LUltimosPrecios", "LLineas", "LCantTotal", "AcUltimosPrecios"};
// Names for TFRDatosPedidoCompra. BRecepcion, listed here, is the button the edited row of
// formas() clicks to reach TFRRecepcionMatCompra.
const QStringList kPedidoCompra = kBasePedido + QStringList{
    "DBEPedidoConfirmacion", "DBEConfirmacion", "LRecibida", "BRecepcion", "SBClearPatron", "AcAltaArticulos",
    "AcVerAlbaranesGenerados", "AcAnulaciones", "AcPatrones"};
// Used for both TFRDatosPedidoVenta and TFRDatosPedidoVentaOri. BEntrega is the button that opens
// TFREntregaMatVenta.
const QStringList kPedidoVenta = kBasePedido + QStringList{
    "DBEAgente", "LAgente", "BBuscarAgente", "DBEProveedor", "LProveedor", "BBuscarProveedor", "DBERefPedidoCliente",
    "DBEFechaFinEntrega", "DBECentro", "DBECentroEntrega", "DBEPedidoCompra", "DBEPedidoConfirmacion", "DBERiesgo",
    "DBCPedidoGenerado", "DBCAcumulado", "BMarcaAcumulado", "DBCSeleccion", "BEntrega", "LServida", "LCantOriginal",
    "LImpOriginal", "AcAmpliar", "AcVerStock", "AcVerAlbGenerados", "AcMarcaAcumulado", "AcAsigPack", "AcClearPack"};
// A full list with no base, checked on TFrDatosAlbaranVenta.
const QStringList kAlbaranVenta = {
    "DBECodigo", "DBLSerie", "DBECliente", "LRazonSocial", "BBuscar", "DBEFechaAlbaran", "DBEDivisa", "DBLFormaPago", "DBEAgente",
    "LAgente", "DBETemporada", "LTemporada", "BtTemporada", "DBEProveedorAlbaran", "LProveedor", "BBuscarProveedor",
    "DBERefPedidoCliente", "DBECentro", "DBECentroEntrega", "DBETransporte", "DBEPedidoVenta", "BVerPedido", "DBEPeso",
    "DBEBultos", "DBEImporte", "DBCEmitido", "DBCEmitidoEmail", "DBCExportable", "DBMObservaciones", "LLineas", "LCantidadTotal",
    "RxDBGrid1", "DBGConsultaServicio", "DBELote", "LBarraEstado", "SBSubir", "SBBajar", "SBBorrar", "BtCopy", "BTAltaArticulo",
    "BtDto", "BtIva", "btcambiarsigno", "SBAltaCB", "AcAmpliarDescripcion", "AcCantidad", "AcStock", "AcAltaArticulo",
    "AcAltaArticuloCB", "AcUltimosPrecios", "AcFicha", "AcTarifas", "AcImprimir", "AcCalcularBase", "AcAplicarDto",
    "AcCambiarIVA", "AcCambiarSigno", "AcBuscar", "AcBuscarArticulo", "AcBuscarTemporada", "AcAlmacen", "AcEtiquetas",
    "AcBorrarLinea", "AcCopy", "AcPreciosArt", "AcVerPedidoVenta", "AcComprobarStock", "AcOrdenar", "AcConsultaServicio",
    "AcBuscarProveedor", "AcTicket", "AcBuscarCliente"};
// Names checked on the second window reached through BRecepcion.
const QStringList kRecepcion = {"ESerie", "ENumero", "EFecha", "DBGLineas", "DBGRecibidas", "LDescripcion", "BLineaCompleta",
                                "BPedidoCompleto", "BPorArticulo", "BPorColor", "BPorOrden", "BImportarCSV", "BBTOk",
                                "BBTCancel", "CBPreciosDescuentos", "PBProgreso", "LRegistros", "LPosicion", "LActual"};
// Names checked on the second window reached through BEntrega.
const QStringList kEntrega = {"ESerie", "ERefPedidoCliente", "EFecha", "ECentro", "ECentroEntrega", "DBGLineas", "PCPaginas",
                              "DBGServidas", "DBGSinStock", "LDescripcion", "BLineaCompleta", "BPedidoCompleto", "BPorArticulo",
                              "BPorColor", "BPorOrden", "BStockAlmacenCentral", "BStockTienda", "BArticulosErroneos", "BBTOk",
                              "BBTCancel"};

// One row of the walk: how to reach a form and what to check on it. The last three fields stay
// null unless a second window, opened from the form, is checked too.
struct Forma {
    const char *menu;       // the main window's action of the list
    const char *accion;     // the list's action
    const char *ventana;    // the record form it opens
    QVariant codigo;        // the row (edit and view); none for a new document
    // Points at one of the name tables above, and every row of formas() sets it.
    const QStringList *nombres;
    const char *boton = nullptr;     // a button of the form that opens a second window...
    const char *segunda = nullptr;   // ...this one
    // Set exactly when boton is set, and recorre dereferences it only then.
    const QStringList *nombresSegunda = nullptr;
};

// The walk's table, built on the first call as a function-local static and handed out by
// reference, so `f` in recorre stays valid.
const QList<Forma> &formas()
{
    // Each edit row opens row 900, and each new row leaves codigo an invalid QVariant. The sales
    // order list appears three times: new, edited and through its "Pedido Original" action. Only
    // the two edited order rows also open a second window.
    static const QList<Forma> f{
        {"AcGestionPedidosAbiertos", "AcAlta", "TFRDatosPedidoAbierto", {}, &kAlbaranCompra},
        {"AcGestionPedidosAbiertos", "AcModificacion", "TFRDatosPedidoAbierto", 900, &kAlbaranCompra},
        {"AcPresupuestos", "AcAlta", "TFRDatosPresupuesto", {}, &kPresupuesto},
        {"AcPresupuestos", "AcModificacion", "TFRDatosPresupuesto", 900, &kPresupuesto},
        {"AcPedidosCompra", "AcAlta", "TFRDatosPedidoCompra", {}, &kPedidoCompra},
        {"AcPedidosCompra", "AcModificacion", "TFRDatosPedidoCompra", 900, &kPedidoCompra, "BRecepcion", "TFRRecepcionMatCompra",
         &kRecepcion},
        {"AcPedidosVenta", "AcAlta", "TFRDatosPedidoVenta", {}, &kPedidoVenta},
        {"AcPedidosVenta", "AcModificacion", "TFRDatosPedidoVenta", 900, &kPedidoVenta, "BEntrega", "TFREntregaMatVenta", &kEntrega},
        {"AcPedidosVenta", "Pedido Original", "TFRDatosPedidoVentaOri", 900, &kPedidoVenta},
        {"AcAlbaranes", "AcAlta", "TFrDatosAlbaranVenta", {}, &kAlbaranVenta},
        {"AcAlbaranes", "AcModificacion", "TFrDatosAlbaranVenta", 900, &kAlbaranVenta},
    };
    return f;
}

// Object names whose text is data: names of codes, counters, figures.
const QSet<QString> kDatos = {"LRazonSocial", "LDivisaTotal", "LUltimaRef", "LAgente", "LProveedor", "LTemporada", "DBERiesgo",
                              "LLineas", "LCantTotal", "LServida", "LRecibida", "LCantOriginal", "LImpOriginal", "LLineasValor",
                              "LCantidadTotalValor", "LCantidadTotal", "LDescripcion", "LRegistros", "LPosicion", "LActual",
                              "ESerie", "DBLSerie", "DBLFormaPago", "DBLDivisa", "DBLAgente", "DBLAgenteCompra", "DBLTemporada",
                              "PTituloDatos", "DBGServidas", "DBGRecibidas", "DBGSinStock"};

// Fixture shared by both tests: the demo session, then its test documents; revisa is one check and
// recorre walks formas() with any check.
class VentanasDocumento : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        // Without a working base setup there is no demo to load test documents into.
        if (HasFatalFailure())
            return;
        documentosDePrueba();
    }

    // What is wrong with one window, in a line per fault.
    QStringList revisa(QWidget &w, const QStringList &nombres)
    {
        // Faults come in three blocks, in a fixed order: missing names, controls that do not fit,
        // then captions without a row. An empty list means the window passed.
        QStringList r;
        for (const QString &n : faltan(w, nombres))
            r << QStringLiteral("falta %1").arg(n);
        for (const QString &n : noCabe(w))
            r << QStringLiteral("no cabe: %1").arg(n);
        // kDatos is passed so that sinEtiqueta is told which names carry data rather than
        // captions.
        for (const QString &n : sinEtiqueta(w, kDatos))
            r << QStringLiteral("sin fila en el paquete de etiquetas: %1").arg(n);
        return r;
    }

    // Opens every form of the table; `revisar` says what is wrong with a window.
    QStringList recorre(const std::function<QStringList(QWidget &, const QStringList &)> &revisar)
    {
        // Faults of every form gather here, and the walk never stops at the first bad form.
        QStringList fallos;
        for (const Forma &f : formas()) {
            // Prefix of each fault line, e.g. "AcPedidosCompra > AcModificacion >
            // TFRDatosPedidoCompra".
            const QString quien = QStringLiteral("%1 > %2 > %3").arg(QLatin1String(f.menu), QLatin1String(f.accion), QLatin1String(f.ventana));
            // The handler is registered before the first form opens, because the second window
            // opens inside that form's handler when the button is clicked.
            if (f.boton)
                usuario().alAbrir(QLatin1String(f.segunda), [&](QDialog &d) {
                    // Shown and given a pass of the event loop before the checks, so the window is
                    // laid out when its geometry is measured.
                    d.show();
                    QApplication::processEvents();
                    for (const QString &x : revisar(d, *f.nombresSegunda))
                        fallos << quien + QStringLiteral(" > ") + QLatin1String(f.segunda) + QStringLiteral(": ") + x;
                    // The handler's result closes the second window as Rejected, and control
                    // returns to the first form's handler after the click.
                    return int(QDialog::Rejected);
                });
            // Set only inside the handler, so it stays false if abre never reaches the form.
            bool abierta = false;
            abre(QLatin1String(f.menu), QLatin1String(f.accion), QLatin1String(f.ventana), [&](QDialog &d) {
                abierta = true;
                for (const QString &x : revisar(d, *f.nombres))
                    fallos << quien + QStringLiteral(": ") + x;
                // The click comes after the form's own checks, so a bad button adds one line
                // without hiding the form's other faults.
                if (f.boton) {
                    auto *b = d.findChild<QPushButton *>(QLatin1String(f.boton));
                    // A missing or disabled button is a fault, and the second window is then never
                    // checked; its handler is still removed below.
                    if (!b || !b->isEnabled())
                        fallos << quien + QStringLiteral(": no se puede pulsar ") + QLatin1String(f.boton);
                    else
                        b->click();
                }
                return int(QDialog::Rejected);
            }, f.codigo);
            // The handler captures this iteration's `quien` by reference, so it must be removed
            // before that string goes out of scope.
            if (f.boton)
                usuario().quitar(QLatin1String(f.segunda));
            // A form that never opened would otherwise pass silently with no faults at all.
            if (!abierta)
                fallos << quien + QStringLiteral(": no se abre");
        }
        return fallos;
    }
};

TEST_F(VentanasDocumento, EveryFormHasItsControlsFitsTheScreenAndHasItsCaptions)
{
    // Every window, second windows included, gets all three checks of revisa.
    const QStringList fallos = recorre([this](QWidget &w, const QStringList &n) { return revisa(w, n); });
    // On failure the whole list is printed, one fault per line.
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
}

// The same walk, run on a workstation whose language is Basque.
class VentanasDocumentoEuskera : public VentanasDocumento
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so the session that setup builds sees the Basque
        // language.
        idioma = QStringLiteral("EUS");
        VentanasDocumento::SetUp();
    }
};

TEST_F(VentanasDocumentoEuskera, EveryFormIsShownInBasque)
{
    const TIdioma eus(QStringLiteral("EUS"));
    // The window's name table is ignored here, and only its visible captions are checked.
    const QStringList fallos = recorre([&](QWidget &w, const QStringList &) {
        QStringList r;
        // A caption is reported when the Basque dictionary gives something other than the caption
        // itself. For example, a shown "Aceptar" with a Basque entry still counts as Spanish,
        // while a caption the dictionary returns unchanged passes.
        for (const QString &c : rotulos(w, kDatos))
            if (eus.BuscarDiccionario(c) != c)
                r << QStringLiteral("en castellano: %1").arg(c);
        return r;
    });
    // As in the first test, each untranslated caption is listed on its own line after its form's
    // path.
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
}

} // namespace
