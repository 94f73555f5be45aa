/*
 * Base record form for documents made of one header and its lines. The constructor builds the
 * shared actions and a wrapping tool row, and runs every handler through runGuarded.
 * FormCreateDetalle must be called by the concrete form once Tabladatos and TablaDatosDetalle are
 * set. It decides sales or purchases and which document table the header is, wraps the lines'
 * new-record hook, and connects field changes to DatosCambiados and DetalleCambiado. Those two
 * handlers share m_modificando, so the field writes they make do not re-enter them.
 * AceptarDocumento posts, checks and commits once, recorded in m_aceptado, and FormCloseQuery and
 * ImprimirTrasAceptar both rely on it.
 */
#include "documents/notes/TFrDatosDetalle.h"
#include "platform/ui/FlowLayout.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "data/TRegistroVentanas.h"
#include "data/TTallas.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRCustomDatos.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "forms/framework/TamanoVentana.h"
#include "forms/printing/TFRImpresosDeForm.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "masters/articles/TFRConsultaEtiquetas.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

// Two decimals, half away from zero. The magnitude times 100 is first rounded to 6 decimals, so
// 1.005 (stored just below it) gives 100.5 rather than 100.4999…, and floor(100.5 + 0.5) / 100 =
// 1.01. The sign goes back on afterwards, so -1.005 gives -1.01.
double redondea2(double v)
{
    // Half away from zero on the value corrected for binary error.
    const double escalado = std::round(std::fabs(v) * 100 * 1e6) / 1e6;
    const double r = std::floor(escalado + 0.5) / 100;
    return v < 0 ? -r : r;
}

// Enters edit only when the dataset is not already editing, so a line being typed keeps its state
// and its typed values.
void editaSiHaceFalta(DataSet &d)
{
    if (!d.isEditing())
        d.edit();
}

} // namespace

// dm is bound in the initializer list because the lambdas built in the body capture this and use
// dm.
TFrDatosDetalle::TFrDatosDetalle(QWidget *owner)
    : TFRDatos(owner), dm(DmRegistro())
{
    setObjectName(QStringLiteral("TFrDatosDetalle"));
    RetenerTransaccion = true;
    // Each action is owned by the form and added to it, so its shortcut works anywhere in the
    // window; a key is set only when one is given.
    auto accion = [this](const char *nombre, const char *texto, QKeySequence tecla = {}) {
        auto *a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (!tecla.isEmpty())
            a->setShortcut(tecla);
        addAction(a);
        return a;
    };
    AcCalcularBase = accion("AcCalcularBase", "Calc. Base", Qt::Key_F12);
    AcAplicarDto = accion("AcAplicarDto", "Aplicar Dto");
    AcCambiarIVA = accion("AcCambiarIVA", "Cam. IVA");
    AcCambiarSigno = accion("AcCambiarSigno", "Cambiar Signo");
    AcCantidad = accion("AcCantidad", "F2 - Cantidad");
    AcCopy = accion("AcCopy", "Copiar");
    AcImprimir = accion("AcImprimir", "Imprimir", Qt::Key_F11);
    AcBorrarLinea = accion("AcBorrarLinea", "Borrar");
    AcAltaArticuloCB = accion("AcAltaArticuloCB", "F7 - Código Barras", Qt::Key_F7);
    AcBuscar = accion("AcBuscar", "F5");
    AcBuscarArticulo = accion("AcBuscarArticulo", "F7");
    AcBuscarTemporada = accion("AcBuscarTemporada", "...");
    AcAlmacen = accion("AcAlmacen", "AcAlmacen");
    AcEtiquetas = accion("AcEtiquetas", "Etiquetas");
    AcPreciosArt = accion("AcPreciosArt", "F6");

    // AnadeHerramienta finds this row by the object name PHerramientas among the form's direct
    // children, so the name and the parent must stay as they are.
    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("PHerramientas"));
    // The note forms add their own tools here: the row wraps so the window fits the screen.
    new FlowLayout(barra);
    // Returns the button, so a caller can keep it (SBAltaCB) or relabel it (BtAlmacen).
    auto boton = [&](const char *nombre, QAction *a) -> QPushButton * {
        auto *b = new QPushButton(a->text(), barra);
        b->setObjectName(QString::fromLatin1(nombre));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // A button that runs an action can be pressed exactly when the action can run.
        connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
        AnadeHerramienta(b);
        return b;
    };
    boton("BtDto", AcAplicarDto);
    boton("BtIva", AcCambiarIVA);
    boton("btcambiarsigno", AcCambiarSigno);
    boton("BtCalcularBase", AcCalcularBase);
    boton("BtCopy", AcCopy);
    boton("SBBorrar", AcBorrarLinea);
    SBAltaCB = boton("SBAltaCB", AcAltaArticuloCB);
    boton("BtEtiquetas", AcEtiquetas);
    boton("BtAlmacen", AcAlmacen)->setText(QStringLiteral("Almacenes"));
    // BBuscar and BtTemporada are parented to the form rather than the tool row, and take no
    // focus, so clicking them leaves the keyboard on the field being typed.
    BBuscar = new QPushButton(AcBuscar->text(), this);
    BBuscar->setObjectName(QStringLiteral("BBuscar"));
    BBuscar->setFocusPolicy(Qt::NoFocus);
    connect(BBuscar, &QPushButton::clicked, AcBuscar, &QAction::trigger);
    BtTemporada = new QPushButton(AcBuscarTemporada->text(), this);
    BtTemporada->setObjectName(QStringLiteral("BtTemporada"));
    BtTemporada->setFocusPolicy(Qt::NoFocus);
    connect(BtTemporada, &QPushButton::clicked, AcBuscarTemporada, &QAction::trigger);
    // Subir and Bajar are plain buttons with no action behind them, so SoloVer does not reach
    // them; FormCreateDetalle shows and enables them itself.
    SBSubir = new QPushButton(QStringLiteral("Subir"), barra);
    SBSubir->setObjectName(QStringLiteral("SBSubir"));
    SBBajar = new QPushButton(QStringLiteral("Bajar"), barra);
    SBBajar->setObjectName(QStringLiteral("SBBajar"));
    AnadeHerramienta(SBSubir);
    AnadeHerramienta(SBBajar);
    layout()->addWidget(barra);

    // Each action handler runs inside runGuarded, as the dataset slots connected in
    // FormCreateDetalle do, so the DataSetError and SilentAbort thrown by handlers are handled in
    // one place.
    auto guardado = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [f] { runGuarded(f); });
    };
    guardado(AcCalcularBase, [this] {
        const double pvp = TFrInsertaCantidad::Ejecutar(QStringLiteral("PVP:"), 2, 999, 0);
        // Acts on the current line only: its PRECIO becomes the typed retail price less that
        // line's VAT.
        CalcularBase(*TablaDatosDetalle, pvp);
    });
    guardado(AcAplicarDto, [this] {
        const double dto = TFrInsertaCantidad::Ejecutar(QStringLiteral("Descuento:"), 2, 999, 0);
        AplicarDto(*TablaDatosDetalle, dto);
    });
    guardado(AcCambiarIVA, [this] {
        // The proposed value is the default VAT type's rate; a rate that matches no type makes
        // CambiarIVA throw before any line changes.
        const double iva = TFrInsertaCantidad::Ejecutar(QStringLiteral("Nuevo IVA:"), 2, 999, IvaPropuesto(dm));
        CambiarIVA(*TablaDatosDetalle, dm.TIva, iva);
    });
    guardado(AcCambiarSigno, [this] { dm.cambiarSigno(*TablaDatosDetalle); });
    // Writes the typed quantity to the current line and leaves the line unposted, so the user can
    // go on typing it.
    guardado(AcCantidad, [this] {
        const double n = TFrInsertaCantidad::Ejecutar(QStringLiteral("Cantidad:"), 2, 999, 1);
        editaSiHaceFalta(*TablaDatosDetalle);
        (*TablaDatosDetalle)[QStringLiteral("CANTIDAD")].setValue(n);
    });
    guardado(AcCopy, [this] { QApplication::clipboard()->setText(TextoCopia(*TablaDatosDetalle)); });
    // Skipped on an empty list, so deleteRecord is never called with no row.
    guardado(AcBorrarLinea, [this] {
        if (!TablaDatosDetalle->isEmpty())
            TablaDatosDetalle->deleteRecord();
    });
    // The report list opens only once the document is checked and committed.
    guardado(AcImprimir, [this] {
        ImprimirTrasAceptar([this] { TFRImpresosDeForm::Ver(this, OpcionesImpresos, false); });
    });
    guardado(AcAltaArticuloCB, [this] { TeclaF7(); });
    guardado(AcBuscar, [this] { Buscar(); });
    guardado(AcBuscarArticulo, [this] { BuscarArticulo(); });
    guardado(AcAlmacen, [this] { Almacen(); });
    guardado(AcEtiquetas, [this] { Etiquetas(); });
    // Subir and Bajar have no action, so they are connected directly, but they are still guarded.
    connect(SBSubir, &QPushButton::clicked, this, [this] { runGuarded([this] { MoverLinea(-1); }); });
    connect(SBBajar, &QPushButton::clicked, this, [this] { runGuarded([this] { MoverLinea(1); }); });
}

// The window size comes from the lines' grid on the first show only; later shows keep the size the
// user gave.
void TFrDatosDetalle::showEvent(QShowEvent *e)
{
    if (!m_tamanoPuesto) {
        m_tamanoPuesto = true;
        TamanoVentana::Documento(*this, *RxDBGrid1);
    }
    TFRDatos::showEvent(e);
}

// Reparents the widget into the tool row and appends it to the row's FlowLayout. The row exists
// from the constructor on, so calls from the constructor itself are valid.
void TFrDatosDetalle::AnadeHerramienta(QWidget *w)
{
    auto *barra = findChild<QWidget *>(QStringLiteral("PHerramientas"), Qt::FindDirectChildrenOnly);
    w->setParent(barra);
    barra->layout()->addWidget(w);
}

TFrDatosDetalle::~TFrDatosDetalle()
{
    // The datasets outlive the form: they stop calling it.
    for (DataSet *d : {Tabladatos, TablaDatosDetalle})
        if (d)
            disconnect(d, nullptr, this, nullptr);
    // FormCreateDetalle replaced the lines' new-record hook with a lambda capturing this. The
    // original is put back so that a line added later does not call into the destroyed form.
    if (TablaDatosDetalle && NewRegDetalle)
        TablaDatosDetalle->onNewRecord = NewRegDetalle;
}

int TFrDatosDetalle::TablaOrigenDe(TDM &d, const DataSet *c)
{
    const std::pair<const DataSet *, int> tablas[] = {
        {&d.TPedidoVenta, PedidoVenta}, {&d.TAlbaran, Albaran},           {&d.TFactura, Factura},
        {&d.TPedidoCompra, PedidoCompra}, {&d.TPedido, Pedido},           {&d.TFacturaProveedor, FacturaProveedor},
        {&d.TPresupuesto, Presupuesto},
    };
    for (const auto &[t, codigo] : tablas)
        if (t == c)
            return codigo;
    return Otra;
}

void TFrDatosDetalle::FormCreateDetalle()
{
    // RxDbDetalle is the same lines grid under a second name.
    RxDbDetalle = RxDBGrid1;
    // The document's lines are typed as lines: the next one appended from the last cell.
    RxDBGrid1->setTeclado(DBGrid::Teclado::Lineas);
    RxDBGrid1->escapeDescartaLineaVacia = true;
    // FormCreate runs before esVentas and TablaOrigen are set, so anything it calls still sees
    // their defaults (false, Otra).
    FormCreate();
    // Sales or purchases is decided by column presence alone: any header with C_CLIENTE counts as
    // sales.
    esVentas = Tabladatos->findField(QStringLiteral("C_CLIENTE")) != nullptr;
    AutoRefrescarOnDtChange = true;
    TablaOrigen = TablaOrigenDe(dm, Tabladatos);
    // On these two tables NuevoProveedor copies no agent or weighing centre from the supplier.
    FormSinAgente = {Factura, FacturaProveedor};
    // Defaults are set only when the form opened a new record; CabeceraPorDefecto also checks the
    // live state itself.
    if (EstadoOriginal == DataSetState::Insert)
        CabeceraPorDefecto();
    OpcionesImpresos = new TOpcionesImpresosForm(this, Tabladatos);
    OpcionesImpresos->UsarEsteNombreDeFormulario = nombreFormImpresos;
    OpcionesImpresos->CampoCodigo = Tabladatos->findField(QStringLiteral("CODIGO"));
    OpcionesImpresos->ParametroCampoCodigoFicha = QStringLiteral("codigo");
    // The wrapper reads NewRegDetalle each time it is called, so a concrete form can replace
    // NewRegDetalle after creation and the new hook is the one that runs.
    if (TablaDatosDetalle) {
        NewRegDetalle = TablaDatosDetalle->onNewRecord;
        TablaDatosDetalle->onNewRecord = [this](DataSet &d) {
            if (NewRegDetalle)
                NewRegDetalle(d);
        };
        // A line field change goes to the article lookup, and a move to another line re-titles the
        // size columns.
        connect(TablaDatosDetalle, &DataSet::recordChanged, this, [this](Field *f) { runGuarded([&] { DetalleCambiado(f); }); });
        connect(TablaDatosDetalle, &DataSet::currentChanged, this, [this] { runGuarded([&] { vertallas(); }); });
    }
    connect(Tabladatos, &DataSet::recordChanged, this, [this](Field *f) { runGuarded([&] { DatosCambiados(f); }); });
    SBSubir->setVisible(MasterDetail);
    SBBajar->setVisible(MasterDetail);
    // Disabled in a view only. AcCopy, AcImprimir, AcAlmacen and AcEtiquetas stay enabled there.
    SoloVer({AcCalcularBase, AcAplicarDto, AcCambiarIVA, AcCambiarSigno, AcCantidad, AcBorrarLinea, AcAltaArticuloCB, AcBuscar,
             AcBuscarArticulo, AcBuscarTemporada});
    SBSubir->setEnabled(!Consultando);
    SBBajar->setEnabled(!Consultando);
    // Titles the sizes for the row the form opens on, before any row change signal arrives.
    vertallas();
}

void TFrDatosDetalle::SoloVer(std::initializer_list<QAction *> acciones)
{
    // Sets every action from Consultando each time it is called: disabled in a view and enabled
    // otherwise.
    for (QAction *a : acciones)
        a->setEnabled(!Consultando);
}

// ---- searches and line tools ----

void TFrDatosDetalle::TeclaF7()
{
    // The choice rests on focus. Focus on the party widget, or any child of it, searches; focus
    // anywhere else, or no EditParte at all, opens the bar-code window.
    QWidget *foco = QApplication::focusWidget();
    if (EditParte && foco && (foco == EditParte || EditParte->isAncestorOf(foco)))
        Buscar();
    else
        AltaArticuloCB();
}

void TFrDatosDetalle::AltaArticuloCB()
{
    // Does nothing in a view or on a form without lines.
    if (Consultando || !TablaDatosDetalle)
        return;
    // The header is stored and put straight back in edit, so the window works against the stored
    // header while the form stays editable.
    if (Tabladatos->isEditing()) {
        Tabladatos->post();
        Tabladatos->edit();
    }
    // A half-typed line is not the bar-code window's to finish.
    if (TablaDatosDetalle->isEditing())
        TablaDatosDetalle->cancel();
    TFrAltaCB::Ejecutar(TablaDatosDetalle);
    // The lines are re-read so the grid shows what the window stored.
    RefrescarDataset(*TablaDatosDetalle);
}

void TFrDatosDetalle::Buscar()
{
    if (esVentas)
        BuscaCliente(this, Consultando, Tabladatos->findField(QStringLiteral("C_CLIENTE")));
    else
        BuscaProveedor(this, Consultando, Tabladatos->findField(QStringLiteral("C_PROVEEDOR")));
    // Focus moves past the party field, so typing resumes on the next one.
    focusNextChild();
}

void TFrDatosDetalle::BuscarArticulo()
{
    if (Consultando || !TablaDatosDetalle)
        return;
    // The search needs a line in edit to write the found code into. An empty list gets a new line,
    // otherwise the current line is edited; a line already in edit is used as it is.
    if (!TablaDatosDetalle->isEditing()) {
        if (TablaDatosDetalle->isEmpty())
            TablaDatosDetalle->append();
        else
            TablaDatosDetalle->edit();
    }
    BuscaArticulo(this, Consultando, TablaDatosDetalle->findField(QStringLiteral("C_ARTICULO")), -1, -1);
}

void TFrDatosDetalle::Almacen()
{
    // The code is empty when there is no line.
    const QString articulo = TablaDatosDetalle && !TablaDatosDetalle->isEmpty()
                                 ? TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString()
                                 : QString();
    if (!dm.TArticulo.active())
        dm.TArticulo.open();
    // Both an empty code and an unknown code throw with that code in the message. On success
    // TArticulo is left on the article, which SelectFromTArticulo then works from.
    if (articulo.isEmpty() || !dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    TFRArticulosAlmacen::SelectFromTArticulo(true);
}

void TFrDatosDetalle::Etiquetas()
{
    // Only for the known document tables: their codes start at 1, while Otra is -1.
    if (TablaOrigen < 1)
        return;
    // The lines it reads are those stored: a line being typed is posted first.
    if (TablaDatosDetalle && TablaDatosDetalle->isEditing())
        TablaDatosDetalle->post();
    // The labels table is filled from this document's code, then the labels window is created by
    // its registered name and shown modally.
    TFRConsultaEtiquetas::RellenaTablaEtiquetas(TablaOrigen, Tabladatos->fieldValue(QStringLiteral("CODIGO")).toString(), 0);
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRGestionTempEtiquetas"), this);
    DialogService::instance().execDialog(*w);
}

void TFrDatosDetalle::vertallas()
{
    // Does nothing until the lines dataset is open.
    if (!TablaDatosDetalle || !TablaDatosDetalle->active())
        return;
    // An empty list that is not inserting has no article. The titles are redrawn only when the
    // article differs from the last titled one; m_articuloTallas starts unset, so the first call
    // always titles, even for an empty article.
    const QString articulo = TablaDatosDetalle->isEmpty() && !TablaDatosDetalle->isEditing()
                                 ? QString()
                                 : TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (m_articuloTallas && articulo == *m_articuloTallas)
        return;
    m_articuloTallas = articulo;
    dm.Tallas.TitulaLinea(*RxDBGrid1, articulo);
}

// ---- header ----

void TFrDatosDetalle::ComprobarCabecera()
{
    DataSet &c = *Tabladatos;
    // A column missing from the header counts as a code that does not exist.
    auto existe = [&](const char *campo, DataSet &tabla) {
        Field *f = c.findField(QString::fromLatin1(campo));
        return f && ExisteValorCampo(*f, tabla, QStringLiteral("CODIGO"));
    };
    // The checks run in order and the first failure throws. Currency comes first and is the only
    // check for an estimate. Sales then need an agent (only when the Brezal setting is "S") and a
    // customer; purchases need a supplier. Every non-estimate also needs a non-blank series and a
    // valid payment method.
    if (!existe("C_DIVISA", dm.TDivisa))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_DIVISA_INCORRECTA")));
    if (TablaOrigen == Presupuesto)
        return;
    if (esVentas) {
        if (LeeConfig(QStringLiteral("Brezal")) == QLatin1String("S") && !existe("C_AGENTE", dm.TAgente))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DET_SIN_AGENTE")));
        if (!existe("C_CLIENTE", dm.TCliente))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DET_CLIENTE_INCORRECTO")));
    } else if (!existe("C_PROVEEDOR", dm.TProveedores)) {
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_PROVEEDOR_INCORRECTO")));
    }
    Field *serie = c.findField(QStringLiteral("C_SERIE"));
    if (!serie || serie->asString().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_SERIE_INCORRECTA")));
    if (!existe("C_FORMAPAGO", dm.TFormaPago))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_FORMAPAGO_INCORRECTA")));
}

void TFrDatosDetalle::CabeceraPorDefecto()
{
    // Acts only while the header is being inserted.
    if (Tabladatos->state() != DataSetState::Insert)
        return;
    (*Tabladatos)[QStringLiteral("C_DIVISA")].setValue(DivisaPorDefecto());
    // Series "A" is set except on estimates, and only where the column exists. The currency column
    // is required, because it is written through the [] operator.
    if (TablaOrigen != Presupuesto)
        if (Field *s = Tabladatos->findField(QStringLiteral("C_SERIE")))
            s->setValue(QStringLiteral("A"));
}

void TFrDatosDetalle::NuevoCliente()
{
    const QVariant cliente = (*Tabladatos)[QStringLiteral("C_CLIENTE")].value();
    // A cleared customer changes nothing, not even DespuesNuevoCliente.
    if (cliente.isNull())
        return;
    switch (TablaOrigen) {
    // A sales order copies the agent and the payment method from the customer's record, moving
    // TCliente only when it is not already on that customer. Delivery notes, invoices and
    // estimates use the data module's own routines, and other tables do nothing here.
    // DespuesNuevoCliente runs for any non-null customer.
    case PedidoVenta:
        if (!dm.TCliente.active())
            dm.TCliente.open();
        if (dm.TCliente.fieldValue(QStringLiteral("CODIGO")) != cliente)
            dm.TCliente.locate(QStringLiteral("CODIGO"), cliente);
        AsignarCampo(dm.TCliente.findField(QStringLiteral("C_AGENTE")), *Tabladatos, QStringLiteral("C_AGENTE"));
        AsignarCampo(dm.TCliente.findField(QStringLiteral("C_FORMAPAGO")), *Tabladatos, QStringLiteral("C_FORMAPAGO"));
        break;
    case Albaran: dm.DoAlbaranNewCliente(cliente.toInt()); break;
    case Factura: dm.DoFacturaNewCliente(cliente.toInt()); break;
    case Presupuesto: dm.DoPresupuestoNewCliente(cliente.toInt()); break;
    default: break;
    }
    DespuesNuevoCliente();
}

void TFrDatosDetalle::NuevoProveedor()
{
    const QVariant proveedor = (*Tabladatos)[QStringLiteral("C_PROVEEDOR")].value();
    if (proveedor.isNull())
        return;
    if (!dm.TProveedores.active())
        dm.TProveedores.open();
    // An unknown supplier throws before any field is copied.
    if (dm.TProveedores.fieldValue(QStringLiteral("CODIGO")) != proveedor
        && !dm.TProveedores.locate(QStringLiteral("CODIGO"), proveedor))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DET_PROVEEDOR_NO_EXISTE")));
    AsignarCampo(dm.TProveedores.findField(QStringLiteral("C_FORMAPAGO")), *Tabladatos, QStringLiteral("C_FORMAPAGO"));
    if (!FormSinAgente.contains(TablaOrigen)) {
        const Field *centro = dm.TProveedores.findField(QStringLiteral("C_CENTROPESAJE"));
        // Both the agent and the weighing centre take the supplier's C_CENTROPESAJE.
        AsignarCampo(centro, *Tabladatos, QStringLiteral("C_AGENTE"));
        AsignarCampo(centro, *Tabladatos, QStringLiteral("C_CENTROPESAJE"));
    }
}

void TFrDatosDetalle::AsignarCampo(const Field *origen, DataSet &ds, const QString &campo)
{
    // A missing source field or target column does nothing, and an error thrown while setting the
    // value is swallowed.
    try {
        if (origen)
            if (Field *f = ds.findField(campo))
                f->setValue(origen->value());
    } catch (...) {
    }
}

// ---- lines ----

void TFrDatosDetalle::NuevoArticuloLinea()
{
    DataSet &l = *TablaDatosDetalle;
    const QVariant cliente = (*Tabladatos)[QStringLiteral("C_CLIENTE")].value();
    int talla = 0, tallaDefecto = 0, color = -1;
    // The data module fills the line from the article, the header's currency and the customer (0
    // when there is none). It returns a colour (written only when >= 0) and a default size (marked
    // only when > 0).
    dm.DoDtAlbaranNewArticulo(l[QStringLiteral("C_ARTICULO")].asString(), (*Tabladatos)[QStringLiteral("C_DIVISA")].asString(),
                              cliente.isNull() ? 0 : cliente.toInt(), l, talla, tallaDefecto, color);
    if (color >= 0)
        l[QStringLiteral("C_COLOR")].setValue(color);
    if (tallaDefecto > 0)
        PonTallaEscaneada(tallaDefecto);
    // An article with BAJA = 1 gives a warning only; the line keeps the article.
    const QVariant baja = dm.TArticulo.lookup(QStringLiteral("CODIGO"), l[QStringLiteral("C_ARTICULO")].value(), QStringLiteral("BAJA"));
    if (baja.toInt() == 1)
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_BAJA"), {});
}

void TFrDatosDetalle::NuevoArticuloLineaCompra()
{
    DataSet &l = *TablaDatosDetalle;
    const QVariant proveedor = (*Tabladatos)[QStringLiteral("C_PROVEEDOR")].value();
    int talla = 0, tallaDefecto = 0, color = -1;
    // Purchase counterpart of NuevoArticuloLinea, using the supplier, with no BAJA warning.
    dm.DoDtPedidoNewArticulo(l[QStringLiteral("C_ARTICULO")].asString(), (*Tabladatos)[QStringLiteral("C_DIVISA")].asString(),
                             proveedor.isNull() ? 0 : proveedor.toInt(), l, talla, tallaDefecto, color);
    if (color >= 0)
        l[QStringLiteral("C_COLOR")].setValue(color);
    if (tallaDefecto > 0)
        PonTallaEscaneada(tallaDefecto);
}

void TFrDatosDetalle::PonTallaEscaneada(int talla)
{
    const QString campo = TTallas::NombreCampoTalla(talla, false);
    (*TablaDatosDetalle)[campo].setValue(1);
    vertallas();
    // The user goes on in that size's cell: a second unit is one keystroke away. Selected once the
    // key that ended the scan (Enter, which moves to the next cell) has been handled.
    QPointer<DBGrid> rejilla(RxDBGrid1);
    // The guarded pointer covers a grid destroyed before the timer fires. The row is clamped to 0
    // when there is no current row (-1), and nothing is selected when the column is not in the
    // model.
    QTimer::singleShot(0, this, [rejilla, campo] {
        const int columna = rejilla ? rejilla->dataModel()->columnOf(campo) : -1;
        if (columna >= 0 && rejilla->model())
            rejilla->setCurrentIndex(rejilla->model()->index(qMax(0, rejilla->currentIndex().row()), columna));
    });
}

void TFrDatosDetalle::DetalleCambiado(Field *campo)
{
    // Only a non-null C_ARTICULO (matched in any case) triggers the lookup, and not while one of
    // this form's handlers is writing. The lookup's own writes to the line therefore do not run it
    // again.
    if (!campo || m_modificando || campo->fieldName().compare(QLatin1String("C_ARTICULO"), Qt::CaseInsensitive) != 0
        || campo->isNull())
        return;
    m_modificando = true;
    try {
        if (esVentas)
            NuevoArticuloLinea();
        else
            NuevoArticuloLineaCompra();
    } catch (...) {
        // The flag is cleared on a throw before rethrowing, otherwise every later change would be
        // ignored.
        m_modificando = false;
        throw;
    }
    m_modificando = false;
    // The sizes are the article's as soon as it is known, before the line is stored.
    vertallas();
}

void TFrDatosDetalle::DatosCambiados(Field *campo)
{
    if (!campo || m_modificando)
        return;
    // The header field name is compared in upper case.
    const QString n = campo->fieldName().toUpper();
    m_modificando = true;
    try {
        if (n == QLatin1String("C_CLIENTE"))
            NuevoCliente();
        else if (n == QLatin1String("C_PROVEEDOR"))
            NuevoProveedor();
        else if (n == QLatin1String("C_DIVISA") && Tabladatos->isEditing() && TablaDatosDetalle) {
            // The lines' prices follow the currency in the database: store it, then read them again.
            Tabladatos->post();
            Tabladatos->edit();
            RefrescarDataset(*TablaDatosDetalle);
        }
    } catch (...) {
        m_modificando = false;
        throw;
    }
    m_modificando = false;
}

void TFrDatosDetalle::CalcularBase(DataSet &lineas, double pvp)
{
    editaSiHaceFalta(lineas);
    const double iva = lineas[QStringLiteral("IVA")].asFloat();
    // Example: pvp 12.10 on a line whose IVA is 21 gives 12.10 / 1.21 = 10.00. The rate used is
    // the line's IVA column, not its C_IVA type.
    lineas[QStringLiteral("PRECIO")].setValue(redondea2(pvp / (1 + iva / 100)));
}

void TFrDatosDetalle::AplicarDto(DataSet &lineas, double descuento)
{
    // A typed line is posted first, so it gets the discount too. The loop leaves the cursor past
    // the last line.
    if (lineas.isEditing())
        lineas.post();
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        lineas.edit();
        lineas[QStringLiteral("DESCUENTO")].setValue(descuento);
        lineas.post();
    }
}

double TFrDatosDetalle::IvaPropuesto(TDM &dm)
{
    // Among the VAT types marked as default, the one with the lowest code wins.
    const QVariant defecto =
        dm.connection().selectValue(QStringLiteral("SELECT FIRST 1 IVA FROM TIVA WHERE PORDEFECTO = 1 ORDER BY CODIGO"));
    return defecto.isNull() ? 21 : defecto.toDouble();
}

void TFrDatosDetalle::CambiarIVA(DataSet &lineas, DataSet &tiva, double iva)
{
    if (!tiva.active())
        tiva.open();
    QVariant tipo;
    // The first type in table order whose rate equals iva within 1e-9 is used. When none matches,
    // the error is thrown before any line is touched.
    for (tiva.first(); !tiva.eof(); tiva.next())
        if (std::fabs(tiva[QStringLiteral("IVA")].asFloat() - iva) < 1e-9) {
            tipo = tiva[QStringLiteral("CODIGO")].value();
            break;
        }
    if (tipo.isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DET_IVA_NO_ENCONTRADO")));
    if (lineas.isEditing())
        lineas.post();
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        lineas.edit();
        lineas[QStringLiteral("C_IVA")].setValue(tipo);
        lineas.post();
    }
}

QString TFrDatosDetalle::TextoCopia(DataSet &lineas)
{
    QStringList r;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const double cantidad = lineas[QStringLiteral("CANTIDAD")].asFloat();
        const QString larga = lineas[QStringLiteral("DESCRIPCIONLARGA")].asString();
        // Example: 3 units of "CAMISA" give "3 UNIDADES CAMISA". A quantity of 1 or less,
        // including 0 or a negative one, gives the description alone.
        r << (cantidad > 1 ? QString::number(cantidad) + QStringLiteral(" UNIDADES ") + larga : larga);
    }
    return r.join(QLatin1Char('\n'));
}

void TFrDatosDetalle::MoverLinea(int sentido)
{
    DataSet &l = *TablaDatosDetalle;
    if (l.isEmpty())
        return;
    if (l.isEditing())
        l.post();
    // At the first or last line, prior or next stays on the same row, so the codes are equal and
    // nothing is swapped.
    const int primero = l[QStringLiteral("CODIGO")].asInteger();
    if (sentido < 0)
        l.prior();
    else
        l.next();
    const int segundo = l[QStringLiteral("CODIGO")].asInteger();
    if (primero == segundo)
        return;
    // Only a Table can swap codes; another dataset stops here with its cursor already moved.
    auto *tabla = dynamic_cast<Table *>(&l);
    if (!tabla)
        return;
    Transaction *t = TFRCustomDatos::TransaccionDe(l);
    // Two lines of this document swap codes: nothing another workstation changes, so the swap may
    // be run again when the held transaction resumes.
    const ConflictRetry::Opciones repetible = ConflictRetry::Repetible();
    // The form's transaction is used when the dataset has one, otherwise the connection's default
    // transaction.
    ConflictRetry::Ejecutar(t ? *t : dm.connection().defaultTransaction(),
                            [&] { dm.IntercambiaCodigo(*tabla, primero, segundo); }, repetible);
    // The cursor ends on whichever row holds code primero after the swap.
    l.locate(QStringLiteral("CODIGO"), primero);
}

// ---- OK ----

bool TFrDatosDetalle::AceptarDocumento()
{
    // Once accepted, every later call succeeds at once without posting again, so FormCloseQuery
    // and ImprimirTrasAceptar can both call it.
    if (m_aceptado)
        return true;
    return runGuarded([this] {
        // A line typed is the document's; an empty one appended for the next is dropped.
        if (TablaDatosDetalle && TablaDatosDetalle->isEditing())
            TablaDatosDetalle->checkBrowseMode();
        try {
            // Checked on the typed values, so a wrong code gets its own text rather than the
            // database's refusal of the post.
            ComprobarCabecera();
            if (EnAlta)
                TFRCustomDatos::ConfirmaSinLineas(TablaDatosDetalle);
            if (Tabladatos->isEditing())
                Tabladatos->post();
            // Customer risk is recalculated for delivery notes with a customer, only after the
            // header is posted.
            if (TablaOrigen == Albaran)
                if (const QVariant c = (*Tabladatos)[QStringLiteral("C_CLIENTE")].value(); !c.isNull())
                    dm.CalculoRiesgo(c.toInt());
        } catch (...) {
            // The user corrects the header and accepts again.
            if (!Consultando && !Tabladatos->isEditing())
                Tabladatos->edit();
            throw;
        }
        // The base close check runs after the document's own checks. A refusal ends the path with
        // SilentAbort, which ImprimirTrasAceptar also treats as no error worth a warning.
        if (!TFRDatos::FormCloseQuery(QDialog::Accepted))
            throw SilentAbort();
        // m_aceptado is set only after the commit, so a commit that throws leaves it false and OK
        // can be tried again.
        if (Transaction *t = TFRCustomDatos::TransaccionDe(*Tabladatos); t && t->inTransaction())
            t->commit();
        m_aceptado = true;
    });
}

bool TFrDatosDetalle::FormCloseQuery(int resultado)
{
    // OK on an editable form goes through AceptarDocumento. Cancel, or any close in a view, goes
    // to the base check, except that an already accepted document may always close.
    if (resultado == QDialog::Accepted && !Consultando)
        return AceptarDocumento();
    if (m_aceptado)
        return true;
    return TFRDatos::FormCloseQuery(resultado);
}

void TFrDatosDetalle::ImprimirTrasAceptar(const std::function<void()> &imprimir)
{
    // A view has nothing to store and prints straight away; a refused accept returns with the form
    // still open.
    if (!Consultando && !AceptarDocumento())
        return;
    try {
        imprimir();
    } catch (...) {
        // The document is already committed, so a printing failure only warns, and a silent abort
        // gives no warning at all.
        if (!DialogService::isSilentAbort(std::current_exception()))
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_DOCUMENTO_SIN_IMPRIMIR"),
                                    {DialogService::exceptionText(std::current_exception())});
    }
    // The dialog closes as accepted whether or not printing worked.
    QDialog::done(QDialog::Accepted);
}
