// The order forms as a user reaches them on the demo: Ventas > Pedidos de Venta and Compras >
// Pedidos de Compra, "Nuevo" or "Modificar", inside the list's transaction, and the receipt and
// delivery windows they open. The sales order takes the customer's reference and centres; "X" in a
// size goes to the price; pack lines are painted and packs are found by one common whole factor,
// whatever their code; F6 keeps the supplier filter with "Forzar Temporada" off; F7, F9 and
// "Tarifas" work in the window; the receipt logs the scanner file also when reading fails; the
// delivery lists the articles it would refuse; the new-articles window adds and removes colours;
// the list's "Duplica Pedido".
#include "DocumentosDemo.h"

#include "core/IUrlOpener.h"
#include "core/TUtilFicheros.h"
#include "data/TDM.h"
#include "documents/orders/TFRDatosNuevosArticulosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoCompra.h"
#include "documents/orders/TFRDatosPedidoVenta.h"
#include "documents/orders/TFREntregaMatVenta.h"
#include "documents/orders/TFRRecepcionMatCompra.h"
#include "documents/orders/TFrAlbaranesDelPedido.h"
#include "documents/orders/TFrAlbaranesDelPedidoCompra.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "core/TFnpNumericEdit.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrAnadirColores.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/tariffs/TFRTarifas.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

using qvtest::Visto;

const QString kVentas = QStringLiteral("AcPedidosVenta");
const QString kCompras = QStringLiteral("AcPedidosCompra");

// What the shell was asked to open.
class Abridor : public IUrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        abiertos << url.toLocalFile();
        return true;
    }
    QStringList abiertos;
};

class PedidosDemo : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        if (HasFatalFailure())
            return;
        // A purchase order of the demo's supplier and a sales order of its customer with data, one
        // line of the T-shirt each (black, S and M).
        for (const char *s : {
                 "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOCOMPRA) "
                 "VALUES (900, 'A', 1, 'EURO', 1, '01/12/2026')",
                 "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA, "
                 "DESCRIPCION) VALUES (9001, 900, 'CAM001', 1, 1, 2, 3, 5.5, 1, 'CAMISETA BASICA ALGODON')",
                 "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA, CENTRO) "
                 "VALUES (900, 'A', 2, 'EURO', 1, '01/12/2026', 'CENTRO UNO')",
                 "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA, "
                 "DESCRIPCION) VALUES (9001, 900, 'CAM001', 1, 1, 1, 1, 11.57, 1, 'CAMISETA BASICA ALGODON')",
             })
            ejecuta(QString::fromLatin1(s));
    }
    Visto venta(const QString &accion, const std::function<int(TFRDatosPedidoVenta &)> &m, const QVariant &codigo = 900)
    {
        return abre(kVentas, accion, QStringLiteral("TFRDatosPedidoVenta"),
                    [&](QDialog &d) { return m(static_cast<TFRDatosPedidoVenta &>(d)); }, codigo);
    }
    Visto compra(const std::function<int(TFRDatosPedidoCompra &)> &m, const QVariant &codigo = 900)
    {
        return abre(kCompras, QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoCompra"),
                    [&](QDialog &d) { return m(static_cast<TFRDatosPedidoCompra &>(d)); }, codigo);
    }
    // The window active, so that its keys reach its actions as a keyboard sends them (a dialog that
    // was shown before may have taken the activation).
    static void activa(QWidget &w)
    {
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The number dialog answers `valor`.
    void cantidad(double valor)
    {
        usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [this, valor](QDialog &d) {
            usuario().quitar(QStringLiteral("TFrInsertaCantidad"));
            static_cast<TFrInsertaCantidad &>(d).NECantidad->setValue(valor);
            return int(QDialog::Accepted);
        });
    }
    // A pack article: the T-shirt with two patterns whose codes are text.
    void packs()
    {
        for (const char *s : {"UPDATE TARTICULO SET PATRON = 1 WHERE CODIGO = 'CAM001'",
                              "INSERT INTO TPATRON (CODIGO, DESCRIPCION, TA, TB) VALUES ('P-22', 'DOS Y DOS', 2, 2)",
                              "INSERT INTO TPATRON (CODIGO, DESCRIPCION, TA, TB, TC) VALUES ('P-121', 'UNO DOS UNO', 1, 2, 1)",
                              "INSERT INTO TARTICULOPATRON (C_ARTICULO, C_PATRON) VALUES ('CAM001', 'P-121')",
                              "INSERT INTO TARTICULOPATRON (C_ARTICULO, C_PATRON) VALUES ('CAM001', 'P-22')"})
            ejecuta(QString::fromLatin1(s));
    }
};

TEST(FactorPack, OneCommonWholeFactor)
{
    struct Caso {
        QList<double> linea, patron;
        int factor;
    } casos[] = {
        {{4, 4}, {2, 2}, 2},          // a 4-4 line with a 2-2 pattern is two packs
        {{4, 4}, {1, 1}, 4},
        {{2, 4, 2}, {1, 2, 1}, 2},
        {{3, 6, 6}, {1, 2, 2}, 3},
        {{4, 2}, {2, 2}, 0},          // no common factor
        {{3, 3}, {2, 2}, 0},          // not whole
        {{2, 2, 1}, {1, 1}, 0},       // a size the pattern leaves out
        {{0, 0}, {1, 1}, 0},
        {{-2, -2}, {1, 1}, 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TDM::FactorPack(c.linea, c.patron), c.factor) << c.linea.size();
}

// A new sales order typed from "Nuevo": the customer brings agent and payment method; the order's
// reference, centres, delivery end date and marks are stored.
TEST_F(PedidosDemo, NewSalesOrderTakesTheCustomersReferenceCentresAndMarks)
{
    int codigo = 0;
    venta(QStringLiteral("AcAlta"), [&](TFRDatosPedidoVenta &f) {
        codigo = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
        qvtest::escribe(f, QStringLiteral("DBEParte"), QStringLiteral("2"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_AGENTE")).toInt(), 1);
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LRazonSocial"))->text(), QStringLiteral("MARIA GARCIA LOPEZ"));
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LAgente"))->text(), QStringLiteral("VENDEDOR TIENDA"));
        qvtest::escribe(f, QStringLiteral("DBERefPedidoCliente"), QStringLiteral("SU-PED-9"));
        qvtest::escribe(f, QStringLiteral("DBECentro"), QStringLiteral("ALMACEN NORTE"));
        qvtest::escribe(f, QStringLiteral("DBECentroEntrega"), QStringLiteral("TIENDA CENTRO"));
        f.findChild<DBDateEdit *>(QStringLiteral("DBEFechaFinEntrega"))->setDate(QDate(2026, 6, 30));
        f.findChild<QCheckBox *>(QStringLiteral("DBCSeleccion"))->click();
        f.findChild<QCheckBox *>(QStringLiteral("DBCPedidoGenerado"))->click();
        f.findChild<QCheckBox *>(QStringLiteral("DBCEmitido"))->click();
        eligeEnCombo(f, QStringLiteral("DBLFormaPago"), QStringLiteral("TARJETA"));
        EXPECT_TRUE(f.findChild<DBEdit *>(QStringLiteral("DBEPedidoConfirmacion"))->isReadOnly());
        EXPECT_TRUE(f.findChild<DBEdit *>(QStringLiteral("DBEPedidoCompra"))->isReadOnly());
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        return f.result();
    }, QVariant());
    ASSERT_GT(codigo, 0);
    const QVariant fila = comprometido(
        QStringLiteral("SELECT REFPEDIDOCLIENTE || '|' || CENTRO || '|' || CENTROENTREGA || '|' || SELECCION || '|' || PEDIDOGENERADO "
                       "|| '|' || EMITIDO || '|' || C_CLIENTE || '|' || EXTRACT(MONTH FROM FECHAENTREGAPEDIDOVENTAFIN) "
                       "FROM TPEDIDOVENTA WHERE CODIGO = ?"),
        {codigo});
    EXPECT_EQ(fila.toString(), QStringLiteral("SU-PED-9|ALMACEN NORTE|TIENDA CENTRO|1|1|1|2|6"));
    EXPECT_NE(comprometido(QStringLiteral("SELECT C_FORMAPAGO FROM TPEDIDOVENTA WHERE CODIGO = ?"), {codigo}).toInt(), 1);
}

// Packs: "Asig.Pack" finds the pattern by one common whole factor (4-4 with the 2-2 pattern is two
// packs, a 4-2 line takes none); the pack line is painted; "Mostrar Packs" applies a pattern whose
// code is text; "X" in a size goes to the price; "ClearPack" takes the pack off.
TEST_F(PedidosDemo, PacksAreFoundByTheirFactorPaintedAndAppliedWhateverTheirCode)
{
    packs();
    ejecuta(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TA = 4, TB = 4 WHERE CODIGO = 9001"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) "
                           "VALUES (9002, 900, 'CAM001', 2, 1, 4, 2, 11.57, 1)"));
    venta(QStringLiteral("AcModificacion"), [&](TFRDatosPedidoVenta &f) {
        qvtest::pulsaEn(f, QStringLiteral("BAsigPack"));
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT C_PATRON || '/' || CANTIDADPATRON FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001")).toString(),
                  QStringLiteral("P-22/2"));
        EXPECT_TRUE(enPrograma(QStringLiteral("SELECT C_PATRON FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9002")).isNull());
        f.TDetail->refresh();
        DataSetModel &m = *f.DBGDetail->dataModel();
        auto fondo = [&](int linea) {
            EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), linea));
            return m.data(m.index(f.TDetail->currentRow(), m.columnOf(QStringLiteral("DESCRIPCION"))), Qt::BackgroundRole).value<QBrush>().color();
        };
        EXPECT_EQ(fondo(9001), TFRDatosPedidoCV::ColorPack);
        EXPECT_NE(fondo(9002), TFRDatosPedidoCV::ColorPack);

        // "X" typed in a size cell goes to the price.
        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), 9002));
        f.DBGDetail->setFocus();
        f.DBGDetail->setCurrentIndex(m.index(f.TDetail->currentRow(), m.columnOf(QStringLiteral("TB"))));
        QTest::keyClick(f.DBGDetail, 'x');
        EXPECT_EQ(f.DBGDetail->selectedField()->fieldName(), QStringLiteral("PRECIO"));

        // "Mostrar Packs": the pattern P-121 three times.
        usuario().alAbrir(QStringLiteral("TFrConsultaCDS"), [&](QDialog &c) {
            c.show();
            auto *g = c.findChild<DBGrid *>();
            EXPECT_TRUE(g && g->dataSet()->locate(QStringLiteral("CODIGO"), QStringLiteral("P-121")));
            return int(QDialog::Accepted);
        });
        cantidad(3);
        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), 9002));
        qvtest::pulsaEn(f, QStringLiteral("BMostrarPatrones"));
        f.TDetail->post();
        EXPECT_EQ(f.TDetail->fieldValue(QStringLiteral("C_PATRON")).toString(), QStringLiteral("P-121"));
        EXPECT_EQ(f.TDetail->fieldValue(QStringLiteral("TA")).toInt(), 3);
        EXPECT_EQ(f.TDetail->fieldValue(QStringLiteral("TB")).toInt(), 6);
        EXPECT_EQ(f.TDetail->fieldValue(QStringLiteral("TC")).toInt(), 3);

        qvtest::pulsaEn(f, QStringLiteral("BClearPack"));
        EXPECT_TRUE(f.TDetail->fieldValue(QStringLiteral("C_PATRON")).isNull());
        f.TDetail->post();
        return int(QDialog::Rejected);
    });
    // Nothing of it was committed: the list's Cancel took it back.
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_PATRON FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001")).isNull());

    // The purchase order's "Ajuste Packs" follows the same rule.
    ejecuta(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET TA = 4, TB = 4 WHERE CODIGO = 9001"));
    compra([&](TFRDatosPedidoCompra &f) {
        qvtest::pulsaEn(f, QStringLiteral("BPatrones"));
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        return f.result();
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_PATRON || '/' || CANTIDADPATRON FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 9001")).toString(),
              QStringLiteral("P-22/2"));
}

// F6 on a purchase order with "Forzar Temporada" off: the article list keeps the supplier's filter;
// the sizes typed by colour become a line. F7 adds a scan; F9 opens the card of the line's article.
TEST_F(PedidosDemo, PurchaseOrderF6KeepsTheSupplierFilterF7ScansF9OpensTheCard)
{
    ejecuta(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (2, 'HILOS SUR', 1)"));
    ejecuta(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_PROVEEDOR1, C_TALLA, C_ACABADO, C_IVA, CODIGOINTERNO) "
                           "VALUES ('OTRO', 'DE OTRO PROVEEDOR', 2, 'ROPA', 1, 1, 90)"));
    compra([&](TFRDatosPedidoCompra &f) {
        f.CBForzarTemporada->setChecked(false);
        bool lista = false;
        const auto elige = [&](QDialog &d) {
            usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
            lista = true;
            d.show();
            auto &b = static_cast<TTFRBrowse &>(d);
            EXPECT_FALSE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), QStringLiteral("OTRO")));
            EXPECT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), QStringLiteral("CAM001")));
            b.BBTOk->click();
            return d.result();
        };
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), elige);
        usuario().alAbrir(QStringLiteral("FrArticuloColor"), [&](QDialog &a) {
            auto &ac = static_cast<TFrArticuloColor &>(a);
            EXPECT_TRUE(ac.CDSArticuloColor.locate(QStringLiteral("C_COLOR"), 2));
            qvtest::escribeEnRejilla(a, QStringLiteral("DBGArticuloColor"), ac.CDSArticuloColor.currentRow(), QStringLiteral("TC"), QStringLiteral("5"));
            qvtest::pulsaEn(a, QStringLiteral("BOk"));
            return a.result();
        });
        activa(f);
        QTest::keyClick(&f, Qt::Key_F6);
        EXPECT_TRUE(lista);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT SUM(TC) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 900 AND C_COLOR = 2")).toInt(), 5);

        usuario().alAbrir(QStringLiteral("FrAltaCB"), [](QDialog &a) {
            qvtest::teclea(static_cast<TFrAltaCB &>(a).ECB, QStringLiteral("8412345000010"));   // CAM001 black S
            return int(QDialog::Accepted);
        });
        activa(f);
        QTest::keyClick(&f, Qt::Key_F7);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT SUM(TA) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 900 AND C_COLOR = 1")).toInt(), 3);

        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), 9001));
        bool ficha = false;
        usuario().alAbrir(QStringLiteral("TFRCDatosArticulo"), [&](QDialog &) {
            ficha = dm().TArticulo.fieldValue(QStringLiteral("CODIGO")).toString() == QLatin1String("CAM001");
            return int(QDialog::Rejected);
        });
        activa(f);
        QTest::keyClick(&f, Qt::Key_F9);
        EXPECT_TRUE(ficha);
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        return f.result();
    });
    // The F6 line and the scan, which went into the line of its colour.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 900")).toInt(), 2);
}

// The sales order's buttons: "..." picks the customer (bringing agent and payment method), the
// supplier to order from and the agent; "Tarifas" writes the price chosen in the customer's tariff;
// a click on "Importe" re-reads the amount the database keeps.
TEST_F(PedidosDemo, SalesOrderSearchesTariffsAndAmount)
{
    ejecuta(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (3, 'ANA')"));
    ejecuta(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_AGENTE, C_FORMAPAGO, NTARIFA) VALUES (6, 'OTRA TIENDA', 3, 2, 3)"));
    venta(QStringLiteral("AcModificacion"), [&](TFRDatosPedidoVenta &f) {
        DataSet &cab = *f.TablaDatos;
        eligeEnBusqueda(6);
        qvtest::pulsaEn(f, QStringLiteral("BBuscar"));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_CLIENTE")).toInt(), 6);
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_AGENTE")).toInt(), 3);
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_FORMAPAGO")).toInt(), 2);
        eligeEnBusqueda(1);
        qvtest::pulsaEn(f, QStringLiteral("BBuscarProveedor"));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_PROVEEDORPEDIDOVENTA")).toInt(), 1);
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LProveedor"))->text(), QStringLiteral("TEXTILES DEL NORTE S.L."));
        activa(f);
        eligeEnBusqueda(1);
        qvtest::pulsaEn(f, QStringLiteral("BBuscarAgente"));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_AGENTE")).toInt(), 1);

        // Another workstation changes the line while the form has not written it yet.
        const double antes = cab.fieldValue(QStringLiteral("SUBTOTAL")).toDouble();
        ejecuta(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET PRECIO = PRECIO + 5 WHERE CODIGO = 9001"));
        QTest::mouseClick(f.DBEImporte, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(cab.fieldValue(QStringLiteral("SUBTOTAL")).toDouble(), antes + 10);
        EXPECT_TRUE(cab.isEditing());
        EXPECT_EQ(cab.fieldValue(QStringLiteral("C_AGENTE")).toInt(), 1);
        f.TDetail->refresh();

        // F6: the article list (filtered to the supplier chosen), then sizes by colour in the sales
        // table: a line of its own.
        const int lineas = f.TDetail->recordCount();
        eligeEnBusqueda(QStringLiteral("CAM001"));
        usuario().alAbrir(QStringLiteral("FrArticuloColor"), [&](QDialog &a) {
            auto &ac = static_cast<TFrArticuloColor &>(a);
            EXPECT_EQ(ac.tipoTabla, TFrArticuloColor::esVentas);
            EXPECT_TRUE(ac.CDSArticuloColor.locate(QStringLiteral("C_COLOR"), 2));
            qvtest::escribeEnRejilla(a, QStringLiteral("DBGArticuloColor"), ac.CDSArticuloColor.currentRow(), QStringLiteral("TB"), QStringLiteral("2"));
            qvtest::pulsaEn(a, QStringLiteral("BOk"));
            return a.result();
        });
        activa(f);
        QTest::keyClick(&f, Qt::Key_F6);
        usuario().quitar(QStringLiteral("FrArticuloColor"));
        EXPECT_EQ(f.TDetail->recordCount(), lineas + 1);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 900 AND C_COLOR = 2 "
                                            "AND TB = 2")).toInt(), 1);

        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), 9001));
        usuario().alAbrir(QStringLiteral("TFRTarifas"), [](QDialog &d) {
            auto &t = dynamic_cast<TFRTarifas &>(d);
            EXPECT_TRUE(t.SeleccionTarifas);
            EXPECT_EQ(t.tarifa().toInt(), 3);   // the customer's tariff column is the marked one
            t.PrecioSeleccionado = 17.5;
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("BitBtn1"));
        EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("PRECIO")).toDouble(), 17.5);
        f.TDetail->post();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty());
}

// A season fills both delivery dates; the accumulated mark asks first when something was served;
// the notes made from the order are listed; F8 lists the customer's earlier prices.
TEST_F(PedidosDemo, SalesOrderSeasonDatesAccumulatedMarkNotesAndLastPrices)
{
    for (const char *s : {"UPDATE TACABADO SET FECHAINICIAL = '03/01/2026', FECHAFINAL = '08/31/2026' WHERE CODIGO = 1",
                          "UPDATE TDETALLEPEDIDOVENTA SET TAS = 1, CANTIDADSERVIDA = 1",
                          "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PEDIDOVENTA) VALUES (960, 'A', 2, 900)",
                          "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PEDIDOVENTA) VALUES (961, 'A', 2, 900)",
                          "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (970, 'A', 2, 'EURO', '01/02/2020')",
                          "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO) "
                          "VALUES (971, 970, 'CAM001', 1, 1, 12.75)"})
        ejecuta(QString::fromLatin1(s));
    venta(QStringLiteral("AcModificacion"), [&](TFRDatosPedidoVenta &f) {
        DataSet &cab = *f.TablaDatos;
        qvtest::escribe(f, QStringLiteral("DBETemporada"), QStringLiteral("1"));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("FECHAENTREGAPEDIDOVENTA")).toDate(), QDate(2026, 3, 1));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("FECHAENTREGAPEDIDOVENTAFIN")).toDate(), QDate(2026, 8, 31));
        EXPECT_EQ(f.LServida->text(), QStringLiteral("1"));
        EXPECT_EQ(f.LCantOriginal->text(), f.LCantTotal->text());
        usuario().responde(QStringLiteral("Existen cantidades servidas"), MsgBox::IdNo);
        qvtest::pulsaEn(f, QStringLiteral("BMarcaAcumulado"));
        EXPECT_NE(cab.fieldValue(QStringLiteral("ACUMULADO")).toInt(), 1);
        usuario().responde(QStringLiteral("Existen cantidades servidas"), MsgBox::IdYes);
        qvtest::pulsaEn(f, QStringLiteral("BMarcaAcumulado"));
        EXPECT_EQ(cab.fieldValue(QStringLiteral("ACUMULADO")).toInt(), 1);
        // Packs store the header first and leave it in edit; none of these lines is a pack article.
        qvtest::pulsaEn(f, QStringLiteral("BAsigPack"));
        EXPECT_EQ(cab.state(), DataSetState::Edit);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT C_TEMPORADA FROM TPEDIDOVENTA WHERE CODIGO = 900")).toInt(), 1);
        int notas = -1;
        usuario().alAbrir(QStringLiteral("TFrAlbaranesDelPedido"), [&](QDialog &d) {
            notas = static_cast<TFrAlbaranesDelPedido &>(d).QAlbaranes.recordCount();
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("BVerAlbGenerados"));
        EXPECT_EQ(notas, 2);
        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("CODIGO"), 9001));
        int filas = -1;
        usuario().alAbrir(QStringLiteral("TFRConsulta"), [&](QDialog &) {
            filas = f.QUltimosPrecios.recordCount();
            return int(QDialog::Accepted);
        });
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_EQ(filas, 1);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty());
}

// The purchase order's receipt: the series chosen from the list, the whole order received into a
// note that is committed at once; the scanner file adds its codes and its log is saved and opened,
// also when reading the file fails.
TEST_F(PedidosDemo, PurchaseOrderReceivesIntoACommittedNoteAndLogsTheScannerFile)
{
    Abridor abridor;
    TUtilFicheros::setUrlOpener(&abridor);
    const QString bueno = tmp.filePath(QStringLiteral("r.csv"));
    const QString malo = tmp.filePath(QStringLiteral("malo.csv"));
    {
        QFile f(bueno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("8412345000010;2;\r\n8412345000010;1\r\n9999999999999;1\r\n");
        QFile g(malo);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("8412345000010;1\r\n" + QByteArray(5000, 'x') + "\r\n");
    }
    const QString log = QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("logimp.txt"));
    usuario().responde(QStringLiteral("Se ha creado el registro de"), MsgBox::IdOk);
    compra([&](TFRDatosPedidoCompra &f) {
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("Datos del Pedido de Compra"))) << qPrintable(f.windowTitle());
        EXPECT_FALSE(f.esventas);
        usuario().alAbrir(QStringLiteral("TFRRecepcionMatCompra"), [&](QDialog &d) {
            auto &r = static_cast<TFRRecepcionMatCompra &>(d);
            d.show();
            qvtest::pulsaEn(d, QStringLiteral("BPorColor"));
            EXPECT_EQ(r.tabladatos->indexFieldNames(), QStringLiteral("C_PEDIDOCOMPRA;C_COLOR;C_ARTICULO"));
            qvtest::pulsaEn(d, QStringLiteral("BPorOrden"));
            EXPECT_EQ(r.tabladatos->indexFieldNames(), QStringLiteral("C_PEDIDOCOMPRA;CODIGO"));
            r.ElegirFichero = [&] { return bueno; };
            qvtest::pulsaEn(d, QStringLiteral("BImportarCSV"));
            EXPECT_EQ(r.LRegistros->text(), QStringLiteral("3"));
            EXPECT_EQ(r.LPosicion->text(), QStringLiteral("3"));
            EXPECT_EQ(r.LActual->text(), QStringLiteral("9999999999999"));
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 9001")).toInt(), 3);
            EXPECT_EQ(abridor.abiertos.value(0), log);
            QFile l(log);
            EXPECT_TRUE(l.open(QIODevice::ReadOnly));
            const QString texto = QString::fromUtf8(l.readAll());
            EXPECT_TRUE(texto.contains(QStringLiteral("OK - CB:8412345000010"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("Error: 9999999999999"))) << texto.toStdString();
            // A file that cannot be read: the message, and the log saved and opened all the same.
            QFile::remove(log);
            r.ElegirFichero = [&] { return malo; };
            usuario().responde(QStringLiteral("supera el máximo de 4096 caracteres"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BImportarCSV"));
            EXPECT_TRUE(QFile::exists(log));
            EXPECT_EQ(abridor.abiertos.size(), 2);
            // A file with a value no receipt can have: refused naming its line, nothing of it taken,
            // and the log says why.
            {
                QFile g(malo);
                EXPECT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
                g.write("8412345000010;1\r\n8412345000010;NaN\r\n");
            }
            usuario().responde(QStringLiteral("Línea 2 del fichero: la cantidad \"nan\" no es válida"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BImportarCSV"));
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 9001")).toInt(), 3);
            {
                QFile l2(log);
                EXPECT_TRUE(l2.open(QIODevice::ReadOnly));
                EXPECT_TRUE(QString::fromUtf8(l2.readAll()).startsWith(QStringLiteral("ERROR - Línea 2 del fichero")));
            }
            // The note: the whole order, series R, the supplier's number.
            qvtest::pulsaEn(d, QStringLiteral("BPedidoCompleto"));
            eligeEnCombo(d, QStringLiteral("ESerie"), QStringLiteral("R"));
            qvtest::escribe(d, QStringLiteral("ENumero"), QStringLiteral("alb-77"));
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        qvtest::pulsaEn(f, QStringLiteral("BRecepcion"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("FINALIZADO")).toInt(), 1);
        return int(QDialog::Rejected);
    });
    TUtilFicheros::setUrlOpener(nullptr);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE PEDIDOPROVEEDOR = 'ALB-77' AND C_SERIE = 'R'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT CANTIDADSERVIDA FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 9001")).toDouble(), 5);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// The sales order's delivery: its centre comes filled; "Artículos Erroneos" lists in the dataset
// viewer the article and colour the delivery would refuse; a refused delivery keeps the window open
// with nothing written; once corrected it makes the note.
TEST_F(PedidosDemo, SalesOrderDeliveryListsWhatItWouldRefuseThenDelivers)
{
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                           "VALUES (9002, 900, 'CAM001', 4, 1, 1, 11.57, 1)"));
    venta(QStringLiteral("AcModificacion"), [&](TFRDatosPedidoVenta &f) {
        usuario().alAbrir(QStringLiteral("TFREntregaMatVenta"), [&](QDialog &d) {
            auto &e = static_cast<TFREntregaMatVenta &>(d);
            d.show();
            EXPECT_EQ(e.ECentro->text(), QStringLiteral("CENTRO UNO"));
            QStringList erroneos;
            QString titulo;
            qvtest::pulsaEn(d, QStringLiteral("BPedidoCompleto"));
            usuario().alAbrir(QStringLiteral("TFRConsulta"), [&](QDialog &c) {
                titulo = qvtest::hijo<QLabel>(c, QStringLiteral("PTituloDatos"))->text();
                for (e.QErrores.first(); !e.QErrores.eof(); e.QErrores.next())
                    erroneos << e.QErrores.fieldValue(QStringLiteral("VC_ARTICULO")).toString().trimmed() + QLatin1Char('/')
                                    + e.QErrores.fieldValue(QStringLiteral("VC_COLOR")).toString();
                return int(QDialog::Accepted);
            });
            qvtest::pulsaEn(d, QStringLiteral("BArticulosErroneos"));
            EXPECT_EQ(titulo, QStringLiteral("Artículos Erroneos"));
            EXPECT_EQ(erroneos, QStringList{QStringLiteral("CAM001/4")});
            usuario().responde(QStringLiteral("almac"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_PEDIDOVENTA = 900")).toInt(), 0);
            ejecuta(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('CAM001', 1, 4, 5)"));
            usuario().responde(QStringLiteral("Se ha creado el registro de"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        qvtest::pulsaEn(f, QStringLiteral("BEntrega"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN "
                                          "WHERE A.C_PEDIDOVENTA = 900")).toInt(), 2);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                                 "AND C_COLOR = 4")).toDouble(), 4);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// "Alta Articulos" of the purchase order: a new reference with the order's supplier and season,
// price proposals of 9.99 × 2, "+ Colores" in warehouse 1 and "- Color" after the question; then
// the article's quantities step gives one line per colour, and the lines left at 0 go afterwards.
TEST_F(PedidosDemo, NewArticlesWindowAddsAndRemovesColours)
{
    ejecuta(QStringLiteral("UPDATE TPEDIDOCOMPRA SET C_TEMPORADA = 1 WHERE CODIGO = 900"));
    const int lineas = comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 900")).toInt();
    compra([&](TFRDatosPedidoCompra &f) {
        usuario().alAbrir(QStringLiteral("TFRDatosNuevosArticulosPedidoCompra"), [&](QDialog &d) {
            auto &n = static_cast<TFRDatosNuevosArticulosPedidoCompra &>(d);
            d.show();
            EXPECT_FALSE(n.PArticulo->isEnabled());
            EXPECT_FALSE(n.PCantidades->isEnabled());
            EXPECT_EQ(sinEtiqueta(d), QStringList());
            // Without sizes the check refuses the article it stored; "Artículo Incorrecto" deletes it
            // after the question and goes back to the reference.
            qvtest::teclea(n.EC_Articulo, QStringLiteral(" nueva "));
            EXPECT_TRUE(n.EC_Articulo->isReadOnly());
            EXPECT_EQ(dm().TArticulo.fieldValue(QStringLiteral("CODIGO")).toString(), QStringLiteral("NUEVA"));
            dm().TArticulo.setFieldValue(QStringLiteral("C_TALLA"), QVariant());
            usuario().responde(QStringLiteral("Es necesario asociar tallaje al artículo"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("AcArticuloCorrecto"));
            EXPECT_FALSE(n.PCantidades->isEnabled());
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = 'NUEVA'")).toInt(), 1);
            usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdYes);
            qvtest::pulsaEn(d, QStringLiteral("AcArticuloIncorrecto"));
            EXPECT_FALSE(n.EC_Articulo->isReadOnly());
            EXPECT_FALSE(n.PArticulo->isEnabled());
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = 'NUEVA'")).toInt(), 0);

            qvtest::teclea(n.EC_Articulo, QStringLiteral("nueva"));
            EXPECT_TRUE(n.PArticulo->isEnabled());
            EXPECT_EQ(dm().TArticulo.fieldValue(QStringLiteral("C_PROVEEDOR1")).toInt(), 1);
            EXPECT_EQ(dm().TArticulo.fieldValue(QStringLiteral("C_ACABADO")).toInt(), 1);
            dm().TArticulo.setFieldValue(QStringLiteral("PRECIOCOMPRA"), 9.99);
            dm().TArticulo.setFieldValue(QStringLiteral("C_TALLA"), QStringLiteral("ROPA"));
            qvtest::escribe(d, QStringLiteral("EFactor"), QStringLiteral("2"));
            qvtest::pulsaEn(d, QStringLiteral("BBIgual"));
            EXPECT_EQ(n.LNormal->text(), QStringLiteral("19,98"));
            EXPECT_EQ(n.LRedondeado->text(), QStringLiteral("20,00"));
            EXPECT_EQ(n.Lpsicologico->text(), QStringLiteral("19,90"));
            qvtest::escribe(d, QStringLiteral("EFactor"), QStringLiteral("dos"));
            usuario().responde(QStringLiteral("Factor: El valor \"dos\" no es un número"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BBIgual"));
            EXPECT_EQ(n.LRedondeado->text(), QStringLiteral("20,00"));
            // "+ Colores": warehouse 1, black and white moved across.
            usuario().respondeEntrada(QStringLiteral("almacén"), QStringLiteral("1"));
            usuario().alAbrir(QStringLiteral("TFrAnadirColores"), [&](QDialog &c) {
                auto &a = static_cast<TFrAnadirColores &>(c);
                for (int color : {1, 2}) {
                    EXPECT_TRUE(a.QColoresPosibles.locate(QStringLiteral("CODIGO"), color));
                    a.BTAnadir->click();
                }
                return int(QDialog::Accepted);
            });
            qvtest::pulsaEn(d, QStringLiteral("BMasColores"));
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'NUEVA'")).toInt(), 2);
            // "- Color": No keeps it, Yes deletes the current one.
            usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdNo);
            qvtest::pulsaEn(d, QStringLiteral("BMenosColor"));
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'NUEVA'")).toInt(), 2);
            usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdYes);
            qvtest::pulsaEn(d, QStringLiteral("BMenosColor"));
            EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'NUEVA'")).toInt(), 1);
            // The article is complete: its quantities, one line for its colour.
            usuario().responde(QStringLiteral("PVP"), MsgBox::IdYes);
            qvtest::pulsaEn(d, QStringLiteral("AcArticuloCorrecto"));
            EXPECT_TRUE(n.PCantidades->isEnabled());
            EXPECT_EQ(n.LineasCreadas().size(), 1);
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("BAltaArticulos"));
        // Its line was left at 0: it goes; the order's own lines stay.
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA WHERE C_PEDIDOCOMPRA = 900")).toInt(), lineas);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// The notes received from the purchase order, the original-order view of the sales order, and the
// list's "Duplica Pedido".
TEST_F(PedidosDemo, NotesOfTheOrderOriginalOrderAndDuplicate)
{
    ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_PEDIDOCOMPRA) VALUES (950, 'A', 1, 900)"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                           "VALUES (9501, 950, 'CAM001', 1, 1, 1, 5.5, 1)"));
    compra([&](TFRDatosPedidoCompra &f) {
        EXPECT_FALSE(f.AcAnulaciones->isEnabled());
        QString color;
        usuario().alAbrir(QStringLiteral("TFrAlbaranesDelPedidoCompra"), [&](QDialog &d) {
            auto &a = static_cast<TFrAlbaranesDelPedidoCompra &>(d);
            EXPECT_EQ(sinEtiqueta(d, {QStringLiteral("DBGAlbaranes"), QStringLiteral("LDocumento"), QStringLiteral("LProveedor")}),
                      QStringList());
            EXPECT_EQ(a.QAlbaranes.recordCount(), 1);
            color = a.QAlbaranes.fieldValue(QStringLiteral("COLOR")).toString();
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("BVerAlbaranesGenerados"));
        EXPECT_EQ(color, QStringLiteral("NEGRO"));
        return int(QDialog::Rejected);
    });
    abre(kVentas, QStringLiteral("Pedido Original"), QStringLiteral("TFRDatosPedidoVentaOri"), [&](QDialog &d) {
        EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("Datos del Pedido Original"))) << qPrintable(d.windowTitle());
        return int(QDialog::Rejected);
    }, 900);

    const int antes = comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA")).toInt();
    usuario().responde(QStringLiteral("duplicado"), MsgBox::IdYes);
    usuario().responde(QStringLiteral("Se ha creado"), MsgBox::IdOk);
    enLista(kVentas, [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 900));
        qvtest::pulsaEn(b, QStringLiteral("Duplica Pedido"));
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA")).toInt(), antes + 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = "
                                          "(SELECT MAX(CODIGO) FROM TPEDIDOVENTA WHERE CODIGO <> 900)")).toInt(), 1);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// A new purchase order: "..." is the supplier search, which brings the supplier's payment method
// (purchase orders have no agent). An order opened to be seen searches nothing.
TEST_F(PedidosDemo, NewPurchaseOrderSupplierSearch)
{
    ejecuta(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (2, 'HILOS SUR', 2)"));
    abre(kCompras, QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoCompra"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosPedidoCompra &>(d);
        EXPECT_EQ(f.BBuscarAgente, nullptr);
        eligeEnBusqueda(2);
        qvtest::pulsaEn(f, QStringLiteral("BBuscar"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).toInt(), 2);
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_FORMAPAGO")).toInt(), 2);
        return int(QDialog::Rejected);
    });
    const Visto v = abre(kCompras, QStringLiteral("AcVer"), QStringLiteral("TFRDatosPedidoCompra"), [&](QDialog &d) {
        qvtest::hijo<QPushButton>(d, QStringLiteral("BBuscar"))->click();
        return int(QDialog::Rejected);
    }, 900);
    // The list itself only: no search.
    EXPECT_EQ(v.ventanas.count(QStringLiteral("TTFRBrowseQuery")), 1) << qPrintable(v.ventanas.join(u'|'));
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// The delivery window with shop stock: the lines without stock are listed; a shop that is not
// registered or cannot be reached is said in Spanish and nothing is written; the lines sort by
// article.
TEST_F(PedidosDemo, DeliveryWindowShopStockAndOrdering)
{
    ejecuta(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TA = 999 WHERE CODIGO = 9001"));
    ejecuta(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR) VALUES (77, 'TIENDA', ?)"),
            {tmp.filePath(QStringLiteral("no/existe.fdb"))});
    config().setTarvo(true);
    venta(QStringLiteral("AcModificacion"), [&](TFRDatosPedidoVenta &f) {
        usuario().alAbrir(QStringLiteral("TFREntregaMatVenta"), [&](QDialog &d) {
            auto &e = static_cast<TFREntregaMatVenta &>(d);
            EXPECT_FALSE(e.BStockTienda->isHidden());
            EXPECT_EQ(e.QSinStock.recordCount(), 1);
            e.ElegirDelegacion = [] { return 99; };
            usuario().responde(QStringLiteral("No se encuentra la delegación"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BStockTienda"));
            e.ElegirDelegacion = [] { return 77; };
            usuario().responde(QStringLiteral("No se puede conectar a la delegación"), MsgBox::IdOk);
            qvtest::pulsaEn(d, QStringLiteral("BStockTienda"));
            EXPECT_DOUBLE_EQ(enPrograma(QStringLiteral("SELECT CANTIDADRECEPCION FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001")).toDouble(), 0);
            qvtest::pulsaEn(d, QStringLiteral("BPorArticulo"));
            EXPECT_EQ(e.tabladatos->indexFieldNames(), QStringLiteral("C_PEDIDOVENTA;C_ARTICULO;CODIGO"));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(f, QStringLiteral("BEntrega"));
        return int(QDialog::Rejected);
    });
    config().setTarvo(false);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

} // namespace
