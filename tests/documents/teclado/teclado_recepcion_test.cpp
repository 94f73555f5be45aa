// The grids of what is received, delivered or confirmed against an order, typed into cell by cell on
// the demo: only the quantities of this receipt, delivery or confirmation take text (and, confirming,
// the price and discount the supplier states); what was ordered never does. Enter moves to the next
// cell and never presses a button; "." is the decimal comma.
#include "TecladoDemo.h"

#include "platform/ui/DataSetModel.h"

namespace {

using namespace qvtest;

class RejillasDePedido : public TecladoDemo
{
protected:
    // Types "7" into every cell of the first line of `g` (a click on the cell, the keys, Enter) and
    // returns the columns whose cell took it. The window must stay open: Enter presses no button.
    static QStringList tomanTexto(QDialog &d, DBGrid &g)
    {
        QStringList r;
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const QString campo = g.dataModel()->fieldAt(c)->fieldName().toUpper();
            g.setFocus(Qt::MouseFocusReason);
            g.setCurrentIndex(g.model()->index(0, c));
            QApplication::processEvents();
            const QString antes = celda(g, campo, 0);
            teclasTexto(QStringLiteral("7"));
            tecla(Qt::Key_Return);
            EXPECT_TRUE(d.isVisible()) << "Enter in " << campo.toStdString() << " closed the window";
            if (!d.isVisible())
                break;
            const QString despues = celda(g, campo, 0);
            if (despues != antes && despues.startsWith(u'7'))
                r << campo;
        }
        return r;
    }
    static QStringList cantidades(const char *sufijo)
    {
        QStringList r;
        for (const char *t : {"TA", "TB", "TC", "TD", "TE", "TF", "TG", "TH", "TI", "TJ", "TK"})
            r << QString::fromLatin1(t) + QString::fromLatin1(sufijo);
        return r;
    }
    // What an order line holds of what was ordered, as the open window's transaction sees it.
    QString pedido(const QString &tabla, const QString &enlace, int codigo)
    {
        return enPrograma(QStringLiteral("SELECT FIRST 1 C_ARTICULO || '/' || C_COLOR || '/' || COALESCE(TA, 0) || '/' || COALESCE(TB, 0) || '/' || "
                                         "COALESCE(TC, 0) FROM %1 WHERE %2 = ? ORDER BY CODIGO")
                              .arg(tabla, enlace),
                          {codigo})
            .toString();
    }
    QVariant enPrograma(const QString &sql, const QVariantList &p) { return dm().connection().selectValue(sql, p); }
};

// "Recepción de Material": only the quantities received now.
TEST_F(RejillasDePedido, ReceiptGrid)
{
    const int compra = pedidoCompra();
    QStringList toman;
    QString antes, despues, decimal;
    usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
        r.show();
        QApplication::processEvents();
        DBGrid &g = *r.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
        antes = pedido(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), compra);
        toman = tomanTexto(r, g);
        // A decimal quantity typed with a point.
        g.setCurrentIndex(g.model()->index(0, g.dataModel()->columnOf(QStringLiteral("TAR"))));
        teclasTexto(QStringLiteral("1.5"));
        tecla(Qt::Key_Return);
        decimal = celda(g, QStringLiteral("TAR"), 0);
        despues = pedido(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), compra);
        pulsaEn(r, QStringLiteral("BBTCancel"));
        return r.result();
    });
    unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoCompra"),
                [&](QDialog &d) { pulsaEn(d, QStringLiteral("BRecepcion")); }, QStringLiteral("CODIGO"), compra);
    usuario().quitar(QStringLiteral("TFRRecepcionMatCompra"));
    EXPECT_EQ(toman.join(u' ').toStdString(), cantidades("R").join(u' ').toStdString());
    EXPECT_EQ(decimal, QStringLiteral("1,5"));
    EXPECT_EQ(despues, antes) << "what was ordered stays";
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE C_PEDIDOCOMPRA = ?"), {compra}).toInt(), 0) << "no note made";
}

// Enter from "Fecha" goes into the grid on the first quantity to receive: the first digit typed
// there is the line's.
TEST_F(RejillasDePedido, ReceiptEnterFromTheDateLandsOnAQuantity)
{
    const int compra = pedidoCompra();
    QString columna, tecleado;
    usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
        r.show();
        r.activateWindow();
        QApplication::processEvents();
        DBGrid &g = *r.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
        r.findChild<QWidget *>(QStringLiteral("EFecha"))->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        tecla(Qt::Key_Return);
        columna = columnaActual(g);
        teclasTexto(QStringLiteral("3"));
        tecla(Qt::Key_Return);
        tecleado = celda(g, QStringLiteral("TAR"), 0);
        pulsaEn(r, QStringLiteral("BBTCancel"));
        return r.result();
    });
    unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoCompra"),
                [&](QDialog &d) { pulsaEn(d, QStringLiteral("BRecepcion")); }, QStringLiteral("CODIGO"), compra);
    usuario().quitar(QStringLiteral("TFRRecepcionMatCompra"));
    EXPECT_EQ(columna, QStringLiteral("TAR"));
    EXPECT_EQ(tecleado, QStringLiteral("3"));
}

// "Traspaso a Albarán": only the quantities delivered now.
TEST_F(RejillasDePedido, DeliveryGrid)
{
    const int venta = pedidoVenta(2, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("2")}});
    QStringList toman;
    QString antes, despues;
    usuario().alAbrir(QStringLiteral("TFREntregaMatVenta"), [&](QDialog &e) {
        e.show();
        QApplication::processEvents();
        DBGrid &g = *e.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
        antes = pedido(QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"), venta);
        toman = tomanTexto(e, g);
        despues = pedido(QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"), venta);
        pulsaEn(e, QStringLiteral("BBTCancel"));
        return e.result();
    });
    unDocumento(QStringLiteral("AcPedidosVenta"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoVenta"),
                [&](QDialog &d) { pulsaEn(d, QStringLiteral("BEntrega")); }, QStringLiteral("CODIGO"), venta);
    usuario().quitar(QStringLiteral("TFREntregaMatVenta"));
    EXPECT_EQ(toman.join(u' ').toStdString(), cantidades("R").join(u' ').toStdString());
    EXPECT_EQ(despues, antes) << "what was ordered stays";
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_PEDIDOVENTA = ?"), {venta}).toInt(), 0) << "no note made";
}

// "Confirmar Pedido": the confirmed quantities, and the price and discount the supplier states.
TEST_F(RejillasDePedido, ConfirmationGrid)
{
    const int compra = pedidoCompra();
    QStringList toman;
    QString antes, despues, precio;
    usuario().alAbrir(QStringLiteral("TFrConfirmacionPedido"), [&](QDialog &c) {
        c.show();
        QApplication::processEvents();
        DBGrid &g = *c.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
        antes = pedido(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), compra);
        toman = tomanTexto(c, g);
        g.setCurrentIndex(g.model()->index(0, g.dataModel()->columnOf(QStringLiteral("PRECIO"))));
        teclasTexto(QStringLiteral("12.5"));
        tecla(Qt::Key_Return);
        precio = celda(g, QStringLiteral("PRECIO"), 0);
        despues = pedido(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), compra);
        pulsaEn(c, QStringLiteral("BBTCancelar"));
        return c.result();
    });
    accionDeLista(QStringLiteral("AcPedidosCompra"), compra, QStringLiteral("Confirmar Pedido"));
    usuario().quitar(QStringLiteral("TFrConfirmacionPedido"));
    EXPECT_EQ(toman.join(u' ').toStdString(), (cantidades("R") << QStringLiteral("PRECIO") << QStringLiteral("DESCUENTO")).join(u' ').toStdString());
    EXPECT_TRUE(precio.startsWith(QStringLiteral("12,5"))) << precio.toStdString();
    EXPECT_EQ(despues, antes) << "what was ordered stays";
}

} // namespace
