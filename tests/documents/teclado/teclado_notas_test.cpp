// Delivery notes typed by keyboard only, on the demo.
#include "TecladoDemo.h"

namespace {

using namespace qvtest;

class NotasTecleadas : public TecladoDemo
{
};

// A sales note: the customer, then its lines typed key by key. After each line the window shows its
// quantity, VAT and amount, the counters and the note's amount; the size titles follow each article
// as soon as it is typed; Escape drops a line being typed, Enter, Tab and Down append the next,
// Insert inserts one, Ctrl+Delete deletes one after a question; OK stores what was shown and no
// empty line.
TEST_F(NotasTecleadas, SalesNote)
{
    QVariant nota;
    const Visto v = unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBECliente"), QStringLiteral("2"));
        DBGrid &g = rejilla(d, QStringLiteral("RxDBGrid1"));
        EXPECT_GE(lineasVisibles(g), 10);
        ASSERT_EQ(g.model()->rowCount(), 1) << "entering the grid gives the first line";
        nota = g.dataSet()->fieldValue(QStringLiteral("C_ALBARAN"));
        auto muestraTodo = [&](int fila) {
            return QStringLiteral("%1 %2 %3 | %4 %5 %6")
                .arg(celda(g, QStringLiteral("CANTIDAD"), fila), celda(g, QStringLiteral("IVA"), fila), celda(g, QStringLiteral("SUBTOTAL"), fila),
                     muestra(d, QStringLiteral("LLineas")), muestra(d, QStringLiteral("LCantidadTotal")), muestra(d, QStringLiteral("DBEImporte")))
                .toStdString();
        };

        // 1: the article's sizes are the titles as soon as it is typed; Enter to the end appends.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        EXPECT_EQ(titulosTallas(g).mid(0, 5).join(u' ').toStdString(), "S M L XL XXL");
        tecleaLinea(g, {{QStringLiteral("C_COLOR"), QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}});
        ASSERT_EQ(g.model()->rowCount(), 2);
        EXPECT_EQ(g.currentIndex().row(), 1);
        EXPECT_EQ(columnaActual(g), QStringLiteral("C_ARTICULO"));
        EXPECT_EQ(muestraTodo(0), "2 21 23,14 | 1 2 23,14");

        // 2: shoes, their own sizes; Tab to the end appends.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}}, FinLinea::Nada);
        tecla(Qt::Key_Tab);
        EXPECT_EQ(titulosTallas(g).join(u' ').toStdString(), "36 37 38 39 40 41 42 43 44 45 --");
        tecleaLinea(g, {{QStringLiteral("C_COLOR"), QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1")}}, FinLinea::Tab);
        ASSERT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(muestraTodo(1), "1 21 49,59 | 2 3 72,73");

        // 3: typed, then Escape (the cell back, then the line): nothing is kept.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("C_COLOR"), QStringLiteral("3")},
                        {QStringLiteral("TA"), QStringLiteral("1")}},
                    FinLinea::Nada);
        tecla(Qt::Key_Escape);
        tecla(Qt::Key_Escape);
        EXPECT_EQ(g.model()->rowCount(), 2);
        EXPECT_TRUE(d.isVisible()) << "Escape in a line being typed is the line's, not the window's";
        EXPECT_EQ(muestraTodo(1), "1 21 49,59 | 2 3 72,73");

        // Down on the last line gives a new one; the line typed, Down again posts it.
        tecla(Qt::Key_Down);
        ASSERT_EQ(g.model()->rowCount(), 3);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("C_COLOR"), QStringLiteral("3")},
                        {QStringLiteral("TA"), QStringLiteral("1")}},
                    FinLinea::Abajo);
        ASSERT_EQ(g.model()->rowCount(), 4);
        EXPECT_EQ(muestraTodo(2), "1 21 33,06 | 3 4 105,79");

        // 4: Insert at the top (the empty line below is dropped when left).
        while (g.currentIndex().row() > 0)
            tecla(Qt::Key_Up);
        EXPECT_EQ(g.model()->rowCount(), 3);
        tecla(Qt::Key_Insert);
        ASSERT_EQ(g.model()->rowCount(), 4);
        EXPECT_EQ(g.currentIndex().row(), 0);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("SUD001")}, {QStringLiteral("C_COLOR"), QStringLiteral("5")},
                        {QStringLiteral("TC"), QStringLiteral("1")}});
        EXPECT_EQ(g.currentIndex().row(), 1) << "the last cell of a line above moves to the next line";
        EXPECT_EQ(muestraTodo(0), "1 21 28,93 | 4 5 134,72");

        // Ctrl+Delete on the T-shirts: asked, then gone.
        ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("CAM001"));
        usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
        tecla(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(usuario().pendientes().isEmpty()) << "no question";
        EXPECT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(muestra(d, QStringLiteral("LLineas")).toStdString() + " " + muestra(d, QStringLiteral("LCantidadTotal")).toStdString() + " "
                      + muestra(d, QStringLiteral("DBEImporte")).toStdString(),
                  "3 3 111,58");

        // 5: from the last line, Down, the line, Enter to the end.
        while (g.currentIndex().row() < g.model()->rowCount() - 1)
            tecla(Qt::Key_Down);
        tecla(Qt::Key_Down);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAL001")}, {QStringLiteral("C_COLOR"), QStringLiteral("1")},
                        {QStringLiteral("TA"), QStringLiteral("3")}});
        EXPECT_EQ(muestraTodo(3), "3 21 12,39 | 4 6 123,97");
        EXPECT_EQ(g.model()->rowCount(), 5) << "an empty line waits for the next";
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    sinTextosAjenos(v, "albarán tecleado");
    ASSERT_FALSE(nota.isNull());
    EXPECT_EQ(guardadas(QStringLiteral("TDETALLEALBARAN"), QStringLiteral("C_ALBARAN"), nota),
              (QStringList{"ZAP001/2/1", "PAN001/3/1", "SUD001/5/1", "CAL001/1/3"}));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = ?"), {nota}).toDouble(), 123.97);
}

} // namespace
