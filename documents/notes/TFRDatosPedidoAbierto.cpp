/*
 * The purchase delivery-note window. The constructor first calls ConstruirPedido, then builds
 * extra header, party and footer widgets with TConstructorCampos and creates actions that run
 * member functions through runGuarded. It also prepares the totals and last-prices queries, calls
 * Construir, and, except on a view, starts listening to the scale. actualizaAcciones recomputes
 * which actions and buttons are enabled whenever the lines, the header or the grid's current cell
 * change. Weights reach the current line either through RecibirPeso and PonerPeso or through
 * AcAdquirir. The replenishment price is applied after an article change, with modificando
 * guarding against re-entry.
 */
#include "documents/notes/TFRDatosPedidoAbierto.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "data/UUtil2.h"
#include "documents/notes/PesoBalanza.h"
#include "documents/notes/PrecioReposicion.h"
#include "documents/notes/TFRAdquirir.h"
#include "documents/notes/TGestorBalanza.h"
#include "documents/orders/TFRDatosNuevosArticulosAlbaran.h"
#include "documents/orders/TServicioNuevosArticulos.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFRDatosPedidoAbierto::TFRDatosPedidoAbierto(QWidget *owner)
    : TFRDatosPedido(owner)
{
    setObjectName(QStringLiteral("TFRDatosPedidoAbierto"));
    setWindowTitle(QStringLiteral("Albarán de Compra"));
    TDM &d = DmRegistro();
    // Must come first: the widget builders below bind to TablaDatos and TDetail, which
    // ConstruirPedido sets.
    ConstruirPedido();

    TConstructorCampos cab(PDatosAlbaran, TablaDatos);
    cab.lookup(QStringLiteral("DBLSerie"), QStringLiteral("Serie"), QStringLiteral("C_SERIE"), &d.TSerie,
               QStringLiteral("CODIGO"), QStringLiteral("CODIGO;DESCRIPCION"));
    cab.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &d.TDivisa,
               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    {
        // The linked purchase order is shown read-only next to a button; the button's click is
        // forwarded to AcVerPedido further down.
        auto *fila = new QWidget(PDatosAlbaran);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *pedido = new DBEdit(fila);
        pedido->setObjectName(QStringLiteral("DBEPedidoCompra"));
        pedido->bind(TablaDatos, QStringLiteral("C_PEDIDOCOMPRA"));
        pedido->setReadOnly(true);
        h->addWidget(pedido, 1);
        BVerPedido = new QPushButton(QStringLiteral("Ver Pedido"), fila);
        BVerPedido->setObjectName(QStringLiteral("BVerPedido"));
        h->addWidget(BVerPedido);
        LDatosAlbaran->addRow(cab.etiqueta(QStringLiteral("LDBEPedidoCompra"), QStringLiteral("Pedido de Compra")), fila);
    }
    cab.edit(QStringLiteral("DBEPedidoProveedor"), QStringLiteral("Su Nº de Albarán"), QStringLiteral("PEDIDOPROVEEDOR"));
    cab.check(QStringLiteral("DBCGestionado"), QStringLiteral("Gestionado en Central"), QStringLiteral("GESTIONADO_CENTRAL"));
    TConstructorCampos par(PDatosCliente, TablaDatos);
    // The purchase-agent combo stores its code in C_CENTROPESAJE of the header.
    par.lookup(QStringLiteral("DBLAgenteCompra"), QStringLiteral("Agente de Compra"), QStringLiteral("C_CENTROPESAJE"),
               &d.TAgenteCompra, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    par.lookup(QStringLiteral("DBLAgente"), QStringLiteral("Agente"), QStringLiteral("C_AGENTE"), &d.TAgente,
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    {
        // The season combo has a "..." button, handled by BTemporadaClick.
        auto *fila = new QWidget(PDatosCliente);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *temporada = new DBLookupCombo(fila);
        temporada->setObjectName(QStringLiteral("DBLTemporada"));
        temporada->bind(TablaDatos, QStringLiteral("C_TEMPORADA"));
        temporada->setListSource(&d.TTemporada, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        h->addWidget(temporada, 1);
        BTemporada = new QPushButton(QStringLiteral("..."), fila);
        BTemporada->setObjectName(QStringLiteral("BTemporada"));
        BTemporada->setMaximumWidth(30);
        h->addWidget(BTemporada);
        LDatosCliente->addRow(par.etiqueta(QStringLiteral("LDBLTemporada"), QStringLiteral("Temporada")), fila);
    }

    // The lot/serial edit is bound to the current line (TDetail), not to the header.
    TConstructorCampos pie(PPie2, TDetail);
    pie.edit(QStringLiteral("DBELote"), QStringLiteral("Lote/Serie"), QStringLiteral("NUMEROSERIE"));
    // These two labels only get text from ActualizaTotales.
    LLineas = new QLabel(PPie2);
    LLineas->setObjectName(QStringLiteral("LLineasValor"));
    LCantidadTotal = new QLabel(PPie2);
    LCantidadTotal->setObjectName(QStringLiteral("LCantidadTotalValor"));
    auto *ll = new QLabel(QStringLiteral("Líneas"), PPie2);
    ll->setObjectName(QStringLiteral("LLineas"));
    auto *lc = new QLabel(QStringLiteral("Cant. Total"), PPie2);
    lc->setObjectName(QStringLiteral("LCantidadTotal"));
    {
        auto *fila = new QWidget(PPie2);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(LLineas);
        h->addWidget(lc);
        h->addWidget(LCantidadTotal, 1);
        LPie2->addRow(ll, fila);
    }
    // What goes wrong with the scale is told here, on one line, never as a box per message.
    LBalanza = new QLabel(PPie);
    LBalanza->setObjectName(QStringLiteral("LBalanza"));
    LBalanza->setWordWrap(true);
    LPie->addRow(LBalanza);
    auto *precios = new QLabel(QStringLiteral("(Últimos Precios artículo - Proveedor F8)"), PPie);
    precios->setObjectName(QStringLiteral("LUltimosPrecios"));
    LPie->addRow(precios);
    BBTAdquirir = new QPushButton(QStringLiteral("Regenerar Stock"), PPie2);
    BBTAdquirir->setObjectName(QStringLiteral("BBTAdquirir"));
    BAdquirir = new QPushButton(QStringLiteral("Ad&quirir"), PPie2);
    BAdquirir->setObjectName(QStringLiteral("BAdquirir"));
    auto *botones = new QWidget(PPie2);
    auto *hb = new QHBoxLayout(botones);
    hb->setContentsMargins(0, 0, 0, 0);
    hb->addWidget(BBTAdquirir);
    hb->addWidget(BAdquirir);
    LPie2->addRow(botones);

    // Builds a QAction owned by the form. A shortcut is set only when one is given, and it is
    // limited to this window; addAction makes the shortcut work while the window has focus. Each
    // trigger runs the member function through runGuarded.
    auto accion = [this](const char *nombre, const QString &texto, QKeySequence tecla, void (TFRDatosPedidoAbierto::*fn)()) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        connect(a, &QAction::triggered, this, [this, fn] { runGuarded([this, fn] { (this->*fn)(); }); });
        return a;
    };
    AcVerPedido = accion("AcVerPedido", QStringLiteral("Ver Pedido"), {}, &TFRDatosPedidoAbierto::AcVerPedidoExecute);
    AcUltimosPrecios = accion("AcUltimosPrecios", QStringLiteral("Últimos Precios"), QKeySequence(Qt::Key_F8),
                              &TFRDatosPedidoAbierto::AcUltimosPreciosExecute);
    AcAltasArticulos = accion("AcAltasArticulos", QStringLiteral("Altas de Artículos"), {}, &TFRDatosPedidoAbierto::AcAltasArticulosExecute);
    AcOrdenar = accion("AcOrdenar", QStringLiteral("Ordenar"), {}, &TFRDatosPedidoAbierto::AcOrdenarExecute);
    AcAdquirir = accion("AcAdquirir", QStringLiteral("Ad&quirir"), {}, &TFRDatosPedidoAbierto::AcAdquirirExecute);
    AcRegenerarStock = accion("AcRegenerarStock", QStringLiteral("Regenerar Stock"), {}, &TFRDatosPedidoAbierto::AcRegenerarStockExecute);
    AcCambiarSigno = accion("AcCambiarSigno", QStringLiteral("Cambiar Signo"), {}, &TFRDatosPedidoAbierto::AcCambiarSignoExecute);
    // The buttons forward their clicks to the actions, so a click and a shortcut take the same
    // runGuarded path.
    connect(BVerPedido, &QPushButton::clicked, AcVerPedido, &QAction::trigger);
    connect(BBTAdquirir, &QPushButton::clicked, AcRegenerarStock, &QAction::trigger);
    // Shift on "Adquirir" edits the two exchange paths instead of weighing.
    connect(BAdquirir, &QPushButton::clicked, this, [this] {
        // The modifier is read at the moment of the click, so holding Shift while clicking opens
        // the exchange-path settings instead of weighing.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            TFRAdquirir::Configurar(this);
        else
            AcAdquirir->trigger();
    });
    connect(BTemporada, &QPushButton::clicked, this, [this] { runGuarded([this] { BTemporadaClick(); }); });

    // Counts the lines of one note and sums their quantity. A note with no lines gives a count of
    // 0 and a null sum, which ActualizaTotales shows as "0.00".
    QTotales = std::make_unique<Query>(d.connection());
    QTotales->setSqlText(QStringLiteral("select count(*) lineas, sum(cantidad) cantidadtotal from tdetallepedido where c_pedido = :codigo"));
    QUltimosPrecios = std::make_unique<Query>(d.connection());
    // The notes the replenishment price is taken from, newest first.
    QUltimosPrecios->setSqlText(PrecioReposicion::SqlUltimosPrecios(PrecioReposicion::AlbaranCompra));

    // ColumnasLineas::Tallas marks where the size columns go; its caption is empty.
    ColumnasDetalle = {{QStringLiteral("C_ARTICULO"), QStringLiteral("Ref.")},
                       {QStringLiteral("C_ALMACEN"), QStringLiteral("Almacén")},
                       {QStringLiteral("C_COLOR"), QStringLiteral("C.Color")},
                       {QStringLiteral("color"), QStringLiteral("Color")},
                       {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                       {ColumnasLineas::Tallas, {}},
                       {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")},
                       {QStringLiteral("IVA"), QStringLiteral("IVA")},
                       {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                       {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                       {QStringLiteral("SUBTOTAL"), QStringLiteral("Subtotal")}};
    Construir(QStringLiteral("FECHAPEDIDO"), QStringLiteral("Fecha Albarán"));
    // The filter lets eventFilter see the grid's key presses before the grid handles them.
    UsarTeclasDetalle(DBGDetail);
    DBGDetail->installEventFilter(this);
    // The line tools follow the line in hand, F6 the supplier of the header.
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(TDetail, senal, this, [this] { actualizaAcciones(); });
    connect(TDetail, &DataSet::recordChanged, this, [this] { actualizaAcciones(); });
    connect(TablaDatos, &DataSet::recordChanged, this, [this] { actualizaAcciones(); });
    connect(DBGDetail->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { actualizaAcciones(); });
    // Totals and action states are filled once here, before any change signal has fired.
    ActualizaTotales();
    actualizaAcciones();

    // A view never listens to the scale. If listening fails, the manager is deleted and nulled and
    // the error text is shown on LBalanza. Only on success is its mensaje signal connected to
    // RecibirPeso.
    if (!Consultando) {
        Balanza = new TGestorBalanza(this);
        QString error;
        const QString nombre = TGestorBalanza::NombrePorDefecto(&error);
        if (!Balanza->Escuchar(nombre, &error)) {
            delete Balanza;
            Balanza = nullptr;
            LBalanza->setText(error);
        } else {
            connect(Balanza, &TGestorBalanza::mensaje, this, &TFRDatosPedidoAbierto::RecibirPeso);
        }
    }
}

// Defined here, not in the header, because the unique_ptr<Query> members need Query to be a
// complete type where they are destroyed.
TFRDatosPedidoAbierto::~TFRDatosPedidoAbierto() = default;

// conLinea holds when there is a current line or one being inserted or edited; for example, an
// empty line table in Insert state counts. Ver Pedido needs a linked order, Últimos Precios a
// non-blank article, Adquirir the CANTIDAD column selected in the grid, and article creation a
// supplier. A view disables everything that writes.
void TFRDatosPedidoAbierto::actualizaAcciones()
{
    const bool conLinea = TDetail->active() && (!TDetail->isEmpty() || TDetail->isEditing());
    AcVerPedido->setEnabled(!Consultando && !TablaDatos->fieldValue(QStringLiteral("C_PEDIDOCOMPRA")).isNull());
    AcUltimosPrecios->setEnabled(conLinea && !TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty());
    Field *f = DBGDetail->selectedField();
    AcAdquirir->setEnabled(!Consultando && f && f->fieldName().compare(QStringLiteral("CANTIDAD"), Qt::CaseInsensitive) == 0);
    AcAltaArticuloColor->setEnabled(!Consultando && !TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).isNull());
    for (QAction *a : {AcAltasArticulos, AcRegenerarStock, AcCambiarSigno})
        a->setEnabled(!Consultando);
    // A view writes nothing: neither the season nor the weighing (its Shift settings included).
    for (QPushButton *b : {BTemporada, BBTAdquirir, BAdquirir})
        b->setEnabled(!Consultando);
}

// Reads the reports of the form whose internal name matches, ignoring case, with the default
// report first and then by ORDEN and CODIGO. Only the first row is used, and no row at all raises
// an error. The copy count is raised to at least 1, so 0 copies prints one.
void TFRDatosPedidoAbierto::ImprimirAlAceptar()
{
    Connection &db = DmRegistro().connection();
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT R.* FROM REPORTS R JOIN TFORMULARIO F ON F.CODIGO = R.C_FORMULARIO "
                                "WHERE UPPER(F.NOMBREINTERNO) = UPPER(:NOMBRE) ORDER BY R.PORDEFECTO DESC, R.ORDEN, R.CODIGO"));
    q.setParam(QStringLiteral("NOMBRE"), QStringLiteral("FRGestionPedidosAbiertos"));
    q.open();
    if (q.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_SIN_IMPRESO")));
    const TImpresoFila fila = TImpresoFila::DeRegistro(q);
    q.close();
    // The options object points at the note's CODIGO field, so the prepared report is for this
    // note.
    TOpcionesImpresosForm opciones(nullptr, TablaDatos);
    opciones.CampoCodigo = TablaDatos->findField(QStringLiteral("CODIGO"));
    auto motor = TServicioImpresion::Preparar(fila, db, &opciones);
    const auto doc = motor->run();
    TServicioImpresion::Imprimir(*doc, QString(), qMax(1, fila.copias));
}

void TFRDatosPedidoAbierto::Refrescar()
{
    // QTotales is created partway through the constructor, so a refresh reached before that point
    // skips the totals.
    TFRDatosPedido::Refrescar();
    if (QTotales)
        ActualizaTotales();
}

void TFRDatosPedidoAbierto::RefrescarTrasLinea()
{
    // Same guard as Refrescar: the line count and total are recomputed only once the query exists.
    TFRDatosPedido::RefrescarTrasLinea();
    if (QTotales)
        ActualizaTotales();
}

// The query is closed before the parameter changes and then reopened, so the totals are read again
// for the current note's CODIGO. The count is shown as plain text and the sum with two decimals in
// the user's locale.
void TFRDatosPedidoAbierto::ActualizaTotales()
{
    QTotales->close();
    QTotales->setParam(QStringLiteral("codigo"), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
    QTotales->open();
    LLineas->setText(QTotales->fieldValue(QStringLiteral("LINEAS")).toString());
    LCantidadTotal->setText(QLocale().toString(QTotales->fieldValue(QStringLiteral("CANTIDADTOTAL")).toDouble(), 'f', 2));
}

void TFRDatosPedidoAbierto::ArticuloCambiado()
{
    // The base class fills the line defaults first. The replenishment price is then written over
    // them, except while AplicarPrecioReposicion is itself changing the line.
    TFRDatosPedido::ArticuloCambiado();
    if (!modificando)
        AplicarPrecioReposicion();
}

// Returns false for a blank article, a series the replenishment rule does not cover, or no earlier
// price found; an article missing from TArticulo raises an error. The replenishment series comes
// from the local configuration, or "P" when there is none.
bool TFRDatosPedidoAbierto::AplicarPrecioReposicion()
{
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (articulo.isEmpty())
        return false;
    const QString reposicion = TLocalConfig::Global() ? TLocalConfig::Global()->serieReposicion() : QStringLiteral("P");
    if (!PrecioReposicion::Aplica(TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString(), reposicion))
        return false;
    TDM &d = DmRegistro();
    if (!d.TArticulo.active())
        d.TArticulo.open();
    if (d.TArticulo.lookup(QStringLiteral("CODIGO"), articulo, QStringLiteral("CODIGO")).isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    const auto p = PrecioReposicion::Buscar(d.connection(), PrecioReposicion::AlbaranCompra,
                                            TablaDatos->fieldValue(QStringLiteral("FECHAPEDIDO")),
                                            TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")), articulo);
    if (!p)
        return false;
    // modificando stays true while PRECIO and DESCUENTO are written. Fin's destructor clears it
    // even if a write throws, so later article changes are not blocked.
    modificando = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{modificando};
    TDetail->setFieldValue(QStringLiteral("PRECIO"), p->precio);
    TDetail->setFieldValue(QStringLiteral("DESCUENTO"), p->descuento);
    return true;
}

// A weight that is accepted resets the run of refusals and clears the label. Each refusal adds one
// to the run: the first shows only its reason, later ones show the reason and the count. For
// example, three bad messages in a row make the third show its reason with 3, and a good one
// starts the count again from 0.
void TFRDatosPedidoAbierto::RecibirPeso(const QByteArray &mensaje)
{
    try {
        PonerPeso(mensaje);
        m_pesosRechazados = 0;
        LBalanza->clear();
    } catch (const std::exception &e) {
        ++m_pesosRechazados;
        const QString motivo = MensajeError(e);
        LBalanza->setText(m_pesosRechazados == 1
                              ? motivo
                              : TraduceMensajeFmt(QStringLiteral("RSE_BAL_MENSAJES_RECHAZADOS"), {motivo, m_pesosRechazados}));
    }
}

// Every check comes before the line is put in edit, so a refusal leaves the line untouched. The
// message is parsed first, so a malformed one is reported as such even on a view. A note with no
// line, and none being inserted, is refused with the weight quoted in the message.
void TFRDatosPedidoAbierto::PonerPeso(const QByteArray &mensaje)
{
    double peso = 0;
    QString error;
    if (!PesoBalanza::LeerMensaje(mensaje, peso, &error))
        throw DataSetError(error);
    if (Consultando)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_BAL_CONSULTA")));
    if (!TDetail->active() || (TDetail->isEmpty() && TDetail->state() != DataSetState::Insert))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_BAL_SIN_LINEA"), {QLocale().toString(peso)}));
    // A weight never waits for the user to open the line: the current one takes it.
    if (!TDetail->isEditing())
        TDetail->edit();
    TDetail->setFieldValue(QStringLiteral("CANTIDAD"), peso);
}

// Does nothing on a view or without a linked order. If the order is not found, TPedidoCompra is
// refreshed and searched once more before an error is raised. This leaves the table on that order
// before its window is created and shown modally.
void TFRDatosPedidoAbierto::AcVerPedidoExecute()
{
    const QVariant codigo = TablaDatos->fieldValue(QStringLiteral("C_PEDIDOCOMPRA"));
    if (Consultando || codigo.isNull())
        return;
    Table &p = DmRegistro().TPedidoCompra;
    if (!p.active())
        p.open();
    // An order written after the table was read is found once it is read again.
    if (!p.locate(QStringLiteral("CODIGO"), codigo) && (p.refresh(), !p.locate(QStringLiteral("CODIGO"), codigo)))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ALB_PEDIDO_NO_ENCONTRADO"), {codigo.toString()}));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosPedidoCompra"), this);
    DialogService::instance().execDialog(*w);
}

// A blank article, or one missing from TArticulo, raises an error. The query is closed, given the
// note's date, supplier and article, reopened, and shown in a browse window.
void TFRDatosPedidoAbierto::AcUltimosPreciosExecute()
{
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    TDM &d = DmRegistro();
    if (!d.TArticulo.active())
        d.TArticulo.open();
    if (articulo.isEmpty() || d.TArticulo.lookup(QStringLiteral("CODIGO"), articulo, QStringLiteral("CODIGO")).isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    QUltimosPrecios->close();
    PrecioReposicion::Parametros(*QUltimosPrecios, TablaDatos->fieldValue(QStringLiteral("FECHAPEDIDO")),
                                 TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")), articulo);
    QUltimosPrecios->open();
    TFRConsulta::CreateFromDataset(QStringLiteral("Últimos Precios "), *QUltimosPrecios);
}

// A header being edited is stored and put back in edit before the creation window runs. Only when
// that window has CBBorrarAuto checked is the current line stored and then the zero-quantity lines
// the window created deleted, followed by a refresh. A window of any other class skips this step.
void TFRDatosPedidoAbierto::AcAltasArticulosExecute()
{
    if (TablaDatos->isEditing()) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"), this);
    DialogService::instance().execDialog(*w);
    auto *altas = qobject_cast<TFRDatosNuevosArticulosAlbaran *>(w.get());
    if (!altas || !altas->CBBorrarAuto->isChecked())
        return;
    if (TDetail->isEditing())
        TDetail->post();
    // Only the zero lines the window made go: a line typed at 0 before stays as the user left it.
    TServicioNuevosArticulos::BorrarLineasCero(DmRegistro().connection(), QStringLiteral("TDETALLEPEDIDO"), altas->LineasCreadas());
    Refrescar();
}

void TFRDatosPedidoAbierto::AcOrdenarExecute()
{
    // Reorders the lines by note, then article, then line code.
    OrdenarTabla(*TDetail, QStringLiteral("C_PEDIDO;C_ARTICULO;CODIGO"));
}

// The line check matches PonerPeso. The line is put in edit before weighing, and if Pesar returns
// false it stays in edit with CANTIDAD unchanged.
void TFRDatosPedidoAbierto::AcAdquirirExecute()
{
    if (Consultando)
        return;
    if (TDetail->isEmpty() && TDetail->state() != DataSetState::Insert)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_BAL_SIN_LINEA"), {QString()}));
    if (!TDetail->isEditing())
        TDetail->edit();
    double peso = 0;
    if (TFRAdquirir::Pesar(peso, this))
        TDetail->setFieldValue(QStringLiteral("CANTIDAD"), peso);
}

// Runs only after the warning and a yes to the long-process question. The header and the current
// line are stored first. The scan collects each (article, warehouse, colour) once; for example,
// lines (A,1,2), (A,1,2) and (A,2,2) give two rows. Controls are re-enabled whether the scan ends
// normally or throws. The cursor is left past the last line.
void TFRDatosPedidoAbierto::AcRegenerarStockExecute()
{
    TUtilMensajes::Aviso(QStringLiteral("WRN_STOCK_FORMULA"));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_PROCESO_LARGO")))
        return;
    if (TablaDatos->isEditing()) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    if (TDetail->isEditing())
        TDetail->post();
    // The stock rows of the note's lines, each once, read before the window lets anything go. A line
    // without article or colour has no stock row.
    QList<TServicioStocksArticulo::FilaStock> filas;
    TDetail->disableControls();
    try {
        for (TDetail->first(); !TDetail->eof(); TDetail->next()) {
            const QVariant almacen = TDetail->fieldValue(QStringLiteral("C_ALMACEN"));
            const QVariant articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO"));
            const QVariant color = TDetail->fieldValue(QStringLiteral("C_COLOR"));
            if (almacen.isNull() || articulo.isNull() || color.isNull())
                continue;
            const TServicioStocksArticulo::FilaStock fila{articulo.toString(), almacen.toInt(), color.toInt()};
            const bool vista = std::any_of(filas.cbegin(), filas.cend(), [&](const TServicioStocksArticulo::FilaStock &f) {
                return f.articulo == fila.articulo && f.almacen == fila.almacen && f.color == fila.color;
            });
            if (!vista)
                filas << fila;
        }
    } catch (...) {
        TDetail->enableControls();
        throw;
    }
    TDetail->enableControls();
    TServicioStocksArticulo::RegenerarParaDocumento(DmRegistro().connection(), filas);
}

// Refrescar after the sign change updates the grid and the line count and total.
void TFRDatosPedidoAbierto::AcCambiarSignoExecute()
{
    if (Consultando)
        return;
    DmRegistro().cambiarSigno(*TDetail);
    Refrescar();
}

void TFRDatosPedidoAbierto::BTemporadaClick()
{
    // A header being edited or inserted is stored and put back in edit.
    if (TablaDatos->state() != DataSetState::Browse) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    if (!TablaDatos->fieldValue(QStringLiteral("C_TEMPORADA")).isNull()) {
        const QVariant t = GestionTemporadas(this, true);
        if (!t.isNull())
            TablaDatos->setFieldValue(QStringLiteral("C_TEMPORADA"), t);
    }
    // Focus moves on to the next control after the season step, whatever the browse returned.
    focusNextChild();
}

// Only the first character typed is looked at, in upper case. A key that is handled returns true,
// so it is swallowed and not typed into the cell. P on the CANTIDAD column makes that field
// writable.
bool TFRDatosPedidoAbierto::DBGDetailKeyPressAbierto(QKeyEvent *e)
{
    Field *f = DBGDetail->selectedField();
    if (!f || e->text().isEmpty())
        return false;
    const QChar c = e->text().at(0).toUpper();
    const QString campo = f->fieldName().toUpper();
    if (c == QLatin1Char('X') && campo.startsWith(QLatin1Char('T'))) {
        SeleccionaColumna(QStringLiteral("PRECIO"));
        return true;
    }
    if (campo == QLatin1String("CANTIDAD") && c == QLatin1Char('Q')) {
        BBTAdquirir->click();
        return true;
    }
    if (campo == QLatin1String("CANTIDAD") && c == QLatin1Char('P')) {
        f->setReadOnly(false);
        return true;
    }
    return false;
}

bool TFRDatosPedidoAbierto::eventFilter(QObject *o, QEvent *e)
{
    // Only key presses on the detail grid are checked here; every other event goes to the base
    // class's filter.
    if (o == DBGDetail && e->type() == QEvent::KeyPress && DBGDetailKeyPressAbierto(static_cast<QKeyEvent *>(e)))
        return true;
    return TFRDatosPedido::eventFilter(o, e);
}
