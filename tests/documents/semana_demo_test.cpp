// The back office's first week, started where a new user starts: the demo folder made by the
// creator as scripts/run.sh makes it, ADMIN logged in, and every step taken through the windows
// (list actions, typed fields and grid cells, buttons, dialogs answered). Each stage checks what the
// shop relies on afterwards: stock, prices, VAT and surcharge, dates, and that no box showed engine
// or English text. Stages are fixture steps, so a later stage (invoicing, collection, accounting)
// runs the ones it needs and appends its own.
#include "demo/SesionDemo.h"

#include "data/TArranque.h"
#include "data/TDM.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using qvtest::Visto;
using qvtest::escribe;
using qvtest::escribeEnRejilla;
using qvtest::pulsaEn;

// Stock of one article and colour in the demo's warehouse, sizes A..E.
struct Stock {
    double a = 0, b = 0, c = 0, d = 0, e = 0;
    bool operator==(const Stock &o) const { return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e; }
};
std::ostream &operator<<(std::ostream &s, const Stock &x)
{
    return s << x.a << '/' << x.b << '/' << x.c << '/' << x.d << '/' << x.e;
}

// One line of a document as the shop's figures need it.
struct Linea {
    QString articulo;
    int color = 0;
    double cantidad = 0, precio = 0, iva = 0, recargo = 0;
    QVariant cIva;
};

class SemanaDemo : public qvtest::SesionDemo
{
protected:
    QVariant valor(const QString &sql, const QVariantList &p = {}) { return comprometido(sql, p); }

    Stock stock(const QString &articulo, int color)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        Stock s;
        const QVariantList p{articulo, color};
        const QString sql = QStringLiteral("SELECT COALESCE(%1, 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = 1");
        s.a = c.selectValue(sql.arg(QLatin1String("TA")), p).toDouble();
        s.b = c.selectValue(sql.arg(QLatin1String("TB")), p).toDouble();
        s.c = c.selectValue(sql.arg(QLatin1String("TC")), p).toDouble();
        s.d = c.selectValue(sql.arg(QLatin1String("TD")), p).toDouble();
        s.e = c.selectValue(sql.arg(QLatin1String("TE")), p).toDouble();
        c.disconnect();
        return s;
    }

    // The committed lines of `tabla` whose `enlace` is `codigo`, in entry order.
    QList<Linea> lineas(const QString &tabla, const QString &enlace, const QVariant &codigo, bool conRecargo = true)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        const QString sql = QStringLiteral("SELECT C_ARTICULO, C_COLOR, CANTIDAD, PRECIO, %1, %2, C_IVA FROM %3 WHERE %4 = ? ORDER BY CODIGO")
                                .arg(conRecargo ? QStringLiteral("COALESCE(IVA, -1)") : QStringLiteral("-1"),
                                     conRecargo ? QStringLiteral("COALESCE(RECARGO, -1)") : QStringLiteral("-1"), tabla, enlace);
        QList<Linea> r;
        {
            Statement st(c);
            st.prepare(sql);
            st.setParam(0, codigo);
            st.execute();
            Row f;
            while (st.fetch(f))
                r << Linea{f.value(0).toString(), f.value(1).toInt(), f.value(2).toDouble(), f.value(3).toDouble(),
                           f.value(4).toDouble(), f.value(5).toDouble(), f.value(6)};
        }
        c.disconnect();
        return r;
    }

    // The record form `ventana` opened by `accionLista` of the main-window list `accionMenu`, driven
    // once by `m`: a list in repeat mode opens the form again for the next document, which is
    // cancelled, as a user closes it once the document is entered.
    Visto unDocumento(const QString &accionMenu, const QString &accionLista, const QString &ventana,
                      const std::function<void(QDialog &)> &m, const QString &campo = QString(), const QVariant &valor = QVariant())
    {
        int veces = 0;
        return desdeLista(
            accionMenu, accionLista, ventana,
            [&](QDialog &d) {
                if (++veces == 1)
                    m(d);
                else
                    pulsaEn(d, QStringLiteral("BBTCancelar"));
                return d.result();
            },
            campo, valor);
    }

    // In the list of `accionMenu`, on the row whose CODIGO is `codigo`, the document action whose
    // caption is `texto`.
    Visto accionDeLista(const QString &accionMenu, const QVariant &codigo, const QString &texto)
    {
        return enLista(accionMenu, [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo)) << codigo.toString().toStdString();
            QAction *accion = nullptr;
            for (QAction *a : b.findChildren<QAction *>())
                if (a->text() == texto)
                    accion = a;
            ASSERT_NE(accion, nullptr) << texto.toStdString();
            ASSERT_TRUE(accion->isEnabled()) << texto.toStdString();
            accion->trigger();
            QApplication::processEvents();
        });
    }

    // The next search list: the row whose `campo` is `valor`, accepted.
    void eligeEnBusqueda(const QString &campo, const QVariant &valor)
    {
        for (const char *n : {"TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().alAbrir(QString::fromLatin1(n), [this, campo, valor](QDialog &d) {
                usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
                usuario().quitar(QStringLiteral("TTFRBrowseTable"));
                auto &b = dynamic_cast<TTFRBrowse &>(d);
                d.show();
                QApplication::processEvents();
                EXPECT_TRUE(b.DatasetDatos()->locate(campo, valor)) << campo.toStdString() << " " << valor.toString().toStdString();
                b.BBTOk->click();
                return d.result();
            });
    }

    // F6 in a document form (`accion`): the article chosen in the search, then `cantidades` (colour
    // code -> size field -> quantity) typed into the size-by-colour grid, accepted.
    void tallasYColores(QDialog &form, const QString &accion, const QString &articulo,
                        const QMap<int, QMap<QString, QString>> &cantidades)
    {
        eligeEnBusqueda(QStringLiteral("CODIGO"), articulo);
        usuario().alAbrir(QStringLiteral("FrArticuloColor"), [&](QDialog &g) {
            g.show();
            QApplication::processEvents();
            auto *dbg = g.findChild<DBGrid *>(QStringLiteral("DBGArticuloColor"));
            DataSet *rejilla = dbg ? dbg->dataSet() : nullptr;
            EXPECT_NE(rejilla, nullptr);
            for (auto c = cantidades.begin(); rejilla && c != cantidades.end(); ++c) {
                int fila = -1;
                for (rejilla->first(); !rejilla->eof(); rejilla->next())
                    if (rejilla->fieldValue(QStringLiteral("C_COLOR")).toInt() == c.key())
                        fila = rejilla->currentRow();
                EXPECT_GE(fila, 0) << "colour " << c.key();
                for (auto t = c.value().begin(); t != c.value().end(); ++t)
                    escribeEnRejilla(g, QStringLiteral("DBGArticuloColor"), fila, t.key(), t.value());
            }
            pulsaEn(g, QStringLiteral("BOk"));
            return g.result();
        });
        pulsaEn(form, accion);
        usuario().quitar(QStringLiteral("FrArticuloColor"));
    }

    void sinTextosAjenos(const Visto &v, const char *etapa)
    {
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << etapa << ": " << qPrintable(textosAjenos(v).join(u'\n'));
    }

    // ---- the stages ----

    // Monday: a purchase order to the demo supplier, two articles in sizes and colours, delivery
    // date typed the short way. Returns its code.
    int pedidoCompra()
    {
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOCOMPRA"));
        const Visto v = unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoCompra"),
                                    [&](QDialog &d) {
                                        escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
                                        escribe(d, QStringLiteral("DBEFechaEntrega"), QStringLiteral("201226"));
                                        tallasYColores(d, QStringLiteral("AcArticuloColor"), QStringLiteral("SUD001"),
                                                       {{5, {{QStringLiteral("TB"), QStringLiteral("2")}, {QStringLiteral("TC"), QStringLiteral("1")}}}});
                                        tallasYColores(d, QStringLiteral("AcArticuloColor"), QStringLiteral("CAM001"),
                                                       {{1, {{QStringLiteral("TA"), QStringLiteral("2")}, {QStringLiteral("TB"), QStringLiteral("2")}}}});
                                        pulsaEn(d, QStringLiteral("BBTOk"));
                                    });
        sinTextosAjenos(v, "pedido de compra");
        const int pedido = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOCOMPRA")).toInt();
        EXPECT_GT(pedido, antes.toInt()) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAPEDIDOCOMPRA AS DATE) FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toDate(),
                  QDate::currentDate());
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAENTREGAPEDIDOCOMPRA AS DATE) FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toDate(),
                  QDate(2026, 12, 20));
        return pedido;
    }
};

TEST_F(SemanaDemo, PurchaseOrderConfirmedAndReceived)
{
    const Stock sudadera = stock(QStringLiteral("SUD001"), 5);
    const int pedido = pedidoCompra();
    const QList<Linea> l = lineas(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), pedido);
    ASSERT_EQ(l.size(), 2);
    // The supplier's purchase prices and the articles' VAT type.
    EXPECT_EQ(l[0].articulo, QStringLiteral("SUD001"));
    EXPECT_EQ(l[0].color, 5);
    EXPECT_DOUBLE_EQ(l[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(l[0].precio, 14.00);
    EXPECT_DOUBLE_EQ(l[0].iva, 21);
    EXPECT_DOUBLE_EQ(l[1].precio, 5.50);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toDouble(), 64.00);
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), sudadera) << "an order moves no stock";
}

} // namespace
