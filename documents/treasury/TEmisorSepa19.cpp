#include "documents/treasury/TEmisorSepa19.h"

#include "core/TIdioma.h"
#include "core/UUtilSepa.h"
#include "core/UtilRedondeo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/ini/AtomicFile.h"

#include <QDomDocument>
#include <QMap>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kNamespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.008.001.02");

[[noreturn]] void falla(const char *clave, const QVariantList &args = {})
{
    throw DataSetError(TraduceMensajeFmt(QString::fromLatin1(clave), args));
}

QString clienteDe(const ReciboSepa &r)
{
    return r.cliente.isNull() ? QStringLiteral("(sin cliente)") : r.cliente.toString();
}

bool esEuro(const QString &divisa)
{
    const QString d = divisa.trimmed().toUpper();
    return d.isEmpty() || d == QLatin1String("EURO") || d == QLatin1String("EUR");
}

bool bicValido(const QString &bic)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?$"));
    return re.match(bic).hasMatch();
}

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

QDomElement nodo(QDomElement padre, const QString &nombre, const QString &valor = QString())
{
    if (valor.isNull()) {
        QDomElement e = padre.ownerDocument().createElement(nombre);
        padre.appendChild(e);
        return e;
    }
    return UUtilSepa::AnadirNodo(padre, nombre, valor);
}

QDomElement direccion(QDomElement padre, const QString &dom, const QVariant &cp, const QString &pob,
                      const QString &prov, const QString &pais)
{
    return UUtilSepa::InsertaDireccion(padre, QStringLiteral("PstlAdr"), TEmisorSepa19::TextoEPC(dom, 70),
                                       TEmisorSepa19::TextoEPC(pob, 35), TEmisorSepa19::TextoEPC(prov, 35),
                                       pais, cp);
}

QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

struct Grupo {
    QDate vence;
    QString secuencia;
    QList<const ReciboSepa *> recibos;
    qint64 centimos = 0;
};

} // namespace

QString TEmisorSepa19::TextoEPC(const QString &texto, int maxLen)
{
    QString s = UUtilSepa::ConvierteCaracterSepa(texto, std::numeric_limits<int>::max());
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || QStringView(u"/-?:().,'+ ").contains(c);
        if (ok)
            r += c;
    }
    r = r.simplified();
    return r.left(maxLen).trimmed();
}

QString TEmisorSepa19::Secuencia(const ReciboSepa &r, bool todosRecurrentes)
{
    if (todosRecurrentes)
        return QStringLiteral("RCUR");
    return !r.tipoAdeudo.isNull() && r.tipoAdeudo.toInt() != 0 ? QStringLiteral("RCUR") : QStringLiteral("FRST");
}

qint64 TEmisorSepa19::Centimos(double importe)
{
    return qint64(UtilRedondeo::escaladoRedondeado(importe, 2));
}

QString TEmisorSepa19::Importe(qint64 centimos)
{
    return QStringLiteral("%1.%2").arg(centimos / 100).arg(centimos % 100, 2, 10, QLatin1Char('0'));
}

QList<ReciboSepa> TEmisorSepa19::LeerRecibos(Connection &db, Transaction *tx, int cobro)
{
    Statement st(db, tx);
    st.prepare(QStringLiteral(
        "select a.codigo, a.c_cliente, a.fechavencimiento, a.importe, a.c_divisa, a.iban, a.bic, a.concepto, "
        "b.fechafirmamandato, b.tipoadeudo, b.razonsocial, b.pais, b.domicilio, b.cpostal, b.poblacion, b.provincia "
        "from trecibo a left outer join tcliente b on a.c_cliente = b.codigo where a.c_cobro = ? order by a.codigo"));
    st.setParam(0, cobro);
    st.execute();
    QList<ReciboSepa> r;
    Row f;
    while (st.fetch(f)) {
        ReciboSepa x;
        x.codigo = f.value(0).toInt();
        x.cliente = f.value(1);
        x.vence = f.value(2).toDate();
        x.importe = f.value(3).toDouble();
        x.divisa = texto(f.value(4));
        x.iban = texto(f.value(5));
        x.bic = texto(f.value(6)).toUpper();
        x.concepto = texto(f.value(7));
        x.firmaMandato = f.value(8).toDate();
        x.tipoAdeudo = f.value(9);
        x.razonSocial = texto(f.value(10));
        x.pais = texto(f.value(11));
        x.domicilio = texto(f.value(12));
        x.cpostal = f.value(13);
        x.poblacion = texto(f.value(14));
        x.provincia = texto(f.value(15));
        r << x;
    }
    st.close();
    return r;
}

void TEmisorSepa19::Comprobar(const AcreedorSepa &a, const QList<ReciboSepa> &recibos, const OpcionesSepa &o)
{
    if (TextoEPC(a.nombre, 70).isEmpty())
        falla("RSE_SEPA_EMPRESA_VACIA");
    if (a.at02.trimmed().isEmpty() || a.iban.trimmed().isEmpty() || a.bic.trimmed().isEmpty())
        falla("RSE_SEPA_ACREEDOR_VACIO");
    if (!UUtilSepa::ValidarIBAN(a.iban))
        falla("RSE_SEPA_IBAN_BANCO", {a.iban});
    if (!bicValido(a.bic.trimmed().toUpper()))
        falla("RSE_SEPA_BIC_BANCO", {a.bic});
    if (TextoEPC(a.at02, 35) != a.at02.trimmed())
        falla("RSE_SEPA_AT02", {a.at02});
    if (recibos.isEmpty())
        falla("RSE_SEPA_SIN_RECIBOS", {QString::number(o.cobro)});
    for (const ReciboSepa &r : recibos) {
        const QString rec = QString::number(r.codigo);
        if (r.cliente.isNull())
            falla("RSE_SEPA_SIN_CLIENTE", {rec});
        if (!esEuro(r.divisa))
            falla("RSE_SEPA_DIVISA", {rec, clienteDe(r), r.divisa});
        if (!r.vence.isValid())
            falla("RSE_SEPA_SIN_VENCIMIENTO", {rec, clienteDe(r)});
        if (o.emision > QDateTime(r.vence, QTime(0, 0)))
            falla("RSE_SEPA_VENCIMIENTO", {rec, clienteDe(r)});
        if (Centimos(r.importe) <= 0)
            falla("RSE_SEPA_IMPORTE", {rec});
        if (Centimos(r.importe) >= 100000000000000LL)
            falla("RSE_SEPA_IMPORTE_GRANDE", {rec});
        if (!r.firmaMandato.isValid())
            falla("RSE_SEPA_MANDATO", {clienteDe(r), rec});
        if (!r.bic.isEmpty() && !bicValido(r.bic))
            falla("RSE_SEPA_BIC", {rec, clienteDe(r), r.bic});
        if (TextoEPC(r.razonSocial, 70).isEmpty())
            falla("RSE_SEPA_RAZON_SOCIAL", {clienteDe(r)});
        if (TextoEPC(r.concepto, 140).isEmpty())
            falla("RSE_SEPA_CONCEPTO", {rec});
        const QString pais = r.pais.isEmpty() ? QStringLiteral("ES") : r.pais.toUpper();
        if (!QRegularExpression(QStringLiteral("^[A-Z]{2}$")).match(pais).hasMatch())
            falla("RSE_SEPA_PAIS", {clienteDe(r), r.pais});
        const QString iban = UUtilSepa::CleanIBAN(r.iban);
        if (o.verificarIBAN && iban.size() != 24)
            falla("RSE_SEPA_IBAN_LONGITUD", {rec});
        if (!UUtilSepa::ValidarIBAN(iban)) {
            if (o.verificarIBAN)
                falla("RSE_SEPA_IBAN_CHECK", {rec});
            falla("RSE_SEPA_IBAN", {rec, clienteDe(r)});
        }
    }
}

QByteArray TEmisorSepa19::Generar(const AcreedorSepa &a, const QList<ReciboSepa> &recibos, const OpcionesSepa &o)
{
    Comprobar(a, recibos, o);
    // Blocks by due date and sequence (first collections first), receipts in code order.
    QMap<QPair<QDate, int>, Grupo> grupos;
    qint64 total = 0;
    for (const ReciboSepa &r : recibos) {
        const QString seq = Secuencia(r, o.todosRecurrentes);
        Grupo &g = grupos[qMakePair(r.vence, seq == QLatin1String("FRST") ? 0 : 1)];
        g.vence = r.vence;
        g.secuencia = seq;
        g.recibos << &r;
        g.centimos += Centimos(r.importe);
        total += Centimos(r.importe);
    }
    const QString empresa = TextoEPC(a.nombre, 70);
    const QString at02 = a.at02.trimmed();

    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"")));
    QDomElement raiz = doc.createElement(QStringLiteral("Document"));
    raiz.setAttribute(QStringLiteral("xmlns"), kNamespace);
    doc.appendChild(raiz);
    QDomElement inic = nodo(raiz, QStringLiteral("CstmrDrctDbtInitn"));

    QDomElement cab = nodo(inic, QStringLiteral("GrpHdr"));
    nodo(cab, QStringLiteral("MsgId"), TextoEPC(o.idMensaje, 35));
    nodo(cab, QStringLiteral("CreDtTm"), o.emision.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    nodo(cab, QStringLiteral("NbOfTxs"), QString::number(recibos.size()));
    nodo(cab, QStringLiteral("CtrlSum"), Importe(total));
    QDomElement inicia = nodo(cab, QStringLiteral("InitgPty"));
    nodo(inicia, QStringLiteral("Nm"), empresa);
    QDomElement otro = nodo(nodo(nodo(inicia, QStringLiteral("Id")), a.juridica ? QStringLiteral("OrgId") : QStringLiteral("PrvtId")),
                            QStringLiteral("Othr"));
    nodo(otro, QStringLiteral("Id"), at02);
    nodo(nodo(otro, QStringLiteral("SchmeNm")), QStringLiteral("Cd"), QStringLiteral("CORE"));

    for (const Grupo &g : grupos) {
        QDomElement pmt = nodo(inic, QStringLiteral("PmtInf"));
        nodo(pmt, QStringLiteral("PmtInfId"), UUtilSepa::GenerarIdPagoSepa(QString::number(o.cobro), g.vence) + QLatin1Char('-') + g.secuencia);
        nodo(pmt, QStringLiteral("PmtMtd"), QStringLiteral("DD"));
        nodo(pmt, QStringLiteral("NbOfTxs"), QString::number(g.recibos.size()));
        nodo(pmt, QStringLiteral("CtrlSum"), Importe(g.centimos));
        QDomElement tipo = nodo(pmt, QStringLiteral("PmtTpInf"));
        nodo(nodo(tipo, QStringLiteral("SvcLvl")), QStringLiteral("Cd"), QStringLiteral("SEPA"));
        nodo(nodo(tipo, QStringLiteral("LclInstrm")), QStringLiteral("Cd"), QStringLiteral("CORE"));
        nodo(tipo, QStringLiteral("SeqTp"), g.secuencia);
        nodo(pmt, QStringLiteral("ReqdColltnDt"), fecha(g.vence));
        QDomElement cdtr = nodo(pmt, QStringLiteral("Cdtr"));
        nodo(cdtr, QStringLiteral("Nm"), empresa);
        direccion(cdtr, a.domicilio, a.cpostal, a.poblacion, a.provincia, QStringLiteral("ES"));
        nodo(nodo(nodo(pmt, QStringLiteral("CdtrAcct")), QStringLiteral("Id")), QStringLiteral("IBAN"), UUtilSepa::CleanIBAN(a.iban));
        nodo(nodo(nodo(pmt, QStringLiteral("CdtrAgt")), QStringLiteral("FinInstnId")), QStringLiteral("BIC"), a.bic.trimmed().toUpper());
        nodo(pmt, QStringLiteral("ChrgBr"), QStringLiteral("SLEV"));
        QDomElement esq = nodo(nodo(nodo(nodo(pmt, QStringLiteral("CdtrSchmeId")), QStringLiteral("Id")), QStringLiteral("PrvtId")),
                               QStringLiteral("Othr"));
        nodo(esq, QStringLiteral("Id"), at02);
        nodo(nodo(esq, QStringLiteral("SchmeNm")), QStringLiteral("Prtry"), QStringLiteral("SEPA"));

        for (const ReciboSepa *r : g.recibos) {
            QDomElement tx = nodo(pmt, QStringLiteral("DrctDbtTxInf"));
            nodo(nodo(tx, QStringLiteral("PmtId")), QStringLiteral("EndToEndId"),
                 UUtilSepa::GenerarIdReciboSepa(QString::number(r->codigo), r->vence));
            nodo(tx, QStringLiteral("InstdAmt"), Importe(Centimos(r->importe))).setAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
            QDomElement mandato = nodo(nodo(tx, QStringLiteral("DrctDbtTx")), QStringLiteral("MndtRltdInf"));
            nodo(mandato, QStringLiteral("MndtId"), UUtilSepa::FormatearMandatoSepa(r->cliente.toInt()));
            nodo(mandato, QStringLiteral("DtOfSgntr"), fecha(r->firmaMandato));
            QDomElement banco = nodo(nodo(tx, QStringLiteral("DbtrAgt")), QStringLiteral("FinInstnId"));
            if (r->bic.isEmpty())   // the EPC rule for a debtor bank whose BIC is not given
                nodo(nodo(banco, QStringLiteral("Othr")), QStringLiteral("Id"), QStringLiteral("NOTPROVIDED"));
            else
                nodo(banco, QStringLiteral("BIC"), r->bic);
            QDomElement dbtr = nodo(tx, QStringLiteral("Dbtr"));
            nodo(dbtr, QStringLiteral("Nm"), TextoEPC(r->razonSocial, 70));
            direccion(dbtr, r->domicilio, r->cpostal, r->poblacion, r->provincia, r->pais);
            nodo(nodo(nodo(tx, QStringLiteral("DbtrAcct")), QStringLiteral("Id")), QStringLiteral("IBAN"), UUtilSepa::CleanIBAN(r->iban));
            nodo(nodo(tx, QStringLiteral("RmtInf")), QStringLiteral("Ustrd"), TextoEPC(r->concepto, 140));
        }
    }
    return doc.toByteArray(1);
}

void TEmisorSepa19::Guardar(const QString &ruta, const QByteArray &contenido)
{
    QString error;
    if (!AtomicFile::write(ruta, contenido, &error))
        falla("RSE_SEPA_GUARDAR", {ruta, error});
}

void TEmisorSepa19::PasarARecurrentes(Connection &db, Transaction *tx, int cobro)
{
    Statement st(db, tx);
    st.prepare(QStringLiteral("update tcliente set tipoadeudo = 1 where (tipoadeudo = 0 or tipoadeudo is null) and "
                              "codigo in (select c_cliente from trecibo where c_cobro = ?)"));
    st.setParam(0, cobro);
    st.execute();
    st.close();
}

int TEmisorSepa19::Emitir(Connection &db, Transaction *tx, const AcreedorSepa &a, OpcionesSepa o, const QString &ruta)
{
    const QList<ReciboSepa> recibos = LeerRecibos(db, tx, o.cobro);
    Guardar(ruta, Generar(a, recibos, o));
    PasarARecurrentes(db, tx, o.cobro);
    return int(recibos.size());
}
