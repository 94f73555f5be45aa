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
#include <cstring>
#include <exception>
#include <vector>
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

// The members of a zip archive by name, inflated on demand a piece at a time: only stored and
// deflated members are known. A member's declared size is checked before it is inflated, and what
// it really inflates to while it is, so a few kilobytes of archive cannot become gigabytes of
// work; its CRC is checked when its last piece has been given.
class ZipXlsx
{
public:
    struct Entrada {
        QString nombre;
        int metodo = 0;
        quint32 crc = 0, comprimido = 0, tamano = 0, local = 0;
    };

    explicit ZipXlsx(const QByteArray &datos) : m_d(datos)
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
            e.nombre = QString::fromUtf8(m_d.mid(p + 46, ln));
            m_entradas.insert(e.nombre, e);
            p += 46 + ln + lx + lc;
        }
    }
    bool contiene(const QString &nombre) const { return m_entradas.contains(nombre); }
    const Entrada *entrada(const QString &nombre) const
    {
        const auto it = m_entradas.constFind(nombre);
        return it == m_entradas.cend() ? nullptr : &*it;
    }
    const QByteArray &datos() const { return m_d; }

    // A small member whole (the workbook, its relations); empty when the archive lacks it.
    QByteArray lee(const QString &nombre, qint64 maximo) const;

private:
    QByteArray m_d;
    QHash<QString, Entrada> m_entradas;
};

// One member inflated a piece at a time (at most kTrozo bytes each).
class ParteZip
{
public:
    static constexpr qsizetype kTrozo = 256 * 1024;

    ParteZip(const ZipXlsx &zip, const ZipXlsx::Entrada &e, qint64 maximo) : m_e(e), m_maximo(maximo)
    {
        const QByteArray &d = zip.datos();
        // Where the directory says the member lies: within the file, at a member's header, its
        // bytes whole; otherwise the part is named, not guessed at.
        const qint64 p = e.local;
        if (p + 30 > d.size() || le32(d, p) != 0x04034b50)
            throw TUtilAdministracion::Error("RSE_XLSX_PARTE_FUERA", {e.nombre});
        const qint64 ini = p + 30 + le16(d, p + 26) + le16(d, p + 28);
        if (ini + qint64(e.comprimido) > d.size())
            throw TUtilAdministracion::Error("RSE_XLSX_PARTE_FUERA", {e.nombre});
        if (qint64(e.tamano) > m_maximo)
            demasiado();
        m_entrada = d.constData() + ini;
        if (e.metodo == 0) {
            if (e.comprimido != e.tamano)
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        } else if (e.metodo == 8) {
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
                throw TUtilAdministracion::Error("RSE_XLSX_DESCOMPRIMIR");
            m_inflando = true;
            m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_entrada));
            m_z.avail_in = e.comprimido;
        } else {
            throw TUtilAdministracion::Error("RSE_XLSX_COMPRESION");
        }
        m_crc = crc32(0L, Z_NULL, 0);
    }
    ~ParteZip()
    {
        if (m_inflando)
            inflateEnd(&m_z);
    }
    ParteZip(const ParteZip &) = delete;
    ParteZip &operator=(const ParteZip &) = delete;

    // The next piece into `trozo`; false once the member has been given whole (and checked).
    bool siguiente(QByteArray &trozo)
    {
        if (m_fin)
            return false;
        if (m_e.metodo == 0) {
            const qint64 n = std::min<qint64>(kTrozo, qint64(m_e.tamano) - m_dados);
            // A copy: the archive's bytes may be a mapping of the file.
            trozo = QByteArray(m_entrada + m_dados, qsizetype(n));
        } else {
            trozo.resize(kTrozo);
            m_z.next_out = reinterpret_cast<Bytef *>(trozo.data());
            m_z.avail_out = uInt(kTrozo);
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
            trozo.resize(kTrozo - qsizetype(m_z.avail_out));
            if (r == Z_STREAM_END)
                m_terminado = true;
            else if (trozo.isEmpty())
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");   // no progress: cut short
        }
        m_dados += trozo.size();
        // The size the archive declares is what the member must inflate to, no more.
        if (m_dados > qint64(m_e.tamano)) {
            if (m_dados > m_maximo)
                demasiado();
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        }
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(trozo.constData()), uInt(trozo.size()));
        if (m_e.metodo == 0 ? m_dados == qint64(m_e.tamano) : m_terminado) {
            if (m_dados != qint64(m_e.tamano))
                throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
            if (quint32(m_crc) != m_e.crc)
                throw TUtilAdministracion::Error("RSE_XLSX_CRC", {m_e.nombre});
            m_fin = true;
        }
        return !trozo.isEmpty() || !m_fin;
    }

private:
    [[noreturn]] void demasiado() const
    {
        throw TUtilAdministracion::Error("RSE_XLSX_GRANDE_DESCOMPRIMIDO", {m_e.nombre, num(m_maximo / (1024 * 1024))});
    }

    ZipXlsx::Entrada m_e;
    qint64 m_maximo;
    const char *m_entrada = nullptr;
    z_stream m_z{};
    bool m_inflando = false, m_terminado = false, m_fin = false;
    qint64 m_dados = 0;
    uLong m_crc = 0;
};

QByteArray ZipXlsx::lee(const QString &nombre, qint64 maximo) const
{
    const Entrada *e = entrada(nombre);
    if (!e)
        return {};
    ParteZip parte(*this, *e, maximo);
    QByteArray todo, trozo;
    while (parte.siguiente(trozo))
        todo += trozo;
    return todo;
}

// Elements inside elements: a sheet's cell text lies seven deep; the reader keeps a frame for every
// element still open, so a few kilobytes nested a million deep would cost it gigabytes.
constexpr int kMaxProfundidadXlsx = 64;

// Checks the token just read: a part that declares a DTD may carry entities (external ones
// included), none is read; an element deeper than any workbook's is refused before the reader
// keeps more. `nivel` counts the elements open in the part.
void compruebaToken(QXmlStreamReader &x, const QString &parte, int &nivel)
{
    switch (x.tokenType()) {
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        throw TUtilAdministracion::Error("RSE_XLSX_ENTIDADES", {parte});
    case QXmlStreamReader::StartElement:
        if (++nivel > kMaxProfundidadXlsx)
            throw TUtilAdministracion::Error("RSE_XLSX_PROFUNDO", {parte, num(kMaxProfundidadXlsx)});
        break;
    case QXmlStreamReader::EndElement:
        --nivel;
        break;
    default:
        break;
    }
}

constexpr int kMaxCadenas = 2000000;                     // shared strings
constexpr qint64 kMaxCeldas = 5000000;                   // cells of a sheet
constexpr qint64 kMaxTextosXlsx = 48LL * 1024 * 1024;        // bytes the shared strings keep
constexpr qint64 kMaxParteXlsx = 16LL * 1024 * 1024;       // workbook and relations, inflated
constexpr qint64 kMaxHojaXlsx = 1024LL * 1024 * 1024;        // a sheet or the shared strings, inflated

// An XML part read as it is inflated: the reader pulls the pieces through a device of its own,
// which says the end only when the member has been given whole.
class DispositivoParteZip : public QIODevice
{
public:
    explicit DispositivoParteZip(std::unique_ptr<ParteZip> parte) : m_parte(std::move(parte))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_fin && m_pos >= m_trozo.size(); }
    // A fault of the member met while the reader pulled: raised by the caller, never through the
    // reader's own code.
    void compruebaFallo() const
    {
        if (m_fallo)
            std::rethrow_exception(m_fallo);
    }

protected:
    qint64 readData(char *datos, qint64 maximo) override
    {
        while (m_pos >= m_trozo.size()) {
            bool mas = false;
            if (!m_fin && !m_fallo) {
                try {
                    mas = m_parte->siguiente(m_trozo);
                } catch (...) {
                    m_fallo = std::current_exception();
                }
            }
            if (!mas) {
                m_fin = true;
                m_trozo.clear();
                m_pos = 0;
                return 0;
            }
            m_pos = 0;
        }
        const qint64 n = std::min<qint64>(maximo, m_trozo.size() - m_pos);
        const char *p = m_trozo.constData() + m_pos;
        // The XML reader gathers a text whole before it hands it over: a text of megabytes (a cell
        // far beyond any value) is stopped here, while it passes, before it is gathered.
        const void *marca = memrchr(p, '<', size_t(n));
        m_sinMarca = marca ? n - (static_cast<const char *>(marca) - p) - 1 : m_sinMarca + n;
        if (m_sinMarca > kMaxSinMarca) {
            m_fallo = std::make_exception_ptr(TUtilAdministracion::Error("RSE_IMP_CELDA_GRANDE", {num(TLectorImportacion::kMaxCelda)}));
            m_fin = true;
            return 0;
        }
        // It also gathers a tag whole, checking each attribute against every one before it: a tag
        // of a hundred thousand attributes costs it minutes. A workbook's tags are short; a longer
        // one is refused here, as it passes.
        for (qint64 i = 0; i < n; ++i) {
            if (p[i] == '<')
                m_enEtiqueta = 0;
            else if (p[i] == '>')
                m_enEtiqueta = -1;
            else if (m_enEtiqueta >= 0 && ++m_enEtiqueta > kMaxEtiqueta) {
                m_fallo = std::make_exception_ptr(TUtilAdministracion::Error("RSE_XLSX_ETIQUETA_GRANDE", {num(kMaxEtiqueta / 1024)}));
                m_fin = true;
                return 0;
            }
        }
        std::memcpy(datos, p, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<ParteZip> m_parte;
    QByteArray m_trozo;
    qsizetype m_pos = 0;
    bool m_fin = false;
    std::exception_ptr m_fallo;
    // Bytes since the last '<': a cell's text at its longest (escaped) and then some.
    static constexpr qint64 kMaxSinMarca = 8LL * TLectorImportacion::kMaxCelda;
    qint64 m_sinMarca = 0;
    // Bytes of the tag being read (-1: between tags); a workbook's longest holds a few hundred.
    static constexpr qint64 kMaxEtiqueta = 64LL * 1024;
    qint64 m_enEtiqueta = -1;
};

class XmlDeZip
{
public:
    XmlDeZip(const ZipXlsx &zip, const QString &nombre, qint64 maximo) : m_nombre(nombre)
    {
        if (const ZipXlsx::Entrada *e = zip.entrada(nombre)) {
            m_dispositivo = std::make_unique<DispositivoParteZip>(std::make_unique<ParteZip>(zip, *e, maximo));
            m_x.setDevice(m_dispositivo.get());
        }
    }
    bool existe() const { return bool(m_dispositivo); }
    QXmlStreamReader &x() { return m_x; }

    // The next token, refusing a DTD or an entity; EndDocument at the end, Invalid on a fault
    // (error()). A fault of the member itself (its CRC, its size) raises from here.
    QXmlStreamReader::TokenType siguiente()
    {
        if (!m_dispositivo || m_x.atEnd())
            return QXmlStreamReader::EndDocument;
        const QXmlStreamReader::TokenType t = m_x.readNext();
        m_dispositivo->compruebaFallo();
        compruebaToken(m_x, m_nombre, m_nivel);
        return t;
    }
    bool error() const { return m_x.hasError(); }

private:
    QString m_nombre;
    std::unique_ptr<DispositivoParteZip> m_dispositivo;
    QXmlStreamReader m_x;
    int m_nivel = 0;
};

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

// The shared strings, kept as UTF-8 in blocks and where each one starts: a workbook of a million
// texts costs their bytes and eight more each, not a string object each.
class TextosXlsx
{
public:
    void lee(const ZipXlsx &zip)
    {
        const QString nombre = QStringLiteral("xl/sharedStrings.xml");
        XmlDeZip f(zip, nombre, kMaxHojaXlsx);
        if (!f.existe())
            return;   // a workbook with no text cells has no such part
        QXmlStreamReader &x = f.x();
        QString actual;
        bool enSi = false, enT = false;
        int fonetica = 0;   // depth inside <rPh>: phonetic hints are not part of the text
        for (QXmlStreamReader::TokenType t = f.siguiente(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument;
             t = f.siguiente()) {
            if (t == QXmlStreamReader::StartElement) {
                if (fonetica > 0 || x.name() == u"rPh") {
                    ++fonetica;
                } else if (x.name() == u"si") {
                    enSi = true;
                    actual.clear();
                } else if (x.name() == u"t" && enSi) {
                    enT = true;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (fonetica > 0) {
                    --fonetica;
                } else if (x.name() == u"t") {
                    enT = false;
                } else if (x.name() == u"si" && enSi) {
                    enSi = false;
                    anade(actual);
                }
            } else if (t == QXmlStreamReader::Characters && enT && fonetica == 0) {
                actual += x.text();
                if (actual.size() > TLectorImportacion::kMaxCelda)
                    throw TUtilAdministracion::Error("RSE_IMP_CELDA_GRANDE", {num(TLectorImportacion::kMaxCelda)});
            }
        }
        if (f.error())
            throw TUtilAdministracion::Error("RSE_XLSX_TEXTOS_DANADOS");
    }
    qsizetype size() const { return qsizetype(m_inicios.size()); }
    QString at(qsizetype i) const
    {
        const quint64 e = m_inicios[size_t(i)];
        const size_t bloque = size_t(e >> 32);
        const qsizetype ini = qsizetype(e & 0xFFFFFFFFu);
        const bool siguienteAqui = size_t(i) + 1 < m_inicios.size() && (m_inicios[size_t(i) + 1] >> 32) == bloque;
        const qsizetype fin = siguienteAqui ? qsizetype(m_inicios[size_t(i) + 1] & 0xFFFFFFFFu) : m_bloques[bloque].size();
        return QString::fromUtf8(m_bloques[bloque].constData() + ini, fin - ini);
    }

private:
    // Blocks of a fixed size, never moved once full: the texts grow without a copy of all of them
    // at each growth.
    static constexpr qsizetype kBloque = 1024 * 1024;

    void anade(const QString &t)
    {
        if (qsizetype(m_inicios.size()) >= kMaxCadenas)
            throw TUtilAdministracion::Error("RSE_XLSX_DEMASIADOS_TEXTOS", {num(kMaxCadenas)});
        const QByteArray b = t.toUtf8();
        m_bytes += b.size() + qint64(sizeof(quint64));
        if (m_bytes > kMaxTextosXlsx)
            throw TUtilAdministracion::Error("RSE_XLSX_TEXTOS_GRANDES", {num(kMaxTextosXlsx / (1024 * 1024))});
        if (m_bloques.empty() || m_bloques.back().size() + b.size() > m_bloques.back().capacity()) {
            m_bloques.emplace_back();
            m_bloques.back().reserve(std::max(kBloque, b.size()));
        }
        m_inicios.push_back(quint64(m_bloques.size() - 1) << 32 | quint64(m_bloques.back().size()));
        m_bloques.back() += b;
    }
    std::vector<QByteArray> m_bloques;
    std::vector<quint64> m_inicios;   // block << 32 | offset in it
    qint64 m_bytes = 0;
};

// Target of the first sheet, from the workbook and its relations.
QString primeraHoja(const ZipXlsx &zip)
{
    QString rid;
    QXmlStreamReader wb(zip.lee(QStringLiteral("xl/workbook.xml"), kMaxParteXlsx));
    int nivel = 0;
    while (!wb.atEnd() && rid.isEmpty()) {
        wb.readNext();
        compruebaToken(wb, QStringLiteral("xl/workbook.xml"), nivel);
        if (wb.isStartElement() && wb.name() == u"sheet")
            for (const auto &a : wb.attributes())
                if (a.name() == u"id")
                    rid = a.value().toString();
    }
    if (!rid.isEmpty()) {
        QXmlStreamReader rels(zip.lee(QStringLiteral("xl/_rels/workbook.xml.rels"), kMaxParteXlsx));
        nivel = 0;
        while (!rels.atEnd()) {
            rels.readNext();
            compruebaToken(rels, QStringLiteral("xl/_rels/workbook.xml.rels"), nivel);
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
                    celdaAcotada();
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
                celdaAcotada();
            }
        }
    }

private:
    static constexpr qint64 kTrozo = 256 * 1024;

    // A cell is a value for a column: one of megabytes (a line never ended, a file that is no table)
    // is refused before it grows further.
    void celdaAcotada() const
    {
        if (m_campo.size() > TLectorImportacion::kMaxCelda)
            throw TUtilAdministracion::Error("RSE_IMP_CELDA_GRANDE", {num(TLectorImportacion::kMaxCelda)});
    }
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

// The first sheet of a workbook, a row at a time. The archive is read where it lies (a mapping of
// the file), the shared strings are held compactly (bounded), and the sheet's XML is inflated and
// read a piece at a time as rows are asked: memory does not grow with the sheet.
class FuenteXlsx : public TLectorImportacion::Fuente
{
public:
    // `datos` may be a mapping of `fichero`, which then stays open as long as this source.
    FuenteXlsx(const QByteArray &datos, std::unique_ptr<QFile> fichero) : m_fichero(std::move(fichero)), m_zip(datos)
    {
        if (!datos.startsWith("PK"))
            throw TUtilAdministracion::Error("RSE_NO_XLSX");
        if (!m_zip.contiene(QStringLiteral("xl/workbook.xml")))
            throw TUtilAdministracion::Error("RSE_NO_XLSX");
        m_compartidas.lee(m_zip);
        m_hoja = primeraHoja(m_zip);
        // The first sheet's target must be a worksheet (not the workbook, not a part elsewhere).
        if (!m_hoja.startsWith(QLatin1String("xl/worksheets/")) || m_hoja.contains(QLatin1String("..")))
            throw TUtilAdministracion::Error("RSE_XLSX_HOJA_NO_VALIDA", {m_hoja});
        if (!m_zip.contiene(m_hoja))
            throw TUtilAdministracion::Error("RSE_XLSX_SIN_HOJA");
        m_xml = std::make_unique<XmlDeZip>(m_zip, m_hoja, kMaxHojaXlsx);
    }

    bool siguiente(TFilaImportacion &fila, qint64) override
    {
        fila.clear();
        QXmlStreamReader &x = m_xml->x();
        int filaActual = -1;
        for (QXmlStreamReader::TokenType t = m_xml->siguiente(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument;
             t = m_xml->siguiente()) {
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == u"row") {
                    fila.clear();
                    filaActual = x.attributes().value(QStringLiteral("r")).toInt();
                } else if (x.name() == u"c" && filaActual >= 0) {
                    abreCelda(fila, filaActual);
                } else if (m_enCelda && x.name() == u"f") {
                    m_formula = true;
                } else if (m_enCelda && (x.name() == u"v" || x.name() == u"t")) {
                    m_enValor = true;
                    m_cacheado = m_cacheado || x.name() == u"v";
                }
            } else if (t == QXmlStreamReader::Characters) {
                if (m_enValor) {
                    m_valor += x.text();
                    if (m_valor.size() > TLectorImportacion::kMaxCelda)
                        throw TUtilAdministracion::Error("RSE_IMP_CELDA_GRANDE", {num(TLectorImportacion::kMaxCelda)});
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (x.name() == u"v" || x.name() == u"t") {
                    m_enValor = false;
                } else if (x.name() == u"c" && m_enCelda) {
                    cierraCelda(fila);
                } else if (x.name() == u"row") {
                    fila.quitaVaciasAlFinal();
                    // Empty rows are skipped, like blank lines of a text file.
                    if (!fila.isEmpty())
                        return true;
                    filaActual = -1;
                }
            }
        }
        if (m_xml->error())
            throw TUtilAdministracion::Error("RSE_XLSX_HOJA_DANADA", {x.errorString()});
        fila.clear();
        return false;
    }

private:
    void abreCelda(TFilaImportacion &fila, int filaActual)
    {
        const auto at = m_xml->x().attributes();
        m_tipo = at.value(QStringLiteral("t")).toString();
        int col = columnaDe(at.value(QStringLiteral("r")));
        if (col < 0)
            col = fila.size();
        if (col > 16383)
            throw TUtilAdministracion::Error("RSE_XLSX_DANADO");
        m_ref = at.value(QStringLiteral("r")).isEmpty() ? TLectorImportacion::ColumnaDeReferencia(col) + num(filaActual)
                                                         : at.value(QStringLiteral("r")).toString();
        // A cell repeated or before its left neighbour would silently replace a value.
        if (col < fila.size())
            throw TUtilAdministracion::Error("RSE_XLSX_CELDA_DESORDENADA", {m_ref});
        m_columna = col;
        m_valor.clear();
        m_enCelda = true;
        m_enValor = m_formula = m_cacheado = false;
    }

    void cierraCelda(TFilaImportacion &fila)
    {
        m_enCelda = m_enValor = false;
        // A formula is imported by the value it had when saved; without one, or with an error value
        // ("#DIV/0!"), the cell is refused, never imported as text or as nothing.
        if (m_formula && !m_cacheado)
            throw TUtilAdministracion::Error("RSE_XLSX_FORMULA", {m_ref});
        if (m_tipo == u"e")
            throw TUtilAdministracion::Error("RSE_XLSX_VALOR_ERROR", {m_ref, m_valor});
        if (++m_celdas > kMaxCeldas)
            throw TUtilAdministracion::Error("RSE_XLSX_DEMASIADAS_CELDAS", {num(kMaxCeldas)});
        QString valor = m_valor;
        if (m_tipo == u"s") {
            bool ok = false;
            const int i = valor.toInt(&ok);
            if (!ok || i < 0 || i >= m_compartidas.size())
                throw TUtilAdministracion::Error("RSE_XLSX_TEXTO_INEXISTENTE", {valor});
            valor = m_compartidas.at(i);
        } else if (m_tipo == u"b") {
            valor = valor == u"1" ? QStringLiteral("True") : QStringLiteral("False");
        }
        fila.anade(m_columna, valor);
    }

    std::unique_ptr<QFile> m_fichero;
    ZipXlsx m_zip;
    TextosXlsx m_compartidas;
    QString m_hoja;
    std::unique_ptr<XmlDeZip> m_xml;
    qint64 m_celdas = 0;
    // The cell being read.
    QString m_tipo, m_ref, m_valor;
    int m_columna = 0;
    bool m_enCelda = false, m_enValor = false, m_formula = false, m_cacheado = false;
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
