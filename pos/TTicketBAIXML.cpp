// The pure half of TTicketBAI: the document, amounts, identifier, QR text and their checks.
#include "pos/TTicketBAI.h"

#include "core/TUtilXML.h"
#include "core/UtilRedondeo.h"
#include "pos/TTicketBAIConstantes.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <limits>

namespace {

// The record's document element with its namespaces and schema.
constexpr const char kRaiz[] = "<T:TicketBai xmlns:T=\"urn:ticketbai:emision\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:schemaLocation=\"urn:ticketbai:emision ticketBaiV12.xsd\">";

QString fecha(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

QDomElement hijoTicketBAIXML(QDomDocument &doc, QDomNode padre, const QString &nombre)
{
    QDomElement e = doc.createElement(nombre);
    padre.appendChild(e);
    return e;
}

void hoja(QDomNode padre, const QString &nombre, const QString &texto)
{
    TUtilXML::AnadeNodo(padre, nombre, texto);
}

} // namespace

QString TTicketBAI::FormatoImporte(double importe)
{
    const double centimos = UtilRedondeo::escaladoRedondeado(importe, 2);
    if (centimos == 0)
        return QStringLiteral("0.00");
    const qint64 c = qint64(centimos);
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

quint8 TTicketBAI::CalcularCRC8(const QString &texto, quint8 polinomio, quint8 inicial)
{
    quint8 crc = inicial;
    for (const QChar ch : texto) {
        crc ^= quint8(ch.unicode() & 0xFF);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ polinomio) : quint8(crc << 1);
    }
    return crc;
}

QDateTime TTicketBAI::HoraLocal(const QDateTime &fechaHora)
{
    if (!fechaHora.isValid())
        return fechaHora;
    QDateTime utc(fechaHora.date(), fechaHora.time(), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    return local.isValid() ? local : fechaHora;
}

QString TTicketBAI::Identificador(const QString &nif, const QDate &fecha, const QString &firma)
{
    const QString texto = QStringLiteral("TBAI-") + nif + QLatin1Char('-') + fecha.toString(QStringLiteral("ddMMyy"))
                          + QLatin1Char('-') + firma.left(13) + QLatin1Char('-');
    return texto + QStringLiteral("%1").arg(CalcularCRC8(texto), 3, 10, QLatin1Char('0'));
}

QString TTicketBAI::TextoQR(int hacienda, const QString &identificador, const QString &serie, int numero, double importe,
                            bool entornoPruebas)
{
    // The values are URL-encoded: the identifier carries Base64 characters ("+", "/") that a
    // reader of the address would otherwise take for a blank or a path. The check digits are those
    // of the text as printed.
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    const QString texto = TTicketBAIConstantes::BaseQR(hacienda, entornoPruebas) + QStringLiteral("?id=") + enc(identificador)
                          + QStringLiteral("&s=") + enc(serie) + QStringLiteral("&nf=") + QString::number(numero)
                          + QStringLiteral("&i=") + FormatoImporte(importe);
    return texto + QStringLiteral("&cr=") + QStringLiteral("%1").arg(CalcularCRC8(texto), 3, 10, QLatin1Char('0'));
}

QString TTicketBAI::GenerarQR() const
{
    const TTipoFactura &f = facturaActual;
    return TextoQR(HaciendaTBAI, f.PrintFacturaTBAI, f.serie, f.numerofactura, f.ImporteTotal, EntornoPruebasTBAI);
}

void TTicketBAI::StorePLPH(const QString &qr, int &pl, int &ph)
{
    const int n = int(qr.size()) + 3;
    pl = n % 256;
    ph = n / 256;
}

QByteArray TTicketBAI::GenerarXML() const
{
    const TTipoFactura &f = facturaActual;
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // The root's attributes are written into the text below: the document model keeps attributes in
    // a hash, whose order changes from run to run, and a record must come out the same every time.
    QDomElement raiz = doc.createElement(QStringLiteral("T:TicketBai"));
    doc.appendChild(raiz);

    hoja(hijoTicketBAIXML(doc, raiz, QStringLiteral("Cabecera")), QStringLiteral("IDVersionTBAI"), QStringLiteral("1.2"));

    QDomElement sujetos = hijoTicketBAIXML(doc, raiz, QStringLiteral("Sujetos"));
    QDomElement emisor = hijoTicketBAIXML(doc, sujetos, QStringLiteral("Emisor"));
    hoja(emisor, QStringLiteral("NIF"), f.EmisorNIF);
    hoja(emisor, QStringLiteral("ApellidosNombreRazonSocial"), f.EmisorRazonSocial);
    if (f.FacturaSimplificada != QLatin1String("S")) {
        QDomElement id = hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, sujetos, QStringLiteral("Destinatarios")), QStringLiteral("IDDestinatario"));
        hoja(id, QStringLiteral("NIF"), f.DestinatarioNIF);
        hoja(id, QStringLiteral("ApellidosNombreRazonSocial"), f.DestinatarioRazonSocial);
        hoja(id, QStringLiteral("CodigoPostal"), f.DestinatarioCodigoPostal);
        hoja(id, QStringLiteral("Direccion"), f.DestinatarioDireccion);
    }
    hoja(sujetos, QStringLiteral("VariosDestinatarios"), QStringLiteral("N"));
    hoja(sujetos, QStringLiteral("EmitidaPorTercerosODestinatario"), QStringLiteral("N"));

    QDomElement factura = hijoTicketBAIXML(doc, raiz, QStringLiteral("Factura"));
    QDomElement cabecera = hijoTicketBAIXML(doc, factura, QStringLiteral("CabeceraFactura"));
    hoja(cabecera, QStringLiteral("SerieFactura"), f.serie);
    hoja(cabecera, QStringLiteral("NumFactura"), QString::number(f.numerofactura));
    hoja(cabecera, QStringLiteral("FechaExpedicionFactura"), fecha(f.FechaExpedicion));
    hoja(cabecera, QStringLiteral("HoraExpedicionFactura"), f.HoraExpedicion);
    hoja(cabecera, QStringLiteral("FacturaSimplificada"), f.FacturaSimplificada);
    if (f.FacturaRectificativa)
        NodoRectificativa(doc, cabecera);

    QDomElement datos = hijoTicketBAIXML(doc, factura, QStringLiteral("DatosFactura"));
    hoja(datos, QStringLiteral("DescripcionFactura"), f.DescripcionFactura);
    NodoDetalles(doc, datos);
    hoja(datos, QStringLiteral("ImporteTotalFactura"), FormatoImporte(f.ImporteTotal));
    if (FormatoImporte(f.RentecionSoportada) != QLatin1String("0.00"))
        hoja(datos, QStringLiteral("RetencionSoportada"), FormatoImporte(f.RentecionSoportada));
    hoja(hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, datos, QStringLiteral("Claves")), QStringLiteral("IDClave")),
         QStringLiteral("ClaveRegimenIvaOpTrascendencia"), f.RegimenIVA);

    QDomElement desglose = hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, factura, QStringLiteral("TipoDesglose")), QStringLiteral("DesgloseFactura"));
    if (f.SujetaIVA) {
        DesgloseSujeta(doc, desglose);
    } else {
        QDomElement det = hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, desglose, QStringLiteral("NoSujeta")), QStringLiteral("DetalleNoSujeta"));
        hoja(det, QStringLiteral("Causa"), f.CausaNoSujeta);
        hoja(det, QStringLiteral("Importe"), FormatoImporte(f.ImporteTotal));
    }

    QDomElement huella = hijoTicketBAIXML(doc, raiz, QStringLiteral("HuellaTBAI"));
    EncadenamientoAnterior(doc, huella);
    QDomElement software = hijoTicketBAIXML(doc, huella, QStringLiteral("Software"));
    hoja(software, QStringLiteral("LicenciaTBAI"), LicenciaTBAI);
    hoja(hijoTicketBAIXML(doc, software, QStringLiteral("EntidadDesarrolladora")), QStringLiteral("NIF"), NIFDesarrollador);
    hoja(software, QStringLiteral("Nombre"), TTicketBAIConstantes::NombreSoftware());
    hoja(software, QStringLiteral("Version"), idvesionSoftwareTBAI);
    hoja(huella, QStringLiteral("NumSerieDispositivo"), DispositivoTBAI);

    QByteArray xml = doc.toByteArray(2);
    const QByteArray etiqueta("<T:TicketBai>");
    const qsizetype donde = xml.indexOf(etiqueta);
    if (donde >= 0)
        xml.replace(donde, etiqueta.size(), kRaiz);
    return xml;
}

namespace {

// Stands for the number while the skeleton is made: no document carries it.
constexpr int kNumeroMarca = std::numeric_limits<int>::min();
const QByteArray kHuella("<HuellaTBAI>\n");

QByteArray numFactura(int numero)
{
    return QByteArrayLiteral("<NumFactura>") + QByteArray::number(numero) + QByteArrayLiteral("</NumFactura>");
}

// A leaf's text the document model writes as it is: not empty (the leaf would be left out) and
// nothing it escapes or a trim would remove.
bool textoLiteral(const QString &v)
{
    if (v.isEmpty() || v != v.trimmed())
        return false;
    for (const QChar c : v)
        if (c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&')
            || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
    return true;
}

} // namespace

bool TTicketBAI::PrepararEsqueleto(Esqueleto &e)
{
    TTipoFactura &f = facturaActual;
    const int numero = f.numerofactura;
    const bool anterior = hayAnterior;
    const auto restaura = qScopeGuard([&] {
        f.numerofactura = numero;
        hayAnterior = anterior;
    });
    f.numerofactura = kNumeroMarca;
    hayAnterior = false;
    const QByteArray xml = GenerarXML();
    const QByteArray marca = numFactura(kNumeroMarca);
    const qsizetype n = xml.indexOf(marca), h = xml.indexOf(kHuella);
    if (n < 0 || h < n || xml.indexOf(marca, n + 1) >= 0 || xml.indexOf(kHuella, h + 1) >= 0)
        return false;
    e.antes = xml.left(n);
    e.entre = xml.mid(n + marca.size(), h + kHuella.size() - n - marca.size());
    e.despues = xml.mid(h + kHuella.size());
    return true;
}

QByteArray TTicketBAI::XMLDesdeEsqueleto(const Esqueleto &e) const
{
    QByteArray enlace;
    if (hayAnterior) {
        // Written as the document model indents it under HuellaTBAI; a value it would escape or
        // leave out takes the whole document.
        const TTipoFactura &a = facturaAnterior;
        const QString serie = a.serie, firma = a.FirmaTBAI.left(100), dia = fecha(a.FechaExpedicion);
        if (!textoLiteral(serie) || !textoLiteral(firma) || !textoLiteral(dia))
            return GenerarXML();
        enlace = QByteArrayLiteral("    <EncadenamientoFacturaAnterior>\n      <SerieFacturaAnterior>") + serie.toUtf8()
                 + QByteArrayLiteral("</SerieFacturaAnterior>\n      <NumFacturaAnterior>") + QByteArray::number(a.numerofactura)
                 + QByteArrayLiteral("</NumFacturaAnterior>\n      <FechaExpedicionFacturaAnterior>") + dia.toUtf8()
                 + QByteArrayLiteral("</FechaExpedicionFacturaAnterior>\n      <SignatureValueFirmaFacturaAnterior>")
                 + firma.toUtf8()
                 + QByteArrayLiteral("</SignatureValueFirmaFacturaAnterior>\n    </EncadenamientoFacturaAnterior>\n");
    }
    return e.antes + numFactura(facturaActual.numerofactura) + e.entre + enlace + e.despues;
}

QByteArray TTicketBAI::DocumentoVacio()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kRaiz + QByteArrayLiteral("</T:TicketBai>\n");
}

void TTicketBAI::NodoRectificativa(QDomDocument &doc, QDomElement &cabecera) const
{
    const TTipoFactura &f = facturaActual;
    hoja(cabecera, QStringLiteral("FacturaEmitidaSustitucionSimplificada"), QStringLiteral("N"));
    QDomElement rect = hijoTicketBAIXML(doc, cabecera, QStringLiteral("FacturaRectificativa"));
    hoja(rect, QStringLiteral("Codigo"), f.CodigoFacturaRectificactiva);
    hoja(rect, QStringLiteral("Tipo"), f.TipoFacturaRectificactiva);
    if (f.TipoFacturaRectificactiva == QLatin1String("S")) {
        QDomElement imp = hijoTicketBAIXML(doc, rect, QStringLiteral("ImporteRectificacionSustitutiva"));
        hoja(imp, QStringLiteral("BaseRectificada"), FormatoImporte(f.BaseFacturaRectificativa));
        hoja(imp, QStringLiteral("CuotaRectificada"), FormatoImporte(f.CuotaFacturaRectificativa));
        hoja(imp, QStringLiteral("CuotaRecargoRectificada"), FormatoImporte(f.CuotaRecargoFacturaRectificativa));
    }
    QDomElement id = hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, cabecera, QStringLiteral("FacturasRectificadasSustituidas")),
                          QStringLiteral("IDFacturaRectificadaSustituida"));
    hoja(id, QStringLiteral("SerieFactura"), f.SerieFacturaRectificativa);
    hoja(id, QStringLiteral("NumFactura"), QString::number(f.NumeroFacturaRectificactiva));
    hoja(id, QStringLiteral("FechaExpedicionFactura"), fecha(f.FechaFacturaRectificativa));
}

void TTicketBAI::NodoDetalles(QDomDocument &doc, QDomElement &datos) const
{
    if (lineas.isEmpty())
        return;
    QDomElement detalles = hijoTicketBAIXML(doc, datos, QStringLiteral("DetallesFactura"));
    for (const Linea &l : lineas) {
        QDomElement d = hijoTicketBAIXML(doc, detalles, QStringLiteral("IDDetalleFactura"));
        hoja(d, QStringLiteral("DescripcionDetalle"), l.Descripcion);
        hoja(d, QStringLiteral("Cantidad"), FormatoImporte(l.Cantidad));
        hoja(d, QStringLiteral("ImporteUnitario"), FormatoImporte(l.ImporteUnitario));
        if (FormatoImporte(l.Descuento) != QLatin1String("0.00"))
            hoja(d, QStringLiteral("Descuento"), FormatoImporte(l.Descuento));
        hoja(d, QStringLiteral("ImporteTotal"), FormatoImporte(l.ImporteTotal));
    }
}

void TTicketBAI::DesgloseSujeta(QDomDocument &doc, QDomElement &desglose) const
{
    // The schema takes one Exenta (a detail per cause) and one NoExenta (a VAT detail per rate);
    // a document with two rates must not repeat the element.
    QDomElement sujeta = hijoTicketBAIXML(doc, desglose, QStringLiteral("Sujeta"));
    QDomElement exenta, desgloseIVA;
    for (const GrupoIVA &g : grupos) {
        if (g.Tipo != 0)
            continue;
        if (exenta.isNull())
            exenta = hijoTicketBAIXML(doc, sujeta, QStringLiteral("Exenta"));
        QDomElement d = hijoTicketBAIXML(doc, exenta, QStringLiteral("DetalleExenta"));
        hoja(d, QStringLiteral("CausaExencion"), g.CausaExencion);
        hoja(d, QStringLiteral("BaseImponible"), FormatoImporte(g.Base));
    }
    for (const GrupoIVA &g : grupos) {
        if (g.Tipo == 0)
            continue;
        if (desgloseIVA.isNull()) {
            QDomElement det = hijoTicketBAIXML(doc, hijoTicketBAIXML(doc, sujeta, QStringLiteral("NoExenta")), QStringLiteral("DetalleNoExenta"));
            hoja(det, QStringLiteral("TipoNoExenta"), QStringLiteral("S1"));
            desgloseIVA = hijoTicketBAIXML(doc, det, QStringLiteral("DesgloseIVA"));
        }
        QDomElement d = hijoTicketBAIXML(doc, desgloseIVA, QStringLiteral("DetalleIVA"));
        hoja(d, QStringLiteral("BaseImponible"), FormatoImporte(g.Base));
        hoja(d, QStringLiteral("TipoImpositivo"), FormatoImporte(g.Tipo));
        hoja(d, QStringLiteral("CuotaImpuesto"), FormatoImporte(g.Cuota));
        if (g.ConRecargo) {
            hoja(d, QStringLiteral("TipoRecargoEquivalencia"), FormatoImporte(g.TipoRecargo));
            hoja(d, QStringLiteral("CuotaRecargoEquivalencia"), FormatoImporte(g.CuotaRecargo));
        }
        hoja(d, QStringLiteral("OperacionEnRecargoDeEquivalenciaORegimenSimplificado"), ExpedidorRegimenSimplificado);
    }
}

void TTicketBAI::EncadenamientoAnterior(QDomDocument &doc, QDomElement &huella) const
{
    // The first record of a chain has no predecessor: the element is left out (an empty one is
    // refused by the schema).
    if (!hayAnterior)
        return;
    QDomElement enc = hijoTicketBAIXML(doc, huella, QStringLiteral("EncadenamientoFacturaAnterior"));
    hoja(enc, QStringLiteral("SerieFacturaAnterior"), facturaAnterior.serie);
    hoja(enc, QStringLiteral("NumFacturaAnterior"), QString::number(facturaAnterior.numerofactura));
    hoja(enc, QStringLiteral("FechaExpedicionFacturaAnterior"), fecha(facturaAnterior.FechaExpedicion));
    hoja(enc, QStringLiteral("SignatureValueFirmaFacturaAnterior"), facturaAnterior.FirmaTBAI.left(100));
}
