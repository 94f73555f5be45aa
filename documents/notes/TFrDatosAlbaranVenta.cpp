/*
 * Builds the sales note form: header fields bound to dm.TAlbaran in three form columns, the lines
 * grid over dm.TDtAlbaran, and a row of tool actions for stock, prices, tariffs, the article
 * sheet, printing and a served-quantity view. The constructor creates every widget, query and
 * action, runs each handler through runGuarded, and connects header and line signals to
 * ActualizaAccionesNota and PintaFoco so that enabled states and the season highlight follow the
 * record in hand. Line totals come from a PieLineas footer that reloads them from a count/sum
 * query and writes them into two labels. The article tools get their code from articuloLinea,
 * which checks that the current line's article exists. Several handlers post pending edits before
 * they run a query, so the database reads the note as shown.
 */
#include "documents/notes/TFrDatosAlbaranVenta.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TRegistroVentanas.h"
#include "documents/notes/ColumnasLineas.h"
#include "documents/notes/NombrePorCodigo.h"
#include "documents/notes/PieLineas.h"
#include "documents/notes/PrecioReposicion.h"
#include "data/TTallas.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRMemoDB.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/tariffs/TFRTarifas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"

#include "data/TDM.h"
#include "data/UUtil2.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Query.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "pos/TFRTPVPrint.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// Sets the header and line tables first, because every field built below binds to them. It then
// builds the header, actions, queries and extra grids, and wires the signals. The footer is
// created last, because its callbacks use LLineas, LCantidadTotal and QTotales, which must already
// exist.
TFrDatosAlbaranVenta::TFrDatosAlbaranVenta(QWidget *owner)
    : TFrDatosDetalle(owner)
{
    setObjectName(QStringLiteral("TFrDatosAlbaranVenta"));
    setWindowTitle(QStringLiteral("Albarán"));
    Tabladatos = TablaRegistro(owner, dm.TAlbaran);
    TablaDatosDetalle = &dm.TDtAlbaran;
    ProcedureNameRetrasar = QStringLiteral("PRETRASACONTADORALBARAN");
    nombreFormImpresos = QStringLiteral("FRGestionAlbaranesClientes");
    // The lines table is opened if needed before its index is read and it is sorted.
    if (!TablaDatosDetalle->active())
        TablaDatosDetalle->open();
    // Lines in their order, so moving a line up or down shows where it went.
    if (TablaDatosDetalle->indexFieldNames().isEmpty())
        OrdenarTabla(*TablaDatosDetalle, QStringLiteral("C_ALBARAN;ORDEN;CODIGO"));

    // The header in three columns, so note and lines fit a 1366x768 screen.
    auto *campos = new QWidget(PDatos);
    campos->setObjectName(QStringLiteral("PCabecera"));
    auto *columnas = new QHBoxLayout(campos);
    columnas->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> col;
    // Three columns with equal stretch, each holding its own QFormLayout. col[0] to col[2] are
    // filled later through TConstructorCampos and codigoYNombre.
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget(campos);
        w->setObjectName(QStringLiteral("PCabecera%1").arg(i + 1));
        // The layout is owned by w and found again through columna->layout() when rows are added.
        new QFormLayout(w);
        columnas->addWidget(w, 1, Qt::AlignTop);
        col << w;
    }
    PDatos->layout()->addWidget(campos);
    // Short lists, read again as the form opens: a series or payment method added at another
    // workstation is offered too.
    for (DataSet *t : {static_cast<DataSet *>(&dm.TSerie), static_cast<DataSet *>(&dm.TFormaPago)})
        t->active() ? t->refresh() : t->open();
    // A code with its name beside it, and the search button when there is one.
    auto codigoYNombre = [this](QWidget *columna, const char *edit, const char *rotulo, const char *campo, const char *etiqueta,
                                DataSet *tabla, const char *campoNombre, QPushButton *boton) {
        auto *fila = new QWidget(columna);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *e = new DBEdit(fila);
        e->setObjectName(QString::fromLatin1(edit));
        e->bind(Tabladatos, QString::fromLatin1(campo));
        e->setMaximumWidth(80);
        h->addWidget(e);
        if (boton) {
            // Reparenting moves the button into this row, and Qt hides a widget whose parent
            // changes, so it is shown again.
            boton->setParent(fila);
            boton->setMaximumWidth(40);
            h->addWidget(boton);
            boton->show();
        }
        h->addWidget(NombrePorCodigo(fila, QString::fromLatin1(etiqueta), Tabladatos, QString::fromLatin1(campo), tabla,
                                     QString::fromLatin1(campoNombre)),
                     1);
        auto *l = new QLabel(QString::fromUtf8(rotulo), columna);
        l->setObjectName(QStringLiteral("L") + QString::fromLatin1(edit));
        l->setBuddy(e);
        qobject_cast<QFormLayout *>(columna->layout())->addRow(l, fila);
        return e;
    };
    TConstructorCampos c1(col[0], Tabladatos);
    c1.edit(QStringLiteral("DBECodigo"), QStringLiteral("Código"), QStringLiteral("CODIGO"));
    c1.lookup(QStringLiteral("DBLSerie"), QStringLiteral("C. Serie"), QStringLiteral("C_SERIE"), &dm.TSerie, QStringLiteral("CODIGO"),
              QStringLiteral("CODIGO;DESCRIPCION"));
    // EditParte keeps the customer edit. The base form's BBuscar button goes into its row.
    EditParte = codigoYNombre(col[0], "DBECliente", "C. Cliente", "C_CLIENTE", "LRazonSocial", &dm.TCliente, "RAZONSOCIAL", BBuscar);
    c1.fecha(QStringLiteral("DBEFechaAlbaran"), QStringLiteral("Fecha"), QStringLiteral("FECHAALBARAN"));
    c1.edit(QStringLiteral("DBEDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"));
    c1.lookup(QStringLiteral("DBLFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"), &dm.TFormaPago,
              QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    codigoYNombre(col[0], "DBEAgente", "Agente", "C_AGENTE", "LAgente", &dm.TAgente, "NOMBRE", nullptr);
    // The button is created before its row so that codigoYNombre can reparent it. NoFocus keeps
    // Tab moving between the edits.
    BBuscarProveedor = new QPushButton(QStringLiteral("..."), this);
    BBuscarProveedor->setObjectName(QStringLiteral("BBuscarProveedor"));
    BBuscarProveedor->setFocusPolicy(Qt::NoFocus);
    TConstructorCampos c2(col[1], Tabladatos);
    codigoYNombre(col[1], "DBETemporada", "Temporada", "C_TEMPORADA", "LTemporada", &dm.TTemporada, "DESCRIPCION", BtTemporada);
    codigoYNombre(col[1], "DBEProveedorAlbaran", "Proveedor", "C_PROVEEDORALBARAN", "LProveedor", &dm.TProveedores, "RAZONSOCIAL",
                  BBuscarProveedor);
    c2.edit(QStringLiteral("DBERefPedidoCliente"), QStringLiteral("Ref. Pedido Cliente"), QStringLiteral("REFPEDIDOCLIENTE"));
    c2.edit(QStringLiteral("DBECentro"), QStringLiteral("Centro Destino"), QStringLiteral("CENTRO"));
    c2.edit(QStringLiteral("DBECentroEntrega"), QStringLiteral("Centro Entrega"), QStringLiteral("CENTROENTREGA"));
    c2.edit(QStringLiteral("DBETransporte"), QStringLiteral("Transporte"), QStringLiteral("TRANSPORTE"));
    {
        auto *fila = new QWidget(col[1]);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        // The order code can only be read here. BVerPedido, beside it, triggers AcVerPedidoVenta
        // to open that order.
        auto *pedido = new DBEdit(fila);
        pedido->setObjectName(QStringLiteral("DBEPedidoVenta"));
        pedido->bind(Tabladatos, QStringLiteral("C_PEDIDOVENTA"));
        pedido->setReadOnly(true);
        h->addWidget(pedido, 1);
        BVerPedido = new QPushButton(QStringLiteral("Ver Pedido"), fila);
        BVerPedido->setObjectName(QStringLiteral("BVerPedido"));
        h->addWidget(BVerPedido);
        c2.layout()->addRow(c2.etiqueta(QStringLiteral("LDBEPedidoVenta"), QStringLiteral("Pedido")), fila);
    }
    TConstructorCampos c3(col[2], Tabladatos);
    c3.edit(QStringLiteral("DBEPeso"), QStringLiteral("Peso"), QStringLiteral("PESO"));
    c3.edit(QStringLiteral("DBEBultos"), QStringLiteral("Bultos"), QStringLiteral("BULTOS"));
    // The note's amount is the header SUBTOTAL and can only be read here.
    DBEdit *importe = c3.edit(QStringLiteral("DBEImporte"), QStringLiteral("Importe"), QStringLiteral("SUBTOTAL"));
    importe->setReadOnly(true);
    c3.check(QStringLiteral("DBCEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO"));
    c3.check(QStringLiteral("DBCEmitidoEmail"), QStringLiteral("Emitida E-Mail"), QStringLiteral("EMITIDOEMAIL"));
    c3.check(QStringLiteral("DBCExportable"), QStringLiteral("Exportable Tienda"), QStringLiteral("EXPORTABLE"));
    c3.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"))->setMaximumHeight(40);
    LLineas = new QLabel(col[2]);
    LLineas->setObjectName(QStringLiteral("LLineas"));
    c3.layout()->addRow(c3.etiqueta(QStringLiteral("LLLineas"), QStringLiteral("Líneas")), LLineas);
    LCantidadTotal = new QLabel(col[2]);
    LCantidadTotal->setObjectName(QStringLiteral("LCantidadTotal"));
    c3.layout()->addRow(c3.etiqueta(QStringLiteral("LLCantidadTotal"), QStringLiteral("Cant. Total")), LCantidadTotal);

    // Each tool is an action plus a button on the tool bar. The button's name is "Bt" plus the
    // action name without its first two characters, so AcOrdenar gets BtOrdenar. A click triggers
    // the action, and the action's enabled state drives the button.
    auto accion = [this](const char *nombre, const char *texto) {
        auto *a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("Bt") + QString::fromLatin1(nombre).mid(2));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Because of this link, enabling or disabling the action in ActualizaAccionesNota does the
        // same to its button.
        connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
        AnadeHerramienta(b);
        return a;
    };
    AcComprobarStock = accion("AcComprobarStock", "Comprobar Stock");
    AcOrdenar = accion("AcOrdenar", "Ordenar");
    AcTicket = accion("AcTicket", "Ticket");
    AcConsultaServicio = accion("AcConsultaServicio", "Consulta Servicio");
    // This action has no tool bar button: BVerPedido in the header row triggers it, and
    // ActualizaAccionesNota sets both of them.
    AcVerPedidoVenta = new QAction(QStringLiteral("Ver Pedido"), this);
    AcVerPedidoVenta->setObjectName(QStringLiteral("AcVerPedidoVenta"));
    addAction(AcVerPedidoVenta);
    connect(BVerPedido, &QPushButton::clicked, AcVerPedidoVenta, &QAction::trigger);
    AcBuscarProveedor = new QAction(QStringLiteral("..."), this);
    AcBuscarProveedor->setObjectName(QStringLiteral("AcBuscarProveedor"));
    addAction(AcBuscarProveedor);
    connect(BBuscarProveedor, &QPushButton::clicked, AcBuscarProveedor, &QAction::trigger);
    // Named by the form's action list; it has no handler of its own.
    AcBuscarCliente = new QAction(QStringLiteral("AcBuscarCliente"), this);
    AcBuscarCliente->setObjectName(QStringLiteral("AcBuscarCliente"));
    addAction(AcBuscarCliente);
    // The customer search is "F7" on this note (F7 there; elsewhere the bar-code window).
    AcBuscar->setText(QStringLiteral("F7"));
    BBuscar->setText(QStringLiteral("F7"));
    connect(AcVerPedidoVenta, &QAction::triggered, this, [this] { runGuarded([this] { VerPedidoVenta(); }); });
    connect(AcConsultaServicio, &QAction::triggered, this, [this] { runGuarded([this] { ConsultaServicio(); }); });
    connect(AcBuscarProveedor, &QAction::triggered, this, [this] {
        runGuarded([this] {
            // After the search, focus moves on to the next field.
            BuscaProveedor(this, Consultando, Tabladatos->findField(QStringLiteral("C_PROVEEDORALBARAN")));
            focusNextChild();
        });
    });
    connect(AcBuscarTemporada, &QAction::triggered, this, [this] {
        runGuarded([this] {
            // Nothing is picked in query mode. A null result leaves the field as it was. Otherwise
            // the header goes into edit mode before the season is written.
            if (Consultando)
                return;
            const QVariant t = GestionTemporadas(this, true);
            if (t.isNull())
                return;
            if (!Tabladatos->isEditing())
                Tabladatos->edit();
            Tabladatos->setFieldValue(QStringLiteral("C_TEMPORADA"), t);
        });
    });
    // accion plus a keyboard shortcut and a member-function handler, run through runGuarded.
    auto herramienta = [&](const char *nombre, const char *texto, QKeySequence tecla, void (TFrDatosAlbaranVenta::*f)()) {
        QAction *a = accion(nombre, texto);
        a->setShortcut(tecla);
        connect(a, &QAction::triggered, this, [this, f] { runGuarded([this, f] { (this->*f)(); }); });
        return a;
    };
    AcAmpliarDescripcion = herramienta("AcAmpliarDescripcion", "F3", Qt::Key_F3, &TFrDatosAlbaranVenta::AmpliarDescripcion);
    AcStock = herramienta("AcStock", "F5 - Stock", Qt::Key_F5, &TFrDatosAlbaranVenta::Stock);
    AcAltaArticulo = herramienta("AcAltaArticulo", "F6 - Alta artículo", Qt::Key_F6, &TFrDatosAlbaranVenta::AltaArticulo);
    // The F6 button is named BTAltaArticulo, with a capital T, unlike the other Bt buttons.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("BtAltaArticulo")))
        b->setObjectName(QStringLiteral("BTAltaArticulo"));
    AcUltimosPrecios = herramienta("AcUltimosPrecios", "Ult. Precios", Qt::Key_F8, &TFrDatosAlbaranVenta::UltimosPrecios);
    AcFicha = herramienta("AcFicha", "Ficha (F9)", Qt::Key_F9, &TFrDatosAlbaranVenta::Ficha);
    AcTarifas = herramienta("AcTarifas", "F10 - Tarifas", Qt::Key_F10, &TFrDatosAlbaranVenta::Tarifas);
    // Its parameters are set in UltimosPrecios through PrecioReposicion::Parametros before each
    // opening.
    QUltimosPrecios = new Query(dm.connection(), this);
    // The notes the replenishment price is taken from, newest first.
    QUltimosPrecios->setSqlText(PrecioReposicion::SqlUltimosPrecios(PrecioReposicion::AlbaranVenta));

    QTotales = new Query(dm.connection(), this);
    // Returns a single row with the number of lines and the sum of their quantities for :codigo.
    // The footer's reload callback reads it.
    QTotales->setSqlText(QStringLiteral("select count(*) lineas, sum(cantidad) cantidadtotal from TDetallealbaran where c_Albaran = :codigo"));
    QHayStock = new Query(dm.connection(), this);
    // Rows come from the PHAYSTOCK procedure for the note's code and are shown by
    // AcComprobarStock.
    QHayStock->setSqlText(QStringLiteral("select * from PHAYSTOCK (:codigo)"));
    {
        // Per line of the note: the quantity in the note, the ordered and the served one, size by size.
        QStringList tallas;
        // mid(1) drops the first character of each size field name; if the name were "T01", the
        // row gets A.T01, B.T01 PEDIDO_01 and B.T01S SERVIDO_01.
        for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
            const QString l = TTallas::NombreCampoTalla(i, false).mid(1);
            tallas << QStringLiteral("A.T%1, B.T%1 PEDIDO_%1, B.T%1S SERVIDO_%1").arg(l);
        }
        QConsultaServicio = new Query(dm.connection(), this);
        // The inner join keeps only lines linked to a sales order line through
        // C_DETALLEPEDIDOVENTA. The left join keeps lines that have no colour.
        QConsultaServicio->setSqlText(QStringLiteral("SELECT A.CODIGO, A.C_ARTICULO, C.DESCRIPCION COLOR, ") + tallas.join(QStringLiteral(", "))
                                      + QStringLiteral(" FROM TDETALLEALBARAN A JOIN TDETALLEPEDIDOVENTA B ON A.C_DETALLEPEDIDOVENTA = B.CODIGO"
                                                       " LEFT OUTER JOIN TCOLOR C ON A.C_COLOR = C.CODIGO"
                                                       " WHERE A.C_ALBARAN = :codigo order by a.codigo"));
        DBGConsultaServicio = new DBGrid(this);
        DBGConsultaServicio->setObjectName(QStringLiteral("DBGConsultaServicio"));
        DBGConsultaServicio->setReadOnly(true);
        DBGConsultaServicio->setDataSet(QConsultaServicio);
        DBGConsultaServicio->hide();
        // The service grid is placed right after the lines grid and starts hidden, so that
        // ConsultaServicio can swap the two in the same place.
        if (auto *raiz = qobject_cast<QVBoxLayout *>(layout()))
            raiz->insertWidget(raiz->indexOf(RxDBGrid1) + 1, DBGConsultaServicio, 1);
        // Size column names depend on the article, so they are renamed whenever the current row
        // moves. This happens only while the service view is on and has rows.
        connect(QConsultaServicio, &DataSet::currentChanged, this, [this] {
            runGuarded([this] {
                if (!consultaServicio || QConsultaServicio->isEmpty())
                    return;
                TTallas::NombraTallaColumnasGrid(*DBGConsultaServicio,
                                                 dm.Tallas.NombreTallas(QConsultaServicio->fieldValue(QStringLiteral("C_ARTICULO")).toString()),
                                                 false);
            });
        });
    }
    {
        // The line's lot or serial number, under the lines.
        auto *fila = new QWidget(this);
        fila->setObjectName(QStringLiteral("PLote"));
        TConstructorCampos lote(fila, TablaDatosDetalle);
        lote.edit(QStringLiteral("DBELote"), QStringLiteral("Número Lote/Serie Linea"), QStringLiteral("NUMEROSERIE"));
        // Index +2 places the lot row after the service grid, which sits at +1.
        if (auto *raiz = qobject_cast<QVBoxLayout *>(layout()))
            raiz->insertWidget(raiz->indexOf(RxDBGrid1) + 2, fila);
    }

    connect(AcComprobarStock, &QAction::triggered, this, [this] {
        runGuarded([this] {
            // Pending header changes are posted first, so that the procedure reads the note as
            // stored.
            if (Tabladatos->isEditing())
                Tabladatos->post();
            // The note's lines count in the stock it shows: a new note left alone has them taken
            // off by the procedure, and stays left alone.
            QHayStock->close();
            QHayStock->setParam(QStringLiteral("CODIGO"), Tabladatos->fieldValue(QStringLiteral("CODIGO")));
            QHayStock->open();
            TFRConsulta::CreateFromDatasetTallas(QStringLiteral("Artículos sin stock"), *QHayStock);
            // After the report the header goes back into edit mode, except in query mode.
            if (!Consultando && !Tabladatos->isEditing())
                Tabladatos->edit();
        });
    });
    connect(AcOrdenar, &QAction::triggered, this, [this] {
        // Unlike the ORDEN order set in the constructor, this sorts the lines by article.
        runGuarded([this] { OrdenarTabla(*TablaDatosDetalle, QStringLiteral("C_ALBARAN;C_ARTICULO;CODIGO")); });
    });
    connect(AcTicket, &QAction::triggered, this, [this] { runGuarded([this] { Ticket(); }); });

    FormCreateDetalle();
    SoloVer({AcAltaArticulo, AcTarifas});
    VigilarEsteCampoDt = QStringLiteral("C_ARTICULO");
    CampoDetalle = QStringLiteral("C_ARTICULO");
    // CampoMaster is also the header field that UltimosPrecios passes as the customer.
    CampoMaster = QStringLiteral("C_CLIENTE");
    ColumnasLineas::Aplica(*RxDBGrid1,
                           {{QStringLiteral("C_ARTICULO"), QStringLiteral("Referencia")},
                            {QStringLiteral("C_COLOR"), QStringLiteral("C. Color")},
                            {QStringLiteral("Color"), QStringLiteral("Color")},
                            {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                            {ColumnasLineas::Tallas, {}},
                            {QStringLiteral("CANTIDAD"), QStringLiteral("Unid.")},
                            {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                            {QStringLiteral("IVA"), QStringLiteral("IVA")},
                            {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                            {QStringLiteral("SUBTOTAL"), QStringLiteral("Importe")},
                            {QStringLiteral("C_ALMACEN"), QStringLiteral("Almacén")},
                            {QStringLiteral("c_temporada"), QStringLiteral("Temporada")}},
                           {QStringLiteral("C_ARTICULO")});
    vertallas();
    // The article's "..." searches the article into the line.
    connect(RxDBGrid1, &DBGrid::editButtonClicked, this, [this](Field *) { runGuarded([this] { BuscarArticulo(); }); });
    // Lines of another season than the note's stand out, brighter on the cell being worked on.
    RxDBGrid1->dataModel()->cellColors = [this](DataSet &l, Field &) {
        DataSetModel::CellColors c;
        if (OtraTemporada(l))
            c.background = ColorOtraTemporada;
        return c;
    };
    // Moving to another line repaints the selection colour for that line's season.
    connect(TablaDatosDetalle, &DataSet::currentChanged, this, [this] { PintaFoco(); });
    // A null field, like a change to C_TEMPORADA, repaints the whole grid, because every row's
    // colour depends on the note's season.
    connect(Tabladatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || f->fieldName().compare(QStringLiteral("C_TEMPORADA"), Qt::CaseInsensitive) == 0) {
            RxDBGrid1->viewport()->update();
            PintaFoco();
        }
    });
    PintaFoco();
    const QString ayuda = QStringLiteral("F3-Ampliar;  F4-Calculadora;  F5: Stock; F6: Buscar Artículo; F8: Últimos precios; "
                                         "F9: Ver Ficha; F10: Tarifas; F11: Imprimir; F12-Calcular Base");
    setStatusTip(ayuda);
    LBarraEstado = new QLabel(ayuda, this);
    LBarraEstado->setObjectName(QStringLiteral("LBarraEstado"));
    layout()->addWidget(LBarraEstado);
    // First call for the initial state. The connections below then keep the actions in step with
    // header changes and with line moves, state changes and data changes.
    ActualizaAccionesNota();
    connect(Tabladatos, &DataSet::recordChanged, this, [this] { ActualizaAccionesNota(); });
    // The line tools follow the line in hand: what needs its article waits for one.
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(TablaDatosDetalle, senal, this, [this] { ActualizaAccionesNota(); });
    connect(TablaDatosDetalle, &DataSet::recordChanged, this, [this] { ActualizaAccionesNota(); });
    // Footer with one sum, the quantity. The first callback gives a line's quantity, the second
    // reloads the count and sum from QTotales, and the third writes them into the labels. For
    // example, 3 lines with quantities 2, 4 and 6.5 show "3" and the locale's form of 12.5.
    m_pie = std::make_unique<PieLineas>(
        *TablaDatosDetalle, 1,
        [](DataSet &l, bool anteriores) {
            const Field &c = l[QStringLiteral("CANTIDAD")];
            // The old value is given when PieLineas asks for a line's earlier quantity instead of
            // its current one.
            return QList<double>{(anteriores ? c.oldValue() : c.value()).toDouble()};
        },
        [this](int &lineas, QList<double> &sumas) {
            QTotales->close();
            QTotales->setParam(QStringLiteral("CODIGO"), Tabladatos->fieldValue(QStringLiteral("CODIGO")));
            QTotales->open();
            lineas = QTotales->fieldValue(QStringLiteral("LINEAS")).toInt();
            sumas = {QTotales->fieldValue(QStringLiteral("CANTIDADTOTAL")).toDouble()};
        },
        [this] {
            LLineas->setText(QString::number(m_pie->lineas()));
            LCantidadTotal->setText(QLocale().toString(m_pie->suma(0)));
        });
    // First reading of the totals for the note opened with the form.
    RefrescarTotales();
}

TFrDatosAlbaranVenta::~TFrDatosAlbaranVenta() = default;

// Returns false when the line has no c_temporada field, the header is closed, or there is no line
// (empty and not inserting). If exactly one season is null, the line counts as another season; if
// both are null, it does not.
bool TFrDatosAlbaranVenta::OtraTemporada(DataSet &linea) const
{
    const Field *t = linea.findField(QStringLiteral("c_temporada"));
    if (!t || !Tabladatos->active() || (linea.isEmpty() && !linea.isEditing()))
        return false;
    const QVariant nota = Tabladatos->fieldValue(QStringLiteral("C_TEMPORADA"));
    const QVariant propia = t->value();
    if (nota.isNull() || propia.isNull())
        return nota.isNull() != propia.isNull();
    // Seasons are compared as integers: a note with 5 and a line with 7 differ, while 5 and "5"
    // match.
    return nota.toInt() != propia.toInt();
}

// Sets the selection colours for the current line: the season colour when it belongs to another
// season, otherwise the form's own highlight, so moving back to a normal line puts the usual
// colours back.
void TFrDatosAlbaranVenta::PintaFoco()
{
    QPalette p = RxDBGrid1->palette();
    const bool otra = TablaDatosDetalle->active() && OtraTemporada(*TablaDatosDetalle);
    p.setColor(QPalette::Active, QPalette::Highlight, otra ? ColorOtraTemporadaFoco : palette().color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               otra ? ColorOtraTemporadaFoco : palette().color(QPalette::Inactive, QPalette::Highlight));
    // Only the active highlighted text turns black. The inactive text colour stays as the grid had
    // it.
    p.setColor(QPalette::Active, QPalette::HighlightedText, otra ? QColor(Qt::black) : palette().color(QPalette::Active, QPalette::HighlightedText));
    RxDBGrid1->setPalette(p);
}

// Recomputes which actions are enabled from the header, the current line and query mode. linea is
// true for any line, including one being inserted into an empty table, and articulo only once that
// line has an article code.
void TFrDatosAlbaranVenta::ActualizaAccionesNota()
{
    AcVerPedidoVenta->setEnabled(Tabladatos->active() && !Tabladatos->fieldValue(QStringLiteral("C_PEDIDOVENTA")).isNull());
    BVerPedido->setEnabled(AcVerPedidoVenta->isEnabled());
    AcBuscarProveedor->setEnabled(!Consultando);
    BBuscarProveedor->setEnabled(!Consultando);
    const DataSet &l = *TablaDatosDetalle;
    const bool linea = l.active() && (!l.isEmpty() || l.isEditing());
    // A code made only of spaces counts as no article.
    const bool articulo = linea && !l.fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty();
    AcFicha->setEnabled(articulo);
    AcUltimosPrecios->setEnabled(linea);
    AcTarifas->setEnabled(linea && !Consultando);
    // Adding articles needs a customer on the note and is not offered in query mode.
    AcAltaArticulo->setEnabled(!Consultando && Tabladatos->active() && !Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")).isNull());
    for (QAction *a : {AcAplicarDto, AcCambiarIVA, AcBorrarLinea})
        a->setEnabled(linea && !Consultando);
    for (QAction *a : {AcEtiquetas, AcImprimir})
        a->setEnabled(linea);
}

void TFrDatosAlbaranVenta::VerPedidoVenta()
{
    const QVariant pedido = Tabladatos->fieldValue(QStringLiteral("C_PEDIDOVENTA"));
    if (pedido.isNull())
        return;
    // The order is looked up in dm.TPedidoVenta, and the window opens with that table on it.
    Table &p = dm.TPedidoVenta;
    if (!p.active())
        p.open();
    // An order written after the table was read is found once it is read again.
    if (!p.locate(QStringLiteral("CODIGO"), pedido) && (p.refresh(), !p.locate(QStringLiteral("CODIGO"), pedido)))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ALB_PEDIDO_VENTA_NO_ENCONTRADO"), {pedido.toString()}));
    // Shown as it stands: the order is changed from its own list.
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosPedidoVenta"), this);
    DialogService::instance().execDialog(*w);
}

void TFrDatosAlbaranVenta::ConsultaServicio()
{
    // Each call switches the view. Switching it on reruns the query; switching it off only swaps
    // the grids back.
    consultaServicio = !consultaServicio;
    if (consultaServicio) {
        // A line being edited is posted first, so that the query sees it.
        if (TablaDatosDetalle->isEditing())
            TablaDatosDetalle->post();
        QConsultaServicio->close();
        QConsultaServicio->setParam(QStringLiteral("codigo"), Tabladatos->fieldValue(QStringLiteral("CODIGO")));
        QConsultaServicio->open();
        // Captions are chosen by field name. PEDIDO_3 becomes "Ped.", SERVIDO_3 becomes "Srv.",
        // and the article, colour and code fields get their own translated captions.
        for (int i = 0; i < QConsultaServicio->fieldCount(); ++i) {
            Field *f = QConsultaServicio->field(i);
            const QString n = f->fieldName().toUpper();
            if (n.startsWith(QLatin1String("PEDIDO_")))
                f->setDisplayLabel(TIdioma::instancia().traduce(QStringLiteral("Ped.")));
            else if (n.startsWith(QLatin1String("SERVIDO_")))
                f->setDisplayLabel(TIdioma::instancia().traduce(QStringLiteral("Srv.")));
            else if (n == QLatin1String("C_ARTICULO"))
                f->setDisplayLabel(TIdioma::instancia().traduce(QStringLiteral("C.Artículo")));
            else if (n == QLatin1String("COLOR")) {
                f->setDisplayLabel(TIdioma::instancia().traduce(QStringLiteral("Color")));
                f->setDisplayWidth(20);
            } else if (n == QLatin1String("CODIGO"))
                f->setDisplayLabel(TIdioma::instancia().traduce(QStringLiteral("Código")));
            // Float fields, including every size quantity, get a grouped format with up to two
            // decimals.
            if (f->dataType() == FieldType::Float)
                f->setDisplayFormat(QStringLiteral("#,#.##"));
        }
        DBGConsultaServicio->dataModel()->setColumns({});
        // Sizes are named after the first row's article; the currentChanged handler renames them
        // as the cursor moves.
        if (!QConsultaServicio->isEmpty())
            TTallas::NombraTallaColumnasGrid(*DBGConsultaServicio,
                                             dm.Tallas.NombreTallas(QConsultaServicio->fieldValue(QStringLiteral("C_ARTICULO")).toString()),
                                             false);
    }
    // Only one of the two grids is visible at a time.
    RxDBGrid1->setVisible(!consultaServicio);
    DBGConsultaServicio->setVisible(consultaServicio);
}

void TFrDatosAlbaranVenta::RefrescarTotales()
{
    // Reloads the footer through the query callback given in the constructor.
    m_pie->leer();
}

void TFrDatosAlbaranVenta::Ticket()
{
    // The printing runs inside the callback passed to ImprimirTrasAceptar.
    ImprimirTrasAceptar([this] {
        // The template's customer tags print the note's customer, not whichever row stands current.
        const QVariant cliente = Tabladatos->fieldValue(QStringLiteral("C_CLIENTE"));
        if (!cliente.isNull()) {
            if (!dm.TCliente.active())
                dm.TCliente.open();
            dm.TCliente.locate(QStringLiteral("CODIGO"), cliente);
        }
        TFRTPVPrint::Imprimir(QStringLiteral("iAlbaran.txt"), 1);
    });
}

// ---- article tools ----

QString TFrDatosAlbaranVenta::articuloLinea(bool obligatorio)
{
    // Empty when there is no line in hand. The code is checked against TARTICULO with one query. A
    // missing or unknown article throws when obligatorio is set and returns an empty string
    // otherwise.
    const QString articulo = TablaDatosDetalle->isEmpty() && !TablaDatosDetalle->isEditing()
                                 ? QString()
                                 : TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    // One bound read: the article table need not be open for it.
    if (articulo.isEmpty()
        || dm.connection().selectValue(QStringLiteral("SELECT 1 FROM TARTICULO WHERE CODIGO = ?"), {articulo}).isNull()) {
        // With an empty code and obligatorio set, the message is raised with an empty code.
        if (obligatorio)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
        return QString();
    }
    return articulo;
}

void TFrDatosAlbaranVenta::NuevoArticuloLinea()
{
    // The base behaviour runs first. The replenishment price then replaces price and discount only
    // when PrecioReposicion::Aplica accepts the note's series.
    TFrDatosDetalle::NuevoArticuloLinea();
    const TLocalConfig *config = TLocalConfig::Global();
    const QString serie = Tabladatos->fieldValue(QStringLiteral("C_SERIE")).toString();
    // Without a local configuration, the fixed series given here is passed instead.
    if (!PrecioReposicion::Aplica(serie, config ? config->serieReposicion() : QStringLiteral("P")))
        return;
    // Throws if the article typed on the line does not exist.
    const QString articulo = articuloLinea(true);
    // The newest note of another day, earlier or later.
    const auto p = PrecioReposicion::Buscar(dm.connection(), PrecioReposicion::AlbaranVenta,
                                            Tabladatos->fieldValue(QStringLiteral("FECHAALBARAN")),
                                            Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")), articulo);
    // When no earlier note is found, the line keeps the price it already had.
    if (!p)
        return;
    DataSet &l = *TablaDatosDetalle;
    if (!l.isEditing())
        l.edit();
    l[QStringLiteral("PRECIO")].setValue(p->precio);
    l[QStringLiteral("DESCUENTO")].setValue(p->descuento);
}

void TFrDatosAlbaranVenta::AmpliarDescripcion()
{
    DataSet &l = *TablaDatosDetalle;
    if (l.isEmpty() && !l.isEditing())
        return;
    // Posting and then editing again gives the memo a fresh edit on the line. In query mode the
    // line stays in browse mode and the memo is opened read-only.
    if (l.isEditing())
        l.post();
    if (!Consultando)
        l.edit();
    TFRMemoDB::Select(l.findField(QStringLiteral("DESCRIPCIONLARGA")), &l, Consultando);
    // The example under AltaArticulo shows what checkBrowseMode does: a changed line is kept and
    // an untouched one is dropped.
    if (l.isEditing())
        l.checkBrowseMode();
}

void TFrDatosAlbaranVenta::Stock()
{
    // A missing article simply returns here, without the error that Ficha and UltimosPrecios
    // raise.
    const QString articulo = articuloLinea(false);
    if (articulo.isEmpty())
        return;
    if (!dm.TArticulo.active())
        dm.TArticulo.open();
    // The stock window works from dm.TArticulo, so it is moved to the line's article first.
    if (!dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo))
        return;
    // The stock window counts the lines of a new note left alone (DocumentoRetenido::Pendiente).
    TFRStocksArticulo w(this);
    w.ReadOnly = true;
    DialogService::instance().execDialog(w);
}

void TFrDatosAlbaranVenta::AltaArticulo()
{
    // Nothing is done in query mode or when the note has no customer.
    if (Consultando || Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")).isNull())
        return;
    // The note must exist for its lines.
    if (Tabladatos->isEditing())
        Tabladatos->post();
    // The header goes back into edit mode after the post.
    Tabladatos->edit();
    const QVariant articulo = GestionArticulos(this, true, -1, -1);
    // A null result means no article was chosen.
    if (articulo.isNull())
        return;
    // A line typed is kept; an empty one just appended goes.
    if (TablaDatosDetalle->isEditing())
        TablaDatosDetalle->checkBrowseMode();
    // The colour and size window gets the lines table. The lines are then re-read and the totals
    // reloaded, since the window may have added rows outside the grid.
    TFrArticuloColor f(this, articulo.toString(), TablaDatosDetalle, -1);
    DialogService::instance().execDialog(f);
    RefrescarDataset(*TablaDatosDetalle);
    RefrescarTotales();
}

void TFrDatosAlbaranVenta::UltimosPrecios()
{
    // Throws when the line has no valid article.
    const QString articulo = articuloLinea(true);
    QUltimosPrecios->close();
    PrecioReposicion::Parametros(*QUltimosPrecios, Tabladatos->fieldValue(QStringLiteral("FECHAALBARAN")),
                                 Tabladatos->fieldValue(CampoMaster), articulo);
    QUltimosPrecios->open();
    // Nothing is copied when the dialog returns false, in query mode, or when there are no earlier
    // prices. Otherwise the price and discount of the query's current row go to the line.
    if (!TFRConsulta::CreateFromDataset(QStringLiteral("Últimos Precios "), *QUltimosPrecios) || Consultando
        || QUltimosPrecios->isEmpty())
        return;
    DataSet &l = *TablaDatosDetalle;
    if (!l.isEditing())
        l.edit();
    l[QStringLiteral("PRECIO")].setValue(QUltimosPrecios->fieldValue(QStringLiteral("PRECIO")));
    l[QStringLiteral("DESCUENTO")].setValue(QUltimosPrecios->fieldValue(QStringLiteral("DESCUENTO")));
}

void TFrDatosAlbaranVenta::Ficha()
{
    const QString articulo = articuloLinea(true);
    if (!dm.TArticulo.active())
        dm.TArticulo.open();
    // The article sheet window is opened with dm.TArticulo on the line's article.
    dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo);
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    // Any edit left open on the article after the sheet closes is cancelled.
    if (dm.TArticulo.isEditing())
        dm.TArticulo.cancel();
}

void TFrDatosAlbaranVenta::Tarifas()
{
    // Tariffs need a line with a valid article, but a missing one just returns without an error.
    if (articuloLinea(false).isEmpty())
        return;
    TFRTarifas t(this, &dm);
    t.SeleccionTarifas = true;
    t.FieldC_Articulo = TablaDatosDetalle->fieldByName(QStringLiteral("C_ARTICULO"));
    const QVariant cliente = Tabladatos->fieldValue(QStringLiteral("C_CLIENTE"));
    if (!cliente.isNull()) {
        // The customer's tariff number is read from dm.TCliente and marked in the window.
        const QVariant tarifa = dm.TCliente.lookup(QStringLiteral("CODIGO"), cliente, QStringLiteral("NTARIFA"));
        if (!tarifa.isNull()) {
            // The customer's tariff is marked pale green here (the sales order marks it red).
            t.ColorTarifa = QColor(192, 220, 192);
            t.setTarifa(tarifa);
        }
    }
    t.AbrirTarifas();
    // A PrecioSeleccionado of -1 means no price was chosen. Outside query mode, a chosen price is
    // written to the line.
    if (DialogService::instance().execDialog(t) == QDialog::Accepted && t.PrecioSeleccionado != -1 && !Consultando) {
        if (!TablaDatosDetalle->isEditing())
            TablaDatosDetalle->edit();
        (*TablaDatosDetalle)[QStringLiteral("PRECIO")].setAsFloat(t.PrecioSeleccionado);
    }
}
