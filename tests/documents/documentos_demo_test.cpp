// What the back office's document windows promise besides prices and stock, tried on the demo as a
// user does: a view changes nothing whatever is pressed; Escape does not throw typed work away
// unasked; a receipt takes only what is pending and an empty one makes no note; a note moved to a
// series without stock gives its stock back; the new-articles window cleans up only its own lines
// and never deletes an article in use.
#include "SemanaDemo.h"

#include "documents/orders/TServicioNuevosArticulos.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBLookupCombo.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace {

using qvtest::SemanaDemo;
using qvtest::Stock;
using qvtest::Visto;
using qvtest::escribe;
using qvtest::escribeEnRejilla;
using qvtest::pulsaEn;

class DocumentosDemo : public SemanaDemo
{
protected:
    // Every value of a document and its lines, as text, read committed.
    QString foto(const QString &cabecera, const QString &lineas, const QString &enlace, const QVariant &codigo)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        QStringList r;
        auto lee = [&](const QString &sql) {
            Statement st(c);
            st.prepare(sql);
            st.setParam(0, codigo);
            st.execute();
            Row f;
            while (st.fetch(f)) {
                QStringList v;
                for (const QVariant &x : f)
                    v << x.toString();
                r << v.join(u'|');
            }
        };
        lee(QStringLiteral("SELECT * FROM %1 WHERE CODIGO = ?").arg(cabecera));
        lee(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY CODIGO").arg(lineas, enlace));
        c.disconnect();
        return r.join(u'\n');
    }
    // Runs `sql` on a second attachment and commits, as the administrator's other workstation does.
    void enOtroPuesto(const QString &sql, const QVariantList &p = {})
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        {
            TransactionGuard g(c.defaultTransaction());
            c.executeSql(sql, p);
            g.commit();
        }
        c.disconnect();
    }
};

// "Ver" on each kind of document, then every button and action the window offers pressed in turn
// (questions answered No, windows they open closed): nothing of the document changes and no table
// is left in edit for the list to post later.
TEST_F(DocumentosDemo, AViewChangesNothingWhateverIsPressed)
{
    const int compra = pedidoCompra();
    const int venta = pedidoVenta(2, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("1")}});
    const int albaran = albaranTecleado(2, QStringLiteral("PAN001"), 3, {{QStringLiteral("TB"), QStringLiteral("1")}});
    const int presupuesto = this->presupuesto(2, QStringLiteral("SUD001"), 5, {{QStringLiteral("TC"), QStringLiteral("1")}});
    const int recibido = albaranCompraTecleado(1, QStringLiteral("CAM001"), 2, {{QStringLiteral("TB"), QStringLiteral("2")}});
    const int factura = facturaTecleada(QStringLiteral("AcFacturas"), QStringLiteral("TFRDatosFacturaCliente"), 3, QString(),
                                        QStringLiteral("CAM001"), 1, QStringLiteral("TA"), 2);
    const int facturaCompra = facturaTecleada(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("TFRDatosFacturaAgricultores"), 1,
                                              QStringLiteral("TN-F-0078"), QStringLiteral("SUD001"), 5, QStringLiteral("TB"), 1);
    struct Caso {
        const char *lista, *ventana, *cabecera, *lineas, *enlace;
        int codigo;
        DataSet *tabla;
        QStringList apagados;   // what writes, disabled in a view
    } casos[] = {
        {"AcPedidosCompra", "TFRDatosPedidoCompra", "TPEDIDOCOMPRA", "TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA", compra, &dm().TPedidoCompra,
         {"BtTemporada", "BBuscar", "AcArticuloColor", "AcAltaCB", "AcDescuento", "AcCambiarSigno", "BRecepcion", "AcAltaArticulos"}},
        {"AcPedidosVenta", "TFRDatosPedidoVenta", "TPEDIDOVENTA", "TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA", venta, &dm().TPedidoVenta,
         {"BtTemporada", "BitBtn1", "BBuscar", "AcArticuloColor", "BEntrega"}},
        {"AcAlbaranes", "TFrDatosAlbaranVenta", "TALBARAN", "TDETALLEALBARAN", "C_ALBARAN", albaran, &dm().TAlbaran,
         {"AcAltaArticulo", "AcTarifas", "AcCambiarIVA", "BtIva", "AcAplicarDto", "BtDto", "SBSubir", "SBBajar"}},
        {"AcPresupuestos", "TFRDatosPresupuesto", "TPRESUPUESTO", "TDETALLEPRESUPUESTO", "C_PRESUPUESTO", presupuesto, &dm().TPresupuesto,
         {"AcAltaArticuloColor", "AcAltaCB", "BBrowseClientes"}},
        {"AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "TPEDIDO", "TDETALLEPEDIDO", "C_PEDIDO", recibido, &dm().TPedido,
         {"BTemporada", "BBTAdquirir", "BAdquirir", "AcAltasArticulos", "AcRegenerarStock", "AcCambiarSigno", "AcAltaArticuloColor"}},
        // An invoice's notes stand for its lines here.
        {"AcFacturas", "TFRDatosFacturaCliente", "TFACTURA", "TALBARAN", "C_FACTURA", factura, &dm().TFactura,
         {"AcAnadirAlbaran", "AcQuitarAlbaran", "AcCambiarIva", "AcDescuento", "AcLineaInsertar", "AcLineaEditar", "AcLineaBorrar", "AcLineaAceptar", "AcArticuloColor"}},
        {"AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "TFACTURAPAGO", "TPEDIDO", "C_FACTURAPAGO", facturaCompra,
         &dm().TFacturaProveedor, {"AcAniadirPedido", "AcBorrarPedido", "AcLineaInsertar", "AcLineaEditar", "AcLineaBorrar", "AcLineaAceptar"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ventana);
        const QString antes = foto(QString::fromLatin1(c.cabecera), QString::fromLatin1(c.lineas), QString::fromLatin1(c.enlace), c.codigo);
        QStringList pulsados;
        const Visto v = desdeLista(
            QString::fromLatin1(c.lista), QStringLiteral("AcVer"), QString::fromLatin1(c.ventana),
            [&](QDialog &d) {
                for (const QString &n : c.apagados) {
                    QObject *o = d.findChild<QObject *>(n);
                    EXPECT_NE(o, nullptr) << qPrintable(n);
                    if (auto *b = qobject_cast<QWidget *>(o))
                        EXPECT_FALSE(b->isEnabled()) << qPrintable(n);
                    else if (auto *a = qobject_cast<QAction *>(o))
                        EXPECT_FALSE(a->isEnabled()) << qPrintable(n);
                }
                QList<QObject *> controles;
                for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->objectName() != QLatin1String("BBTOk") && b->objectName() != QLatin1String("BBTCancelar"))
                        controles << b;
                for (QAction *a : d.findChildren<QAction *>())
                    if (a->objectName().startsWith(QLatin1String("Ac")))
                        controles << a;
                for (QObject *o : controles) {
                    if (!d.isVisible())
                        break;
                    if (auto *b = qobject_cast<QAbstractButton *>(o); b && b->isEnabled()) {
                        pulsados << b->objectName();
                        b->click();
                    } else if (auto *a = qobject_cast<QAction *>(o); a && a->isEnabled()) {
                        pulsados << a->objectName();
                        a->trigger();
                    }
                    QApplication::processEvents();
                }
                if (d.isVisible())
                    pulsaEn(d, QStringLiteral("BBTOk"));
                return d.result();
            },
            QStringLiteral("CODIGO"), c.codigo);
        EXPECT_FALSE(pulsados.isEmpty());
        EXPECT_EQ(foto(QString::fromLatin1(c.cabecera), QString::fromLatin1(c.lineas), QString::fromLatin1(c.enlace), c.codigo), antes)
            << qPrintable(pulsados.join(u' ') + u'\n' + v.avisos.join(u'\n'));
        EXPECT_FALSE(c.tabla->isEditing()) << "left in edit";
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    }
}

// Escape on a document with its party (and a line) typed asks first, in both kinds of record form (a note, an
// order); No keeps the window and its work, Yes throws it away and nothing is stored. An untouched
// new document closes without a question.
TEST_F(DocumentosDemo, EscapeAsksBeforeTypedWorkIsLost)
{
    struct Caso {
        const char *lista, *ventana, *tabla, *campo, *parte, *rejilla;   // a line typed too when there is a grid
    } casos[] = {
        {"AcAlbaranes", "TFrDatosAlbaranVenta", "TALBARAN", "DBECliente", "2", "RxDBGrid1"},
        {"AcPedidosCompra", "TFRDatosPedidoCompra", "TPEDIDOCOMPRA", "DBEParte", "1", nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ventana);
        const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.tabla));
        const QVariant antes = valor(cuenta);
        bool abiertaTrasNo = false;
        int preguntas = 0;
        const Visto v = unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcAlta"), QString::fromLatin1(c.ventana), [&](QDialog &d) {
            escribe(d, QString::fromLatin1(c.campo), QString::fromLatin1(c.parte));
            if (c.rejilla)
                escribeEnRejilla(d, QString::fromLatin1(c.rejilla), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001"));
            d.setFocus();
            usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdNo);
            QTest::keyClick(&d, Qt::Key_Escape);
            abiertaTrasNo = d.isVisible() && d.result() == 0;
            usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        for (const QString &a : v.avisos)
            preguntas += a.contains(QStringLiteral("Se perderán los datos introducidos"));
        EXPECT_TRUE(abiertaTrasNo);
        EXPECT_EQ(preguntas, 2) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(cuenta), antes);

        // Opened and left at once: no question.
        const Visto vacio = unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcAlta"), QString::fromLatin1(c.ventana),
                                        [&](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
        EXPECT_TRUE(vacio.avisos.filter(QStringLiteral("Se perderán")).isEmpty()) << qPrintable(vacio.avisos.join(u'\n'));
        EXPECT_EQ(valor(cuenta), antes);
    }
}

// A receipt accepted with nothing typed makes a note without lines and leaves the order open and the
// stock as it was; the goods then come in two deliveries, and the second "Pedido Completo" receives
// only what is still pending.
TEST_F(DocumentosDemo, ReceiptTakesOnlyWhatIsPendingAndAnEmptyOneMakesAnEmptyNote)
{
    const Stock antes = stock(QStringLiteral("SUD001"), 5);
    const int pedido = pedidoCompra();
    auto abreYRecibe = [&] {
        return unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoCompra"),
                           [&](QDialog &d) {
                               pulsaEn(d, QStringLiteral("BRecepcion"));
                               pulsaEn(d, QStringLiteral("BBTOk"));
                           },
                           QStringLiteral("CODIGO"), pedido);
    };
    auto notas = [&] { return valor(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE C_PEDIDOCOMPRA = ?"), {pedido}).toInt(); };
    // Nothing typed: a note without lines; the order is not finished.
    usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
        pulsaEn(r, QStringLiteral("BBTOk"));
        return r.result();
    });
    const Visto vacia = abreYRecibe();
    EXPECT_EQ(vacia.avisos.filter(QStringLiteral("Se ha creado el registro")).size(), 1) << qPrintable(vacia.avisos.join(u'\n'));
    EXPECT_EQ(notas(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO L JOIN TPEDIDO P ON P.CODIGO = L.C_PEDIDO WHERE P.C_PEDIDOCOMPRA = ?"),
                    {pedido})
                  .toInt(),
              0);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toInt(), 0);
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), antes);
    // First delivery: one sweatshirt in M, typed in the receipt's grid.
    usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
        r.show();
        QApplication::processEvents();
        escribeEnRejilla(r, QStringLiteral("DBGLineas"), 0, QStringLiteral("TBR"), QStringLiteral("1"));
        pulsaEn(r, QStringLiteral("BBTOk"));
        return r.result();
    });
    abreYRecibe();
    Stock uno = antes;
    uno.b += 1;
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), uno);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toInt(), 0);
    // Second: the rest of the order, and only the rest.
    usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &r) {
        pulsaEn(r, QStringLiteral("BPedidoCompleto"));
        pulsaEn(r, QStringLiteral("BBTOk"));
        return r.result();
    });
    abreYRecibe();
    usuario().quitar(QStringLiteral("TFRRecepcionMatCompra"));
    Stock todo = antes;
    todo.b += 2;
    todo.c += 1;
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), todo) << "only the pending M and L came in";
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {pedido}).toInt(), 1);
    EXPECT_EQ(notas(), 3);
}

// A sales order delivered in two goes: one T-shirt typed in the delivery's grid, then "Pedido
// Completo" delivers only the one still pending, and the order is finished.
TEST_F(DocumentosDemo, DeliveryTakesOnlyWhatIsPending)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const int pedido = pedidoVenta(2, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("2")}});
    auto entregaCon = [&](const std::function<void(QDialog &)> &enEntrega) {
        usuario().alAbrir(QStringLiteral("TFREntregaMatVenta"), [&](QDialog &e) {
            e.show();
            QApplication::processEvents();
            enEntrega(e);
            pulsaEn(e, QStringLiteral("BBTOk"));
            return e.result();
        });
        const Visto v = unDocumento(QStringLiteral("AcPedidosVenta"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoVenta"),
                                    [&](QDialog &d) {
                                        pulsaEn(d, QStringLiteral("BEntrega"));
                                        pulsaEn(d, QStringLiteral("BBTOk"));
                                    },
                                    QStringLiteral("CODIGO"), pedido);
        usuario().quitar(QStringLiteral("TFREntregaMatVenta"));
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        return v;
    };
    entregaCon([](QDialog &e) { escribeEnRejilla(e, QStringLiteral("DBGLineas"), 0, QStringLiteral("TAR"), QStringLiteral("1")); });
    Stock uno = antes;
    uno.a -= 1;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), uno);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toInt(), 0);
    const Visto v = entregaCon([](QDialog &e) { pulsaEn(e, QStringLiteral("BPedidoCompleto")); });
    Stock dos = antes;
    dos.a -= 2;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), dos) << "only the pending T-shirt went out\n" << qPrintable(v.avisos.join(u'\n'));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN "
                                   "WHERE A.C_PEDIDOVENTA = ?"),
                    {pedido})
                  .toDouble(),
              2);
    EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toInt(), 1);
}

// "Nuevo IVA:" of a sales note proposes the rate of the default VAT type, and accepting it gives
// every line that type.
TEST_F(DocumentosDemo, NoteVatChangeProposesTheDefaultRate)
{
    const int nota = albaranTecleado(2, QStringLiteral("PAN001"), 3, {{QStringLiteral("TB"), QStringLiteral("1")}});
    const QVariant tipo = valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM TIVA WHERE PORDEFECTO = 1 ORDER BY CODIGO"));
    ASSERT_FALSE(tipo.isNull());
    enOtroPuesto(QStringLiteral("UPDATE TDETALLEALBARAN SET C_IVA = (SELECT FIRST 1 CODIGO FROM TIVA WHERE CODIGO <> ?) WHERE C_ALBARAN = ?"),
                 {tipo, nota});
    QString propuesto;
    usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [&](QDialog &n) {
        if (auto *e = n.findChild<QLineEdit *>(QStringLiteral("NECantidad")))
            propuesto = e->text();
        pulsaEn(n, QStringLiteral("BAceptar"));
        return n.result();
    });
    const Visto v = unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcModificacion"), QStringLiteral("TFrDatosAlbaranVenta"),
                                [&](QDialog &d) {
                                    pulsaEn(d, QStringLiteral("AcCambiarIVA"));
                                    pulsaEn(d, QStringLiteral("BBTOk"));
                                },
                                QStringLiteral("CODIGO"), nota);
    usuario().quitar(QStringLiteral("TFrInsertaCantidad"));
    EXPECT_EQ(propuesto, QStringLiteral("21,00"));
    EXPECT_TRUE(v.avisos.filter(QStringLiteral("No se encuentra")).isEmpty()) << qPrintable(v.avisos.join(u'\n'));
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(DISTINCT C_IVA) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nota}).toString(),
              tipo.toString());
}

// A note with lines moved in its window to a series that does not count stock gives its stock
// back; moved back, it takes it again: a sales note (its series typed) and a purchase note (its
// series chosen from the list).
TEST_F(DocumentosDemo, NoteMovedToASeriesWithoutStockGivesItBack)
{
    enOtroPuesto(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, SNUMEROFACTURA, SNUMEROFACTURAPAGO, SNUMEROTICKET, "
                                "SNUMEROLOTE, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0, 0, 0, 0, 0)"));
    // The series lists of the windows are read at the session's start.
    reinicia();
    struct Caso {
        const char *lista, *ventana;
        bool compra;
        const char *articulo;
        int color;
    } casos[] = {
        {"AcAlbaranes", "TFrDatosAlbaranVenta", false, "PAN001", 3},
        {"AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", true, "CAM001", 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ventana);
        const QString articulo = QString::fromLatin1(c.articulo);
        const Stock antes = stock(articulo, c.color);
        const int nota = c.compra ? albaranCompraTecleado(1, articulo, c.color, {{QStringLiteral("TB"), QStringLiteral("2")}})
                                  : albaranTecleado(2, articulo, c.color, {{QStringLiteral("TB"), QStringLiteral("2")}});
        Stock movido = antes;
        movido.b += c.compra ? 2 : -2;
        ASSERT_EQ(stock(articulo, c.color), movido);
        auto cambiaSerie = [&](const QString &serie) {
            return unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcModificacion"), QString::fromLatin1(c.ventana),
                               [&](QDialog &d) {
                                   if (!c.compra) {
                                       escribe(d, QStringLiteral("DBLSerie"), serie);
                                   } else if (auto *combo = qvtest::hijo<DBLookupCombo>(d, QStringLiteral("DBLSerie"))) {
                                       const int i = combo->findData(serie);
                                       ASSERT_GE(i, 0) << serie.toStdString();
                                       combo->setFocus();
                                       combo->setCurrentIndex(i);
                                       emit combo->activated(i);
                                   }
                                   pulsaEn(d, QStringLiteral("BBTOk"));
                               },
                               QStringLiteral("CODIGO"), nota);
        };
        const Visto v = cambiaSerie(QStringLiteral("N"));
        EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM %1 WHERE CODIGO = ?").arg(QLatin1String(c.compra ? "TPEDIDO" : "TALBARAN")), {nota}).toString(),
                  QStringLiteral("N"))
            << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(stock(articulo, c.color), antes) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        cambiaSerie(QStringLiteral("A"));
        EXPECT_EQ(stock(articulo, c.color), movido);
    }
}

// "Altas de Artículos" of a purchase note: an article that exists goes to its quantities with one
// line per colour; closing removes the lines it made and left at 0, not a line the user had typed
// at 0 before; "Artículo Incorrecto" refuses to delete an article that has stock.
TEST_F(DocumentosDemo, NewArticlesCleanUpOnlyTheirOwnLinesAndKeepArticlesInUse)
{
    int nota = 0;
    bool rechazado = false;
    const Visto v = unDocumento(
        QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoAbierto"), [&](QDialog &d) {
            escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
            escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001"));
            escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_COLOR"), QStringLiteral("3"));
            const auto altas = [&](QDialog &w) {
                w.show();
                QApplication::processEvents();
                qvtest::teclea(w.findChild<QWidget *>(QStringLiteral("EC_Articulo")), QStringLiteral("CAM001"));
                escribeEnRejilla(w, QStringLiteral("DBGLineas"), 0, QStringLiteral("TA"), QStringLiteral("2"));
                usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdYes);
                pulsaEn(w, QStringLiteral("AcArticuloIncorrecto"));
                rechazado = !valor(QStringLiteral("SELECT 1 FROM TARTICULO WHERE CODIGO = 'CAM001'")).isNull();
                pulsaEn(w, QStringLiteral("BCerrar"));
                return w.result();
            };
            usuario().alAbrir(QStringLiteral("TFRDatosNuevosArticulosAlbaran"), altas);
            usuario().alAbrir(QStringLiteral("TFRDatosNuevosArticulosAlbaranCompra"), altas);
            pulsaEn(d, QStringLiteral("AcAltasArticulos"));
            nota = d.findChild<QWidget *>(QStringLiteral("DBECodigo"))->property("text").toInt();
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
    EXPECT_TRUE(rechazado);
    EXPECT_EQ(v.avisos.filter(QStringLiteral("El artículo CAM001 no se borra")).size(), 1) << qPrintable(v.avisos.join(u'\n'));
    ASSERT_GT(nota, 0);
    // The typed PAN001 line at 0 stays; of CAM001 only the line given a quantity.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(TRIM(C_ARTICULO) || ':' || CAST(CANTIDAD AS INTEGER), ' ') "
                                   "FROM (SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO = ? ORDER BY CODIGO)"),
                    {nota})
                  .toString(),
              QStringLiteral("PAN001:0 CAM001:2"))
        << qPrintable(v.avisos.join(u'\n'));
}

// What "Artículo Incorrecto" counts as an article in use, one thing at a time: stock in any size,
// a bar code, a line of any document; an article with none of them (or only empty stock rows) may go.
TEST_F(DocumentosDemo, AnArticleIsInUseWithStockBarCodesOrDocumentLines)
{
    // Each thing on its own: what a case adds, its undoing takes away before the next.
    const struct {
        const char *nombre, *preparar, *deshacer;
        bool enUso;
    } casos[] = {
        {"nada", nullptr, nullptr, false},
        {"fila de existencias vacia", "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('NUEVO1', 1, 1)", nullptr,
         false},
        {"existencias en la talla K", "UPDATE TARTICULOALMACEN SET TK = -1 WHERE C_ARTICULO = 'NUEVO1'",
         "UPDATE TARTICULOALMACEN SET TK = 0 WHERE C_ARTICULO = 'NUEVO1'", true},
        {"codigo de barras", "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('2000000000015', 'NUEVO1', 'A', 1)",
         "DELETE FROM TCODIGOBARRAS WHERE C_ARTICULO = 'NUEVO1'", true},
        {"linea de presupuesto", "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_ARTICULO) VALUES (-77, 'NUEVO1')", nullptr, true},
    };
    enOtroPuesto(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('NUEVO1', 'ARTICULO NUEVO')"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.preparar)
            enOtroPuesto(QString::fromLatin1(c.preparar));
        EXPECT_EQ(TServicioNuevosArticulos::ArticuloEnUso(db(), QStringLiteral("NUEVO1")), c.enUso);
        if (c.deshacer)
            enOtroPuesto(QString::fromLatin1(c.deshacer));
    }
}

// The preview's "PDF" of two notes, printed from their list on an account whose documents folder
// does not exist yet: the folder is made, and each note has its own file named after it.
TEST_F(DocumentosDemo, EachNotesPdfIsNamedAfterItInAFolderMadeForIt)
{
    const int primera = albaranTecleado(2, QStringLiteral("PAN001"), 3, {{QStringLiteral("TB"), QStringLiteral("1")}});
    const int segunda = albaranTecleado(3, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("1")}});
    const QByteArray casaAntes = qgetenv("HOME"), configAntes = qgetenv("XDG_CONFIG_HOME");
    const QString casa = QDir(tmp.path()).filePath(QStringLiteral("casa-nueva"));
    qputenv("HOME", QFile::encodeName(casa));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(casa + QStringLiteral("/.config")));
    QStringList avisos;
    for (const int nota : {primera, segunda}) {
        usuario().alAbrir(QStringLiteral("FRImpresosDeForm"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            pulsaEn(d, QStringLiteral("AcPrevisualizar"));
            return int(QDialog::Accepted);
        });
        usuario().alAbrir(QStringLiteral("ReportPreview"), [](QDialog &d) {
            pulsaEn(d, QStringLiteral("AcPDF"));
            return int(QDialog::Accepted);
        });
        const Visto v = enLista(QStringLiteral("AcAlbaranes"), [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), nota));
            b.AcImprimir->trigger();
            QApplication::processEvents();
        });
        avisos << v.avisos;
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    }
    usuario().quitar(QStringLiteral("FRImpresosDeForm"));
    usuario().quitar(QStringLiteral("ReportPreview"));
    qputenv("HOME", casaAntes);
    qputenv("XDG_CONFIG_HOME", configAntes);
    QStringList pdfs;
    QDirIterator it(casa, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pdfs << it.next();
    ASSERT_EQ(pdfs.size(), 2) << qPrintable(pdfs.join(u'\n') + u'\n' + avisos.join(u'\n'));
    for (const QString &f : pdfs)
        EXPECT_TRUE(avisos.join(u'\n').contains(QFileInfo(f).fileName())) << qPrintable(f + u'\n' + avisos.join(u'\n'));
    EXPECT_NE(QFileInfo(pdfs[0]).fileName(), QFileInfo(pdfs[1]).fileName());
}

} // namespace
