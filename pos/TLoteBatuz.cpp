/*
 * Builds, compresses and sends the Bizkaia LROE batch of TicketBAI records for a date range, then
 * stores each record's answer in its ticket or invoice row. The constructor reads the company's
 * folder and identity. GenerarLROE writes the XML file and fills registros and ejercicio.
 * ComprimirGZ gzips that file, and EnviarBatuz posts the archive, logs the answer beside it and
 * matches its Registro elements to registros by position. GenerarBatuz runs these steps in that
 * order. EnviarBatuz and DatosCabeceraBatuz rely on the state GenerarLROE leaves, so they come
 * after it on the same object, and every failure raises ETicketBAI.
 */
#include "pos/TLoteBatuz.h"
#include "platform/sign/LiberaXml.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/AtomicFile.h"
#include "platform/net/HttpsPost.h"
#include "pos/TTicketBAI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <zlib.h>

#include <memory>

namespace {

// Message text for a key, with its Spanish wording and arguments, as TEnvioTBAI::Texto builds it.
QString texto(const char *clave, const char *espanol, const QVariantList &args = {})
{
    return TEnvioTBAI::Texto(clave, espanol, args);
}

// Every failure of a batch ends here as an ETicketBAI, so callers catch a single exception type.
[[noreturn]] void rechaza(const char *clave, const char *espanol, const QVariantList &args = {})
{
    throw ETicketBAI(texto(clave, espanol, args));
}

// Writes through AtomicFile; a failed write stops the batch, naming the file and the reason.
void guarda(const QString &fichero, const QByteArray &bytes)
{
    QString error;
    if (!AtomicFile::write(fichero, bytes, &error))
        rechaza("RSE_BATUZ_FICHERO", "No se pudo guardar el fichero %s: %s", {fichero, error});
}

QString json(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (ch == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (ch == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u >= 0x7f)
            // A header line carries ASCII only: every other character goes escaped.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + QLatin1Char('"');
}

// Standard Base64 with its padding, checked without decoding a thousand records.
bool esBase64(const QByteArray &b)
{
    if (b.isEmpty() || b.size() % 4 != 0)
        return false;
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = b[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            continue;
        if (c == '=' && i >= n - 2 && (i == n - 1 || b[n - 1] == '='))
            continue;
        return false;
    }
    return true;
}

// Matches element nodes by local name only; the namespace is not compared.
bool esElemento(xmlNode *n, const char *local)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

// First direct child element with that name, or null; a null parent gives null, so lookups can be
// chained without checks.
xmlNode *hijo(xmlNode *n, const char *local)
{
    for (xmlNode *h = n ? n->children : nullptr; h; h = h->next)
        if (esElemento(h, local))
            return h;
    return nullptr;
}

// Collects matches in document order across n and its following siblings, descending only into
// elements that do not match, so a match nested inside another match is not collected.
void buscaTodos(xmlNode *n, const char *local, QList<xmlNode *> &out)
{
    for (; n; n = n->next) {
        if (esElemento(n, local))
            out << n;
        else
            buscaTodos(n->children, local, out);
    }
}

// Trimmed text of all the node's descendants; a null node gives an empty string.
QString textoDe(xmlNode *n)
{
    if (!n)
        return QString();
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = c ? QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed() : QString();
    liberaXml(c);
    return t;
}

// The node's markup without indentation, decoded from UTF-8.
QString serializa(xmlDoc *doc, xmlNode *n)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> b(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(b.get(), doc, n, 0, 0);
    return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(b.get())));
}

} // namespace

// Context from the process's open database and the current TicketBAI configuration; hoy stays
// unset, so the constructor falls back to today.
TLoteBatuz::Entorno TLoteBatuz::Entorno::Global()
{
    TDM *dm = TDM::Global();
    if (!dm)
        throw ETicketBAI(TraduceMensaje(QStringLiteral("RSE_SIN_BASE_ABIERTA")));
    Entorno e;
    e.conexion = &dm->connection();
    e.config = TEnvioTBAI::ConfigActual();
    return e;
}

QString TLoteBatuz::Direccion(bool entornoPruebas)
{
    // Published reception service of the Bizkaia tax authority.
    return entornoPruebas ? QStringLiteral("https://pruesarrerak.bizkaia.eus/N3B4000M/aurkezpena")
                          : QStringLiteral("https://sarrerak.bizkaia.eus/N3B4000M/aurkezpena");
}

// Namespace of the model 240 issued-invoices request, used for a company's root element.
QString TLoteBatuz::EspacioNombresLROE()
{
    return QStringLiteral("https://www.batuz.eus/fitxategiak/batuz/LROE/esquemas/"
                          "LROE_PJ_240_1_1_FacturasEmitidas_ConSG_AltaPeticion_V1_0_2.xsd");
}

// Namespace of the model 140 income request, used when TipoEmpresa is 0.
QString TLoteBatuz::EspacioNombresLROE140()
{
    return QStringLiteral("https://www.batuz.eus/fitxategiak/batuz/LROE/esquemas/"
                          "LROE_PF_140_1_1_Ingresos_ConfacturaConSG_AltaPeticion_V1_0_2.xsd");
}

void TLoteBatuz::GenerarBatuz(const QDate &fechaFinal, const QDate &fechaInicial)
{
    GenerarBatuz(Entorno::Global(), fechaFinal, fechaInicial);
}

// The whole batch: the constructor reads the company, then the XML, the gzip beside it and the
// send follow. Each step raises ETicketBAI and stops those after it. The final date comes first in
// the arguments.
void TLoteBatuz::GenerarBatuz(const Entorno &entorno, const QDate &fechaFinal, const QDate &fechaInicial)
{
    TLoteBatuz lote(entorno);
    QString fichero, archivo;
    lote.GenerarLROE(fichero, fechaFinal, fechaInicial);
    ComprimirGZ(fichero, archivo);
    lote.EnviarBatuz(archivo);
}

TLoteBatuz::TLoteBatuz(const Entorno &entorno) : m_entorno(entorno)
{
    // A context without a connection is refused before anything is read.
    if (!m_entorno.conexion)
        throw ETicketBAI(TraduceMensaje(QStringLiteral("RSE_SIN_BASE_ABIERTA")));
    // A caller may supply hoy to fix the day that names the log folder; otherwise the current date
    // is used.
    if (!m_entorno.hoy)
        m_entorno.hoy = [] { return QDate::currentDate(); };
    Connection &c = *m_entorno.conexion;
    Transaction tx(c);
    TransactionGuard guard(tx);
    Statement st(c, &tx);
    // Only the first company row by CODIGO is used, and the read is committed before any file or
    // network work.
    st.prepare(QStringLiteral("SELECT RUTATBAI, NIF, RAZONSOCIAL, TIPOEMPRESA, PERSONAFISICA_NOMBRE, "
                              "PERSONAFISICA_APELLIDO1, PERSONAFISICA_APELLIDO2, ENTORNOPRUEBASTBAI, EPIGRAFEIAE "
                              "FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"));
    st.execute();
    Row r;
    if (!st.fetch(r))
        rechaza("RSE_TBAI_SIN_EMPRESA", "No se encuentran los datos de la empresa del ejercicio.");
    st.close();
    guard.commit();
    const QString carpeta = r.at(0).toString().trimmed();
    // The folder must already exist; only the dated log folder under it is created, in
    // GenerarLROE.
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        rechaza("RSE_TBAI_RUTA", "Debe configurar un dato válido para la ruta TBAI en la configuración local");
    // Absolute and ending in '/', so file names are appended directly.
    ruta = QDir(carpeta).absolutePath() + QLatin1Char('/');
    EmisorNIF = r.at(1).toString().trimmed();
    EmisorRazonSocial = r.at(2).toString().trimmed();
    // A null TipoEmpresa counts as 1; 0 selects model 140 here and in DatosCabeceraBatuz.
    TipoEmpresa = r.at(3).isNull() ? 1 : r.at(3).toInt();
    Nombre = r.at(4).toString().trimmed();
    Apellido1 = r.at(5).toString().trimmed();
    Apellido2 = r.at(6).toString().trimmed();
    EntornoPruebas = r.at(7).toInt() != 0;
    Epigrafe = r.at(8).toString().trimmed();
}

void TLoteBatuz::GenerarLROE(QString &fichero, const QDate &fechaFinal, const QDate &fechaInicial)
{
    // Cleared first, so no earlier run's records can pair with this run's answer.
    registros.clear();
    if (!fechaInicial.isValid() || !fechaFinal.isValid() || fechaFinal < fechaInicial)
        rechaza("RSE_BATUZ_FECHAS", "La fecha final del lote Batuz es anterior a la inicial.");
    // One LROE document declares one fiscal year.
    if (fechaInicial.year() != fechaFinal.year())
        rechaza("RSE_BATUZ_EJERCICIO", "El lote Batuz no puede abarcar dos ejercicios (%d y %d). Envíe cada año por separado.",
                {fechaInicial.year(), fechaFinal.year()});

    // One log folder per day of the run (LogBATUZ_ and hoy() as yyMMdd); mkpath also succeeds when
    // the folder exists.
    const QString carpeta = ruta + QStringLiteral("LogBATUZ_") + m_entorno.hoy().toString(QStringLiteral("yyMMdd"));
    if (!QDir().mkpath(carpeta))
        rechaza("RSE_BATUZ_CARPETA", "No se puede crear la carpeta %s", {carpeta});

    // Each row keeps its kind and code for the answer, its Base64 copy, and the two signatures
    // that fix the chain order.
    struct Fila {
        Registro reg;
        QVariant base64;
        QString firma, firmaAnterior;
    };
    QList<Fila> filas;
    {
        Connection &c = *m_entorno.conexion;
        Transaction tx(c);
        TransactionGuard guard(tx);
        Statement st(c, &tx);
        // Whole days: the time of a ticket does not move it out of its day.
        st.prepare(QStringLiteral(
            "SELECT 1 AS TIPO, T.ENCODEBASE64, T.CODIGO, T.FECHAHORA AS FECHA, T.SIGNATURETBAI, T.ANTERIORSIGNATURETBAI "
            "FROM TTICKET T "
            "JOIN TSERIE S ON S.CODIGO = T.C_SERIE WHERE T.FECHAHORA >= ? AND T.FECHAHORA < ? AND T.IDTBAI IS NOT NULL "
            "AND T.RESPUESTATBAI IS NULL AND COALESCE(T.IDRESPUESTATBAI, '99') <> '00' AND S.SUJETATBAI = 1 "
            "UNION ALL "
            "SELECT 0, F.ENCODEBASE64, F.CODIGO, F.FECHAFACTURA, F.SIGNATURETBAI, F.ANTERIORSIGNATURETBAI FROM TFACTURA F "
            "JOIN TSERIE S ON S.CODIGO = F.C_SERIE WHERE F.FECHAFACTURA >= ? AND F.FECHAFACTURA < ? AND F.IDTBAI IS NOT NULL "
            "AND F.RESPUESTATBAI IS NULL AND COALESCE(F.IDRESPUESTATBAI, '99') <> '00' AND S.SUJETATBAI = 1 "
            "ORDER BY 4, 3"));
        // A row qualifies with a record, no stored answer and no response id '00', in a series
        // subject to TicketBAI, so a record rejected earlier ('01', answer null) comes again. The
        // upper bound is the day after fechaFinal at midnight, exclusive, so a ticket at 23:59 of
        // the last day is in.
        const QDateTime desde(fechaInicial, QTime(0, 0)), hasta(fechaFinal.addDays(1), QTime(0, 0));
        st.setParam(0, desde);
        st.setParam(1, hasta);
        st.setParam(2, desde);
        st.setParam(3, hasta);
        st.execute();
        Row r;
        while (st.fetch(r))
            filas.append({{r.at(0).toInt(), r.at(2).toInt()}, r.at(1), r.at(4).toString(), r.at(5).toString()});
        st.close();
        guard.commit();
    }
    // Reordered by the signature chain, from each row's own signature and the one it names as
    // previous; the empty check applies to what this returns.
    filas = OrdenEncadenado(filas, [](const Fila &f) { return f.firma; }, [](const Fila &f) { return f.firmaAnterior; });
    if (filas.isEmpty())
        rechaza("RSE_BATUZ_SIN_DATOS", "No existen datos para la consulta");
    // A natural person declares income (model 140), each record with the activity it belongs to.
    const bool personaFisica = TipoEmpresa == 0;
    // Model 140 needs the activity code in every record; without it nothing is written.
    if (personaFisica && Epigrafe.isEmpty())
        rechaza("RSE_BATUZ_EPIGRAFE",
                "Para el modelo 140 (persona física) indique el epígrafe IAE de la actividad en los datos de la "
                "empresa. No se ha enviado el lote.");
    // Over kMaxRegistros rows, nothing is written and the user is told to split the range.
    if (filas.size() > kMaxRegistros)
        rechaza("RSE_BATUZ_MAXIMO", "Máximo de registros superado (1000). Realice la operación en varios tramos");

    // Kept for the header DatosCabeceraBatuz builds at send time.
    ejercicio = QString::number(fechaInicial.year());
    // libxml2's writer: a thousand records of several kilobytes each go straight to UTF-8, with no
    // tree of UTF-16 strings in between. Leaf elements follow the usual rule: trimmed, left out
    // when empty.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreateSize(size_t(filas.size()) * 10000 + 4096),
                                                             xmlBufferFree);
    // The buffer starts at about 10 kB per row, e.g. 1000 rows reserve 10,004,096 bytes; it still
    // grows if the records need more.
    std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)> w(xmlNewTextWriterMemory(buf.get(), 0), xmlFreeTextWriter);
    // Either allocation failing stops the batch before any output.
    if (!buf || !w)
        rechaza("RSE_BATUZ_MEMORIA", "No hay memoria suficiente para preparar el lote Batuz.");
    auto hoja = [&w](const char *nombre, const QByteArray &texto) {
        const QByteArray t = texto.trimmed();
        if (!t.isEmpty())
            xmlTextWriterWriteElement(w.get(), BAD_CAST nombre, BAD_CAST t.constData());
    };
    xmlTextWriterSetIndent(w.get(), 1);
    xmlTextWriterSetIndentString(w.get(), BAD_CAST "  ");
    xmlTextWriterStartDocument(w.get(), "1.0", "UTF-8", "no");
    // The root element and its namespace depend on the model: PF 140 for a natural person, PJ 240
    // otherwise.
    if (personaFisica)
        xmlTextWriterStartElementNS(w.get(), BAD_CAST "lrpficfcsgap", BAD_CAST "LROEPF140IngresosConFacturaConSGAltaPeticion",
                                    BAD_CAST EspacioNombresLROE140().toUtf8().constData());
    else
        xmlTextWriterStartElementNS(w.get(), BAD_CAST "lrpjfecsgap", BAD_CAST "LROEPJ240FacturasEmitidasConSGAltaPeticion",
                                    BAD_CAST EspacioNombresLROE().toUtf8().constData());
    // Header: model, chapter, operation A00, the year from fechaInicial, and the issuer's NIF and
    // name.
    xmlTextWriterStartElement(w.get(), BAD_CAST "Cabecera");
    hoja("Modelo", personaFisica ? "140" : "240");
    hoja("Capitulo", "1");
    hoja("Subcapitulo", "1.1");
    hoja("Operacion", "A00");
    hoja("Version", "1.0");
    hoja("Ejercicio", ejercicio.toUtf8());
    xmlTextWriterStartElement(w.get(), BAD_CAST "ObligadoTributario");
    hoja("NIF", EmisorNIF.toUtf8());
    hoja("ApellidosNombreRazonSocial", EmisorRazonSocial.toUtf8());
    xmlTextWriterEndElement(w.get());
    xmlTextWriterEndElement(w.get());
    xmlTextWriterStartElement(w.get(), BAD_CAST(personaFisica ? "Ingresos" : "FacturasEmitidas"));
    for (const Fila &f : filas) {
        // The stored copy as bytes, trimmed of surrounding whitespace before both the check and
        // the write.
        const QByteArray b64 = TEnvioTBAI::Bytes(f.base64).trimmed();
        // A copy that cannot be read stops the batch: sending anything else in its place would
        // only earn a rejection and hide the damaged row.
        if (!esBase64(b64))
            rechaza("RSE_BATUZ_BASE64",
                    "El registro TicketBAI del %s %d no tiene una copia Base64 legible. No se ha enviado el lote.",
                    {f.reg.tipo == 1 ? QStringLiteral("ticket") : QStringLiteral("factura"), f.reg.codigo});
        xmlTextWriterStartElement(w.get(), BAD_CAST(personaFisica ? "Ingreso" : "FacturaEmitida"));
        // The record goes as its Base64 text.
        hoja("TicketBai", b64);
        if (personaFisica) {
            // The income of the record is its own total: only the activity is added.
            xmlTextWriterStartElement(w.get(), BAD_CAST "Renta");
            xmlTextWriterStartElement(w.get(), BAD_CAST "DetalleRenta");
            hoja("Epigrafe", Epigrafe.toUtf8());
            xmlTextWriterEndElement(w.get());
            xmlTextWriterEndElement(w.get());
        }
        xmlTextWriterEndElement(w.get());
        // registros grows in the order the elements are written, which is the order EnviarBatuz
        // pairs with the answers.
        registros << f.reg;
    }
    // Ending the document closes every element still open and flushes; a negative result means the
    // output is incomplete.
    if (xmlTextWriterEndDocument(w.get()) < 0)
        rechaza("RSE_BATUZ_MEMORIA", "No hay memoria suficiente para preparar el lote Batuz.");
    // The writer is freed before buf is read, so its output is all in buf and nothing writes to it
    // afterwards.
    w.reset();

    // Named by the range as LROE_, the two yyMMdd dates and .xml; the same range on the same day
    // replaces the earlier file.
    fichero = carpeta + QStringLiteral("/LROE_") + fechaInicial.toString(QStringLiteral("yyMMdd")) + QLatin1Char('_')
              + fechaFinal.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".xml");
    // fromRawData wraps buf without copying, and buf lives until the method returns, after the
    // write.
    guarda(fichero, QByteArray::fromRawData(reinterpret_cast<const char *>(xmlBufferContent(buf.get())),
                                            qsizetype(xmlBufferLength(buf.get()))));
}

void TLoteBatuz::ComprimirGZ(const QString &fichero, QString &archivo)
{
    // Reads the whole XML into memory and writes its gzip version beside it.
    QFile in(fichero);
    if (!in.open(QIODevice::ReadOnly))
        rechaza("RSE_BATUZ_LEER", "No se puede leer el fichero %s", {fichero});
    const QByteArray datos = in.readAll();
    in.close();
    const QFileInfo fi(fichero);
    // completeBaseName drops only the last suffix: LROE_a_b.xml becomes LROE_a_b.gz.
    archivo = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".gz");

    // windowBits 15 + 16 makes deflate write a gzip header and trailer instead of zlib's.
    z_stream z{};
    // Base64 text packs nearly as well at the fastest level, at a third of the time.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        rechaza("RSE_BATUZ_GZ", "No se pudo comprimir el fichero %s", {fichero});
    // deflateBound, taken after deflateInit2, bounds the output for this input, with 32 bytes to
    // spare, so one deflate call with Z_FINISH can end the stream; any result but Z_STREAM_END
    // stops the batch.
    QByteArray out(qsizetype(deflateBound(&z, uLong(datos.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.constData()));
    z.avail_in = uInt(datos.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd releases the stream, and the buffer is cut to it.
    const qsizetype n = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        rechaza("RSE_BATUZ_GZ", "No se pudo comprimir el fichero %s", {fichero});
    out.truncate(n);
    // The rename replaces an older archive of the same name only once the new one is complete.
    guarda(archivo, out);
}

QString TLoteBatuz::DatosCabeceraBatuz() const
{
    // JSON for the eus-bizkaia-n3-data header, e.g.
    // {"con":"LROE","apa":"1.1","inte":{"nif":…,"nrs":…},"drs":{"mode":"240","ejer":…}}.
    // TipoEmpresa 1 sends the company name as nrs, and any other value sends first name and both
    // surnames. The mode is 140 only for 0, and ejer is the year GenerarLROE set, empty before it.
    QString inte = QStringLiteral("{\"nif\":") + json(EmisorNIF.isEmpty() ? QString() : EmisorNIF);
    if (TipoEmpresa == 1)
        inte += QStringLiteral(",\"nrs\":") + json(EmisorRazonSocial);
    else
        inte += QStringLiteral(",\"nrs\":") + json(Nombre) + QStringLiteral(",\"ap1\":") + json(Apellido1)
                + QStringLiteral(",\"ap2\":") + json(Apellido2);
    inte += QLatin1Char('}');
    return QStringLiteral("{\"con\":\"LROE\",\"apa\":\"1.1\",\"inte\":") + inte + QStringLiteral(",\"drs\":{\"mode\":")
           + json(TipoEmpresa != 0 ? QStringLiteral("240") : QStringLiteral("140")) + QStringLiteral(",\"ejer\":")
           + json(ejercicio) + QStringLiteral("}}");
}

// Whole file decoded as UTF-8; a file that cannot be opened stops the batch, naming it.
QString TLoteBatuz::LeerFicheroTexto(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        rechaza("RSE_BATUZ_LEER", "No se puede leer el fichero %s", {fichero});
    return QString::fromUtf8(f.readAll());
}

void TLoteBatuz::EnviarBatuz(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        rechaza("RSE_BATUZ_LEER", "No se puede leer el fichero %s", {archivo});
    HttpsPost::Peticion p;
    p.cuerpo = f.readAll();
    f.close();
    // The address for the configured environment, combined with the configuration's base URL by
    // TEnvioTBAI::ConBase.
    p.url = TEnvioTBAI::ConBase(Direccion(EntornoPruebas), m_entorno.config.baseUrl);
    p.tipoContenido = "application/octet-stream";
    p.maxRespuesta = kMaxRespuesta;
    // curl asks for a gzip answer itself, so that it also inflates one.
    p.aceptaGzip = true;
    // After json() the data header is pure ASCII, so the Latin-1 conversion loses nothing.
    p.cabeceras = {"Content-Encoding: gzip", "eus-bizkaia-n3-version: 1.0",
                   "eus-bizkaia-n3-content-type: application/xml",
                   "eus-bizkaia-n3-data: " + DatosCabeceraBatuz().toLatin1()};
    p.ficheroCA = m_entorno.config.ficheroCA;
    p.conexionMs = m_entorno.config.conexionMs;
    p.sinDatosMs = m_entorno.config.sinDatosMs;
    // Certificate and key from the configuration, in PEM form, for the client side of the
    // connection.
    TEnvioTBAI::CredencialPem(m_entorno.config.certificado, m_entorno.config.clave, p.certificadoPem, p.clavePem);
    HttpsPost::Respuesta r;
    try {
        r = HttpsPost::post(p);
    } catch (const NetError &e) {
        rechaza("RSE_BATUZ_ENVIO", "No se pudo enviar el lote Batuz: %s", {e.message()});
    }

    const QFileInfo fi(archivo);
    // The answer files sit beside the archive: rs_ plus its base name, with .log for headers and
    // .xml for the body.
    const QString base = fi.path() + QStringLiteral("/rs_") + fi.completeBaseName();
    QByteArray log;
    QByteArray tipoRespuesta, codigoRespuesta, mensaje;
    // Every header is logged as "name : value", and the three n3 answer headers are picked by
    // case-insensitive name.
    for (const auto &h : r.cabeceras) {
        log += h.first + " : " + h.second + "\r\n";
        const QByteArray n = h.first.toLower();
        if (n == "eus-bizkaia-n3-tipo-respuesta")
            tipoRespuesta = h.second;
        else if (n == "eus-bizkaia-n3-codigo-respuesta")
            codigoRespuesta = h.second;
        else if (n == "eus-bizkaia-n3-mensaje-respuesta")
            mensaje = h.second;
    }
    // Both files are written before any check, so a rejected or unreadable answer stays on disk
    // for the message to point at.
    guarda(base + QStringLiteral(".log"), log);
    guarda(base + QStringLiteral(".xml"), r.cuerpo);

    // Any status outside 200–299 stops before the body is parsed, and no row changes.
    if (r.estado < 200 || r.estado > 299)
        rechaza("RSE_BATUZ_HTTP", "El servicio Batuz ha respondido con el error HTTP %d. Vea %s", {int(r.estado), base + QStringLiteral(".log")});
    // A batch-level Incorrecto rejects everything and updates no row, so the same records qualify
    // for the next batch.
    if (tipoRespuesta.trimmed().compare("Incorrecto", Qt::CaseInsensitive) == 0)
        rechaza("RSE_BATUZ_RECHAZADO", "El servicio Batuz ha rechazado el lote: %s %s",
                {QString::fromUtf8(codigoRespuesta), QString::fromUtf8(mensaje)});

    // An empty body counts as invalid. Parsing never fetches from the network and prints no
    // errors, and a document that declares a DTD is refused.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        r.cuerpo.isEmpty() ? nullptr
                           : xmlReadMemory(r.cuerpo.constData(), int(r.cuerpo.size()), nullptr, nullptr,
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc || doc->intSubset || !xmlDocGetRootElement(doc.get()))
        rechaza("RSE_BATUZ_RESPUESTA", "La respuesta del servicio Batuz no es válida. Vea %s", {base + QStringLiteral(".xml")});
    QList<xmlNode *> respuestas;
    // Every Registro element under the root, in document order.
    buscaTodos(xmlDocGetRootElement(doc.get()), "Registro", respuestas);
    // The service answers the records in the order they were sent.
    if (respuestas.size() != registros.size())
        rechaza("RSE_BATUZ_RESPUESTA", "La respuesta del servicio Batuz no es válida. Vea %s", {base + QStringLiteral(".xml")});

    // All row updates share one transaction, committed only after the last one.
    Connection &c = *m_entorno.conexion;
    Transaction tx(c);
    TransactionGuard guard(tx);
    for (int i = 0; i < registros.size(); ++i) {
        // A Registro without SituacionRegistro reads as an empty state and code.
        xmlNode *sit = hijo(respuestas[i], "SituacionRegistro");
        const QString estado = textoDe(hijo(sit, "EstadoRegistro"));
        const QString codigo = textoDe(hijo(sit, "CodigoErrorRegistro"));
        // Accepted means Correcto, AceptadoConErrores, or an error code TEnvioTBAI lists as
        // already registered.
        const bool aceptado = estado.compare(QStringLiteral("Correcto"), Qt::CaseInsensitive) == 0
                              || estado.compare(QStringLiteral("AceptadoConErrores"), Qt::CaseInsensitive) == 0
                              || TEnvioTBAI::CodigosYaRegistrado().contains(codigo);
        const QString tabla = registros[i].tipo == 1 ? QStringLiteral("TTICKET") : QStringLiteral("TFACTURA");
        Statement st(c, &tx);
        st.prepare(QStringLiteral("UPDATE %1 SET RESPUESTATBAI = ?, CODIGORESPUESTATBAI = ?, IDRESPUESTATBAI = ?, "
                                  "FECHARESPUESTATBAI = ? WHERE CODIGO = ?")
                       .arg(tabla));
        // An accepted row keeps its Registro markup, the code if any and response id 00, which
        // takes it out of later batches.
        if (aceptado) {
            st.setParam(0, serializa(doc.get(), respuestas[i]));
            st.setParam(1, codigo.isEmpty() ? QVariant() : QVariant(codigo));
            st.setParam(2, QStringLiteral("00"));
        } else {
            // A rejected row stores "code description" cut to 200 characters, no answer and id 01;
            // since RESPUESTATBAI stays null, the next batch picks it up again.
            QString texto = (codigo + QLatin1Char(' ') + textoDe(hijo(sit, "DescripcionErrorRegistroES"))).trimmed();
            texto.truncate(200);
            st.setParam(0, QVariant());
            st.setParam(1, texto);
            st.setParam(2, QStringLiteral("01"));
        }
        // The answer's time is this machine's current local time.
        st.setParam(3, QDateTime::currentDateTime());
        st.setParam(4, registros[i].codigo);
        st.execute();
        st.close();
    }
    guard.commit();
}
