// The back office's whole first week on one demo database, in the order a shop lives it, through
// the windows only: buying (order by sizes and colours, confirmation, receipt, the supplier's
// invoice with its own number), selling (order delivered, notes typed, a quote turned into a note,
// one note invoiced alone and the rest by the invoicing run), the invoice printed, the receipts
// collected by a SEPA remittance and the supplier paid by a payment remittance, and the month handed
// to the three accounting programs. Every stage checks stock, the totals with VAT, surcharge and
// withholding, and that no box showed engine or English text; each later stage works on what the
// earlier ones left.
#include "ExportacionDemo.h"
#include "ImpresionDemo.h"
#include "NuevaRemesaDemo.h"
#include "SemanaDemo.h"
#include "treasury/sepa_pruebas.h"

#include "documents/treasury/TFRDatosCobro.h"
#include "documents/treasury/TFrSepa19.h"
#include "platform/db/Query.h"
#include "platform/report/ReportPreview.h"
#include "pos/TSincronizaTBAI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace qvtest;

class SemanaCompleta : public ExportacionDemo<SemanaDemo>
{
protected:
    // A negative figure is not checked: an invoice exempt of surcharge keeps the surcharge of its
    // lines' rates apart and leaves it out of its total.
    struct Totales {
        double base, iva, recargo, retencion, total;
    };
    // The stored totals of an invoice (customer's or supplier's).
    void compruebaTotales(const char *tabla, int factura, const Totales &t)
    {
        SCOPED_TRACE(std::string(tabla) + " " + std::to_string(factura));
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(QStringLiteral("%1"), QLatin1String(tabla));
        const std::pair<const char *, double> campos[] = {
            {"BASEIMPONIBLE", t.base}, {"TOTALIVA", t.iva}, {"TOTALRECARGO", t.recargo}, {"TOTALRETENCION", t.retencion}, {"TOTALFACTURA", t.total}};
        for (const auto &[campo, esperado] : campos)
            if (esperado >= 0)
                EXPECT_DOUBLE_EQ(valor(sql.arg(QLatin1String(campo)), {factura}).toDouble(), esperado) << campo;
    }

    int facturaDeNota(int nota) { return valor(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = ?"), {nota}).toInt(); }

    // Tuesday: the received note invoiced by the purchase run ("Facturar un Proveedor", its supplier
    // and series), then the
    // invoice opened from its list to type the supplier's own number and the payment method by
    // which the supplier debits the shop. Returns the invoice's code.
    int facturaProveedor(int albaran, const QString &suNumero, int formaPago)
    {
        const QString proveedor = valor(QStringLiteral("SELECT C_PROVEEDOR FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toString();
        const QString serie = valor(QStringLiteral("SELECT C_SERIE FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toString();
        usuario().alAbrir(QStringLiteral("TFrProcesoFacturacionCompra"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            pulsaEn(d, QStringLiteral("RBCliente"));
            escribe(d, QStringLiteral("DBLCBSerie2"), serie);
            escribe(d, QStringLiteral("ECliente"), proveedor);
            pulsaEn(d, QStringLiteral("AcFacturar"));
            return int(QDialog::Accepted);
        });
        Visto v = pulsa(QStringLiteral("AcFacturacionPago"));
        usuario().quitar(QStringLiteral("TFrProcesoFacturacionCompra"));
        sinTextosAjenos(v, "facturación de compra");
        const int factura = valor(QStringLiteral("SELECT C_FACTURAPAGO FROM TPEDIDO WHERE CODIGO = ?"), {albaran}).toInt();
        EXPECT_GT(factura, 0) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_TRUE(v.avisos.join(u'\n').contains(QStringLiteral("Proveedores facturados: 1"))) << qPrintable(v.avisos.join(u'\n'));
        v = unDocumento(
            QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosFacturaAgricultores"),
            [&](QDialog &d) {
                escribe(d, QStringLiteral("DBEFacturaProveedor"), suNumero);
                escribe(d, QStringLiteral("DBEFormaPago"), QString::number(formaPago));
                pulsaEn(d, QStringLiteral("BBTOk"));
            },
            QStringLiteral("CODIGO"), factura);
        sinTextosAjenos(v, "factura de proveedor");
        EXPECT_EQ(valor(QStringLiteral("SELECT FACTURAPROVEEDOR FROM TFACTURAPAGO WHERE CODIGO = ?"), {factura}).toString(), suNumero)
            << qPrintable(v.avisos.join(u'\n'));
        return factura;
    }

    // "Facturar" on one note of the notes list, the question answered, the invoice form accepted
    // and its record signed.
    int facturaUnaNota(int nota)
    {
        usuario().responde(QStringLiteral("¿Desea continuar?"), MsgBox::IdYes);
        usuario().alAbrir(QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
            usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
        const Visto v = accionDeLista(QStringLiteral("AcAlbaranes"), nota, QStringLiteral("Facturar"));
        usuario().quitar(QStringLiteral("TFRDatosFacturaCliente"));
        sinTextosAjenos(v, "facturar un albarán");
        const int f = facturaDeNota(nota);
        EXPECT_GT(f, 0) << qPrintable(v.avisos.join(u'\n'));
        return f;
    }

    // The invoicing run, "Facturarlo todo", its records signed from the synchronisation window.
    void facturacionCompleta(int clientes)
    {
        usuario().alAbrir(QStringLiteral("TFrSincronizaTBAI"), [&](QDialog &d) {
            usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("BGenerarTBAI"));
            return int(QDialog::Rejected);
        });
        usuario().alAbrir(QStringLiteral("TFrProcesoFacturacionVenta"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            pulsaEn(d, QStringLiteral("RBTodo"));
            usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("AcFacturar"));
            return int(QDialog::Accepted);
        });
        const Visto v = pulsa(QStringLiteral("AcFacturacion"));
        usuario().quitar(QStringLiteral("TFrProcesoFacturacionVenta"));
        usuario().quitar(QStringLiteral("TFrSincronizaTBAI"));
        sinTextosAjenos(v, "facturación");
        EXPECT_TRUE(v.avisos.join(u'\n').contains(QStringLiteral("Clientes facturados: %1").arg(clientes))) << qPrintable(v.avisos.join(u'\n'));
    }

    int reciboDe(int factura)
    {
        return valor(QStringLiteral("SELECT MIN(CODIGO) FROM TRECIBO WHERE C_FACTURA = ?"), {factura}).toInt();
    }

    // The invoice's card printed from the invoices list as a user does: "Imprimir" on its row, the
    // list's layout previewed and "PDF" pressed; the file the program says it saved, read back. The
    // user's documents folder is the test's own.
    Impreso pdfDesdeLista(int factura)
    {
        const QByteArray casa = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        const QString aqui = tmp.filePath(QStringLiteral("casa"));
        QDir().mkpath(aqui);
        qputenv("HOME", QFile::encodeName(aqui));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(aqui + QStringLiteral("/.config")));
        usuario().alAbrir(QStringLiteral("FRImpresosDeForm"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            pulsaEn(d, QStringLiteral("AcPrevisualizar"));
            return int(QDialog::Rejected);
        });
        usuario().alAbrir(QStringLiteral("ReportPreview"), [](QDialog &d) {
            auto &p = static_cast<report::ReportPreview &>(d);
            EXPECT_TRUE(p.document() && p.document()->complete);
            pulsaEn(d, QStringLiteral("AcPDF"));
            return int(QDialog::Rejected);
        });
        const Visto v = enLista(QStringLiteral("AcFacturas"), [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), factura));
            pulsaEn(b, QStringLiteral("AcImprimir"));
        });
        usuario().quitar(QStringLiteral("FRImpresosDeForm"));
        usuario().quitar(QStringLiteral("ReportPreview"));
        qputenv("HOME", casa);
        config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
        sinTextosAjenos(v, "PDF de la factura");
        static const QRegularExpression guardado(QStringLiteral("PDF guardado en (.+)$"));
        const QRegularExpressionMatch m = guardado.match(v.avisos.join(u'\n'));
        EXPECT_TRUE(m.hasMatch()) << qPrintable(v.avisos.join(u'\n'));
        if (!m.hasMatch())
            return {};
        const QString pdf = m.captured(1).trimmed();
        EXPECT_TRUE(pdf.startsWith(aqui)) << pdf.toStdString();
        return leePdf(pdf);
    }

    // The SEPA files of the demo bank's folder.
    QStringList ficherosSepa() const
    {
        const QString carpeta = QDir(carpetaDemo()).filePath(QStringLiteral("sepa"));
        QStringList r;
        for (const QString &n : QDir(carpeta).entryList({QStringLiteral("*.xml")}, QDir::Files))
            r << QDir(carpeta).filePath(n);
        return r;
    }
};

TEST_F(SemanaCompleta, TheWholeWeekThroughTheWindows)
{
    const auto tallas = [](std::initializer_list<std::pair<const char *, const char *>> l) {
        QMap<QString, QString> r;
        for (const auto &[t, c] : l)
            r.insert(QString::fromLatin1(t), QString::fromLatin1(c));
        return r;
    };

    // ---- Monday: buying ----
    const Stock sudadera = stock(QStringLiteral("SUD001"), 5);
    const int pedido = pedidoCompra();
    const int confirmado = confirmacion(pedido);
    ASSERT_GT(confirmado, 0);
    const int albaranCompra = recepcion(confirmado, QStringLiteral("TN-0451"));
    Stock esperado = sudadera;
    esperado.b += 2;
    esperado.c += 1;
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), esperado);

    // ---- Tuesday: the supplier's invoice, 42,00 at 21 % (no surcharge), paid by the supplier's debit ----
    const int facturaCompra = facturaProveedor(albaranCompra, QStringLiteral("TN-F-0451"), 5);
    ASSERT_GT(facturaCompra, 0);
    compruebaTotales("TFACTURAPAGO", facturaCompra, {42.00, 8.82, -1, 0, 50.82});
    EXPECT_EQ(stock(QStringLiteral("SUD001"), 5), esperado) << "invoicing a received note moves no stock";

    // ---- Wednesday: selling ----
    const Stock camiseta = stock(QStringLiteral("CAM001"), 1), camisetaBlanca = stock(QStringLiteral("CAM001"), 2),
                pantalon = stock(QStringLiteral("PAN001"), 3);
    // The retailer under surcharge: his order delivered whole.
    const int pedidoVentas = pedidoVenta(3, QStringLiteral("CAM001"), 1, tallas({{"TB", "1"}, {"TC", "2"}}));
    const int entregado = entrega(pedidoVentas);
    // Notes typed for the customer with a mandate and for the company with withholding.
    const int tecleado = albaranTecleado(2, QStringLiteral("PAN001"), 3, tallas({{"TB", "1"}}));
    const int retenido = albaranTecleado(4, QStringLiteral("CAM001"), 2, tallas({{"TA", "2"}}));
    // A quote accepted by the customer with a mandate becomes a note.
    const int presu = presupuesto(2, QStringLiteral("SUD001"), 5, tallas({{"TB", "2"}, {"TC", "1"}}));
    const int deQuote = presupuestoAAlbaran(presu);
    const struct {
        const char *articulo;
        int color;
        Stock antes;
        double a, b, c;
    } salidas[] = {{"CAM001", 1, camiseta, 0, 1, 2}, {"CAM001", 2, camisetaBlanca, 2, 0, 0}, {"PAN001", 3, pantalon, 0, 1, 0},
                   {"SUD001", 5, esperado, 0, 2, 1}};
    for (const auto &s : salidas) {
        Stock e = s.antes;
        e.a -= s.a;
        e.b -= s.b;
        e.c -= s.c;
        EXPECT_EQ(stock(QString::fromLatin1(s.articulo), s.color), e) << s.articulo << " " << s.color;
    }

    // ---- Thursday: invoicing ----
    const int pendientes = TSincronizaTBAI::LeerEstadoEnvios(db()).pendientes;
    const auto registros = [this] {
        return QDir(QDir(carpetaDemo()).filePath(QStringLiteral("tbai"))).entryList({QStringLiteral("FR_*.xml")}, QDir::Files).size();
    };
    const qsizetype ficherosTBAI = registros();
    // The retailer's note alone: 34,71 at 21 % and 5,2 %.
    const int facturaSola = facturaUnaNota(entregado);
    compruebaTotales("TFACTURA", facturaSola, {34.71, 7.29, 1.80, 0, 43.80});
    // The run invoices the rest: the customer's two notes on one invoice (33,06 + 86,79), the
    // company's note with its 15 % withholding (23,14 - 3,47).
    facturacionCompleta(2);
    const int facturaCliente = facturaDeNota(tecleado), facturaRetenida = facturaDeNota(retenido);
    ASSERT_GT(facturaCliente, 0);
    ASSERT_GT(facturaRetenida, 0);
    EXPECT_EQ(facturaDeNota(deQuote), facturaCliente);
    compruebaTotales("TFACTURA", facturaCliente, {119.85, 25.17, 0, 0, 145.02});
    compruebaTotales("TFACTURA", facturaRetenida, {23.14, 4.86, 0, 3.47, 24.53});
    // Each invoice signed, its record's file written and waiting to be sent.
    for (int f : {facturaSola, facturaCliente, facturaRetenida})
        EXPECT_FALSE(valor(QStringLiteral("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?"), {f}).toString().isEmpty()) << f;
    EXPECT_EQ(registros(), ficherosTBAI + 3);
    EXPECT_EQ(TSincronizaTBAI::LeerEstadoEnvios(db()).pendientes, pendientes + 3);

    // The retailer's invoice printed to PDF: the record's series and number, its identifier and QR, the
    // issuer's address and the figures.
    {
        const QVariantList r{valor(QStringLiteral("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?"), {facturaSola}),
                          valor(QStringLiteral("SELECT QRTBAI FROM TFACTURA WHERE CODIGO = ?"), {facturaSola}),
                          valor(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {facturaSola})};
        const Impreso p = pdfDesdeLista(facturaSola);
        const QString serie = QStringLiteral("FR-%1-A").arg(QDate::currentDate().year());
        for (const QString &t : {QStringLiteral("KALE NAGUSIA 10"), QStringLiteral("20003 DONOSTIA"), QStringLiteral("TicketBAI"),
                                 QStringLiteral("Nº %1/%2").arg(serie, r[2].toString()), r[0].toString(), QStringLiteral("43,80")})
            EXPECT_TRUE(p.texto.contains(t)) << t.toStdString() << "\n" << p.texto.toStdString();
        EXPECT_EQ(p.qr, r[1].toString());
    }

    // ---- Friday: collecting and paying ----
    const int r1 = reciboDe(facturaSola), r2 = reciboDe(facturaCliente);
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(IMPORTE) FROM TRECIBO WHERE C_FACTURA = ?"), {facturaSola}).toDouble(), 43.80);
    const QStringList sepaAntes = ficherosSepa();
    int remesa = 0;
    QString gse;
    usuario().alAbrir(QStringLiteral("TFRDatosCobro"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosCobro &>(d);
        d.show();
        QApplication::processEvents();
        remesa = f.Codigo();
        eligeEnBusqueda(QStringLiteral("CODIGO"), r2);
        pulsaEn(f, QStringLiteral("AcAniadir"));
        EXPECT_EQ(f.QDocumentos->rowCount(), 2);
        // "Conceptos" left empty: each receipt's concept names its own invoice.
        usuario().respondeEntrada(QStringLiteral("Concepto:"), QString());
        pulsaEn(f, QStringLiteral("AcCambiarConceptos"));
        // "Ver. SEPA": both receipts have their mandate and IBAN and fall due in a month.
        usuario().visto = {};
        pulsaEn(f, QStringLiteral("AcVerificaSEPA"));
        EXPECT_FALSE(usuario().visto.ventanas.contains(QStringLiteral("TFRErroresRecibos"))) << qPrintable(usuario().visto.avisos.join(u'\n'));
        // "SEPA XML" into the bank's folder.
        usuario().alAbrir(QStringLiteral("TFrSepa19"), [](QDialog &s) {
            auto &w = static_cast<TFrSepa19 &>(s);
            s.show();
            QApplication::processEvents();
            EXPECT_EQ(w.EIBAN->text(), QStringLiteral("ES7320950024103102575766"));
            pulsaEn(w, QStringLiteral("BAceptar"));
            return s.result();
        });
        pulsaEn(f, QStringLiteral("Ac19Sepa"));
        usuario().quitar(QStringLiteral("TFrSepa19"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("EMITIDO")).toInt(), 1);
        // "GSE": the remittance's accounting file.
        gse = QDir(f.CarpetaContabilidad()).filePath(QStringLiteral("remesa.txt"));
        pulsaEn(f, QStringLiteral("AcContabilizarGSE"));
        // "Igualar Fechas": the receipts fall due on the remittance's date, today; "Ver. SEPA" now
        // finds them too close to the issue for a direct debit, and the user goes on.
        pulsaEn(f, QStringLiteral("AcIgualarFechasVto"));
        bool hallazgos = false;
        usuario().alAbrir(QStringLiteral("TFRErroresRecibos"), [&](QDialog &e) {
            hallazgos = true;
            pulsaEn(e, QStringLiteral("BContinuar"));
            return e.result();
        });
        pulsaEn(f, QStringLiteral("AcVerificaSEPA"));
        usuario().quitar(QStringLiteral("TFRErroresRecibos"));
        EXPECT_TRUE(hallazgos);
        usuario().responde(QStringLiteral("todos los documentos de este cobro como pagados"), MsgBox::IdYes);
        pulsaEn(f, QStringLiteral("AcTodosPagados"));
        pulsaEn(f, QStringLiteral("BBTOk"));
        return d.result();
    });
    Visto v = enLista(QStringLiteral("AcDocumentos"), [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), r1));
        QAction *nuevo = nullptr;
        for (QAction *a : b.findChildren<QAction *>())
            if (a->text() == QStringLiteral("Nuevo Cobro"))
                nuevo = a;
        ASSERT_NE(nuevo, nullptr);
        nuevo->trigger();
        QApplication::processEvents();
    });
    usuario().quitar(QStringLiteral("TFRDatosCobro"));
    sinTextosAjenos(v, "remesa de cobro");
    ASSERT_GT(remesa, 0) << qPrintable(v.avisos.join(u'\n'));
    EXPECT_TRUE(v.avisos.join(u'\n').contains(QStringLiteral("Se ha contabilizado la Remesa: %1").arg(remesa))) << qPrintable(v.avisos.join(u'\n'));
    const QString numeroSola = valor(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {facturaSola}).toString();
    const QString numeroCliente = valor(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {facturaCliente}).toString();
    const struct {
        int recibo;
        QString concepto;
    } recibos[] = {{r1, QStringLiteral("Cobro Nº Factura: A/") + numeroSola}, {r2, QStringLiteral("Cobro Nº Factura: A/") + numeroCliente}};
    for (const auto &r : recibos) {
        EXPECT_EQ(valor(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = ?"), {r.recibo}).toInt(), remesa);
        EXPECT_EQ(valor(QStringLiteral("SELECT PAGADO FROM TRECIBO WHERE CODIGO = ?"), {r.recibo}).toInt(), 1);
        EXPECT_EQ(valor(QStringLiteral("SELECT CONCEPTO FROM TRECIBO WHERE CODIGO = ?"), {r.recibo}).toString(), r.concepto);
        EXPECT_EQ(valor(QStringLiteral("SELECT CAST(FECHAVENCIMIENTO AS DATE) FROM TRECIBO WHERE CODIGO = ?"), {r.recibo}).toDate(),
                  QDate::currentDate());
    }
    // The SEPA file: one more in the bank's folder, valid against the published schema, in the
    // EPC character set, for the two receipts' sum.
    QStringList sepa = ficherosSepa();
    for (const QString &s : sepaAntes)
        sepa.removeAll(s);
    ASSERT_EQ(sepa.size(), 1) << qPrintable(ficherosSepa().join(u' '));
    {
        QFile x(sepa[0]);
        ASSERT_TRUE(x.open(QIODevice::ReadOnly));
        const QByteArray xml = x.readAll();
        const sepa::Salida s = sepa::validarEsquema(sepa[0]);
        EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
        EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
        EXPECT_TRUE(xml.contains("<NbOfTxs>2</NbOfTxs>")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("<CtrlSum>188.82</CtrlSum>")) << xml.toStdString();
    }
    // The accounting file: header, one line per receipt (customer + 4300000, cents), trailer.
    {
        QFile g(gse);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << gse.toStdString();
        const QStringList l = QString::fromLatin1(g.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(l, (QStringList{QStringLiteral("01") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("57200001"),
                                  QStringLiteral("024300003 0000004380"), QStringLiteral("024300002 0000014502"),
                                  QStringLiteral("0300020000018882")}));
    }

    // The supplier's debit: a payment remittance made from its selection window.
    const QVariant docPago = valor(QStringLiteral("SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = ?"), {facturaCompra});
    ASSERT_FALSE(docPago.isNull());
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT IMPORTE FROM TDOCPAGO WHERE CODIGO = ?"), {docPago}).toDouble(), 50.82);
    nuevaRemesaAlAbrir(usuario(), QStringLiteral("TFrNuevoPago"), 1);
    v = enLista(QStringLiteral("AcPagos"), [&](TTFRBrowse &b) { pulsaEn(b, QStringLiteral("AcAlta")); });
    usuario().quitar(QStringLiteral("TFrNuevoPago"));
    sinTextosAjenos(v, "remesa de pago");
    EXPECT_GT(valor(QStringLiteral("SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = ?"), {docPago}).toInt(), 0) << qPrintable(v.avisos.join(u'\n'));

    // ---- Saturday: the month to the accounting programs ----
    exporta("AcExportarContaplus", {"CBVentas", "CBCompras", "CBBancos", "CBPagos"});
    const QSet<QString> cuentas = diarioContaplus();
    for (const char *c : {"43000002", "43000003", "43000004", "40000001", "70000000", "60000000", "57200001"})
        EXPECT_TRUE(cuentas.contains(QString::fromLatin1(c))) << c;
    EXPECT_EQ(subcuentasContaplus(), cuentas);
    exporta("AcExportarContapro", {"CBVentas", "CBCompras", "CBBancos"});
    const QSet<QString> apuntes = apuntesContapro();
    EXPECT_EQ(cuentasContapro("plan.txt"), apuntes);
    exporta("AcExportarScPlus", {"CBVentas", "CBCompras"});
    EXPECT_EQ(conexionScPlus(), 3 + 1);   // the three sales invoices and the supplier's
}

} // namespace
