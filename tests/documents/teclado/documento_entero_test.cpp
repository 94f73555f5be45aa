// A whole document by keyboard, from its list's "Nuevo" on the demo: the window opens on its first
// field; Enter walks the header (the party typed where it comes) and, after the header's last
// field, goes into the lines, never onto a button and never closing the window; two lines are
// typed (a letter in a quantity cell is refused where typed, the digits kept); Escape on the empty
// line waiting drops only that line; OK stores the two lines. And what OK refuses: a document with
// no party, one with no line unless the user says so, and a total typed over.
#include "TecladoDemo.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/KeyFilter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDate>
#include <QCheckBox>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

using namespace qvtest;

struct Ventana {
    const char *nombre;
    const char *lista, *ventana, *rejilla;
    const char *campoParte, *parte;
    const char *columnaColor;
    const char *cabecera;           // the header's table
    const char *lineasSql;          // the stored lines of a header (its code bound): article, colour, quantity
    const char *total;              // the amount the lines make
    const char *refusalParte;       // a word of the message OK shows without the party
    QMap<QString, QString> otros = {};   // other header fields typed as the walk reaches them
};

// What may come before the party on the way through the header: the document's number, series
// and date.
const QStringList kAntesDeParte = {
    QStringLiteral("DBECodigo"),  QStringLiteral("DBLSerie"),   QStringLiteral("DBLCBSerie"),          QStringLiteral("DBENumero"),
    QStringLiteral("DBEFecha"),   QStringLiteral("DBEFechaPedido"), QStringLiteral("DBEFacturaProveedor"),
};

bool esBoton(QWidget *w)
{
    auto *b = qobject_cast<QAbstractButton *>(w);
    return b && !qobject_cast<QCheckBox *>(b);
}

class DocumentoEntero : public TecladoDemo, public ::testing::WithParamInterface<Ventana>
{
protected:
    // Enter from the focused field through the header until the lines grid has the focus, typing
    // the party (unless `sinParte`) and the other fields as they come. What went wrong, or "".
    std::string cabeceraPorIntro(QDialog &d, const Ventana &v, bool sinParte, QStringList *recorrido = nullptr)
    {
        auto *g = d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        if (!g)
            return "no lines grid";
        bool parte = false;
        QStringList camino;
        for (int paso = 0; paso < 40; ++paso) {
            QWidget *w = QApplication::focusWidget();
            if (!d.isVisible())
                return "the window closed on Enter after " + camino.join(u' ').toStdString();
            if (!w)
                return "the focus went nowhere after " + camino.join(u' ').toStdString();
            if (w == g || g->isAncestorOf(w)) {
                if (recorrido)
                    *recorrido = camino;
                return parte || sinParte ? "" : "the party was never reached: " + camino.join(u' ').toStdString();
            }
            if (esBoton(w))
                return "Enter reached the button " + w->objectName().toStdString() + " after " + camino.join(u' ').toStdString();
            QWidget *campo = w;
            while (campo->objectName().isEmpty() || campo->objectName().startsWith(QLatin1String("qt_")))
                campo = campo->parentWidget();
            camino << campo->objectName();
            if (campo->objectName() == QLatin1String(v.campoParte)) {
                parte = true;
                if (!sinParte)
                    teclasTexto(QString::fromLatin1(v.parte));
            } else if (v.otros.contains(campo->objectName())) {
                teclasTexto(v.otros.value(campo->objectName()));
            }
            tecla(Qt::Key_Return);
        }
        return "the lines never reached: " + camino.join(u' ').toStdString();
    }

    // Enter from the field the window opens on, up to the lines: the line in hand then has its
    // article typed and `celdas` after it, Enter leaving the last of them.
    std::string hastaUnaLinea(QDialog &d, const Ventana &v, const QList<QPair<QString, QString>> &celdas)
    {
        abre(d);
        if (std::string e = cabeceraPorIntro(d, v, false); !e.empty())
            return e;
        auto &g = *d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        tecleaLinea(g, celdas, FinLinea::Nada);
        tecla(Qt::Key_Return);
        return "";
    }

    static void abre(QDialog &d)
    {
        d.show();
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d, 1000);
        QApplication::processEvents();
    }
};

TEST_P(DocumentoEntero, HeaderByEnterIntoTwoLinesAndOk)
{
    const Ventana &v = GetParam();
    const QString cabecera = QString::fromLatin1(v.cabecera);
    const QVariant antes = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
    const QString color = QString::fromLatin1(v.columnaColor);
    int aperturas = 0;
    usuario().alMostrar = [&](QDialog &d) {
        if (d.objectName() == QLatin1String(v.ventana))
            ++aperturas;
    };
    const Visto visto = unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        abre(d);
        QWidget *primero = QApplication::focusWidget();
        ASSERT_NE(primero, nullptr) << "opens with the focus nowhere";
        EXPECT_FALSE(esBoton(primero)) << "opens on " << primero->objectName().toStdString();
        EXPECT_EQ(primero, KeyFilter::firstField(&d)) << "opens on " << primero->objectName().toStdString();
        QStringList camino;
        ASSERT_EQ(cabeceraPorIntro(d, v, false, &camino), "");
        // The party right after the number and date: no other field is passed on the way to it.
        const QStringList antes = camino.mid(0, qMax(0, int(camino.indexOf(QString::fromLatin1(v.campoParte)))));
        for (const QString &c : antes)
            EXPECT_TRUE(kAntesDeParte.contains(c)) << c.toStdString() << " comes before the party: " << camino.join(u' ').toStdString();
        auto &g = *d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        ASSERT_EQ(g.model()->rowCount(), 1) << "the lines get their first line as the focus enters them";

        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        tecleaLinea(g, {{color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}});
        // A letter in a quantity cell is refused where it is typed; the digits around it stay.
        tecleaLinea(g, {{QStringLiteral("C_ARTICULO"), QStringLiteral("ZAP001")}}, FinLinea::Nada);
        tecla(Qt::Key_Return);
        tecleaLinea(g, {{color, QStringLiteral("2")}, {QStringLiteral("TD"), QStringLiteral("1k2")}});
        ASSERT_EQ(g.model()->rowCount(), 3);
        EXPECT_EQ(celda(g, QStringLiteral("CANTIDAD"), 1), QStringLiteral("12"));

        // Escape on the empty line waiting drops that line only; a second Escape is the window's.
        usuario().visto = {};
        tecla(Qt::Key_Escape);
        EXPECT_EQ(g.model()->rowCount(), 2);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdNo);
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(usuario().pendientes().isEmpty()) << "the second Escape asks";
        EXPECT_TRUE(d.isVisible());

        // The total the lines make takes no typing.
        auto *total = d.findChild<QLineEdit *>(QString::fromLatin1(v.total));
        ASSERT_NE(total, nullptr);
        total->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        const QString mostrado = total->text();
        teclasTexto(QStringLiteral("999"));
        EXPECT_EQ(total->text(), mostrado);
        EXPECT_TRUE(total->isReadOnly());
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    sinTextosAjenos(visto, v.nombre);
    const QVariant codigo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
    ASSERT_GT(codigo.toInt(), antes.toInt()) << qPrintable(visto.avisos.join(u'\n'));
    EXPECT_EQ(lineasDe(QString::fromLatin1(v.lineasSql), codigo).join(u' ').toStdString(), "CAM001/1/2 ZAP001/2/12");
    // Every line typed takes a warehouse, as the article's defaults give it (a quote moves no stock).
    const QString almacenes = QString::fromLatin1(v.lineasSql).replace(QStringLiteral("C_COLOR, CANTIDAD"),
                                                                      QStringLiteral("COALESCE(C_ALMACEN, 0), CANTIDAD"));
    for (const QString &l : lineasDe(almacenes, codigo))
        if (cabecera != QLatin1String("TPRESUPUESTO"))
            EXPECT_NE(l.section(u'/', 1, 1), QStringLiteral("0")) << "a line with no warehouse: " << l.toStdString();
    // One document per opening: after OK the list shows it, no new one opens by itself.
    usuario().alMostrar = {};
    if (cabecera == QLatin1String("TPEDIDOCOMPRA") || cabecera == QLatin1String("TPEDIDOVENTA"))
        EXPECT_EQ(aperturas, 1);
}

// A key typed where the line takes no text (the amount a line makes) is refused with the reason
// beside the cell, and the line is stored as typed.
TEST_P(DocumentoEntero, TypedWhereNothingIsTypedIsRefusedWithTheReason)
{
    const Ventana &v = GetParam();
    const QString cabecera = QString::fromLatin1(v.cabecera);
    const QString color = QString::fromLatin1(v.columnaColor);
    QString mostrado, tip;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        ASSERT_EQ(hastaUnaLinea(d, v, {{color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}}), "");
        auto &g = *d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        // A click reaches any cell, also one Enter passes by.
        const QModelIndex subtotal = g.model()->index(0, g.dataModel()->columnOf(QStringLiteral("SUBTOTAL")));
        g.scrollTo(subtotal);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(subtotal).center());
        QApplication::processEvents();
        ASSERT_EQ(columnaActual(g).toStdString(), "SUBTOTAL");
        QToolTip::hideText();
        teclasTexto(QStringLiteral("999"));
        tip = QToolTip::text();
        tecla(Qt::Key_Return);
        mostrado = celda(g, QStringLiteral("SUBTOTAL"), 0);
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    EXPECT_FALSE(mostrado.contains(QStringLiteral("999"))) << mostrado.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("no se escribe"))) << tip.toStdString();
    const QVariant codigo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(cabecera));
    EXPECT_EQ(lineasDe(QString::fromLatin1(v.lineasSql), codigo).join(u' ').toStdString(), "CAM001/1/2");
}

// A letter in the party's code (a number) is refused with the reason beside the field.
TEST_P(DocumentoEntero, ALetterInANumberFieldShowsWhy)
{
    const Ventana &v = GetParam();
    QString tip, texto;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        abre(d);
        auto *parte = d.findChild<QLineEdit *>(QString::fromLatin1(v.campoParte));
        ASSERT_NE(parte, nullptr);
        parte->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QToolTip::hideText();
        teclasTexto(QStringLiteral("1k"));
        tip = QToolTip::text();
        texto = parte->text();
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
    });
    EXPECT_EQ(texto, QStringLiteral("1"));
    EXPECT_TRUE(tip.contains(QStringLiteral("'k'"))) << tip.toStdString();
}

// Shift+Tab on the first cell of the lines goes back to the header's last field (the empty line
// waiting goes), and Enter there comes back into the lines.
TEST_P(DocumentoEntero, ShiftTabFromTheFirstCellGoesBackToTheHeader)
{
    const Ventana &v = GetParam();
    QString vuelta, otraVez;
    QStringList camino;
    int filas = -1;
    bool enLineas = false;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        abre(d);
        ASSERT_EQ(cabeceraPorIntro(d, v, false, &camino), "");
        auto &g = *d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *w = QApplication::focusWidget();
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
            w = w->parentWidget();
        vuelta = w ? w->objectName() : QString();
        filas = g.model()->rowCount();
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *w2 = QApplication::focusWidget();
        otraVez = w2 && (w2 == &g || g.isAncestorOf(w2)) ? QStringLiteral("lines") : QStringLiteral("header");
        // Back to the lines by Enter from that field.
        if (QWidget *f = d.findChild<QWidget *>(vuelta))
            f->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        tecla(Qt::Key_Return);
        QWidget *w3 = QApplication::focusWidget();
        enLineas = w3 && (w3 == &g || g.isAncestorOf(w3));
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
    });
    ASSERT_FALSE(camino.isEmpty());
    EXPECT_EQ(vuelta, camino.last()) << camino.join(u' ').toStdString();
    EXPECT_EQ(filas, 0) << "the empty line waiting stays";
    EXPECT_EQ(otraVez, QStringLiteral("header"));
    EXPECT_TRUE(enLineas);
}

// An invoice line is an article: one typed with a description only is refused with the reason
// and never stored.
TEST_P(DocumentoEntero, AnInvoiceLineWithoutArticleIsRefused)
{
    const Ventana &v = GetParam();
    const QString cabecera = QString::fromLatin1(v.cabecera);
    if (cabecera != QLatin1String("TFACTURA") && cabecera != QLatin1String("TFACTURAPAGO"))
        GTEST_SKIP() << "an invoice's rule";
    const QVariant antes = valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera));
    QStringList avisos;
    bool abierta = false;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        abre(d);
        ASSERT_EQ(cabeceraPorIntro(d, v, false), "");
        auto &g = *d.findChild<DBGrid *>(QString::fromLatin1(v.rejilla));
        tecleaLinea(g, {{QStringLiteral("DESCRIPCION"), QStringLiteral("1")}}, FinLinea::Nada);
        usuario().visto = {};
        pulsaEn(d, QStringLiteral("BBTOk"));
        avisos = usuario().visto.avisos;
        abierta = d.isVisible();
        usuario().consiente(true);
        if (d.isVisible())
            pulsaEn(d, QStringLiteral("BBTCancelar"));
        usuario().consiente(false);
    });
    EXPECT_EQ(avisos.filter(QStringLiteral("no tiene artículo")).size(), 1) << qPrintable(avisos.join(u'\n'));
    EXPECT_TRUE(abierta);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera)), antes);
}

// Cancelar (Alt+C) with a line typed asks as Escape does: No keeps the document open, Yes
// closes it and nothing is stored.
TEST_P(DocumentoEntero, CancelWithLinesAsks)
{
    const Ventana &v = GetParam();
    const QString cabecera = QString::fromLatin1(v.cabecera);
    const QString color = QString::fromLatin1(v.columnaColor);
    const QVariant antes = valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera));
    bool abierta = false, cerrada = false;
    QStringList preguntas;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        ASSERT_EQ(hastaUnaLinea(d, v, {{color, QStringLiteral("1")}, {QStringLiteral("TB"), QStringLiteral("2")}}), "");
        usuario().visto = {};
        // The accelerator presses the button as a click does, once the press is over.
        auto altC = [&] {
            QSignalSpy pulsado(d.findChild<QAbstractButton *>(QStringLiteral("BBTCancelar")), &QAbstractButton::clicked);
            tecla(Qt::Key_C, Qt::AltModifier);
            if (pulsado.isEmpty())
                pulsado.wait(60000);
            QApplication::processEvents();
        };
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdNo);
        altC();
        preguntas = usuario().visto.avisos;
        abierta = d.isVisible();
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        altC();
        cerrada = !d.isVisible();
        if (d.isVisible())
            d.reject();
    });
    EXPECT_EQ(preguntas.filter(QStringLiteral("Se perderán los datos introducidos")).size(), 1) << qPrintable(preguntas.join(u'\n'));
    EXPECT_TRUE(abierta);
    EXPECT_TRUE(cerrada);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera)), antes);
}

// OK refuses a document without its party (the message names it) and asks before one without
// lines is stored; answered No, the window stays; cancelled, nothing is stored.
TEST_P(DocumentoEntero, OkRefusesNoPartyAndAsksForNoLines)
{
    const Ventana &v = GetParam();
    const QString cabecera = QString::fromLatin1(v.cabecera);
    const QVariant antes = valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera));
    QStringList sinParte, sinLineas;
    bool abiertaSinParte = false, abiertaSinLineas = false;
    unDocumento(QString::fromLatin1(v.lista), QStringLiteral("AcAlta"), QString::fromLatin1(v.ventana), [&](QDialog &d) {
        abre(d);
        ASSERT_EQ(cabeceraPorIntro(d, v, true), "");
        usuario().visto = {};
        pulsaEn(d, QStringLiteral("BBTOk"));
        sinParte = usuario().visto.avisos;
        abiertaSinParte = d.isVisible();
        if (!abiertaSinParte)
            return;
        escribe(d, QString::fromLatin1(v.campoParte), QString::fromLatin1(v.parte));
        usuario().visto = {};
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdNo);
        pulsaEn(d, QStringLiteral("BBTOk"));
        sinLineas = usuario().visto.avisos;
        abiertaSinLineas = d.isVisible();
        // A stray Enter on the question is its default, No: nothing is stored.
        usuario().respondeIntro(QStringLiteral("no tiene ninguna línea"));
        pulsaEn(d, QStringLiteral("BBTOk"));
        abiertaSinLineas = abiertaSinLineas && d.isVisible();
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        if (d.isVisible())
            pulsaEn(d, QStringLiteral("BBTCancelar"));
    });
    EXPECT_TRUE(abiertaSinParte) << "stored without its party";
    EXPECT_EQ(sinParte.filter(QString::fromUtf8(v.refusalParte), Qt::CaseInsensitive).size(), 1) << qPrintable(sinParte.join(u'\n'));
    EXPECT_TRUE(abiertaSinLineas) << "stored with no line and no question";
    EXPECT_EQ(sinLineas.filter(QStringLiteral("no tiene ninguna línea")).size(), 1) << qPrintable(sinLineas.join(u'\n'));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(cabecera)), antes) << "cancelled: nothing kept";
}

const Ventana kVentanas[] = {
    Ventana{"pedido de compra", "AcPedidosCompra", "TFRDatosPedidoCompra", "DBGDetail", "DBEParte", "1", "C_COLOR", "TPEDIDOCOMPRA",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = ? ORDER BY CODIGO", "DBEImporte",
            "proveedor"},
    Ventana{"pedido de venta", "AcPedidosVenta", "TFRDatosPedidoVenta", "DBGDetail", "DBEParte", "2", "color", "TPEDIDOVENTA",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ? ORDER BY CODIGO", "DBEImporte",
            "cliente"},
    Ventana{"albarán de compra", "AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", "DBGDetail", "DBECliente", "1", "C_COLOR", "TPEDIDO",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO = ? ORDER BY CODIGO", "DBESubtotal", "proveedor"},
    Ventana{"albarán de venta", "AcAlbaranes", "TFrDatosAlbaranVenta", "RxDBGrid1", "DBECliente", "2", "C_COLOR", "TALBARAN",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY CODIGO", "DBEImporte", "cliente"},
    Ventana{"presupuesto", "AcPresupuestos", "TFRDatosPresupuesto", "DBGDetail", "DBECliente", "2", "C_COLOR", "TPRESUPUESTO",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = ? ORDER BY CODIGO", "DBESubtotal",
            "cliente"},
    Ventana{"factura de cliente", "AcFacturas", "TFRDatosFacturaCliente", "DBGDetalles", "DBEParte", "2", "C_COLOR", "TFACTURA",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEALBARAN WHERE C_ALBARAN IN "
            "(SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = ?) ORDER BY CODIGO",
            "DBETotal", "cliente"},
    Ventana{"factura de proveedor", "AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "DBGDetalles", "DBEParte", "1", "C_COLOR",
            "TFACTURAPAGO",
            "SELECT C_ARTICULO, C_COLOR, CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO IN "
            "(SELECT CODIGO FROM TPEDIDO WHERE C_FACTURAPAGO = ?) ORDER BY CODIGO",
            "DBETotal", "proveedor", {{QStringLiteral("DBEFacturaProveedor"), QStringLiteral("TN-F-0092")}}},
};

std::string NombreVentana(const ::testing::TestParamInfo<Ventana> &i)
{
    static const char *const nombres[] = {"PurchaseOrder", "SalesOrder", "PurchaseNote", "SalesNote", "Quote", "CustomerInvoice", "SupplierInvoice"};
    return nombres[i.index];
}

INSTANTIATE_TEST_SUITE_P(Documentos, DocumentoEntero, ::testing::ValuesIn(kVentanas), NombreVentana);

} // namespace

namespace {

using namespace qvtest;

class FechaTecleada : public TecladoDemo
{
};

// A date field of a document header: Tab leaves it while it is empty (no parts to step through)
// and after its year once it holds a date; eight digits typed are day, month and year.
TEST_F(FechaTecleada, TabLeavesTheDateAndEightDigitsAreADate)
{
    QDate guardada;
    bool vacia = false;
    int tabsVacia = -1, tabsConFecha = -1;
    unDocumento(QStringLiteral("AcPedidosCompra"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoCompra"), [&](QDialog &d) {
        d.show();
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d, 1000);
        auto *f = d.findChild<QAbstractSpinBox *>(QStringLiteral("DBEFechaEntrega"));
        ASSERT_NE(f, nullptr);
        auto dentro = [f] {
            QWidget *w = QApplication::focusWidget();
            return w && (w == f || f->isAncestorOf(w));
        };
        auto tabsHastaSalir = [&] {
            for (int n = 1; n <= 5; ++n) {
                tecla(Qt::Key_Tab);
                if (!dentro())
                    return n;
            }
            return -1;
        };
        f->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        vacia = f->text().trimmed().isEmpty();
        tabsVacia = tabsHastaSalir();
        f->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        teclasTexto(QStringLiteral("31012027"));
        tecla(Qt::Key_Return);
        guardada = dm().TPedidoCompra.fieldValue(QStringLiteral("FECHAENTREGAPEDIDOCOMPRA")).toDate();
        f->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        tabsConFecha = tabsHastaSalir();
        usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
    });
    EXPECT_TRUE(vacia) << "a new order's delivery date starts empty";
    EXPECT_EQ(tabsVacia, 1) << "Tab leaves an empty date";
    EXPECT_EQ(guardada, QDate(2027, 1, 31));
    EXPECT_GE(tabsConFecha, 1) << "Tab leaves a date after its parts";
}

} // namespace
