#include "masters/articles/TFrAnadirColores.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "forms/framework/TamanoVentana.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrAnadirColores::TFrAnadirColores(QWidget *owner, const QString &articulo, int almacen)
    : QDialog(owner), QColoresPosibles(TDM::Global()->connection()), QColoresSeleccionados(TDM::Global()->connection()),
      m_articulo(articulo), m_almacen(almacen)
{
    setObjectName(QStringLiteral("TFrAnadirColores"));
    setWindowTitle(QStringLiteral("Añadir Colores"));
    QColoresPosibles.setSql({QStringLiteral("select * from tcolor"), QStringLiteral("where codigo not in (select c_color"),
                             QStringLiteral("from tarticuloalmacen"), QStringLiteral("where c_articulo = :codigo)"),
                             QStringLiteral("order by codigo")});
    QColoresSeleccionados.setSql({QStringLiteral("select * from tcolor"), QStringLiteral("where codigo in (select c_color"),
                                  QStringLiteral("from tarticuloalmacen"), QStringLiteral("where c_articulo = :codigo)"),
                                  QStringLiteral("order by codigo")});
    auto *lay = new QGridLayout(this);
    auto *l1 = new QLabel(QStringLiteral("Colores Posibles"), this);
    auto *l2 = new QLabel(QStringLiteral("Seleccionados"), this);
    DBGPosibles = new DBGrid(this);
    DBGPosibles->setObjectName(QStringLiteral("DBGPosibles"));
    DBGSeleccionados = new DBGrid(this);
    DBGSeleccionados->setObjectName(QStringLiteral("DBGSeleccionados"));
    for (DBGrid *g : {DBGPosibles, DBGSeleccionados})
        g->setReadOnly(true);
    BTAnadir = new QPushButton(QStringLiteral("->"), this);
    BTAnadir->setObjectName(QStringLiteral("BTAnadir"));
    BTQuitar = new QPushButton(QStringLiteral("<-"), this);
    BTQuitar->setObjectName(QStringLiteral("BTQuitar"));
    auto *lb = new QLabel(QStringLiteral("Buscar"), this);
    EBuscar = new QLineEdit(this);
    EBuscar->setObjectName(QStringLiteral("EBuscar"));
    SBBuscarColor = new QPushButton(QStringLiteral("Buscar"), this);
    SBBuscarColor->setObjectName(QStringLiteral("SBBuscarColor"));
    lay->addWidget(lb, 0, 0);
    lay->addWidget(EBuscar, 0, 1);
    lay->addWidget(SBBuscarColor, 0, 2);
    lay->addWidget(l1, 1, 0);
    lay->addWidget(l2, 1, 2);
    lay->addWidget(DBGPosibles, 2, 0, 2, 1);
    lay->addWidget(BTAnadir, 2, 1);
    lay->addWidget(BTQuitar, 3, 1);
    lay->addWidget(DBGSeleccionados, 2, 2, 2, 1);
    // Each colour is added or removed as the arrow is pressed: the button only closes the window.
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTOk->setDefault(true);
    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(BBTOk);
    lay->addLayout(pie, 4, 0, 1, 3);
    connect(BBTOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BTAnadir, &QPushButton::clicked, this, [this] { runGuarded([&] { RelacionarColor(0); }); });
    connect(BTQuitar, &QPushButton::clicked, this, [this] { runGuarded([&] { RelacionarColor(1); }); });
    connect(DBGPosibles, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { RelacionarColor(0); }); });
    connect(DBGSeleccionados, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { RelacionarColor(1); }); });
    connect(SBBuscarColor, &QPushButton::clicked, this, [this] { SBBuscarColorClick(); });
    FormCreate();
    DBGPosibles->setDataSet(&QColoresPosibles);
    DBGSeleccionados->setDataSet(&QColoresSeleccionados);
    // Each list shows ten colours at least: the two grids share the rows of the arrows and take
    // the height the window gets.
    for (DBGrid *g : {DBGPosibles, DBGSeleccionados}) {
        g->dataModel()->setColumns({QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")});
        g->setMinimumHeight(TamanoVentana::AltoLineas(*g, 10));
    }
    lay->setRowStretch(2, 1);
    lay->setRowStretch(3, 1);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrAnadirColores::FormCreate()
{
    for (Query *q : {&QColoresPosibles, &QColoresSeleccionados}) {
        if (q->active())
            q->close();
        q->setParam(QStringLiteral("codigo"), m_articulo);
        q->open();
    }
}

void TFrAnadirColores::RelacionarColor(int tag)
{
    TServicioStocksArticulo s(TDM::Global()->connection());
    if (tag == 0) {
        if (QColoresPosibles.isEmpty())
            return;
        s.AnadirColor(m_articulo, QColoresPosibles.fieldValue(QStringLiteral("CODIGO")).toInt(), m_almacen);
    } else {
        if (QColoresSeleccionados.isEmpty())
            return;
        // Removing a colour takes its stock rows in every warehouse (and their bar codes): asked first.
        if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
            return;
        s.QuitarColor(m_articulo, QColoresSeleccionados.fieldValue(QStringLiteral("CODIGO")).toInt());
    }
    FormCreate();
}

void TFrAnadirColores::SBBuscarColorClick()
{
    const QString t = EBuscar->text();
    if (t.isEmpty())
        return;
    const Bookmark b = QColoresPosibles.bookmark();
    for (QColoresPosibles.first(); !QColoresPosibles.eof(); QColoresPosibles.next())
        if (QColoresPosibles.fieldValue(QStringLiteral("DESCRIPCION")).toString().startsWith(t, Qt::CaseInsensitive))
            return;
    if (QColoresPosibles.bookmarkValid(b))
        QColoresPosibles.gotoBookmark(b);
}
