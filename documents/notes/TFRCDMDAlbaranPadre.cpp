#include "documents/notes/TFRCDMDAlbaranPadre.h"

#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "data/TTallas.h"
#include "data/UUtil2.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// One dataset event replaced for the life of the form: the handler that was there runs first, then
// ours; the old one is put back when the hook goes (window closed or destroyed).
class TFRCDMDAlbaranPadre::Enganche
{
public:
    Enganche(DataSet::Event &evento, std::function<void(DataSet &)> propio)
        : m_evento(evento)
        , m_anterior(evento)
    {
        DataSet::Event anterior = m_anterior;
        evento = [anterior, propio](DataSet &d) {
            if (anterior)
                anterior(d);
            propio(d);
        };
    }
    ~Enganche() { m_evento = m_anterior; }

private:
    DataSet::Event &m_evento;
    DataSet::Event m_anterior;
};

TFRCDMDAlbaranPadre::TFRCDMDAlbaranPadre(QWidget *owner)
    : TFRCDMasterDetail(owner)
{
    setObjectName(QStringLiteral("TFRCDMDAlbaranPadre"));
    setWindowTitle(QStringLiteral("Albarán"));
    auto cuadro = [this](QWidget *padre, const QString &nombre, QFormLayout *&forma) {
        auto *f = new QFrame(padre);
        f->setObjectName(nombre);
        forma = new QFormLayout(f);
        return f;
    };
    // The document's data and the party's side by side, the footer in two columns: the whole
    // document fits a 1366x768 screen with its lines.
    auto *l3 = qobject_cast<QVBoxLayout *>(Panel3->layout());
    auto *arriba = new QWidget(Panel3);
    arriba->setObjectName(QStringLiteral("PArriba"));
    auto *ha = new QHBoxLayout(arriba);
    ha->setContentsMargins(0, 0, 0, 0);
    l3->insertWidget(0, arriba);
    PDatosAlbaran = cuadro(arriba, QStringLiteral("PDatosAlbaran"), LDatosAlbaran);
    ha->addWidget(PDatosAlbaran, 1, Qt::AlignTop);
    auto *titulo = new QLabel(QStringLiteral("Datos del Albarán"), PDatosAlbaran);
    titulo->setObjectName(QStringLiteral("LDatosAlbaran"));
    LDatosAlbaran->addRow(titulo);
    PDatosCliente = cuadro(arriba, QStringLiteral("PDatosCliente"), LDatosCliente);
    ha->addWidget(PDatosCliente, 1, Qt::AlignTop);
    auto *tituloCliente = new QLabel(QStringLiteral("Datos del Cliente"), PDatosCliente);
    tituloCliente->setObjectName(QStringLiteral("LDatosCliente"));
    LDatosCliente->addRow(tituloCliente);
    PAsociado->hide();
    PPie = cuadro(Psumario, QStringLiteral("PPie"), LPie);
    Psumario->layout()->addWidget(PPie);
    PPie2 = cuadro(Psumario, QStringLiteral("PPie2"), LPie2);
    Psumario->layout()->addWidget(PPie2);
    // Frames inside frames add no margins of their own: header, ten lines and footer fit the screen.
    for (QWidget *w : {PDatosAlbaran, PDatosCliente, PDetail, Psumario, PPie, PPie2})
        w->layout()->setContentsMargins(0, 0, 0, 0);

    BBrowseClientes = new QPushButton(QStringLiteral("..."), PDatosCliente);
    BBrowseClientes->setObjectName(QStringLiteral("BBrowseClientes"));
    // A key with nothing to click: an action of the window, not a button drawn at no size.
    BTeclaArticulos = new QAction(QStringLiteral("&D"), this);
    BTeclaArticulos->setObjectName(QStringLiteral("BTeclaArticulos"));
    BTeclaArticulos->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    BTeclaArticulos->setShortcutContext(Qt::WindowShortcut);
    addAction(BTeclaArticulos);
    connect(BBrowseClientes, &QPushButton::clicked, this, [this] { runGuarded([this] { BBrowseClientesClick(); }); });
    connect(BTeclaArticulos, &QAction::triggered, this, [this] { runGuarded([this] { TeclaRapidaArticulosClick(); }); });

    auto accion = [this](const char *nombre, const QString &texto, QKeySequence tecla, void (TFRCDMDAlbaranPadre::*fn)()) {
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
    AcAltaArticuloColor = accion("AcAltaArticuloColor", QStringLiteral("Articulos (F6)"), QKeySequence(Qt::Key_F6),
                                 &TFRCDMDAlbaranPadre::AcAltaArticuloColorExecute);
    AcAltaCB = accion("AcAltaCB", QStringLiteral("F7 - Código Barras"), QKeySequence(Qt::Key_F7),
                      &TFRCDMDAlbaranPadre::AcAltaCBExecute);
    AcDto = accion("AcDto", QStringLiteral("Dto"), QKeySequence(), &TFRCDMDAlbaranPadre::AcDtoExecute);
    ColumnasDetalle = {{QStringLiteral("C_ARTICULO"), QStringLiteral("Artículo")},
                       {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                       {QStringLiteral("IVA"), QStringLiteral("IVA")},
                       {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")},
                       {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                       {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                       {QStringLiteral("SUBTOTAL"), QStringLiteral("Subtotal")}};
    connect(DBGDetail, &DBGrid::editButtonClicked, this, [this](Field *) { runGuarded([this] { DBGDetailEditButtonClick(); }); });
}

bool TFRCDMDAlbaranPadre::eventFilter(QObject *o, QEvent *e)
{
    // Ctrl+Enter on the party's code, its name or the total presses "...".
    if (e->type() == QEvent::KeyPress && (o == DBECliente || o == LRazonSocial || o == DBESubtotal)) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            if (BBrowseClientes->isEnabled())
                BBrowseClientes->click();
            return true;
        }
    }
    return TFRCDMasterDetail::eventFilter(o, e);
}

TFRCDMDAlbaranPadre::~TFRCDMDAlbaranPadre()
{
    // The datasets outlive the form: they stop calling it.
    SoltarEnganches();
    for (DataSet *d : {TablaDatos, TDetail})
        if (d)
            disconnect(d, nullptr, this, nullptr);
}

void TFRCDMDAlbaranPadre::Construir(const QString &campoFecha, const QString &rotuloFecha, bool devolver)
{
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *numero = new QLabel(QStringLiteral("Número"), PDatosAlbaran);
    numero->setObjectName(QStringLiteral("LNumero"));
    LDatosAlbaran->addRow(numero, DBECodigo);
    TConstructorCampos cab(PDatosAlbaran, TablaDatos);
    if (!campoFecha.isEmpty())
        cab.fecha(QStringLiteral("DBEFecha"), rotuloFecha, campoFecha);
    if (!CampoAsociacion.isEmpty()) {
        DBECliente = new DBEdit(PDatosCliente);
        DBECliente->setObjectName(QStringLiteral("DBECliente"));
        DBECliente->bind(TablaDatos, CampoAsociacion);
        auto *etiquetaCodigo = new QLabel(QStringLiteral("Código"), PDatosCliente);
        etiquetaCodigo->setObjectName(QStringLiteral("LDBECliente"));
        LRazonSocial = new QLabel(PDatosCliente);
        LRazonSocial->setObjectName(QStringLiteral("LRazonSocial"));
        // Reached with Tab like the lookup it stands for, so Ctrl+Enter works on it.
        LRazonSocial->setFocusPolicy(Qt::StrongFocus);
        LRazonSocial->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        LRazonSocial->installEventFilter(this);
        DBECliente->installEventFilter(this);
        auto *fila = new QWidget(PDatosCliente);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(LRazonSocial, 1);
        h->addWidget(BBrowseClientes);
        auto *rs = new QLabel(QStringLiteral("Razón Social"), PDatosCliente);
        rs->setObjectName(QStringLiteral("LLRazonSocial"));
        // The party first, under the frame's title, before the rows the concrete form added.
        LDatosCliente->insertRow(1, etiquetaCodigo, DBECliente);
        LDatosCliente->insertRow(2, rs, fila);
        connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *) { ActualizaRazonSocial(); });
    }
    // Number, series and date, then the party: the rest of the header the party decides.
    OrdenEntrada({DBECodigo, findChild<QWidget *>(QStringLiteral("DBLSerie")), findChild<QWidget *>(QStringLiteral("DBEFecha")), DBECliente,
                  DBECliente ? LRazonSocial : nullptr});
    TConstructorCampos pie(PPie, TablaDatos);
    if (TablaDatos->findField(QStringLiteral("C_FORMAPAGO")))
        pie.lookup(QStringLiteral("DBLFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"),
                   &DmRegistro().TFormaPago, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    {
        auto *fila = new QWidget(PPie);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        DBESubtotal = new DBEdit(fila);
        DBESubtotal->setObjectName(QStringLiteral("DBESubtotal"));
        DBESubtotal->bind(TablaDatos, QStringLiteral("SUBTOTAL"));
        DBESubtotal->setReadOnly(true);
        DBESubtotal->installEventFilter(this);
        h->addWidget(DBESubtotal, 1);
        if (TablaDatos->findField(QStringLiteral("C_DIVISA"))) {
            LDivisaTotal = new DBNombreCodigo(fila);
            LDivisaTotal->setObjectName(QStringLiteral("LDivisaTotal"));
            LDivisaTotal->bind(TablaDatos, QStringLiteral("C_DIVISA"), [](const QVariant &c) { return c.toString().trimmed(); });
            h->addWidget(LDivisaTotal);
        }
        LPie->addRow(pie.etiqueta(QStringLiteral("LDBESubtotal"), QStringLiteral("Total")), fila);
    }
    FormCreate();
    // Once the grid shows the lines (the base's creation binds it).
    if (TDetail)
        ColumnasLineas::Aplica(*DBGDetail, ColumnasDetalle, ElipsisDetalle);
    if (EstadoOriginal == DataSetState::Insert)
        CabeceraPorDefecto();
    if (devolver)
        OnCancelaCodigo = [this](const QVariant &codigo) { DevolverCodigo(codigo); };
    else
        OnCancelaCodigo = nullptr;
    // A new document exists from the start, so its lines have a parent (in the form's transaction).
    if (EstadoOriginal == DataSetState::Insert)
        setMasterExist(true);
    EngancharRefresco();
    if (TDetail) {
        connect(TDetail, &DataSet::currentChanged, this, [this] {
            ActualizaAccionesAlbaran();
            TitulaTallas();
        });
        connect(TDetail, &DataSet::recordChanged, this, [this](Field *f) {
            if (f && f->fieldName().compare(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive) == 0)
                TitulaTallas();
        });
    }
    ActualizaAccionesAlbaran();
    ActualizaRazonSocial();
    TitulaTallas();
}

void TFRCDMDAlbaranPadre::ActualizaRazonSocial()
{
    if (!LRazonSocial || !TAsociado || CampoAsociacion.isEmpty())
        return;
    const QVariant codigo = TablaDatos->active() ? TablaDatos->fieldValue(CampoAsociacion) : QVariant();
    QString nombre;
    if (!codigo.isNull()) {
        if (!TAsociado->active())
            TAsociado->open();
        nombre = TAsociado->lookup(QStringLiteral("CODIGO"), codigo, QStringLiteral("RAZONSOCIAL")).toString();
    }
    LRazonSocial->setText(nombre);
}

void TFRCDMDAlbaranPadre::EngancharRefresco()
{
    SoltarEnganches();
    // A refresh the transaction refuses (another workstation changed the note) reaches whoever
    // posted: shown once there, and OK does not close the window over it.
    auto refresco = [this](DataSet &) {
        if (!m_refrescando)
            Refrescar();
    };
    auto trasLinea = [this](DataSet &) {
        if (!m_refrescando)
            RefrescarTrasLinea();
    };
    if (TDetail) {
        m_enganches.push_back(std::make_unique<Enganche>(TDetail->afterPost, trasLinea));
        m_enganches.push_back(std::make_unique<Enganche>(TDetail->afterDelete, trasLinea));
    }
    m_enganches.push_back(std::make_unique<Enganche>(TablaDatos->afterPost, refresco));
}

void TFRCDMDAlbaranPadre::SoltarEnganches()
{
    // Last hooked, first released: each puts back exactly what it found.
    while (!m_enganches.empty())
        m_enganches.pop_back();
}

void TFRCDMDAlbaranPadre::Refrescar()
{
    Refresca(true);
}

void TFRCDMDAlbaranPadre::RefrescarTrasLinea()
{
    Refresca(false);
}

void TFRCDMDAlbaranPadre::Refresca(bool lineas)
{
    m_refrescando = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_refrescando};
    if (TablaDatos->active() && !TablaDatos->isEmpty() && TablaDatos->state() != DataSetState::Insert) {
        const bool editando = TablaDatos->state() == DataSetState::Edit;
        TablaDatos->refreshRecord();
        if (editando)
            TablaDatos->edit();
    }
    if (lineas && TDetail && TDetail->active() && !TDetail->isEditing())
        TDetail->refresh();
    ActualizaAccionesAlbaran();
}

void TFRCDMDAlbaranPadre::TitulaTallas()
{
    if (!TDetail || !TDetail->active() || !TDetail->findField(QStringLiteral("C_ARTICULO")))
        return;
    const QString articulo = TDetail->isEmpty() && !TDetail->isEditing()
                                 ? QString()
                                 : TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (m_articuloTallas && articulo == *m_articuloTallas)
        return;
    m_articuloTallas = articulo;
    DmRegistro().Tallas.TitulaLinea(*DBGDetail, articulo);
}

void TFRCDMDAlbaranPadre::ActualizaAccionesAlbaran()
{
    const bool conLinea = TDetail && TDetail->active() && !TDetail->isEmpty();
    AcDto->setEnabled(conLinea && !Consultando);
    // A view changes nothing: the tools that add lines or choose the party are off.
    for (QAction *a : {AcAltaArticuloColor, AcAltaCB})
        a->setEnabled(!Consultando);
    BBrowseClientes->setEnabled(!Consultando);
    BTeclaArticulos->setEnabled(!Consultando);
}

void TFRCDMDAlbaranPadre::CabeceraPorDefecto()
{
    if (TablaDatos->findField(QStringLiteral("C_DIVISA")))
        TablaDatos->setFieldValue(QStringLiteral("C_DIVISA"), DivisaPorDefecto(&DmRegistro().TDivisa));
    if (DBGDetail->model() && DBGDetail->model()->columnCount() > 0)
        DBGDetail->setCurrentIndex(DBGDetail->model()->index(qMax(0, DBGDetail->currentIndex().row()), 0));
}

void TFRCDMDAlbaranPadre::NuevoRegistro()
{
    TFRCDMasterDetail::NuevoRegistro();
    CabeceraPorDefecto();
}

bool TFRCDMDAlbaranPadre::FormCloseQuery(int resultado)
{
    if (resultado == QDialog::Accepted && !Consultando && TablaDatos && TablaDatos->active()) {
        const bool seguir = runGuarded([this] {
            if (TablaDatos->isEditing())
                emit TablaDatos->updateRecordRequested();
            ComprobarCabecera();
        });
        if (!seguir)
            return false;
    }
    const bool cerrar = TFRCDMasterDetail::FormCloseQuery(resultado);
    if (cerrar)
        SoltarEnganches();
    return cerrar;
}

int TFRCDMDAlbaranPadre::ColumnaDetalle(const QString &campo) const
{
    auto *m = DBGDetail->dataModel();
    if (!m)
        return -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (Field *f = m->fieldAt(c); f && f->fieldName().compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TFRCDMDAlbaranPadre::SeleccionaColumna(const QString &campo)
{
    const int c = ColumnaDetalle(campo);
    if (c >= 0 && DBGDetail->model())
        DBGDetail->setCurrentIndex(DBGDetail->model()->index(qMax(0, DBGDetail->currentIndex().row()), c));
}

void TFRCDMDAlbaranPadre::AcDtoExecute()
{
    if (Consultando || !TDetail || TDetail->isEmpty())
        return;
    const double dto = TFrInsertaCantidad::Ejecutar(QStringLiteral("Aplicar Descuento"), 2, 999, 0);
    if (TDetail->isEditing())
        TDetail->checkBrowseMode();
    m_refrescando = true;
    try {
        TDetail->disableControls();
        for (TDetail->first(); !TDetail->eof(); TDetail->next()) {
            TDetail->edit();
            TDetail->setFieldValue(QStringLiteral("DESCUENTO"), dto);
            TDetail->post();
        }
        TDetail->enableControls();
    } catch (...) {
        TDetail->enableControls();
        m_refrescando = false;
        throw;
    }
    m_refrescando = false;
    Refrescar();
}

void TFRCDMDAlbaranPadre::AcAltaArticuloColorExecute()
{
    if (Consultando || !TDetail)
        return;
    const QVariant articulo = GestionArticulos(this, true, -1, -1);
    if (articulo.isNull())
        return;
    // A line typed is kept; an empty one just appended goes.
    if (TDetail->isEditing())
        TDetail->checkBrowseMode();
    TFrArticuloColor f(this, articulo.toString(), TDetail, -1);
    DialogService::instance().execDialog(f);
    Refrescar();
}

void TFRCDMDAlbaranPadre::AcAltaCBExecute()
{
    if (Consultando || !TDetail)
        return;
    // A half-typed line is not the bar-code window's to finish.
    if (TDetail->isEditing())
        TDetail->cancel();
    TFrAltaCB::Ejecutar(TDetail);
    Refrescar();
}

void TFRCDMDAlbaranPadre::BBrowseClientesClick()
{
    if (Consultando)
        return;
    if (TablaDatos->state() == DataSetState::Browse)
        TablaDatos->edit();
    const QVariant c = GestionClientes(this, true);
    if (!c.isNull())
        TablaDatos->setFieldValue(CampoAsociacion.isEmpty() ? QStringLiteral("C_CLIENTE") : CampoAsociacion, c);
}

void TFRCDMDAlbaranPadre::TeclaRapidaArticulosClick()
{
    auto *m = DBGDetail->model();
    if (m && m->columnCount() > 1)
        DBGDetail->setCurrentIndex(m->index(qMax(0, DBGDetail->currentIndex().row()), 1));
    DBGDetailEditButtonClick();
}
