// "Recepción de Material" and "Entrega de Material" opened from the order the user edits from its
// list: "Linea Completa" and "Pedido Completo" propose what is still pending of each size (recorded
// rule, not the whole ordered quantity), and while the person looks at what they proposed the order
// window holds no order line: another workstation writes it at once, and accepting turns what was
// shown into the note. Accepting with nothing to move makes a note without lines, which finishes an
// order already served in full. The grids name the colour beside its code; the no-stock page titles
// its sizes after the article.
#include "SemanaDemo.h"
#include "teclado/LineasTecleadas.h"

#include "data/TTallas.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataSetModel.h"

#include <QTest>

namespace {

using qvtest::SemanaDemo;
using qvtest::Visto;
using qvtest::celda;
using qvtest::pulsaEn;
using qvtest::Stock;

// One kind of order and the window that turns it into a note.
struct Tipo {
    const char *nombre;
    QString menu, formaPedido, boton, ventana;
    QString lineas, enlace;           // order lines and their link to the order
    QString nota, lineasNota, enlaceNota;   // note, its lines and the lines' link to the note
    int stock;                              // how the note moves the stock: +1 in, -1 out
};

const Tipo kTipos[] = {
    {"recepción", QStringLiteral("AcPedidosCompra"), QStringLiteral("TFRDatosPedidoCompra"), QStringLiteral("BRecepcion"),
     QStringLiteral("TFRRecepcionMatCompra"), QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"),
     QStringLiteral("TPEDIDO"), QStringLiteral("TDETALLEPEDIDO"), QStringLiteral("C_PEDIDO"), +1},
    {"entrega", QStringLiteral("AcPedidosVenta"), QStringLiteral("TFRDatosPedidoVenta"), QStringLiteral("BEntrega"),
     QStringLiteral("TFREntregaMatVenta"), QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"),
     QStringLiteral("TALBARAN"), QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), -1},
};

class RecepcionEntregaVentanas : public SemanaDemo
{
protected:
    // An order of CAM001 in colour 1, sizes A and B, typed through its window; returns its code.
    int pedido(const Tipo &t, const QString &a, const QString &b)
    {
        const QMap<QString, QString> tallas{{QStringLiteral("TA"), a}, {QStringLiteral("TB"), b}};
        if (t.boton == QLatin1String("BEntrega"))
            return pedidoVenta(2, QStringLiteral("CAM001"), 1, tallas);
        const Visto v = unDocumento(t.menu, QStringLiteral("AcAlta"), t.formaPedido, [&](QDialog &d) {
            qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
            tallasYColores(d, QStringLiteral("AcArticuloColor"), QStringLiteral("CAM001"), {{1, tallas}});
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
        sinTextosAjenos(v, t.nombre);
        return valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDOCOMPRA")).toInt();
    }

    // Another workstation runs `sql`, waiting for no lock, and commits; "" when it went through.
    QString otroPuestoEscribe(const QString &sql, const QVariantList &p)
    {
        std::unique_ptr<Connection> c = otroPuesto();
        QString error;
        {
            Transaction t(*c, Transaction::Isolation::ReadCommittedNoWait);
            t.start();
            try {
                c->executeSql(sql, p);
                t.commit();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                t.rollback();
            }
        }
        c->disconnect();
        return error;
    }

    // The order opened from its list, its receipt or delivery window driven by `m`, then the order
    // accepted. Returns what the user saw.
    Visto enVentana(const Tipo &t, int codigo, const std::function<void(QDialog &)> &m)
    {
        usuario().alAbrir(t.ventana, [&](QDialog &w) {
            w.show();
            QApplication::processEvents();
            m(w);
            return w.result();
        });
        const Visto v = unDocumento(
            t.menu, QStringLiteral("AcModificacion"), t.formaPedido,
            [&](QDialog &d) {
                pulsaEn(d, t.boton);
                pulsaEn(d, QStringLiteral("BBTOk"));
            },
            QStringLiteral("CODIGO"), codigo);
        usuario().quitar(t.ventana);
        return v;
    }

    // The person looks at the window: its events turn until the held transaction lets its rows go.
    void mira()
    {
        Transaction &tx = db().defaultTransaction();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tx.engineReleased(); }, 30000)) << "the window kept its rows";
    }
};

// Ordered S 2 / M 3, received or served S 2 / M 1: each fill button proposes S 0 / M 2, the grid
// names the colour, another workstation writes the order line while the window waits, and
// accepting makes the note of what was proposed.
TEST_F(RecepcionEntregaVentanas, FillButtonsProposeWhatIsPendingAndHoldNoOrderLine)
{
    for (const Tipo &t : kTipos)
        for (const QString boton : {QStringLiteral("BLineaCompleta"), QStringLiteral("BPedidoCompleto")}) {
            SCOPED_TRACE(std::string(t.nombre) + " " + boton.toStdString());
            const int codigo = pedido(t, QStringLiteral("2"), QStringLiteral("3"));
            ASSERT_GT(codigo, 0);
            const int linea = valor(QStringLiteral("SELECT MIN(CODIGO) FROM %1 WHERE %2 = ?").arg(t.lineas, t.enlace), {codigo}).toInt();
            ASSERT_EQ(otroPuestoEscribe(QStringLiteral("UPDATE %1 SET TAS = 2, TBS = 1 WHERE CODIGO = ?").arg(t.lineas), {linea}), QString());
            const double precio = valor(QStringLiteral("SELECT PRECIO FROM %1 WHERE CODIGO = ?").arg(t.lineas), {linea}).toDouble();
            QString color, tituloColor, otro = QStringLiteral("no escrito"), propuesto;
            const Visto v = enVentana(t, codigo, [&](QDialog &w) {
                auto &g = *w.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
                const int columna = g.dataModel()->columnOf(QStringLiteral("color"));
                tituloColor = columna < 0 ? QString() : g.dataModel()->headerData(columna, Qt::Horizontal).toString();
                color = celda(g, QStringLiteral("color"), 0);
                pulsaEn(w, boton);
                propuesto = dm().connection()
                                .selectValue(QStringLiteral("SELECT CAST(TAR AS INTEGER) || '/' || CAST(TBR AS INTEGER) FROM %1 WHERE CODIGO = ?").arg(t.lineas), {linea})
                                .toString();
                mira();
                otro = otroPuestoEscribe(QStringLiteral("UPDATE %1 SET PRECIO = PRECIO + 1 WHERE CODIGO = ?").arg(t.lineas), {linea});
                pulsaEn(w, QStringLiteral("BBTOk"));
            });
            sinTextosAjenos(v, t.nombre);
            EXPECT_EQ(tituloColor.toStdString(), "Color");
            EXPECT_EQ(color, valor(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = 1")).toString());
            EXPECT_EQ(propuesto.toStdString(), "0/2");
            EXPECT_EQ(otro.toStdString(), "") << "the order line was held";
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT PRECIO FROM %1 WHERE CODIGO = ?").arg(t.lineas), {linea}).toDouble(), precio + 1);
            const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1 WHERE %2 = ?").arg(t.nota, t.enlace), {codigo}).toInt();
            ASSERT_GT(nota, 0) << qPrintable(v.avisos.join(u'\n'));
            EXPECT_EQ(valor(QStringLiteral("SELECT CAST(COALESCE(TA, 0) AS INTEGER) || '/' || CAST(COALESCE(TB, 0) AS INTEGER) FROM %1 WHERE %2 = ?").arg(t.lineasNota, t.enlaceNota),
                            {nota})
                          .toString(),
                      QStringLiteral("0/2"));
            EXPECT_EQ(valor(QStringLiteral("SELECT CAST(TAS AS INTEGER) || '/' || CAST(TBS AS INTEGER) FROM %1 WHERE CODIGO = ?").arg(t.lineas), {linea}).toString(),
                      QStringLiteral("2/3"));
        }
}

// Quantities typed as staff type them, from the focus the window opens with (Enter through the
// new note's fields into the grid), then accepted by the button after Enter, or by its Alt shortcut
// with the last quantity still in its cell: the note holds what was typed, the order line counts it
// as received or served, and the stock moves by it (in for a receipt, out for a delivery).
TEST_F(RecepcionEntregaVentanas, TypedQuantitiesMakeTheNoteAndMoveTheStock)
{
    struct Cierre {
        const char *nombre;
        bool atajo;
    };
    for (const Tipo &t : kTipos)
        for (const Cierre c : {Cierre{"Intro y Aceptar", false}, Cierre{"Alt+A en la celda", true}}) {
            SCOPED_TRACE(std::string(t.nombre) + ", " + c.nombre);
            const int codigo = pedido(t, QStringLiteral("2"), QStringLiteral("3"));
            ASSERT_GT(codigo, 0);
            const int linea = valor(QStringLiteral("SELECT MIN(CODIGO) FROM %1 WHERE %2 = ?").arg(t.lineas, t.enlace), {codigo}).toInt();
            const Stock antes = stock(QStringLiteral("CAM001"), 1);
            QString entrada;
            bool cerrada = false;
            const Visto v = enVentana(t, codigo, [&](QDialog &w) {
                w.activateWindow();
                QApplication::processEvents();
                auto &g = *w.findChild<DBGrid *>(QStringLiteral("DBGLineas"));
                auto enRejilla = [&] {
                    QWidget *f = QApplication::focusWidget();
                    return f && (f == &g || g.isAncestorOf(f));
                };
                for (int n = 0; n < 8 && !enRejilla(); ++n)
                    qvtest::tecla(Qt::Key_Return);
                entrada = qvtest::columnaActual(g);
                qvtest::tecleaLinea(g, {{QStringLiteral("TAR"), QStringLiteral("1")}, {QStringLiteral("TBR"), QStringLiteral("2")}},
                                    qvtest::FinLinea::Nada);
                if (c.atajo) {
                    // The shortcut presses the button as a click shown to the eye: its event comes later.
                    qvtest::tecla(Qt::Key_A, Qt::AltModifier);
                    QTest::qWaitFor([&] { return !w.isVisible(); }, 30000);
                } else {
                    qvtest::tecla(Qt::Key_Return);
                    pulsaEn(w, QStringLiteral("BBTOk"));
                }
                cerrada = !w.isVisible();
            });
            sinTextosAjenos(v, t.nombre);
            EXPECT_EQ(entrada, QStringLiteral("TAR")) << "Enter from the note's fields lands on the first quantity";
            EXPECT_TRUE(cerrada);
            const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1 WHERE %2 = ?").arg(t.nota, t.enlace), {codigo}).toInt();
            ASSERT_GT(nota, 0) << qPrintable(v.avisos.join(u'\n'));
            EXPECT_EQ(valor(QStringLiteral("SELECT CAST(COALESCE(TA, 0) AS INTEGER) || '/' || CAST(COALESCE(TB, 0) AS INTEGER) FROM %1 WHERE %2 = ?")
                                .arg(t.lineasNota, t.enlaceNota),
                            {nota})
                          .toString(),
                      QStringLiteral("1/2"));
            EXPECT_EQ(valor(QStringLiteral("SELECT CAST(TAS AS INTEGER) || '/' || CAST(TBS AS INTEGER) || ' ' || CAST(COALESCE(TAR, 0) AS INTEGER) "
                                           "|| '/' || CAST(COALESCE(TBR, 0) AS INTEGER) FROM %1 WHERE CODIGO = ?")
                                .arg(t.lineas),
                            {linea})
                          .toString(),
                      QStringLiteral("1/2 0/0"));
            const Stock despues = stock(QStringLiteral("CAM001"), 1);
            EXPECT_DOUBLE_EQ(despues.a - antes.a, t.stock * 1.0);
            EXPECT_DOUBLE_EQ(despues.b - antes.b, t.stock * 2.0);
        }
}

// Everything already received or served by other notes: accepting with nothing entered makes a
// note without lines and finishes the order.
TEST_F(RecepcionEntregaVentanas, NothingEnteredMakesAnEmptyNoteThatFinishesAServedOrder)
{
    for (const Tipo &t : kTipos) {
        SCOPED_TRACE(t.nombre);
        const int codigo = pedido(t, QStringLiteral("1"), QStringLiteral("1"));
        ASSERT_GT(codigo, 0);
        ASSERT_EQ(otroPuestoEscribe(QStringLiteral("UPDATE %1 SET TAS = TA, TBS = TB WHERE %2 = ?").arg(t.lineas, t.enlace), {codigo}),
                  QString());
        const QString cabecera = t.enlace.mid(2);
        EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM T%1 WHERE CODIGO = ?").arg(cabecera), {codigo}).toInt(), 0);
        const Visto v = enVentana(t, codigo, [&](QDialog &w) { pulsaEn(w, QStringLiteral("BBTOk")); });
        sinTextosAjenos(v, t.nombre);
        EXPECT_EQ(v.avisos.filter(QStringLiteral("Se ha creado el registro")).size(), 1) << qPrintable(v.avisos.join(u'\n'));
        const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1 WHERE %2 = ?").arg(t.nota, t.enlace), {codigo}).toInt();
        ASSERT_GT(nota, 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.lineasNota, t.enlaceNota), {nota}).toInt(), 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT FINALIZADO FROM T%1 WHERE CODIGO = ?").arg(cabecera), {codigo}).toInt(), 1);
    }
}

// "Artículos de los que no se dispone stock": the sizes titled after the article (the served
// column beside each untitled), never the columns' names.
TEST_F(RecepcionEntregaVentanas, NoStockPageTitlesTheArticlesSizes)
{
    const Tipo &t = kTipos[1];
    const int codigo = pedido(t, QStringLiteral("900"), QStringLiteral("0"));
    ASSERT_GT(codigo, 0);
    QStringList titulos, formatos;
    QString articulo;
    enVentana(t, codigo, [&](QDialog &w) {
        auto &g = *w.findChild<DBGrid *>(QStringLiteral("DBGSinStock"));
        ASSERT_FALSE(g.dataSet()->isEmpty());
        articulo = g.dataSet()->fieldValue(QStringLiteral("VC_ARTICULO")).toString();
        const QStringList columnas = g.dataModel()->columns();
        for (const char *c : {"VC_ARTICULO", "VTA", "VTAS", "VTB"}) {
            const int i = int(columnas.indexOf(QString::fromLatin1(c)));
            titulos << (i < 0 ? QStringLiteral("(falta)") : g.dataModel()->headerData(i, Qt::Horizontal).toString());
        }
        for (const char *c : {"VTA", "VTKS"})
            formatos << g.dataSet()->fieldByName(QString::fromLatin1(c))->displayFormat();
        pulsaEn(w, QStringLiteral("BBTCancel"));
    });
    EXPECT_EQ(articulo, QStringLiteral("CAM001"));
    const QStringList tallas = TTallas::NombresTallas(dm().Tallas.NombreTallas(QStringLiteral("CAM001")));
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Artículo"), tallas.value(0), QStringLiteral(" "), tallas.value(1)}));
    EXPECT_EQ(formatos, (QStringList{QStringLiteral("###,##"), QStringLiteral("###,##")}));
}

} // namespace
