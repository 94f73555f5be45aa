#include "forms/admin/TLectorImportacion.h"

#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/Cp1252.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <zlib.h>

namespace {

QString num(qint64 v)
{
    return QString::number(v);
}

quint16 le16(const QByteArray &d, qint64 p)
{
    return quint16(uchar(d[p])) | quint16(uchar(d[p + 1])) << 8;
}
quint32 le32(const QByteArray &d, qint64 p)
{
    return quint32(le16(d, p)) | quint32(le16(d, p + 2)) << 16;
}

// The members of a zip archive by name, inflated on demand. Only stored and deflated members are
// known; sizes are bounded so a crafted archive cannot exhaust memory.
class Zip
{
public:
    explicit Zip(const QByteArray &datos) : m_d(datos)
    {
        const qint64 n = m_d.size();
        qint64 fin = -1;
        for (qint64 p = n - 22; p >= 0 && p >= n - 22 - 65535; --p)
            if (le32(m_d, p) == 0x06054b50) {
                fin = p;
                break;
            }
        if (fin < 0)
            throw TUtilAdministracion::Error("RSE_NO_XLSX");
        const int entradas = le16(m_d, fin + 10);
        qint64 p = le32(m_d, fin + 16);
        for (int i = 0; i < entradas; ++i) {
            if (p + 46 > n || le32(m_d, p) != 0x02014b50)
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
            Entrada e;
            e.metodo = le16(m_d, p + 10);
            e.crc = le32(m_d, p + 16);
            e.comprimido = le32(m_d, p + 20);
            e.tamano = le32(m_d, p + 24);
            const int ln = le16(m_d, p + 28), lx = le16(m_d, p + 30), lc = le16(m_d, p + 32);
            e.local = le32(m_d, p + 42);
            if (p + 46 + ln > n)
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
            m_entradas.insert(QString::fromUtf8(m_d.mid(p + 46, ln)), e);
            p += 46 + ln + lx + lc;
        }
    }
    bool contiene(const QString &nombre) const { return m_entradas.contains(nombre); }
    QByteArray lee(const QString &nombre) const
    {
        const auto it = m_entradas.constFind(nombre);
        if (it == m_entradas.cend())
            return {};
        const Entrada &e = *it;
        const qint64 p = e.local;
        if (p + 30 > m_d.size() || le32(m_d, p) != 0x04034b50)
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        const qint64 ini = p + 30 + le16(m_d, p + 26) + le16(m_d, p + 28);
        if (ini + qint64(e.comprimido) > m_d.size())
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        // What a part inflates to is bounded, each and all together: a few kilobytes of zip can
        // hold hundreds of megabytes of blanks.
        m_inflado += e.tamano;
        if (e.tamano > kMaxParte || m_inflado > kMaxParte)
            throw TUtilAdministracion::Error("RSE_XLSX_GRANDE_DESCOMPRIMIDO", {nombre, num(kMaxParte / (1024 * 1024))});
        auto compruebaCrc = [&](const QByteArray &b) {
            if (quint32(crc32(0L, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size()))) != e.crc)
                throw TUtilAdministracion::Error("RSE_XLSX_CRC", {nombre});
            return b;
        };
        if (e.metodo == 0) {
            if (e.comprimido != e.tamano)
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
            // A copy: the archive's bytes may be a mapping of the file.
            return compruebaCrc(QByteArray(m_d.constData() + ini, e.comprimido));
        }
        if (e.metodo != 8)
            throw TUtilAdministracion::Error("RSE_XLSX_COMPRESION");
        QByteArray salida(qsizetype(e.tamano), Qt::Uninitialized);
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            throw TUtilAdministracion::Error("RSE_XLSX_DESCOMPRIMIR");
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_d.constData() + ini));
        z.avail_in = e.comprimido;
        z.next_out = reinterpret_cast<Bytef *>(salida.data());
        z.avail_out = e.tamano;
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (r != Z_STREAM_END || z.total_out != e.tamano)
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        return compruebaCrc(salida);
    }

private:
    struct Entrada {
        int metodo = 0;
        quint32 crc = 0, comprimido = 0, tamano = 0, local = 0;
    };
    static constexpr qint64 kMaxParte = 256LL * 1024 * 1024;
    QByteArray m_d;
    QHash<QString, Entrada> m_entradas;
    mutable qint64 m_inflado = 0;
};

// A part that declares a DTD may carry entities (external ones included): none is read.
void sinDtd(QXmlStreamReader &x, const QString &parte)
{
    if (x.tokenType() == QXmlStreamReader::DTD || x.tokenType() == QXmlStreamReader::EntityReference)
        throw TUtilAdministracion::Error("RSE_XLSX_ENTIDADES", {parte});
}

constexpr int kMaxCadenas = 2000000;     // shared strings
constexpr qint64 kMaxCeldas = 5000000;   // cells of a sheet

// "BC12" -> 54 (0-based column), -1 when the reference holds no letters.
int columnaDe(QStringView ref)
{
    int c = 0, letras = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
        if (++letras > 3)
            return -1;
    }
    return letras ? c - 1 : -1;
}

QStringList cadenasCompartidas(const QByteArray &xml)
{
    QStringList r;
    if (xml.isEmpty())
        return r;   // a workbook with no text cells has no such part
    QXmlStreamReader x(xml);
    QString actual;
    bool enSi = false;
    while (!x.atEnd()) {
        x.readNext();
        sinDtd(x, QStringLiteral("xl/sharedStrings.xml"));
        if (x.isStartElement() && x.name() == u"si") {
            enSi = true;
            actual.clear();
        } else if (x.isStartElement() && x.name() == u"t" && enSi) {
            actual += x.readElementText();
        } else if (x.isStartElement() && x.name() == u"rPh") {
            x.skipCurrentElement();   // phonetic hints are not part of the text
        } else if (x.isEndElement() && x.name() == u"si") {
            enSi = false;
            r << actual;
            if (r.size() > kMaxCadenas)
                throw TUtilAdministracion::Error("RSE_XLSX_DEMASIADOS_TEXTOS", {num(kMaxCadenas)});
        }
    }
    if (x.hasError())
        throw TUtilAdministracion::Error("RSE_XLSX_TEXTOS_DANADOS");
    return r;
}

// Target of the first sheet, from the workbook and its relations.
QString primeraHoja(const Zip &zip)
{
    QString rid;
    QXmlStreamReader wb(zip.lee(QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd() && rid.isEmpty()) {
        wb.readNext();
        sinDtd(wb, QStringLiteral("xl/workbook.xml"));
        if (wb.isStartElement() && wb.name() == u"sheet")
            for (const auto &a : wb.attributes())
                if (a.name() == u"id")
                    rid = a.value().toString();
    }
    if (!rid.isEmpty()) {
        QXmlStreamReader rels(zip.lee(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            sinDtd(rels, QStringLiteral("xl/_rels/workbook.xml.rels"));
            if (rels.isStartElement() && rels.name() == u"Relationship"
                && rels.attributes().value(QStringLiteral("Id")) == rid) {
                QString t = rels.attributes().value(QStringLiteral("Target")).toString();
                if (t.startsWith(QLatin1Char('/')))
                    return t.mid(1);
                return QStringLiteral("xl/") + t;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// Bytes at the end of `b` that begin a UTF-8 sequence not yet complete (0-3): they wait for the
// next chunk, so each chunk decodes on its own.
qsizetype colaUtf8(const QByteArray &b)
{
    const qsizetype n = b.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const uchar c = uchar(b.at(n - k));
        if ((c & 0xC0) == 0x80)
            continue;
        if (c < 0xC0)
            return 0;
        const qsizetype largo = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return largo > k ? k : 0;
    }
    return 0;
}

} // namespace

class TLectorImportacion::Fuente
{
public:
    virtual ~Fuente() = default;
    virtual bool siguiente(TFilaImportacion &fila, qint64 dadas) = 0;
};

namespace {

// Delimited text, decoded and split a chunk at a time. The state of the split (inside quotes, a
// quote or a carriage return waiting for the next character) survives the chunk's end.
class FuenteTexto : public TLectorImportacion::Fuente
{
public:
    FuenteTexto(std::unique_ptr<QIODevice> dispositivo, const TLectorImportacion::Opciones &o)
        : m_dev(std::move(dispositivo)), m_o(o)
    {
    }

    bool siguiente(TFilaImportacion &salida, qint64 dadas) override
    {
        for (;;) {
            if (m_pos >= m_buf.size()) {
                if (!rellena())
                    return alFinal(salida, dadas);
                continue;
            }
            const QChar *d = m_buf.constData();
            const qsizetype n = m_buf.size();
            const QChar c = d[m_pos++];
            if (m_crPendiente) {
                m_crPendiente = false;
                if (c == u'\n')
                    continue;
            }
            if (m_comillaPendiente) {
                m_comillaPendiente = false;
                if (c == u'"') {
                    m_campo += u'"';
                    continue;
                }
                m_comillas = false;   // the quote closed the text; `c` is read outside it
            }
            if (m_comillas) {
                if (c == u'"') {
                    m_comillaPendiente = true;
                } else {
                    // The text up to the next quote, taken at once.
                    qsizetype j = m_pos;
                    while (j < n && d[j] != u'"')
                        ++j;
                    m_campo.append(d + m_pos - 1, j - m_pos + 1);
                    m_pos = j;
                }
            } else if (c == u'"' && m_campo.isEmpty() && !m_campoConComillas) {
                m_comillas = m_campoConComillas = true;
            } else if (c == m_o.separador) {
                cierraCampo();
            } else if (c == u'\r' || c == u'\n') {
                m_crPendiente = c == u'\r';
                if (cierraFila(salida))
                    return true;
            } else {
                // The cell holds `c` now, so a quote is plain text until the cell ends: the rest
                // of the cell is taken at once.
                const QChar sep = m_o.separador;
                qsizetype j = m_pos;
                while (j < n && d[j] != sep && d[j] != u'\n' && d[j] != u'\r')
                    ++j;
                m_campo.append(d + m_pos - 1, j - m_pos + 1);
                m_pos = j;
            }
        }
    }

private:
    static constexpr qint64 kTrozo = 256 * 1024;

    void cuenta()
    {
        if (++m_celdas > TLectorImportacion::kMaxCeldasTexto)
            throw TUtilAdministracion::Error("RSE_IMP_DEMASIADAS_CELDAS", {num(TLectorImportacion::kMaxCeldasTexto)});
    }
    void cierraCampo()
    {
        cuenta();
        m_fila << m_campo;
        m_campo.clear();
        m_campoConComillas = false;
    }
    // True when the line was a row (a blank line is none).
    bool cierraFila(TFilaImportacion &salida)
    {
        cierraCampo();
        const bool fila = !(m_fila.size() == 1 && m_fila.first().isEmpty());
        if (fila)
            salida = TFilaImportacion(m_fila);
        m_fila.clear();
        return fila;
    }
    bool alFinal(TFilaImportacion &salida, qint64 dadas)
    {
        if (m_comillaPendiente) {
            m_comillaPendiente = false;
            m_comillas = false;
        }
        if (m_comillas)
            throw TUtilAdministracion::Error("RSE_COMILLAS_ABIERTAS", {num(dadas + 1)});
        if (!m_campo.isEmpty() || !m_fila.isEmpty())
            return cierraFila(salida);
        return false;
    }

    // Decodes the next chunk into m_buf; false at the end of the file. The bytes and the decoded
    // text reuse their buffers from chunk to chunk: a fresh block of this size each time is memory
    // mapped and unmapped by the allocator, a cost paid again on every chunk.
    bool rellena()
    {
        if (m_fin)
            return false;
        const qsizetype cola = m_cola.size();
        m_bytes.resize(cola + kTrozo);
        std::copy(m_cola.cbegin(), m_cola.cend(), m_bytes.begin());
        qint64 leidos = m_dev->read(m_bytes.data() + cola, kTrozo);
        if (leidos <= 0) {
            leidos = 0;
            if (!m_dev->atEnd())
                throw TUtilAdministracion::Error("RSE_IMP_NO_LEE", {m_dev->errorString()});
        }
        m_bytes.resize(cola + leidos);
        const bool ultimo = leidos == 0;
        const bool primero = m_primero;
        m_primero = false;
        m_pos = 0;
        if (m_o.codificacion == TLectorImportacion::Codificacion::Utf8) {
            const qsizetype sin = m_bytes.size() - (ultimo ? 0 : colaUtf8(m_bytes));
            m_cola = m_bytes.mid(sin);
            m_buf.resize(m_utf8.requiredSpace(sin));
            const QChar *fin = m_utf8.appendToBuffer(m_buf.data(), QByteArrayView(m_bytes.constData(), sin));
            m_buf.resize(fin - m_buf.constData());
            if (m_utf8.hasError())
                throw TUtilAdministracion::Error("RSE_NO_UTF8");
            if (primero && m_buf.startsWith(QChar(0xFEFF)))
                m_pos = 1;
        } else {
            if (primero && m_bytes.startsWith("\xEF\xBB\xBF"))
                throw TUtilAdministracion::Error("RSE_ES_UTF8");
            compruebaQueNoEsUtf8(m_bytes, ultimo);
            m_buf = Cp1252::decode(m_bytes);
        }
        if (m_buf.contains(QChar(0)))
            throw TUtilAdministracion::Error("RSE_IMP_NO_TEXTO");
        m_fin = ultimo;
        return !ultimo || m_pos < m_buf.size();
    }

    // Non-ASCII text that is valid UTF-8 is almost never Windows-1252 (its letters would read as
    // "Ã±"): reported, not imported as mojibake. Known only once the whole file has been seen.
    void compruebaQueNoEsUtf8(const QByteArray &trozo, bool ultimo)
    {
        if (!m_puedeSerUtf8)
            return;
        QByteArray b = m_colaPrueba + trozo;
        const qsizetype cola = ultimo ? 0 : colaUtf8(b);
        m_colaPrueba = b.right(cola);
        b.chop(cola);
        if (!m_noAscii)
            m_noAscii = std::any_of(b.cbegin(), b.cend(), [](char c) { return uchar(c) >= 0x80; });
        const QString descarte = m_prueba.decode(b);   // decoding happens on conversion
        if (m_prueba.hasError())
            m_puedeSerUtf8 = false;
        else if (ultimo && m_noAscii)
            throw TUtilAdministracion::Error("RSE_ES_UTF8");
    }

    std::unique_ptr<QIODevice> m_dev;
    TLectorImportacion::Opciones m_o;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder m_prueba{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QByteArray m_bytes, m_cola, m_colaPrueba;
    bool m_primero = true, m_fin = false, m_puedeSerUtf8 = true, m_noAscii = false;
    QString m_buf;
    qsizetype m_pos = 0;
    qint64 m_celdas = 0;
    QStringList m_fila;
    QString m_campo;
    bool m_comillas = false, m_campoConComillas = false, m_comillaPendiente = false, m_crPendiente = false;
};

// The first sheet of a workbook, a row at a time. The archive, its shared strings and the sheet's
// XML are held (each bounded); rows are read from the XML as asked and kept sparse.
class FuenteXlsx : public TLectorImportacion::Fuente
{
public:
    // `datos` may be a mapping of `fichero`, which then stays open as long as this source.
    FuenteXlsx(const QByteArray &datos, std::unique_ptr<QFile> fichero) : m_fichero(std::move(fichero))
    {
        if (!datos.startsWith("PK"))
            throw TUtilAdministracion::Error("RSE_NO_XLSX");
        Zip zip(datos);
        if (!zip.contiene(QStringLiteral("xl/workbook.xml")))
            throw TUtilAdministracion::Error("RSE_NO_XLSX");
        m_compartidas = cadenasCompartidas(zip.lee(QStringLiteral("xl/sharedStrings.xml")));
        m_hoja = primeraHoja(zip);
        // The first sheet's target must be a worksheet (not the workbook, not a part elsewhere).
        if (!m_hoja.startsWith(QLatin1String("xl/worksheets/")) || m_hoja.contains(QLatin1String("..")))
            throw TUtilAdministracion::Error("RSE_XLSX_HOJA_NO_VALIDA", {m_hoja});
        if (!zip.contiene(m_hoja))
            throw TUtilAdministracion::Error("RSE_XLSX_SIN_HOJA");
        m_xmlHoja = zip.lee(m_hoja);
        m_x.addData(m_xmlHoja);
    }

    bool siguiente(TFilaImportacion &fila, qint64) override
    {
        fila.clear();
        int filaActual = -1;
        while (!m_x.atEnd()) {
            m_x.readNext();
            sinDtd(m_x, m_hoja);
            if (m_x.isStartElement() && m_x.name() == u"row") {
                fila.clear();
                filaActual = m_x.attributes().value(QStringLiteral("r")).toInt();
            } else if (m_x.isEndElement() && m_x.name() == u"row") {
                fila.quitaVaciasAlFinal();
                // Empty rows are skipped, like blank lines of a text file.
                if (!fila.isEmpty())
                    return true;
                filaActual = -1;
            } else if (m_x.isStartElement() && m_x.name() == u"c" && filaActual >= 0) {
                celda(fila, filaActual);
            }
        }
        if (m_x.hasError())
            throw TUtilAdministracion::Error("RSE_XLSX_HOJA_DANADA", {m_x.errorString()});
        fila.clear();
        return false;
    }

private:
    void celda(TFilaImportacion &fila, int filaActual)
    {
        const auto at = m_x.attributes();
        const QString tipo = at.value(QStringLiteral("t")).toString();
        int col = columnaDe(at.value(QStringLiteral("r")));
        if (col < 0)
            col = fila.size();
        if (col > 16383)
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        const QString ref = at.value(QStringLiteral("r")).isEmpty()
                                ? TLectorImportacion::ColumnaDeReferencia(col) + num(filaActual)
                                : at.value(QStringLiteral("r")).toString();
        // A cell repeated or before its left neighbour would silently replace a value.
        if (col < fila.size())
            throw TUtilAdministracion::Error("RSE_XLSX_CELDA_DESORDENADA", {ref});
        QString valor;
        bool formula = false, cacheado = false;
        while (!m_x.atEnd()) {
            m_x.readNext();
            sinDtd(m_x, m_hoja);
            if (m_x.isEndElement() && m_x.name() == u"c")
                break;
            if (m_x.isStartElement() && m_x.name() == u"f")
                formula = true;
            if (m_x.isStartElement() && (m_x.name() == u"v" || m_x.name() == u"t")) {
                cacheado = cacheado || m_x.name() == u"v";
                valor += m_x.readElementText();
            }
        }
        // A formula is imported by the value it had when saved; without one, or with an error value
        // ("#DIV/0!"), the cell is refused, never imported as text or as nothing.
        if (formula && !cacheado)
            throw TUtilAdministracion::Error("RSE_XLSX_FORMULA", {ref});
        if (tipo == u"e")
            throw TUtilAdministracion::Error("RSE_XLSX_VALOR_ERROR", {ref, valor});
        if (++m_celdas > kMaxCeldas)
            throw TUtilAdministracion::Error("RSE_XLSX_DEMASIADAS_CELDAS", {num(kMaxCeldas)});
        if (tipo == u"s") {
            bool ok = false;
            const int i = valor.toInt(&ok);
            if (!ok || i < 0 || i >= m_compartidas.size())
                throw TUtilAdministracion::Error("RSE_XLSX_TEXTO_INEXISTENTE", {valor});
            valor = m_compartidas.at(i);
        } else if (tipo == u"b") {
            valor = valor == u"1" ? QStringLiteral("True") : QStringLiteral("False");
        }
        fila.anade(col, valor);
    }

    std::unique_ptr<QFile> m_fichero;
    QStringList m_compartidas;
    QString m_hoja;
    QByteArray m_xmlHoja;
    QXmlStreamReader m_x;
    qint64 m_celdas = 0;
};

std::unique_ptr<QIODevice> buffer(const QByteArray &datos)
{
    auto b = std::make_unique<QBuffer>();
    b->setData(datos);
    b->open(QIODevice::ReadOnly);
    return b;
}

QList<QStringList> todas(TLectorImportacion &lector)
{
    QList<QStringList> r;
    TFilaImportacion fila;
    while (lector.Siguiente(fila))
        r << fila.toList();
    return r;
}

bool esXlsx(const QString &fichero)
{
    return QFileInfo(fichero).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
}

} // namespace

TLectorImportacion::TLectorImportacion(const QString &fichero, const Opciones &opciones)
{
    auto f = std::make_unique<QFile>(fichero);
    if (!f->open(QIODevice::ReadOnly))
        throw TUtilAdministracion::Error("RSE_FICHERO_NO_ABRE", {fichero, f->errorString()});
    const bool xlsx = esXlsx(fichero);
    const qint64 maximo = xlsx ? kTamanoMaximo : kTamanoMaximoTexto;
    if (f->size() > maximo)
        throw TUtilAdministracion::Error("RSE_IMP_DEMASIADO_GRANDE", {fichero, num(maximo / (1024 * 1024))});
    if (!xlsx) {
        m_fuente = std::make_unique<FuenteTexto>(std::move(f), opciones);
        return;
    }
    // The archive is read through a mapping of the file where the system allows one: its pages
    // are the file's, not the program's memory.
    QByteArray datos;
    if (uchar *p = f->size() > 0 ? f->map(0, f->size()) : nullptr)
        datos = QByteArray::fromRawData(reinterpret_cast<const char *>(p), f->size());
    else
        datos = f->readAll();
    m_fuente = std::make_unique<FuenteXlsx>(datos, std::move(f));
}

TLectorImportacion::TLectorImportacion(const QByteArray &datos, bool xlsx, const Opciones &opciones)
{
    if (xlsx)
        m_fuente = std::make_unique<FuenteXlsx>(datos, nullptr);
    else
        m_fuente = std::make_unique<FuenteTexto>(buffer(datos), opciones);
}

TLectorImportacion::~TLectorImportacion() = default;

bool TLectorImportacion::Siguiente(TFilaImportacion &fila)
{
    if (!m_fuente->siguiente(fila, m_filas))
        return false;
    ++m_filas;
    return true;
}

TLectorImportacion::Resumen TLectorImportacion::Comprueba(const QString &fichero, const Opciones &opciones)
{
    TLectorImportacion lector(fichero, opciones);
    Resumen r;
    TFilaImportacion fila;
    if (lector.Siguiente(fila))
        r.primera = fila.toList();
    while (lector.Siguiente(fila)) {
    }
    r.filas = lector.Filas();
    return r;
}

QString TLectorImportacion::ColumnaDeReferencia(int indice)
{
    QString r;
    for (int n = indice + 1; n > 0; n = (n - 1) / 26)
        r.prepend(QChar(u'A' + (n - 1) % 26));
    return r;
}

QList<QStringList> TLectorImportacion::Leer(const QString &fichero, const Opciones &opciones)
{
    TLectorImportacion lector(fichero, opciones);
    return todas(lector);
}

QList<QStringList> TLectorImportacion::LeerTexto(const QByteArray &datos, const Opciones &opciones)
{
    TLectorImportacion lector(datos, false, opciones);
    return todas(lector);
}

QList<QStringList> TLectorImportacion::LeerXlsx(const QByteArray &datos)
{
    TLectorImportacion lector(datos, true, {});
    return todas(lector);
}
