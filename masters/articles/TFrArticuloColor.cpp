#include "masters/articles/TFrArticuloColor.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TTallas.h"
#include "masters/articles/TServicioArticuloColor.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
TDM &dmArticuloColor()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_CONEXION")));
    return *d;
}
} // namespace

TFrArticuloColor::TTipoTabla TFrArticuloColor::ReconocerTipo(const DataSet &destino)
{
    return TTipoTabla(TServicioArticuloColor::Tipo(destino));
}

TFrArticuloColor::TFrArticuloColor(QWidget *aowner, const QString &c_articulo, DataSet *TablaDestino, int temporada)
    : QDialog(aowner)
    , m_servicio(std::make_unique<TServicioArticuloColor>(dmArticuloColor()))
{
    setObjectName(QStringLiteral("FrArticuloColor"));
    setWindowTitle(QStringLiteral("Artículo colores"));
    if (!TablaDestino)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_DESTINO")));
    tipoTabla = ReconocerTipo(*TablaDestino);
    TablaDatos = TablaDestino;
    c_temporada = temporada;

    m_servicio->Cargar(c_articulo, CDSArticuloColor);
    // Rows come only from the stock rows: the user can never add one.
    CDSArticuloColor.beforeInsert = [](DataSet &) { throw SilentAbort(); };

    auto *lay = new QVBoxLayout(this);
    CBFiltroTemporada = new QCheckBox(QStringLiteral("Filtro Temporada"), this);
    CBFiltroTemporada->setObjectName(QStringLiteral("CBFiltroTemporada"));
    CBFiltroTemporada->setChecked(true);
    lay->addWidget(CBFiltroTemporada);
    DBGArticuloColor = new DBGrid(this);
    DBGArticuloColor->setObjectName(QStringLiteral("DBGArticuloColor"));
    DBGArticuloColor->setDataSet(&CDSArticuloColor);
    lay->addWidget(DBGArticuloColor);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    BOk = new QPushButton(QStringLiteral("&OK"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    botones->addWidget(BOk);
    botones->addWidget(BCancel);
    lay->addLayout(botones);

    AcOk = new QAction(QStringLiteral("Ok"), this);
    AcOk->setObjectName(QStringLiteral("AcOk"));
    AcOk->setShortcut(Qt::Key_F6);
    addAction(AcOk);
    connect(AcOk, &QAction::triggered, this, &TFrArticuloColor::AcOkExecute);
    connect(BOk, &QPushButton::clicked, this, &TFrArticuloColor::AcOkExecute);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CBFiltroTemporada, &QCheckBox::clicked, this, &TFrArticuloColor::CBFiltroTemporadaClick);

    // Columns in the order the user types: colour, TA..TK, seasons. Only the sizes take text, so
    // Enter and Tab go from size to size, row after row (the grid's cell mode, as every grid).
    CDSArticuloColor[QStringLiteral("C_TEMPORADA")].setVisible(false);
    CDSArticuloColor[QStringLiteral("C_TEMPORADABASE")].setVisible(false);
    for (const char *c : {"C_COLOR", "COLOR", "TEMPORADA", "TEMPORADABASE"})
        CDSArticuloColor[QString::fromLatin1(c)].setReadOnly(true);
    DBGArticuloColor->dataModel()->setColumns({QStringLiteral("C_COLOR"), QStringLiteral("COLOR"), QStringLiteral("TA"),
                                               QStringLiteral("TB"), QStringLiteral("TC"), QStringLiteral("TD"),
                                               QStringLiteral("TE"), QStringLiteral("TF"), QStringLiteral("TG"),
                                               QStringLiteral("TH"), QStringLiteral("TI"), QStringLiteral("TJ"),
                                               QStringLiteral("TK"), QStringLiteral("TEMPORADA"),
                                               QStringLiteral("TEMPORADABASE")});
    DBGArticuloColor->setTeclado(DBGrid::Teclado::Celdas);
    TTallas::NombraTallaColumnasGrid(*DBGArticuloColor,
                                     dmArticuloColor().Tallas.NombreTallas(c_articulo), false);
    CDSArticuloColor[QStringLiteral("C_COLOR")].setDisplayWidth(6);
    CDSArticuloColor[QStringLiteral("COLOR")].setDisplayWidth(14);
    for (const QString t : {"TA", "TB", "TC", "TD", "TE", "TF", "TG", "TH", "TI", "TJ", "TK"})
        CDSArticuloColor[t].setDisplayWidth(5);
    DBGArticuloColor->applyWidths();
    DBGArticuloColor->installEventFilter(this);
    KeyFilter::install(this);
    TIdioma::instancia().DiccionarioFormlario(this);
    resize(900, 360);
}

TFrArticuloColor::~TFrArticuloColor() = default;

void TFrArticuloColor::AcOkExecute() { done(QDialog::Accepted); }

void TFrArticuloColor::CBFiltroTemporadaClick()
{
    if (c_temporada < 0)
        return;
    CDSArticuloColor.setFilter(QStringLiteral("C_TEMPORADA = %1 or C_TEMPORADA = 0").arg(c_temporada));
    CDSArticuloColor.setFiltered(CBFiltroTemporada->isChecked());
}

void TFrArticuloColor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The window is there to take quantities: it opens on the first size of the first colour, so
    // the first digit typed is that quantity.
    if (!CDSArticuloColor.isEmpty()) {
        CDSArticuloColor.first();
        aPrimeraTalla(0);
    }
    DBGArticuloColor->setFocus(Qt::OtherFocusReason);
}

void TFrArticuloColor::aPrimeraTalla(int fila)
{
    const int columna = DBGArticuloColor->dataModel()->columnOf(QStringLiteral("TA"));
    DBGArticuloColor->setCurrentIndex(DBGArticuloColor->model()->index(fila, columna));
}

bool TFrArticuloColor::eventFilter(QObject *o, QEvent *e)
{
    // Only the size cells take keys: a digit typed on the colour or a season (clicked there) goes to
    // the first size of that row instead of jumping to the colour whose code starts with it.
    if (o == DBGArticuloColor && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QModelIndex i = DBGArticuloColor->currentIndex();
        const Field *f = DBGArticuloColor->selectedField();
        if (i.isValid() && f && f->readOnly() && !k->text().isEmpty() && k->text().at(0).isPrint()
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            aPrimeraTalla(i.row());
    }
    return QDialog::eventFilter(o, e);
}

void TFrArticuloColor::AsignaPrecios(DataSet &destino) { m_servicio->AsignaPrecios(destino, tipoTabla); }

void TFrArticuloColor::done(int resultado)
{
    if (resultado == QDialog::Accepted) {
        try {
            m_servicio->Escribir(CDSArticuloColor, *TablaDatos, tipoTabla, [this](DataSet &d) { AsignaPrecios(d); });
        } catch (...) {
            DialogService::showException(std::current_exception());
            return;
        }
    }
    QDialog::done(resultado);
}
