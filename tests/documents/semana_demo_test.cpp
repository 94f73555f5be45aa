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

    // The supplier confirms the first line only; the order is split into what is confirmed
    // (series A) and the rest (series R). Returns the confirmed order's code.
    int confirmacion(int pedido)
    {
        usuario().alAbrir(QStringLiteral("TFrConfirmacionPedido"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            pulsaEn(d, QStringLiteral("AcMarcaLinea"));
            pulsaEn(d, QStringLiteral("CBAcumular"));
            pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        const Visto v = accionDeLista(QStringLiteral("AcPedidosCompra"), pedido, QStringLiteral("Confirmar Pedido"));
        usuario().quitar(QStringLiteral("TFrConfirmacionPedido"));
        sinTextosAjenos(v, "confirmación");
        EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toInt(), 1);
        return valor(QStringLiteral("SELECT CODIGO FROM TPEDIDOCOMPRA WHERE C_PEDIDOCONFIRMACION = ? AND C_SERIE = 'A'"), {pedido}).toInt();
    }

    // The goods arrive: the order opened from its list, "Recepción de Material", the whole order,
    // the supplier's note number and the date typed. Returns the purchase note's code.
    int recepcion(int pedido, const QString &suAlbaran)
    {
        const QString hoy = QDate::currentDate().toString(QStringLiteral("d/M/yy"));
        usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
            r.show();
            QApplication::processEvents();
            pulsaEn(r, QStringLiteral("BPedidoCompleto"));
            escribe(r, QStringLiteral("ENumero"), suAlbaran);
            escribe(r, QStringLiteral("EFecha"), hoy);
            pulsaEn(r, QStringLiteral("BBTOk"));
            return r.result();
        });
        const Visto v = unDocumento(
            QStringLiteral("AcPedidosCompra"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoCompra"),
            [&](QDialog &d) {
                pulsaEn(d, QStringLiteral("BRecepcion"));
                pulsaEn(d, QStringLiteral("BBTOk"));
            },
            QStringLiteral("CODIGO"), pedido);
        usuario().quitar(QStringLiteral("TFRRecepcionMatCompra"));
        sinTextosAjenos(v, "recepción");
        EXPECT_TRUE(v.avisos.filter(QStringLiteral("Se ha creado el registro")).size() == 1) << qPrintable(v.avisos.join(u'\n'));
        const int albaran = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDO WHERE C_PEDIDOCOMPRA = ?"), {pedido}).toInt();
        EXPECT_EQ(valor(QStringLiteral("SELECT PEDIDOPROVEEDOR FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toString(), suAlbaran);
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAPEDIDO AS DATE) FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toDate(),
                  QDate::currentDate());
        return albaran;
    }

    // A sales order for `cliente`, `articulo` in colour `color` by sizes through the grid of F6.
    int pedidoVenta(int cliente, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        const Visto v = unDocumento(QStringLiteral("AcPedidosVenta"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoVenta"),
                                    [&](QDialog &d) {
                                        escribe(d, QStringLiteral("DBEParte"), QString::number(cliente));
                                        tallasYColores(d, QStringLiteral("AcArticuloColor"), articulo, {{color, tallas}});
                                        pulsaEn(d, QStringLiteral("BBTOk"));
                                    });
        sinTextosAjenos(v, "pedido de venta");
        const int pedido = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOVENTA")).toInt();
        EXPECT_EQ(valor(QStringLiteral("SELECT C_CLIENTE FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toInt(), cliente)
            << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAPEDIDOVENTA AS DATE) FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toDate(),
                  QDate::currentDate());
        return pedido;
    }

    // The order is delivered whole: "Traspaso a Albarán" in the order, "Pedido Completo", accepted.
    // Returns the sales note's code.
    int entrega(int pedido)
    {
        usuario().alAbrir(QStringLiteral("TFREntregaMatVenta"), [&](QDialog &e) {
            e.show();
            QApplication::processEvents();
            pulsaEn(e, QStringLiteral("BPedidoCompleto"));
            pulsaEn(e, QStringLiteral("BBTOk"));
            return e.result();
        });
        const Visto v = unDocumento(
            QStringLiteral("AcPedidosVenta"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoVenta"),
            [&](QDialog &d) {
                pulsaEn(d, QStringLiteral("BEntrega"));
                pulsaEn(d, QStringLiteral("BBTOk"));
            },
            QStringLiteral("CODIGO"), pedido);
        usuario().quitar(QStringLiteral("TFREntregaMatVenta"));
        sinTextosAjenos(v, "entrega");
        EXPECT_EQ(v.avisos.filter(QStringLiteral("Se ha creado el registro")).size(), 1) << qPrintable(v.avisos.join(u'\n'));
        return valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN WHERE C_PEDIDOVENTA = ?"), {pedido}).toInt();
    }

    // A sales note typed in the back office: the customer, then a line's article, colour and size
    // quantities typed into its cells. Returns its code.
    int albaranTecleado(int cliente, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN"));
        const Visto v = unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"),
                                    [&](QDialog &d) {
                                        escribe(d, QStringLiteral("DBECliente"), QString::number(cliente));
                                        escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("C_ARTICULO"), articulo);
                                        escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("C_COLOR"), QString::number(color));
                                        for (auto t = tallas.begin(); t != tallas.end(); ++t)
                                            escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, t.key(), t.value());
                                        pulsaEn(d, QStringLiteral("BBTOk"));
                                    });
        sinTextosAjenos(v, "albarán");
        const int albaran = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN")).toInt();
        EXPECT_GT(albaran, antes.toInt()) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAALBARAN AS DATE) FROM TALBARAN WHERE CODIGO = ?"), {albaran}).toDate(),
                  QDate::currentDate());
        return albaran;
    }

    // A quote for `cliente` with `articulo` in colour `color` by sizes (F6 of the quote). Returns
    // its code.
    int presupuesto(int cliente, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        const Visto v = unDocumento(QStringLiteral("AcPresupuestos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPresupuesto"),
                                    [&](QDialog &d) {
                                        escribe(d, QStringLiteral("DBECliente"), QString::number(cliente));
                                        tallasYColores(d, QStringLiteral("AcAltaArticuloColor"), articulo, {{color, tallas}});
                                        pulsaEn(d, QStringLiteral("BBTOk"));
                                    });
        sinTextosAjenos(v, "presupuesto");
        const int p = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPRESUPUESTO")).toInt();
        EXPECT_EQ(valor(QStringLiteral("SELECT C_CLIENTE FROM TPRESUPUESTO WHERE CODIGO = ?"), {p}).toInt(), cliente)
            << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAPRESUPUESTO AS DATE) FROM TPRESUPUESTO WHERE CODIGO = ?"), {p}).toDate(),
                  QDate::currentDate());
        return p;
    }

    // "Crear albarán" on the quote's row of its list. Returns the new note's code.
    int presupuestoAAlbaran(int presupuesto)
    {
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN"));
        const Visto v = accionDeLista(QStringLiteral("AcPresupuestos"), presupuesto, QStringLiteral("Crear albarán"));
        sinTextosAjenos(v, "presupuesto a albarán");
        EXPECT_EQ(v.avisos.filter(QStringLiteral("Se ha creado el registro")).size(), 1) << qPrintable(v.avisos.join(u'\n'));
        const int albaran = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN")).toInt();
        EXPECT_GT(albaran, antes.toInt());
        EXPECT_EQ(valor(QStringLiteral("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = ?"), {presupuesto}).toInt(), 1);
        return albaran;
    }
};

// Monday to Wednesday on the purchase side: the order priced at the supplier's prices, split by the
// supplier's confirmation, and the confirmed part received into stock.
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
    EXPECT_EQ(l[0].cIva.toInt(), 1);
    EXPECT_DOUBLE_EQ(l[0].iva, 21);
    EXPECT_DOUBLE_EQ(l[1].precio, 5.50);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toDouble(), 64.00);
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), sudadera) << "an order moves no stock";

    const int confirmado = confirmacion(pedido);
    ASSERT_GT(confirmado, 0);
    const QList<Linea> a = lineas(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), confirmado);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].articulo, QStringLiteral("SUD001"));
    EXPECT_DOUBLE_EQ(a[0].precio, 14.00);
    const QVariant resto = valor(QStringLiteral("SELECT CODIGO FROM TPEDIDOCOMPRA WHERE C_PEDIDOCONFIRMACION = ? AND C_SERIE = 'R'"), {pedido});
    const QList<Linea> r = lineas(QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"), resto);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].articulo, QStringLiteral("CAM001"));
    EXPECT_DOUBLE_EQ(r[0].cantidad, 4);

    const int albaran = recepcion(confirmado, QStringLiteral("TN-0451"));
    const QList<Linea> n = lineas(QStringLiteral("TDETALLEPEDIDO"), QStringLiteral("C_PEDIDO"), albaran);
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].color, 5);
    EXPECT_DOUBLE_EQ(n[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(n[0].precio, 14.00);
    EXPECT_DOUBLE_EQ(n[0].iva, 21);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toDouble(), 42.00);
    Stock esperado = sudadera;
    esperado.b += 2;
    esperado.c += 1;
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), esperado);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {confirmado}).toInt(), 1);
}

// The sales side: an order of the customer under the surcharge regime priced at his tariff with VAT
// and surcharge, delivered into a note that takes the stock out; a note typed for a customer
// without surcharge.
TEST_F(SemanaDemo, SalesOrderDeliveredAndANoteTyped)
{
    const Stock camiseta = stock(QStringLiteral("CAM001"), 1);
    const int pedido = pedidoVenta(3, QStringLiteral("CAM001"), 1, {{QStringLiteral("TB"), QStringLiteral("1")}, {QStringLiteral("TC"), QStringLiteral("2")}});
    const QList<Linea> l = lineas(QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"), pedido);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].precio, 11.57);
    EXPECT_EQ(l[0].cIva.toInt(), 1);
    EXPECT_DOUBLE_EQ(l[0].iva, 21);
    EXPECT_DOUBLE_EQ(l[0].recargo, 5.2);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toDouble(), 34.71);

    const int albaran = entrega(pedido);
    const QList<Linea> n = lineas(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), albaran);
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].color, 1);
    EXPECT_DOUBLE_EQ(n[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(n[0].precio, 11.57);
    EXPECT_DOUBLE_EQ(n[0].iva, 21);
    EXPECT_DOUBLE_EQ(n[0].recargo, 5.2);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTALIVA FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {albaran}).toDouble(), 7.29);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTALRECARGO FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {albaran}).toDouble(), 1.80);
    Stock esperado = camiseta;
    esperado.b -= 1;
    esperado.c -= 2;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), esperado);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toInt(), 1);

    // PAN001 in navy blue, size M; the customer pays no surcharge.
    const Stock pantalon = stock(QStringLiteral("PAN001"), 3);
    const int tecleado = albaranTecleado(2, QStringLiteral("PAN001"), 3, {{QStringLiteral("TB"), QStringLiteral("1")}});
    const QList<Linea> t = lineas(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), tecleado);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].articulo, QStringLiteral("PAN001"));
    EXPECT_EQ(t[0].color, 3);
    EXPECT_DOUBLE_EQ(t[0].cantidad, 1);
    EXPECT_DOUBLE_EQ(t[0].precio, 33.06);
    EXPECT_EQ(t[0].cIva.toInt(), 1);
    EXPECT_DOUBLE_EQ(t[0].iva, 21);
    EXPECT_DOUBLE_EQ(t[0].recargo, 0);
    Stock menos = pantalon;
    menos.b -= 1;
    EXPECT_EQ(stock(QStringLiteral("PAN001"), 3), menos);
}

// A quote priced at the customer's tariff becomes a note that keeps its colour and sizes and takes
// them out of stock.
TEST_F(SemanaDemo, QuoteTurnedIntoANote)
{
    const Stock sudadera = stock(QStringLiteral("SUD001"), 5);
    const int p = presupuesto(2, QStringLiteral("SUD001"), 5, {{QStringLiteral("TB"), QStringLiteral("2")}, {QStringLiteral("TC"), QStringLiteral("1")}});
    const QList<Linea> l = lineas(QStringLiteral("TDETALLEPRESUPUESTO"), QStringLiteral("C_PRESUPUESTO"), p, false);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].precio, 28.93);
    EXPECT_EQ(l[0].cIva.toInt(), 1);
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), sudadera) << "a quote moves no stock";

    const int albaran = presupuestoAAlbaran(p);
    const QList<Linea> n = lineas(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), albaran);
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].articulo, QStringLiteral("SUD001"));
    EXPECT_EQ(n[0].color, 5);
    EXPECT_DOUBLE_EQ(n[0].cantidad, 3);
    EXPECT_DOUBLE_EQ(n[0].precio, 28.93);
    EXPECT_DOUBLE_EQ(n[0].iva, 21);
    EXPECT_DOUBLE_EQ(n[0].recargo, 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TB FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {albaran}).toDouble(), 2);
    Stock esperado = sudadera;
    esperado.b -= 2;
    esperado.c -= 1;
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), esperado);
}

} // namespace
