// The lists of the back office open at a size to work in: their filters and their columns in sight,
// within a 1366x768 screen; a size the user gives a list is the one it opens at next time on this
// workstation.
#include "TecladoDemo.h"

#include "forms/framework/TTFRBrowse.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QScreen>

namespace {

using namespace qvtest;

class ListasTecleado : public TecladoDemo
{
protected:
    // Why the list does not show its filters and columns within the screen; empty when it does.
    static QStringList noSeVe(TTFRBrowse &b)
    {
        QStringList r;
        const QRect pantalla = b.screen()->availableGeometry();
        if (b.frameGeometry().width() > pantalla.width() || b.frameGeometry().height() > pantalla.height())
            r << QStringLiteral("%1x%2 no cabe").arg(b.width()).arg(b.height());
        QGroupBox *filtro = b.GBFiltrar;
        const QRect g(filtro->mapTo(&b, QPoint(0, 0)), filtro->size());
        if (!QRect(QPoint(0, 0), b.size()).contains(g) || filtro->width() < filtro->sizeHint().width())
            r << QStringLiteral("filtro cortado (%1 de %2)").arg(filtro->width()).arg(filtro->sizeHint().width());
        int columnas = 0;
        for (int c = 0; c < b.DBGDatos->model()->columnCount(); ++c)
            if (!b.DBGDatos->isColumnHidden(c))
                columnas += b.DBGDatos->columnWidth(c);
        // Every column in sight, unless the screen itself is narrower than they are.
        if (columnas > b.DBGDatos->viewport()->width() && b.frameGeometry().width() < pantalla.width() - 60)
            r << QStringLiteral("columnas %1 en %2").arg(columnas).arg(b.DBGDatos->viewport()->width());
        if (b.DBGDatos->viewport()->height() < 10 * b.DBGDatos->verticalHeader()->defaultSectionSize())
            r << QStringLiteral("menos de diez filas (%1)").arg(b.DBGDatos->viewport()->height());
        return r;
    }
};

TEST_F(ListasTecleado, ListsOpenShowingFiltersAndColumnsAndKeepTheSizeGiven)
{
    for (const char *lista : {"AcAlbaranes", "AcPedidosCompra", "AcFacturas", "AcClientes", "AcArticulos"}) {
        SCOPED_TRACE(lista);
        enLista(QString::fromLatin1(lista), [&](TTFRBrowse &b) { EXPECT_EQ(noSeVe(b).join(u'\n').toStdString(), ""); });
    }
    // The user makes the notes' list smaller; it opens so the next time, here.
    enLista(QStringLiteral("AcAlbaranes"), [](TTFRBrowse &b) {
        b.resize(900, 560);
        QApplication::processEvents();
        b.reject();
    });
    enLista(QStringLiteral("AcAlbaranes"), [](TTFRBrowse &b) { EXPECT_EQ(b.size(), QSize(900, 560)); });
    reinicia();
    enLista(QStringLiteral("AcAlbaranes"), [](TTFRBrowse &b) { EXPECT_EQ(b.size(), QSize(900, 560)) << "kept on this workstation"; });
}

} // namespace
