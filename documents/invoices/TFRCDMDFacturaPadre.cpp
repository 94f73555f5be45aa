#include "documents/invoices/TFRCDMDFacturaPadre.h"

#include "core/PresentacionCampos.h"
#include "core/TIdioma.h"
#include "platform/db/Field.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayFormat.h"
#include "documents/invoices/TServicioFactura.h"
#include "data/ConceptoRecibo.h"
#include "documents/notes/NombrePorCodigo.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFRCDMDFacturaPadre::TFRCDMDFacturaPadre(QWidget *owner)
    : TFRCDMasterDetail(owner), dm(DmRegistro())
{
    setObjectName(QStringLiteral("TFRCDMDFacturaPadre"));
    setWindowTitle(QStringLiteral("Factura"));
    // An open invoice form never numbers at post: the number is fixed on accepting.
    dm.NumeracionAlAceptar = true;
    AcVerAlbaranes = accion("AcVerAlbaranes", "Ve&r Albaranes");
    AcVerDetalles = accion("AcVerDetalles", "&Ver Detalles");
    AcReleer = accion("AcReleer", "&Releer Datos");
}

TFRCDMDFacturaPadre::~TFRCDMDFacturaPadre()
{
    dm.NumeracionAlAceptar = false;
    if (TablaDatos && !CampoNumero.isEmpty())
        if (Field *f = TablaDatos->findField(CampoNumero))
            f->onGetText = m_textoNumeroPrevio;
    if (QDtFactura) {
        QDtFactura->afterPost = nullptr;
        QDtFactura->beforePost = m_beforePostLineas;
        QDtFactura->afterDelete = nullptr;
        QDtFactura->onPostError = nullptr;
    }
    if (TablaDatos && m_errorGrabarCabecera)
        TablaDatos->onPostError = m_errorGrabarCabecera;
}

QAction *TFRCDMDFacturaPadre::accion(const char *nombre, const char *texto, QKeySequence tecla)
{
    auto *a = new QAction(QString::fromUtf8(texto), this);
    a->setObjectName(QString::fromLatin1(nombre));
    if (!tecla.isEmpty())
        a->setShortcut(tecla);
    addAction(a);
    return a;
}

QPushButton *TFRCDMDFacturaPadre::boton(QWidget *donde, const char *nombre, QAction *a)
{
    auto *b = new QPushButton(a->text().remove(QLatin1Char('&')), donde);
    b->setObjectName(QString::fromLatin1(nombre));
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    if (donde->layout())
        donde->layout()->addWidget(b);
    return b;
}

int TFRCDMDFacturaPadre::CodigoFactura() const
{
    return TablaDatos ? TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt() : 0;
}

void TFRCDMDFacturaPadre::EditarCabecera()
{
    if (!Consultando && !TablaDatos->isEditing())
        TablaDatos->edit();
}

// ---- creation ----

void TFRCDMDFacturaPadre::CrearControles()
{
    PCabecera = new QWidget(PAsociado);
    PCabecera->setObjectName(QStringLiteral("PCabecera"));
    PAsociado->layout()->addWidget(PCabecera);
    auto *h = new QHBoxLayout(PCabecera);
    h->setContentsMargins(0, 0, 0, 0);
    auto *izq = new QWidget(PCabecera);
    izq->setObjectName(QStringLiteral("PDatosFactura"));
    auto *der = new QWidget(PCabecera);
    der->setObjectName(QStringLiteral("PParte"));
    // Remarks, and what the concrete form adds (the corrective data), on pages beside the header.
    PCAdicional = new QTabWidget(PCabecera);
    PCAdicional->setObjectName(QStringLiteral("PCAdicional"));
    TSObservaciones = new QWidget(PCAdicional);
    TSObservaciones->setObjectName(QStringLiteral("TSObservaciones"));
    PCAdicional->addTab(TSObservaciones, QStringLiteral("Observaciones"));
    h->addWidget(izq, 1);
    h->addWidget(der, 1);
    h->addWidget(PCAdicional, 2);
    TConstructorCampos c(izq, TablaDatos);
    c.fecha(QStringLiteral("DBEFecha"), QStringLiteral("Fecha"), QStringLiteral("FECHAFACTURA"));
    c.lookup(QStringLiteral("DBLCBSerie"), QStringLiteral("Serie"), QStringLiteral("C_SERIE"), &dm.TSerie,
             QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    c.edit(QStringLiteral("DBENumero"), QStringLiteral("Número"), CampoNumero);
    c.edit(QStringLiteral("DBEDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"));
    c.check(QStringLiteral("DBCImpagada"), QStringLiteral("Impagada"), QStringLiteral("IMPAGADA"));
    c.check(QStringLiteral("DBCContabilizada"), QStringLiteral("Contabilizada"), QStringLiteral("CONTABILIZADA"));
    c.check(QStringLiteral("DBCEmitido"), QStringLiteral("Factura Emitida"), QStringLiteral("EMITIDO"));
    TConstructorCampos o(TSObservaciones, TablaDatos);
    o.edit(QStringLiteral("DBEObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"));
    TConstructorCampos p(der, TablaDatos);
    DBEParte = p.edit(QStringLiteral("DBEParte"), CampoAsociacion == QLatin1String("C_CLIENTE") ? QStringLiteral("Cliente")
                                                                                                 : QStringLiteral("Proveedor"),
                      CampoAsociacion);
    // The party's name beside its code, read by key when the code changes.
    auto *nombre = new DBNombreCodigo(der);
    nombre->setObjectName(QStringLiteral("LNombreParte"));
    const QString tablaPartes = CampoAsociacion == QLatin1String("C_CLIENTE") ? QStringLiteral("TCLIENTE") : QStringLiteral("TPROVEEDOR");
    nombre->bind(TablaDatos, CampoAsociacion, [this, tablaPartes](const QVariant &codigo) {
        return dm.connection()
            .selectValue(QStringLiteral("SELECT RAZONSOCIAL FROM %1 WHERE CODIGO = ?").arg(tablaPartes), {codigo})
            .toString()
            .trimmed();
    });
    LNombreParte = nombre;
    p.layout()->addRow(LNombreParte);
    BTBuscarParte = p.boton(QStringLiteral("BTBuscarParte"), QStringLiteral("..."));
    connect(BTBuscarParte, &QPushButton::clicked, this, [this] { runGuarded([this] { BuscarParte(); }); });
    // Date, series and number, then the party (before the remarks beside them).
    OrdenEntrada({findChild<QWidget *>(QStringLiteral("DBEFecha")), findChild<QWidget *>(QStringLiteral("DBLCBSerie")),
                  findChild<QWidget *>(QStringLiteral("DBENumero")), DBEParte, LNombreParte});
    // Ctrl+Enter in the party's code or name presses "..." (eventFilter).
    DBEParte->installEventFilter(this);
    LNombreParte->installEventFilter(this);
    // The invoice is known by its series and number: the record forms' code box has no place here.
    DBECodigo->setVisible(false);
    DBECodigo->setFocusPolicy(Qt::NoFocus);

    // Totals beside the breakdown, in two columns, with no frame margins nested in frame margins:
    // on a 1366x768 screen the total, the exemptions and the breakdown stay in sight under ten
    // lines.
    for (QWidget *w : {PAsociado, PDetail, Psumario})
        w->layout()->setContentsMargins(0, 0, 0, 0);
    PTotales = new QWidget(Psumario);
    PTotales->setObjectName(QStringLiteral("PTotales"));
    Psumario->layout()->addWidget(PTotales);
    auto *columnas = new QHBoxLayout(PTotales);
    columnas->setContentsMargins(0, 0, 0, 0);
    auto *izquierda = new QWidget(PTotales);
    auto *derecha = new QWidget(PTotales);
    columnas->addWidget(izquierda);
    columnas->addWidget(derecha);
    // Created in the order Tab walks them.
    TConstructorCampos t(izquierda, TablaDatos);
    TConstructorCampos t2(derecha, TablaDatos);
    LTotales = t.layout();
    LTotales2 = t2.layout();
    for (QFormLayout *f : {LTotales, LTotales2})
        f->setContentsMargins(0, 0, 0, 0);
    t.edit(QStringLiteral("DBETotal"), QStringLiteral("Total"), QStringLiteral("TOTALFACTURA"))->setReadOnly(true);
    {
        // The payment method's code, typed, with its name beside it.
        auto *fila = new QWidget(izquierda);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *e = new DBEdit(fila);
        e->setObjectName(QStringLiteral("DBEFormaPago"));
        e->bind(TablaDatos, QStringLiteral("C_FORMAPAGO"));
        e->setMaximumWidth(60);
        h->addWidget(e);
        h->addWidget(NombrePorCodigo(fila, QStringLiteral("LNombreFormaPago"), TablaDatos, QStringLiteral("C_FORMAPAGO"), &dm.TFormaPago,
                                     QStringLiteral("DESCRIPCION")),
                     1);
        QLabel *l = t.etiqueta(QStringLiteral("LDBEFormaPago"), QStringLiteral("Forma de Pago"));
        t.layout()->addRow(l, fila);
        l->setBuddy(e);
    }
    t2.edit(QStringLiteral("DBERetencion"), QStringLiteral("Retención"), QStringLiteral("RETENCION"));
    t2.edit(QStringLiteral("DBEImporteRet"), QStringLiteral("Importe Ret."), QStringLiteral("TOTALRETENCION"))->setReadOnly(true);
    t.check(QStringLiteral("DBCExentaImpuestos"), QStringLiteral("Exenta Impuestos"), QStringLiteral("EXENTOIMPUESTOS"));
    DBCExentaRecargo = t2.check(QStringLiteral("DBCExentaRecargo"), QStringLiteral("Exenta Recargo"), QStringLiteral("EXENTORECARGO"));
    GBDesglose = new QGroupBox(QStringLiteral("Desglose IVA"), Psumario);
    GBDesglose->setObjectName(QStringLiteral("GBDesglose"));
    auto *gl = new QVBoxLayout(GBDesglose);
    DBGDesglose = new DBGrid(GBDesglose);
    DBGDesglose->setObjectName(QStringLiteral("DBGDesglose"));
    DBGDesglose->setReadOnly(true);
    gl->addWidget(DBGDesglose);
    Psumario->layout()->addWidget(GBDesglose);

    // The lines of every note, in front; the notes behind until "Ver Albaranes".
    DBGDetalles = new DBGrid(PDetail);
    DBGDetalles->setObjectName(QStringLiteral("DBGDetalles"));
    DBGDetalles->setTeclado(DBGrid::Teclado::Lineas);
    DBGDetalles->escapeDescartaLineaVacia = true;
    RejillaDocumento = DBGDetalles;
    qobject_cast<QVBoxLayout *>(PDetail->layout())->insertWidget(0, DBGDetalles, 1);
    UsarTeclasDetalle(DBGDetalles);
    DBGDetail->setVisible(false);
    DBGDetail->setReadOnly(true);
    // The notes are listed here, never typed.
    DBGDetail->setTeclado(DBGrid::Teclado::Lista);
    auto *barra = new QWidget(PDetail);
    barra->setObjectName(QStringLiteral("PBotonesFactura"));
    new QHBoxLayout(barra);
    barra->layout()->setContentsMargins(0, 0, 0, 0);
    qobject_cast<QVBoxLayout *>(PDetail->layout())->insertWidget(0, barra);
    boton(barra, "BTVerAlbaranes", AcVerAlbaranes);
    boton(barra, "BTVerDetalles", AcVerDetalles);
    boton(barra, "BTReleer", AcReleer);
    connect(AcVerAlbaranes, &QAction::triggered, this, [this] {
        DBGDetail->setVisible(true);
        DBGDetalles->setVisible(false);
    });
    connect(AcVerDetalles, &QAction::triggered, this, [this] {
        DBGDetail->setVisible(false);
        DBGDetalles->setVisible(true);
    });
    connect(AcReleer, &QAction::triggered, this, [this] { runGuarded([this] { RefrescarTrasGrabar(nullptr); }); });

    // The lines' popup: the record actions over the lines.
    PopupDetalles = new QMenu(this);
    PopupDetalles->setObjectName(QStringLiteral("PopupDetalles"));
    auto sobreLineas = [this](const char *nombre, const char *texto, std::function<void(DataSet &)> f, bool escribe) {
        QAction *a = accion(nombre, texto);
        PopupDetalles->addAction(a);
        if (escribe)
            AccionesLineasQueEscriben << a;
        connect(a, &QAction::triggered, this, [this, f] { runGuarded([&] { f(*QDtFactura); }); });
        return a;
    };
    sobreLineas("AcLineaAceptar", "&Aceptar cambios", [](DataSet &d) { d.checkBrowseMode(); }, true);
    sobreLineas("AcLineaCancelar", "&Cancelar", [](DataSet &d) { d.cancel(); }, true);
    sobreLineas("AcLineaBorrar", "&Borrar", [](DataSet &d) {
        if (d.isEmpty())
            return;
        if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
            throw SilentAbort();
        d.deleteRecord();
    }, true);
    sobreLineas("AcLineaEditar", "&Editar", [](DataSet &d) { d.edit(); }, true);
    sobreLineas("AcLineaInsertar", "&Insertar", [](DataSet &d) { d.append(); }, true);
    sobreLineas("AcLineaReleer", "&Releer", [this](DataSet &) { AbrirLineas(); }, false);
    DBGDetalles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGDetalles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pt) { PopupDetalles->popup(DBGDetalles->viewport()->mapToGlobal(pt)); });
}

void TFRCDMDFacturaPadre::FormCreateFactura()
{
    for (DataSet *d : {TablaDatos, TDetail, TAsociado, static_cast<DataSet *>(&dm.TSerie), static_cast<DataSet *>(&dm.TFormaPago),
                       static_cast<DataSet *>(&dm.TDivisa), static_cast<DataSet *>(&dm.TCliente),
                       static_cast<DataSet *>(&dm.TProveedores)})
        if (d && !d->active())
            d->open();
    CrearControles();
    FormCreate();
    // The notes follow the invoice for as long as the form is open (restored on close).
    TDetail->setMasterSource(nullptr);
    TDetail->setMasterFields(QStringLiteral("CODIGO"));
    TDetail->setDetailFields(CampoDatosDetail);
    TDetail->setIndexFieldNames(CampoDatosDetail);
    TDetail->setMasterSource(TablaDatos);
    DBGDetail->dataModel()->setColumns({QStringLiteral("CODIGO"), QStringLiteral("SUBTOTAL")});

    // The lines: one bound query over the lines of the invoice's notes, edited by line code.
    QDtFactura = new Query(dm.connection(), this);
    QDtFactura->setObjectName(QStringLiteral("QDtFactura"));
    QDtFactura->setSqlText(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT CODIGO FROM %3 WHERE %4 = :CODIGO) ORDER BY ORDEN, CODIGO")
                               .arg(TSubDetailTableName, CampoDetailSubdetail, TDetail == &dm.TAlbaran ? QStringLiteral("TALBARAN")
                                                                                                        : QStringLiteral("TPEDIDO"),
                                    CampoDatosDetail));
    QDtFactura->setUpdateTable(TSubDetailTableName, QStringLiteral("CODIGO"));
    // The colour's name, for a lines grid that shows it beside the code: read by key.
    QDtFactura->addLookupField(QStringLiteral("color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &dm.TColor,
                               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    if (!dm.TColor.active())
        dm.TColor.open();
    QDtFactura->onNewRecord = [this](DataSet &d) {
        if (TDetail == &dm.TAlbaran)
            dm.TDtAlbaranNewRecord(d);
        else
            dm.TDtPedidoNewRecord(d);
        // A typed line goes into the current note, the hidden one of a direct invoice first.
        QVariant nota = CodigoDetailInsertado;
        if (nota.isNull() && TDetail->active() && !TDetail->isEmpty())
            nota = TDetail->fieldValue(QStringLiteral("CODIGO"));
        // The note column is read-only to the user, not to the form.
        Field &c = d[CampoDetailSubdetail];
        const bool soloLectura = c.readOnly();
        c.setReadOnly(false);
        c.setValue(nota);
        c.setReadOnly(soloLectura);
    };
    m_beforePostLineas = CompruebaLineasAlGrabar(*QDtFactura);
    // An invoice line is an article sold or bought: one without it (a code typed where it did not
    // take, only a description) is refused with the reason, never stored as an empty amount.
    QDtFactura->beforePost = [comprueba = QDtFactura->beforePost](DataSet &d) {
        const Field *articulo = d.findField(QStringLiteral("C_ARTICULO"));
        if (articulo && articulo->asString().trimmed().isEmpty()
            && (d.state() == DataSetState::Insert || articulo->value() != articulo->oldValue()))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_LINEA_SIN_ARTICULO")));
        if (comprueba)
            comprueba(d);
    };
    QDtFactura->afterPost = [this](DataSet &d) {
        dm.TControlStocksAfterPost(d);
        RefrescarTrasGrabar(&d);
    };
    QDtFactura->afterDelete = [this](DataSet &d) { RefrescarTrasGrabar(&d); };
    DBGDetalles->setDataSet(QDtFactura);
    // Entering the lines stores the header and gives an invoice without lines its first one, so
    // the lines are typed from the keyboard alone.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *ahora) {
        auto dentro = [this](QWidget *w) { return w && (w == DBGDetalles || DBGDetalles->isAncestorOf(w)); };
        if (isVisible() && !dentro(antes) && dentro(ahora))
            runGuarded([this] { EntrarEnLineas(); });
    });
    // A line or header that changes the total meets the receipts changed by hand: asked, then
    // written again when the user agrees.
    QDtFactura->onPostError = [this, previo = QDtFactura->onPostError](DataSet &d, const std::exception &e, DataAction &accion) {
        if (PermiteRehacerRecibos(e))
            accion = DataAction::Retry;
        else if (previo)
            previo(d, e, accion);
    };
    m_errorGrabarCabecera = TablaDatos->onPostError;
    TablaDatos->onPostError = [this](DataSet &d, const std::exception &e, DataAction &accion) {
        if (PermiteRehacerRecibos(e)) {
            accion = DataAction::Retry;
            return;
        }
        if (m_errorGrabarCabecera)
            m_errorGrabarCabecera(d, e, accion);
    };

    if (Field *n = TablaDatos->findField(CampoNumero)) {
        // Until it has one, the invoice shows the number it would get.
        m_textoNumeroPrevio = n->onGetText;
        n->onGetText = [this](Field &f, QString &texto, bool) {
            texto = f.isNull() && !NumeroPropuesto.isNull() ? NumeroPropuesto.toString() : f.formatValue(f.value(), false);
        };
    }
    if (EstadoOriginal == DataSetState::Insert)
        NuevaFactura();
    else if (TablaDatos->fieldValue(CampoNumero).isNull())
        ProponerNumero();
    AbrirLineas();
    ReaplicarExenciones();
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || !acabado || Consultando || !TablaDatos->isEditing())
            return;
        acabado = false;
        const bool ok = runGuarded([&] { CampoCabeceraCambiado(f); });
        acabado = true;
        Q_UNUSED(ok);
    });
    if (Consultando) {
        PonerSoloLectura(true);
        // Known only now that the form is made: a view adds, edits and deletes no line.
        for (QAction *a : std::as_const(AccionesLineasQueEscriben))
            a->setEnabled(false);
    }
}

bool TFRCDMDFacturaPadre::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (o == DBEParte || o == LNombreParte)) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier) {
            if (BTBuscarParte->isEnabled())
                BTBuscarParte->click();
            return true;
        }
    }
    return TFRCDMasterDetail::eventFilter(o, e);
}

DataSet *TFRCDMDFacturaPadre::LineasVigiladas() const
{
    return QDtFactura;
}

void TFRCDMDFacturaPadre::EntrarEnLineas()
{
    if (Consultando || !QDtFactura || !QDtFactura->active() || QDtFactura->isEditing())
        return;
    if (TablaDatos->isEditing()) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    if (QDtFactura->isEmpty())
        QDtFactura->append();
}

void TFRCDMDFacturaPadre::ProponerNumero()
{
    Field &n = (*TablaDatos)[CampoNumero];
    if (TablaDatos->state() == DataSetState::Browse)
        return;
    NumeroPropuesto = CampoNumero == QLatin1String("NUMEROFACTURA")
                          ? dm.NumeroFacturaValido(TablaDatos->fieldValue(QStringLiteral("C_SERIE")), 0)
                          : dm.NumeroFacturaPagoValido(TablaDatos->fieldValue(QStringLiteral("C_SERIE")), 0);
    n.clear();
}

void TFRCDMDFacturaPadre::NuevaFactura()
{
    repetible = false;
    // The number the data module proposed is only shown: the stored row has none until OK, from
    // its first post on (the currency's below posts it), so an open invoice holds no entry of the
    // series' unique number another workstation's invoice would wait on.
    NumeroPropuesto = TablaDatos->fieldValue(CampoNumero);
    if (NumeroPropuesto.isNull())
        ProponerNumero();
    (*TablaDatos)[CampoNumero].clear();
    (*TablaDatos)[QStringLiteral("C_DIVISA")].setValue(DivisaPorDefecto(&dm.TDivisa));
    // Due dates and the signed record need a date: today's unless the user types another.
    if (TablaDatos->fieldValue(QStringLiteral("FECHAFACTURA")).isNull())
        (*TablaDatos)[QStringLiteral("FECHAFACTURA")].setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    TablaDatos->post();
    TablaDatos->edit();
    const QString codigo = SiguienteCodigoNegativo();
    TDetail->append();
    // The new row took the next note number; the hidden note is numbered apart, so that number
    // goes back at once: the next note typed gets it, whether this invoice is accepted or not.
    const QVariant numeroNota = TDetail->fieldValue(QStringLiteral("CODIGO"));
    (*TDetail)[QStringLiteral("CODIGO")].setValue(codigo.toInt());
    if (numeroNota.toInt() > 0)
        dm.DevuelveCodigo(TDetail == &dm.TAlbaran ? QStringLiteral("PRETRASACONTADORALBARAN") : QStringLiteral("PRETRASACONTADORPEDIDO"),
                          numeroNota.toInt());
    (*TDetail)[QStringLiteral("C_SERIE")].setValue(TablaDatos->fieldValue(QStringLiteral("C_SERIE")));
    (*TDetail)[CampoDatosDetail].setValue(CodigoFactura());
    CabeceraANotas();
    TDetail->post();
    CodigoDetailInsertado = codigo.toInt();
    setMasterExist(true);
}

QString TFRCDMDFacturaPadre::SiguienteCodigoNegativo()
{
    return dm.GeneradorNegativoAlbaran();
}

void TFRCDMDFacturaPadre::CabeceraANotas()
{
    (*TDetail)[QStringLiteral("C_FORMAPAGO")].setValue(TablaDatos->fieldValue(QStringLiteral("C_FORMAPAGO")));
    (*TDetail)[QStringLiteral("C_DIVISA")].setValue(TablaDatos->fieldValue(QStringLiteral("C_DIVISA")));
}

void TFRCDMDFacturaPadre::CerrarNuevaFactura()
{
    if (CodigoDetailInsertado.isNull())
        return;
    if (TDetail->fieldValue(QStringLiteral("CODIGO")) != CodigoDetailInsertado
        && !TDetail->locate(QStringLiteral("CODIGO"), CodigoDetailInsertado))
        return;
    TDetail->edit();
    CabeceraANotas();
    TDetail->post();
}

void TFRCDMDFacturaPadre::AbrirLineas()
{
    const QVariant enLinea = QDtFactura->active() && !QDtFactura->isEmpty() ? QDtFactura->fieldValue(QStringLiteral("CODIGO")) : QVariant();
    QDtFactura->close();
    QDtFactura->setParam(QStringLiteral("CODIGO"), CodigoFactura());
    QDtFactura->open();
    for (const char *f : {"C_ARTICULO", "DESCRIPCION"})
        if (Field *x = QDtFactura->findField(QString::fromLatin1(f)))
            x->onSetText = [](Field &c, const QString &t) { c.setValue(t.toUpper()); };
    // The lines of a direct invoice's hidden note (negative code) read "Factura", not its code.
    if (Field *nota = QDtFactura->findField(CampoDetailSubdetail))
        nota->onGetText = [this](Field &f, QString &texto, bool mostrar) { dm.FacturaGetText(f, texto, mostrar); };
    // A number of boxes fills an empty quantity from the article's units per box.
    if (Field *c = QDtFactura->findField(QStringLiteral("CAJAS")))
        c->onChange = [this](Field &x) { dm.CAJASChange(x); };
    // The note of a line and its amount are the form's and the database's, not the user's; its VAT
    // rate is its VAT type's (changed with "IVA" over all lines), never typed apart from it.
    for (const QString &f : {CampoDetailSubdetail, QStringLiteral("SUBTOTAL"), QStringLiteral("IVA")})
        if (Field *x = QDtFactura->findField(f))
            x->setReadOnly(true);
    if (!enLinea.isNull())
        QDtFactura->locate(QStringLiteral("CODIGO"), enLinea);
}

void TFRCDMDFacturaPadre::RefrescarTrasGrabar(DataSet *ds)
{
    if (SinRefresco)
        return;
    const bool enEdicion = TablaDatos->isEditing();
    if (enEdicion && ds != TablaDatos) {
        TablaDatos->post();
    }
    if (!TablaDatos->isEditing())
        TablaDatos->refreshRecord();
    if (TDetail->active() && !TDetail->isEditing())
        TDetail->refresh();
    // A line just posted or deleted is in the grid as the database left it (its post reads it
    // back) and the other lines did not change: reading them all again would make every line
    // cost the whole invoice.
    if (ds != QDtFactura)
        AbrirLineas();
    if (Desglose) {
        Desglose->close();
        Desglose->setParam(QStringLiteral("CODIGO"), CodigoFactura());
        Desglose->open();
    }
    SetOnException(false);
    if (enEdicion)
        EditarCabecera();
}

void TFRCDMDFacturaPadre::MostrarDesglose(int exentoImpuestos, int exentoRecargo)
{
    const bool exenta = exentoImpuestos == 1;
    DBGDesglose->setEnabled(!exenta);
    DBGDesglose->setDataSet(exenta ? nullptr : Desglose);
    DBCExentaRecargo->setEnabled(!exenta);
    if (!exenta && Desglose) {
        QList<std::pair<const char *, const char *>> columnas{
            {"VCONCEPTO", "Concepto"}, {"VCANTIDAD", "Cantidad"}, {"VIVA", "IVA"}, {"VIMPIVA", "Importe IVA"}};
        // A surcharge-exempt invoice shows no surcharge columns.
        if (exentoRecargo != 1)
            columnas << std::pair<const char *, const char *>{"VRECARGO", "Recargo"}
                     << std::pair<const char *, const char *>{"VIMPRECARGO", "Importe Recargo"};
        Columnas(DBGDesglose, columnas);
        // The concepts are the program's words ("BASE IMPONIBLE"): read in the user's language.
        if (Field *concepto = Desglose->findField(QStringLiteral("VCONCEPTO")))
            concepto->onGetText = [](Field &f, QString &texto, bool mostrar) {
                if (mostrar)
                    texto = TIdioma::instancia().traduce(f.asString());
            };
        // The base ("Cantidad") is money, though its name says otherwise: the currency's decimals
        // and the thousands grouped, as the tax amounts beside it.
        if (Field *base = Desglose->findField(QStringLiteral("VCANTIDAD")))
            base->setDisplayFormat(DisplayFormat::amountMask(PresentacionCampos::DecimalesImporte()));
    }
}

void TFRCDMDFacturaPadre::ReaplicarExenciones()
{
    MostrarDesglose(TablaDatos->fieldValue(QStringLiteral("EXENTOIMPUESTOS")).toInt(),
                    TablaDatos->fieldValue(QStringLiteral("EXENTORECARGO")).toInt());
}

void TFRCDMDFacturaPadre::HabilitarDetalle(bool habilitar)
{
    TFRCDMasterDetail::HabilitarDetalle(habilitar);
    if (DBGDetalles)
        DBGDetalles->setEnabled(habilitar);
    if (DBGDesglose)
        DBGDesglose->setEnabled(habilitar);
}

bool TFRCDMDFacturaPadre::ExisteCodigo(const QString &tabla, const QString &campo)
{
    const QVariant codigo = TablaDatos->fieldValue(campo);
    // Read by key: a row added at another workstation since the tables were opened exists.
    return !codigo.isNull()
           && dm.connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO = ?").arg(tabla), {codigo}).toInt() > 0;
}

void TFRCDMDFacturaPadre::ComprobarFactura()
{
    if (!ExisteCodigo(QStringLiteral("TFORMAPAGO"), QStringLiteral("C_FORMAPAGO")))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_FORMAPAGO_INCORRECTA")));
    if (!ExisteCodigo(QStringLiteral("TDIVISA"), QStringLiteral("C_DIVISA")))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_DIVISA_INCORRECTA")));
}

void TFRCDMDFacturaPadre::BuscarParte()
{
    if (Consultando)
        return;
    EditarCabecera();
    const QVariant c = GestionClientes(this, true);
    if (!c.isNull())
        (*TablaDatos)[CampoAsociacion].setValue(c);
}

void TFRCDMDFacturaPadre::CampoCabeceraCambiado(Field *campo)
{
    const QString n = campo->fieldName().toUpper();
    if (n == QLatin1String("EXENTOIMPUESTOS") || n == QLatin1String("EXENTORECARGO")) {
        TablaDatos->post();
        TablaDatos->edit();
        RefrescarTrasGrabar(TablaDatos);
        ReaplicarExenciones();
    } else if (n == QLatin1String("C_SERIE")) {
        // Another series: the proposal is that series' next number; still nothing is taken.
        ProponerNumero();
        TablaDatos->post();
        TablaDatos->edit();
        RefrescarTrasGrabar(TablaDatos);
    } else if (n == QLatin1String("C_FORMAPAGO") || n == QLatin1String("RETENCION")) {
        TablaDatos->post();
        TablaDatos->edit();
        RefrescarTrasGrabar(TablaDatos);
    }
}

bool TFRCDMDFacturaPadre::PermiteRehacerRecibos(const std::exception &e)
{
    const auto *motor = dynamic_cast<const DbError *>(&e);
    if (!motor || motor->exceptionName().compare(QLatin1String("ERECIBOSEDITADOS"), Qt::CaseInsensitive) != 0)
        return false;
    // The database names the documents after the colon of its text.
    QString documentos = motor->exceptionMessage();
    documentos = documentos.mid(documentos.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_FRA_RECIBOS_EDITADOS"), {documentos}))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FRA_RECIBOS_EDITADOS"), {documentos}));
    TServicioFactura(dm.connection()).PermitirRehacerRecibos(CodigoFactura(), CampoAsociacion != QLatin1String("C_CLIENTE"));
    return true;
}

void TFRCDMDFacturaPadre::ConRecibosEditados(const std::function<void()> &paso)
{
    try {
        paso();
    } catch (const DbError &e) {
        if (!PermiteRehacerRecibos(e))
            throw;
        paso();
    }
}

// ---- OK ----

bool TFRCDMDFacturaPadre::AceptarFactura()
{
    if (m_aceptada)
        return true;
    Transaction *t = TransaccionDe(*TablaDatos);
    const bool ok = runGuarded([&] {
        try {
            if (QDtFactura->isEditing())
                QDtFactura->checkBrowseMode();
            // Checked on the typed values, so a wrong code gets its own text.
            ComprobarFactura();
            TFRCDMasterDetail::ComprobarDocumento();
            if (TDetail->isEditing())
                TDetail->post();
            if (TablaDatos->isEditing())
                TablaDatos->post();
            CerrarNuevaFactura();
            ConRecibosEditados([this] { AceptarEnBaseDatos(); });
        } catch (...) {
            // The user corrects and accepts again: form and transaction stay open.
            EditarCabecera();
            throw;
        }
        if (t && t->inTransaction())
            t->commit();
        m_aceptada = true;
    });
    if (!ok)
        return false;
    runGuarded([&] { TrasConfirmar(); });
    return true;
}

bool TFRCDMDFacturaPadre::FormCloseQuery(int resultado)
{
    if (resultado == QDialog::Accepted && !Consultando) {
        if (!AceptarFactura())
            return false;
        ValorSugerido = QVariant();
        return TFRCDMasterDetail::FormCloseQuery(resultado);
    }
    if (m_aceptada)
        return true;
    // Cancel: the header and hidden note posted at open go with the transaction's rollback; the
    // hidden note's code comes from the negative generator and is never given back (the note
    // number its row took was given back when it was made).
    return TFRCDMasterDetail::FormCloseQuery(resultado);
}

void TFRCDMDFacturaPadre::MostrarVencimientos(const QString &titulo, bool cobro)
{
    Query q(dm.connection());
    q.setSqlText(QStringLiteral("SELECT D.CODIGO, D.FECHAEXPEDICION, D.FECHAVENCIMIENTO, D.IMPORTE, D.C_DIVISA, D.%1, D.DEVUELTO, "
                                "D.PAGADO, D.C_BANCO, B.NOMBRE NOMBREBANCONEGOCIADOR, D.NOMBREBANCO, D.CONCEPTO "
                                "FROM %2 D LEFT JOIN TBANCO B ON B.CODIGO = D.C_BANCO WHERE D.%3 = :CODIGO "
                                "ORDER BY D.FECHAVENCIMIENTO, D.CODIGO")
                     .arg(cobro ? QStringLiteral("C_COBRO") : QStringLiteral("C_PAGO"), cobro ? QStringLiteral("TRECIBO") : QStringLiteral("TDOCPAGO"),
                          cobro ? QStringLiteral("C_FACTURA") : QStringLiteral("C_FACTURAPAGO")));
    q.setParam(QStringLiteral("CODIGO"), CodigoFactura());
    q.open();
    const struct {
        const char *campo, *titulo, *formato;
    } columnas[] = {{"CODIGO", "Código", nullptr},
                    {"FECHAEXPEDICION", "F.Expedición", "dd/mm/yyyy"},
                    {"FECHAVENCIMIENTO", "F.Vencimiento", "dd/mm/yyyy"},
                    {"IMPORTE", "Importe", "#,##0.00"},
                    {"C_DIVISA", "Divisa", nullptr},
                    {cobro ? "C_COBRO" : "C_PAGO", cobro ? "Nº Cobro" : "Nº Pago", nullptr},
                    {"DEVUELTO", "Devuelto", nullptr},
                    {"PAGADO", "Pagado", nullptr},
                    {"C_BANCO", "Banco", nullptr},
                    {"NOMBREBANCONEGOCIADOR", "Banco Negociador", nullptr},
                    {"NOMBREBANCO", "Banco Cliente", nullptr},
                    {"CONCEPTO", "Concepto", nullptr}};
    const TIdioma &idioma = TIdioma::instancia();
    for (const auto &c : columnas) {
        Field *f = q.findField(QString::fromLatin1(c.campo));
        if (!f)
            continue;
        f->setDisplayLabel(idioma.traduce(QString::fromUtf8(c.titulo)));
        if (c.formato)
            f->setDisplayFormat(QString::fromLatin1(c.formato));
    }
    const QString sinRemesa = idioma.traduce(cobro ? QStringLiteral("Sin Cobro") : QStringLiteral("Sin Pago"));
    q[QString::fromLatin1(cobro ? "C_COBRO" : "C_PAGO")].onGetText = [sinRemesa](Field &f, QString &texto, bool) {
        texto = f.isNull() ? sinRemesa : f.asString();
    };
    if (cobro)
        ConceptoRecibo::Mostrar(q[QStringLiteral("CONCEPTO")]);
    for (const char *c : {"DEVUELTO", "PAGADO"})
        q[QString::fromLatin1(c)].onGetText = [this](Field &f, QString &texto, bool mostrar) { dm.SiNoGetText(f, texto, mostrar); };
    TFRConsulta::CreateFromDataset(titulo, q);
}

void TFRCDMDFacturaPadre::Columnas(DBGrid *rejilla, const QList<std::pair<const char *, const char *>> &columnas)
{
    QStringList campos;
    for (const auto &c : columnas)
        campos << QString::fromLatin1(c.first);
    rejilla->dataModel()->setColumns(campos);
    for (int i = 0; i < columnas.size(); ++i)
        rejilla->dataModel()->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(columnas[i].second));
}
