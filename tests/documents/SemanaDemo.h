#pragma once
// The back office's days as a user at the demo lives them, as steps that test walks put together:
// each step is taken through the windows only (list actions, typed fields and grid cells, buttons,
// dialogs answered) and checks what every later step relies on.
#include "demo/SesionDemo.h"

#include "data/DocumentoRetenido.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

namespace qvtest {

// Stock of one article and colour in the demo's warehouse, sizes A..E.
struct Stock {
    double a = 0, b = 0, c = 0, d = 0, e = 0;
    bool operator==(const Stock &o) const { return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e; }
};
inline std::ostream &operator<<(std::ostream &s, const Stock &x)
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

class SemanaDemo : public SesionDemo
{
protected:
    // No document window of the week keeps its rows locked while the person types: a write it could
    // not repeat would hold its engine transaction until the window closed (a fall-back, logged and
    // counted by DocumentoRetenido).
    void SetUp() override
    {
        SesionDemo::SetUp();
        m_caidas = DocumentoRetenido::caidas();
    }
    void TearDown() override
    {
        EXPECT_EQ(DocumentoRetenido::caidas(), m_caidas) << qPrintable(DocumentoRetenido::ultimasCaidas().join(u'\n'));
        SesionDemo::TearDown();
    }
    quint64 m_caidas = 0;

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

    // The committed lines of `tabla` whose `enlace` is `codigo`, in the document's order.
    QList<Linea> lineas(const QString &tabla, const QString &enlace, const QVariant &codigo, bool conRecargo = true)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        const QString sql = QStringLiteral("SELECT C_ARTICULO, C_COLOR, CANTIDAD, PRECIO, %1, %2, C_IVA FROM %3 WHERE %4 = ? ORDER BY ORDEN, CODIGO")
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
            // The first line picked with a click, then marked.
            auto *g = d.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
            EXPECT_NE(g, nullptr);
            if (g) {
                const QModelIndex primera = g->model()->index(0, 0);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(primera).center());
                QApplication::processEvents();
            }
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

    // A note typed in the back office: the party, then a line's article, colour and size quantities
    // typed into the cells of the grid `rejilla`. `tabla` is the note's table, `fecha` its date.
    int notaTecleada(const QString &accionMenu, const QString &ventana, const QString &rejilla, const QString &tabla, const QString &fecha,
                     const char *etapa, int parte, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(tabla));
        const Visto v = unDocumento(accionMenu, QStringLiteral("AcAlta"), ventana, [&](QDialog &d) {
            escribe(d, QStringLiteral("DBECliente"), QString::number(parte));
            escribeEnRejilla(d, rejilla, 0, QStringLiteral("C_ARTICULO"), articulo);
            escribeEnRejilla(d, rejilla, 0, QStringLiteral("C_COLOR"), QString::number(color));
            for (auto t = tallas.begin(); t != tallas.end(); ++t)
                escribeEnRejilla(d, rejilla, 0, t.key(), t.value());
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
        sinTextosAjenos(v, etapa);
        const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(tabla)).toInt();
        EXPECT_GT(nota, antes.toInt()) << etapa << ": " << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(%1 AS DATE) FROM %2 WHERE CODIGO = ?").arg(fecha, tabla), {nota}).toDate(),
                  QDate::currentDate());
        return nota;
    }

    // A sales note typed for `cliente`. Returns its code.
    int albaranTecleado(int cliente, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        return notaTecleada(QStringLiteral("AcAlbaranes"), QStringLiteral("TFrDatosAlbaranVenta"), QStringLiteral("RxDBGrid1"),
                            QStringLiteral("TALBARAN"), QStringLiteral("FECHAALBARAN"), "albarán", cliente, articulo, color, tallas);
    }

    // A purchase note typed for `proveedor` (goods that came without an order). Returns its code.
    int albaranCompraTecleado(int proveedor, const QString &articulo, int color, const QMap<QString, QString> &tallas)
    {
        const int nota = notaTecleada(QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("TFRDatosPedidoAbierto"),
                                      QStringLiteral("DBGDetail"), QStringLiteral("TPEDIDO"), QStringLiteral("FECHAPEDIDO"),
                                      "albarán de compra", proveedor, articulo, color, tallas);
        EXPECT_EQ(valor(QStringLiteral("SELECT C_PROVEEDOR FROM TPEDIDO WHERE CODIGO = ?"), {nota}).toInt(), proveedor);
        return nota;
    }

    // An invoice typed straight in its form (the list `accionMenu`, form `ventana`): the party, for
    // a supplier's invoice its own number, and one line inserted from the lines' menu with
    // `articulo` in colour `color` and `cantidad` of size `talla`. Returns its code.
    int facturaTecleada(const QString &accionMenu, const QString &ventana, int parte, const QString &suNumero, const QString &articulo,
                        int color, const QString &talla, int cantidad)
    {
        const QString tabla = suNumero.isEmpty() ? QStringLiteral("TFACTURA") : QStringLiteral("TFACTURAPAGO");
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(tabla));
        const Visto v = unDocumento(accionMenu, QStringLiteral("AcAlta"), ventana, [&](QDialog &d) {
            escribe(d, QStringLiteral("DBEParte"), QString::number(parte));
            if (!suNumero.isEmpty())
                escribe(d, QStringLiteral("DBEFacturaProveedor"), suNumero);
            pulsaEn(d, QStringLiteral("AcLineaInsertar"));
            escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("C_ARTICULO"), articulo);
            escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("C_COLOR"), QString::number(color));
            escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, talla, QString::number(cantidad));
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
        sinTextosAjenos(v, "factura");
        const int factura = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(tabla)).toInt();
        EXPECT_GT(factura, antes.toInt()) << qPrintable(v.avisos.join(u'\n'));
        return factura;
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

} // namespace qvtest
