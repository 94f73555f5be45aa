// The footer under the lines of a sales note and a sales order ("Líneas", "Cant. Total"), on the demo:
// after each line typed, edited or deleted by keyboard it shows what the stored lines hold, moved by
// that line alone (the footer's query over all the lines is not run for it); opened again, the
// document's footer is read whole once.
#include "TecladoDemo.h"

#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "documents/orders/TFRDatosPedidoVenta.h"
#include "platform/db/Query.h"

#include <QLocale>

namespace {

using namespace qvtest;

struct Caso {
    const char *nombre, *lista, *ventana, *rejilla, *campoParte, *columnaColor, *tablaLineas, *enlace, *cantidadTotal;
};

const Caso kCasos[] = {
    {"albarán de venta", "AcAlbaranes", "TFrDatosAlbaranVenta", "RxDBGrid1", "DBECliente", "C_COLOR", "TDETALLEALBARAN", "C_ALBARAN",
     "LCantidadTotal"},
    {"pedido de venta", "AcPedidosVenta", "TFRDatosPedidoVenta", "DBGDetail", "DBEParte", "color", "TDETALLEPEDIDOVENTA",
     "C_PEDIDOVENTA", "LCantTotal"},
};

class PieDeLineas : public TecladoDemo
{
protected:
    // The footer's query of the window `d`, the one that sums all its lines.
    static Query *consultaTotales(QDialog &d)
    {
        if (auto *n = qobject_cast<TFrDatosAlbaranVenta *>(&d))
            return n->QTotales;
        if (auto *p = qobject_cast<TFRDatosPedidoVenta *>(&d))
            return &p->QTotales;
        return nullptr;
    }
    // What the footer shows against what the lines hold where the window stores them (its own
    // transaction): empty when they agree.
    std::string desacuerdo(QDialog &d, const Caso &c, const QVariant &codigo)
    {
        const QString donde = QStringLiteral(" FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(c.tablaLineas), QString::fromLatin1(c.enlace));
        const int lineas = dm().connection().selectValue(QStringLiteral("SELECT COUNT(*)") + donde, {codigo}).toInt();
        const double cantidad = dm().connection().selectValue(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0)") + donde, {codigo}).toDouble();
        const QString vistas = muestra(d, QStringLiteral("LLineas"));
        const QString vista = muestra(d, QString::fromLatin1(c.cantidadTotal));
        QStringList r;
        if (QLocale().toDouble(vistas) != lineas)
            r << QStringLiteral("Líneas muestra '%1', hay %2").arg(vistas).arg(lineas);
        if (QLocale().toDouble(vista) != cantidad)
            r << QStringLiteral("Cant. Total muestra '%1', hay %2").arg(vista).arg(cantidad);
        return r.join(QStringLiteral("; ")).toStdString();
    }
};

TEST_F(PieDeLineas, EachLineMovesTheFooterByItselfAndOpeningReadsItWhole)
{
    for (const Caso &c : kCasos) {
        SCOPED_TRACE(c.nombre);
        const QString color = QString::fromLatin1(c.columnaColor);
        int sumasEnteras = -1;
        QVariant documento;
        const Visto v = unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcAlta"), QString::fromLatin1(c.ventana), [&](QDialog &d) {
            Query *totales = consultaTotales(d);
            ASSERT_NE(totales, nullptr);
            escribe(d, QString::fromLatin1(c.campoParte), QStringLiteral("2"));
            DBGrid &g = rejilla(d, QString::fromLatin1(c.rejilla));
            const QVariant codigo = g.dataSet()->fieldValue(QString::fromLatin1(c.enlace));
            ASSERT_FALSE(codigo.isNull());
            documento = codigo;
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            sumasEnteras = 0;
            totales->afterOpen = [&](DataSet &) { ++sumasEnteras; };

            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}});
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}, {color, QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1")}});
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {color, QStringLiteral("3")}, {QStringLiteral("TA"), QStringLiteral("3")}});
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            EXPECT_EQ(muestra(d, QStringLiteral("LLineas")), QStringLiteral("3"));
            EXPECT_EQ(QLocale().toDouble(muestra(d, QString::fromLatin1(c.cantidadTotal))), 6);

            // The T-shirts edited from 2 to 5: the footer moves by the difference.
            while (g.currentIndex().row() > 0)
                tecla(Qt::Key_Up);
            ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("CAM001"));
            tecleaLinea(g, {{QStringLiteral("TB"), QStringLiteral("5")}}, FinLinea::Abajo);
            EXPECT_EQ(celda(g, QStringLiteral("CANTIDAD"), 0), QStringLiteral("5"));
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            EXPECT_EQ(QLocale().toDouble(muestra(d, QString::fromLatin1(c.cantidadTotal))), 9);

            // The shoes deleted.
            ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("ZAP001"));
            usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
            tecla(Qt::Key_Delete, Qt::ControlModifier);
            EXPECT_TRUE(usuario().pendientes().isEmpty()) << "no question";
            EXPECT_EQ(desacuerdo(d, c, codigo), "");
            EXPECT_EQ(muestra(d, QStringLiteral("LLineas")), QStringLiteral("2"));
            EXPECT_EQ(QLocale().toDouble(muestra(d, QString::fromLatin1(c.cantidadTotal))), 8);

            EXPECT_EQ(sumasEnteras, 0) << "the lines typed, edited and deleted summed all the lines again";
            totales->afterOpen = nullptr;
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        ASSERT_EQ(sumasEnteras, 0);

        // Opened again to be changed: the footer read whole, once, and what is stored.
        QString lineas, cantidad;
        desdeLista(
            QString::fromLatin1(c.lista), QStringLiteral("AcModificacion"), QString::fromLatin1(c.ventana),
            [&](QDialog &d) {
                lineas = muestra(d, QStringLiteral("LLineas"));
                cantidad = muestra(d, QString::fromLatin1(c.cantidadTotal));
                return int(QDialog::Rejected);
            },
            QStringLiteral("CODIGO"), documento);
        EXPECT_EQ(lineas, QStringLiteral("2"));
        EXPECT_EQ(QLocale().toDouble(cantidad), 8);
    }
}

} // namespace
