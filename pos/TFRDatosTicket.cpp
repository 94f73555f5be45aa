#include "pos/TFRDatosTicket.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "forms/framework/TTFRBrowse.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "pos/AnchoCamposCaja.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TFrAparcados.h"
#include "pos/TFrClienteTPV.h"
#include "pos/TFrDebugModeTBAI.h"
#include "pos/TLineaAvisoTBAI.h"
#include "pos/TLineaConexion.h"

#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using nombrescampo::kCodigo;
// Time stamps the window gives the keys it has recorded (far from any real clock value).

void abre(DataSet &d)
{
    if (!d.active())
        d.open();
}

QString importeTexto(double v)
{
    return DisplayFormat::formatAmount(v) + QStringLiteral(" €");
}

} // namespace

TFRDatosTicket::TFRDatosTicket(QWidget *owner, TDM *dm) : TFRCustomDatos(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRDatosTicket"));
    setWindowTitle(QStringLiteral("Datos del Ticket"));
    m_venta = std::make_unique<TVentaTicket>(m_dm);
    TablaDatos = &m_dm.TTicket;
    tabladatosdetalle = &m_dm.TDtTicket;
    for (DataSet *d : {static_cast<DataSet *>(&m_dm.TCliente), static_cast<DataSet *>(&m_dm.TFormaPago),
                       static_cast<DataSet *>(&m_dm.TAgente), static_cast<DataSet *>(&m_dm.TCaja),
                       static_cast<DataSet *>(&m_dm.TSerie), static_cast<DataSet *>(&m_dm.TTicket),
                       static_cast<DataSet *>(&m_dm.TDtTicket)})
        abre(*d);
    construir();

    // The four kinds of payment are needed before the window is of any use.
    m_venta->ComprobarFormasPago();
    FormCreate();
    // A ticket with its TicketBAI record is shown, never changed: the record states its number,
    // date, desk, customer, lines and amounts.
    if (!Consultando && m_venta->Emitido()) {
        if (TablaDatos->isEditing())
            TablaDatos->cancel();
        Consultando = true;
        PonerSoloLectura(true);
        TUtilMensajes::Aviso(TraduceMensaje(QStringLiteral("RSE_TPV_TICKET_EMITIDO")));
    }
    // The charge commits each sale itself, so a new ticket may follow in the same window.
    repetible = EstadoOriginal == DataSetState::Insert;
    // The counter's screen: maximised, and the lines in sight even in a smaller window.
    setWindowState(windowState() | Qt::WindowMaximized);
    RxDBGrid1->setMinimumHeight(RxDBGrid1->horizontalHeader()->sizeHint().height()
                                + 8 * RxDBGrid1->verticalHeader()->defaultSectionSize() + 2 * RxDBGrid1->frameWidth());
    AnchoCamposCaja(*this);
    OnCancelaCodigo = [this](const QVariant &codigo) {
        DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORTICKET"), codigo);
    };
    BeforeAceptarCambios = [this] { AsignarNumeroTicket(); };

    ChangeDisabled = true;
    if (EstadoOriginal == DataSetState::Insert) {
        m_venta->AdoptarTicketNuevo();
    } else {
        const int cierre = m_dm.TTicket[QStringLiteral("C_CIERRE")].asInteger();
        if (cierre > 0) {
            try {
                TCajaActual caja(m_dm);
                m_venta->lastcaja = caja.CajaDelcierre(cierre);
            } catch (...) {
                m_venta->lastcaja = 0;
            }
        }
    }
    const int i = RxLECaja->findData(m_venta->lastcaja);
    RxLECaja->setCurrentIndex(i >= 0 ? i : 0);
    ChangeDisabled = false;

    connect(RxLECaja, &QComboBox::currentIndexChanged, this, [this] {
        if (!ChangeDisabled)
            ejecuta([this] { RxLECajaChange(); });
    });
    connect(&m_dm.TDtTicket, &DataSet::currentChanged, this, [this] { NombrarTallasGrid(); });
    connect(&m_dm.TDtTicket, &DataSet::recordChanged, this, [this](Field *f) {
        if (f && f->fieldName() == QLatin1String("C_ARTICULO") && !CambiandoCodigo && !m_venta->Rellenando) {
            NombrarTallasGrid();
            const QString codigo = f->asString().trimmed();
            if (!codigo.isEmpty() && codigo != m_ultimoArticulo)
                QTimer::singleShot(0, this, [this, codigo] { ArticuloTecleado(codigo); });
        }
    });
    // What the cashier does to the lines (a scan or a typed value; not a line's defaults nor a
    // read-back) is work that Escape asks about.
    connect(&m_dm.TDtTicket, &DataSet::recordChanged, this, [this](Field *f) {
        static const QSet<QString> kCampos{QStringLiteral("C_ARTICULO"), QStringLiteral("C_COLOR"), QStringLiteral("DESCRIPCION"),
                                          QStringLiteral("CANTIDAD"), QStringLiteral("PRECIO"), QStringLiteral("DESCUENTO"),
                                          QStringLiteral("TA"), QStringLiteral("TB"), QStringLiteral("TC"), QStringLiteral("TD"),
                                          QStringLiteral("TE"), QStringLiteral("TF"), QStringLiteral("TG"), QStringLiteral("TH"),
                                          QStringLiteral("TI"), QStringLiteral("TJ"), QStringLiteral("TK")};
        if (f && !Consultando && kCampos.contains(f->fieldName()))
            m_tecleado = true;
    });
    connect(&m_dm.TTicket, &DataSet::recordChanged, this, [this] { ActualizarAcciones(); });
    connect(&m_dm.TTicket, &DataSet::dataChanged, this, [this] { ActualizarAcciones(); });
    connect(&m_dm.TDtTicket, &DataSet::dataChanged, this, [this] { ActualizarAcciones(); });
    // A line begun or left: charging and parking take a line still being typed.
    connect(&m_dm.TDtTicket, &DataSet::stateChanged, this, [this] { ActualizarAcciones(); });
    ActualizarAcciones();
}

TFRDatosTicket::~TFRDatosTicket()
{
}

void TFRDatosTicket::construir()
{
    auto *raiz = static_cast<QVBoxLayout *>(Panel3->layout());
    Panel3->layout()->removeWidget(DBECodigo);
    DBECodigo->setVisible(false);
    DBECodigo->bind(TablaDatos, kCodigo);
    // Left only through charging, parking or cancel.
    Panel1->setVisible(false);

    auto *barra = new QToolBar(Panel3);
    raiz->addWidget(barra);
    auto accion = [&](QAction *&a, const char *nombre, const char *texto, QKeySequence tecla, void (TFRDatosTicket::*f)()) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        barra->addAction(a);
        if (f)
            connect(a, &QAction::triggered, this, [this, f] { ejecuta([this, f] { (this->*f)(); }); });
    };
    accion(AcBuscar, "AcBuscar", "Buscar (F3)", Qt::Key_F3, &TFRDatosTicket::AcBuscarExecute);
    accion(AcCalc, "AcCalc", "F4 - Calc.", QKeySequence(), nullptr);
    connect(AcCalc, &QAction::triggered, this, [this] { AcCalcularExecute(); });
    accion(AcStocks, "AcStocks", "F8 - Stocks", Qt::Key_F8, &TFRDatosTicket::AcStocksExecute);
    accion(AcFichaArticulo, "AcFichaArticulo", "Ctrl+F3 - Ficha Art.", QKeySequence(Qt::CTRL | Qt::Key_F3), &TFRDatosTicket::AcFichaArticuloExecute);
    accion(AcCobrar, "AcCobrar", "Co&brar (F10)", Qt::Key_F10, &TFRDatosTicket::AcCobrarExecute);
    accion(AcDejarPendiente, "AcDejarPendiente", "F12 - Pendiente", Qt::Key_F12, &TFRDatosTicket::AcDejarPendienteExecute);
    accion(AcRecuperarPendiente, "AcRecuperarPendiente", "Ctrl+F12 - Rec. Pte", QKeySequence(Qt::CTRL | Qt::Key_F12),
           &TFRDatosTicket::AcRecuperarPendienteExecute);
    accion(AcFormaPago, "AcFormaPago", "F2 - Forma Pago", Qt::Key_F2, nullptr);
    accion(AcBorrarLinea, "AcBorrarLinea", "&Borrar Linea (ctrl+supr)", QKeySequence(Qt::CTRL | Qt::Key_Delete),
           &TFRDatosTicket::AcBorrarLineaExecute);
    accion(AcPVP, "AcPVP", "F11- PVP", Qt::Key_F11, &TFRDatosTicket::AcPVPExecute);
    accion(AcCajon, "AcCajon", "F9 - Cajón", Qt::Key_F9, &TFRDatosTicket::AcCajonExecute);
    // The bar goes on in a second row: on a 1366-pixel screen one row would hide nine buttons
    // behind its extension arrow, and a cashier reaches for what is shown.
    barra = new QToolBar(Panel3);
    raiz->addWidget(barra);
    accion(AcCancelar, "AcCancelar", "ESC - Cancelar", Qt::Key_Escape, nullptr);
    connect(AcCancelar, &QAction::triggered, this, [this] {
        // Escape on an open list (the payment methods of F2) closes that list, not the ticket.
        if (QWidget *lista = QApplication::activePopupWidget()) {
            lista->close();
            return;
        }
        if (PuedeCerrar())
            reject();
    });
    accion(AcCliente, "AcCliente", "F5 - Cliente", Qt::Key_F5, &TFRDatosTicket::AcClienteExecute);
    accion(AcCliente2, "AcCliente2", "Ctrl+F2 - Cliente", QKeySequence(Qt::CTRL | Qt::Key_F2), &TFRDatosTicket::AcClienteExecute);
    accion(AcAplicarDto, "AcAplicarDto", "Ctrl+F11 - App. Dto", QKeySequence(Qt::CTRL | Qt::Key_F11), &TFRDatosTicket::AcAplicarDtoExecute);
    accion(AcAltaCB, "AcAltaCB", "F7 - Alta C.B.", Qt::Key_F7, &TFRDatosTicket::AcAltaCBExecute);
    accion(AcArticulo, "AcArticulo", "F6 - Artículo", Qt::Key_F6, &TFRDatosTicket::AcArticuloExecute);
    accion(AcStockTotal, "AcStockTotal", "Ctrl+F8 - Stock Total", QKeySequence(Qt::CTRL | Qt::Key_F8), &TFRDatosTicket::AcStockTotalExecute);
    accion(AcHistorial, "AcHistorial", "Ctrl+F5 - Historial", QKeySequence(Qt::CTRL | Qt::Key_F5), &TFRDatosTicket::AcHistorialExecute);
    accion(AcImprimirVale, "AcImprimirVale", "Ctrl+F9 - Imprimir Vale", QKeySequence(Qt::CTRL | Qt::Key_F9), &TFRDatosTicket::AcImprimirValeExecute);
    accion(AcTicketBAI, "AcTicketBAI", "Ctrl+F7 - TicketBAI", QKeySequence(Qt::CTRL | Qt::Key_F7), &TFRDatosTicket::AcTicketBAIExecute);

    auto *g = new QGridLayout;
    raiz->addLayout(g);
    auto etiqueta = [&](const char *nombre, const char *texto, int fila, int col) {
        auto *l = new QLabel(QString::fromUtf8(texto), Panel3);
        l->setObjectName(QString::fromLatin1(nombre));
        g->addWidget(l, fila, col);
        return l;
    };
    auto edit = [&](DBEdit *&e, const char *campo, int fila, int col, bool soloLectura = false) {
        e = new DBEdit(Panel3);
        e->setObjectName(QStringLiteral("DBE") + QString::fromLatin1(campo));
        e->bind(TablaDatos, QString::fromLatin1(campo));
        if (soloLectura) {
            e->setDataReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        g->addWidget(e, fila, col);
    };
    auto lookup = [&](DBLookupCombo *&c, const char *nombre, const char *campo, DataSet &lista, const char *mostrar,
                      int fila) {
        c = new DBLookupCombo(Panel3);
        c->setObjectName(QString::fromLatin1(nombre));
        c->setListSource(&lista, kCodigo, QString::fromLatin1(mostrar));
        c->bind(TablaDatos, QString::fromLatin1(campo));
        g->addWidget(c, fila, 2);
    };
    auto picker = [&](QToolButton *&b, const char *nombre, int fila, void (TFRDatosTicket::*f)()) {
        b = new QToolButton(Panel3);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setText(QStringLiteral("..."));
        g->addWidget(b, fila, 3);
        connect(b, &QToolButton::clicked, this, [this, f] { ejecuta([this, f] { (this->*f)(); }); });
    };

    etiqueta("LCaja", "Caja", 0, 0);
    RxLECaja = new QComboBox(Panel3);
    RxLECaja->setObjectName(QStringLiteral("RxLECaja"));
    RxLECaja->addItem(TIdioma::instancia().traduce(QStringLiteral("<ninguna>")), 0);
    for (int fila = 0; fila < m_dm.TCaja.rowCount(); ++fila)
        m_dm.TCaja.withRow(fila, [this] {
            RxLECaja->addItem(QStringLiteral("%1 %2").arg(m_dm.TCaja[kCodigo].asString(), m_dm.TCaja[QStringLiteral("DESCRIPCION")].asString()),
                              m_dm.TCaja[kCodigo].asInteger());
        });
    g->addWidget(RxLECaja, 0, 1);
    etiqueta("LCierre", "Cierre", 0, 2);
    edit(DBEC_CIERRE, "C_CIERRE", 0, 3, true);
    etiqueta("LNumero", "Número", 1, 0);
    edit(DBENUMEROTICKET, "NUMEROTICKET", 1, 1);
    etiqueta("LSerie", "Serie", 1, 2);
    edit(DBEC_SERIE, "C_SERIE", 1, 3, true);
    etiqueta("LCliente", "Cliente", 2, 0);
    edit(DBEC_CLIENTE, "C_CLIENTE", 2, 1);
    lookup(DBLCCliente, "DBLCCliente", "C_CLIENTE", m_dm.TCliente, "RAZONSOCIAL", 2);
    picker(SBCliente, "SBCliente", 2, &TFRDatosTicket::SBClienteClick);
    // The cashier's list drops down by its key, as the payment methods' does by F2; its label
    // shows the key, the bar having no room left for another button.
    etiqueta("LAgente", "Shift+F2 - Cajero", 3, 0);
    edit(DBEC_AGENTE, "C_AGENTE", 3, 1);
    lookup(DBLCAgente, "DBLCAgente", "C_AGENTE", m_dm.TAgente, "NOMBRE", 3);
    picker(SBAgente, "SBAgente", 3, &TFRDatosTicket::SBAgenteClick);
    AcCajero = new QAction(QStringLiteral("Shift+F2 - Cajero"), this);
    AcCajero->setObjectName(QStringLiteral("AcCajero"));
    AcCajero->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    AcCajero->setShortcutContext(Qt::WindowShortcut);
    addAction(AcCajero);
    connect(AcCajero, &QAction::triggered, this, [this] {
        if (!DBLCAgente->isEnabled() || DBLCAgente->focusPolicy() == Qt::NoFocus)
            return;
        DBLCAgente->setFocus();
        DBLCAgente->showPopup();
    });
    etiqueta("LFormaPago", "Forma de Pago", 4, 0);
    edit(DBEC_FORMAPAGO, "C_FORMAPAGO", 4, 1);
    lookup(DBLCFormaPago, "DBLCFormaPago", "C_FORMAPAGO", m_dm.TFormaPago, "DESCRIPCION", 4);
    picker(SBFormaPago, "SBFormaPago", 4, &TFRDatosTicket::SBFormaPagoClick);
    connect(AcFormaPago, &QAction::triggered, this, [this] {
        DBLCFormaPago->setFocus();
        DBLCFormaPago->showPopup();
    });
    etiqueta("LFecha", "Fecha", 5, 0);
    edit(DBEFECHAHORA, "FECHAHORA", 5, 1);
    etiqueta("LPagoParcial", "Pago parcial", 6, 0);
    edit(DBEFORMAPAGOPARCIAL, "C_FORMAPAGOPARCIAL", 6, 1, true);
    edit(DBEPAGOPARCIAL, "PAGOPARCIAL", 6, 2);
    DBEPAGOPARCIAL->setFocusPolicy(Qt::ClickFocus);
    DBCBContabilizado = new DBCheckBox(Panel3);
    DBCBContabilizado->setObjectName(QStringLiteral("DBCBContabilizado"));
    DBCBContabilizado->setText(QStringLiteral("Contabilizado"));
    DBCBContabilizado->bind(TablaDatos, QStringLiteral("CONTABILIZADO"));
    g->addWidget(DBCBContabilizado, 7, 0);
    DBCBRectificativa = new DBCheckBox(Panel3);
    DBCBRectificativa->setObjectName(QStringLiteral("DBCBRectificativa"));
    DBCBRectificativa->setText(QStringLiteral("Fra. Simp. Rectificativa"));
    DBCBRectificativa->bind(TablaDatos, QStringLiteral("RECTIFICATIVA"));
    g->addWidget(DBCBRectificativa, 7, 1);
    etiqueta("LTotal", "TOTAL TICKET", 8, 0);
    edit(DBESUBTOTAL, "SUBTOTAL", 8, 1, true);
    etiqueta("LCantidadTotal", "CANTIDAD TOTAL", 8, 2);
    edit(DBESUMACANTIDAD, "SUMACANTIDAD", 8, 3, true);

    auto *ultimo = new QHBoxLayout;
    raiz->addLayout(ultimo);
    auto rotulo = [&](const char *nombre, const QString &texto) {
        auto *l = new QLabel(texto, Panel3);
        l->setObjectName(QString::fromLatin1(nombre));
        ultimo->addWidget(l);
        return l;
    };
    auto *lu = rotulo("LUltimoTicket", QStringLiteral("Último Ticket:"));
    LUltimoT = rotulo("LUltimoT", QStringLiteral("€"));
    auto *le = rotulo("LEntregoTitulo", QStringLiteral("Entregó:"));
    LEntrego = rotulo("LEntrego", QStringLiteral("€"));
    auto *lc = rotulo("LCambioTitulo", QStringLiteral("Cambio"));
    LCambio = rotulo("LCambio", QStringLiteral("€"));
    for (QLabel *l : {lu, LUltimoT, le, LEntrego, lc, LCambio})
        l->installEventFilter(this);
    LReloj = rotulo("LReloj", QString());
    LSaltarPrecio = rotulo("LSaltarPrecio", QStringLiteral("-Saltar a Precio \"X\"-"));
    LSaltarPrecio->setEnabled(false);
    m_reloj = new QTimer(this);
    connect(m_reloj, &QTimer::timeout, this, [this] { LReloj->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    m_reloj->start(1000);

    RxDBGrid1 = new DBGrid(Panel3);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setDataSet(tabladatosdetalle);
    RxDBGrid1->dataModel()->setColumns({QStringLiteral("C_ARTICULO"), QStringLiteral("color"), QStringLiteral("DESCRIPCION"),
                                        QStringLiteral("TA"), QStringLiteral("TB"), QStringLiteral("TC"), QStringLiteral("TD"),
                                        QStringLiteral("TE"), QStringLiteral("TF"), QStringLiteral("TG"), QStringLiteral("TH"),
                                        QStringLiteral("TI"), QStringLiteral("TJ"), QStringLiteral("TK"), QStringLiteral("CANTIDAD"),
                                        QStringLiteral("PRECIO"), QStringLiteral("DESCUENTO"), QStringLiteral("SUBTOTAL"),
                                        QStringLiteral("C_ALMACEN"), QStringLiteral("T1")});
    // A colour typed in its column, by code or name, is the line's colour or is refused saying why.
    RxDBGrid1->dataModel()->setLookupEditable(QStringLiteral("color"), [this](Field &, const QString &t) { ColorTecleado(t); });
    // The ticket's lines are typed as lines: from the last cell, or Down on the last line, the
    // next one (the head stored first); Ctrl+Delete asks before a line goes.
    RxDBGrid1->setTeclado(DBGrid::Teclado::Lineas);
    // The article cell's "..." button is "Buscar (F3)".
    RxDBGrid1->setEditButtonFields({QStringLiteral("C_ARTICULO")});
    connect(RxDBGrid1, &DBGrid::editButtonClicked, this, [this] { ejecuta([this] { AcBuscarExecute(); }); });
    RxDBGrid1->anadeLinea = [this] {
        m_venta->GrabarCabecera();
        m_venta->GrabarLineaPendiente();
        tabladatosdetalle->append();
    };
    // A scanner's code typed into the lines is a scanned line; the keys of the lines are the grid's.
    RxDBGrid1->escaneo = [this](const QString &codigo) { return Escaneado(codigo); };
    RxDBGrid1->cellKey = [this](QKeyEvent *k) { return TeclaEnLineas(k); };
    RxDBGrid1->eliminaLinea = [this] {
        m_venta->BorrarLinea();
        m_tecleado = true;
    };
    raiz->addWidget(RxDBGrid1, 1);
    raiz->addWidget(new TLineaConexion(m_dm, Panel3));
    raiz->addWidget(new TLineaAvisoTBAI(Panel3));
    connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        const Field *f = RxDBGrid1->dataModel()->fieldAt(i.column());
        LSaltarPrecio->setEnabled(f && f->fieldName().size() == 2 && f->fieldName().startsWith(QLatin1Char('T')));
    });
}

// ---------------------------------------------------------------------------------------------
// helpers

void TFRDatosTicket::ejecuta(const std::function<void()> &f)
{
    // Keys typed into the lines meanwhile wait for the work to end.
    RxDBGrid1->reteniendoTeclas([&] { runGuarded([&] { f(); }); });
    ActualizarAcciones();
}

void TFRDatosTicket::editaCabecera()
{
    if (Consultando)
        throw SilentAbort();
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
}

void TFRDatosTicket::lineaNueva()
{
    if (Consultando)
        return;
    m_venta->GrabarCabecera();
    tabladatosdetalle->append();
    NoTab = true;
    const int col = RxDBGrid1->dataModel()->columnOf(QStringLiteral("C_ARTICULO"));
    RxDBGrid1->setCurrentIndex(RxDBGrid1->model()->index(std::max(0, tabladatosdetalle->currentRow()), std::max(0, col)));
    RxDBGrid1->setFocus();
}

void TFRDatosTicket::ActualizarAcciones()
{
    // A line being typed counts: the charge posts it first (or drops it when it has no article).
    bool lineas = tabladatosdetalle->active() && tabladatosdetalle->isEditing();
    try {
        lineas = lineas || m_venta->TieneLineas();
    } catch (...) {
    }
    for (QAction *a : {AcStocks, AcCobrar, AcDejarPendiente, AcStockTotal, AcPVP})
        a->setEnabled(lineas && (!Consultando || a == AcStocks || a == AcStockTotal));
    bool sujeta = false;
    try {
        const QString serie = m_dm.TTicket.active() && !m_dm.TTicket.isEmpty()
                                  ? m_dm.TTicket[QStringLiteral("C_SERIE")].asString()
                                  : QString();
        sujeta = !serie.isEmpty()
                 && m_dm.connection().selectValue(QStringLiteral("SELECT SUJETATBAI FROM TSERIE WHERE CODIGO = ?"), {serie}).toInt() == 1;
    } catch (...) {
    }
    AcTicketBAI->setVisible(sujeta);
    AcTicketBAI->setEnabled(sujeta);
}

void TFRDatosTicket::NombrarTallasGrid()
{
    DataSet &d = *tabladatosdetalle;
    const Field *f = d.active() && d.currentRow() >= 0 ? d.findField(QStringLiteral("C_ARTICULO")) : nullptr;
    const QString articulo = f ? f->asString().trimmed() : QString();
    // A line with no article yet (a new line) shows no sizes: those of another line would be read
    // as its own.
    if (articulo.isEmpty()) {
        m_tallasDe.clear();
        m_tallasNombres.clear();
        TTallas::QuitaNombresTallas(*RxDBGrid1, false);
        return;
    }
    // Read apart from the ticket's transaction: a return's window lets its transaction go while
    // the cashier pauses, and titling is no step that should take it back (the next real step
    // does, and refuses there when another till changed the sold ticket meanwhile).
    if (articulo != m_tallasDe) {
        m_tallasDe = articulo;
        m_tallasNombres = m_dm.Tallas.NombreTallasAparte(articulo);
    }
    TTallas::NombraTallaColumnasGrid(*RxDBGrid1, m_tallasNombres, false);
}

void TFRDatosTicket::ColorTecleado(const QString &tecleado)
{
    const QString t = tecleado.trimmed();
    DataSet &d = *tabladatosdetalle;
    if (t.isEmpty())
        return;
    if (d[QStringLiteral("C_ARTICULO")].asString().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_COLOR_SIN_ARTICULO")));
    bool numero = false;
    const int codigo = t.toInt(&numero);
    // By its code, or by its name as the list shows it.
    const QVariant color = numero ? m_dm.connection().selectValue(QStringLiteral("SELECT CODIGO FROM TCOLOR WHERE CODIGO = ?"), {codigo})
                                  : m_dm.connection().selectValue(
                                        QStringLiteral("SELECT FIRST 1 CODIGO FROM TCOLOR WHERE UPPER(DESCRIPCION) = UPPER(?)"), {t});
    if (color.isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_COLOR_NO_EXISTE"), {t}));
    if (!d.isEditing())
        d.edit();
    d[QStringLiteral("C_COLOR")].setAsInteger(color.toInt());
}

// ---------------------------------------------------------------------------------------------
// desk

void TFRDatosTicket::RxLECajaChange()
{
    if (Consultando || ChangeDisabled)
        return;
    const int caja = RxLECaja->currentData().toInt();
    try {
        m_venta->CambiarCaja(caja);
    } catch (...) {
        // Nothing changed: the box shows the desk the ticket is on.
        ChangeDisabled = true;
        const int i = RxLECaja->findData(m_venta->lastcaja);
        RxLECaja->setCurrentIndex(i >= 0 ? i : 0);
        ChangeDisabled = false;
        throw;
    }
}

void TFRDatosTicket::PonerCaja()
{
    int caja = m_venta->lastcaja;
    if (caja <= 0)
        caja = m_venta->CajaInicial();
    ChangeDisabled = true;
    const int i = RxLECaja->findData(caja);
    RxLECaja->setCurrentIndex(i >= 0 ? i : 0);
    ChangeDisabled = false;
    m_venta->lastcaja = caja;
}

// ---------------------------------------------------------------------------------------------
// numbering, life of the ticket

void TFRDatosTicket::AsignarNumeroTicket()
{
    m_venta->AsignarNumeroTicket();
}

bool TFRDatosTicket::HayTrabajo() const
{
    if (Consultando || !m_tecleado)
        return false;
    try {
        const DataSet &d = *tabladatosdetalle;
        if (d.isEditing() && !d[QStringLiteral("C_ARTICULO")].asString().trimmed().isEmpty())
            return true;
        return m_venta->TieneLineas();
    } catch (...) {
        // Not known (the server away): asked rather than lost.
        return true;
    }
}

bool TFRDatosTicket::PuedeCerrar()
{
    return !HayTrabajo() || TUtilMensajes::Pregunta(QStringLiteral("MSG_DESCARTAR_DATOS"), 2);
}

void TFRDatosTicket::keyPressEvent(QKeyEvent *e)
{
    // Escape that no control took: the same as "ESC - Cancelar".
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        if (PuedeCerrar())
            reject();
        return;
    }
    // The control the key was typed into: the window's focused one (the key came up from it).
    QWidget *foco = focusWidget();
    const bool enLineas = foco && (foco == RxDBGrid1 || RxDBGrid1->isAncestorOf(foco));
    // The window itself never takes Enter as OK: a ticket is left by charging, parking or cancel.
    // Enter that a focused button left (a tool button has no Enter of its own) presses it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        auto *boton = qobject_cast<QAbstractButton *>(foco);
        if (boton && boton->window() == this && !boton->isCheckable() && boton->isEnabled()
            && !(e->modifiers() & ~Qt::KeypadModifier))
            boton->click();
        return;
    }
    // Typing that no focused control took (the focus left on a button by Tab or a click) is the
    // lines': above all a scanner's burst, which must never be lost. Its first character takes the
    // focus there, so the code and the Enter that follow reach the grid too and make a line; a
    // button keeps Space and Enter.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!enLineas && mods == Qt::NoModifier && !e->text().isEmpty() && e->text().at(0).isPrint()
        && RxDBGrid1->isVisible() && RxDBGrid1->isEnabled()) {
        RxDBGrid1->setFocus(Qt::OtherFocusReason);
        // Only once the lines hold the focus: a key they leave comes back here and stops.
        if (QWidget *ahora = focusWidget(); ahora && (ahora == RxDBGrid1 || RxDBGrid1->isAncestorOf(ahora))) {
            e->accept();
            QKeyEvent copia(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
            QApplication::sendEvent(RxDBGrid1, &copia);
            return;
        }
    }
    TFRCustomDatos::keyPressEvent(e);
}

void TFRDatosTicket::closeEvent(QCloseEvent *e)
{
    if (isVisible() && !PuedeCerrar()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFRDatosTicket::NuevoRegistro()
{
    m_tecleado = false;
    m_venta->NuevoTicket();
    PonerCaja();
    const int col = RxDBGrid1->dataModel()->columnOf(QStringLiteral("C_ARTICULO"));
    RxDBGrid1->setCurrentIndex(RxDBGrid1->model()->index(0, std::max(0, col)));
    RxDBGrid1->setFocus();
    ActualizarAcciones();
}

bool TFRDatosTicket::FormCloseQuery(int resultado)
{
    if (resultado != QDialog::Accepted) {
        // Cancel always leaves: the ticket and everything of it since the sale began is undone.
        bool ok = runGuarded([&] {
            if (Consultando) {
                if (tabladatosdetalle->isEditing())
                    tabladatosdetalle->cancel();
                return;
            }
            if (TransaccionPropia() || EstadoOriginal == DataSetState::Insert)
                m_venta->Cancelar();
            else {
                if (tabladatosdetalle->isEditing())
                    tabladatosdetalle->cancel();
                if (TablaDatos->isEditing())
                    TablaDatos->cancel();
            }
        });
        (void)ok;
        m_venta->EstadoTicketPendiente = false;
        return true;
    }
    if (Consultando)
        return true;
    bool cerrar = false;
    runGuarded([&] {
        m_venta->Aceptar();
        if (repetible) {
            NuevoRegistro();
            return;
        }
        cerrar = true;
    });
    m_venta->EstadoTicketPendiente = false;
    return cerrar;
}

void TFRDatosTicket::MostrarUltimoTicket()
{
    LUltimoT->setText(importeTexto(m_venta->UltimoTotal));
    LEntrego->setText(importeTexto(m_venta->UltimoEntregado));
    LCambio->setText(importeTexto(m_venta->UltimoCambio));
}

void TFRDatosTicket::LimpiarUltimoTicket()
{
    for (QLabel *l : {LUltimoT, LEntrego, LCambio})
        l->setText(QStringLiteral("€"));
}

// ---------------------------------------------------------------------------------------------
// charge, park, recall

void TFRDatosTicket::EntregaCelda()
{
    // The text of a cell still open (F10 pressed before Enter) is the line's as Enter would make it.
    RxDBGrid1->entregaEditor();
}

void TFRDatosTicket::AcCobrarExecute()
{
    if (Consultando)
        return;
    EntregaCelda();
    if (!m_venta->AcCobrar(this))
        return;
    // Stored: nothing of it is lost by leaving now.
    m_tecleado = false;
    MostrarUltimoTicket();
    // The sale is committed; the window goes on with the next ticket (or closes).
    accept();
}

void TFRDatosTicket::FinalizarCobro()
{
    m_venta->FinalizarCobro();
}

void TFRDatosTicket::AcDejarPendienteExecute()
{
    if (Consultando)
        return;
    EntregaCelda();
    m_venta->GrabarLineaPendiente();
    if (!m_venta->TieneLineas())
        return;
    m_venta->ComprobarAparcable();
    QString razon = m_dm.TTicket[QStringLiteral("RAZONPENDIENTE")].asString();
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Ticket Pendiente")),
                                             TIdioma::instancia().traduce(QStringLiteral("Razón o cliente del ticket:")), razon))
        throw SilentAbort();
    m_venta->DejarPendiente(razon);
    ChangeDisabled = true;
    RxLECaja->setCurrentIndex(0);
    ChangeDisabled = false;
    accept();
}

void TFRDatosTicket::AcRecuperarPendienteExecute()
{
    m_venta->GrabarLineaPendiente();
    if (m_venta->TieneLineas() || m_venta->EstadoTicketPendiente)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_RECUPERAR_SIN_TERMINAR")));
    m_venta->EstadoTicketPendiente = true;
    int codigo = 0;
    try {
        TFrAparcados f(this, &m_dm);
        if (DialogService::instance().execDialog(f) != QDialog::Accepted || f.CodigoElegido() == 0) {
            m_venta->EstadoTicketPendiente = false;
            return;
        }
        codigo = f.CodigoElegido();
    } catch (...) {
        m_venta->EstadoTicketPendiente = false;
        throw;
    }
    m_venta->EstadoTicketPendiente = false;
    m_venta->RecuperarPendiente(codigo);
    m_tecleado = false;
    PonerCaja();
    const int col = RxDBGrid1->dataModel()->columnOf(QStringLiteral("C_ARTICULO"));
    RxDBGrid1->setCurrentIndex(RxDBGrid1->model()->index(0, std::max(0, col)));
    RxDBGrid1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// lines

void TFRDatosTicket::ArticuloTecleado(const QString &codigo)
{
    DataSet &d = *tabladatosdetalle;
    if (Consultando || !d.isEditing() || d[QStringLiteral("C_ARTICULO")].asString().trimmed() != codigo)
        return;
    ejecuta([&] {
        CambiandoCodigo = true;
        struct Fin {
            bool &b;
            ~Fin() { b = false; }
        } fin{CambiandoCodigo};
        m_ultimoArticulo = codigo;
        bool cb = false;
        try {
            cb = m_venta->ArticuloEnLinea(codigo);
        } catch (...) {
            m_ultimoArticulo.clear();
            throw;
        }
        m_ultimoArticulo.clear();
        if (cb)
            lineaNueva();
    });
}

bool TFRDatosTicket::Escaneado(const QString &codigo)
{
    if (Consultando)
        return false;
    m_tecleado = true;
    ejecuta([&] {
        // A line typed before the scan is kept (an empty one dropped): what the scanner typed never
        // reached it, the grid dropped its editor.
        m_venta->Escaneo(codigo);
        lineaNueva();
    });
    return true;
}

void TFRDatosTicket::AcBuscarExecute()
{
    if (Consultando)
        return;
    m_venta->GrabarCabecera();
    if (!tabladatosdetalle->isEditing())
        tabladatosdetalle->append();
    QString codigo;
    {
        // The article picked goes through the same path as a typed code.
        Field *f = tabladatosdetalle->fieldByName(QStringLiteral("C_ARTICULO"));
        CambiandoCodigo = true;
        struct Fin {
            bool &b;
            ~Fin() { b = false; }
        } fin{CambiandoCodigo};
        BuscaArticulo(this, Consultando, f, -1, -1);
        codigo = f->asString();
    }
    if (m_venta->ArticuloEnLinea(codigo)) {
        lineaNueva();
        return;
    }
    // The picked article's sizes title the columns (the pick changed the article with the titling
    // held off), and its first size takes the quantity typed next, as after a typed code.
    NombrarTallasGrid();
    const QString articulo = tabladatosdetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (articulo.isEmpty())
        return;
    const QStringList tallas = TTallas::NombresTallas(m_tallasNombres);
    for (int n = 0; n < tallas.size(); ++n)
        if (tallas.at(n) != QLatin1String("--")) {
            const int col = RxDBGrid1->dataModel()->columnOf(TTallas::NombreCampoTalla(n + 1, false));
            if (col >= 0) {
                RxDBGrid1->setFocus(Qt::OtherFocusReason);
                RxDBGrid1->setCurrentIndex(RxDBGrid1->model()->index(std::max(0, tabladatosdetalle->currentRow()), col));
            }
            break;
        }
}

void TFRDatosTicket::AcBorrarLineaExecute()
{
    if (Consultando)
        return;
    // As Ctrl+Delete in the lines: a stored line goes after a question.
    RxDBGrid1->borraLinea();
}

void TFRDatosTicket::AcPVPExecute()
{
    if (Consultando || !m_venta->TieneLineas())
        return;
    m_venta->PrecioFinal();
    lineaNueva();
}

void TFRDatosTicket::AcAplicarDtoExecute()
{
    if (Consultando)
        return;
    m_venta->DescuentoTicket();
}

void TFRDatosTicket::AcCajonExecute()
{
    if (m_venta->Imprimir)
        m_venta->Imprimir(QStringLiteral("iAperturaCajon.txt"), 0);
}

void TFRDatosTicket::AcStocksExecute()
{
    const QString articulo = tabladatosdetalle->active() ? tabladatosdetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    if (articulo.isEmpty())
        return;
    abre(m_dm.TArticulo);
    if (!m_dm.TArticulo.locate(kCodigo, articulo))
        return;
    TFRStocksArticulo f(this);
    if (DialogService::instance().execDialog(f) != QDialog::Accepted || f.c_colorSelec <= 0 || Consultando)
        return;
    if (!tabladatosdetalle->isEditing())
        tabladatosdetalle->edit();
    (*tabladatosdetalle)[QStringLiteral("C_COLOR")].setAsInteger(f.c_colorSelec);
}

void TFRDatosTicket::AcFichaArticuloExecute()
{
    const QString articulo = tabladatosdetalle->active() ? tabladatosdetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    if (articulo.isEmpty())
        return;
    abre(m_dm.TArticulo);
    if (!m_dm.TArticulo.locate(kCodigo, articulo))
        return;
    m_dm.TArticulo.edit();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
}

void TFRDatosTicket::AcStockTotalExecute()
{
    const QString articulo = tabladatosdetalle->active() ? tabladatosdetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrConsultaStock"), this);
    w->setProperty("articulo", articulo);
    DialogService::instance().execDialog(*w);
}

void TFRDatosTicket::AcAltaCBExecute()
{
    if (Consultando)
        return;
    m_venta->GrabarCabecera();
    if (tabladatosdetalle->isEditing())
        tabladatosdetalle->cancel();
    m_tecleado = true;
    TFrAltaCB::Ejecutar(tabladatosdetalle);
    m_dm.TTicket.refresh();
}

void TFRDatosTicket::AcArticuloExecute()
{
    if (Consultando)
        return;
    m_venta->GrabarCabecera();
    m_venta->GrabarLineaPendiente();
    BuscaArticulo(this, Consultando, nullptr, -1, -1);
    TFrArticuloColor f(this, m_dm.TArticulo[kCodigo].asString(), tabladatosdetalle, -1);
    m_tecleado = true;
    DialogService::instance().execDialog(f);
    m_dm.TTicket.refresh();
}

void TFRDatosTicket::AcHistorialExecute()
{
    Query &q = m_dm.QVerTickets;
    q.close();
    q.setParam(QStringLiteral("C_CLIENTE"), m_dm.TTicket[QStringLiteral("C_CLIENTE")].value());
    q.open();
    struct Cierra {
        Query &q;
        ~Cierra() { q.close(); }
    } cierra{q};
    TFRConsulta::CreateFromDataset(TIdioma::instancia().traduce(QStringLiteral("Tickets con el cliente")), q);
}

void TFRDatosTicket::AcImprimirValeExecute()
{
    // The change of the ticket in hand (a new ticket has none), not that of the last sale.
    const double cambio = m_venta->CambioTicket();
    m_dm.importeVale = TFrInsertaCantidad::Ejecutar(QStringLiteral("Importe del vale:"), 2, 999, cambio);
    if (m_venta->Imprimir)
        m_venta->Imprimir(QStringLiteral("iVale.txt"), 0);
}

void TFRDatosTicket::AcTicketBAIExecute()
{
    TFrDebugModeTBAI::createFromTicket(m_venta->Codigo(), true);
}

void TFRDatosTicket::AcClienteExecute()
{
    if (Consultando)
        return;
    editaCabecera();
    TFrClienteTPV f(this, &m_dm);
    DialogService::instance().execDialog(f);
    RxDBGrid1->setFocus();
}

void TFRDatosTicket::SBClienteClick()
{
    editaCabecera();
    BuscaCliente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_CLIENTE")));
}

void TFRDatosTicket::SBAgenteClick()
{
    editaCabecera();
    BuscaAgente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_AGENTE")));
}

void TFRDatosTicket::SBFormaPagoClick()
{
    editaCabecera();
    BuscaFormaPago(this, m_dm.TFormaPago, TablaDatos->fieldByName(QStringLiteral("C_FORMAPAGO")));
}

// ---------------------------------------------------------------------------------------------
// keys

bool TFRDatosTicket::TeclaEnLineas(QKeyEvent *k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Right after a scanned line the article cell stays for the next code.
        if (NoTab && !(k->modifiers() & ~Qt::KeypadModifier)) {
            NoTab = false;
            return true;
        }
        return false;
    }
    if (k->text().isEmpty() || !k->text().at(0).isPrint())
        return false;
    // A key typed: the next Enter is this text's.
    NoTab = false;
    const bool enCelda = RxDBGrid1->celdaAbierta();
    // Typed into lines that have no line to hold it: a new line takes it in its article cell.
    if (!enCelda && !Consultando && !RxDBGrid1->currentIndex().isValid()) {
        ejecuta([this] { lineaNueva(); });
        NoTab = false;
        return !RxDBGrid1->currentIndex().isValid();
    }
    // "X" in a size column jumps to the price.
    if (!enCelda && (k->text() == QLatin1String("x") || k->text() == QLatin1String("X"))) {
        const Field *f = RxDBGrid1->selectedField();
        if (f && f->fieldName().size() == 2 && f->fieldName().startsWith(QLatin1Char('T'))) {
            const int col = RxDBGrid1->dataModel()->columnOf(QStringLiteral("PRECIO"));
            RxDBGrid1->setCurrentIndex(RxDBGrid1->model()->index(RxDBGrid1->currentIndex().row(), col));
            return true;
        }
    }
    return false;
}

bool TFRDatosTicket::eventFilter(QObject *obj, QEvent *event)
{
    // A double click on the last ticket's panel clears it.
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QLabel *>(obj)) {
        const QString n = obj->objectName();
        if (n.startsWith(QLatin1String("LUltimo")) || n.startsWith(QLatin1String("LEntrego")) || n.startsWith(QLatin1String("LCambio")))
            LimpiarUltimoTicket();
    }
    return TFRCustomDatos::eventFilter(obj, event);
}

void TFRDatosTicket::showEvent(QShowEvent *e)
{
    TFRCustomDatos::showEvent(e);
    // A ticket opened with lines (a return, a ticket reopened) shows its current line's sizes.
    ejecuta([this] { NombrarTallasGrid(); });
    RxDBGrid1->setFocus();
    ActualizarAcciones();
}

