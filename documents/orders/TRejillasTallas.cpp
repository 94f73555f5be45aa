/*
 * Builds and titles the size grids of the receipt and delivery windows. The column builders lay
 * out each size as a pair, with the ordered column first and the typed or served one right after
 * it. A shared shading delegate goes on each ordered column, and the title functions fill in
 * captions using the column positions that pairing produces. SoloCantidades and SinBotonPorDefecto
 * then make the grid typed cell by cell, so Enter is never taken by a button.
 */
#include "documents/orders/TRejillasTallas.h"

#include "data/TDM.h"
#include "data/TTallas.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBGrid.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DataSetModel.h"

#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>

namespace {

// An ordered quantity beside the one being typed: shown shaded, never edited.
class DelegadoPedida : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor returned, the cell cannot be edited even when the model would allow it.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        // The disabled window brush marks the cell as read-only.
        o->backgroundBrush = o->palette.brush(QPalette::Disabled, QPalette::Window);
    }
};

} // namespace

void TRejillasTallas::Columnas(DBGrid &g, const QString &sufijo, bool totales, const QStringList &extras, bool nombreColor)
{
    QStringList c{QStringLiteral("C_ARTICULO"), QStringLiteral("C_COLOR")};
    if (nombreColor)
        c << QStringLiteral("color");
    // The grid is the parent, so it owns this single delegate, which every size column shares.
    auto *pedida = new DelegadoPedida(&g);
    for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
        // The delegate is set on the index the ordered column T<x> is about to take, not its pair:
        // without a colour name, size 1 lands at 2 (shaded) and 3 (typed), size 2 at 4 and 5.
        g.setItemDelegateForColumn(int(c.size()), pedida);
        c << TTallas::NombreCampoTalla(i, false) << TTallas::NombreCampoTalla(i, false) + sufijo;
    }
    if (totales)
        c << QStringLiteral("CANTIDAD") << QStringLiteral("CANTIDADSERVIDA");
    c << extras;
    g.dataModel()->setColumns(c);
    if (nombreColor)
        g.dataModel()->setHeaderData(2, Qt::Horizontal, QStringLiteral("Color"));
    if (totales) {
        // CANTIDAD sits before the extras and CANTIDADSERVIDA: with 3 sizes, no colour name and
        // one extra, c has 11 entries, so t is 11 - 1 - 2 = 8.
        const int t = int(c.size() - extras.size()) - 2;
        g.dataModel()->setHeaderData(t, Qt::Horizontal, QStringLiteral("T"));
        g.dataModel()->setHeaderData(t + 1, Qt::Horizontal, QStringLiteral("TS"));
    }
}

void TRejillasTallas::Titula(DBGrid &g, const QString &articulo, const QString &sufijo)
{
    if (!g.dataModel())
        return;
    // An empty article gives empty names, which leaves the size columns uncaptioned.
    const QString nombres = articulo.isEmpty() ? QString() : DmRegistro().Tallas.NombreTallas(articulo);
    TTallas::NombraTallaColumnasGrid(g, nombres, false);
    const QStringList columnas = g.dataModel()->columns();
    for (int c = 0; c < columnas.size(); ++c)
        if (columnas[c].size() == 3 && columnas[c].startsWith(QLatin1Char('T')) && columnas[c].endsWith(sufijo))
            g.dataModel()->setHeaderData(c, Qt::Horizontal, QStringLiteral(" "));
}

void TRejillasTallas::ColumnasSinStock(DBGrid &g)
{
    QStringList c{QStringLiteral("VC_ARTICULO"), QStringLiteral("VC_COLOR"), QStringLiteral("VCOLOR")};
    auto *pedida = new DelegadoPedida(&g);
    for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
        g.setItemDelegateForColumn(int(c.size()), pedida);
        const QString talla = QStringLiteral("V") + TTallas::NombreCampoTalla(i, false);
        c << talla << talla + QLatin1Char('S');
    }
    if (DataSet *d = g.dataSet())
        for (const QString &campo : std::as_const(c).mid(3))
            if (Field *f = d->findField(campo))
                f->setDisplayFormat(QStringLiteral("###,##"));
    g.dataModel()->setColumns(c);
    const char *titulos[] = {"Artículo", "C.Color", "Color"};
    for (int i = 0; i < 3; ++i)
        g.dataModel()->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titulos[i]));
    TitulaSinStock(g, QString());
}

void TRejillasTallas::TitulaSinStock(DBGrid &g, const QString &articulo)
{
    const QString nombres = articulo.isEmpty() ? QString() : DmRegistro().Tallas.NombreTallas(articulo);
    const QStringList tallas = TTallas::NombresTallas(nombres);
    for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
        // Size i's ordered column sits at 3 + 2(i - 1): size 1 at 3 and its served column at 4,
        // size 2 at 5 and 6.
        const int c = 3 + 2 * (i - 1);
        // value() yields an empty caption when the article names fewer sizes.
        g.dataModel()->setHeaderData(c, Qt::Horizontal, tallas.value(i - 1));
        g.dataModel()->setHeaderData(c + 1, Qt::Horizontal, QStringLiteral(" "));
    }
}

void TRejillasTallas::SoloCantidades(DBGrid &g, const QString &sufijo, const QStringList &extras)
{
    QStringList editables;
    for (int i = 1; i <= TTallas::NumeroTallas; ++i)
        editables << TTallas::NombreCampoTalla(i, false) + sufijo;
    editables << extras;
    g.dataModel()->setColumnasEditables(editables);
    g.setTeclado(DBGrid::Teclado::Celdas);
}

void TRejillasTallas::SinBotonPorDefecto(QWidget &ventana)
{
    for (QPushButton *b : ventana.findChildren<QPushButton *>()) {
        // Both flags are cleared: autoDefault alone would still let a button take Enter once it
        // has focus.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}
