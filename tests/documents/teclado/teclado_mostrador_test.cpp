// The counter typed by keyboard only, on the demo: the till opened from the main window, a ticket's
// lines typed and scanned key by key, charged with the charge dialog's keys; and the typing traps of
// the counter, one table.
#include "TecladoDemo.h"

#include "core/TFnpNumericEdit.h"
#include "platform/ui/DataSetModel.h"
#include "pos/TFRDatosTicket.h"

#include <QLocale>
#include <QStatusBar>
#include <QTest>
#include <cmath>

namespace {

using namespace qvtest;

class MostradorTecleado : public TecladoDemo
{
protected:
    // The window shown and active, its focus where it put it: the keys go there.
    static void enVentana(QDialog &d)
    {
        d.show();
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d, 1000);
        QApplication::processEvents();
    }
    // The till opened from the main window, the desk opened when it asks; `f` works in it.
    Visto enMostrador(const std::function<void(QDialog &)> &f)
    {
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &tpv) {
            tpv.show();
            QApplication::processEvents();
            f(tpv);
            tpv.hide();
            return int(QDialog::Rejected);
        });
        const Visto v = pulsa(QStringLiteral("AcTPV"));
        usuario().quitar(QStringLiteral("TFRPralTPV"));
        return v;
    }
    // A new ticket ("F10-Tickets"), `f` typing in its window; then the window left for the next.
    void ticket(QDialog &tpv, const std::function<void(TFRDatosTicket &)> &f)
    {
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            enVentana(d);
            f(static_cast<TFRDatosTicket &>(d));
            // Repeat mode: the next ticket is left unmade.
            if (d.isVisible())
                d.reject();
            return d.result();
        });
        abreCajaEn(tpv);
        pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
    }
    static double numero(const QString &t)
    {
        QString s = t.trimmed();
        s.remove(QLatin1Char('.'));
        return QLocale(QLocale::Spanish).toDouble(s);
    }
    // The ticket's total and quantity shown against its lines' amounts; empty when they agree.
    static std::string incoherencias(TFRDatosTicket &f)
    {
        DBGrid &g = *f.RxDBGrid1;
        double total = 0, unidades = 0;
        QStringList r;
        for (int i = 0; i < g.model()->rowCount(); ++i) {
            if (celda(g, QStringLiteral("C_ARTICULO"), i).trimmed().isEmpty())
                continue;
            const double cantidad = numero(celda(g, QStringLiteral("CANTIDAD"), i));
            const double importe = numero(celda(g, QStringLiteral("SUBTOTAL"), i));
            const double precio = numero(celda(g, QStringLiteral("PRECIO"), i));
            if (std::fabs(importe - cantidad * precio) > 0.005)
                r << QStringLiteral("línea %1: %2 x %3 muestra %4").arg(i).arg(cantidad).arg(precio).arg(importe);
            total += importe;
            unidades += cantidad;
        }
        if (std::fabs(numero(muestra(f, QStringLiteral("DBESUBTOTAL"))) - total) > 0.005)
            r << QStringLiteral("TOTAL TICKET %1, las líneas %2").arg(muestra(f, QStringLiteral("DBESUBTOTAL"))).arg(total);
        if (std::fabs(numero(muestra(f, QStringLiteral("DBESUMACANTIDAD"))) - unidades) > 0.005)
            r << QStringLiteral("CANTIDAD TOTAL %1, las líneas %2").arg(muestra(f, QStringLiteral("DBESUMACANTIDAD"))).arg(unidades);
        return r.join(QStringLiteral("; ")).toStdString();
    }
    QStringList lineasGuardadas(int ticket)
    {
        return lineasDe(QStringLiteral("SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO"),
                        ticket);
    }
};

// A ticket typed at the till: codes typed and a bar code scanned, sizes and colours in their cells,
// Escape, Down, Insert and Ctrl+Delete; after each line the window's total and quantity are its
// lines'; F10 charges it and the lines shown are the lines stored.
TEST_F(MostradorTecleado, Ticket)
{
    int codigo = 0;
    usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [](QDialog &d) {
        enVentana(d);
        tecla(Qt::Key_F10);
        return d.result();
    });
    const Visto v = enMostrador([&](QDialog &tpv) {
        ticket(tpv, [&](TFRDatosTicket &f) {
            DBGrid &g = *f.RxDBGrid1;
            ASSERT_TRUE(g.hasFocus() || g.isAncestorOf(QApplication::focusWidget()));
            codigo = f.Venta().Codigo();
            // 1: a code typed into the empty lines, Enter; the colour, a size; Enter to the end.
            teclasTexto(QStringLiteral("CAM001"));
            tecla(Qt::Key_Return);
            EXPECT_EQ(titulosTallas(g).mid(0, 5).join(u' ').toStdString(), "S M L XL XXL");
            tecleaLinea(g, {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}});
            EXPECT_EQ(g.currentIndex().row(), g.model()->rowCount() - 1) << "on the new line";
            EXPECT_EQ(celda(g, QStringLiteral("CANTIDAD"), 0), QStringLiteral("2"));
            EXPECT_EQ(incoherencias(f), "");
            // 2: a bar code scanned (13 digits and Enter).
            teclasTexto(QStringLiteral("8412345000096"));
            tecla(Qt::Key_Return);
            EXPECT_EQ(incoherencias(f), "");
            // 3: shoes; Tab to the end.
            while (!celda(g, QStringLiteral("C_ARTICULO")).isEmpty())
                tecla(Qt::Key_Down);
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}}, FinLinea::Nada);
            tecla(Qt::Key_Tab);
            EXPECT_EQ(titulosTallas(g).mid(0, 10).join(u' ').toStdString(), "36 37 38 39 40 41 42 43 44 45");
            tecleaLinea(g, {{QStringLiteral("color"), QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1")}}, FinLinea::Tab);
            EXPECT_EQ(incoherencias(f), "");
            const int conZapatos = g.model()->rowCount();
            // 4: typed, then Escape twice: the line goes, the ticket stays.
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("color"), QStringLiteral("3")},
                            {QStringLiteral("TA"), QStringLiteral("1")}},
                        FinLinea::Nada);
            tecla(Qt::Key_Escape);
            tecla(Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible()) << "Escape in a line being typed is the line's, not the ticket's";
            EXPECT_EQ(g.model()->rowCount(), conZapatos - 1);
            // Down on the last line, the line, Down again.
            tecla(Qt::Key_Down);
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("SUD001")}, {QStringLiteral("color"), QStringLiteral("5")},
                            {QStringLiteral("TC"), QStringLiteral("1")}},
                        FinLinea::Abajo);
            EXPECT_EQ(incoherencias(f), "");
            // Ctrl+Delete on the shoes: asked, then gone.
            while (g.currentIndex().row() > 0 && celda(g, QStringLiteral("C_ARTICULO")) != QStringLiteral("ZAP001"))
                tecla(Qt::Key_Up);
            ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("ZAP001"));
            usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
            tecla(Qt::Key_Delete, Qt::ControlModifier);
            EXPECT_TRUE(usuario().pendientes().isEmpty()) << "no question";
            EXPECT_EQ(incoherencias(f), "");
            // 5: Insert, socks, Enter to the end.
            tecla(Qt::Key_Insert);
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAL001")}, {QStringLiteral("color"), QStringLiteral("4")},
                            {QStringLiteral("TA"), QStringLiteral("3")}});
            EXPECT_EQ(incoherencias(f), "");
            EXPECT_EQ(muestra(f, QStringLiteral("DBESUBTOTAL")), QStringLiteral("92,00"));
            // F10 charges it in cash, the amount due proposed as handed over.
            tecla(Qt::Key_F10);
        });
    });
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    ASSERT_GT(codigo, 0);
    EXPECT_GT(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0) << "charged";
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 92.0);
    QStringList l = lineasGuardadas(codigo);
    l.sort();
    EXPECT_EQ(l.join(u' ').toStdString(), "CAL001/4/3 CAM001/1/2 CAM001/2/1 SUD001/5/1");
}

// Scanned lines as the counter has always stored and shown them: the article's price with its
// sale discount on the sale's dates, one in the size's column, the colour's name, the ticket's
// total and quantity after each scan; a code of an article and colour already there adds to its
// line; what F10 charges is what the lines showed.
TEST_F(MostradorTecleado, ScannedLinesAreStoredAsShownWithTheArticlesPriceAndSaleDiscount)
{
    db().executeSql(QStringLiteral("UPDATE TARTICULO SET FECHAINIREBAJAS = CURRENT_TIMESTAMP - 1, "
                                   "FECHAFINREBAJAS = CURRENT_TIMESTAMP + 1, DESCUENTOREBAJAS = 25 WHERE CODIGO = 'CAM001'"));
    const auto color = [&](int c) {
        return valor(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = ?"), {c}).toString().trimmed();
    };
    const QString descripcion = valor(QStringLiteral("SELECT DESCRIPCION FROM TARTICULO WHERE CODIGO = 'CAM001'")).toString();
    int codigo = 0;
    QStringList vistas;
    usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [](QDialog &d) {
        enVentana(d);
        tecla(Qt::Key_F10);
        return d.result();
    });
    // Each line: article/colour/M/L/units/price/discount/amount, as the grid shows them.
    const QString m1 = QStringLiteral("CAM001/%1/1/0/1/14,00/25/10,50");
    const struct {
        const char *nombre;
        QString ean;
        QStringList lineas;
        QString total, unidades;
    } escaneos[] = {
        {"colour 1, size M: a new line", QStringLiteral("8412345000027"), {m1}, QStringLiteral("10,50"), QStringLiteral("1")},
        {"colour 1, size L: into its line", QStringLiteral("8412345000034"), {QStringLiteral("CAM001/%1/1/1/2/14,00/25/21,00")},
         QStringLiteral("21,00"), QStringLiteral("2")},
        {"colour 2, size M: a new line", QStringLiteral("8412345000072"),
         {QStringLiteral("CAM001/%1/1/1/2/14,00/25/21,00"), QStringLiteral("CAM001/%2/1/0/1/14,00/25/10,50")},
         QStringLiteral("31,50"), QStringLiteral("3")},
        {"colour 1, size M again", QStringLiteral("8412345000027"),
         {QStringLiteral("CAM001/%1/2/1/3/14,00/25/31,50"), QStringLiteral("CAM001/%2/1/0/1/14,00/25/10,50")},
         QStringLiteral("42,00"), QStringLiteral("4")},
    };
    const Visto v = enMostrador([&](QDialog &tpv) {
        ticket(tpv, [&](TFRDatosTicket &f) {
            DBGrid &g = *f.RxDBGrid1;
            codigo = f.Venta().Codigo();
            for (const auto &e : escaneos) {
                SCOPED_TRACE(e.nombre);
                teclasTexto(e.ean);
                tecla(Qt::Key_Return);
                vistas.clear();
                for (int i = 0; i < g.model()->rowCount(); ++i) {
                    if (celda(g, QStringLiteral("C_ARTICULO"), i).trimmed().isEmpty())
                        continue;
                    QStringList c;
                    for (const char *campo : {"C_ARTICULO", "color", "TB", "TC", "CANTIDAD", "PRECIO", "DESCUENTO", "SUBTOTAL"})
                        c << celda(g, QString::fromLatin1(campo), i).trimmed();
                    vistas << c.join(u'/');
                }
                QStringList esperadas;
                for (const QString &l : e.lineas)
                    esperadas << QString(l).replace(QLatin1String("%1"), color(1)).replace(QLatin1String("%2"), color(2));
                EXPECT_EQ(vistas.join(u' ').toStdString(), esperadas.join(u' ').toStdString());
                EXPECT_EQ(muestra(f, QStringLiteral("DBESUBTOTAL")).toStdString(), e.total.toStdString());
                EXPECT_EQ(muestra(f, QStringLiteral("DBESUMACANTIDAD")).trimmed().toStdString(), e.unidades.toStdString());
            }
            tecla(Qt::Key_F10);
        });
    });
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    ASSERT_GT(codigo, 0);
    EXPECT_GT(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0) << "charged";
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 42.0);
    // Stored as shown, with the article's description and the warehouse a new line takes.
    Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
    c.connect();
    Statement st(c);
    st.prepare(QStringLiteral("SELECT L.C_ARTICULO, C.DESCRIPCION, L.TB, L.TC, L.CANTIDAD, L.PRECIO, L.DESCUENTO, L.SUBTOTAL, "
                              "L.DESCRIPCION, L.C_ALMACEN FROM TDETALLETICKET L JOIN TCOLOR C ON C.CODIGO = L.C_COLOR "
                              "WHERE L.C_TICKET = ? ORDER BY L.CODIGO"));
    st.setParam(0, codigo);
    st.execute();
    QStringList guardadas;
    Row r;
    const QLocale es(QLocale::Spanish);
    const auto cantidad = [](const QVariant &x) { return QString::number(x.toDouble()); };
    while (st.fetch(r)) {
        guardadas << QStringList{r[0].toString().trimmed(), r[1].toString().trimmed(), cantidad(r[2]), cantidad(r[3]),
                                 QString::number(r[4].toDouble()), es.toString(r[5].toDouble(), 'f', 2),
                                 QString::number(r[6].toDouble()), es.toString(r[7].toDouble(), 'f', 2)}
                         .join(u'/');
        EXPECT_EQ(r[8].toString(), descripcion);
        EXPECT_EQ(r[9].toInt(), 1);
    }
    c.disconnect();
    EXPECT_EQ(guardadas.join(u' ').toStdString(), vistas.join(u' ').toStdString());
}

// Escape at the till: on a line being typed it takes back the cell, then the line, and the ticket
// stays; on the line waiting empty for the next it is the ticket's "ESC-Cancel" (answered yes when
// the ticket asks).
TEST_F(MostradorTecleado, EscapeDropsTheTypedLineThenCancelsTheTicket)
{
    int codigo = 0;
    bool trasLinea = false, trasVacia = true;
    enMostrador([&](QDialog &tpv) {
        ticket(tpv, [&](TFRDatosTicket &f) {
            codigo = f.Venta().Codigo();
            DBGrid &g = *f.RxDBGrid1;
            teclasTexto(QStringLiteral("CAM001"));
            tecla(Qt::Key_Return);
            tecleaLinea(g, {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("1")}});
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("color"), QStringLiteral("3")}},
                        FinLinea::Nada);
            tecla(Qt::Key_Escape);   // the colour cell goes back
            tecla(Qt::Key_Escape);   // the line goes
            trasLinea = f.isVisible();
            EXPECT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("CAM001")) << "the typed line is gone";
            EXPECT_EQ(muestra(f, QStringLiteral("DBESUBTOTAL")), QStringLiteral("14,00"));
            tecla(Qt::Key_Down);
            EXPECT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QString()) << "an empty line waits";
            usuario().consiente(true);
            tecla(Qt::Key_Escape);
            trasVacia = f.isVisible();
        });
    });
    EXPECT_TRUE(trasLinea);
    EXPECT_FALSE(trasVacia) << "Escape on the empty line is the ticket's";
    ASSERT_GT(codigo, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ? AND NUMEROTICKET > 0"), {codigo}).toInt(), 0)
        << "nothing charged";
}

// What a cashier may mistype, each in a ticket of its own: refused where it is typed with a Spanish
// message, or taken as what it means; never a sale booked with what was not meant.
TEST_F(MostradorTecleado, TypingTraps)
{
    using Celdas = QList<QPair<QString, QString>>;
    struct Trampa {
        const char *nombre;
        QList<std::pair<QString, Celdas>> lineas;   // each line: its code, then its cells
        QString entregado;                          // typed into "Entregado" (all of it selected)
        QString aviso;                              // what the cashier reads meanwhile ("" nothing)
        QString corrige;                            // typed after a refusal, before F10 again
        double total, entregadoGuardado, cambio;
    } trampas[] = {
        {"letters in the amount handed over", {{QStringLiteral("CAM001"), {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("1")}}}},
         QStringLiteral("abc"), QStringLiteral("«Entregado» solo admite números"), {}, 14, 14, 0},
        {"cash below the amount due", {{QStringLiteral("CAM001"), {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("1")}}}},
         QStringLiteral("5"), QStringLiteral("El importe entregado (5,00 €) no cubre el importe a pagar (14,00 €)"), QStringLiteral("20"), 14, 20, 6},
        {"a point typed as the decimal comma", {{QStringLiteral("CAM001"), {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("1")}}}},
         QStringLiteral("20.5"), {}, {}, 14, 20.5, 6.5},
        {"a negative size is a line given back",
         {{QStringLiteral("PAN001"), {{QStringLiteral("color"), QStringLiteral("3")}, {QStringLiteral("TA"), QStringLiteral("1")}}},
          {QStringLiteral("CAM001"), {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("-1")}}}},
         {}, {}, {}, 26, 26, 0},
        {"a letter in a size", {{QStringLiteral("CAM001"), {{QStringLiteral("color"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("b")}, {QStringLiteral("TC"), QStringLiteral("1")}}}},
         {}, QStringLiteral("'b' no es un valor numérico válido"), {}, 14, 14, 0},
    };
    enMostrador([&](QDialog &tpv) {
        for (const Trampa &t : trampas) {
            SCOPED_TRACE(t.nombre);
            QStringList leido;
            usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [&](QDialog &d) {
                enVentana(d);
                auto *barra = d.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
                if (!t.entregado.isEmpty()) {
                    teclasTexto(t.entregado);
                    leido << barra->currentMessage();
                }
                tecla(Qt::Key_F10);
                if (d.isVisible() && !t.corrige.isEmpty()) {
                    auto *entregado = d.findChild<TFnpNumericEdit *>(QStringLiteral("FNEEntregado"));
                    EXPECT_TRUE(entregado->hasFocus()) << "back on the amount handed over";
                    entregado->selectAll();
                    teclasTexto(t.corrige);
                    tecla(Qt::Key_F10);
                }
                return d.result();
            });
            int codigo = 0;
            usuario().visto = {};
            ticket(tpv, [&](TFRDatosTicket &f) {
                codigo = f.Venta().Codigo();
                DBGrid &g = *f.RxDBGrid1;
                for (const auto &[articulo, celdas] : t.lineas) {
                    while (!celda(g, QStringLiteral("C_ARTICULO")).isEmpty())
                        tecla(Qt::Key_Down);
                    teclasTexto(articulo);
                    tecla(Qt::Key_Return);
                    tecleaLinea(g, celdas);
                }
                EXPECT_EQ(muestra(f, QStringLiteral("DBESUBTOTAL")), QLocale(QLocale::Spanish).toString(t.total, 'f', 2));
                tecla(Qt::Key_F10);
            });
            usuario().quitar(QStringLiteral("TFrCobrarTicket"));
            leido << usuario().visto.avisos;
            if (t.aviso.isEmpty())
                EXPECT_TRUE(textosAjenos(usuario().visto).isEmpty() && usuario().visto.avisos.isEmpty()) << qPrintable(leido.join(u'\n'));
            else
                EXPECT_FALSE(leido.filter(t.aviso).isEmpty()) << qPrintable(leido.join(u'\n'));
            ASSERT_GT(codigo, 0);
            EXPECT_GT(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0) << "charged";
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), t.total);
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), t.entregadoGuardado);
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CAMBIO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), t.cambio);
        }
    });
}

} // namespace
