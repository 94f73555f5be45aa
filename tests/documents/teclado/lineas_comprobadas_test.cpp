// A document's lines checked as they are typed, on the demo's sales order opened by its list's
// "Nuevo": a warehouse or an article that does not exist is refused when the line is posted, naming
// the value, and the line stays to be mended; Enter passes by the sizes the line's article lacks; the
// size titles are those of the line the cursor is on.
#include "TecladoDemo.h"

namespace {

using namespace qvtest;

class LineasComprobadas : public TecladoDemo
{
protected:
    bool visto(const QString &texto)
    {
        for (const QString &a : usuario().visto.avisos)
            if (a.contains(texto))
                return true;
        return false;
    }
};

TEST_F(LineasComprobadas, AWarehouseOrArticleThatDoesNotExistIsRefusedNamingIt)
{
    const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOVENTA"));
    unDocumento(QStringLiteral("AcPedidosVenta"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBEParte"), QStringLiteral("2"));
        DBGrid &g = rejilla(d, QStringLiteral("DBGDetail"));
        ASSERT_EQ(g.model()->rowCount(), 1);

        // A warehouse that does not exist: the line is not stored, no next line comes.
        usuario().visto = {};
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        tecleaLinea(g, {{QStringLiteral("C_ALMACEN"), QStringLiteral("99")}, {QStringLiteral("color"), QStringLiteral("1")},
                        {QStringLiteral("TB"), QStringLiteral("2")}});
        EXPECT_TRUE(visto(QStringLiteral("El almacén \"99\" no existe"))) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(g.model()->rowCount(), 1);
        EXPECT_EQ(celda(g, QStringLiteral("C_ALMACEN"), 0), QStringLiteral("99"));
        // Mended in its cell (back to it by Shift+Tab), the line goes and the next one comes.
        for (int n = 0; n < 40 && columnaActual(g) != QLatin1String("C_ALMACEN"); ++n)
            tecla(Qt::Key_Backtab);
        ASSERT_EQ(columnaActual(g), QStringLiteral("C_ALMACEN"));
        teclasTexto(QStringLiteral("1"));
        tecleaLinea(g, {}, FinLinea::Intro);
        ASSERT_EQ(g.model()->rowCount(), 2);

        // An article code that does not exist: named, and kept in its cell.
        usuario().visto = {};
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("NOEXISTE")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        EXPECT_TRUE(visto(QStringLiteral("El artículo \"NOEXISTE\" no existe"))) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(celda(g, QStringLiteral("C_ARTICULO"), 1), QStringLiteral("NOEXISTE"));
        // Posted so, it is refused naming it; the stored line above is untouched.
        usuario().visto = {};
        tecla(Qt::Key_Down);
        EXPECT_TRUE(visto(QStringLiteral("El artículo \"NOEXISTE\" no existe"))) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(g.model()->rowCount(), 2);
        // Escape drops that line only.
        tecla(Qt::Key_Escape);
        EXPECT_EQ(g.model()->rowCount(), 1);
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    const QVariant codigo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOVENTA"));
    ASSERT_GT(codigo.toInt(), antes.toInt());
    EXPECT_EQ(guardadas(QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"), codigo).join(u' ').toStdString(), "CAM001/1/2");
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA D WHERE D.C_ALMACEN IS NOT NULL AND NOT EXISTS "
                                   "(SELECT 1 FROM TALMACEN A WHERE A.CODIGO = D.C_ALMACEN)"))
                  .toInt(),
              0);
}

TEST_F(LineasComprobadas, EnterPassesTheSizesTheArticleLacksAndTitlesFollowTheLine)
{
    unDocumento(QStringLiteral("AcPedidosVenta"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBEParte"), QStringLiteral("2"));
        DBGrid &g = rejilla(d, QStringLiteral("DBGDetail"));
        // The T-shirt has five sizes (S to XXL): from the fifth, Enter goes past the six it lacks.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        tecleaLinea(g, {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TE"), QStringLiteral("1")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        const QString despues = columnaActual(g);
        EXPECT_FALSE(despues.size() == 2 && despues.startsWith(u'T')) << despues.toStdString();
        tecleaLinea(g, {}, FinLinea::Intro);
        ASSERT_EQ(g.model()->rowCount(), 2);
        // The new line has no article yet: no sizes are titled, none is typed.
        EXPECT_EQ(titulosTallas(g).mid(0, 5).join(u' ').toStdString(), "-- -- -- -- --");
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        EXPECT_EQ(titulosTallas(g).mid(0, 3).join(u' ').toStdString(), "36 37 38");
        tecleaLinea(g, {{QStringLiteral("color"), QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1")}});
        ASSERT_EQ(g.model()->rowCount(), 3);
        // Back on the T-shirt's line, its sizes again.
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Up);
        EXPECT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("CAM001"));
        EXPECT_EQ(titulosTallas(g).mid(0, 6).join(u' ').toStdString(), "S M L XL XXL --");
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
}

} // namespace
