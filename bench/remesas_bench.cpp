// Remittances:
//  - a 10,000-receipt remittance (500 due dates, both sequences) to its SEPA file. The program's
//    side is the writer as the window uses it: TEmisorSepa19::Generar (every receipt checked, blocks
//    by due date and sequence, sums in cents, texts cleaned to the EPC set, the document streamed as
//    UTF-8) and TEmisorSepa19::Guardar (the document checked against the pain.008.001.02 schema the
//    program carries, then written under a temporary name, synced, renamed over the file and its
//    folder synced). The floor does the same work with bare libxml2 at its best: the same checks
//    (the writer's own routine) and text cleaning, the same document appended as byte strings to
//    one pre-sized buffer (the cheapest writer there is: no per-element allocation, no writer
//    state beyond the open elements; libxml2's own writers measured slower), validated while
//    it is parsed by libxml2's streaming schema validator (no tree) against the same schema parsed
//    once beforehand, and saved by the same system calls. Both documents are compared byte for byte before timing:
//    a floor that wrote another document would stop the run. Judged side by side on alternating
//    runs (bench::Intercalado; counters programa_ms, suelo_ms, ratio). Goal: ratio <= 1.5;
//  - PGENERACOBRO on 10,000 marked receipts against its bare UPDATE; PVALIDACOBRO on them.

#include "BenchSupport.h"
#include "core/UUtilSepa.h"
#include "documents/treasury/TEmisorSepa19.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlIO.h>
#include <unistd.h>

// Outside any namespace: the resource's initialiser is a global function.
static void iniciaRecursoSepa()
{
    Q_INIT_RESOURCE(EsquemaSepa);
}

namespace {

const int kRecibos = bench::filas(10000);

AcreedorSepa acreedor()
{
    AcreedorSepa a;
    a.nombre = QStringLiteral("Modas Anorga, S.L.");
    a.at02 = QStringLiteral("ES97000B12345678");
    a.iban = QStringLiteral("ES9121000418450200051332");
    a.bic = QStringLiteral("CAIXESBBXXX");
    a.domicilio = QStringLiteral("Kalea 1");
    a.poblacion = QStringLiteral("Donostia");
    a.provincia = QStringLiteral("Gipuzkoa");
    a.cpostal = 20001;
    return a;
}

OpcionesSepa opciones()
{
    OpcionesSepa o;
    o.cobro = 1;
    o.idMensaje = QStringLiteral("MSGSEPA-1-20260301");
    o.emision = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return o;
}

const QList<ReciboSepa> &recibos()
{
    static const QList<ReciboSepa> r = [] {
        QList<ReciboSepa> v;
        for (int i = 0; i < kRecibos; ++i) {
            ReciboSepa x;
            x.codigo = i + 1;
            x.cliente = 1000 + i % 3000;
            x.vence = QDate(2026, 3, 2).addDays(i % 500);
            x.importe = 10 + (i % 997) / 100.0;
            x.divisa = QStringLiteral("EURO");
            x.iban = QStringLiteral("ES7921000813610123456789");
            x.bic = QStringLiteral("CAIXESBBXXX");
            x.concepto = QStringLiteral("Cobro Nº Factura: A/%1").arg(i);
            x.firmaMandato = QDate(2020, 1, 15);
            x.tipoAdeudo = i % 2;
            x.razonSocial = QStringLiteral("Cliente número %1, S.L.").arg(i);
            x.pais = QStringLiteral("ES");
            x.domicilio = QStringLiteral("Kalea %1").arg(i % 90);
            x.poblacion = QStringLiteral("Errenteria");
            x.provincia = QStringLiteral("Gipuzkoa");
            x.cpostal = 20100;
            v << x;
        }
        return v;
    }();
    return r;
}

void BM_SepaGenerar(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TEmisorSepa19::Generar(acreedor(), recibos(), opciones()));
}
BENCHMARK(BM_SepaGenerar)->Unit(benchmark::kMillisecond);

void BM_SepaComprobar(benchmark::State &state)
{
    for (auto _ : state)
        TEmisorSepa19::Comprobar(acreedor(), recibos(), opciones());
}
BENCHMARK(BM_SepaComprobar)->Unit(benchmark::kMillisecond);

// A file written whole under a temporary name, synced, renamed over `ruta` and the folder synced.
bool guardaSincronizado(const QByteArray &carpeta, const QByteArray &ruta, const char *datos, size_t n)
{
    QByteArray tmp = carpeta + "/.l.xml.XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    while (n > 0) {
        const ssize_t w = ::write(fd, datos, n);
        if (w <= 0) {
            ::close(fd);
            ::unlink(tmp.constData());
            return false;
        }
        datos += w;
        n -= size_t(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.constData(), ruta.constData()) != 0) {
        ::unlink(tmp.constData());
        return false;
    }
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = dfd >= 0 && ::fsync(dfd) == 0;
    if (dfd >= 0)
        ::close(dfd);
    return ok;
}

// The floor: the writer's own checks and text rule, the document appended as bytes, libxml2's
// streaming validator and the system calls of a synced save.
class SueloSepa
{
public:
    SueloSepa()
    {
        cargaEsquemaSepa();
        QFile f(QStringLiteral(":/sepa/pain.008.001.02.xsd"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("no se encuentra el esquema SEPA del programa");
        const QByteArray xsd = f.readAll();
        xmlSchemaParserCtxtPtr c = xmlSchemaNewMemParserCtxt(xsd.constData(), int(xsd.size()));
        m_esquema = c ? xmlSchemaParse(c) : nullptr;
        if (c)
            xmlSchemaFreeParserCtxt(c);
        if (!m_esquema)
            throw std::runtime_error("el esquema SEPA no se puede leer");
        m_doc.reserve(size_t(2048 + 1700 * recibos().size()));
    }
    ~SueloSepa() { xmlSchemaFree(m_esquema); }
    // The document into the buffer, then its validation; false when it does not pass.
    bool documento(const AcreedorSepa &a, const QList<ReciboSepa> &rs, const OpcionesSepa &o)
    {
        TEmisorSepa19::Comprobar(a, rs, o);
        // blocks by due date and sequence, first collections first; receipts in code order
        std::map<std::pair<qint64, int>, std::vector<const ReciboSepa *>> grupos;
        qint64 total = 0;
        for (const ReciboSepa &r : rs) {
            grupos[{r.vence.toJulianDay(), TEmisorSepa19::Secuencia(r, o.todosRecurrentes) == QLatin1String("FRST") ? 0 : 1}].push_back(&r);
            total += TEmisorSepa19::Centimos(r.importe);
        }
        m_doc.clear();
        m_pila.clear();
        m_abierto = m_ultimoFueInicio = false;
        escribe("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
        abre("Document");
        atributo("xmlns", "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02");
        abre("CstmrDrctDbtInitn");
        abre("GrpHdr");
        e("MsgId", o.idMensaje.trimmed());
        const QDateTime c = TEmisorSepa19::Creacion(o);
        std::snprintf(m_t, sizeof m_t, "%04d-%02d-%02dT%02d:%02d:%02d", c.date().year(), c.date().month(), c.date().day(),
                      c.time().hour(), c.time().minute(), c.time().second());
        e("CreDtTm", m_t);
        std::snprintf(m_t, sizeof m_t, "%lld", qlonglong(rs.size()));
        e("NbOfTxs", m_t);
        e("CtrlSum", importe(total));
        const QString empresa = TEmisorSepa19::TextoEPC(a.nombre, 70);
        const QString at02 = a.at02.trimmed();
        abre("InitgPty");
        e("Nm", empresa);
        abre("Id");
        abre(a.juridica ? "OrgId" : "PrvtId");
        abre("Othr");
        e("Id", at02);
        abre("SchmeNm");
        e("Cd", "CORE");
        cierra(5);
        cierra(1);
        const QString iban = UUtilSepa::CleanIBAN(a.iban), bic = a.bic.trimmed().toUpper();
        for (const auto &[clave, lista] : grupos) {
            const QDate vence = QDate::fromJulianDay(clave.first);
            const char *seq = clave.second ? "RCUR" : "FRST";
            qint64 suma = 0;
            for (const ReciboSepa *r : lista)
                suma += TEmisorSepa19::Centimos(r->importe);
            abre("PmtInf");
            std::snprintf(m_t, sizeof m_t, "INFPAY-%d-%04d%02d%02d-%s", o.cobro, vence.year(), vence.month(), vence.day(), seq);
            e("PmtInfId", m_t);
            e("PmtMtd", "DD");
            std::snprintf(m_t, sizeof m_t, "%zu", lista.size());
            e("NbOfTxs", m_t);
            e("CtrlSum", importe(suma));
            abre("PmtTpInf");
            abre("SvcLvl");
            e("Cd", "SEPA");
            cierra(1);
            abre("LclInstrm");
            e("Cd", "CORE");
            cierra(1);
            e("SeqTp", seq);
            cierra(1);
            e("ReqdColltnDt", dia(vence));
            abre("Cdtr");
            e("Nm", empresa);
            direccion(a.domicilio, a.cpostal, a.poblacion, a.provincia, QStringLiteral("ES"));
            cierra(1);
            abre("CdtrAcct");
            abre("Id");
            e("IBAN", iban);
            cierra(2);
            abre("CdtrAgt");
            abre("FinInstnId");
            e("BIC", bic);
            cierra(2);
            e("ChrgBr", "SLEV");
            abre("CdtrSchmeId");
            abre("Id");
            abre("PrvtId");
            abre("Othr");
            e("Id", at02);
            abre("SchmeNm");
            e("Prtry", "SEPA");
            cierra(5);
            for (const ReciboSepa *r : lista) {
                abre("DrctDbtTxInf");
                abre("PmtId");
                std::snprintf(m_t, sizeof m_t, "REC-%d-%04d%02d%02d", r->codigo, r->vence.year(), r->vence.month(), r->vence.day());
                e("EndToEndId", m_t);
                cierra(1);
                abre("InstdAmt");
                atributo("Ccy", "EUR");
                texto(importe(TEmisorSepa19::Centimos(r->importe)));
                cierra(1);
                abre("DrctDbtTx");
                abre("MndtRltdInf");
                std::snprintf(m_t, sizeof m_t, "%012d", r->cliente.toInt());
                e("MndtId", m_t);
                e("DtOfSgntr", dia(r->firmaMandato));
                cierra(2);
                abre("DbtrAgt");
                abre("FinInstnId");
                if (r->bic.isEmpty()) {
                    abre("Othr");
                    e("Id", "NOTPROVIDED");
                    cierra(1);
                } else {
                    e("BIC", r->bic);
                }
                cierra(2);
                abre("Dbtr");
                e("Nm", TEmisorSepa19::TextoEPC(r->razonSocial, 70));
                direccion(r->domicilio, r->cpostal, r->poblacion, r->provincia, r->pais);
                cierra(1);
                abre("DbtrAcct");
                abre("Id");
                e("IBAN", UUtilSepa::CleanIBAN(r->iban));
                cierra(2);
                abre("RmtInf");
                e("Ustrd", TEmisorSepa19::TextoEPC(r->concepto, 140));
                cierra(1);
                cierra(1);
            }
            cierra(1);
        }
        cierra(int(m_pila.size()));
        escribe("\n");
        return valida();
    }
    const char *datos() const { return m_doc.data(); }
    size_t tamano() const { return m_doc.size(); }

private:
    static void cargaEsquemaSepa();
    // Markup appended to one pre-sized byte buffer, one blank a level.
    void escribe(const char *t) { m_doc.append(t); }
    void sangria()
    {
        m_doc.push_back('\n');
        m_doc.append(m_pila.size(), ' ');
    }
    void abre(const char *n)
    {
        if (m_abierto)
            escribe(">");
        sangria();
        escribe("<");
        escribe(n);
        m_pila.push_back(n);
        m_abierto = m_ultimoFueInicio = true;
    }
    void atributo(const char *n, const char *v)
    {
        escribe(" ");
        escribe(n);
        escribe("=\"");
        escribe(v);
        escribe("\"");
    }
    void texto(const char *t)
    {
        if (m_abierto) {
            escribe(">");
            m_abierto = false;
        }
        for (const char *c = t; *c; ++c) {
            switch (*c) {
            case '<': m_doc.append("&lt;"); break;
            case '>': m_doc.append("&gt;"); break;
            case '&': m_doc.append("&amp;"); break;
            case '"': m_doc.append("&quot;"); break;
            default: m_doc.push_back(*c);
            }
        }
    }
    void cierra(int n)
    {
        while (n-- > 0) {
            const char *nombre = m_pila.back();
            m_pila.pop_back();
            if (m_abierto) {
                escribe("/>");
                m_abierto = m_ultimoFueInicio = false;
                continue;
            }
            if (!m_ultimoFueInicio)
                sangria();
            escribe("</");
            escribe(nombre);
            escribe(">");
            m_ultimoFueInicio = false;
        }
    }
    void e(const char *n, const char *t)
    {
        abre(n);
        texto(t);
        cierra(1);
    }
    // A text of the EPC set (ASCII) narrowed into the scratch buffer, no allocation.
    void e(const char *n, const QString &t)
    {
        m_s.resize(size_t(t.size()));
        for (qsizetype i = 0; i < t.size(); ++i)
            m_s[size_t(i)] = char(t.at(i).unicode());
        e(n, m_s.c_str());
    }
    const char *importe(qint64 c)
    {
        std::snprintf(m_i, sizeof m_i, "%lld.%02lld", c / 100, c % 100);
        return m_i;
    }
    const char *dia(const QDate &d)
    {
        std::snprintf(m_d, sizeof m_d, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        return m_d;
    }
    void direccion(const QString &dom, const QVariant &cp, const QString &pob, const QString &prov, const QString &pais)
    {
        abre("PstlAdr");
        e("Ctry", pais.isEmpty() ? QStringLiteral("ES") : pais.toUpper());
        const QString linea1 = TEmisorSepa19::TextoEPC(dom, 70);
        if (!linea1.isEmpty())
            e("AdrLine", linea1);
        QString codigo;
        bool ok = false;
        const qlonglong v = cp.isNull() ? -1 : cp.toLongLong(&ok);
        if (ok && v >= 0)
            codigo = QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0'));
        const QString linea2 = TEmisorSepa19::TextoEPC(codigo + QLatin1Char(' ') + pob + QLatin1Char(' ') + prov, 70);
        if (linea2.size() > 5)
            e("AdrLine", linea2);
        cierra(1);
    }
    // Validated as it is parsed, no tree built: the library's cheapest complete check.
    bool valida()
    {
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(m_esquema);
        xmlParserInputBufferPtr in = v ? xmlParserInputBufferCreateMem(datos(), int(tamano()), XML_CHAR_ENCODING_NONE) : nullptr;
        const int r = in ? xmlSchemaValidateStream(v, in, XML_CHAR_ENCODING_NONE, nullptr, nullptr) : -1;
        if (v)
            xmlSchemaFreeValidCtxt(v);
        return r == 0;
    }

    xmlSchemaPtr m_esquema = nullptr;
    std::string m_doc;
    std::vector<const char *> m_pila;
    bool m_abierto = false, m_ultimoFueInicio = false;
    std::string m_s;
    char m_t[64], m_i[32], m_d[16];
};

void SueloSepa::cargaEsquemaSepa()
{
    iniciaRecursoSepa();
}

// The remittance's file by the program and by the floor, side by side on alternating runs, after
// checking that both write the same bytes.
void BM_SepaFichero(benchmark::State &state)
{
    try {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("r.xml"));
        const QByteArray carpeta = QFile::encodeName(dir.path());
        const QByteArray rutaSuelo = QFile::encodeName(dir.filePath(QStringLiteral("l.xml")));
        const AcreedorSepa a = acreedor();
        const OpcionesSepa o = opciones();
        SueloSepa suelo;
        if (!suelo.documento(a, recibos(), o))
            throw std::runtime_error("el documento del suelo no pasa el esquema");
        const QByteArray programa = TEmisorSepa19::Generar(a, recibos(), o);
        if (programa != QByteArray(suelo.datos(), qsizetype(suelo.tamano())))
            throw std::runtime_error("el suelo no escribe el mismo documento que el programa");
        bench::Intercalado medida;
        for (auto _ : state)
            medida.par(state, [&](bool esPrograma) {
                if (esPrograma) {
                    TEmisorSepa19::Guardar(ruta, TEmisorSepa19::Generar(a, recibos(), o));
                } else if (!suelo.documento(a, recibos(), o) || !guardaSincronizado(carpeta, rutaSuelo, suelo.datos(), suelo.tamano())) {
                    throw std::runtime_error("el suelo no ha podido escribir su fichero");
                }
            });
        medida.informa(state, "ms", 1e3);
        state.SetItemsProcessed(state.iterations() * kRecibos);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_SepaFichero)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::veces(20));

// 10,000 marked receipts on a fiscal-year database: the generating procedure and its bare UPDATE,
// each from the same marked state; then the verification of the remittance it made.
struct BaseRemesas {
    QTemporaryDir dir;
    QString ruta;
    std::unique_ptr<Connection> db;
    BaseRemesas()
    {
        ruta = dir.filePath(QStringLiteral("e.fdb"));
        bench::creaEjercicio(ruta);
        db = std::make_unique<Connection>(ruta, QStringLiteral("SYSDBA"), QString());
        db->connect();
        Transaction &tx = db->defaultTransaction();
        tx.start();
        db->executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
        db->executeSql(QStringLiteral("INSERT INTO TCOBRO (CODIGO, C_DIVISA) VALUES (1, 'EURO')"));
        Statement carga(*db);
        carga.prepare(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, CONCEPTO, SELECCIONADO) "
            "VALUES (:I, 1, 10, '3/10/2026', 'EURO', 'CUOTA', 0); I = I + 1; END END").arg(kRecibos), false);
        carga.execute();
        tx.commit();
    }
    void marcar()
    {
        Transaction &tx = db->defaultTransaction();
        tx.start();
        db->executeSql(QStringLiteral("UPDATE TRECIBO SET C_COBRO = NULL, SELECCIONADO = 1"));
        tx.commit();
    }
};

void BM_GeneraCobroProcedimiento(benchmark::State &state)
{
    BaseRemesas b;
    int cobro = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.marcar();
        state.ResumeTiming();
        Transaction &tx = b.db->defaultTransaction();
        tx.start();
        Statement st(*b.db);
        st.prepare(QStringLiteral("SELECT C_COBRO FROM PGENERACOBRO('A', NULL, 'EURO', '3/1/2026')"));
        st.execute();
        Row r;
        st.fetch(r);
        cobro = r[0].toInt();
        st.close();
        tx.commit();
    }
    // The verification of the remittance just made, timed on its own (after the measured loop).
    Transaction &tx = b.db->defaultTransaction();
    tx.start();
    Statement v(*b.db);
    v.prepare(QStringLiteral("SELECT COUNT(*) FROM PVALIDACOBRO(?, 190)"));
    v.setParam(0, cobro);
    QElapsedTimer t;
    t.start();
    v.execute();
    Row r;
    v.fetch(r);
    state.counters["validacion_ms"] = double(t.elapsed());
    state.counters["hallazgos"] = r[0].toDouble();
    v.close();
    tx.commit();
    state.SetItemsProcessed(state.iterations() * kRecibos);
}
BENCHMARK(BM_GeneraCobroProcedimiento)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

void BM_GeneraCobroUpdate(benchmark::State &state)
{
    BaseRemesas b;
    for (auto _ : state) {
        state.PauseTiming();
        b.marcar();
        state.ResumeTiming();
        Transaction &tx = b.db->defaultTransaction();
        tx.start();
        b.db->executeSql(QStringLiteral("UPDATE TRECIBO SET C_COBRO = 1, SELECCIONADO = 0 WHERE SELECCIONADO = 1 AND C_COBRO IS NULL"));
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRecibos);
}
BENCHMARK(BM_GeneraCobroUpdate)->Unit(benchmark::kMillisecond)->Iterations(bench::veces(5));

} // namespace

BENCHMARK_MAIN();
