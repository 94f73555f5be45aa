// Invoices keep their series in order on the demo: a credit ("Abono") credits only what is left and
// a second full credit is refused naming the first; an invoice dated before the last of its series
// is refused naming that date, from the form and from the run, customer and supplier alike; the
// supplier's own number is stored once per supplier. The invoice windows as their lists open them:
// the party's name, remarks and the corrective data typed by hand, a frame that fits 1366 x 768,
// Basque captions on a Basque workstation.
#include "FacturasDemo.h"

#include "documents/invoices/TFRDatosFacturaAgricultores.h"
#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "platform/db/Query.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

using facturasdemo::Linea;
using qvtest::Visto;

class FacturasSeriesTest : public facturasdemo::FacturasDemo
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacturasDemo::SetUp());
        serieB();
    }

    // The note invoiced through the run on `fecha`: "Facturar un albarán" for a sale; for a purchase,
    // which has no such process, "Facturar un Proveedor" with the note's supplier and series.
    Visto facturarEnProceso(bool compra, int nota, const QDate &fecha)
    {
        const QString ventana = compra ? QStringLiteral("TFrProcesoFacturacionCompra") : QStringLiteral("TFrProcesoFacturacionVenta");
        const QString proveedor = compra ? valor(QStringLiteral("SELECT C_PROVEEDOR FROM TPEDIDO WHERE CODIGO = ?"), {nota}).toString() : QString();
        const QString serie = compra ? valor(QStringLiteral("SELECT C_SERIE FROM TPEDIDO WHERE CODIGO = ?"), {nota}).toString() : QString();
        usuario().alAbrir(ventana, [&](QDialog &d) {
            if (compra) {
                qvtest::pulsaEn(d, QStringLiteral("RBCliente"));
                qvtest::escribe(d, QStringLiteral("DBLCBSerie2"), serie);
                qvtest::escribe(d, QStringLiteral("ECliente"), proveedor);
            } else {
                qvtest::pulsaEn(d, QStringLiteral("RBAlbaran"));
                qvtest::escribe(d, QStringLiteral("EAlbaran"), QString::number(nota));
            }
            d.findChild<QDateEdit *>(QStringLiteral("DEFecha"))->setDate(fecha);
            qvtest::pulsaEn(d, QStringLiteral("AcFacturar"));
            return int(QDialog::Accepted);
        });
        const Visto v = pulsa(compra ? QStringLiteral("AcFacturacionPago") : QStringLiteral("AcFacturacion"));
        usuario().quitar(ventana);
        return v;
    }
};

TEST_F(FacturasSeriesTest, ACreditCreditsWhatIsLeftAndASecondFullCreditIsRefusedNamingTheFirst)
{
    const int n = nota(false, 2, QStringLiteral("B"), {{"CAM001", 1, 3, 11.57, 1}});
    facturarEnProceso(false, n, QDate::currentDate());
    const int factura = facturaDe(n);
    ASSERT_GT(factura, 0);
    auto abonar = [&] {
        usuario().respondeEntrada(QStringLiteral("Serie"), QStringLiteral("r"));
        usuario().responde(QStringLiteral("genera un duplicado"), MsgBox::IdYes);
        usuario().alAbrir(QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        const Visto v = enFila(QStringLiteral("AcFacturas"), QStringLiteral("CODIGO"), factura, QStringLiteral("Abono"));
        usuario().quitar(QStringLiteral("TFRDatosFacturaCliente"));
        return v;
    };
    Visto v = abonar();
    const Row abono = fila(QStringLiteral("SELECT C_SERIE, NUMEROFACTURA, TOTALFACTURA, RECTIFICATIVA, NUMEROFACTURARECTIFICADA, "
                                          "SERIEFACTURARECTIFICADA FROM TFACTURA WHERE RECTIFICATIVA = 1"));
    ASSERT_EQ(abono.size(), 6) << qPrintable(avisos(v));
    EXPECT_EQ(abono[0].toString(), QStringLiteral("R"));
    EXPECT_DOUBLE_EQ(abono[2].toDouble(), -valor(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?"), {factura}).toDouble());
    EXPECT_EQ(abono[4].toInt(), 1);
    EXPECT_EQ(abono[5].toString(), QStringLiteral("B"));

    // Credited in full: refused before asking anything, naming the credit invoice.
    v = abonar();
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("La factura B/1 ya está abonada por completo en la factura R/1: no queda nada por abonar.")))
        << qPrintable(avisos(v));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE RECTIFICATIVA = 1")).toInt(), 1);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    for (const QString &p : usuario().pendientes())
        EXPECT_TRUE(p == QLatin1String("Serie") || p.contains(QLatin1String("duplicado"))) << p.toStdString();
}

TEST_F(FacturasSeriesTest, AnInvoiceDatedBeforeTheLastOfItsSeriesIsRefusedNamingThatDate)
{
    const QDate hoy = QDate::currentDate();
    const QString textoHoy = hoy.toString(QStringLiteral("dd/MM/yyyy"));
    // Customer and supplier runs: the last invoice of series B is today's.
    for (const bool compra : {false, true}) {
        SCOPED_TRACE(compra);
        const int tercero = compra ? 1 : 2;
        const int primera = nota(compra, tercero, QStringLiteral("B"), {{"CAM001", 1, 1, 11.57, 1}});
        Visto v = facturarEnProceso(compra, primera, hoy);
        ASSERT_GT(facturaDe(primera, compra), 0) << qPrintable(avisos(v));
        // The run's summary names whom it invoiced: the supplier run, suppliers.
        EXPECT_TRUE(avisos(v).contains(compra ? QStringLiteral("Proveedores facturados: 1") : QStringLiteral("Clientes facturados: 1")))
            << qPrintable(avisos(v));
        const int segunda = nota(compra, tercero, QStringLiteral("B"), {{"CAM001", 1, 1, 11.57, 1}});
        v = facturarEnProceso(compra, segunda, hoy.addDays(-1));
        EXPECT_TRUE(avisos(v).contains(QStringLiteral("La factura B/1 es del %1: las facturas de una serie van en orden de fecha").arg(textoHoy)))
            << qPrintable(avisos(v));
        EXPECT_EQ(facturaDe(segunda, compra), 0);
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    }

    // A new invoice typed in the form, dated yesterday: refused on OK, the form open to correct it.
    bool rechazada = false, aceptada = false;
    const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosFacturaCliente &>(d);
        f.TablaDatos->setFieldValue(QStringLiteral("C_SERIE"), QStringLiteral("B"));
        qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("2"));
        f.TablaDatos->setFieldValue(QStringLiteral("FECHAFACTURA"), QDateTime(hoy.addDays(-1), QTime(0, 0)));
        usuario().visto.avisos.clear();
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        rechazada = d.isVisible()
                    && usuario().visto.avisos.join(u'\n').contains(QStringLiteral("La factura B/1 es del %1").arg(textoHoy));
        f.TablaDatos->setFieldValue(QStringLiteral("FECHAFACTURA"), QDateTime(hoy, QTime(0, 0)));
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        aceptada = d.result() == QDialog::Accepted;
        return d.result();
    });
    EXPECT_TRUE(rechazada) << qPrintable(avisos(v));
    EXPECT_TRUE(aceptada) << qPrintable(avisos(v));
    EXPECT_EQ(valor(QStringLiteral("SELECT MAX(NUMEROFACTURA) FROM TFACTURA WHERE C_SERIE = 'B'")).toInt(), 2);
}

TEST_F(FacturasSeriesTest, TheSuppliersOwnNumberIsStoredOncePerSupplier)
{
    bool cabe = true;
    auto alta = [&](const QString &numero, const QString &otro) {
        QStringList vistos;
        const Visto v = desdeLista(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaAgricultores"),
                                   [&](QDialog &d) {
                                       cabe = cabe && cabeEnPantalla(d, *static_cast<TFRDatosFacturaAgricultores &>(d).BBTOk);
                                       qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
                                       qvtest::escribe(d, QStringLiteral("DBEFacturaProveedor"), numero);
                                       // Invoices with no line, stored because the user says so.
                                       usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
                                       qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                                       if (d.isVisible() && !otro.isEmpty()) {
                                           vistos << QStringLiteral("abierta");
                                           qvtest::escribe(d, QStringLiteral("DBEFacturaProveedor"), otro);
                                           usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
                                           qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                                       }
                                       return d.result();
                                   });
        return std::make_pair(v, vistos);
    };
    auto [v1, a1] = alta(QStringLiteral("F-77"), QString());
    EXPECT_TRUE(cabe);
    EXPECT_EQ(valor(QStringLiteral("SELECT FACTURAPROVEEDOR FROM TFACTURAPAGO WHERE C_PROVEEDOR = 1")).toString(), QStringLiteral("F-77"))
        << qPrintable(avisos(v1));
    // The same number again, in other letters: refused naming our invoice; the form stays open.
    auto [v2, a2] = alta(QStringLiteral("f-77 "), QStringLiteral("F-78"));
    EXPECT_TRUE(avisos(v2).contains(QStringLiteral("El proveedor ya tiene registrada su factura f-77 (nuestra factura A/1)."))) << qPrintable(avisos(v2));
    EXPECT_EQ(a2, QStringList{QStringLiteral("abierta")});
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(FACTURAPROVEEDOR, ' ') FROM (SELECT FACTURAPROVEEDOR FROM TFACTURAPAGO ORDER BY 1)")).toString(),
              QStringLiteral("F-77 F-78"));
    EXPECT_TRUE(textosAjenos(v2).isEmpty()) << qPrintable(textosAjenos(v2).join(u'\n'));
}

// The customer invoice as "Nuevo" opens it: the customer's name beside the code, the default VAT
// rate proposed for all the lines, size columns named after the line's article, remarks and the
// corrective data typed by hand (incomplete data refused in words), the frame within 1366 x 768
// with its buttons visible.
TEST_F(FacturasSeriesTest, CustomerInvoiceWindowTakesRemarksAndCorrectiveDataAndFitsTheScreen)
{
    QString nombre, incompleta, ivaPropuesto, tallaB;
    bool cabe = false;
    const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosFacturaCliente &>(d);
        cabe = cabeEnPantalla(d, *f.BBTOk);
        f.TablaDatos->setFieldValue(QStringLiteral("C_SERIE"), QStringLiteral("B"));
        qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("2"));
        nombre = f.LNombreParte->text();
        // One VAT type for every line: the default type's rate is proposed.
        usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [&](QDialog &n) {
            if (auto *e = n.findChild<QLineEdit *>(QStringLiteral("NECantidad")))
                ivaPropuesto = e->text();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(d, QStringLiteral("BTCambiarIva"));
        // A line of an article sized S..XXL: the size columns take its sizes' names.
        Query &l = *f.QDtFactura;
        l.append();
        l[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("CAM001"));
        l[QStringLiteral("TB")].setValue(1);
        l[QStringLiteral("PRECIO")].setValue(11.57);
        l.post();
        DataSetModel *m = f.DBGDetalles->dataModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->fieldAt(c) && m->fieldAt(c)->fieldName() == QLatin1String("TB"))
                tallaB = m->headerData(c, Qt::Horizontal).toString().trimmed();
        qvtest::escribe(d, QStringLiteral("DBEObservaciones"), QStringLiteral("DEVOLUCION DE TALLAS"));
        qvtest::escribe(d, QStringLiteral("DBEAuxiliar"), QStringLiteral("PEDIDO WEB 12"));
        f.PCAdicional->setCurrentIndex(1);
        f.DBCRectificativa->click();
        usuario().visto.avisos.clear();
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        incompleta = usuario().visto.avisos.join(u'\n');
        f.DBRGCodigoRectificativa->setItemIndex(1);
        f.DBRGTipoRectificativa->setItemIndex(0);
        qvtest::escribe(d, QStringLiteral("DBESerieRectificada"), QStringLiteral("A"));
        qvtest::escribe(d, QStringLiteral("DBENumeroRectificada"), QStringLiteral("7"));
        f.TablaDatos->setFieldValue(QStringLiteral("FECHAFACTURARECTIFICADA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        return d.result();
    });
    EXPECT_TRUE(cabe);
    EXPECT_EQ(nombre, QStringLiteral("MARIA GARCIA LOPEZ"));
    EXPECT_EQ(ivaPropuesto, QStringLiteral("21,00"));
    EXPECT_EQ(tallaB, QStringLiteral("M"));
    EXPECT_TRUE(incompleta.contains(QStringLiteral("Una factura rectificativa necesita su código, su tipo"))) << qPrintable(incompleta);
    const Row r = fila(QStringLiteral("SELECT OBSERVACIONES, AUXILIARFACTURA, RECTIFICATIVA, CODIGORECTIFICATIVA, TIPORECTIFICATIVA, "
                                      "SERIEFACTURARECTIFICADA, NUMEROFACTURARECTIFICADA FROM TFACTURA WHERE C_SERIE = 'B'"));
    ASSERT_EQ(r.size(), 7) << qPrintable(avisos(v));
    EXPECT_EQ(r[0].toString(), QStringLiteral("DEVOLUCION DE TALLAS"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("PEDIDO WEB 12"));
    EXPECT_EQ(r[2].toInt(), 1);
    EXPECT_EQ(r[3].toString(), QStringLiteral("R2"));
    EXPECT_EQ(r[4].toString(), QStringLiteral("S"));
    EXPECT_EQ(r[5].toString().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(r[6].toInt(), 7);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
}

// On a Basque workstation the invoice windows speak Basque, the new pages and fields included.
class FacturasEuskaraTest : public facturasdemo::FacturasDemo
{
protected:
    void SetUp() override
    {
        idioma = QStringLiteral("EUS");
        FacturasDemo::SetUp();
    }
};

TEST_F(FacturasEuskaraTest, InvoiceWindowsShowBasqueCaptions)
{
    QStringList pestanas, proveedor;
    desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosFacturaCliente &>(d);
        for (int i = 0; i < f.PCAdicional->count(); ++i)
            pestanas << f.PCAdicional->tabText(i);
        pestanas << f.DBCRectificativa->text() << f.DBRGTipoRectificativa->button(0)->text();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(pestanas, (QStringList{QStringLiteral("Oharrak"), QStringLiteral("Faktura zuzentzailea"), QStringLiteral("Faktura zuzentzailea"),
                                     QStringLiteral("S - Ordezkapenagatik")}));
    desdeLista(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaAgricultores"), [&](QDialog &d) {
        if (auto *l = d.findChild<QLabel *>(QStringLiteral("LDBEFacturaProveedor")))
            proveedor << l->text();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(proveedor, QStringList{QStringLiteral("Hornitzailearen faktura zk.")});
}

} // namespace
