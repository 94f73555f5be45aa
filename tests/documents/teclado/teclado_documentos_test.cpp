// Every kind of back-office document typed by keyboard only, on the demo: the form opened by its
// list's "Nuevo", the party typed, then the same lines typed key by key in its lines grid. After each
// line the window shows the line's quantity, VAT and amount, the counters and the document's total;
// the size titles follow each article as soon as it is typed; Escape drops a line being typed; Enter
// and Tab at the last cell and Down on the last line append the next; Insert inserts one;
// Ctrl+Delete deletes one after a question; OK stores the lines shown and never an empty one.
#include "TecladoDemo.h"

#include "platform/ui/DataSetModel.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <functional>

namespace {

using namespace qvtest;

struct Documento {
    const char *nombre;
    const char *lista, *ventana, *rejilla;
    const char *campoParte, *parte;
    const char *columnaColor;       // where the colour is typed: C_COLOR, or the colour's name column
    const char *cabecera;           // the header's table
    const char *lineasSql;          // the stored lines of a header (its code bound): article, colour, quantity
    const char *contador;           // "Líneas" shown, when the window counts them
    const char *cantidadTotal;      // "Cant. Total" shown, when it does
    const char *total;              // the document's amount
    bool totalConIva = false;       // an invoice's total: its lines' base plus VAT
    std::function<void(QDialog &)> masCabecera = nullptr;
};

class DocumentoTecleado : public TecladoDemo, public ::testing::WithParamInterface<Documento>
{
protected:
    static double numero(const QString &t)
    {
        QString s = t.trimmed();
        s.remove(QLatin1Char('.'));
        s.remove(QStringLiteral("€"));
        return QLocale(QLocale::Spanish).toDouble(s.trimmed());
    }
    // What the window shows against what its lines hold: each line's amount from its quantity, price
    // and discount, the counters and the document's total. Empty when they agree.
    static std::string incoherencias(QDialog &d, DBGrid &g, const Documento &doc)
    {
        QStringList r;
        double base = 0, iva = 0, unidades = 0;
        int lineas = 0;
        for (int f = 0; f < g.model()->rowCount(); ++f) {
            if (celda(g, QStringLiteral("C_ARTICULO"), f).trimmed().isEmpty())
                continue;
            ++lineas;
            const double cantidad = numero(celda(g, QStringLiteral("CANTIDAD"), f));
            const double precio = numero(celda(g, QStringLiteral("PRECIO"), f));
            const double dto = numero(celda(g, QStringLiteral("DESCUENTO"), f));
            const double importe = numero(celda(g, QStringLiteral("SUBTOTAL"), f));
            if (cantidad == 0)
                r << QStringLiteral("línea %1 sin cantidad").arg(f);
            if (std::fabs(importe - std::round(cantidad * precio * (1 - dto / 100) * 100) / 100) > 0.005)
                r << QStringLiteral("línea %1: importe %2 de %3 x %4").arg(f).arg(importe).arg(cantidad).arg(precio);
            // The demo's articles carry 21 % VAT.
            if (g.dataModel()->columnOf(QStringLiteral("IVA")) >= 0 && celda(g, QStringLiteral("IVA"), f) != QStringLiteral("21"))
                r << QStringLiteral("línea %1: IVA '%2'").arg(f).arg(celda(g, QStringLiteral("IVA"), f));
            iva += std::round(importe * 21) / 100;
            base += importe;
            unidades += cantidad;
        }
        if (doc.contador && numero(muestra(d, QString::fromLatin1(doc.contador))) != lineas)
            r << QStringLiteral("Líneas muestra %1, hay %2").arg(muestra(d, QString::fromLatin1(doc.contador))).arg(lineas);
        if (doc.cantidadTotal && std::fabs(numero(muestra(d, QString::fromLatin1(doc.cantidadTotal))) - unidades) > 0.005)
            r << QStringLiteral("Cant. Total muestra %1, hay %2").arg(muestra(d, QString::fromLatin1(doc.cantidadTotal))).arg(unidades);
        const double total = numero(muestra(d, QString::fromLatin1(doc.total)));
        const double esperado = doc.totalConIva ? base + iva : base;
        if (std::fabs(total - esperado) > 0.011)
            r << QStringLiteral("total muestra %1, las líneas dan %2").arg(muestra(d, QString::fromLatin1(doc.total))).arg(esperado);
        return r.join(QStringLiteral("; ")).toStdString();
    }
};

TEST_P(DocumentoTecleado, FiveLinesByKeyboard)
{
    const Documento &doc = GetParam();
    const QString cabecera = QString::fromLatin1(doc.cabecera);
    const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
    const QString color = QString::fromLatin1(doc.columnaColor);
    const Visto v = unDocumento(QString::fromLatin1(doc.lista), QStringLiteral("AcAlta"), QString::fromLatin1(doc.ventana), [&](QDialog &d) {
        escribe(d, QString::fromLatin1(doc.campoParte), QString::fromLatin1(doc.parte));
        if (doc.masCabecera)
            doc.masCabecera(d);
        DBGrid &g = rejilla(d, QString::fromLatin1(doc.rejilla));
        EXPECT_GE(lineasVisibles(g), 10) << "lines in sight at its opening size";
        EXPECT_LE(d.frameGeometry().height(), 768);
        EXPECT_LE(d.frameGeometry().width(), 1366);
        ASSERT_EQ(g.model()->rowCount(), 1) << "entering the grid gives the first line";

        // 1: the article's sizes are the titles as soon as it is typed; Enter to the end appends.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        EXPECT_EQ(titulosTallas(g).mid(0, 5).join(u' ').toStdString(), "S M L XL XXL");
        tecleaLinea(g, {{color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}});
        ASSERT_EQ(g.model()->rowCount(), 2);
        EXPECT_EQ(g.currentIndex().row(), 1);
        EXPECT_EQ(celda(g, QStringLiteral("CANTIDAD"), 0), QStringLiteral("2"));
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // 2: shoes, their own sizes; Tab to the end appends.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}}, FinLinea::Nada);
        tecla(Qt::Key_Tab);
        EXPECT_EQ(titulosTallas(g).mid(0, 10).join(u' ').toStdString(), "36 37 38 39 40 41 42 43 44 45");
        tecleaLinea(g, {{color, QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1")}}, FinLinea::Tab);
        ASSERT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // 3: typed, then Escape (the cell back, then the line): nothing of it is kept.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {color, QStringLiteral("3")}, {QStringLiteral("TA"), QStringLiteral("1")}},
                    FinLinea::Nada);
        tecla(Qt::Key_Escape);
        tecla(Qt::Key_Escape);
        EXPECT_EQ(g.model()->rowCount(), 2);
        EXPECT_TRUE(d.isVisible()) << "Escape in a line being typed is the line's, not the window's";
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // A click below the last line gives a new one; the line typed, Down on it stores it.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(30, g.viewport()->height() - 4));
        QApplication::processEvents();
        ASSERT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(g.currentIndex().row(), 2);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {color, QStringLiteral("3")}, {QStringLiteral("TA"), QStringLiteral("1")}},
                    FinLinea::Abajo);
        ASSERT_EQ(g.model()->rowCount(), 4);
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // 4: Insert at the top (the empty line below is dropped when left).
        while (g.currentIndex().row() > 0)
            tecla(Qt::Key_Up);
        EXPECT_EQ(g.model()->rowCount(), 3);
        tecla(Qt::Key_Insert);
        ASSERT_EQ(g.model()->rowCount(), 4);
        EXPECT_EQ(g.currentIndex().row(), 0);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("SUD001")}, {color, QStringLiteral("5")}, {QStringLiteral("TC"), QStringLiteral("1")}});
        EXPECT_EQ(g.currentIndex().row(), 1) << "the last cell of a line above moves to the next line";
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // Ctrl+Delete on the T-shirts (the arrows to them: stored lines follow their entry order):
        // asked, then gone.
        while (g.currentIndex().row() > 0 && celda(g, QStringLiteral("C_ARTICULO")) != QStringLiteral("CAM001"))
            tecla(Qt::Key_Up);
        while (g.currentIndex().row() < g.model()->rowCount() - 1 && celda(g, QStringLiteral("C_ARTICULO")) != QStringLiteral("CAM001"))
            tecla(Qt::Key_Down);
        ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("CAM001"));
        usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
        tecla(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(usuario().pendientes().isEmpty()) << "no question";
        EXPECT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // 5: Insert in the middle, on the trousers: the new line goes above them.
        while (g.currentIndex().row() < g.model()->rowCount() - 1 && celda(g, QStringLiteral("C_ARTICULO")) != QStringLiteral("PAN001"))
            tecla(Qt::Key_Down);
        ASSERT_EQ(g.currentIndex().row(), 2);
        tecla(Qt::Key_Insert);
        ASSERT_EQ(g.model()->rowCount(), 4);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("1")}});
        EXPECT_EQ(celda(g, QStringLiteral("C_ARTICULO"), 2), QStringLiteral("CAM001"));
        EXPECT_EQ(incoherencias(d, g, doc), "");

        // 6: from the last line, Down, the line, Enter to the end.
        while (g.currentIndex().row() < g.model()->rowCount() - 1)
            tecla(Qt::Key_Down);
        tecla(Qt::Key_Down);
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAL001")}, {color, QStringLiteral("1")}, {QStringLiteral("TA"), QStringLiteral("3")}});
        EXPECT_EQ(g.model()->rowCount(), 6) << "an empty line waits for the next";
        EXPECT_EQ(incoherencias(d, g, doc), "");
        // Escape on the line waiting empty drops that line only; the next Escape is the window's: it
        // asks before the document is dropped.
        tecla(Qt::Key_Escape);
        EXPECT_EQ(g.model()->rowCount(), 5);
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdNo);
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(usuario().pendientes().isEmpty()) << "not asked";
        EXPECT_TRUE(d.isVisible());
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    sinTextosAjenos(v, doc.nombre);
    const QVariant codigo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
    ASSERT_GT(codigo.toInt(), antes.toInt()) << qPrintable(v.avisos.join(u'\n'));
    // Stored and shown again in the order typed: the lines inserted with Insert where they went.
    const char *const enOrden = "SUD001/5/1 ZAP001/2/1 CAM001/1/1 PAN001/3/1 CAL001/1/3";
    const QStringList guardadas = lineasDe(QString::fromLatin1(doc.lineasSql), codigo);
    EXPECT_EQ(guardadas.join(u' ').toStdString(), enOrden);
    QStringList vistas;
    const Visto otraVez = unDocumento(
        QString::fromLatin1(doc.lista), QStringLiteral("AcModificacion"), QString::fromLatin1(doc.ventana),
        [&](QDialog &d) {
            DBGrid &g = rejilla(d, QString::fromLatin1(doc.rejilla));
            for (int f = 0; f < g.model()->rowCount(); ++f)
                vistas << QStringLiteral("%1/%2").arg(celda(g, QStringLiteral("C_ARTICULO"), f).trimmed(), celda(g, QStringLiteral("CANTIDAD"), f).trimmed());
            pulsaEn(d, QStringLiteral("BBTCancelar"));
        },
        QStringLiteral("CODIGO"), codigo);
    EXPECT_EQ(vistas.join(u' ').toStdString(), "SUD001/1 ZAP001/1 CAM001/1 PAN001/1 CAL001/3") << qPrintable(otraVez.avisos.join(u'\n'));
}

const Documento kDocumentos[] = {
    Documento{"pedido de compra", "AcPedidosCompra", "TFRDatosPedidoCompra", "DBGDetail", "DBEParte", "1", "C_COLOR", "TPEDIDOCOMPRA",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = ? ORDER BY ORDEN, CODIGO", "LLineas",
              "LCantTotal", "DBEImporte"},
    Documento{"pedido de venta", "AcPedidosVenta", "TFRDatosPedidoVenta", "DBGDetail", "DBEParte", "2", "color", "TPEDIDOVENTA",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ? ORDER BY ORDEN, CODIGO", "LLineas",
              "LCantTotal", "DBEImporte"},
    Documento{"albarán de compra", "AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "DBGDetail", "DBECliente", "1", "C_COLOR",
              "TPEDIDO", "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO = ? ORDER BY ORDEN, CODIGO",
              "LLineasValor", "LCantidadTotalValor", "DBESubtotal"},
    Documento{"albarán de venta", "AcAlbaranes", "TFrDatosAlbaranVenta", "RxDBGrid1", "DBECliente", "2", "C_COLOR", "TALBARAN",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY ORDEN, CODIGO", "LLineas",
              "LCantidadTotal", "DBEImporte"},
    Documento{"presupuesto", "AcPresupuestos", "TFRDatosPresupuesto", "DBGDetail", "DBECliente", "2", "C_COLOR", "TPRESUPUESTO",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = ? ORDER BY ORDEN, CODIGO", nullptr,
              nullptr, "DBESubtotal"},
    Documento{"factura de cliente", "AcFacturas", "TFRDatosFacturaCliente", "DBGDetalles", "DBEParte", "2", "C_COLOR", "TFACTURA",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN IN "
              "(SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = ?) ORDER BY ORDEN, CODIGO",
              nullptr, nullptr, "DBETotal", true},
    Documento{"factura de proveedor", "AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "DBGDetalles", "DBEParte", "1", "C_COLOR",
              "TFACTURAPAGO",
              "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO IN "
              "(SELECT CODIGO FROM TPEDIDO WHERE C_FACTURAPAGO = ?) ORDER BY ORDEN, CODIGO",
              nullptr, nullptr, "DBETotal", true, [](QDialog &d) { escribe(d, QStringLiteral("DBEFacturaProveedor"), QStringLiteral("TN-F-0091")); }}
};

std::string NombreDocumento(const ::testing::TestParamInfo<Documento> &i)
{
    static const char *const nombres[] = {"PurchaseOrder", "SalesOrder", "PurchaseNote", "SalesNote", "Quote", "CustomerInvoice", "SupplierInvoice"};
    return nombres[i.index];
}

INSTANTIATE_TEST_SUITE_P(Documentos, DocumentoTecleado, ::testing::ValuesIn(kDocumentos), NombreDocumento);

} // namespace

namespace {

using namespace qvtest;

class PedidoTecleado : public TecladoDemo
{
};

// A new purchase order: entering the served-quantities grid stores the header, as entering the lines
// does; F9 on an empty line opens nothing and says nothing (the card needs an article), and is there
// once the line has one. Cancel leaves nothing stored.
TEST_F(PedidoTecleado, ServedGridAndArticleCard)
{
    const QVariant antes = valor(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOCOMPRA"));
    QVariant guardada;
    bool fichaVacia = true, fichaConArticulo = false;
    const Visto v = unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoCompra"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
        const QVariant codigo = dm().TPedidoCompra.fieldValue(QStringLiteral("CODIGO"));
        rejilla(d, QStringLiteral("DBGServidas"));
        guardada = dm().connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOCOMPRA WHERE CODIGO = ?"), {codigo});
        DBGrid &g = rejilla(d, QStringLiteral("DBGDetail"));
        ASSERT_EQ(g.model()->rowCount(), 1);
        auto *ficha = d.findChild<QAction *>(QStringLiteral("AcVerArticulo"));
        usuario().visto = {};
        fichaVacia = ficha->isEnabled();
        tecla(Qt::Key_F9);
        EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << qPrintable(usuario().visto.ventanas.join(u' '));
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        fichaConArticulo = ficha->isEnabled();
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
    });
    EXPECT_EQ(guardada.toInt(), 1) << "the header is stored on entering the served quantities";
    EXPECT_FALSE(fichaVacia);
    EXPECT_TRUE(fichaConArticulo);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOCOMPRA")), antes) << "cancelled: nothing kept";
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
}

} // namespace

namespace {

using namespace qvtest;

class DocumentoVisto : public TecladoDemo
{
};

// A document opened with "Ver" takes no line by keyboard: Down and Tab past the last line, Insert,
// Ctrl+Delete (every question agreed to) and a click below the lines leave its lines as stored.
TEST_F(DocumentoVisto, ViewedDocumentsTakeNoLineByKeyboard)
{
    struct Caso {
        const char *nombre, *lista, *ventana, *rejilla, *tabla, *enlace;
        int codigo;
    } casos[] = {
        {"albarán de venta", "AcAlbaranes", "TFrDatosAlbaranVenta", "RxDBGrid1", "TDETALLEALBARAN", "C_ALBARAN",
         albaranTecleado(2, QStringLiteral("CAM001"), 1, {{QStringLiteral("TB"), QStringLiteral("2")}})},
        {"pedido de venta", "AcPedidosVenta", "TFRDatosPedidoVenta", "DBGDetail", "TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA",
         pedidoVenta(2, QStringLiteral("CAM001"), 1, {{QStringLiteral("TB"), QStringLiteral("2")}})},
    };
    usuario().consiente(true);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QStringList antes = guardadas(QString::fromLatin1(c.tabla), QString::fromLatin1(c.enlace), c.codigo);
        ASSERT_EQ(antes.size(), 1);
        int filas = -1;
        usuario().visto = {};
        desdeLista(
            QString::fromLatin1(c.lista), QStringLiteral("AcVer"), QString::fromLatin1(c.ventana),
            [&](QDialog &d) {
                DBGrid &g = rejilla(d, QString::fromLatin1(c.rejilla));
                tecla(Qt::Key_Down);
                for (int i = 0; i < g.model()->columnCount() + 1; ++i)
                    tecla(Qt::Key_Tab);
                tecla(Qt::Key_Insert);
                tecla(Qt::Key_Delete, Qt::ControlModifier);
                QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(30, g.viewport()->height() - 4));
                QApplication::processEvents();
                filas = g.model()->rowCount();
                return int(QDialog::Rejected);
            },
            QStringLiteral("CODIGO"), c.codigo);
        EXPECT_EQ(filas, 1);
        EXPECT_TRUE(usuario().visto.avisos.filter(QStringLiteral("borrar")).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(guardadas(QString::fromLatin1(c.tabla), QString::fromLatin1(c.enlace), c.codigo), antes);
    }
}

} // namespace

namespace {

using namespace qvtest;

class AccionesDeLinea : public TecladoDemo
{
};

// The line tools of a new document follow the line in hand, as the user sees them: before the lines
// are entered, on the empty line entering them gives, and once an article is typed into it.
TEST_F(AccionesDeLinea, LineToolsFollowTheLineInHand)
{
    struct Caso {
        const char *nombre, *lista, *ventana, *rejilla, *campoParte, *parte, *accion;
        bool sinLinea, lineaVacia, conArticulo;
    } casos[] = {
        {"ficha en el albarán de compra", "AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "DBGDetail", "DBECliente", "1",
         "AcVerFichaArticulo", false, false, true},
        {"últimos precios en el albarán de compra", "AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "DBGDetail", "DBECliente", "1",
         "AcUltimosPrecios", false, false, true},
        {"tallas por color con proveedor", "AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "DBGDetail", "DBECliente", "1",
         "AcAltaArticuloColor", true, true, true},
        {"ampliar en el presupuesto", "AcPresupuestos", "TFRDatosPresupuesto", "DBGDetail", "DBECliente", "2", "AcAmpliar", false, true,
         true},
        {"ficha en la factura de cliente", "AcFacturas", "TFRDatosFacturaCliente", "DBGDetalles", "DBEParte", "2", "AcVerArticulo", false,
         false, true},
        {"ficha en la factura de proveedor", "AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "DBGDetalles", "DBEParte", "1",
         "AcVerArticulo", false, false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        bool sinLinea = !c.sinLinea, lineaVacia = !c.lineaVacia, conArticulo = !c.conArticulo;
        const Visto v = unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcAlta"), QString::fromLatin1(c.ventana), [&](QDialog &d) {
            auto *a = d.findChild<QAction *>(QString::fromLatin1(c.accion));
            ASSERT_NE(a, nullptr);
            escribe(d, QString::fromLatin1(c.campoParte), QString::fromLatin1(c.parte));
            sinLinea = a->isEnabled();
            DBGrid &g = rejilla(d, QString::fromLatin1(c.rejilla));
            ASSERT_EQ(g.model()->rowCount(), 1);
            lineaVacia = a->isEnabled();
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
            tecla(Qt::Key_Return);
            conArticulo = a->isEnabled();
            usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("BBTCancelar"));
        });
        EXPECT_EQ(sinLinea, c.sinLinea) << "before the lines";
        EXPECT_EQ(lineaVacia, c.lineaVacia) << "on the empty line";
        EXPECT_EQ(conArticulo, c.conArticulo) << "with an article";
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    }
}

} // namespace

namespace {

using namespace qvtest;

class CopiaEnOrden : public TecladoDemo
{
};

// A document made from another by its list's action takes the source's lines in the order the
// source shows them, a line inserted with Insert included.
TEST_F(CopiaEnOrden, ADocumentMadeFromAnotherKeepsItsLineOrder)
{
    struct Caso {
        const char *nombre, *lista, *ventana, *rejilla, *campoParte, *parte, *cabecera, *accion, *destino, *lineasDestino;
    } casos[] = {
        {"presupuesto a pedido", "AcPresupuestos", "TFRDatosPresupuesto", "DBGDetail", "DBECliente", "2", "TPRESUPUESTO", "Crear Pedido",
         "TPEDIDOVENTA", "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ? ORDER BY ORDEN, CODIGO"},
        {"albarán duplicado", "AcAlbaranes", "TFrDatosAlbaranVenta", "RxDBGrid1", "DBECliente", "2", "TALBARAN", "Duplica Albarán",
         "TALBARAN", "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY ORDEN, CODIGO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString cabecera = QString::fromLatin1(c.cabecera);
        unDocumento(QString::fromLatin1(c.lista), QStringLiteral("AcAlta"), QString::fromLatin1(c.ventana), [&](QDialog &d) {
            escribe(d, QString::fromLatin1(c.campoParte), QString::fromLatin1(c.parte));
            DBGrid &g = rejilla(d, QString::fromLatin1(c.rejilla));
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {QStringLiteral("C_COLOR"), QStringLiteral("1")},
                            {QStringLiteral("TB"), QStringLiteral("2")}});
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}, {QStringLiteral("C_COLOR"), QStringLiteral("2")},
                            {QStringLiteral("TD"), QStringLiteral("1")}});
            tecla(Qt::Key_Up);
            ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("ZAP001"));
            tecla(Qt::Key_Insert);
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("C_COLOR"), QStringLiteral("3")},
                            {QStringLiteral("TA"), QStringLiteral("1")}});
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
        const QVariant origen = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
        const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(QString::fromLatin1(c.destino)));
        usuario().consiente(true);
        const Visto v = accionDeLista(QString::fromLatin1(c.lista), origen, QString::fromUtf8(c.accion));
        usuario().consiente(false);
        const QVariant hecho = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(QString::fromLatin1(c.destino)));
        ASSERT_GT(hecho.toInt(), antes.toInt()) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(lineasDe(QString::fromLatin1(c.lineasDestino), hecho).join(u' ').toStdString(), "CAM001/1/2 PAN001/3/1 ZAP001/2/1");
    }
}

} // namespace

namespace {

using namespace qvtest;

class LineaInsertada : public TecladoDemo
{
};

// Two stored lines with no value left between their places (the same place taken again and again):
// a line inserted between them by keyboard still goes there, the lines above move down, and every
// line keeps a place of its own.
TEST_F(LineaInsertada, BetweenTwoLinesWithNoRoomLeftItStillGoesThere)
{
    const QString sql = QStringLiteral("SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY ORDEN, CODIGO");
    unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBECliente"), QStringLiteral("2"));
        DBGrid &g = rejilla(d, QStringLiteral("RxDBGrid1"));
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {QStringLiteral("C_COLOR"), QStringLiteral("1")},
                        {QStringLiteral("TB"), QStringLiteral("2")}});
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}, {QStringLiteral("C_COLOR"), QStringLiteral("2")},
                        {QStringLiteral("TD"), QStringLiteral("1")}});
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    const QVariant nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN"));
    ASSERT_EQ(lineasDe(sql, nota).join(u' ').toStdString(), "CAM001/1/2 ZAP001/2/1");
    {
        const std::unique_ptr<Connection> otro = otroPuesto();
        otro->executeSql(QStringLiteral("UPDATE TDETALLEALBARAN SET ORDEN = IIF(C_ARTICULO = 'CAM001', ?, ?) WHERE C_ALBARAN = ?"),
                         {1000.0, std::nextafter(1000.0, 2000.0), nota});
    }
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT ORDEN) FROM TDETALLEALBARAN WHERE C_ALBARAN = ? AND ORDEN >= 1000 AND ORDEN < 1001"),
                    {nota}).toInt(), 2);
    const Visto v = unDocumento(
        QStringLiteral("AcAlbaranes"), QStringLiteral("AcModificacion"), QStringLiteral("TFrDatosAlbaranVenta"),
        [&](QDialog &d) {
            DBGrid &g = rejilla(d, QStringLiteral("RxDBGrid1"));
            while (g.currentIndex().row() < g.model()->rowCount() - 1 && celda(g, QStringLiteral("C_ARTICULO")) != QStringLiteral("ZAP001"))
                tecla(Qt::Key_Down);
            ASSERT_EQ(celda(g, QStringLiteral("C_ARTICULO")), QStringLiteral("ZAP001"));
            tecla(Qt::Key_Insert);
            tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("PAN001")}, {QStringLiteral("C_COLOR"), QStringLiteral("3")},
                            {QStringLiteral("TA"), QStringLiteral("1")}});
            pulsaEn(d, QStringLiteral("BBTOk"));
        },
        QStringLiteral("CODIGO"), nota);
    EXPECT_EQ(lineasDe(sql, nota).join(u' ').toStdString(), "CAM001/1/2 PAN001/3/1 ZAP001/2/1") << qPrintable(v.avisos.join(u'\n'));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT ORDEN) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nota}).toInt(), 3);
}

} // namespace
