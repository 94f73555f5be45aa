// Remittances:
//  - a 10,000-receipt remittance (500 due dates, both sequences) to its SEPA file through the
//    program's writer (checks, document, synced save under a temporary name renamed over the file),
//    against a bare libxml2 text writer building the same document from the same rows after the
//    same checks (the writer's own check routine), written to a temporary file that is synced,
//    renamed and its folder synced. Goal: <= 1.5x the bare writer (medians of 5);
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
#include <fcntl.h>
#include <libxml/xmlwriter.h>
#include <unistd.h>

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

void BM_SepaEmisor(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("r.xml"));
    for (auto _ : state)
        TEmisorSepa19::Guardar(ruta, TEmisorSepa19::Generar(acreedor(), recibos(), opciones()));
    state.SetItemsProcessed(state.iterations() * kRecibos);
}
BENCHMARK(BM_SepaEmisor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);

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

// The same document written straight with libxml2's text writer into memory: the same checks,
// grouping, cents and the text cleaning the file needs, then the synced save.
void BM_SepaLibxml2(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray carpeta = QFile::encodeName(dir.path());
    const QByteArray ruta = QFile::encodeName(dir.filePath(QStringLiteral("l.xml")));
    const AcreedorSepa a = acreedor();
    const OpcionesSepa o = opciones();
    for (auto _ : state) {
        TEmisorSepa19::Comprobar(a, recibos(), o);
        QMap<QPair<QDate, int>, QList<const ReciboSepa *>> grupos;
        qint64 total = 0;
        for (const ReciboSepa &r : recibos()) {
            grupos[qMakePair(r.vence, r.tipoAdeudo.toInt() ? 1 : 0)] << &r;
            total += TEmisorSepa19::Centimos(r.importe);
        }
        xmlBufferPtr memoria = xmlBufferCreateSize(size_t(2048 + 1600 * recibos().size()));
        xmlTextWriterPtr w = xmlNewTextWriterMemory(memoria, 0);
        xmlTextWriterSetIndent(w, 1);
        auto e = [w](const char *n, const QString &t) {
            xmlTextWriterWriteElement(w, BAD_CAST n, BAD_CAST t.toUtf8().constData());
        };
        auto abre = [w](const char *n) { xmlTextWriterStartElement(w, BAD_CAST n); };
        auto cierra = [w] { xmlTextWriterEndElement(w); };
        auto dir = [&](const QString &d, const QVariant &cp, const QString &pob, const QString &prov) {
            abre("PstlAdr");
            e("Ctry", QStringLiteral("ES"));
            e("AdrLine", TEmisorSepa19::TextoEPC(d, 70));
            e("AdrLine", TEmisorSepa19::TextoEPC(QStringLiteral("%1 %2 %3").arg(cp.toInt(), 5, 10, QLatin1Char('0')).arg(pob, prov), 70));
            cierra();
        };
        xmlTextWriterStartDocument(w, nullptr, "UTF-8", "no");
        abre("Document");
        xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns", BAD_CAST "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02");
        abre("CstmrDrctDbtInitn");
        abre("GrpHdr");
        e("MsgId", o.idMensaje);
        e("CreDtTm", o.emision.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
        e("NbOfTxs", QString::number(recibos().size()));
        e("CtrlSum", TEmisorSepa19::Importe(total));
        abre("InitgPty"); e("Nm", TEmisorSepa19::TextoEPC(a.nombre, 70)); abre("Id"); abre("OrgId"); abre("Othr");
        e("Id", a.at02); abre("SchmeNm"); e("Cd", QStringLiteral("CORE")); cierra(); cierra(); cierra(); cierra(); cierra();
        cierra();
        for (auto it = grupos.cbegin(); it != grupos.cend(); ++it) {
            const QString seq = it.key().second ? QStringLiteral("RCUR") : QStringLiteral("FRST");
            qint64 suma = 0;
            for (const ReciboSepa *r : it.value())
                suma += TEmisorSepa19::Centimos(r->importe);
            abre("PmtInf");
            e("PmtInfId", UUtilSepa::GenerarIdPagoSepa(QStringLiteral("1"), it.key().first) + QLatin1Char('-') + seq);
            e("PmtMtd", QStringLiteral("DD"));
            e("NbOfTxs", QString::number(it.value().size()));
            e("CtrlSum", TEmisorSepa19::Importe(suma));
            abre("PmtTpInf"); abre("SvcLvl"); e("Cd", QStringLiteral("SEPA")); cierra(); abre("LclInstrm"); e("Cd", QStringLiteral("CORE"));
            cierra(); e("SeqTp", seq); cierra();
            e("ReqdColltnDt", it.key().first.toString(QStringLiteral("yyyy-MM-dd")));
            abre("Cdtr"); e("Nm", TEmisorSepa19::TextoEPC(a.nombre, 70)); dir(a.domicilio, a.cpostal, a.poblacion, a.provincia); cierra();
            abre("CdtrAcct"); abre("Id"); e("IBAN", a.iban); cierra(); cierra();
            abre("CdtrAgt"); abre("FinInstnId"); e("BIC", a.bic); cierra(); cierra();
            e("ChrgBr", QStringLiteral("SLEV"));
            abre("CdtrSchmeId"); abre("Id"); abre("PrvtId"); abre("Othr"); e("Id", a.at02); abre("SchmeNm");
            e("Prtry", QStringLiteral("SEPA")); cierra(); cierra(); cierra(); cierra(); cierra();
            for (const ReciboSepa *r : it.value()) {
                abre("DrctDbtTxInf");
                abre("PmtId"); e("EndToEndId", UUtilSepa::GenerarIdReciboSepa(QString::number(r->codigo), r->vence)); cierra();
                abre("InstdAmt");
                xmlTextWriterWriteAttribute(w, BAD_CAST "Ccy", BAD_CAST "EUR");
                xmlTextWriterWriteString(w, BAD_CAST TEmisorSepa19::Importe(TEmisorSepa19::Centimos(r->importe)).toUtf8().constData());
                cierra();
                abre("DrctDbtTx"); abre("MndtRltdInf"); e("MndtId", UUtilSepa::FormatearMandatoSepa(r->cliente.toInt()));
                e("DtOfSgntr", r->firmaMandato.toString(QStringLiteral("yyyy-MM-dd"))); cierra(); cierra();
                abre("DbtrAgt"); abre("FinInstnId"); e("BIC", r->bic); cierra(); cierra();
                abre("Dbtr"); e("Nm", TEmisorSepa19::TextoEPC(r->razonSocial, 70)); dir(r->domicilio, r->cpostal, r->poblacion, r->provincia);
                cierra();
                abre("DbtrAcct"); abre("Id"); e("IBAN", UUtilSepa::CleanIBAN(r->iban)); cierra(); cierra();
                abre("RmtInf"); e("Ustrd", TEmisorSepa19::TextoEPC(r->concepto, 140)); cierra();
                cierra();
            }
            cierra();
        }
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w);
        if (!guardaSincronizado(carpeta, ruta, reinterpret_cast<const char *>(xmlBufferContent(memoria)),
                                size_t(xmlBufferLength(memoria))))
            state.SkipWithError("save failed");
        xmlBufferFree(memoria);
    }
    state.SetItemsProcessed(state.iterations() * kRecibos);
}
BENCHMARK(BM_SepaLibxml2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);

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
