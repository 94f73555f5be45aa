#include "support/XlsxMinimo.h"

#include <QFile>
#include <QList>
#include <stdexcept>
#include <zlib.h>

namespace qvtest {

namespace {

void le16(QByteArray &b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void le32(QByteArray &b, quint32 v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

struct Miembro {
    QByteArray nombre;
    quint32 crc = 0, comprimido = 0, tamano = 0, local = 0;
};

class Archivo
{
public:
    explicit Archivo(const QString &ruta) : m_f(ruta)
    {
        if (!m_f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("no se puede escribir el libro");
    }

    // One member: its local header (sizes in a descriptor after the data), then the data deflated.
    void miembro(const QByteArray &nombre, const std::function<QByteArray()> &trozo, const quint32 *declarado = nullptr)
    {
        Miembro m;
        m.nombre = nombre;
        m.local = quint32(m_f.pos());
        QByteArray h;
        le32(h, 0x04034b50);
        le16(h, 20);
        le16(h, 0x0008);   // sizes in the data descriptor
        le16(h, 8);
        le32(h, 0);
        le32(h, 0);
        le32(h, 0);
        le32(h, 0);
        le16(h, quint32(nombre.size()));
        le16(h, 0);
        escribe(h + nombre);

        z_stream z{};
        if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        uLong crc = crc32(0L, Z_NULL, 0);
        QByteArray salida(256 * 1024, Qt::Uninitialized);
        const auto vacia = [&](int flush, const QByteArray &entrada) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
            z.avail_in = uInt(entrada.size());
            do {
                z.next_out = reinterpret_cast<Bytef *>(salida.data());
                z.avail_out = uInt(salida.size());
                deflate(&z, flush);
                const qsizetype n = salida.size() - qsizetype(z.avail_out);
                escribe(QByteArray::fromRawData(salida.constData(), n));
                m.comprimido += quint32(n);
            } while (z.avail_out == 0);
        };
        for (QByteArray t = trozo(); !t.isEmpty(); t = trozo()) {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(t.constData()), uInt(t.size()));
            m.tamano += quint32(t.size());
            vacia(Z_NO_FLUSH, t);
        }
        vacia(Z_FINISH, QByteArray());
        deflateEnd(&z);
        m.crc = quint32(crc);
        QByteArray d;
        le32(d, 0x08074b50);
        le32(d, m.crc);
        le32(d, m.comprimido);
        le32(d, m.tamano);
        escribe(d);
        if (declarado)
            m.tamano = *declarado;
        m_miembros << m;
    }
    void miembro(const QByteArray &nombre, const QByteArray &datos)
    {
        bool dado = false;
        miembro(nombre, [&] {
            if (dado)
                return QByteArray();
            dado = true;
            return datos;
        });
    }

    void cierra()
    {
        const quint32 inicio = quint32(m_f.pos());
        QByteArray c;
        for (const Miembro &m : std::as_const(m_miembros)) {
            le32(c, 0x02014b50);
            le16(c, 20);
            le16(c, 20);
            le16(c, 0x0008);
            le16(c, 8);
            le32(c, 0);
            le32(c, m.crc);
            le32(c, m.comprimido);
            le32(c, m.tamano);
            le16(c, quint32(m.nombre.size()));
            le16(c, 0);
            le16(c, 0);
            le16(c, 0);
            le16(c, 0);
            le32(c, 0);
            le32(c, m.local);
            c += m.nombre;
        }
        le32(c, 0x06054b50);
        le16(c, 0);
        le16(c, 0);
        le16(c, quint32(m_miembros.size()));
        le16(c, quint32(m_miembros.size()));
        le32(c, quint32(c.size()));
        le32(c, inicio);
        le16(c, 0);
        escribe(c);
        m_f.close();
    }

private:
    void escribe(const QByteArray &b)
    {
        if (m_f.write(b) != b.size())
            throw std::runtime_error("no se puede escribir el libro");
    }
    QFile m_f;
    QList<Miembro> m_miembros;
};

QByteArray escapa(const QString &t)
{
    return t.toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray celda(int columna, int fila)
{
    QByteArray letras;
    for (int n = columna + 1; n > 0; n = (n - 1) / 26)
        letras.prepend(char('A' + (n - 1) % 26));
    return letras + QByteArray::number(fila);
}

void XlsxMinimo::hoja(const std::function<QByteArray()> &trozo)
{
    Archivo a(m_ruta);
    a.miembro("[Content_Types].xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    a.miembro("xl/workbook.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
              "<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    a.miembro("xl/_rels/workbook.xml.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    if (m_cuantos > 0) {
        qsizetype i = 0;
        bool cabecera = false, pie = false;
        a.miembro("xl/sharedStrings.xml", [&]() -> QByteArray {
            if (!cabecera) {
                cabecera = true;
                return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
            }
            if (i < m_cuantos) {
                QByteArray b;
                for (int k = 0; k < 4096 && i < m_cuantos; ++k, ++i)
                    b += "<si><t>" + escapa(m_textos(i)) + "</t></si>";
                return b;
            }
            if (!pie) {
                pie = true;
                return "</sst>";
            }
            return {};
        });
    }
    int fase = 0;
    a.miembro(
        "xl/worksheets/sheet1.xml",
        [&]() -> QByteArray {
            if (fase == 0) {
                fase = 1;
                return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>";
            }
            if (fase == 1) {
                const QByteArray t = trozo();
                if (!t.isEmpty())
                    return t;
                fase = 2;
                return "</sheetData></worksheet>";
            }
            return {};
        },
        m_conDeclarado ? &m_declarado : nullptr);
    a.cierra();
}

} // namespace qvtest
