// The articles list's "Etiquetas Lista" as a user presses it on the demo: one label per bar code of
// the first size of every article the list shows, with its price and colour; the label queue and
// the web shop's link window opened from the main window.
#include "DocumentosDemo.h"

#include "data/TFRPral25TPV.h"
#include "platform/db/DataSet.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>

namespace {

class EtiquetasListaDemo : public qvtest::DocumentosDemo
{
};

TEST_F(EtiquetasListaDemo, EveryArticleOfTheListGetsItsLabels)
{
    ejecuta(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
    QStringList articulos;
    enLista(QStringLiteral("AcArticulos"), [&](TTFRBrowse &b) {
        DataSet &l = *b.DatasetDatos();
        ASSERT_FALSE(l.isEmpty());
        for (l.first(); !l.eof(); l.next())
            articulos << l.fieldValue(QStringLiteral("CODIGO")).toString().trimmed();
        qvtest::pulsaEn(b, QStringLiteral("Etiquetas Lista"));
    });
    int esperadas = 0;
    for (const QString &a : articulos) {
        SCOPED_TRACE(a.toStdString());
        const int n = comprometido(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = ? AND C_TALLA = 'A'"), {a}).toInt();
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA WHERE C_ARTICULO = ?"), {a}).toInt(), n);
        esperadas += n;
    }
    EXPECT_GT(esperadas, 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), esperadas);
    // The T-shirt's label: its first tariff and the colour's name.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA E JOIN TARTICULO A ON A.CODIGO = E.C_ARTICULO "
                                          "WHERE E.C_ARTICULO = 'CAM001' AND E.PVP = A.TARIFA1 AND E.COLOR IS NOT NULL "
                                          "AND E.CANTIDAD = 1")).toInt(),
              comprometido(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'CAM001' AND C_TALLA = 'A'")).toInt());

    // The queue ("Etiquetas") shows the code printed first, then article, colour and size.
    QStringList vistos;
    usuario().alAbrir(QStringLiteral("TFRGestionTempEtiquetas"), [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        vistos = titulos(d, QStringLiteral("DBGDatos"));
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcUltimasEtiquetas"));
    usuario().quitar(QStringLiteral("TFRGestionTempEtiquetas"));
    EXPECT_EQ(vistos.mid(0, 4), (QStringList{QStringLiteral("C. Barras"), QStringLiteral("Artículo"), QStringLiteral("Color"),
                                             QStringLiteral("Talla")}))
        << qPrintable(vistos.join(u'|'));
}

// The web shop's link window has its place among the tools ("Utilidades", beside the files written
// for others) and opens from there.
TEST_F(EtiquetasListaDemo, TheWebShopLinkWindowOpensFromTheToolsMenu)
{
    QMenu *utilidades = ventana().findChild<QMenu *>(QStringLiteral("MnUtilidades"));
    ASSERT_TRUE(utilidades);
    QStringList acciones;
    for (QAction *a : utilidades->actions())
        acciones << a->objectName();
    EXPECT_TRUE(acciones.contains(QStringLiteral("AcEnlaceWeb"))) << qPrintable(acciones.join(u' '));
    usuario().alAbrir(QStringLiteral("TFrEnlaceWeb"), [](QDialog &d) {
        d.show();
        QApplication::processEvents();
        return int(QDialog::Rejected);
    });
    const qvtest::Visto v = pulsa(QStringLiteral("AcEnlaceWeb"));
    usuario().quitar(QStringLiteral("TFrEnlaceWeb"));
    EXPECT_TRUE(v.ventanas.contains(QStringLiteral("TFrEnlaceWeb"))) << qPrintable(v.ventanas.join(u' ') + u'\n' + v.avisos.join(u'\n'));
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
}

} // namespace
