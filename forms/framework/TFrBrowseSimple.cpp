#include "forms/framework/TFrBrowseSimple.h"
#include "core/TUtilDatos.h"

#include "core/TIdioma.h"
#include "core/TUtilFormularios.h"
#include "data/TDM.h"
#include "forms/framework/TFiltro.h"
#include "forms/framework/TFiltroManual.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/TecladoPantalla.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TFrBrowseSimple::TFrBrowseSimple(QWidget *owner, MemDataSet *origen) : QDialog(owner)
{
    construye();
    if (!origen->active())
        origen->open();
    CDSDatos->cloneCursor(origen, true, false);
    // The clone's fields are its own: they take the field conventions, without reopening.
    TUtilDatos::PreparaTablas({CDSDatos}, false);
}

TFrBrowseSimple::TFrBrowseSimple(QWidget *owner, const QString &sql) : QDialog(owner)
{
    construye();
    TDM *dm = TDM::Global();
    if (!dm)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    dm->Canal.AbreConsultaDirectaClon(sql, *CDSDatos);
    TUtilDatos::PreparaTablas({CDSDatos}, false);
}

TFrBrowseSimple::~TFrBrowseSimple() = default;

void TFrBrowseSimple::construye()
{
    setObjectName(QStringLiteral("TFrBrowseSimple"));
    setWindowState(Qt::WindowMaximized);
    CDSDatos = new MemDataSet(this);
    CDSDatos->setObjectName(QStringLiteral("CDSDatos"));
    auto *raiz = new QVBoxLayout(this);
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("PBrowseSimple"));
    raiz->addWidget(p, 1);
    auto *lp = new QVBoxLayout(p);
    PTitulo = new QLabel(p);
    PTitulo->setObjectName(QStringLiteral("PTitulo"));
    lp->addWidget(PTitulo);
    auto *h = new QHBoxLayout;
    auto *izq = new QVBoxLayout;
    CBFiltroRS = new QComboBox(p);
    CBFiltroRS->setObjectName(QStringLiteral("CBFiltroRS"));
    EFiltroRS = new QLineEdit(p);
    EFiltroRS->setObjectName(QStringLiteral("EFiltroRS"));
    auto *f8 = new QPushButton(QStringLiteral("F8"), p);
    f8->setShortcut(QKeySequence(Qt::Key_F8));
    auto *f7 = new QPushButton(QStringLiteral("F7"), p);
    f7->setShortcut(QKeySequence(Qt::Key_F7));
    izq->addWidget(CBFiltroRS);
    izq->addWidget(EFiltroRS);
    izq->addWidget(f7);
    izq->addWidget(f8);
    izq->addStretch();
    h->addLayout(izq);
    DBGDatos = new DBGrid(p);
    DBGDatos->setObjectName(QStringLiteral("DBGDatos"));
    DBGDatos->setReadOnly(true);
    DBGDatos->setDataSet(CDSDatos);
    h->addWidget(DBGDatos, 1);
    PScroll = new QWidget(p);
    PScroll->setObjectName(QStringLiteral("PScroll"));
    auto *ls = new QVBoxLayout(PScroll);
    const std::pair<const char *, QAbstractSlider::SliderAction> botones[] = {
        {"+", QAbstractSlider::SliderSingleStepSub}, {"+ pag", QAbstractSlider::SliderPageStepSub},
        {"-", QAbstractSlider::SliderSingleStepAdd}, {"Peg -", QAbstractSlider::SliderPageStepAdd}};
    for (const auto &[t, accion] : botones) {
        auto *b = new QPushButton(QString::fromUtf8(t), PScroll);
        // Finger-sized, and the focus stays in the quick filter.
        b->setMinimumSize(TecladoPantalla::kAnchoTecla, TecladoPantalla::kAltoTecla);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, accion = accion] { DBGDatos->verticalScrollBar()->triggerAction(accion); });
        ls->addWidget(b);
    }
    PScroll->setVisible(false);
    h->addWidget(PScroll);
    lp->addLayout(h);
    TKBoard = new TecladoPantalla(p);
    TKBoard->setObjectName(QStringLiteral("TKBoard"));
    TKBoard->setVisible(false);
    lp->addWidget(TKBoard);
    PanelBusqueda = new QWidget(this);
    PanelBusqueda->setObjectName(QStringLiteral("PanelBusqueda"));
    auto *lb = new QHBoxLayout(PanelBusqueda);
    lb->addStretch();
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), PanelBusqueda);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), PanelBusqueda);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    lb->addWidget(BBTOk);
    lb->addWidget(BBTCancelar);
    PanelBusqueda->setVisible(false);
    raiz->addWidget(PanelBusqueda);
    connect(BBTOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBTCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(EFiltroRS, &QLineEdit::returnPressed, this, [this] {
        runGuarded([this] { AplicarFiltro(); });
        if (!EFiltroRS->text().isEmpty())
            DBGDatos->setFocus();
    });
    connect(f8, &QPushButton::clicked, this, [this] {
        EFiltroRS->setFocus();
        EFiltroRS->clear();
        runGuarded([this] { AplicarFiltro(); });
    });
    connect(f7, &QPushButton::clicked, this, [this] {
        CBFiltroRS->setFocus();
        EFiltroRS->clear();
        runGuarded([this] { AplicarFiltro(); });
        CBFiltroRS->showPopup();
    });
    connect(DBGDatos, &QAbstractItemView::doubleClicked, this, [this] {
        if (PanelBusqueda->isVisible())
            BBTOk->click();
    });
    connect(DBGDatos->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { runGuarded([&] { TUtilFormularios::OrdenaColumna(DBGDatos, c); }); });
    DBGDatos->installEventFilter(this);
    // No button answers Enter for the window: Enter in the quick filter filters (a default "F8"
    // would clear the text again, a default "Aceptar" would pick a row while typing).
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

bool TFrBrowseSimple::eventFilter(QObject *o, QEvent *e)
{
    // The list never appends rows nor deletes them from the keyboard; Enter moves on like Tab.
    if (o == DBGDatos && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        int tecla = k->key();
        TUtilFormularios::GridKeyDownSinBorrar(o, tecla, k->modifiers());
        if (tecla == 0)
            return true;
        if (!k->text().isEmpty()) {
            QChar c = k->text().at(0);
            TUtilFormularios::EnterComoTab(o, c);
            if (c.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrBrowseSimple::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_activada)
        return;
    m_activada = true;
    Campos = TFiltroManual::CamposFiltrables(*CDSDatos);
    CBFiltroRS->clear();
    for (Field *f : Campos)
        CBFiltroRS->addItem(f->displayName());
    CBFiltroRS->setCurrentIndex(Campos.isEmpty() ? -1 : 0);
    EFiltroRS->setFocus();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrBrowseSimple::setTitulo(const QString &t)
{
    setWindowTitle(t);
    PTitulo->setText(t);
}

void TFrBrowseSimple::setModoBusqueda(bool on)
{
    PanelBusqueda->setVisible(on);
}

void TFrBrowseSimple::setModoTactil(bool on)
{
    TKBoard->setVisible(on);
    PScroll->setVisible(on);
    if (on) {
        QFont f = font();
        f.setPointSize(16);
        setFont(f);
    }
}

void TFrBrowseSimple::AplicarFiltro()
{
    if (Campos.isEmpty())
        Campos = TFiltroManual::CamposFiltrables(*CDSDatos);
    const int i = CBFiltroRS->currentIndex();
    Field *f = i >= 0 && i < Campos.size() ? Campos.at(i) : (Campos.isEmpty() ? nullptr : Campos.first());
    const QString texto = EFiltroRS->text().toUpper();
    const bool activo = f && !texto.trimmed().isEmpty();
    if (activo)
        CDSDatos->setFilter(QStringLiteral("%1 LIKE %2").arg(f->fieldName(), TFiltro::Quoted(QLatin1Char('%') + texto + QLatin1Char('%'))));
    CDSDatos->setFiltered(activo);
    QPalette p = EFiltroRS->palette();
    p.setColor(QPalette::Base, activo ? QColor(Qt::cyan) : palette().color(QPalette::Base));
    EFiltroRS->setPalette(p);
}

QVariant TFrBrowseSimple::Buscar(const QString &sql, const QString &campo)
{
    TFrBrowseSimple b(QApplication::activeWindow(), sql);
    b.setModoBusqueda(true);
    if (DialogService::instance().execDialog(b) != QDialog::Accepted)
        throw SilentAbort();
    return b.CDSDatos->rowCount() > 0 ? b.CDSDatos->fieldValue(campo) : QVariant();
}
