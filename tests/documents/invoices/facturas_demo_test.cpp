// Customer invoices on the demo as the back office makes them: "Facturar" on one note of the notes
// list makes the invoice the invoicing run makes, once; the VAT and surcharge of an invoice are
// rounded once per rate, and its stored row, its printed copy (with the issuer's address, the
// series of its TicketBAI record, the identifier and a QR that reads back) and its signed record state the same figures;
// every signed invoice has its record's file and waits as pending until it is sent.
#include "FacturasDemo.h"
#include "ImpresionDemo.h"
#include "ExportacionDemo.h"
#include "teclado/LineasTecleadas.h"

#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DBGrid.h"
#include "documents/invoices/TFRDatosFacturaAgricultores.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/Query.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/DialogService.h"
#include "pos/TSincronizaTBAI.h"

#include <QAction>
#include <QTest>
#include <QLineEdit>
#include <QLabel>
#include <QDate>
#include <QPushButton>
#include <QToolButton>
#include <QDir>
#include <QDomDocument>
#include <QProcess>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

using facturasdemo::Linea;
using qvtest::Visto;

class FacturasDemoTest : public qvtest::ExportacionDemo<facturasdemo::FacturasDemo>
{
protected:
    // "Facturar" on the note in the notes list: the question answered Yes, the invoice form OK'd
    // and its record signed. Returns what the user saw.
    Visto facturarDesdeLista(int nota, int *formularios = nullptr)
    {
        usuario().responde(QStringLiteral("¿Desea continuar?"), MsgBox::IdYes);
        usuario().alAbrir(QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
            if (formularios)
                ++*formularios;
            usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        const Visto v = enFila(QStringLiteral("AcAlbaranes"), QStringLiteral("CODIGO"), nota, QStringLiteral("Facturar"));
        usuario().quitar(QStringLiteral("TFRDatosFacturaCliente"));
        return v;
    }

    // The invoice's card as the invoices list prints it, to PDF; its text and its QR read back.
    void imprime(int factura, QString &texto, QString &qr)
    {
        const qvtest::Impreso p = qvtest::imprimeFactura(db(), factura, tmp.path());
        texto = p.texto;
        qr = p.qr;
    }

    // A new invoice typed in the customer-invoice window as the invoices list's "Nuevo" opens it:
    // the customer typed before or after the lines, each line added by the lines' "Insertar" and
    // typed cell by cell, then OK and the record signed. Returns the invoice's code.
    int tecleaFactura(int cliente, bool clientePrimero, const QList<std::pair<const char *, const char *>> &lineas, Visto *visto)
    {
        int codigo = 0;
        const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"),
                                   [&](QDialog &d) {
                                       auto &f = static_cast<TFRDatosFacturaCliente &>(d);
                                       if (clientePrimero)
                                           qvtest::escribe(d, QStringLiteral("DBEParte"), QString::number(cliente));
                                       for (int i = 0; i < lineas.size(); ++i) {
                                           // A new invoice's grid is empty: each line comes by "Insertar".
                                           d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
                                           const int fila = qMax(0, f.QDtFactura->currentRow());
                                           for (const auto &[campo, texto] :
                                                {std::pair{"C_ARTICULO", lineas[i].first}, std::pair{"C_COLOR", "1"},
                                                 std::pair{"TA", "1"}, std::pair{"PRECIO", lineas[i].second}})
                                               qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), fila,
                                                                        QString::fromLatin1(campo), QString::fromLatin1(texto));
                                       }
                                       if (!clientePrimero)
                                           qvtest::escribe(d, QStringLiteral("DBEParte"), QString::number(cliente));
                                       codigo = f.CodigoFactura();
                                       usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
                                       qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                                       return d.result();
                                   });
        if (visto)
            *visto = v;
        return codigo;
    }

    // The breakdown rows of an invoice as "VAT/surcharge base VAT-quota surcharge-quota".
    QString desglose(int factura)
    {
        Connection otra(db().database(), QStringLiteral("SYSDBA"), QString());
        otra.connect();
        QStringList r;
        for (const Row &f : Statement::allRows(otra, nullptr,
                                               QStringLiteral("SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO FROM TFACTURAIVA "
                                                              "WHERE C_FACTURA = ? ORDER BY IVA, RECARGO"),
                                               {factura}))
            r << QStringLiteral("%1/%2 %3 %4 %5").arg(f[0].toDouble()).arg(f[1].toDouble()).arg(f[2].toDouble()).arg(f[3].toDouble())
                     .arg(f[4].toDouble());
        otra.disconnect();
        return r.join(QLatin1Char('|'));
    }

    // Sum of the bases, VAT and surcharge quotas of a signed record, and its total.
    static void sumasRegistro(const QByteArray &xml, double &desglose, double &total, double &cuotaIva)
    {
        QDomDocument d;
        ASSERT_TRUE(d.setContent(xml));
        desglose = cuotaIva = 0;
        for (const char *etiqueta : {"BaseImponible", "CuotaImpuesto", "CuotaRecargoEquivalencia"}) {
            const QDomNodeList l = d.elementsByTagName(QString::fromLatin1(etiqueta));
            for (int i = 0; i < l.size(); ++i) {
                desglose += l.at(i).toElement().text().toDouble();
                if (QLatin1String(etiqueta) == QLatin1String("CuotaImpuesto"))
                    cuotaIva += l.at(i).toElement().text().toDouble();
            }
        }
        total = d.elementsByTagName(QStringLiteral("ImporteTotalFactura")).at(0).toElement().text().toDouble();
    }
};

TEST_F(FacturasDemoTest, OneNoteInvoicedFromTheNotesListMakesTheRunsInvoiceOnce)
{
    conRecibos();
    const QList<Linea> lineas{{"CAM001", 1, 3, 11.57, 1}, {"SUD001", 5, 1, 28.93, 1}};
    const int a = nota(false, 50, QStringLiteral("A"), lineas, 9);
    const int b = nota(false, 50, QStringLiteral("A"), lineas, 9);

    int formularios = 0;
    Visto v = facturarDesdeLista(a, &formularios);
    EXPECT_EQ(formularios, 1) << qPrintable(avisos(v));
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    const int fa = facturaDe(a);
    ASSERT_GT(fa, 0) << qPrintable(avisos(v));
    EXPECT_FALSE(valor(QStringLiteral("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?"), {fa}).toString().isEmpty());

    // The twin note through the invoicing run's option "Facturar un albarán", signed from the
    // synchronisation window the run offers.
    usuario().alAbrir(QStringLiteral("TFrSincronizaTBAI"), [&](QDialog &d) {
        usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("BGenerarTBAI"));
        return int(QDialog::Rejected);
    });
    usuario().alAbrir(QStringLiteral("TFrProcesoFacturacionVenta"), [&](QDialog &d) {
        qvtest::pulsaEn(d, QStringLiteral("RBAlbaran"));
        qvtest::escribe(d, QStringLiteral("EAlbaran"), QString::number(b));
        usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("AcFacturar"));
        return int(QDialog::Accepted);
    });
    v = pulsa(QStringLiteral("AcFacturacion"));
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("Clientes facturados: 1"))) << qPrintable(avisos(v));
    const int fb = facturaDe(b);
    ASSERT_GT(fb, 0) << qPrintable(avisos(v));

    // Once: the same note again says where it went, and nothing is made.
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt();
    usuario().quitar(QStringLiteral("TFrSincronizaTBAI"));
    v = pulsa(QStringLiteral("AcFacturacion"));
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("El albarán %1 ya está facturado en la factura A/2.").arg(b))) << qPrintable(avisos(v));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), antes);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));

    const QString cabecera = QStringLiteral("SELECT C_SERIE, TOTALBRUTO, BASEIMPONIBLE, TOTALIVA, TOTALRECARGO, TOTALRETENCION, "
                                            "TOTALFACTURA, GIRADA, C_FORMAPAGO, C_CLIENTE, "
                                            "(SELECT LIST(IVA || ':' || BASEIMPONIBLE || ':' || CUOTAIVA || ':' || CUOTARECARGO) "
                                            " FROM TFACTURAIVA WHERE C_FACTURA = F.CODIGO), "
                                            "(SELECT LIST(IMPORTE) FROM TRECIBO WHERE C_FACTURA = F.CODIGO) "
                                            "FROM TFACTURA F WHERE CODIGO = ?");
    const Row ra = fila(cabecera, {fa}), rb = fila(cabecera, {fb});
    ASSERT_EQ(ra.size(), 12);
    for (int i = 0; i < ra.size(); ++i)
        EXPECT_EQ(ra[i].toString(), rb[i].toString()) << "columna " << i;
    // 3 x 11,57 + 28,93 = 63,64 at 21 % and 5,2 %: 13,36 and 3,31.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?"), {fa}).toDouble(), 80.31);
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {fb}).toInt(), 2);
    EXPECT_FALSE(valor(QStringLiteral("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?"), {fb}).toString().isEmpty());
}

// Invoices whose VAT per line and per rate differ: the rate's VAT and surcharge on the sum of its
// bases, in the stored row, the printed copy, the signed record and the three accounting exports
// alike.
TEST_F(FacturasDemoTest, VatAndSurchargeAreRoundedOncePerRateInTheRowThePrintAndTheRecord)
{
    conRecibos();
    sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DOMICILIO = 'KALE NAGUSIA 5', CPOSTAL = 20001, POBLACION = 'DONOSTIA'"));
    struct Caso {
        int cliente;
        int lineas;
        double precio;
        double base, iva, recargo, total;
        const char *textoIva, *textoRecargo, *textoTotal;
    } casos[] = {
        // 10 x 0,02 per line would be 0,20; 1,00 x 21 % is 0,21. Customer 2 is not under surcharge
        // (its invoice's total leaves the surcharge out).
        {2, 10, 0.10, 1.00, 0.21, -1, 1.21, "IVA: 0,21", nullptr, "Total factura: 1,21 €"},
        // 7 x 0,24 would be 1,68 (total 10,15); 8,05 x 21 % is 1,69, 8,05 x 5,2 % is 0,42.
        {50, 7, 1.15, 8.05, 1.69, 0.42, 10.16, "IVA: 1,69", "Recargo de equivalencia: 0,42", "Total factura: 10,16 €"},
    };
    int numero = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cliente);
        QList<Linea> lineas;
        for (int i = 0; i < c.lineas; ++i)
            lineas << Linea{"CAL001", 1, 1, c.precio, 1};
        const int n = nota(false, c.cliente, QStringLiteral("A"), lineas, c.cliente == 50 ? 9 : 1);
        const Visto v = facturarDesdeLista(n);
        const int f = facturaDe(n);
        ASSERT_GT(f, 0) << qPrintable(avisos(v));
        ++numero;
        const Row r = fila(QStringLiteral("SELECT BASEIMPONIBLE, TOTALIVA, TOTALRECARGO, TOTALFACTURA, IDTBAI, QRTBAI, XMLTBAI, "
                                          "EXTRACT(YEAR FROM FECHAFACTURA) FROM TFACTURA WHERE CODIGO = ?"),
                           {f});
        ASSERT_EQ(r.size(), 8);
        EXPECT_DOUBLE_EQ(r[0].toDouble(), c.base);
        EXPECT_DOUBLE_EQ(r[1].toDouble(), c.iva);
        if (c.recargo >= 0)
            EXPECT_DOUBLE_EQ(r[2].toDouble(), c.recargo);
        EXPECT_DOUBLE_EQ(r[3].toDouble(), c.total);
        // The breakdown rows add up to the totals.
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CUOTAIVA) FROM TFACTURAIVA WHERE C_FACTURA = ?"), {f}).toDouble(), c.iva);

        // The signed record: its bases and quotas add up to its total, the invoice's.
        double desglose = 0, total = 0, cuotaIva = 0;
        sumasRegistro(r[6].toByteArray(), desglose, total, cuotaIva);
        EXPECT_NEAR(desglose, total, 0.001);
        EXPECT_NEAR(total, c.total, 0.001);
        EXPECT_NEAR(cuotaIva, c.iva, 0.001);
        // What the shop sells, not a service.
        QDomDocument registro;
        ASSERT_TRUE(registro.setContent(r[6].toByteArray()));
        const QString descripcion = registro.elementsByTagName(QStringLiteral("DescripcionFactura")).at(0).toElement().text();
        EXPECT_FALSE(descripcion.isEmpty());
        EXPECT_NE(descripcion, QStringLiteral("SERVICIOS"));

        // The printed copy: the same figures, the record's series and number, its identifier and QR.
        QString texto, qr;
        imprime(f, texto, qr);
        const QString serie = QStringLiteral("FR-%1-A").arg(r[7].toInt());
        for (const QString &t : {QString::fromUtf8(c.textoIva), QString::fromUtf8(c.textoTotal), QStringLiteral("KALE NAGUSIA 5"),
                                 QStringLiteral("20001 DONOSTIA"),
                                 QStringLiteral("Nº %1/%2").arg(serie).arg(numero), QStringLiteral("TicketBAI"), r[4].toString()})
            EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        if (c.textoRecargo)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(c.textoRecargo))) << texto.toStdString();
        EXPECT_EQ(qr, r[5].toString());
        EXPECT_TRUE(qr.contains(QStringLiteral("&s=%1&nf=%2&").arg(serie).arg(numero))) << qr.toStdString();
    }

    // The three exports of the sales journal carry each invoice's VAT and surcharge as stored: the
    // customer is charged the total, the tax accounts (VAT and surcharge roots "477") are credited
    // the rate's quotas, and ScPlus's tax record states them apart.
    const auto impuestos = [&](int i) { return qRound64((casos[i].iva + qMax(0.0, casos[i].recargo)) * 100); };
    const auto factura = [](int i) { return QRegularExpression(QStringLiteral("A/%1\\b").arg(i + 1)); };

    exporta("AcExportarContaplus", {"CBVentas"});
    const QStringList diario = lineasCp1252(fichero("XDiario.txt"));
    exporta("AcExportarContapro", {"CBVentas"});
    const QStringList apuntes = lineasCp1252(fichero("apuntes.txt"));
    exporta("AcExportarScPlus", {"CBVentas"});
    const QStringList conexion = lineasCp1252(fichero("Conexion.txt"));
    for (int i = 0; i < 2; ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(i + 1);
        qint64 cliente = 0, credito = 0;
        for (const QString &l : diario) {
            if (l.mid(95, 8).trimmed().toInt() != i + 1 || !l.mid(54, 25).contains(factura(i)))
                continue;
            const QString cuenta = l.mid(14, 12).trimmed();
            if (cuenta.startsWith(QLatin1String("430")))
                cliente += centimos(l.mid(238, 16)) - centimos(l.mid(254, 16));
            else if (cuenta.startsWith(QLatin1String("477")))
                credito += centimos(l.mid(254, 16)) - centimos(l.mid(238, 16));
        }
        EXPECT_EQ(cliente, qRound64(c.total * 100)) << "XDiario";
        EXPECT_EQ(credito, impuestos(i)) << "XDiario";

        cliente = credito = 0;
        for (const QString &l : apuntes) {
            const QStringList f = campos(l);
            if (f.size() < 6 || !f[5].contains(factura(i)))
                continue;
            const QString cuenta = f[2].mid(1, f[2].size() - 2);
            const qint64 importe = centimos(f[4].mid(1, f[4].size() - 2));
            const qint64 debe = f[3] == QLatin1String("\"D\"") ? importe : -importe;
            if (cuenta.startsWith(QLatin1String("430")))
                cliente += debe;
            else if (cuenta.startsWith(QLatin1String("477")))
                credito -= debe;
        }
        EXPECT_EQ(cliente, qRound64(c.total * 100)) << "apuntes";
        EXPECT_EQ(credito, impuestos(i)) << "apuntes";

        int registros = 0;
        for (const QString &l : conexion) {
            const QStringList f = l.split(QLatin1Char('|'));
            if (f.value(0) != QLatin1String("IR") || f.value(2).trimmed() != QStringLiteral("A/%1").arg(i + 1))
                continue;
            ++registros;
            EXPECT_EQ(centimos(f[3]), qRound64(c.base * 100)) << l.toStdString();
            EXPECT_EQ(centimos(f[9]), qRound64(c.iva * 100)) << l.toStdString();
            EXPECT_EQ(centimos(f[10]), qRound64(qMax(0.0, c.recargo) * 100)) << l.toStdString();
        }
        EXPECT_EQ(registros, 1) << "Conexion";
    }
}

// Three signed invoices: three record files, three records waiting to be sent (this workstation
// does not send at once), none sent.
TEST_F(FacturasDemoTest, EverySignedInvoiceHasItsFileAndWaitsAsPending)
{
    const int pendientesAntes = TSincronizaTBAI::LeerEstadoEnvios(db()).pendientes;
    QList<int> facturas;
    for (int i = 0; i < 3; ++i) {
        const int n = nota(false, 2, QStringLiteral("A"), {{"CAM001", 1, 1, 11.57, 1}});
        facturarDesdeLista(n);
        facturas << facturaDe(n);
        ASSERT_GT(facturas.last(), 0);
    }
    const QStringList ficheros =
        QDir(QDir(carpetaDemo()).filePath(QStringLiteral("tbai"))).entryList({QStringLiteral("FR_*.xml")}, QDir::Files);
    EXPECT_EQ(ficheros.size(), 3) << qPrintable(ficheros.join(u' '));
    EXPECT_EQ(TSincronizaTBAI::LeerEstadoEnvios(db()).pendientes, pendientesAntes + 3);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE RESPUESTATBAI IS NOT NULL")).toInt(), 0);
}

// Invoices typed in the customer-invoice window, the customer before or after the lines, for a
// customer under the equivalence surcharge (3), one "Sin Recargo" (2) and one with withholding
// (4): each invoice's breakdown, totals and signed record follow its lines as stored at OK, one
// row per rate with its VAT on the rate's whole base (0,73 + 0,39 at 21 % is 0,24 of VAT).
TEST_F(FacturasDemoTest, TypedInvoicesFollowTheirLinesWhateverTheOrderOfTyping)
{
    struct Caso {
        int cliente;
        const char *desglose;
        double recargo, retencion, total;
    } casos[] = {
        {3, "21/5.2 1.12 0.24 0.06", 0.06, 0, 1.42},
        {2, "21/0 1.12 0.24 0", 0, 0, 1.36},
        {4, "21/0 1.12 0.24 0", 0, 0.17, 1.19},
    };
    const QString descripcion = valor(QStringLiteral("SELECT DESCRIPCIONFACTURATBAI FROM TEMPRESA_EJERCICIO")).toString();
    ASSERT_TRUE(descripcion.contains(u'Í')) << descripcion.toStdString();
    for (const Caso &c : casos)
        for (const bool clientePrimero : {true, false}) {
            SCOPED_TRACE(QStringLiteral("cliente %1, %2").arg(c.cliente).arg(clientePrimero ? "cliente primero" : "líneas primero").toStdString());
            Visto v;
            const int f = tecleaFactura(c.cliente, clientePrimero, {{"CAM001", "0,73"}, {"CAM001", "0,39"}}, &v);
            ASSERT_GT(f, 0) << qPrintable(avisos(v));
            EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
            const Row r = fila(QStringLiteral("SELECT BASEIMPONIBLE, TOTALIVA, TOTALRECARGO, TOTALRETENCION, TOTALFACTURA, XMLTBAI, "
                                              "NUMEROFACTURA, C_CLIENTE FROM TFACTURA WHERE CODIGO = ?"),
                               {f});
            ASSERT_EQ(r.size(), 8);
            EXPECT_EQ(r[7].toInt(), c.cliente);
            EXPECT_GT(r[6].toInt(), 0) << qPrintable(avisos(v));
            EXPECT_EQ(desglose(f), QString::fromLatin1(c.desglose));
            EXPECT_NEAR(r[0].toDouble(), 1.12, 1e-9);
            EXPECT_NEAR(r[1].toDouble(), 0.24, 1e-9);
            EXPECT_NEAR(r[2].toDouble(), c.recargo, 1e-9);
            EXPECT_NEAR(r[3].toDouble(), c.retencion, 1e-9);
            EXPECT_NEAR(r[4].toDouble(), c.total, 1e-9);
            // The signed record: its total is the invoice's (withholding stated apart) and its
            // breakdown adds up to it.
            ASSERT_FALSE(r[5].toByteArray().isEmpty()) << qPrintable(avisos(v));
            // The record reads back as it was signed: the issuer's description keeps its accent.
            EXPECT_FALSE(r[5].toByteArray().contains('\0'));
            EXPECT_TRUE(r[5].toByteArray().contains(descripcion.toUtf8())) << descripcion.toStdString();
            // Read as figures only: the record's text elements are not what this test is about.
            const QString xml = QString::fromLatin1(r[5].toByteArray());
            const auto suma = [&](const char *etiqueta) {
                double t = 0;
                const QRegularExpression e(QStringLiteral("<%1>([-0-9.]+)</%1>").arg(QLatin1String(etiqueta)));
                for (auto i = e.globalMatch(xml); i.hasNext();)
                    t += i.next().captured(1).toDouble();
                return t;
            };
            const double totalRegistro = suma("ImporteTotalFactura"), cuotaIva = suma("CuotaImpuesto");
            const double desgloseRegistro = suma("BaseImponible") + cuotaIva + suma("CuotaRecargoEquivalencia");
            EXPECT_NEAR(totalRegistro, c.total + c.retencion, 0.001);
            EXPECT_NEAR(desgloseRegistro, totalRegistro, 0.001);
            EXPECT_NEAR(cuotaIva, 0.24, 0.001);
        }
}

// An issued invoice prints as issued: the customer renamed (and moved) in its card afterwards, the
// reprint still names the customer, NIF and address the invoice was issued to.
TEST_F(FacturasDemoTest, AReprintShowsTheCustomerAsTheInvoiceWasIssued)
{
    const int n = nota(false, 2, QStringLiteral("A"), {{"CAM001", 1, 1, 11.57, 1}});
    facturarDesdeLista(n);
    const int f = facturaDe(n);
    ASSERT_GT(f, 0);
    QString texto, qr;
    imprime(f, texto, qr);
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA GARCIA LOPEZ"))) << texto.toStdString();

    const Visto v = desdeLista(QStringLiteral("AcClientes"), QStringLiteral("AcModificacion"), QStringLiteral("TFRCDatosClienteAZ"),
                               [&](QDialog &d) {
                                   qvtest::escribe(d, QStringLiteral("DBERazonSocial"), QStringLiteral("MARÍA GARCÍA NÚÑEZ"));
                                   qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                                   return d.result();
                               },
                               QStringLiteral("CODIGO"), 2);
    sql(QStringLiteral("UPDATE TCLIENTE SET NIF = '87654321X', DOMICILIO = 'PLAZA NUEVA 9' WHERE CODIGO = 2"));
    ASSERT_EQ(valor(QStringLiteral("SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = 2")).toString(), QStringLiteral("MARÍA GARCÍA NÚÑEZ"))
        << qPrintable(avisos(v));
    imprime(f, texto, qr);
    for (const QString &t : {QStringLiteral("MARIA GARCIA LOPEZ"), QStringLiteral("12345678Z"), QStringLiteral("CALLE MAYOR 1")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    for (const QString &t : {QStringLiteral("NÚÑEZ"), QStringLiteral("87654321X"), QStringLiteral("PLAZA NUEVA")})
        EXPECT_FALSE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // A new invoice for the renamed customer is issued to its new name.
    const int otra = nota(false, 2, QStringLiteral("A"), {{"CAM001", 1, 1, 11.57, 1}});
    facturarDesdeLista(otra);
    imprime(facturaDe(otra), texto, qr);
    EXPECT_TRUE(texto.contains(QStringLiteral("MARÍA GARCÍA NÚÑEZ"))) << texto.toStdString();
}

// The invoicing runs' summary states the invoices' totals with two decimals: a customer with
// withholding (63,64 of base make 67,45) and a supplier's note (82,50 of base make 99,83).
TEST_F(FacturasDemoTest, TheRunsSummaryStatesTheInvoicesTotals)
{
    const int venta = nota(false, 4, QStringLiteral("A"), {{"CAM001", 1, 3, 11.57, 1}, {"SUD001", 5, 1, 28.93, 1}});
    usuario().alAbrir(QStringLiteral("TFrProcesoFacturacionVenta"), [&](QDialog &d) {
        qvtest::pulsaEn(d, QStringLiteral("RBAlbaran"));
        qvtest::escribe(d, QStringLiteral("EAlbaran"), QString::number(venta));
        usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdNo);
        qvtest::pulsaEn(d, QStringLiteral("AcFacturar"));
        return int(QDialog::Accepted);
    });
    Visto v = pulsa(QStringLiteral("AcFacturacion"));
    usuario().quitar(QStringLiteral("TFrProcesoFacturacionVenta"));
    ASSERT_GT(facturaDe(venta), 0) << qPrintable(avisos(v));
    EXPECT_NEAR(valor(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?"), {facturaDe(venta)}).toDouble(), 67.45, 1e-9);
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("Importe total facturado: 67,45"))) << qPrintable(avisos(v));

    const int compra = nota(true, 1, QStringLiteral("A"), {{"CAM001", 1, 1, 82.5, 1}});
    usuario().alAbrir(QStringLiteral("TFrProcesoFacturacionCompra"), [&](QDialog &d) {
        qvtest::pulsaEn(d, QStringLiteral("RBCliente"));
        qvtest::escribe(d, QStringLiteral("ECliente"), QStringLiteral("1"));
        qvtest::pulsaEn(d, QStringLiteral("AcFacturar"));
        return int(QDialog::Accepted);
    });
    v = pulsa(QStringLiteral("AcFacturacionPago"));
    usuario().quitar(QStringLiteral("TFrProcesoFacturacionCompra"));
    const int fc = facturaDe(compra, true);
    ASSERT_GT(fc, 0) << qPrintable(avisos(v));
    const double total = valor(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURAPAGO WHERE CODIGO = ?"), {fc}).toDouble();
    EXPECT_GT(total, 82.5);
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("Importe total facturado: %1").arg(QLocale(QLocale::Spanish).toString(total, 'f', 2))))
        << qPrintable(avisos(v));
}

// A receipt changed by hand in its window (its IBAN) is not rebuilt silently when its invoice's
// total changes: OK asks, "No" keeps the invoice open with its total and the receipt as they were,
// naming the receipt; "Yes" rebuilds the receipts with the new total.
TEST_F(FacturasDemoTest, HandChangedReceiptsAreRebuiltOnlyWhenTheUserAgrees)
{
    conRecibos();
    serieB();
    const int n = nota(false, 50, QStringLiteral("B"), {{"CAM001", 1, 1, 100, 4}}, 9);
    facturarDesdeLista(n);
    const int f = facturaDe(n);
    ASSERT_GT(f, 0);
    const int recibo = valor(QStringLiteral("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = ?"), {f}).toInt();
    ASSERT_GT(recibo, 0);
    const QString iban = QStringLiteral("ES9121000418450200051332");
    Visto v = desdeLista(QStringLiteral("AcDocumentos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosDocumentoCobro"),
                         [&](QDialog &d) {
                             qvtest::escribe(d, QStringLiteral("DBEIBAN"), iban);
                             qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                             return d.result();
                         },
                         QStringLiteral("CODIGO"), recibo);
    ASSERT_EQ(valor(QStringLiteral("SELECT IBAN FROM TRECIBO WHERE CODIGO = ?"), {recibo}).toString(), iban) << qPrintable(avisos(v));

    bool abierta = false, vencimientos = false;
    v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosFacturaCliente"),
                   [&](QDialog &d) {
                       vencimientos = d.findChild<QAction *>(QStringLiteral("AcVerVencimientos"))->isEnabled();
                       qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("PRECIO"), QStringLiteral("120"));
                       usuario().responde(QStringLiteral("se modificaron a mano"), MsgBox::IdNo);
                       qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                       abierta = d.isVisible();
                       usuario().responde(QStringLiteral("se modificaron a mano"), MsgBox::IdYes);
                       qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                       return d.result();
                   },
                   QStringLiteral("CODIGO"), f);
    EXPECT_TRUE(abierta);
    EXPECT_TRUE(vencimientos) << "a numbered invoice shows its due dates";
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("los documentos de cobro o pago %1 se modificaron a mano").arg(recibo))) << qPrintable(avisos(v));
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    EXPECT_NEAR(valor(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = ?"), {f}).toDouble(), 120, 1e-9);
    const Row r = fila(QStringLiteral("SELECT COUNT(*), SUM(IMPORTE), MAX(IBAN), MAX(EDITADOAMANO) FROM TRECIBO WHERE C_FACTURA = ?"), {f});
    EXPECT_EQ(r.value(0).toInt(), 1);
    EXPECT_NEAR(r.value(1).toDouble(), 120, 1e-9);
    EXPECT_NE(r.value(2).toString(), iban);
    EXPECT_EQ(r.value(3).toInt(), 0);
}

// A new invoice, customer's or supplier's, stores a hidden note of its own at once; the note number
// that note's row took is given back: cancelled or accepted, the next note typed gets the number it
// would have got without the invoice. An accepted direct invoice's lines read "Factura" as their
// note.
TEST_F(FacturasDemoTest, ANewInvoiceLeavesTheNoteNumbersAsTheyWere)
{
    struct Tipo {
        const char *nombre, *menu, *ventana, *generador;
        bool acepta;
    } tipos[] = {
        {"cliente, cancelada", "AcFacturas", "TFRDatosFacturaCliente", "GC_ALBARAN", false},
        {"proveedor, cancelada", "AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "GC_PEDIDO", false},
        {"cliente, aceptada", "AcFacturas", "TFRDatosFacturaCliente", "GC_ALBARAN", true},
    };
    const int primera = valor(QStringLiteral("SELECT GEN_ID(GC_ALBARAN, 0) FROM RDB$DATABASE")).toInt();
    for (const Tipo &t : tipos) {
        SCOPED_TRACE(t.nombre);
        const QString generador = QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QString::fromLatin1(t.generador));
        const int antes = valor(generador).toInt();
        QString albaranDeLinea;
        const Visto v = desdeLista(QString::fromLatin1(t.menu), QStringLiteral("AcAlta"), QString::fromLatin1(t.ventana), [&](QDialog &d) {
            if (!t.acepta) {
                qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
                return d.result();
            }
            auto &f = static_cast<TFRDatosFacturaCliente &>(d);
            qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("3"));
            d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
            for (const auto &[campo, texto] : {std::pair{"C_ARTICULO", "CAM001"}, std::pair{"C_COLOR", "1"}, std::pair{"TA", "1"},
                                               std::pair{"PRECIO", "10"}})
                qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QString::fromLatin1(campo), QString::fromLatin1(texto));
            albaranDeLinea = qvtest::celda(*f.DBGDetalles, QStringLiteral("C_ALBARAN"), 0);
            usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdNo);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_EQ(valor(generador).toInt(), antes) << qPrintable(avisos(v));
        if (t.acepta)
            EXPECT_EQ(albaranDeLinea.toStdString(), "Factura");
    }
    // The next sales note typed takes the number that follows the last one.
    EXPECT_EQ(nota(false, 2, QStringLiteral("A"), {{"CAM001", 1, 1, 10, 1}}), primera + 1);
}

// The customer-invoice window from the invoices list: no unlabelled code box; Ctrl+Enter in the
// customer's code opens the customer search ("..."); a scanned bar code in a line fills its size
// with one unit and the grid goes to that size.
TEST_F(FacturasDemoTest, CtrlEnterSearchesThePartyAndAScannedSizeIsTheCurrentCell)
{
    // The shop's own bar code of CAM001 in size B, colour 1: internal code, "X", size letter, colour.
    sql(QStringLiteral("UPDATE TARTICULO SET CODIGOINTERNO = 7701 WHERE CODIGO = 'CAM001'"));
    dm().TArticulo.refresh();
    bool busqueda = false, cajaCodigo = true;
    QString columna, unidades;
    const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosFacturaCliente &>(d);
        d.show();
        QApplication::processEvents();
        cajaCodigo = d.findChild<QWidget *>(QStringLiteral("DBECodigo"))->isVisible();
        QWidget *parte = d.findChild<QWidget *>(QStringLiteral("DBEParte"));
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        parte->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), parte);
        for (const char *n : {"TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().alAbrir(QString::fromLatin1(n), [&](QDialog &) {
                busqueda = true;
                return int(QDialog::Rejected);
            });
        qvtest::tecla(Qt::Key_Return, Qt::ControlModifier);
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
        usuario().quitar(QStringLiteral("TTFRBrowseTable"));
        qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("3"));
        d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("7701XB1"));
        QApplication::processEvents();
        columna = qvtest::columnaActual(*f.DBGDetalles);
        unidades = qvtest::celda(*f.DBGDetalles, QStringLiteral("TB"), 0);
        // Cancel with the line typed asks; the user agrees.
        usuario().consiente(true);
        qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
        usuario().consiente(false);
        return d.result();
    });
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    EXPECT_FALSE(cajaCodigo);
    EXPECT_TRUE(busqueda) << "Ctrl+Enter opened no search: " << qPrintable(v.ventanas.join(u' '));
    EXPECT_EQ(columna.toStdString(), "TB");
    EXPECT_TRUE(unidades.startsWith(u'1')) << unidades.toStdString();
}

// "Ver Vencimientos" shows the receipts as a person reads them: the Part's columns in order, the
// remittance "Sin Cobro" while in none, paid and returned as "Sí"/"No", no internal column.
TEST_F(FacturasDemoTest, DueDatesShowTheirColumnsAndTexts)
{
    conRecibos();
    const int n = nota(false, 50, QStringLiteral("A"), {{"CAM001", 1, 1, 100, 4}}, 9);
    sql(QStringLiteral("UPDATE TALBARAN SET C_AGENTE = 1 WHERE CODIGO = ?"), {n});
    facturarDesdeLista(n);
    const int f = facturaDe(n);
    ASSERT_GT(f, 0);
    QStringList titulos, textos;
    QString agente, tituloAgente;
    QString importe;
    usuario().alAbrir(QStringLiteral("TFRConsulta"), [&](QDialog &c) {
        c.show();
        QApplication::processEvents();
        auto &g = *c.findChild<DBGrid *>(QStringLiteral("RxDBGConsulta"));
        for (int i = 0; i < g.dataModel()->columnCount(); ++i)
            if (!g.isColumnHidden(i))
                titulos << g.dataModel()->headerData(i, Qt::Horizontal).toString();
        for (const char *campo : {"C_COBRO", "PAGADO", "DEVUELTO"})
            textos << qvtest::celda(g, QString::fromLatin1(campo), 0);
        importe = qvtest::celda(g, QStringLiteral("IMPORTE"), 0);
        return int(QDialog::Rejected);
    });
    const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosFacturaCliente"),
                               [&](QDialog &d) {
                                   // The notes grid names each note's agent beside its code.
                                   auto &notas = *d.findChild<DBGrid *>(QStringLiteral("DBGDetail"));
                                   const int c = notas.dataModel()->columnOf(QStringLiteral("AGENTE"));
                                   tituloAgente = c < 0 ? QString() : notas.dataModel()->headerData(c, Qt::Horizontal).toString();
                                   agente = qvtest::celda(notas, QStringLiteral("AGENTE"), 0);
                                   qvtest::pulsaEn(d, QStringLiteral("BTVerVencimientos"));
                                   qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
                                   return d.result();
                               },
                               QStringLiteral("CODIGO"), f);
    usuario().quitar(QStringLiteral("TFRConsulta"));
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    EXPECT_EQ(titulos.join(u'|').toStdString(), "Código|F.Expedición|F. vencimiento|Importe|Divisa|Nº Cobro|Devuelto|Pagado|Banco|"
                                                 "Banco Negociador|Banco Cliente|Concepto");
    EXPECT_EQ(textos.join(u'|').toStdString(), "Sin Cobro|No|No");
    EXPECT_EQ(tituloAgente.toStdString(), "Agente");
    EXPECT_EQ(agente, valor(QStringLiteral("SELECT NOMBRE FROM TAGENTE WHERE CODIGO = 1")).toString().trimmed());
    EXPECT_FALSE(agente.isEmpty());

    // The receipt's own code under its caption in the receipt's window.
    const int recibo = valor(QStringLiteral("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = ?"), {f}).toInt();
    QString rotulo, codigo;
    desdeLista(QStringLiteral("AcDocumentos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosDocumentoCobro"),
               [&](QDialog &d) {
                   d.show();
                   QApplication::processEvents();
                   if (auto *l = d.findChild<QLabel *>(QStringLiteral("LDBECodigo")))
                       rotulo = l->text();
                   codigo = d.findChild<QLineEdit *>(QStringLiteral("DBECodigo"))->text();
                   qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
                   return d.result();
               },
               QStringLiteral("CODIGO"), recibo);
    EXPECT_EQ(rotulo.remove(u'&').toStdString(), "Doc. Cobro");
    EXPECT_EQ(codigo, QString::number(recibo));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.]+,[0-9]{2}$")).match(importe).hasMatch()) << importe.toStdString();
}

// The invoice lines as their Parts give them: the customer's with a boxes column whose boxes fill
// the quantity from the article's units per box, and a "..." that opens the size-by-colour grid of
// a searched article; the supplier's with its VAT column.
TEST_F(FacturasDemoTest, InvoiceLineGridsHaveBoxesVatAndTheSizeByColourButton)
{
    sql(QStringLiteral("UPDATE TARTICULO SET UNIDADESPORCAJA = 6 WHERE CODIGO = 'CAM001'"));
    dm().TArticulo.refresh();
    QStringList columnas, columnasCompra;
    bool porColores = false;
    int codigo = 0;
    const Visto v = desdeLista(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosFacturaCliente &>(d);
        columnas = f.DBGDetalles->dataModel()->columns();
        qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("3"));
        d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("C_COLOR"), QStringLiteral("1"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QStringLiteral("CAJAS"), QStringLiteral("2"));
        // "..." in the description's cell: the article searched, then its sizes by colour.
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [&](QDialog &b) {
            b.show();
            auto &lista = static_cast<TTFRBrowse &>(b);
            EXPECT_TRUE(lista.DatasetDatos()->locate(QStringLiteral("CODIGO"), QStringLiteral("SUD001")));
            lista.BBTOk->click();
            return b.result();
        });
        usuario().alAbrir(QStringLiteral("FrArticuloColor"), [&](QDialog &a) {
            porColores = true;
            return int(QDialog::Rejected);
        });
        DBGrid &g = *f.DBGDetalles;
        g.setCurrentIndex(g.model()->index(0, g.dataModel()->columnOf(QStringLiteral("DESCRIPCION"))));
        QApplication::processEvents();
        EXPECT_TRUE(g.editButton()->isVisible());
        g.editButton()->click();
        QApplication::processEvents();
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
        usuario().quitar(QStringLiteral("FrArticuloColor"));
        codigo = f.CodigoFactura();
        usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdNo);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        return d.result();
    });
    EXPECT_TRUE(porColores) << qPrintable(avisos(v));
    for (const char *c : {"CAJAS", "CANTIDAD", "IVA", "PRECIO"})
        EXPECT_TRUE(columnas.contains(QString::fromLatin1(c))) << c << " " << qPrintable(columnas.join(u' '));
    EXPECT_EQ(valor(QStringLiteral("SELECT CANTIDAD FROM TDETALLEALBARAN L JOIN TALBARAN A ON A.CODIGO = L.C_ALBARAN "
                                   "WHERE A.C_FACTURA = ? AND L.C_ARTICULO = 'CAM001'"),
                    {codigo})
                  .toDouble(),
              12.0)
        << qPrintable(avisos(v));

    desdeLista(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaAgricultores"),
               [&](QDialog &d) {
                   columnasCompra = static_cast<TFRDatosFacturaAgricultores &>(d).DBGDetalles->dataModel()->columns();
                   return int(QDialog::Rejected);
               });
    for (const char *c : {"C_PEDIDO", "C_ARTICULO", "PRECIO", "IVA", "DESCUENTO", "SUBTOTAL"})
        EXPECT_TRUE(columnasCompra.contains(QString::fromLatin1(c))) << c << " " << qPrintable(columnasCompra.join(u' '));
}

// The supplier's whole invoice number typed in the supplier-invoice window is kept, and the
// purchase journals name the invoice by it ("S/FRA." is the supplier's invoice).
TEST_F(FacturasDemoTest, TheSuppliersWholeNumberIsKeptAndNamesItInTheJournals)
{
    const QString numero = QStringLiteral("FTN-2026/0456");
    Visto v = desdeLista(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaAgricultores"),
                         [&](QDialog &d) {
                             qvtest::escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
                             qvtest::escribe(d, QStringLiteral("DBEFacturaProveedor"), numero);
                             d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
                             for (const auto &[campo, texto] : {std::pair{"C_ARTICULO", "CAM001"}, std::pair{"C_COLOR", "1"},
                                                                std::pair{"TA", "1"}, std::pair{"PRECIO", "82,5"}})
                                 qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetalles"), 0, QString::fromLatin1(campo),
                                                          QString::fromLatin1(texto));
                             qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                             return d.result();
                         });
    EXPECT_EQ(valor(QStringLiteral("SELECT FACTURAPROVEEDOR FROM TFACTURAPAGO WHERE C_PROVEEDOR = 1")).toString(), numero) << qPrintable(avisos(v));
    exporta("AcExportarContaplus", {"CBCompras"});
    const QStringList diario = lineasCp1252(fichero("XDiario.txt"));
    bool nombrada = false;
    for (const QString &l : diario)
        nombrada = nombrada || l.mid(54, 25).contains(QStringLiteral("S/FRA. ") + numero);
    EXPECT_TRUE(nombrada) << qPrintable(diario.join(u'\n'));
    exporta("AcExportarScPlus", {"CBCompras"});
    EXPECT_TRUE(QString::fromLatin1(fichero("Conexion.txt")).contains(QStringLiteral("S/FRA. ") + numero));
}

} // namespace
