// Customer invoices on the demo as the back office makes them: "Facturar" on one note of the notes
// list makes the invoice the invoicing run makes, once; the VAT and surcharge of an invoice are
// rounded once per rate, and its stored row, its printed copy (with the issuer's address, the
// series of its TicketBAI record, the identifier and a QR that reads back) and its signed record state the same figures;
// every signed invoice has its record's file and waits as pending until it is sent.
#include "FacturasDemo.h"
#include "ImpresionDemo.h"
#include "ExportacionDemo.h"

#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/Query.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/DialogService.h"
#include "pos/TSincronizaTBAI.h"

#include <QDate>
#include <QDir>
#include <QDomDocument>
#include <QProcess>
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
    EXPECT_TRUE(avisos(v).contains(QStringLiteral("Clientes facturados 1"))) << qPrintable(avisos(v));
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

} // namespace
