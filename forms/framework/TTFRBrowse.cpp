#include "forms/framework/TTFRBrowse.h"
#include "forms/framework/TPresentacionCodigos.h"
#include "forms/framework/TamanoVentana.h"

#include "data/FormularioPrograma.h"
#include "forms/framework/TextoFechaFiltro.h"
#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFExportarExcel.h"
#include "forms/framework/TFRCrearBusqueda.h"
#include "forms/framework/TFRCrearFiltro.h"
#include "forms/framework/TFRDialogoPropiedadesCol.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/TecladoPantalla.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QStyle>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormTFExportarExcelFRBrowse("TFExportarExcel");
} // namespace

namespace {

const QColor kCrema(0xFF, 0xFB, 0xF0);   // $F0FBFF
const QColor kCian(Qt::cyan);

void pinta(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Heights of the quick-filter group folded and unfolded.
constexpr int kAltoPlegado = 15;
constexpr int kAltoDesplegado = 57;

// A key (or, with key -1, a double click) on a control runs a routine that says whether it took it.
class TeclaFiltro : public QObject
{
public:
    TeclaFiltro(QObject *parent, int tecla, std::function<bool()> f) : QObject(parent), m_tecla(tecla), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (m_tecla < 0 && e->type() == QEvent::MouseButtonDblClick)
            return m_f();
        if (m_tecla >= 0 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == m_tecla
            && static_cast<QKeyEvent *>(e)->modifiers() == Qt::NoModifier)
            return m_f();
        return QObject::eventFilter(o, e);
    }

private:
    int m_tecla;
    std::function<bool()> m_f;
};

// A click on the floating help panel hides it.
class ClicOculta : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            static_cast<QWidget *>(o)->hide();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Enter in an edit runs a routine (quick filter, master search).
class EnterFiltro : public QObject
{
public:
    EnterFiltro(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                m_f();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};

} // namespace

TTFRBrowse::TTFRBrowse(QWidget *owner, DataSet *datos) : QDialog(owner), GuardaColumnas(nullptr)
{
    setObjectName(QStringLiteral("TFRBrowse"));
    FDatasetDatos = datos;
    construye();
    GuardaColumnas = TPropiedadesColumnas(DBGDatos);
    // Creation: free memory, defaults, and the touch setting of the workstation.
    LiberaMemoria();
    if (const TLocalConfig *c = TLocalConfig::Global())
        setModoTactil(c->TPVTactil.Valor().toBool());
    setModoBusqueda(false);
    if (FDatasetDatos)
        FiltroMasterDetail = std::make_unique<TColeccionMasterDetail>(FDatasetDatos);
    setTitulo(QStringLiteral("Gestión"));
}

TTFRBrowse::~TTFRBrowse()
{
    m_filtroManual.reset();
    if (FDatasetDatos && FDatasetDatos->active()) {
        try {
            FiltradoConservandoFila(false);
        } catch (...) {
        }
    }
}

void TTFRBrowse::construye()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    auto *PTop = new QWidget(this);
    PTop->setObjectName(QStringLiteral("PTop"));
    auto *lt = new QVBoxLayout(PTop);
    lt->setContentsMargins(0, 0, 0, 0);
    LTituloFormulario = new QLabel(QStringLiteral("Gestión"), PTop);
    LTituloFormulario->setObjectName(QStringLiteral("LTituloFormulario"));
    QFont ft = LTituloFormulario->font();
    ft.setPointSize(ft.pointSize() + 4);
    ft.setBold(true);
    LTituloFormulario->setFont(ft);
    TBBrowse = new QToolBar(PTop);
    TBBrowse->setObjectName(QStringLiteral("TBBrowse"));
    lt->addWidget(LTituloFormulario);
    lt->addWidget(TBBrowse);
    raiz->addWidget(PTop);

    auto accion = [this](QAction *&a, const char *nombre, const QString &caption, const QKeySequence &k = {}) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (!k.isEmpty()) {
            a->setShortcut(k);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
    };
    accion(AcAlta, "AcAlta", QStringLiteral("&Nuevo"));
    accion(AcModificacion, "AcModificacion", QStringLiteral("&Modificar"));
    accion(AcVer, "AcVer", QStringLiteral("&Ver"));
    accion(AcBorrar, "AcBorrar", QStringLiteral("&Borrar"));
    accion(AcImprimir, "AcImprimir", QStringLiteral("&Imprimir"));
    accion(AcImpresos, "AcImpresos", QStringLiteral("Impresos"));
    accion(AcSalir, "AcSalir", QStringLiteral("&Salir"), QKeySequence(Qt::Key_Escape));
    accion(AcOrdenar, "AcOrdenar", QStringLiteral("Ordenar"), QKeySequence(QStringLiteral("Ctrl+O")));
    accion(AcBuscar, "AcBuscar", QStringLiteral("Buscar"), QKeySequence(QStringLiteral("Ctrl+B")));
    accion(AcFiltrar, "AcFiltrar", QStringLiteral("Filtrar"), QKeySequence(QStringLiteral("Ctrl+F")));
    accion(AcPropiedades, "AcPropiedades", QStringLiteral("Propiedades"));
    accion(AcReleer, "AcReleer", QStringLiteral("Releer"), QKeySequence(Qt::Key_F5));
    accion(AcQuitarFiltroRapido, "AcQuitarFiltroRapido", QStringLiteral("Borrar Filtro"));
    accion(AcEscribehoy, "AcEscribehoy", QStringLiteral("Fecha de hoy"));
    accion(AcEscribeVacios, "AcEscribeVacios", QStringLiteral("Ver Vacios"));
    accion(AcEscribeNoVacios, "AcEscribeNoVacios", QStringLiteral("Ver No Vacios"));
    accion(AcEscribeNocontiene, "AcEscribeNocontiene", QStringLiteral("No Contiene"));
    accion(AcExportarExcel, "AcExportarExcel", QStringLiteral("Exp. MS Excel :: OOo Calc"));
    accion(AcFiltroMD, "AcFiltroMD", QString());
    accion(AcReiniciarFiltro, "AcReiniciarFiltro", QStringLiteral("F8"), QKeySequence(Qt::Key_F8));
    accion(AcSeleccionarFiltroRapido, "AcSeleccionarFiltroRapido", QStringLiteral("F7"), QKeySequence(Qt::Key_F7));
    accion(AcAyuda, "AcAyuda", QStringLiteral("Ayuda"));
    AcAyuda->setEnabled(false);
    accion(AcMarcarTelefono, "AcMarcarTelefono", QStringLiteral("&Llamar"), QKeySequence(QStringLiteral("Ctrl+L")));
    accion(AcColgar, "AcColgar", QStringLiteral("Colgar"));
    for (QAction *a : {AcAlta, AcModificacion, AcVer, AcBorrar, AcImprimir, AcSalir})
        TBBrowse->addAction(a);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("RxSplitter1"));
    raiz->addWidget(split, 1);

    // The filter groups scroll when a small screen cannot hold them all: the list keeps its height.
    auto *desplazable = new QScrollArea(split);
    desplazable->setObjectName(QStringLiteral("SBLeft"));
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PLeft = new QWidget;
    PLeft->setObjectName(QStringLiteral("PLeft"));
    desplazable->setWidget(PLeft);
    LayoutIzquierda = new QVBoxLayout(PLeft);
    LayoutIzquierda->setContentsMargins(0, 0, 0, 0);

    GBFiltrar = new QGroupBox(QStringLiteral("Filtro &Rapido"), PLeft);
    GBFiltrar->setObjectName(QStringLiteral("GBFiltrar"));
    auto *lf = new QVBoxLayout(GBFiltrar);
    CBFiltroRS = new QComboBox(GBFiltrar);
    CBFiltroRS->setObjectName(QStringLiteral("CBFiltroRS"));
    EFiltroRS = new QLineEdit(GBFiltrar);
    EFiltroRS->setObjectName(QStringLiteral("EFiltroRS"));
    EFiltroRS->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *botones = new QHBoxLayout;
    auto *sbF8 = new QToolButton(GBFiltrar);
    sbF8->setObjectName(QStringLiteral("SBF8"));
    sbF8->setDefaultAction(AcReiniciarFiltro);
    auto *sbF7 = new QToolButton(GBFiltrar);
    sbF7->setObjectName(QStringLiteral("SBF7"));
    sbF7->setDefaultAction(AcSeleccionarFiltroRapido);
    botones->addWidget(sbF7);
    botones->addWidget(sbF8);
    lf->addWidget(CBFiltroRS);
    lf->addWidget(EFiltroRS);
    lf->addLayout(botones);
    LayoutIzquierda->addWidget(GBFiltrar);

    GroupBox1 = new QGroupBox(QStringLiteral("General"), PLeft);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *lg = new QVBoxLayout(GroupBox1);
    auto enlace = [this, lg](const char *nombre, const QString &texto, QAction *a) {
        auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(texto.toHtmlEscaped()), GroupBox1);
        l->setObjectName(QString::fromLatin1(nombre));
        connect(l, &QLabel::linkActivated, a, &QAction::trigger);
        lg->addWidget(l);
    };
    enlace("LOrdenar", QStringLiteral("Ordenar..."), AcOrdenar);
    auto *buscar = new QAction(this);
    connect(buscar, &QAction::triggered, this, [this] {
        Guardado([this] {
            TFRCrearBusqueda d(this, FDatasetDatos);
            d.RellenaCampos();
            d.setSelectedField(DBGDatos->selectedField());
            if (DialogService::instance().execDialog(d) == QDialog::Accepted && d.SelectedField())
                Buscar(d.SelectedField(), d.Valor());
        });
    });
    enlace("LBuscar", QStringLiteral("Buscar..."), buscar);
    enlace("LFiltrar", QStringLiteral("Filtrar..."), AcFiltrar);
    RxSBAncla = new QToolButton(GroupBox1);
    RxSBAncla->setObjectName(QStringLiteral("RxSBAncla"));
    RxSBAncla->setCheckable(true);
    RxSBAncla->setToolTip(QStringLiteral("Mover/Anclar la posición de las columnas"));
    lg->addWidget(RxSBAncla);
    LayoutIzquierda->addWidget(GroupBox1);

    GBFiltroMD = new QGroupBox(QStringLiteral("Filtro M/D"), PLeft);
    GBFiltroMD->setObjectName(QStringLiteral("GBFiltroMD"));
    auto *lm = new QVBoxLayout(GBFiltroMD);
    CBTablasMaster = new QComboBox(GBFiltroMD);
    CBTablasMaster->setObjectName(QStringLiteral("CBTablasMaster"));
    RxSBFiltroMD = new QToolButton(GBFiltroMD);
    RxSBFiltroMD->setObjectName(QStringLiteral("RxSBFiltroMD"));
    RxSBFiltroMD->setCheckable(true);
    RxSBFiltroMD->setText(QStringLiteral("Filtro M/D"));
    DBGMaster = new DBGrid(GBFiltroMD);
    DBGMaster->setObjectName(QStringLiteral("DBGMaster"));
    DBGMaster->setReadOnly(true);
    GBBuscarDt = new QGroupBox(QStringLiteral("Buscar"), GBFiltroMD);
    GBBuscarDt->setObjectName(QStringLiteral("GBBuscarDt"));
    auto *lb = new QVBoxLayout(GBBuscarDt);
    EBusquedaClave1 = new QLineEdit(GBBuscarDt);
    EBusquedaClave1->setObjectName(QStringLiteral("EBusquedaClave1"));
    EBusquedaAdicional1 = new QLineEdit(GBBuscarDt);
    EBusquedaAdicional1->setObjectName(QStringLiteral("EBusquedaAdicional1"));
    lb->addWidget(EBusquedaClave1);
    lb->addWidget(EBusquedaAdicional1);
    lm->addWidget(CBTablasMaster);
    lm->addWidget(RxSBFiltroMD);
    lm->addWidget(DBGMaster, 1);
    lm->addWidget(GBBuscarDt);
    GBFiltroMD->setVisible(false);
    LayoutIzquierda->addWidget(GBFiltroMD, 1);
    LayoutIzquierda->addStretch();

    auto *cliente = new QWidget(split);
    auto *lc = new QVBoxLayout(cliente);
    lc->setContentsMargins(0, 0, 0, 0);
    DBGDatos = new DBGrid(cliente);
    DBGDatos->setObjectName(QStringLiteral("DBGDatos"));
    DBGDatos->setReadOnly(true);
    DBGDatos->setAlternatingRowColors(true);
    DBGDatos->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGDatos->horizontalHeader()->setSortIndicatorShown(true);
    DBGDatos->horizontalHeader()->setSectionsClickable(true);
    DBGDatos->dataModel()->rowColor = [this](DataSet &d) { return colorFila(d); };
    ILapiz = new QLabel(QStringLiteral("✎"), cliente);
    ILapiz->setObjectName(QStringLiteral("ILapiz"));
    ILapiz->setToolTip(QStringLiteral("Puede Modificar los datos directamente en la rejilla"));
    ILapiz->setVisible(false);
    PTactil = new TecladoPantalla(cliente);
    PTactil->setObjectName(QStringLiteral("PTactil"));
    PTactil->setVisible(false);
    lc->addWidget(ILapiz);
    lc->addWidget(DBGDatos, 1);
    lc->addWidget(PTactil);
    split->setStretchFactor(1, 1);

    PFlotante = new QLabel(this);
    PFlotante->setObjectName(QStringLiteral("PFlotante"));
    PFlotante->setVisible(false);
    PFlotante->setAutoFillBackground(true);
    PFlotante->installEventFilter(new ClicOculta(PFlotante));

    PanelBusqueda = new QWidget(this);
    PanelBusqueda->setObjectName(QStringLiteral("PanelBusqueda"));
    auto *lp = new QHBoxLayout(PanelBusqueda);
    lp->addStretch();
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), PanelBusqueda);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), PanelBusqueda);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    lp->addWidget(BBTOk);
    lp->addWidget(BBTCancelar);
    raiz->addWidget(PanelBusqueda);

    SBEstado = new QStatusBar(this);
    SBEstado->setObjectName(QStringLiteral("SBEstado"));
    SBEstado->setSizeGripEnabled(false);
    const char *paneles[3] = {"Orden", "Filtro", "Otras"};
    for (int i = 0; i < 3; ++i) {
        Panel[i] = new QLabel(SBEstado);
        Panel[i]->setObjectName(QString::fromLatin1(paneles[i]));
        SBEstado->addWidget(Panel[i], i == 1 ? 2 : 1);
    }
    raiz->addWidget(SBEstado);

    // The grid's pop-up menu and the quick filter's.
    MenuGrid = new QMenu(this);
    for (QAction *a : {AcModificacion, AcVer, AcBorrar, AcOrdenar, AcBuscar, AcFiltrar, AcExportarExcel,
                       AcPropiedades, AcImpresos})
        DBGDatos->addAction(a);
    connect(EFiltroRS, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu m(this);
        m.addActions({AcQuitarFiltroRapido, AcEscribehoy, AcEscribeVacios, AcEscribeNoVacios, AcEscribeNocontiene});
        m.exec(EFiltroRS->mapToGlobal(p));
    });
    // "Fecha de hoy" follows the chosen field: offered only for a date field.
    connect(CBFiltroRS, &QComboBox::currentIndexChanged, this, [this] { ActualizarAcciones(); });

    KeyFilter::install(this);
    conectaAcciones();
}

void TTFRBrowse::Guardado(const std::function<void()> &f)
{
    runGuarded(f);
    ActualizarAcciones();
}

void TTFRBrowse::conectaAcciones()
{
    auto on = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { Guardado(f); });
    };
    // After a record form closes the window activates again, whatever the action ended in.
    auto accion = [this](int tipo) {
        struct Activa {
            TTFRBrowse *b;
            ~Activa() { runGuarded([this] { b->FormActivate(); }); }
        } activa{this};
        EjecutarAccion(tipo);
    };
    on(AcAlta, [accion] { accion(1); });
    on(AcModificacion, [accion] { accion(2); });
    on(AcVer, [accion] { accion(3); });
    on(AcBorrar, [accion] { accion(4); });
    auto imprimir = [this] {
        if (OpcionesImpresos.value(QStringLiteral("CampoCodigo")).toString().isEmpty())
            OpcionesImpresos.insert(QStringLiteral("CampoCodigo"), QStringLiteral("CODIGO"));
        if (OpcionesImpresos.value(QStringLiteral("ParametroCampoCodigoFicha")).toString().isEmpty())
            OpcionesImpresos.insert(QStringLiteral("ParametroCampoCodigoFicha"), QStringLiteral("codigo"));
        if (OpcionesImpresos.value(QStringLiteral("UsarEsteNombreDeFormulario")).toString().isEmpty())
            OpcionesImpresos.insert(QStringLiteral("UsarEsteNombreDeFormulario"), UsarEsteNombreDeFormulario);
        QVariantMap p{{QStringLiteral("browse"), QVariant::fromValue<QObject *>(this)},
                      {QStringLiteral("dataset"), QVariant::fromValue<QObject *>(FDatasetDatos)},
                      {QStringLiteral("opciones"), OpcionesImpresos},
                      {QStringLiteral("desdeFicha"), false}};
        CompletarImpresion(p);
        TRegistroVentanas::Ejecutar(QStringLiteral("TFRImpresosDeForm.Ver"), this, p);
        FormActivate();
    };
    on(AcImprimir, imprimir);
    on(AcImpresos, imprimir);
    connect(AcSalir, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    on(AcOrdenar, [this] {
        if (Field *f = DBGDatos->selectedField())
            Ordenar(f);
    });
    on(AcBuscar, [this] {
        Field *f = DBGDatos->selectedField();
        if (!f || !TDM::CanOrderBy(*f))
            return;
        QString valor;
        if (!DialogService::pideTexto(QStringLiteral("Buscar en ") + f->displayName(),
                                                 QStringLiteral("Introduzca el valor a buscar"), valor))
            throw SilentAbort();
        Buscar(f, valor);
    });
    on(AcFiltrar, [this] {
        TFRCrearFiltro::Crear(FDatasetDatos, &Filtros);
        AplicarFiltros();
        Panel[1]->setText(Filtros.TextFilterString());
    });
    on(AcPropiedades, [this] {
        TFRDialogoPropiedadesCol d(this);
        d.Dataset = FDatasetDatos;
        d.GuardaColumnas = &GuardaColumnas;
        DialogService::instance().execDialog(d);
        FormActivate();
    });
    on(AcReleer, [this] { Releer(); });
    auto escribe = [this](const QString &t) {
        EFiltroRS->setText(t);
        AplicarFiltroRapido();
    };
    on(AcQuitarFiltroRapido, [escribe] { escribe(QString()); });
    on(AcEscribehoy, [this, escribe] {
        // Today as the field's cells write it, so the contains-test finds today's rows.
        const int i = CBFiltroRS->currentIndex();
        if (i >= 0 && i < m_camposFiltro.size())
            escribe(TextoFechaFiltro::Texto(*m_camposFiltro.at(i), QDate::currentDate()));
    });
    on(AcEscribeVacios, [escribe] { escribe(QStringLiteral("NULL")); });
    on(AcEscribeNoVacios, [escribe] { escribe(QStringLiteral("NOT NULL")); });
    on(AcEscribeNocontiene, [this, escribe] { escribe(QStringLiteral("-") + EFiltroRS->text()); });
    on(AcExportarExcel, [this] {
        TFExportarExcel d(this, FDatasetDatos);
        if (TDM *dm = TDM::Global())
            dm->RaisePermisosAccTotal(kFormTFExportarExcelFRBrowse.nombre());
        DialogService::instance().execDialog(d);
        FormActivate();
    });
    on(AcFiltroMD, [this] { AcFiltroMDExecute(); });
    connect(RxSBFiltroMD, &QToolButton::clicked, this, [this] {
        // The button shows the filter's state, which only the action changes.
        RxSBFiltroMD->setChecked(!RxSBFiltroMD->isChecked());
        AcFiltroMD->trigger();
    });
    on(AcReiniciarFiltro, [this] {
        EFiltroRS->setFocus();
        EFiltroRS->clear();
        AplicarFiltroRapido();
    });
    on(AcSeleccionarFiltroRapido, [this] {
        CBFiltroRS->setFocus();
        EFiltroRS->clear();
        AplicarFiltroRapido();
        CBFiltroRS->showPopup();
    });
    // Enter in these edits runs their own routine, not the window's move to the next field.
    for (QWidget *w : std::initializer_list<QWidget *>{EFiltroRS, CBFiltroRS, EBusquedaClave1, EBusquedaAdicional1})
        w->setProperty("enterPropio", true);
    EFiltroRS->installEventFilter(new EnterFiltro(this, [this] {
        Guardado([this] {
            AplicarFiltroRapido();
            if (!EFiltroRS->text().isEmpty())
                DBGDatos->setFocus();
        });
    }));
    // Down or Up in the quick filter goes to the list with what was typed applied, on its current
    // row: a search is typed, walked with the arrows and picked with Enter, without the mouse.
    for (const int tecla : {int(Qt::Key_Down), int(Qt::Key_Up)})
        EFiltroRS->installEventFilter(new TeclaFiltro(this, tecla, [this] {
            Guardado([this] { AplicarFiltroRapido(); });
            DBGDatos->setFocus();
            // The list's own current row becomes the grid's, so the next arrow goes on from it.
            if (!DBGDatos->currentIndex().isValid() && FDatasetDatos && FDatasetDatos->active() && !FDatasetDatos->isEmpty()) {
                int columna = 0;
                while (columna + 1 < DBGDatos->model()->columnCount() && DBGDatos->isColumnHidden(columna))
                    ++columna;
                DBGDatos->setCurrentIndex(DBGDatos->model()->index(std::max(0, FDatasetDatos->currentRow()), columna));
            }
            return true;
        }));
    CBFiltroRS->installEventFilter(new EnterFiltro(this, [this] { EFiltroRS->setFocus(); }));
    // Down on the closed field list drops it.
    CBFiltroRS->installEventFilter(new TeclaFiltro(this, Qt::Key_Down, [this] {
        if (CBFiltroRS->view() && CBFiltroRS->view()->isVisible())
            return false;
        CBFiltroRS->showPopup();
        return true;
    }));
    // A double click on the quick-filter group folds it to its caption or unfolds it, a pixel a step.
    GBFiltrar->installEventFilter(new TeclaFiltro(this, -1, [this] {
        const int alto = GBFiltrar->maximumHeight() <= kAltoPlegado ? kAltoDesplegado : kAltoPlegado;
        auto *anim = new QVariantAnimation(GBFiltrar);
        anim->setStartValue(qMin(GBFiltrar->height(), kAltoDesplegado));
        anim->setEndValue(alto);
        anim->setDuration(qAbs(kAltoDesplegado - kAltoPlegado) * 4);
        connect(anim, &QVariantAnimation::valueChanged, GBFiltrar, [this](const QVariant &v) {
            GBFiltrar->setMaximumHeight(v.toInt());
        });
        connect(anim, &QVariantAnimation::finished, GBFiltrar, [this, alto] {
            // Unfolded, the group takes its natural height again.
            GBFiltrar->setMaximumHeight(alto == kAltoPlegado ? kAltoPlegado : QWIDGETSIZE_MAX);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        return true;
    }));
    auto buscaMaster = [this](bool adicional) {
        TFiltroMasterDetail *f = FiltroMasterDetail && CBTablasMaster->currentIndex() >= 0
                                         && CBTablasMaster->currentIndex() < FiltroMasterDetail->count()
                                     ? &FiltroMasterDetail->at(CBTablasMaster->currentIndex())
                                     : nullptr;
        if (!f || !f->TablaMaster)
            return;
        const QString campo = adicional ? f->AdicionalMaster : f->CampoMaster;
        const QString texto = adicional ? EBusquedaAdicional1->text() : EBusquedaClave1->text();
        // The master grid is ordered by the field searched, then the row found is made current.
        if (!campo.isEmpty())
            f->TablaMaster->setIndexFieldNames(campo);
        f->TablaMaster->locate(campo, texto, CaseInsensitive | PartialKey);
    };
    EBusquedaClave1->installEventFilter(new EnterFiltro(this, [this, buscaMaster] { Guardado([&] { buscaMaster(false); }); }));
    EBusquedaAdicional1->installEventFilter(new EnterFiltro(this, [this, buscaMaster] { Guardado([&] { buscaMaster(true); }); }));
    connect(RxSBAncla, &QToolButton::toggled, this, [this](bool on) { DBGDatos->horizontalHeader()->setSectionsMovable(on); });
    connect(DBGDatos->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { Guardado([this, c] { OrdenarPorTitulo(c); }); });
    connect(DBGDatos, &QAbstractItemView::doubleClicked, this, [this] {
        if (FModoBusqueda)
            BBTOk->click();
        else
            AcModificacion->trigger();
    });
    DBGDatos->installEventFilter(new EnterFiltro(this, [this] {
        if (FModoBusqueda)
            BBTOk->click();
    }));
    connect(BBTOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BBTCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TTFRBrowse::setTitulo(const QString &t)
{
    FTitulo = t;
    setWindowTitle(t);
    LTituloFormulario->setText(t);
}

void TTFRBrowse::setDatasetDatos(DataSet *d)
{
    FDatasetDatos = d;
    if (!FiltroMasterDetail || FiltroMasterDetail->TDt != d)
        FiltroMasterDetail = std::make_unique<TColeccionMasterDetail>(d);
}

void TTFRBrowse::setModoBusqueda(bool on)
{
    FModoBusqueda = on;
    PanelBusqueda->setVisible(on);
}

void TTFRBrowse::setEscribirEnElGrid(bool on)
{
    FEscribirEnElGrid = on && !SoloLectura;
    DBGDatos->setReadOnly(!FEscribirEnElGrid);
    DBGDatos->setEditTriggers(FEscribirEnElGrid ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    ILapiz->setVisible(FEscribirEnElGrid);
}

void TTFRBrowse::setModoTactil(bool on)
{
    FModoTactil = on;
    PTactil->setVisible(on);
    if (on) {
        QFont f = DBGDatos->font();
        f.setPointSize(16);
        DBGDatos->setFont(f);
    }
}

int TTFRBrowse::Mostrar(TTFRBrowse &browse)
{
    browse.ValidarPermisos(true);
    return DialogService::instance().execDialog(browse);
}

bool TTFRBrowse::Gestionar(QWidget *owner, DataSet *datos)
{
    TTFRBrowse b(owner, datos);
    Mostrar(b);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Showing and activation

void TTFRBrowse::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_mostrada) {
        m_mostrada = true;
        runGuarded([this] {
            FormShow();
            FormActivate();
        });
        ActualizarAcciones();
        PonTamano();
    }
}

QString TTFRBrowse::NombreTamano() const
{
    return UsarEsteNombreDeFormulario.isEmpty() ? objectName() : UsarEsteNombreDeFormulario;
}

QSize TTFRBrowse::TamanoPropuesto() const
{
    // The filters beside every column of the list, and some twenty rows of it.
    int columnas = DBGDatos->verticalHeader()->width() + 2 * DBGDatos->frameWidth()
                   + DBGDatos->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < DBGDatos->model()->columnCount(); ++c)
        if (!DBGDatos->isColumnHidden(c))
            columnas += DBGDatos->columnWidth(c);
    const int filtros = PLeft->sizeHint().width() + 16;
    const int filas = DBGDatos->horizontalHeader()->height() + 20 * DBGDatos->verticalHeader()->defaultSectionSize();
    const int resto = sizeHint().height() - DBGDatos->sizeHint().height();
    return QSize(filtros + columnas + 24, qMax(resto + filas, PLeft->sizeHint().height() + resto));
}

void TTFRBrowse::PonTamano()
{
    const TamanoVentana::Guardado g = TamanoVentana::Lee(NombreTamano());
    m_tamanoInicial = TamanoVentana::Ajusta(*this, g.valido() ? g.tamano : TamanoPropuesto());
    resize(m_tamanoInicial);
    m_tamanoInicial = size();
    // The splitter gives the filters the room they ask for, the list the rest.
    if (auto *split = findChild<QSplitter *>(QStringLiteral("RxSplitter1")))
        split->setSizes({PLeft->sizeHint().width() + 16, qMax(0, m_tamanoInicial.width() - PLeft->sizeHint().width() - 16)});
    if (g.maximizada)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TTFRBrowse::FormShow()
{
    // Other windows' pending work is theirs to commit: showing a list never commits it.
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TTFRBrowse::FormActivate()
{
    ValidarPermisos(false);
    if (SinPermiso || !FDatasetDatos) {
        ActualizarAcciones();
        return;
    }
    // Read first: the columns and the quick-filter list are built from the fields.
    Releer();
    if (DBGDatos->dataSet() != FDatasetDatos)
        DBGDatos->setDataSet(FDatasetDatos);
    // The actions follow the rows: a read-only row, an emptied list, a filter that hides every row.
    connect(FDatasetDatos, &DataSet::currentChanged, this, &TTFRBrowse::ActualizarAcciones, Qt::UniqueConnection);
    connect(FDatasetDatos, &DataSet::dataChanged, this, &TTFRBrowse::ActualizarAcciones, Qt::UniqueConnection);
    CargarColumnas();
    // The quick-filter field list, rebuilt from the dataset's fields.
    if (!m_filtroManual && FDatasetDatos->fieldCount() > 0)
        m_filtroManual = std::make_unique<TFiltroManual>(FDatasetDatos, FDatasetDatos->field(0));
    m_camposFiltro.clear();
    QStringList nombres;
    if (m_filtroManual)
        m_filtroManual->FillTstrings(nombres, m_camposFiltro);
    {
        const QSignalBlocker b(CBFiltroRS);
        CBFiltroRS->clear();
        CBFiltroRS->addItems(nombres);
    }
    PonerCampoFiltroDefecto();
    GBFiltroMD->setVisible(TieneFiltroMD);
    if (FiltroMasterDetail) {
        if (FiltroMasterDetail->count() > 0 && !FiltroMasterDetail->Aplicado()) {
            const QSignalBlocker b(CBTablasMaster);
            CBTablasMaster->clear();
            CBTablasMaster->addItems(FiltroMasterDetail->Descripciones());
            CBTablasMaster->setCurrentIndex(0);
            // The master grid picks a row by its code and name: never every column of the
            // master (a customer's web-shop password among them).
            const TFiltroMasterDetail &f = FiltroMasterDetail->at(0);
            DBGMaster->setDataSet(f.TablaMaster);
            DBGMaster->dataModel()->setColumns({f.CampoMaster, f.AdicionalMaster});
            RxSBFiltroMD->setChecked(false);
            DBGMaster->setEnabled(false);
            EBusquedaClave1->setEnabled(false);
            EBusquedaAdicional1->setEnabled(false);
            CBTablasMaster->setEnabled(true);
            pinta(CBTablasMaster, kCrema);
        } else if (FiltroMasterDetail->count() == 0) {
            GBFiltroMD->setVisible(false);
        }
    }
    EFiltroRS->setFocus();
    if (!FModoBusqueda && FDatasetDatos->active())
        FDatasetDatos->first();
    if (const TLocalConfig *c = TLocalConfig::Global(); c && c->ConfigurarForms()) {
        ActivarColorGrid = false;
        ActivarColorSerie = false;
    }
    marcaOrden();
    ActualizarAcciones();
}

int TTFRBrowse::ValidarPermisos(bool lanzar)
{
    TDM *dm = TDM::Global();
    if (!dm)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    int nivel;
    if (!UsarEsteNombreDeFormulario.isEmpty()) {
        nivel = dm->validausuario(UsarEsteNombreDeFormulario);
    } else {
        UsarEsteNombreDeFormulario = objectName();
        nivel = dm->validausuario(UsarEsteNombreDeFormulario);
        if (nivel == 3) {
            const QString padre = NombreClasePadre(this);
            const QString nombre = padre.mid(1);
            if (!nombre.isEmpty()) {
                UsarEsteNombreDeFormulario = nombre;
                nivel = dm->validausuario(nombre);
            }
        }
    }
    SinPermiso = nivel == 2 || nivel == 3;
    SoloLectura = nivel == 1 || SinPermiso;
    if (SoloLectura && FEscribirEnElGrid)
        setEscribirEnElGrid(false);
    if (GuardaColumnas.UsarEsteNombreDeFormulario.isEmpty())
        GuardaColumnas.UsarEsteNombreDeFormulario = UsarEsteNombreDeFormulario;
    if (OpcionesImpresos.value(QStringLiteral("UsarEsteNombreDeFormulario")).toString().isEmpty())
        OpcionesImpresos.insert(QStringLiteral("UsarEsteNombreDeFormulario"), UsarEsteNombreDeFormulario);
    if (lanzar && nivel == 2)
        throw DataSetError(TextoRSE("RSE_SIN_PERMISO_FORMULARIO"));
    if (lanzar && nivel == 3)
        throw DataSetError(TextoRSE("RSE_FORMULARIO_DESCONOCIDO", {UsarEsteNombreDeFormulario}));
    return nivel;
}

void TTFRBrowse::CargarColumnas()
{
    TDM *dm = TDM::Global();
    bool cargada = false;
    m_campoFiltroDefecto = 0;
    if (dm && !GuardaColumnas.UsarEsteNombreDeFormulario.isEmpty()) {
        Table &t = dm->TFormulario;
        if (!t.active())
            t.open();
        if (t.locate(QStringLiteral("NOMBREINTERNO"), GuardaColumnas.UsarEsteNombreDeFormulario, CaseInsensitive)) {
            m_campoFiltroDefecto = t[QStringLiteral("CAMPOFILTRODEFECTO")].asInteger();
            Field *op = t.findField(QStringLiteral("OPCIONES"));
            if (op && !op->isNull()) {
                try {
                    GuardaColumnas.LoadFromBlob(op);
                    cargada = true;
                } catch (const DataSetError &) {
                    // An unreadable layout: the defaults below, the stored row untouched.
                }
            }
        }
    }
    if (!cargada) {
        for (int i = 0; i < FDatasetDatos->fieldCount(); ++i) {
            Field *f = FDatasetDatos->field(i);
            switch (f->dataType()) {
            case FieldType::SmallInt:
            case FieldType::Integer:
                f->setDisplayWidth(3);
                break;
            case FieldType::Float:
            case FieldType::Numeric:
                f->setDisplayWidth(5);
                if (f->displayFormat().isEmpty())
                    f->setDisplayFormat(QStringLiteral("#,#0.##"));
                break;
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::DateTime:
                if (f->displayFormat().isEmpty())
                    f->setDisplayFormat(QStringLiteral("dd/mm/yy"));
                f->setDisplayWidth(6);
                break;
            default:
                if (f->size() > 30)
                    f->setDisplayWidth(30);
            }
        }
        if (GuardaColumnas.GridCols.isEmpty())
            GuardaColumnas.Restaurar(*FDatasetDatos);
    }
    // Codes of the small tables with their names, yes/no columns as words, read from the database
    // the list shows (the companies and years live in the multi-company one).
    Connection *db = dm ? &dm->connection() : nullptr;
    if (auto *t = qobject_cast<Table *>(FDatasetDatos))
        db = &t->connection();
    else if (auto *q = qobject_cast<Query *>(FDatasetDatos))
        db = &q->connection();
    if (db)
        TPresentacionCodigos::Aplicar(*FDatasetDatos, *db);
    GuardaColumnas.Aplicar();
}

void TTFRBrowse::PonerCampoFiltroDefecto()
{
    const QSignalBlocker b(CBFiltroRS);
    if (m_campoFiltroDefecto >= 0 && m_campoFiltroDefecto < CBFiltroRS->count())
        CBFiltroRS->setCurrentIndex(m_campoFiltroDefecto);
    else if (CBFiltroRS->count() > 0)
        CBFiltroRS->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------------
// Actions and their predicates

bool TTFRBrowse::hayFila() const
{
    return FDatasetDatos && FDatasetDatos->active() && FDatasetDatos->rowCount() > 0;
}

void TTFRBrowse::ActualizarAcciones()
{
    const bool forma = !TformDeDatos.isEmpty();
    const bool fila = hayFila();
    bool soloLecturaFila = false;
    try {
        soloLecturaFila = fila && RegistroSoloLectura();
    } catch (...) {
    }
    AcAlta->setEnabled(forma && !SoloLectura);
    AcModificacion->setEnabled(forma && fila && !SoloLectura && !soloLecturaFila);
    AcVer->setEnabled(forma && fila && !SinPermiso);
    AcBorrar->setEnabled(AcModificacion->isEnabled());
    const bool imprimir = fila && !OpcionesImpresos.value(QStringLiteral("NOImprimir")).toBool() && !SinPermiso;
    AcImprimir->setEnabled(imprimir);
    AcImpresos->setEnabled(imprimir);
    AcPropiedades->setEnabled(!SoloLectura);
    for (QAction *a : {AcOrdenar, AcBuscar, AcFiltrar, AcReleer, AcExportarExcel, AcQuitarFiltroRapido,
                       AcEscribeVacios, AcEscribeNoVacios, AcEscribeNocontiene, AcFiltroMD, AcReiniciarFiltro,
                       AcSeleccionarFiltroRapido})
        a->setEnabled(!SinPermiso);
    const int i = CBFiltroRS->currentIndex();
    Field *campo = i >= 0 && i < m_camposFiltro.size() ? m_camposFiltro.at(i) : nullptr;
    AcEscribehoy->setEnabled(!SinPermiso && campo && fieldtype::isDateTime(campo->dataType()));
    // A record form that is not part of this build: the actions say so.
    if (forma && !TRegistroVentanas::Disponible(TformDeDatos))
        for (QAction *a : {AcAlta, AcModificacion, AcVer, AcBorrar})
            a->setToolTip(TRegistroVentanas::TextoNoDisponible());
}

bool TTFRBrowse::RegistroSoloLectura()
{
    if (campoCondicionLectura.isEmpty() || !FDatasetDatos)
        return false;
    Field *f = FDatasetDatos->findField(campoCondicionLectura);
    if (!f)
        return false;
    const QVariant v = f->value();
    if (valorCondicionLectura.isNull() || !valorCondicionLectura.isValid())
        return !v.isNull();
    return v.isNull() || v.toString() != valorCondicionLectura.toString();
}

Transaction &TTFRBrowse::TransaccionAcciones() const
{
    DataSet *d = DatasetEdicion();
    if (auto *t = qobject_cast<Table *>(d))
        return t->transaction() ? *t->transaction() : t->connection().defaultTransaction();
    if (auto *q = qobject_cast<Query *>(d))
        return q->transaction() ? *q->transaction() : q->connection().defaultTransaction();
    throw DataSetError(TextoRSE("RSE_LISTA_SIN_TABLA"));
}

void TTFRBrowse::EjecutarAccion(int Tipo)
{
    if (!TformDeDatos.isEmpty() && !TRegistroVentanas::Disponible(TformDeDatos))
        throw DataSetError(TRegistroVentanas::TextoNoDisponible() + QStringLiteral(": ") + TformDeDatos);
    bool otra = true;
    while (otra) {
        Transaction &t = TransaccionAcciones();
        bool inicie = false;
        if (UsarTransaccion && !t.inTransaction()) {
            t.start();
            inicie = true;
        }
        // The list is read again whatever happened, unless a separate entry form did it.
        auto releer = [this] {
            if (FormAlta.isEmpty())
                Releer();
        };
        try {
            switch (Tipo) {
            case 1: DoAlta(); break;
            case 2: DoModificacion(); break;
            case 3: DoVer(); break;
            case 4:
                if (CompruebaBorrado && FDatasetDatos && FDatasetDatos->active() && !FDatasetDatos->isEmpty())
                    CompruebaBorrado(*FDatasetDatos);
                DoBorrar();
                break;
            default: break;
            }
            if (Tipo == 4) {
                otra = false;
            } else if (FormAlta.isEmpty()) {
                const bool ok = AbrirFormDatos();
                // A record form that leaves the row to its opener (the user's) is accepted with
                // the row posted here, inside the action's transaction: never committed unposted.
                if (ok)
                    if (DataSet *e = DatasetEdicion(); e && e->isEditing())
                        e->post();
                otra = Tipo == 1 && ok && RepetibleIntro;
                if (!ok)
                    throw SilentAbort();
            } else {
                otra = false;
                // The record form answers for its row as in the other branch: what it wrote into
                // the action's transaction stays only when it closed with OK.
                if ((Tipo == 2 || Tipo == 3) && !AbrirFormDatos())
                    throw SilentAbort();
            }
        } catch (...) {
            // A record left half-typed must not reach a later post.
            if (DataSet *e = DatasetEdicion(); e && e->isEditing())
                e->cancel();
            if (inicie && t.inTransaction())
                t.rollback();
            try {
                releer();
            } catch (...) {
            }
            throw;
        }
        if (inicie && t.inTransaction()) {
            try {
                t.commit();
            } catch (...) {
                // A refused commit is shown; nothing stays half-done behind it.
                if (t.inTransaction())
                    t.rollback();
                try {
                    releer();
                } catch (...) {
                }
                throw;
            }
        }
        releer();
    }
}

void TTFRBrowse::DoAlta()
{
    DatasetEdicion()->insert();
}

void TTFRBrowse::DoModificacion()
{
    DatasetEdicion()->edit();
}

void TTFRBrowse::DoBorrar()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        throw SilentAbort();
    DatasetEdicion()->deleteRecord();
}

void TTFRBrowse::Releer()
{
    if (!FDatasetDatos)
        return;
    if (FDatasetDatos->active())
        FDatasetDatos->refresh();
    else
        FDatasetDatos->open();
}

bool TTFRBrowse::AbrirFormDatos()
{
    auto w = TRegistroVentanas::CrearVentana(TformDeDatos, this);
    const QPalette antes = DBGDatos->palette();
    QPalette p = antes;
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    DBGDatos->setPalette(p);
    int r = QDialog::Rejected;
    try {
        r = DialogService::instance().execDialog(*w);
    } catch (...) {
        pinta(DBGDatos, kCrema);
        throw;
    }
    w.reset();
    pinta(DBGDatos, kCrema);
    return r == QDialog::Accepted;
}

void TTFRBrowse::MarcarComoEmitido()
{
    const QString campo = OpcionesImpresos.value(QStringLiteral("CampoEmitido")).toString();
    if (campo.isEmpty())
        return;
    // "TABLA.CAMPO" names the table's field; the edited dataset holds it.
    const QString nombre = campo.section(QLatin1Char('.'), -1);
    DataSet *d = DatasetEdicion();
    d->edit();
    d->fieldByName(nombre)->setValue(1);
    d->post();
}

// ---------------------------------------------------------------------------------------------
// Filters, search, ordering

void TTFRBrowse::ColoreaFiltroRapido(bool activo)
{
    pinta(EFiltroRS, activo ? kCian : kCrema);
}

void TTFRBrowse::AplicarFiltroRapido()
{
    if (!m_filtroManual || !FDatasetDatos)
        return;
    const int i = CBFiltroRS->currentIndex();
    if (i >= 0 && i < m_camposFiltro.size())
        m_filtroManual->CampoCompara = m_camposFiltro.at(i);
    const bool activo = !EFiltroRS->text().trimmed().isEmpty();
    m_filtroManual->setCadenaContenida(EFiltroRS->text());
    m_filtroManual->setActive(activo);
    ColoreaFiltroRapido(activo);
    if (filtroActivoSiempre && !FDatasetDatos->filter().trimmed().isEmpty())
        FDatasetDatos->setFiltered(true);
    ActualizarAcciones();
}

void TTFRBrowse::AplicarFiltros()
{
    FDatasetDatos->setFilterOptions(Filtros.Options());
    const QString texto = Filtros.FullFilterString();
    FDatasetDatos->setFilter(texto);
    FDatasetDatos->setFiltered(!texto.trimmed().isEmpty() || (m_filtroManual && m_filtroManual->Active()));
}

void TTFRBrowse::OrdenarPor(const QList<Field *> &campos)
{
    QStringList n;
    for (Field *f : campos)
        n << f->fieldName();
    FDatasetDatos->setIndexFieldNames(n.join(QLatin1Char(';')));
}

void TTFRBrowse::Ordenar(const QList<Field *> &campos)
{
    if (campos.isEmpty())
        return;
    OrdenarPor(campos);
    CamposOrdenacion = campos;
    Panel[0]->setText(campos.first()->displayName());
    marcaOrden();
}

void TTFRBrowse::marcaOrden()
{
    QHeaderView *h = DBGDatos->horizontalHeader();
    if (CamposOrdenacion.isEmpty()) {
        h->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    const int c = DBGDatos->dataModel()->columnOf(CamposOrdenacion.first()->fieldName());
    h->setSortIndicator(c, Qt::DescendingOrder);
}

bool TTFRBrowse::OrdenarPorTitulo(int columna)
{
    Field *f = DBGDatos->dataModel()->fieldAt(columna);
    if (!f)
        return false;
    if (!TDM::CanOrderBy(*f)) {
        marcaOrden();
        throw DataSetError(TextoRSE("RSE_ORDEN_CALCULADO", {f->displayName()}));
    }
    Ordenar(f);
    return true;
}

void TTFRBrowse::Buscar(Field *campo, const QString &texto)
{
    FDatasetDatos->locate(campo->fieldName(), texto, CaseInsensitive | PartialKey);
}

void TTFRBrowse::Filtrar(Field *campo, const QString &operador, const QString &valor)
{
    Filtrar(QList<Field *>{campo}, QStringList{valor}, QStringList{operador});
}

void TTFRBrowse::Filtrar(const QList<Field *> &campos, const QStringList &valores, const QStringList &operadores)
{
    if (campos.size() != valores.size() || campos.size() != operadores.size())
        throw DataSetError(TextoRSE("RSE_FILTRO_INCOMPLETO"));
    for (int i = 0; i < campos.size(); ++i)
        Filtros.Add(campos.at(i), operadores.at(i), QStringLiteral("AND"), valores.at(i));
    FDatasetDatos->setFilterOptions(Filtros.Options());
    FDatasetDatos->setFilter(Filtros.FullFilterString());
    FDatasetDatos->setFiltered(true);
    Panel[1]->setText(Filtros.TextFilterString());
}

void TTFRBrowse::QuickReference(QWidget *control, const QString &texto)
{
    PFlotante->setText(texto);
    const QPoint p = control->mapTo(this, QPoint(8, control->height() + 4));
    PFlotante->move(p);
    PFlotante->adjustSize();
    PFlotante->setVisible(true);
    PFlotante->raise();
}

void TTFRBrowse::FiltradoConservandoFila(bool filtrado)
{
    if (!FDatasetDatos || !FDatasetDatos->active())
        return;
    Field *id = FDatasetDatos->findField(CampoIdDatasetDatos);
    if (FDatasetDatos->rowCount() == 0 || !id) {
        FDatasetDatos->setFiltered(filtrado);
        return;
    }
    const QString valor = id->asString();
    FDatasetDatos->setFiltered(filtrado);
    FDatasetDatos->locate(CampoIdDatasetDatos, valor);
}

void TTFRBrowse::AcFiltroMDExecute()
{
    if (!FiltroMasterDetail || FiltroMasterDetail->count() == 0)
        return;
    const int i = qMax(0, CBTablasMaster->currentIndex());
    TFiltroMasterDetail &f = FiltroMasterDetail->at(i);
    DBGMaster->setDataSet(f.TablaMaster);
    if (f.TablaMaster && !f.TablaMaster->active())
        f.TablaMaster->open();
    DBGMaster->dataModel()->setColumns({f.CampoMaster, f.AdicionalMaster});
    f.filtrar(ModeloMD());
    TrasFiltroMD();
    const bool on = f.Filtrado;
    RxSBFiltroMD->setChecked(on);
    DBGMaster->setEnabled(on);
    GBBuscarDt->setEnabled(on);
    EBusquedaClave1->setEnabled(on);
    EBusquedaAdicional1->setEnabled(on);
    CBTablasMaster->setEnabled(!on);
    pinta(CBTablasMaster, on ? kCian : kCrema);
}

QColor TTFRBrowse::colorFila(DataSet &d) const
{
    if (ActivarColorSerie) {
        if (Field *s = d.findField(QStringLiteral("C_SERIE")))
            return TDM::colorSegunSerie(s->asString());
        return {};
    }
    if (ActivarColorGrid && !CampoColor.isEmpty()) {
        if (Field *c = d.findField(CampoColor))
            return c->asInteger() != 0 ? ColorUno : ColorCero;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Closing

void TTFRBrowse::FormCloseQuery(int resultado)
{
    if (resultado == QDialog::Accepted && FDatasetDatos && FDatasetDatos->active())
        FiltradoConservandoFila(false);
}

void TTFRBrowse::done(int r)
{
    // The size the user gave the list is the one it opens at next time on this workstation.
    if (m_mostrada) {
        const bool maximizada = isMaximized();
        const QSize tamano = maximizada ? normalGeometry().size() : size();
        if (tamano != m_tamanoInicial || maximizada != TamanoVentana::Lee(NombreTamano()).maximizada)
            TamanoVentana::Guarda(NombreTamano(), tamano, maximizada);
    }
    try {
        FormCloseQuery(r);
    } catch (...) {
        DialogService::showException(std::current_exception());
        return;
    }
    QDialog::done(r);
}

void TTFRBrowse::AnadeAccion(QAction *accion, bool boton)
{
    bool separador = false;
    for (QAction *a : DBGDatos->actions())
        if (a->isSeparator())
            separador = true;
    if (!separador) {
        auto *s = new QAction(this);
        s->setSeparator(true);
        DBGDatos->addAction(s);
    }
    DBGDatos->addAction(accion);
    if (boton)
        TBBrowse->addAction(accion);
}
