#include "documents/treasury/TEmisorSepa19.h"

#include "core/TIdioma.h"
#include "core/UUtilSepa.h"
#include "core/UtilRedondeo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Statement.h"
#include "platform/ini/AtomicFile.h"
#include "documents/treasury/TValidadorSepa.h"

#include <QHash>
#include <QMap>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

const QString kNamespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.008.001.02");

[[noreturn]] void falla(const char *clave, const QVariantList &args = {})
{
    throw DataSetError(TraduceMensajeFmt(QString::fromLatin1(clave), args));
}

QString clienteDe(const ReciboSepa &r)
{
    return r.cliente.isNull() ? TIdioma::instancia().traduce(QStringLiteral("(sin cliente)")) : r.cliente.toString();
}

bool esEuro(const QString &divisa)
{
    const QString d = divisa.trimmed().toUpper();
    return d.isEmpty() || d == QLatin1String("EURO") || d == QLatin1String("EUR");
}

QString textoSepa19(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The document's XML written straight as UTF-8: one element a line, indented one blank a level,
// a text element on its line. The file is some 16 MB for 10,000 receipts; building it as UTF-16
// text and converting it at the end cost as much as writing it.
class EscritorXml
{
public:
    explicit EscritorXml(QByteArray &salida) : m_o(salida) {}

    void abre(QLatin1StringView nombre)
    {
        if (m_inicioAbierto)
            m_o += '>';
        sangria(m_pila.size());
        m_o += '<';
        m_o.append(nombre.data(), nombre.size());
        m_pila.push_back(nombre);
        m_inicioAbierto = true;
        m_ultimoFueInicio = true;
    }
    void atributo(QLatin1StringView nombre, QStringView valor)
    {
        m_o += ' ';
        m_o.append(nombre.data(), nombre.size());
        m_o += "=\"";
        escapa(valor);
        m_o += '"';
    }
    void texto(QStringView t)
    {
        if (m_inicioAbierto) {
            m_o += '>';
            m_inicioAbierto = false;
        }
        escapa(t);
    }
    void cierra()
    {
        const QLatin1StringView nombre = m_pila.back();
        m_pila.pop_back();
        if (m_inicioAbierto) {
            m_o += "/>";
            m_inicioAbierto = false;
            m_ultimoFueInicio = false;
            return;
        }
        if (!m_ultimoFueInicio)
            sangria(m_pila.size());
        m_o += "</";
        m_o.append(nombre.data(), nombre.size());
        m_o += '>';
        m_ultimoFueInicio = false;
    }
    void elemento(QLatin1StringView nombre, QStringView t)
    {
        abre(nombre);
        texto(t);
        cierra();
    }
    void fin()
    {
        while (!m_pila.isEmpty())
            cierra();
        m_o += '\n';
    }
    // A character XML 1.0 cannot carry was met.
    bool error() const { return m_error; }

private:
    void sangria(qsizetype nivel)
    {
        m_o += '\n';
        m_o.append(nivel, ' ');
    }
    void escapa(QStringView t)
    {
        // Nearly every value is plain ASCII with nothing to escape: narrowed in place at once.
        const auto llano = [](char16_t c) { return c >= 0x20 && c < 0x80 && c != '<' && c != '>' && c != '&' && c != '"'; };
        if (std::all_of(t.begin(), t.end(), [&](QChar c) { return llano(c.unicode()); })) {
            const qsizetype antes = m_o.size();
            m_o.resize(antes + t.size());
            char *d = m_o.data() + antes;
            for (const QChar c : t)
                *d++ = char(c.unicode());
            return;
        }
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (c >= 0x20 && c < 0x80) {
                switch (c) {
                case '<': m_o += "&lt;"; break;
                case '>': m_o += "&gt;"; break;
                case '&': m_o += "&amp;"; break;
                case '"': m_o += "&quot;"; break;
                default: m_o += char(c);
                }
            } else if (c == '\t' || c == '\n') {
                m_o += char(c);
            } else if (c == '\r') {
                m_o += "&#13;";
            } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
                m_error = true;
            } else {
                // The rest of the text as UTF-8 (surrogate pairs kept together).
                m_o += t.mid(i).toUtf8();
                return;
            }
        }
    }

    QByteArray &m_o;
    QVarLengthArray<QLatin1StringView, 16> m_pila;
    bool m_inicioAbierto = false;
    bool m_ultimoFueInicio = false;
    bool m_error = false;
};

struct Grupo {
    QDate vence;
    QString secuencia;
    QList<const ReciboSepa *> recibos;
    qint64 centimos = 0;
};

} // namespace

QString TEmisorSepa19::TextoEPC(const QString &textoSepa19, int maxLen)
{
    // Latin letters transliterated (never dropped), then only the EPC basic set, with runs of
    // spaces made one and no space at either end.
    const QString latino = UUtilSepa::TransliteraLatino(textoSepa19);
    QString r;
    r.reserve(std::min<qsizetype>(latino.size(), maxLen));
    bool espacio = false;
    for (const QChar ch : latino) {
        const char16_t u = ch.unicode();
        if (u == ' ') {
            espacio = !r.isEmpty();
            continue;
        }
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' || u == '-'
                        || u == '?' || u == ':' || u == '(' || u == ')' || u == '.' || u == ',' || u == '\'' || u == '+';
        if (!ok)
            continue;
        if (espacio) {
            if (r.size() + 1 >= maxLen)
                break;
            r += QLatin1Char(' ');
            espacio = false;
        }
        if (r.size() >= maxLen)
            break;
        r += QChar(u);
    }
    return r;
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

qint64 TEmisorSepa19::TotalCentimos(const QList<ReciboSepa> &recibos)
{
    qint64 total = 0;
    for (const ReciboSepa &r : recibos)
        total += Centimos(r.importe);
    return total;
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
        x.divisa = textoSepa19(f.value(4));
        x.iban = textoSepa19(f.value(5));
        x.bic = textoSepa19(f.value(6)).toUpper();
        x.concepto = textoSepa19(f.value(7));
        x.firmaMandato = f.value(8).toDate();
        x.tipoAdeudo = f.value(9);
        x.razonSocial = textoSepa19(f.value(10));
        x.pais = textoSepa19(f.value(11));
        x.domicilio = textoSepa19(f.value(12));
        x.cpostal = f.value(13);
        x.poblacion = textoSepa19(f.value(14));
        x.provincia = textoSepa19(f.value(15));
        r << x;
    }
    st.close();
    return r;
}

QDateTime TEmisorSepa19::Creacion(const OpcionesSepa &o)
{
    // Whole seconds, as the file writes them.
    QDateTime c = o.creacion.isValid() ? o.creacion : o.emision;
    if (c.isValid())
        c.setTime(QTime(c.time().hour(), c.time().minute(), c.time().second()));
    return c;
}

void TEmisorSepa19::Comprobar(const AcreedorSepa &a, const QList<ReciboSepa> &recibos, const OpcionesSepa &o)
{
    if (TextoEPC(a.nombre, 70).isEmpty())
        falla("RSE_SEPA_EMPRESA_VACIA");
    if (a.at02.trimmed().isEmpty() || a.iban.trimmed().isEmpty() || a.bic.trimmed().isEmpty())
        falla("RSE_SEPA_ACREEDOR_VACIO");
    if (!UUtilSepa::ValidarIBAN(a.iban))
        falla("RSE_SEPA_IBAN_BANCO", {a.iban});
    if (!UUtilSepa::ValidarBIC(a.bic.trimmed().toUpper()))
        falla("RSE_SEPA_BIC_BANCO", {a.bic});
    // The identifier as stored: its form and its check digits; blanks inside are not cleaned away.
    if (!UUtilSepa::ValidarAT02(a.at02.trimmed()))
        falla("RSE_SEPA_AT02", {a.at02});
    // The file's identifier is written as stored or not at all: one the EPC set would change (or
    // empty) would name another file than the remittance keeps.
    const QString id = o.idMensaje.trimmed();
    if (id.isEmpty() || id.size() > 35 || TextoEPC(id, 35) != id)
        falla("RSE_SEPA_ID_MENSAJE", {QString::number(o.cobro), o.idMensaje});
    if (recibos.isEmpty())
        falla("RSE_SEPA_SIN_RECIBOS", {QString::number(o.cobro)});
    QHash<QString, QPair<int, bool>> ibans;
    QHash<QString, bool> bics;
    // The due dates are checked against the later of the stored issue and the file's creation: a
    // bank refuses a collection dated before the file that asks for it.
    const QDateTime creacion = Creacion(o);
    const QDateTime limite = o.emision.isValid() && o.emision > creacion ? o.emision : creacion;
    const QDate diaEmision = limite.date();
    const QTime horaEmision = limite.time();
    for (const ReciboSepa &r : recibos) {
        const QString rec = QString::number(r.codigo);
        if (r.cliente.isNull())
            falla("RSE_SEPA_SIN_CLIENTE", {rec});
        if (!esEuro(r.divisa))
            falla("RSE_SEPA_DIVISA", {rec, clienteDe(r), r.divisa});
        if (!r.vence.isValid())
            falla("RSE_SEPA_SIN_VENCIMIENTO", {rec, clienteDe(r)});
        // The issue moment after the due day's start (compared as date and time, no zone work).
        if (diaEmision > r.vence || (diaEmision == r.vence && horaEmision > QTime(0, 0)))
            falla("RSE_SEPA_VENCIMIENTO", {rec, clienteDe(r)});
        // Each amount by its own reason, its size judged before it is turned into cents.
        if (!std::isfinite(r.importe))
            falla("RSE_SEPA_IMPORTE_NO_VALIDO", {rec});
        if (r.importe < 0)
            falla("RSE_SEPA_IMPORTE", {rec});
        if (r.importe >= (double(kMaximoCentimos) + 0.5) / 100)
            falla("RSE_SEPA_IMPORTE_GRANDE", {rec});
        if (r.importe == 0)
            falla("RSE_SEPA_IMPORTE_CERO", {rec});
        if (Centimos(r.importe) <= 0)
            falla("RSE_SEPA_IMPORTE_CENTIMO", {rec, DisplayFormat::floatToStr(r.importe)});
        if (!r.firmaMandato.isValid())
            falla("RSE_SEPA_MANDATO", {clienteDe(r), rec});
        // A mandate signed after the day it is collected on did not exist when it was collected.
        if (r.firmaMandato > r.vence)
            falla("RSE_SEPA_MANDATO_POSTERIOR", {clienteDe(r), rec, r.firmaMandato.toString(QStringLiteral("dd/MM/yyyy")),
                                                 r.vence.toString(QStringLiteral("dd/MM/yyyy"))});
        auto b = bics.constFind(r.bic);
        if (b == bics.cend())
            b = bics.insert(r.bic, r.bic.isEmpty() || UUtilSepa::ValidarBIC(r.bic));
        if (!*b)
            falla("RSE_SEPA_BIC", {rec, clienteDe(r), r.bic});
        if (TextoEPC(r.razonSocial, 70).isEmpty())
            falla("RSE_SEPA_RAZON_SOCIAL_RECIBO", {clienteDe(r), rec});
        if (TextoEPC(r.concepto, 140).isEmpty())
            falla("RSE_SEPA_CONCEPTO", {rec});
        const QString pais = r.pais.isEmpty() ? QStringLiteral("ES") : r.pais.toUpper();
        if (!UUtilSepa::EsPaisISO(pais))
            falla("RSE_SEPA_PAIS_RECIBO", {clienteDe(r), rec, r.pais});
        // Customers repeat their IBAN on every receipt: each text is checked once.
        auto it = ibans.constFind(r.iban);
        if (it == ibans.cend()) {
            const QString limpio = UUtilSepa::CleanIBAN(r.iban);
            it = ibans.insert(r.iban, qMakePair(int(limpio.size()), UUtilSepa::ValidarIBAN(limpio)));
        }
        if (o.verificarIBAN && it->first != 24)
            falla("RSE_SEPA_IBAN_LONGITUD", {rec});
        if (!it->second) {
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
    for (const ReciboSepa &r : recibos) {
        const QString seq = Secuencia(r, o.todosRecurrentes);
        Grupo &g = grupos[qMakePair(r.vence, seq == QLatin1String("FRST") ? 0 : 1)];
        g.vence = r.vence;
        g.secuencia = seq;
        g.recibos << &r;
        g.centimos += Centimos(r.importe);
    }
    const qint64 total = TotalCentimos(recibos);
    const QString empresa = TextoEPC(a.nombre, 70);
    const QString at02 = a.at02.trimmed();

    // Written as a stream: a document of 10,000 receipts as a tree costs ten times the writing.
    QByteArray salida;
    salida.reserve(2048 + 1700 * recibos.size());
    salida += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";
    EscritorXml w(salida);
    auto abre = [&w](const char *n) { w.abre(QLatin1StringView(n)); };
    auto cierra = [&w] { w.cierra(); };
    auto e = [&w](const char *n, const QString &t) { w.elemento(QLatin1StringView(n), t); };
    // The postal-address block: country, the address line and "postal code town province".
    auto direccion = [&](const QString &dom, const QVariant &cp, const QString &pob, const QString &prov, const QString &pais) {
        abre("PstlAdr");
        e("Ctry", pais.isEmpty() ? QStringLiteral("ES") : pais.toUpper());
        const QString linea1 = TextoEPC(dom, 70);
        if (!linea1.isEmpty())
            e("AdrLine", linea1);
        QString codigo;
        bool ok = false;
        const qlonglong v = cp.isNull() ? -1 : cp.toLongLong(&ok);
        if (ok && v >= 0)
            codigo = QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0'));
        const QString linea2 = TextoEPC(codigo + QLatin1Char(' ') + pob + QLatin1Char(' ') + prov, 70);
        if (linea2.size() > 5)
            e("AdrLine", linea2);
        cierra();
    };

    abre("Document");
    w.atributo(QLatin1StringView("xmlns"), kNamespace);
    abre("CstmrDrctDbtInitn");
    abre("GrpHdr");
    e("MsgId", o.idMensaje.trimmed());
    e("CreDtTm", Creacion(o).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    e("NbOfTxs", QString::number(recibos.size()));
    e("CtrlSum", Importe(total));
    abre("InitgPty");
    e("Nm", empresa);
    abre("Id");
    abre(a.juridica ? "OrgId" : "PrvtId");
    abre("Othr");
    e("Id", at02);
    abre("SchmeNm");
    e("Cd", QStringLiteral("CORE"));
    cierra(); cierra(); cierra(); cierra(); cierra();
    cierra();   // GrpHdr

    const QString ibanAcreedor = UUtilSepa::CleanIBAN(a.iban);
    const QString bicAcreedor = a.bic.trimmed().toUpper();
    for (const Grupo &g : grupos) {
        abre("PmtInf");
        // Both sequences of one date are two blocks, so the block identifier carries the sequence.
        e("PmtInfId", UUtilSepa::GenerarIdPagoSepa(QString::number(o.cobro), g.vence) + QLatin1Char('-') + g.secuencia);
        e("PmtMtd", QStringLiteral("DD"));
        e("NbOfTxs", QString::number(g.recibos.size()));
        e("CtrlSum", Importe(g.centimos));
        abre("PmtTpInf");
        abre("SvcLvl"); e("Cd", QStringLiteral("SEPA")); cierra();
        abre("LclInstrm"); e("Cd", QStringLiteral("CORE")); cierra();
        e("SeqTp", g.secuencia);
        cierra();
        e("ReqdColltnDt", fecha(g.vence));
        abre("Cdtr");
        e("Nm", empresa);
        direccion(a.domicilio, a.cpostal, a.poblacion, a.provincia, QStringLiteral("ES"));
        cierra();
        abre("CdtrAcct"); abre("Id"); e("IBAN", ibanAcreedor); cierra(); cierra();
        abre("CdtrAgt"); abre("FinInstnId"); e("BIC", bicAcreedor); cierra(); cierra();
        e("ChrgBr", QStringLiteral("SLEV"));
        abre("CdtrSchmeId"); abre("Id"); abre("PrvtId"); abre("Othr");
        e("Id", at02);
        abre("SchmeNm"); e("Prtry", QStringLiteral("SEPA")); cierra();
        cierra(); cierra(); cierra(); cierra();

        for (const ReciboSepa *r : g.recibos) {
            abre("DrctDbtTxInf");
            abre("PmtId");
            e("EndToEndId", UUtilSepa::GenerarIdReciboSepa(QString::number(r->codigo), r->vence));
            cierra();
            abre("InstdAmt");
            w.atributo(QLatin1StringView("Ccy"), u"EUR");
            w.texto(Importe(Centimos(r->importe)));
            cierra();
            abre("DrctDbtTx"); abre("MndtRltdInf");
            e("MndtId", UUtilSepa::FormatearMandatoSepa(r->cliente.toInt()));
            e("DtOfSgntr", fecha(r->firmaMandato));
            cierra(); cierra();
            abre("DbtrAgt"); abre("FinInstnId");
            if (r->bic.isEmpty()) {   // the EPC rule for a debtor bank whose BIC is not given
                abre("Othr"); e("Id", QStringLiteral("NOTPROVIDED")); cierra();
            } else {
                e("BIC", r->bic);
            }
            cierra(); cierra();
            abre("Dbtr");
            e("Nm", TextoEPC(r->razonSocial, 70));
            direccion(r->domicilio, r->cpostal, r->poblacion, r->provincia, r->pais);
            cierra();
            abre("DbtrAcct"); abre("Id"); e("IBAN", UUtilSepa::CleanIBAN(r->iban)); cierra(); cierra();
            abre("RmtInf"); e("Ustrd", TextoEPC(r->concepto, 140)); cierra();
            cierra();
        }
        cierra();   // PmtInf
    }
    w.fin();
    if (w.error())
        falla("RSE_SEPA_GUARDAR", {QStringLiteral("XML"), QStringLiteral("XML")});
    return salida;
}

void TEmisorSepa19::Guardar(const QString &ruta, const QByteArray &contenido)
{
    // What the bank would refuse is never saved, whoever asks for it.
    TValidadorSepa::Validar(contenido);
    QString error;
    if (!AtomicFile::write(ruta, contenido, &error))
        falla("RSE_SEPA_GUARDAR", {ruta, error});
}

void TEmisorSepa19::PasarARecurrentes(Connection &db, Transaction *tx, int cobro)
{
    Statement st(db, tx);
    st.prepare(QStringLiteral("update tcliente set tipoadeudo = 1 where (tipoadeudo = 0 or tipoadeudo is null) and "
                              "codigo in (select c_cliente from trecibo where c_cobro = ?)"));
    // Run again from the same rows it switches the same customers (the remittance form's
    // transaction is held and repeated).
    st.declare(Writes::Repeatable);
    st.setParam(0, cobro);
    st.execute();
    st.close();
}

AcreedorSepa TEmisorSepa19::LeerAcreedor(Connection &db, Transaction *tx, const QVariant &banco)
{
    Statement st(db, tx);
    st.prepare(QStringLiteral(
        "SELECT B.RUTANORMA, B.EAT02, B.IBAN, B.BIC, E.RAZONSOCIAL, E.TIPOEMPRESA, E.DOMICILIO, E.CPOSTAL, E.POBLACION, "
        "E.PROVINCIA FROM TBANCO B LEFT JOIN TEMPRESA_EJERCICIO E ON E.CODIGO = "
        "(SELECT MIN(CODIGO) FROM TEMPRESA_EJERCICIO) WHERE B.CODIGO = ?"));
    st.setParam(0, banco);
    st.execute();
    QList<Row> r;
    st.fetchRows(r, 1);
    st.close();
    if (banco.isNull() || r.isEmpty())
        falla("RSE_SEPA_SIN_BANCO");
    const Row &f = r[0];
    AcreedorSepa a;
    a.carpeta = textoSepa19(f.value(0));
    a.at02 = textoSepa19(f.value(1));
    a.iban = UUtilSepa::CleanIBAN(textoSepa19(f.value(2)));
    a.bic = textoSepa19(f.value(3)).toUpper();
    a.nombre = textoSepa19(f.value(4));
    a.juridica = f.value(5).toInt() != 0;
    a.domicilio = textoSepa19(f.value(6));
    a.cpostal = f.value(7);
    a.poblacion = textoSepa19(f.value(8));
    a.provincia = textoSepa19(f.value(9));
    return a;
}

int TEmisorSepa19::Emitir(Connection &db, Transaction *tx, const AcreedorSepa &a, OpcionesSepa o, const QString &ruta,
                          qint64 *centimos)
{
    if (!o.creacion.isValid())
        o.creacion = QDateTime::currentDateTime();
    const QList<ReciboSepa> recibos = LeerRecibos(db, tx, o.cobro);
    // Checked, built, checked against the schema and saved: nothing of a refused file is written
    // nor counted as issued.
    Guardar(ruta, Generar(a, recibos, o));
    PasarARecurrentes(db, tx, o.cobro);
    if (centimos)
        *centimos = TotalCentimos(recibos);
    return int(recibos.size());
}
