/*
 * Implements the record form shared by collection and payment remittances; a `LadoRemesa` value
 * picks the side, its captions, message keys and tables. The constructor builds a header panel, a
 * row of buttons, a read-only grid over the `QDocumentos` query and a footer with the total and
 * the count, and `CrearCabecera` then binds the header to the collection or payment table. Every
 * action runs through `conecta`, which calls the step guarded and then re-enables the actions.
 * Handlers call `TServicioRemesa` in the header row's transaction, then reopen the document query
 * (`FiltrarDocumentos`) and the totals. The receipts table's filter is captured on each refill and
 * put back before a search and when the window closes.
 */
#include "documents/treasury/TFRDatosCobroPago.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/ConceptoRecibo.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/TFRErroresRecibos.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/ini/AtomicFile.h"
#include "forms/framework/TamanoVentana.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

const LadoRemesa &LadoRemesa::Cobro()
{
    // Built once on first call; the positional values must follow the order of `LadoRemesa`'s
    // members. The null state caption means the collection form gets no "Estado" row.
    static const LadoRemesa lado{true,
                                 "TFRDatosCobro",
                                 "Datos del Cobro",
                                 "Fecha de Cobro",
                                 nullptr,
                                 "Nº. Documentos en el cobro:",
                                 "TFRDatosDocumentoCobro",
                                 "PRETRASACONTADORCobro",
                                 "MSG_REM_CANCELAR_COBRO",
                                 "MSG_REM_TODOS_PAGADOS_COBRO",
                                 "MSG_REM_QUITAR_COBRO"};
    return lado;
}

const LadoRemesa &LadoRemesa::Pago()
{
    // The payment side carries a state caption, so `CrearCabecera` adds the "Estado del pago" row
    // for it.
    static const LadoRemesa lado{false,
                                 "TFRDatosPago",
                                 "Datos del Pago",
                                 "Fecha de Pago",
                                 "Estado del pago",
                                 "Nº. Documentos en el pago:",
                                 "TFRDatosDocumentoPago",
                                 "PRETRASACONTADORPago",
                                 "MSG_REM_CANCELAR_PAGO",
                                 "MSG_REM_TODOS_PAGADOS_PAGO",
                                 "MSG_REM_QUITAR_PAGO"};
    return lado;
}

TFRDatosCobroPago::TFRDatosCobroPago(const LadoRemesa &lado, QWidget *owner)
    : TFRCustomDatos(owner), m_dm(DmRegistro()), m_lado(lado)
{
    // Marks, dates, concepts, links and the customers' sequence types are written into the list's
    // transaction, which OK keeps and Cancel undoes: it is held, so none of those receipt and
    // customer rows stays locked for another workstation while the person looks at the window.
    RetenerTransaccion = true;
    // Panel3's layout must be a `QVBoxLayout`: the header, the buttons, the grid and the footer
    // are stacked in it in this order.
    auto *v = qobject_cast<QVBoxLayout *>(Panel3->layout());
    m_cabecera = new QWidget(Panel3);
    m_cabecera->setObjectName(QStringLiteral("PCabecera"));
    v->addWidget(m_cabecera);
    // `PBotones` has to exist before the first `accion` call that makes a button, since every
    // button is added to it.
    PBotones = new QHBoxLayout;
    v->addLayout(PBotones);
    // The query's transaction is not set here; `FiltrarDocumentos` sets it on each refill to the
    // header row's transaction.
    QDocumentos = new Query(m_dm.connection(), this);
    QDocumentos->setObjectName(QStringLiteral("QDocumentos"));
    DBGRecibos = new DBGrid(Panel3);
    DBGRecibos->setObjectName(QStringLiteral("DBGRecibos"));
    DBGRecibos->setDataSet(QDocumentos);
    // Documents are changed through the document form (`AcModificarExecute`) or the service, never
    // in the grid cells.
    DBGRecibos->setReadOnly(true);
    DBGRecibos->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A paid document shows its "P" cell white on green, a returned one its "D" cell white on red.
    // Only those two columns are read as numbers: a grid is painted, never refused.
    DBGRecibos->dataModel()->cellColors = [](DataSet &, Field &f) {
        DataSetModel::CellColors c;
        const bool pagado = f.fieldName().compare(QLatin1String("PAGADO"), Qt::CaseInsensitive) == 0;
        const bool devuelto = f.fieldName().compare(QLatin1String("DEVUELTO"), Qt::CaseInsensitive) == 0;
        // Only a cell whose value is exactly 1 is coloured: PAGADO = 1 turns green and DEVUELTO =
        // 2 is left plain, while other columns return the default colours straight away.
        if ((!pagado && !devuelto) || f.value().toInt() != 1)
            return c;
        c = pagado ? DataSetModel::CellColors{QColor(0, 128, 0), QColor(Qt::white)}
                   : DataSetModel::CellColors{QColor(Qt::red), QColor(Qt::white)};
        return c;
    };
    // Stretch factor 1 lets the grid take all the height the header, the buttons and the footer
    // leave.
    v->addWidget(DBGRecibos, 1);
    auto *pie = new QHBoxLayout;
    LTotal = new QLabel(Panel3);
    LTotal->setObjectName(QStringLiteral("LTotal"));
    LDocumentos = new QLabel(Panel3);
    LDocumentos->setObjectName(QStringLiteral("LDocumentos"));
    pie->addWidget(new QLabel(QStringLiteral("Importe Total"), Panel3));
    pie->addWidget(LTotal);
    pie->addStretch();
    LTituloDocumentos = new QLabel(QString::fromUtf8(m_lado.tituloDocumentos), Panel3);
    LTituloDocumentos->setObjectName(QStringLiteral("LTituloDocumentos"));
    pie->addWidget(LTituloDocumentos);
    pie->addWidget(LDocumentos);
    v->addLayout(pie);

    // The order of these calls is the order of the buttons in the row.
    AcTodosPagados = accion("AcTodosPagados", QStringLiteral("Todos &Pagados"),
                            QStringLiteral("Marca todos los recibos\r\ndel cobro como pagados"));
    AcVerificar = accion("AcVerificar", QStringLiteral("&Verificar"), QStringLiteral("Comprueba que los datos de\r\nlos recibos son correctos"));
    AcNorma19 = accion("AcNorma19", QStringLiteral("Norma &19"), QStringLiteral("Emite el cobro según\r\nla norma 19"));
    AcNorma58 = accion("AcNorma58", QStringLiteral("Norma &58"), QStringLiteral("Emite el cobro según\r\nla norma 58"));
    AcAniadir = accion("AcAniadir", QStringLiteral("&Añadir"), QStringLiteral("Agrega recibos al cobro"));
    AcQuitar = accion("AcQuitar", QStringLiteral("&Quitar"), QStringLiteral("Elimina un recibo del cobro"));
    AcModificar = accion("AcModificar", QStringLiteral("&Editar"), QStringLiteral("Permite modificar el recibo seleccionado"));
    // The last argument false makes these menu-only actions: they get no button and appear on the
    // grid's context menu.
    AcMarcarPagado = accion("AcMarcarPagado", QStringLiteral("Marcar como Pagado"), QString(), false);
    AcMarcarDevuelto = accion("AcMarcarDevuelto", QStringLiteral("Marcar como Devuelto"), QString(), false);
    AcImprimirCobro = accion("AcImprimirCobro", QStringLiteral("&Imprimir Cobro"), QString(), false);
    AcEmitirRecibos = accion("AcEmitirRecibos", QStringLiteral("&Emitir Recibos"), QString(), false);
    // `Imprimir` does nothing, so the two print actions are hidden, and so are their menu entries.
    AcImprimirCobro->setVisible(false);
    AcEmitirRecibos->setVisible(false);
    DBGRecibos->addAction(AcMarcarPagado);
    DBGRecibos->addAction(AcMarcarDevuelto);

    conecta(AcTodosPagados, [this] { AcTodosPagadosExecute(); });
    conecta(AcVerificar, [this] { ValidarDocumentos(AcVerificar, 0); });
    conecta(AcNorma19, [this] { AcNormaExecute(); });
    conecta(AcNorma58, [this] { AcNormaExecute(); });
    conecta(AcAniadir, [this] { AcAniadirExecute(); });
    conecta(AcQuitar, [this] { AcQuitarExecute(); });
    conecta(AcModificar, [this] { AcModificarExecute(); });
    conecta(AcMarcarPagado, [this] { AcMarcarExecute(QStringLiteral("PAGADO")); });
    conecta(AcMarcarDevuelto, [this] { AcMarcarExecute(QStringLiteral("DEVUELTO")); });
    // Moving to another document changes the mark captions ("Marcar como NO Pagado" and the like).
    connect(QDocumentos, &DataSet::currentChanged, this, [this] { ActualizarAcciones(); });
    // The remittance's documents: ten in sight, the window as large as the screen allows.
    TamanoVentana::Documento(*this, *DBGRecibos);
    // This runs after the widgets exist because it fills `m_cabecera` and sets `TablaDatos`, which
    // every action handler later reads.
    CrearCabecera(owner);
}

TFRDatosCobroPago::~TFRDatosCobroPago() = default;

void TFRDatosCobroPago::CrearCabecera(QWidget *owner)
{
    setObjectName(QLatin1String(m_lado.nombre));
    setWindowTitle(QString::fromUtf8(m_lado.titulo));
    // The header binds to `TCobro` for collections and `TPago` for payments; the documents come
    // from `TRecibo` or `TDocPago` to match.
    TablaDatos = TablaRegistro(owner, m_lado.cobros ? static_cast<DataSet &>(m_dm.TCobro) : m_dm.TPago);
    TablaRecibos = m_lado.cobros ? static_cast<DataSet *>(&m_dm.TRecibo) : &m_dm.TDocPago;
    // This is the name of the document column that links back to the remittance;
    // `ValidarDocumentos` reads it from the current row.
    C_COBROPAGO = m_lado.cobros ? QStringLiteral("C_COBRO") : QStringLiteral("C_PAGO");
    FormRecibos = QLatin1String(m_lado.formDocumento);
    // The lookups below read from these tables, so any that is closed is opened first.
    for (DataSet *t : {static_cast<DataSet *>(&m_dm.TBanco), static_cast<DataSet *>(&m_dm.TDivisa), static_cast<DataSet *>(&m_dm.TSerie)})
        if (!t->active())
            t->open();
    // The banks' list is short and may have grown at another workstation since it was read.
    m_dm.TBanco.refresh();
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    TConstructorCampos c(m_cabecera, TablaDatos);
    c.fecha(QStringLiteral("DBEFechaEmision"), QString::fromUtf8(m_lado.rotuloFecha), QStringLiteral("FECHAEMISION"));
    c.lookup(QStringLiteral("DBLSerie"), QStringLiteral("Serie"), QStringLiteral("C_SERIE"), &m_dm.TSerie, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.lookup(QStringLiteral("DBLBanco"), QStringLiteral("Banco"), QStringLiteral("C_BANCO"), &m_dm.TBanco, QStringLiteral("CODIGO"),
             QStringLiteral("NOMBRE"));
    c.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &m_dm.TDivisa, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.edit(QStringLiteral("DBEAnotaciones"), QStringLiteral("Anotaciones"), QStringLiteral("ANOTACIONES"));
    // The state's caption takes its own row above its boxes (unplaced, it was drawn over the first row).
    if (m_lado.rotuloEstado)
        c.layout()->addRow(c.etiqueta(QStringLiteral("LEstado"), QString::fromUtf8(m_lado.rotuloEstado)));
    // Both sides bind "Pagado" to the COBRADO column; `AcTodosPagadosExecute` sets the same
    // column.
    c.check(QStringLiteral("DBCBPagado"), QStringLiteral("Pagado"), QStringLiteral("COBRADO"));
    c.check(QStringLiteral("DBCBContabilizado"), QStringLiteral("Contabilizado"), QStringLiteral("CONTABILIZADO"));
    c.check(QStringLiteral("DBCBEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO"));
}

void TFRDatosCobroPago::CancelaCodigo(const QVariant &codigo)
{
    // The side's counter key (`PRETRASACONTADORCobro` or `PRETRASACONTADORPago`) tells
    // `DevolverCodigo` which counter the cancelled code belongs to.
    DevolverCodigo(*TablaDatos, QLatin1String(m_lado.retrasarContador), codigo);
}

QString TFRDatosCobroPago::TextoCancelar() const
{
    return TraduceMensaje(QLatin1String(m_lado.msgCancelar));
}

QString TFRDatosCobroPago::TextoTodosPagados() const
{
    return TraduceMensaje(QLatin1String(m_lado.msgTodosPagados));
}

QString TFRDatosCobroPago::TextoQuitar() const
{
    return TraduceMensaje(QLatin1String(m_lado.msgQuitar));
}

void TFRDatosCobroPago::conecta(QAction *a, std::function<void()> paso)
{
    // The step is copied into the connection. The action states are refreshed after every guarded
    // run, since a step may have added, removed or re-marked documents.
    connect(a, &QAction::triggered, this, [this, paso] {
        runGuarded(paso);
        ActualizarAcciones();
    });
}

void TFRDatosCobroPago::GrabarPendiente()
{
    // In browse state nothing is posted, so callers may call it unconditionally before handing
    // work to the service.
    if (TablaDatos->isEditing())
        TablaDatos->post();
}

QAction *TFRDatosCobroPago::accion(const char *nombre, const QString &texto, const QString &ayuda, bool boton)
{
    auto *a = new QAction(texto, this);
    a->setObjectName(QLatin1String(nombre));
    if (!ayuda.isEmpty())
        a->setToolTip(ayuda);
    if (boton) {
        auto *b = new QToolButton(Panel3);
        // The button's name swaps the leading two characters for "BB": "AcTodosPagados" gives
        // "BBTodosPagados".
        b->setObjectName(QStringLiteral("BB") + QLatin1String(nombre).mid(2));
        b->setDefaultAction(a);
        PBotones->addWidget(b);
        // A button follows its action's visibility: an action the form hides leaves no greyed button.
        connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
    }
    return a;
}

TServicioRemesa TFRDatosCobroPago::servicio() const
{
    // A new service value is made on each call and bound to the header row's transaction, so its
    // writes fall inside what OK keeps and Cancel undoes.
    return TServicioRemesa(m_dm.connection(), TransaccionDe(*TablaDatos));
}

int TFRDatosCobroPago::Codigo() const
{
    // A null code converts to 0.
    return TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
}

bool TFRDatosCobroPago::HayRecibos() const
{
    return QDocumentos->active() && !QDocumentos->isEmpty();
}

bool TFRDatosCobroPago::HabilitaModificar() const
{
    // `Consultando` is the view-only mode: the documents stay visible but may not be changed.
    return !Consultando && HayRecibos();
}

void TFRDatosCobroPago::ActualizarAcciones()
{
    // Actions that change documents need both an editable form and at least one row.
    const bool mod = HabilitaModificar();
    for (QAction *a : {AcTodosPagados, AcNorma19, AcNorma58, AcQuitar, AcModificar, AcMarcarPagado, AcMarcarDevuelto})
        a->setEnabled(mod);
    // Verifying only reads, so it is allowed while consulting; adding is allowed on an empty
    // remittance.
    AcVerificar->setEnabled(HayRecibos());
    AcAniadir->setEnabled(!Consultando);
    // Any non-zero mark counts as set and switches the caption to its "NO" form, which is what the
    // toggle in `AcMarcarExecute` undoes.
    const bool pagado = HayRecibos() && QDocumentos->fieldValue(QStringLiteral("PAGADO")).toInt() != 0;
    const bool devuelto = HayRecibos() && QDocumentos->fieldValue(QStringLiteral("DEVUELTO")).toInt() != 0;
    AcMarcarPagado->setText(pagado ? QStringLiteral("Marcar como NO Pagado") : QStringLiteral("Marcar como Pagado"));
    AcMarcarDevuelto->setText(devuelto ? QStringLiteral("Marcar como NO Devuelto") : QStringLiteral("Marcar como Devuelto"));
}

void TFRDatosCobroPago::RefrescarTotales()
{
    // Totals come from the service rather than from the grid, so they cover every document of the
    // remittance in the current transaction.
    const TServicioRemesa::Totales t = servicio().LeerTotales(Cobros(), Codigo());
    LTotal->setText(DisplayFormat::formatAmount(t.total));
    LDocumentos->setText(QString::number(t.documentos));
}

QVariant TFRDatosCobroPago::DocumentoActual() const
{
    return HayRecibos() ? QDocumentos->fieldValue(QStringLiteral("CODIGO")) : QVariant();
}

void TFRDatosCobroPago::FormCreate()
{
    // `RecibosModificados` starts false, so closing without changes asks nothing.
    TFRCustomDatos::FormCreate();
    repetible = false;
    OnCancelaCodigo = [this](const QVariant &codigo) { CancelaCodigo(codigo); };
    RecibosModificados = false;
    try {
        // If the first fill fails, the receipts table's filter is put back before the error goes
        // on, so a form that never opened leaves it as it was.
        FiltrarDocumentos();
    } catch (...) {
        RestaurarFiltro();
        throw;
    }
    RefrescarTotales();
    ActualizarAcciones();
}

namespace {

// The grid's columns in order: field, caption, display format. The invoice is shown by its series
// and number and the party by its name, as the user knows them.
struct ColumnaRemesa {
    const char *campo;
    const char *titulo;
    const char *formato;
};
// Grid columns for collections in display order; each field name must match a column alias of
// `kDocumentosCobro`.
const ColumnaRemesa kColumnasCobro[] = {
    {"CODIGO", "Código", nullptr},          {"NUMEROFACTURA", "Factura", nullptr},
    {"SERIEFACTURA", "S.Factura", nullptr},   {"CLIENTE", "Cliente", nullptr},
    {"FECHAEXPEDICION", "Expedido", "dd/mm/yyyy"}, {"FECHAVENCIMIENTO", "Vencimiento", "dd/mm/yyyy"},
    {"CONCEPTO", "Concepto", nullptr},       {"IMPORTE", "Importe", "#,##0.00"},
    {"PAGADO", "P", nullptr},                {"DEVUELTO", "D", nullptr},
    {"IBAN", "IBAN", nullptr},               {"BIC", "BIC", nullptr},
    {"FECHAFIRMAMANDATO", "F. Mandato", "dd/mm/yyyy"}, {"C_DIVISA", "Divisa", nullptr},
    {"FECHAVENCIMIENTOORIGINAL", "Vto. Original", "dd/mm/yyyy"}};
// Payment columns; there are no IBAN, BIC or mandate columns because `kDocumentosPago` selects
// none.
const ColumnaRemesa kColumnasPago[] = {
    {"CODIGO", "Código", nullptr},          {"NUMEROFACTURAPAGO", "Factura", nullptr},
    {"SERIEFACTURA", "S.Factura", nullptr},   {"PROVEEDOR", "Proveedor", nullptr},
    {"FECHAEXPEDICION", "Expedido", "dd/mm/yyyy"}, {"FECHAVENCIMIENTO", "Vencimiento", "dd/mm/yyyy"},
    {"CONCEPTO", "Concepto", nullptr},       {"IMPORTE", "Importe", "#,##0.00"},
    {"C_DIVISA", "Divisa", nullptr},         {"PAGADO", "P", nullptr},
    {"DEVUELTO", "D", nullptr}};

// The left joins keep a receipt with no invoice or no customer, with those columns null. `:CODIGO`
// is the remittance code, and the rows come in receipt-code order.
const char *kDocumentosCobro =
    "SELECT R.CODIGO, F.NUMEROFACTURA, F.C_SERIE SERIEFACTURA, C.RAZONSOCIAL CLIENTE, R.FECHAEXPEDICION, "
    "R.FECHAVENCIMIENTO, R.CONCEPTO, R.IMPORTE, R.PAGADO, R.DEVUELTO, R.IBAN, R.BIC, C.FECHAFIRMAMANDATO, R.C_DIVISA, "
    "R.FECHAVENCIMIENTOORIGINAL, R.C_COBRO FROM TRECIBO R LEFT JOIN TFACTURA F ON F.CODIGO = R.C_FACTURA "
    "LEFT JOIN TCLIENTE C ON C.CODIGO = R.C_CLIENTE WHERE R.C_COBRO = :CODIGO ORDER BY R.CODIGO";
const char *kDocumentosPago =
    "SELECT D.CODIGO, F.NUMEROFACTURAPAGO, F.C_SERIE SERIEFACTURA, P.RAZONSOCIAL PROVEEDOR, D.FECHAEXPEDICION, "
    "D.FECHAVENCIMIENTO, D.CONCEPTO, D.IMPORTE, D.C_DIVISA, D.PAGADO, D.DEVUELTO, D.C_PAGO FROM TDOCPAGO D "
    "LEFT JOIN TFACTURAPAGO F ON F.CODIGO = D.C_FACTURAPAGO LEFT JOIN TPROVEEDOR P ON P.CODIGO = D.C_PROVEEDOR "
    "WHERE D.C_PAGO = :CODIGO ORDER BY D.CODIGO";

} // namespace

void TFRDatosCobroPago::FiltrarDocumentos()
{
    FiltroTCobro = TablaRecibos->filter();
    FiltradoTCobro = TablaRecibos->filtered();
    QDocumentos->setTransaction(TransaccionDe(*TablaDatos));
    // Whether this is the first fill is decided before anything is opened, so captions and formats
    // are set only once, on the first open.
    const bool primera = !QDocumentos->active() && QDocumentos->fieldCount() == 0;
    QDocumentos->setSqlText(QString::fromLatin1(Cobros() ? kDocumentosCobro : kDocumentosPago));
    QDocumentos->setParam(QStringLiteral("CODIGO"), Codigo());
    // The current document is taken before `close`, so the cursor can be put back after the
    // refill; an empty grid gives a null value and no locate.
    const QVariant actual = DocumentoActual();
    if (QDocumentos->active())
        QDocumentos->close();
    QDocumentos->open();
    if (primera)
        TitularColumnas();
    // If the document has left the remittance, locate finds nothing and the query stays on its
    // first row.
    if (!actual.isNull())
        QDocumentos->locate(QStringLiteral("CODIGO"), actual);
}

void TFRDatosCobroPago::TitularColumnas()
{
    QStringList campos;
    auto poner = [&](const auto &columnas) {
        for (const ColumnaRemesa &c : columnas) {
            const QString n = QString::fromLatin1(c.campo);
            // Every configured name goes into the column list, whether or not the query has that
            // field; only the captions and formats skip a missing field.
            campos << n;
            Field *f = QDocumentos->findField(n);
            if (!f)
                continue;
            // Captions shared with buttons may carry an accelerator mark in the dictionary.
            f->setDisplayLabel(TIdioma::instancia().BuscarDiccionario(QString::fromUtf8(c.titulo)).remove(QLatin1Char('&')));
            if (c.formato)
                f->setDisplayFormat(QString::fromLatin1(c.formato));
            // The concept column is shown through `ConceptoRecibo` rather than as the raw stored
            // text.
            if (n == QLatin1String("CONCEPTO"))
                ConceptoRecibo::Mostrar(*f);
            if (n == QLatin1String("PAGADO") || n == QLatin1String("DEVUELTO"))
                f->onGetText = [](Field &x, QString &t, bool) {
                    t = TIdioma::instancia().BuscarDiccionario(x.value().toInt() != 0 ? QStringLiteral("Sí") : QStringLiteral("No"));
                };
        }
    };
    if (Cobros())
        poner(kColumnasCobro);
    else
        poner(kColumnasPago);
    DBGRecibos->dataModel()->setColumns(campos);
}

void TFRDatosCobroPago::RestaurarFiltro()
{
    // Before `CrearCabecera` there is no receipts table and so nothing to restore.
    if (!TablaRecibos)
        return;
    // Only a filter setting that differs from the captured one is written back.
    if (TablaRecibos->filter() != FiltroTCobro)
        TablaRecibos->setFilter(FiltroTCobro);
    if (TablaRecibos->filtered() != FiltradoTCobro)
        TablaRecibos->setFiltered(FiltradoTCobro);
}

void TFRDatosCobroPago::Imprimir(const QString &)
{
    // The concrete forms hide the print actions.
}

bool TFRDatosCobroPago::FormCloseQuery(int resultado)
{
    // The question comes only when documents were edited and the window is not closing with OK;
    // the default button is No, and No keeps the window open.
    if (RecibosModificados && resultado != QDialog::Accepted) {
        const int r = DialogService::instance().messageBox(
            QStringLiteral("ATENCIÓN"), TextoCancelar(), MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2);
        if (r != MsgBox::IdYes)
            return false;
    }
    if (!TFRCustomDatos::FormCloseQuery(resultado))
        return false;
    // The filter is put back only once the base has also agreed to close.
    RestaurarFiltro();
    return true;
}

void TFRDatosCobroPago::AcModificarExecute()
{
    const QVariant doc = DocumentoActual();
    if (doc.isNull())
        return;
    if (!TablaRecibos->active())
        TablaRecibos->open();
    // A document made at another workstation since the table was read is read again.
    if (!TablaRecibos->locate(QStringLiteral("CODIGO"), doc)) {
        TablaRecibos->refresh();
        if (!TablaRecibos->locate(QStringLiteral("CODIGO"), doc))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_NO_RECIBO")));
    }
    // The document form opens on the located row in edit state; whatever it leaves unposted is
    // cancelled below.
    TablaRecibos->edit();
    auto w = TRegistroVentanas::CrearVentana(FormRecibos, this);
    const int r = DialogService::instance().execDialog(*w);
    // The form is destroyed before the row's leftover edit is cancelled.
    w.reset();
    if (TablaRecibos->isEditing())
        TablaRecibos->cancel();
    // Only an accepted form counts as a change for the close question; either way, the grid and
    // totals are reread.
    if (r == QDialog::Accepted)
        RecibosModificados = true;
    FiltrarDocumentos();
    RefrescarTotales();
}

void TFRDatosCobroPago::AcAniadirExecute()
{
    // The search is no way round a form that only shows the remittance.
    if (Consultando)
        throw SilentAbort();
    // The search works on the receipts table, so its filter is put back to what it was before the
    // search opens.
    RestaurarFiltro();
    const int doc = Cobros() ? GestionRecibos(this, true) : GestionDocumentosPago(this, true);
    // A search that returns 0, as when nothing is picked, raises the "no receipt" message and adds
    // nothing.
    if (doc == 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_NO_RECIBO")));
    servicio().Anadir(Cobros(), doc, Codigo());
    FiltrarDocumentos();
    RefrescarTotales();
}

void TFRDatosCobroPago::AcQuitarExecute()
{
    const QVariant doc = DocumentoActual();
    if (doc.isNull())
        return;
    const int r = DialogService::instance().messageBox(QStringLiteral("ATENCIÓN"), TextoQuitar(),
                                                       MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2);
    if (r != MsgBox::IdYes)
        return;
    // The service takes the document out of the remittance; the grid and total are then reread.
    servicio().Quitar(Cobros(), doc.toInt());
    FiltrarDocumentos();
    RefrescarTotales();
}

void TFRDatosCobroPago::AcTodosPagadosExecute()
{
    const int r = DialogService::instance().messageBox(QStringLiteral("ATENCIÓN"), TextoTodosPagados(),
                                                       MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2);
    if (r != MsgBox::IdYes)
        return;
    // After the service marks every document, the header's COBRADO is set as well. A header
    // already in edit is left in edit for OK; a browsing one is edited and posted here.
    servicio().TodosPagados(Cobros(), Codigo());
    const bool navegando = TablaDatos->state() == DataSetState::Browse;
    if (navegando)
        TablaDatos->edit();
    TablaDatos->fieldByName(QStringLiteral("COBRADO"))->setValue(1);
    if (navegando)
        TablaDatos->post();
    FiltrarDocumentos();
}

void TFRDatosCobroPago::AcMarcarExecute(const QString &campo)
{
    const QVariant doc = DocumentoActual();
    if (doc.isNull())
        return;
    // The new value is the opposite of the current one: a PAGADO of 1 sends false and 0 sends
    // true.
    servicio().Marcar(Cobros(), doc.toInt(), campo, QDocumentos->fieldValue(campo).toInt() == 0);
    FiltrarDocumentos();
}

void TFRDatosCobroPago::AcNormaExecute()
{
    // Norms 19 and 58 are no longer issued; both actions raise this message.
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_NORMA_SEPA")));
}

void TFRDatosCobroPago::ValidarDocumentos(QAction *accion, int norma)
{
    const QVariant doc = DocumentoActual();
    // With a current row, the remittance code comes from that row's link column; with an empty
    // grid it is the header's code. Norm 0 is the plain check.
    const int cobro = doc.isNull() ? Codigo() : QDocumentos->fieldValue(C_COBROPAGO).toInt();
    const QList<HallazgoRecibo> h = servicio().Validar(cobro, norma);
    if (h.isEmpty())
        return;
    TFRErroresRecibos d(this);
    // "Continuar" is offered only when the check comes before another step, not for the plain
    // "Verificar".
    d.BContinuar->setVisible(accion != AcVerificar);
    const int r = DialogService::instance().execDialog(d);
    // Showing the findings never returns: `VerIncidencias` always ends by raising `SilentAbort`. A
    // result other than the two named ones lets the caller go on.
    if (r == TFRErroresRecibos::VerIncidencias)
        VerIncidencias(TServicioRemesa::TextoIncidencias(h));
    if (r == TFRErroresRecibos::Cancelar)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_PROCESO_DETENIDO")));
}

void TFRDatosCobroPago::VerIncidencias(const QString &texto)
{
    // The findings file goes to the user's data folder, or to the system temp folder when no
    // global constants exist; the folder is created if missing.
    const QString carpeta = TConstantes::Global() ? TConstantes::Global()->DirDatosUsuario() : QDir::tempPath();
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("DocMal.txt"));
    QString error;
    // The file is written through `AtomicFile`, and a failed write raises the path and the
    // system's reason.
    if (!AtomicFile::write(ruta, texto.toUtf8(), &error))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SEPA_GUARDAR"), {ruta, error}));
    TUtilFicheros::ShellOpen(ruta);
    // After opening the file, the action is always stopped, so nothing runs on top of receipts
    // with findings.
    throw SilentAbort();
}
