#include "documents/orders/TFrAlbaranesDelPedido.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TTallas.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrAlbaranesDelPedido::TFrAlbaranesDelPedido(QWidget *owner, int pedido)
    : TFrAlbaranesDelPedido(
          owner, pedido,
          {QStringLiteral("select a.codigo, a.fechaalbaran, b.c_articulo, b.descripcion, b.ta, b.tb, b.tc, b.td, b.te, b.tf, "
                          "b.tg, b.th, b.ti, b.tj, b.tk, c.descripcion color, b.cantidad, b.precio, b.descuento, b.subtotal"),
           QStringLiteral("from talbaran a left outer join tdetallealbaran b on a.codigo = b.c_albaran"),
           QStringLiteral("left outer join tcolor c on b.c_color = c.codigo"), QStringLiteral("where a.c_pedidoventa = :codigo"),
           QStringLiteral("order by a.codigo, b.orden, b.codigo")})
{
}

TFrAlbaranesDelPedido::TFrAlbaranesDelPedido(QWidget *owner, int pedido, const QStringList &sql)
    : QDialog(owner), QAlbaranes(DmRegistro().connection()), m_pedido(pedido)
{
    setObjectName(QStringLiteral("TFrAlbaranesDelPedido"));
    setWindowTitle(QStringLiteral("Albaranes del pedido"));
    QAlbaranes.setSql(sql);
    auto *l = new QVBoxLayout(this);
    DBGAlbaranes = new DBGrid(this);
    DBGAlbaranes->setObjectName(QStringLiteral("DBGAlbaranes"));
    DBGAlbaranes->setReadOnly(true);
    l->addWidget(DBGAlbaranes, 1);
    auto *b = new QHBoxLayout;
    l->addLayout(b);
    b->addStretch();
    BOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    b->addWidget(BOk);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(&QAlbaranes, &DataSet::currentChanged, this, [this] { runGuarded([this] { TitulaTallas(); }); });
    abre();
}

void TFrAlbaranesDelPedido::showEvent(QShowEvent *e)
{
    abre();
    QDialog::showEvent(e);
}

void TFrAlbaranesDelPedido::abre()
{
    if (!QAlbaranes.active()) {
        QAlbaranes.setParam(QStringLiteral("codigo"), m_pedido);
        QAlbaranes.open();
        DBGAlbaranes->setDataSet(&QAlbaranes);
        QStringList columnas{QStringLiteral("CODIGO"), QStringLiteral("C_ARTICULO"), QStringLiteral("COLOR"), QStringLiteral("DESCRIPCION")};
        for (int i = 1; i <= TTallas::NumeroTallas; ++i)
            columnas << TTallas::NombreCampoTalla(i, false);
        columnas << QStringLiteral("CANTIDAD") << QStringLiteral("PRECIO") << QStringLiteral("DESCUENTO") << QStringLiteral("SUBTOTAL");
        DBGAlbaranes->dataModel()->setColumns(columnas);
        DBGAlbaranes->dataModel()->setHeaderData(0, Qt::Horizontal, QStringLiteral("Alb."));
        DBGAlbaranes->dataModel()->setHeaderData(1, Qt::Horizontal, QStringLiteral("C.Articulo"));
        TitulaTallas();
        TIdioma::instancia().DiccionarioFormlario(this);
    }
}

void TFrAlbaranesDelPedido::TitulaTallas()
{
    if (!QAlbaranes.active() || QAlbaranes.isEmpty() || !DBGAlbaranes->dataModel())
        return;
    const QString articulo = QAlbaranes.fieldValue(QStringLiteral("C_ARTICULO")).toString();
    TTallas::NombraTallaColumnasGrid(*DBGAlbaranes, articulo.isEmpty() ? QString() : DmRegistro().Tallas.NombreTallas(articulo), false);
}
