#include "pos/TPlantillaTPV.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/Cp1252.h"
#include "platform/ini/IniFile.h"
#include "pos/TCajaActual.h"
#include "pos/TTicketBAI.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

double real(const DataSet &d, const char *campo)
{
    const Field *f = d.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

QString cadena(const DataSet &d, const char *campo)
{
    const Field *f = d.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asString() : QString();
}

bool tieneFila(const DataSet &d)
{
    return d.active() && !d.isEmpty();
}

QString fmt(const char *mascara, double v)
{
    return DisplayFormat::formatFloat(QString::fromLatin1(mascara), v);
}

bool esAsciiUpper(const QString &s, QString &upper)
{
    upper.resize(0);
    upper.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
        upper += (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    }
    return true;
}

} // namespace

TPlantillaTPV::TPlantillaTPV(TDM &dm, const TLocalConfig &config, const QString &dirIni, TCajaActual *caja)
    : m_dm(dm), m_config(config), m_dirIni(dirIni), m_caja(caja)
{
}

const QList<QPair<QString, DataSet *>> &TPlantillaTPV::tablas()
{
    if (m_tablasListas)
        return m_tablas;
    m_tablasListas = true;
    // The data-module tables a T tag can name, longest name first so that a table whose name
    // begins another's (TTicket, TTicketX) never steals its fields. Their names are the data
    // module's own, so the upper-cased, ordered list is worked out once per run and reused while
    // the names stay the same.
    QList<DataSet *> lista = m_dm.TablasPrincipales();
    lista += {&m_dm.TTicket, &m_dm.TDtTicket, &m_dm.TCaja, &m_dm.TCierre, &m_dm.TMovimientosCaja,
              &m_dm.TArticuloAlmacenTodos, &m_dm.TUsuario};
    QStringList nombres;
    nombres.reserve(lista.size());
    for (const DataSet *d : std::as_const(lista))
        nombres << d->objectName();
    struct Orden {
        QStringList nombres;
        QList<QPair<QString, int>> orden;   // upper-cased name, position in the list
    };
    thread_local std::optional<Orden> s_orden;
    if (!s_orden || s_orden->nombres != nombres) {
        Orden o{nombres, {}};
        for (int i = 0; i < nombres.size(); ++i) {
            const QString n = nombres[i].toUpper();
            if (n.startsWith(u'T') && std::none_of(o.orden.cbegin(), o.orden.cend(), [&](const auto &p) { return p.first == n; }))
                o.orden.append({n, i});
        }
        std::stable_sort(o.orden.begin(), o.orden.end(),
                         [](const auto &x, const auto &y) { return x.first.size() > y.first.size(); });
        s_orden = std::move(o);
    }
    m_tablas.reserve(s_orden->orden.size());
    for (const auto &[nombre, i] : std::as_const(s_orden->orden))
        m_tablas.append({nombre, lista[i]});
    return m_tablas;
}

TPlantillaTPV::~TPlantillaTPV()
{
    TerminarLectura();
}

void TPlantillaTPV::TerminarLectura()
{
    if (m_lectura && m_lectura->inTransaction())
        m_lectura->commit();
}

Transaction &TPlantillaTPV::lectura()
{
    Transaction &principal = m_dm.connection().defaultTransaction();
    if (principal.inTransaction())
        return principal;
    if (!m_lectura)
        m_lectura = std::make_unique<Transaction>(m_dm.connection(), Transaction::Isolation::ReadOnly);
    if (!m_lectura->inTransaction())
        m_lectura->start();
    return *m_lectura;
}

TCajaActual &TPlantillaTPV::caja()
{
    if (m_caja)
        return *m_caja;
    if (!m_cajaPropia)
        m_cajaPropia = std::make_unique<TCajaActual>(m_dm, &m_config);
    return *m_cajaPropia;
}

QByteArray TPlantillaTPV::Cargar(const QString &nombre) const
{
    const QString ruta = m_dirIni + nombre;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw EPlantillaTPV(TraduceMensajeFmt(QStringLiteral("RSE_PLANTILLA_ILEGIBLE"), {ruta, f.errorString()}));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EPlantillaTPV(TraduceMensajeFmt(QStringLiteral("RSE_PLANTILLA_ILEGIBLE"), {ruta, f.errorString()}));
    return bytes;
}

QByteArray TPlantillaTPV::texto(const QString &s)
{
    QByteArray out;
    if (Cp1252::encode(s, &out))
        return out;
    out.clear();
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        QString uno(s[i]);
        if (s[i].isHighSurrogate() && i + 1 < s.size())
            uno += s[++i];
        QByteArray b;
        if (Cp1252::encode(uno, &b)) {
            out += b;
        } else {
            out += '?';
            ++m_sustituidos;
            qWarning().noquote() << "Carácter sin equivalente en la impresora:" << uno;
        }
    }
    return out;
}

namespace {

// A translated text keeps the case the template writes it in: in capitals when the template's text
// is, a word with its first letter as the template's otherwise (the dictionary keeps some entries
// in capitals, others in lower case, for the screens' labels).
QString comoEnPlantilla(const QString &plantilla, QString traducido)
{
    const auto minusculas = [](const QString &s) { return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLower(); }); };
    if (!minusculas(plantilla))
        return traducido.toUpper();
    if (!minusculas(traducido))
        traducido = traducido.left(1) + traducido.mid(1).toLower();
    const auto primera = [](const QString &s) {
        return std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c.isLetter(); }) - s.cbegin();
    };
    const qsizetype p = primera(plantilla), t = primera(traducido);
    if (p < plantilla.size() && t < traducido.size())
        traducido[t] = plantilla[p].isUpper() ? traducido[t].toUpper() : traducido[t].toLower();
    return traducido;
}

} // namespace

QByteArray TPlantillaTPV::literal(const QByteArray &bytes)
{
    if (!TIdioma::instancia().VerificaIdioma())
        return bytes;
    // The template's own texts in the workstation's language, line by line, where the dictionary
    // has them; the blanks around a text are kept, and those after it shrink so columns stay put.
    const QString texto0 = Cp1252::decode(bytes);
    QStringList lineas = texto0.split(QLatin1Char('\n'));
    bool cambiado = false;
    for (QString &l : lineas) {
        const bool cr = l.endsWith(QLatin1Char('\r'));
        QString cuerpo = cr ? l.chopped(1) : l;
        const QString limpio = cuerpo.trimmed();
        if (limpio.isEmpty() || std::none_of(limpio.begin(), limpio.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        const QString traducido = comoEnPlantilla(limpio, tr(limpio));
        if (traducido == limpio)
            continue;
        const qsizetype delante = cuerpo.indexOf(limpio);
        const qsizetype detras = cuerpo.size() - delante - limpio.size();
        const qsizetype blancos = detras == 0 ? 0 : std::max<qsizetype>(1, detras - (traducido.size() - limpio.size()));
        cuerpo = cuerpo.left(delante) + traducido + QString(blancos, QLatin1Char(' '));
        l = cr ? cuerpo + QLatin1Char('\r') : cuerpo;
        cambiado = true;
    }
    return cambiado ? texto(lineas.join(QLatin1Char('\n'))) : bytes;
}

QString TPlantillaTPV::tr(const QString &espanol)
{
    return TIdioma::instancia().traduce(espanol);
}

// What one printout may hold: a long ticket of 2,000 lines is about 100 KB.
constexpr qsizetype kMaxSalida = 8 * 1024 * 1024;

QByteArray TPlantillaTPV::Expandir(const QByteArray &plantilla)
{
    // Each expansion reads the rows and the settings as they stand now.
    m_ticketLeido = false;
    m_disposicion.reset();
    QByteArray out;
    out.reserve(plantilla.size() * 2);
    qsizetype pos = 0;
    while (pos < plantilla.size()) {
        const qsizetype inicio = plantilla.indexOf("<#", pos);
        if (inicio < 0) {
            out += literal(plantilla.mid(pos));
            break;
        }
        out += literal(plantilla.mid(pos, inicio - pos));
        const qsizetype fin = plantilla.indexOf('>', inicio + 2);
        if (fin < 0)
            throw EPlantillaTPV(TraduceMensajeFmt(QStringLiteral("RSE_PLANTILLA_ETIQUETA"), {inicio + 1}));
        // The name runs to the first blank; what follows it up to ">" are parameters, unused here.
        qsizetype finNombre = inicio + 2;
        while (finNombre < fin && !std::isspace(static_cast<unsigned char>(plantilla[finNombre])))
            ++finNombre;
        const QString escrito = Cp1252::decode(plantilla.mid(inicio + 2, finNombre - inicio - 2));
        out += etiqueta(escrito);
        // A template is the shop's file: a tag repeated thousands of times over a long ticket
        // would grow without end (memory, minutes of work) before anything reaches the printer.
        if (out.size() > kMaxSalida)
            throw EPlantillaTPV(TraduceMensajeFmt(QStringLiteral("RSE_PLANTILLA_DEMASIADO_GRANDE"),
                                                  {int(kMaxSalida / (1024 * 1024)), escrito}));
        pos = fin + 1;
    }
    if (out.size() > kMaxSalida)
        throw EPlantillaTPV(TraduceMensajeFmt(QStringLiteral("RSE_PLANTILLA_DEMASIADO_GRANDE"),
                                              {int(kMaxSalida / (1024 * 1024)), QString()}));
    return out;
}

QByteArray TPlantillaTPV::etiqueta(const QString &escrito)
{
    QString nombre;
    if (!esAsciiUpper(escrito, nombre))
        nombre = escrito.toUpper();

    static const QStringList kEnlaces = {QStringLiteral("LINK"), QStringLiteral("IMAGE"), QStringLiteral("TABLE"),
                                         QStringLiteral("IMAGEMAP"), QStringLiteral("OBJECT"), QStringLiteral("EMBED")};
    if (kEnlaces.contains(nombre))
        return QByteArrayLiteral("nose");
    if (nombre == QLatin1String("DATE"))
        return texto(DisplayFormat::dateToStr(QDate::currentDate()));
    if (nombre == QLatin1String("DATETIME"))
        return texto(DisplayFormat::dateTimeToStr(QDateTime::currentDateTime()));
    if (nombre == QLatin1String("TIME"))
        return texto(DisplayFormat::timeToStr(QTime::currentTime()));

    // The counted cash of a desk not counted yet is no figure (its field holds nothing or 0).
    if (nombre == QLatin1String("TCIERRETOTALFINALCAJA") && !arqueado())
        return QByteArray();
    if (nombre.size() > 1 && nombre[0] == u'T' && nombre[1] < u'Z')
        return etiquetaT(nombre, escrito).value_or(texto(QStringLiteral("<#") + escrito + QStringLiteral("?no encontrado>")));
    if (nombre.size() > 1 && nombre[0] == u'I' && nombre[1] < u'Z')
        return codigosECP(nombre);
    if (nombre == QLatin1String("BR"))
        return QByteArrayLiteral("\r\n");
    if (nombre.size() > 1 && nombre[0] == u'C') {
        // Only a byte code: a name such as CAMBIO is no character and goes on to the blocks.
        bool ok = false;
        const int codigo = nombre.mid(1).toInt(&ok);
        if (ok && codigo >= 0 && codigo <= 255)
            return InPreview ? QByteArray() : QByteArray(1, char(codigo));
    }
    static const QList<QPair<QString, char>> kModos = {
        {QStringLiteral("U"), char(0x82)},  {QStringLiteral("U1"), char(0x83)}, {QStringLiteral("B"), char(0x0A)},
        {QStringLiteral("B1"), char(0x0B)}, {QStringLiteral("N"), char(0x02)},  {QStringLiteral("N1"), char(0x03)},
        {QStringLiteral("K"), char(0x42)},  {QStringLiteral("K1"), char(0x43)}, {QStringLiteral("BK"), char(0x4A)},
        {QStringLiteral("BK1"), char(0x4B)}};
    for (const auto &m : kModos)
        if (m.first == nombre)
            return InPreview ? QByteArray() : QByteArray("\x1B!", 2) + m.second;

    QByteArray bloque;
    if (CustomTag(nombre, bloque))
        return bloque;
    return texto(QStringLiteral("<??#") + escrito + u'>');
}

std::optional<QByteArray> TPlantillaTPV::etiquetaT(const QString &nombre, const QString &)
{
    for (const auto &[tabla, ds] : tablas()) {
        if (!nombre.startsWith(tabla))
            continue;
        if (nombre.size() == tabla.size())
            return texto(ds->objectName());
        const Field *f = ds->findField(nombre.mid(tabla.size()));
        if (!f)
            continue;
        return texto(tieneFila(*ds) && !f->isNull() ? f->text() : QString());
    }
    return std::nullopt;
}

IniFile *TPlantillaTPV::ficheroECP()
{
    if (!m_ecpLeido) {
        m_ecpLeido = true;
        const QString ruta = m_dirIni + QStringLiteral("ECP.ini");
        if (QFileInfo(ruta).isFile())
            m_ecp = std::make_unique<IniFile>(ruta);
    }
    return m_ecp.get();
}

QByteArray TPlantillaTPV::SeleccionPagina()
{
    static const QString kClave = QStringLiteral("IPAGINACODIGOS");
    IniFile *ecp = ficheroECP();
    if (ecp && ecp->ValueExists(QStringLiteral("ECP"), kClave))
        return codigosECP(kClave);
    return QByteArray("\x1Bt\x10", 3);
}

QByteArray TPlantillaTPV::codigosECP(const QString &nombre)
{
    QString valor;
    if (!ficheroECP())
        valor = QStringLiteral("No fichero ECP");
    else {
        valor = m_ecp->ReadString(QStringLiteral("ECP"), nombre);
        if (valor.isEmpty())
            valor = QStringLiteral("Tag no definido");
    }
    // A value is a list "27;112;0": without any ";" it names no code at all.
    if (!valor.contains(u';'))
        return QByteArray();
    QByteArray out;
    for (const QString &campo : valor.split(u';')) {
        const QString c = campo.trimmed();
        if (c.isEmpty())
            continue;
        bool ok = false;
        const int n = c.toInt(&ok);
        if (ok && n >= 0 && n <= 255) {
            out += char(n);
        } else {
            qWarning().noquote() << "ECP.ini: el código" << c << "de" << nombre << "no es un entero de 0 a 255";
            out += "ERROR";
        }
    }
    return out;
}

QString TPlantillaTPV::AjustarColumna(const QString &texto, int ancho, bool izquierda)
{
    if (ancho <= 0)
        return QString();
    const QString t = texto.left(ancho);
    return izquierda ? t.leftJustified(ancho, u' ') : t.rightJustified(ancho, u' ');
}

QString TPlantillaTPV::ColumnaNumero(const QString &texto, int ancho)
{
    return texto.size() >= ancho ? texto : texto.rightJustified(ancho, u' ');
}

void TPlantillaTPV::posicionaCliente()
{
    if (!tieneFila(m_dm.TTicket))
        return;
    const Field &c = m_dm.TTicket[QStringLiteral("C_CLIENTE")];
    if (c.isNull())
        return;
    if (!m_dm.TCliente.active())
        m_dm.TCliente.open();
    m_dm.TCliente.locate(QStringLiteral("CODIGO"), c.asInteger());
}

const QList<TPlantillaTPV::LineaTicket> &TPlantillaTPV::lineasTicket()
{
    // One statement gives the stored lines with what they print, the colour's name and the size's
    // caption joined, so the printout neither refreshes the data module's lines nor asks per
    // article or colour. A line typed and not yet stored is stored first, as moving the lines
    // always did. Without a current ticket its lines are none.
    DataSet &dt = m_dm.TDtTicket;
    if (dt.active() && dt.isEditing())
        dt.checkBrowseMode();
    const QVariant codigo = tieneFila(m_dm.TTicket) ? m_dm.TTicket[QStringLiteral("CODIGO")].value() : QVariant();
    if (m_ticketLeido && codigo == m_ticketCodigo)
        return m_lineas;
    m_ticketLeido = true;
    m_ticketCodigo = codigo;
    m_lineas.clear();
    if (codigo.isNull())
        return m_lineas;
    // Every size of the line with a quantity is printed with it (none when the article has no
    // size set); a return's quantities are negative. The eleven quantities come with the eleven
    // captions of the article's size set.
    static const QString kSql = [] {
        QString tallas;
        for (char16_t letra = u'A'; letra <= u'K'; ++letra)
            tallas += QStringLiteral(", D.T%1, T.D%1").arg(QChar(letra));
        return QStringLiteral("SELECT D.DESCRIPCION, D.C_ARTICULO, D.CANTIDAD, D.PRECIO, D.SUBTOTAL, D.DESCUENTO, "
                              "C.DESCRIPCION, A.CODIGO")
             + tallas
             + QStringLiteral(" FROM TDETALLETICKET D LEFT JOIN TCOLOR C ON C.CODIGO = D.C_COLOR "
                              "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO LEFT JOIN TTALLA T ON T.CODIGO = A.C_TALLA "
                              "WHERE D.C_TICKET = ? ORDER BY D.CODIGO");
    }();
    Statement st(m_dm.connection(), &lectura());
    st.prepare(kSql);
    st.setParam(0, codigo);
    st.execute();
    const auto cad = [](const QVariant &v) { return v.isNull() ? QString() : v.toString(); };
    Row f;
    while (st.fetch(f)) {
        // A line whose article is gone has no size to name: the printout says so, as the sizes do.
        if (f[7].isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_ARTICULO_TALLA")));
        LineaTicket l{cad(f[0]), cad(f[1]), cad(f[6]), {}, f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                      f[5].toDouble()};
        for (int i = 0; i < 11; ++i) {
            const double cantidad = f[8 + 2 * i].toDouble();
            const QString talla = cad(f[9 + 2 * i]).trimmed();
            if (cantidad != 0 && !talla.isEmpty())
                l.tallas.append({talla, cantidad});
        }
        m_lineas.append(l);
    }
    return m_lineas;
}

namespace {

// The bytes of a settings file as they stand (nullopt when they cannot be read: the settings
// reads then raise their own error).
std::optional<QByteArray> bytesAjustes(const QString &ruta)
{
    QFile f(ruta);
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray b = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    // A missing file and an empty one read alike but are told apart.
    return b.prepend(char(1));
}

} // namespace

const TPlantillaTPV::Disposicion &TPlantillaTPV::disposicion()
{
    if (m_disposicion)
        return *m_disposicion;
    // Each settings read opens and parses the settings file; the layout and the port are a
    // function of its bytes, so while they stay the same the last ones read from them still hold.
    struct Recordada {
        QString fichero;
        QByteArray bytes;
        Disposicion disposicion;
    };
    thread_local std::optional<Recordada> s_ultima;
    const QString fichero = m_config.FicheroIni();
    const std::optional<QByteArray> antes = bytesAjustes(fichero);
    if (antes && s_ultima && s_ultima->fichero == fichero && s_ultima->bytes == *antes) {
        m_disposicion = s_ultima->disposicion;
        return *m_disposicion;
    }
    QString mascara = m_config.MascaraPreciosTickets();
    if (mascara.isEmpty())
        mascara = QStringLiteral("##0.00");
    m_disposicion = Disposicion{m_config.ColumnasTickets(),   m_config.ColumnasDescripcion(),
                                m_config.ColumnasCantidad(),  m_config.ColumnasPrecio(),
                                m_config.ColumnasSubtotal(),  mascara,
                                m_config.conceptoTicketDescripcion(), m_config.PrinterPort()};
    // Reading may have written defaults: what is remembered is the file as it is now.
    if (const std::optional<QByteArray> despues = bytesAjustes(fichero))
        s_ultima = Recordada{fichero, *despues, *m_disposicion};
    else
        s_ultima.reset();
    return *m_disposicion;
}

QString TPlantillaTPV::lineaDetalleTicket(const LineaTicket &l, bool conPrecio)
{
    const Disposicion &d = disposicion();
    const int wDesc = d.descripcion;
    const int wTicket = d.ticket;
    const QString &mascara = d.mascara;
    const QString concepto = d.conceptoDescripcion ? l.descripcion : l.articulo;

    QString s = AjustarColumna(concepto, wDesc, true)
              + ColumnaNumero(DisplayFormat::floatToStr(l.cantidad), d.cantidad);
    if (conPrecio) {
        const double precio = l.precio;
        const double subtotal = l.subtotal;
        if (precio != 0)
            s += ColumnaNumero(DisplayFormat::formatFloat(mascara, precio), d.precio);
        if (subtotal != 0)
            s += ColumnaNumero(DisplayFormat::formatFloat(mascara, subtotal), d.subtotal);
        for (int i = wDesc; wDesc > 0 && i < concepto.size(); i += wDesc)
            s += kCRLF + concepto.mid(i, wDesc);
        s += kCRLF;
    } else {
        s += kCRLF;
    }
    s += AjustarColumna(tr(QStringLiteral("Color:")) + QLatin1Char(' ') + l.color, wTicket, true) + kCRLF;
    s += filaTallas(l, wTicket);
    if (conPrecio) {
        const double dto = l.descuento;
        if (dto != 0)
            s += kCRLF + QStringLiteral(" --- ") + tr(QStringLiteral("Dto:")) + QLatin1Char(' ') + QString::number(qint64(DisplayFormat::roundTo(dto, 0)))
               + QStringLiteral("% --- ") + kCRLF;
    }
    return s;
}

QString TPlantillaTPV::filaTallas(const LineaTicket &l, int ancho)
{
    const QString rotulo = tr(QStringLiteral("Talla:")) + QLatin1Char(' ');
    // One size: its caption, the line's quantity being its own. Several: each with its quantity
    // ("1xS, 2xM"), on as many rows as they need rather than cut at the paper's width.
    if (l.tallas.size() <= 1)
        return AjustarColumna(rotulo + (l.tallas.isEmpty() ? QString() : l.tallas.first().first), ancho, true) + kCRLF;
    QStringList partes;
    for (const auto &[talla, cantidad] : l.tallas)
        partes << DisplayFormat::floatToStr(cantidad) + u'x' + talla;
    QString s;
    QString fila = rotulo;
    const QString sangria(rotulo.size(), u' ');
    for (int i = 0; i < partes.size(); ++i) {
        const QString parte = partes[i] + (i + 1 < partes.size() ? QStringLiteral(",") : QString());
        const bool primera = fila.size() == rotulo.size();
        if (!primera && ancho > 0 && fila.size() + 1 + parte.size() > ancho) {
            s += AjustarColumna(fila, ancho, true) + kCRLF;
            fila = sangria;
        } else if (!primera) {
            fila += u' ';
        }
        fila += parte;
    }
    return s + AjustarColumna(fila, ancho, true) + kCRLF;
}

QString TPlantillaTPV::rectificativo()
{
    if (!tieneFila(m_dm.TTicket))
        return QString();
    // Read from the stored ticket, as its TicketBAI record names what it corrects.
    Statement st(m_dm.connection(), &lectura());
    st.prepare(QStringLiteral("SELECT RECTIFICATIVA, SERIEFACTURARECTIFICADA, NUMEROFACTURARECTIFICADA, "
                              "FECHAFACTURARECTIFICADA FROM TTICKET WHERE CODIGO = ?"));
    st.setParam(0, m_dm.TTicket[QStringLiteral("CODIGO")].value());
    st.execute();
    Row r;
    if (!st.fetch(r) || r.value(0).toInt() == 0)
        return QString();
    QString s = tr(QStringLiteral("TICKET RECTIFICATIVO (ABONO)")).toUpper() + kCRLF;
    const QDate fecha = r.value(3).toDateTime().date();
    const QString serie = r.value(1).toString().trimmed();
    if (!serie.isEmpty() || !r.value(2).isNull()) {
        s += tr(QStringLiteral("Rectifica:")) + QLatin1Char(' ')
           + (fecha.isValid() ? TTicketBAI::SerieTicket(fecha, serie) : serie) + QLatin1Char(' ')
           + QString::number(r.value(2).toInt());
        if (fecha.isValid())
            s += QStringLiteral("  ") + DisplayFormat::dateToStr(fecha);
        s += kCRLF;
    }
    return s;
}

bool TPlantillaTPV::arqueado()
{
    const DataSet &cierre = m_dm.TCierre;
    return tieneFila(cierre) && TDM::CierreArqueado(cierre);
}

QString TPlantillaTPV::desgloseIva()
{
    // The ticket's code is asked as before: a data module without tickets open is an error.
    const QVariant codigo = m_dm.TTicket[QStringLiteral("CODIGO")].value();
    // The data module's query text run as a plain statement: its few rows are read once, into no
    // dataset, and the query keeps no transaction of this printout.
    Statement st(m_dm.connection(), &lectura());
    st.prepare(m_dm.QDesgloseIvaTicket.sqlText());
    st.setParam(QStringLiteral("c_ticket"), tieneFila(m_dm.TTicket) ? codigo : QVariant());
    st.execute();
    const auto columna = [&](const char *nombre) {
        const QList<FieldDef> &campos = st.fields();
        for (int i = 0; i < campos.size(); ++i)
            if (campos[i].name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int iva = columna("IVA"), total = columna("TOTAL"), cuota = columna("TOTALIVA");
    const auto valor = [](const Row &f, int i) { return i >= 0 ? f.value(i).toDouble() : 0.0; };
    QString s;
    Row f;
    while (st.fetch(f))
        s += ColumnaNumero(fmt("##0", valor(f, iva)), 3) + QStringLiteral("%: ") + tr(QStringLiteral("B.I.")) + QLatin1Char('-')
           + ColumnaNumero(fmt("##0.00", valor(f, total)), 7) + QLatin1Char(' ') + tr(QStringLiteral("IVA:")) + QLatin1Char(' ')
           + ColumnaNumero(fmt("##0.00", valor(f, cuota)), 7) + kCRLF;
    return s;
}

QString TPlantillaTPV::ventasFamilia()
{
    Query &q = m_dm.QVentasPorFamiliaCierre;
    q.close();
    q.setTransaction(&lectura());
    q.setParam(QStringLiteral("codigo"), tieneFila(m_dm.TCierre) ? m_dm.TCierre[QStringLiteral("CODIGO")].value() : QVariant());
    q.open();
    QString s;
    for (q.first(); !q.eof(); q.next()) {
        const QString familia = cadena(q, "DESCRIPCION");
        s += (familia.isEmpty() && q[QStringLiteral("DESCRIPCION")].isNull() ? tr(QStringLiteral("SIN FAMILIA")) : familia)
           + ColumnaNumero(fmt("##0.00", real(q, "IMPORTE")), 7) + kCRLF;
    }
    q.close();
    return s;
}

QString TPlantillaTPV::formaPago()
{
    const DataSet &t = m_dm.TTicket;
    QString s = tr(QStringLiteral("F.Pago Ticket:")) + QStringLiteral(" %1").arg(caja().NombreFpago(t[QStringLiteral("C_FORMAPAGO")].asInteger()));
    const double parcial = real(t, "PAGOPARCIAL");
    if (parcial != 0)
        s += kCRLF + tr(QStringLiteral("Pago Parcial:")) + QStringLiteral(" %1 EUR %2")
                         .arg(fmt("#,##0.00", parcial),
                              caja().NombreFpago(t[QStringLiteral("C_FORMAPAGOPARCIAL")].asInteger()));
    return s;
}

bool TPlantillaTPV::CustomTag(const QString &tag, QByteArray &out)
{
    posicionaCliente();
    const DataSet &cierre = m_dm.TCierre;
    auto saldo = [&] { return real(cierre, "TOTALINICIALCAJA") + real(cierre, "TOTALCONTADO") + real(cierre, "TOTALMOVIMIENTOSCAJA"); };
    QString s;
    if (tag == QLatin1String("DETALLETICKET") || tag == QLatin1String("DETALLETICKETSINPRECIO")) {
        const bool conPrecio = tag == QLatin1String("DETALLETICKET");
        for (const LineaTicket &l : lineasTicket())
            s += lineaDetalleTicket(l, conPrecio) + kCRLF;
    } else if (tag == QLatin1String("SUMATOTALESTICKET")) {
        // A return's total keeps its sign: the slip says the money goes back.
        const double total = real(m_dm.TTicket, "SUBTOTAL");
        if (total != 0)
            s = ColumnaNumero(fmt("#,##0.00", total), 8);
    } else if (tag == QLatin1String("DESGLOSEIVA")) {
        s = desgloseIva();
    } else if (tag == QLatin1String("FORMAPAGO")) {
        s = formaPago();
    } else if (tag == QLatin1String("VALEIMPRIMIR")) {
        s = fmt("0.00", std::fabs(m_dm.importeVale));
    } else if (tag == QLatin1String("PROMOCIONPUNTOS")) {
        const Field &p = m_dm.TTicket[QStringLiteral("C_PROMOCIONPUNTOS")];
        if (!p.isNull()) {
            if (!m_dm.TPromocionPuntos.active())
                m_dm.TPromocionPuntos.open();
            const QVariant d = m_dm.TPromocionPuntos.lookup(QStringLiteral("CODIGO"), p.asInteger(), QStringLiteral("DESCRIPCION"));
            s = d.isNull() ? QString() : d.toString();
        }
    } else if (tag == QLatin1String("SALDOCAJA")) {
        // Amounts always with the currency's two decimals ("289,50").
        s = fmt("0.00", saldo());
    } else if (tag == QLatin1String("DIFERENCIASALDOS")) {
        // Before the cash is counted there is nothing to compare the balance with.
        if (arqueado())
            s = fmt("0.00", real(cierre, "TOTALFINALCAJA") - saldo());
    } else if (tag == QLatin1String("ARQUEOCAJA")) {
        // The counted cash and what it differs from the balance, once counted.
        if (arqueado()) {
            const double contado = real(cierre, "TOTALFINALCAJA");
            s = AjustarColumna(tr(QStringLiteral("Contado final:")), 22, true) + fmt("0.00", contado) + kCRLF
              + AjustarColumna(tr(QStringLiteral("Diferencia:")), 22, true) + fmt("0.00", contado - saldo()) + kCRLF;
        }
    } else if (tag == QLatin1String("RECTIFICATIVO")) {
        s = rectificativo();
    } else if (tag == QLatin1String("LECTURACAJA")) {
        // An open closing printed is a partial reading (X); a closed one is the closing (Z).
        s = tr(tieneFila(cierre) && real(cierre, "ABIERTO") != 0 ? QStringLiteral("LECTURA PARCIAL (X)")
                                                                  : QStringLiteral("CIERRE DE CAJA (Z)"));
    } else if (tag == QLatin1String("SERIETICKET")) {
        // Series and number as the ticket's TicketBAI record states them.
        if (tieneFila(m_dm.TTicket))
            s = TTicketBAI::SerieTicket(m_dm.TTicket[QStringLiteral("FECHAHORA")].asDateTime().date(),
                                        cadena(m_dm.TTicket, "C_SERIE"));
    } else if (tag == QLatin1String("NUMEROTICKET")) {
        if (tieneFila(m_dm.TTicket))
            s = QString::number(m_dm.TTicket[QStringLiteral("NUMEROTICKET")].asInteger());
    } else if (tag == QLatin1String("ENCAJA")) {
    } else if (tag == QLatin1String("OTRASVENTAS")) {
        s = fmt("0.00", real(cierre, "TOTALTARJETA") + real(cierre, "TOTALVALE") + real(cierre, "TOTALBIZUM"));
    } else if (tag == QLatin1String("VENTASFAMILIATPV")) {
        s = ventasFamilia();
    } else {
        return false;
    }
    out = texto(s);
    return true;
}

QByteArray TPlantillaTPV::ComandoQR(int ticket)
{
    Row fila;
    // The data module's own row answers when it stands on that ticket with its QR already read,
    // or on a series not subject to TicketBAI; otherwise the stored row is read.
    const DataSet &t = m_dm.TTicket;
    bool leido = false;
    if (tieneFila(t) && t[QStringLiteral("CODIGO")].asInteger() == ticket && m_dm.TSerie.active()) {
        const QVariant sujeta = m_dm.TSerie.lookup(QStringLiteral("CODIGO"), t[QStringLiteral("C_SERIE")].value(),
                                                   QStringLiteral("SUJETATBAI"));
        if (!sujeta.isNull() && sujeta.toInt() != 1)
            return QByteArray();
        if (!sujeta.isNull() && !t[QStringLiteral("QRTBAI")].isNull()) {
            fila = {t[QStringLiteral("QRTBAI")].value(), t[QStringLiteral("STORE_PL")].value(),
                    t[QStringLiteral("STORE_PH")].value(), sujeta};
            leido = true;
        }
    }
    if (!leido) {
        Statement st(m_dm.connection(), &lectura());
        st.prepare(QStringLiteral("SELECT T.QRTBAI, T.STORE_PL, T.STORE_PH, S.SUJETATBAI FROM TTICKET T "
                                  "LEFT JOIN TSERIE S ON S.CODIGO = T.C_SERIE WHERE T.CODIGO = ?"));
        st.setParam(0, ticket);
        st.execute();
        if (!st.fetch(fila))
            return QByteArray();
    }
    const QString qr = fila.value(0).toString();
    if (fila.value(3).toInt() != 1 || qr.isEmpty())
        return QByteArray();
    const QByteArray datos = texto(qr);
    // pL pH count the data plus the three bytes "1 P 0"; the stored pair is used when it agrees.
    const int largo = int(datos.size()) + 3;
    int pl = largo % 256, ph = largo / 256;
    if (!fila.value(1).isNull() && !fila.value(2).isNull()) {
        if (fila.value(1).toInt() + 256 * fila.value(2).toInt() == largo) {
            pl = fila.value(1).toInt();
            ph = fila.value(2).toInt();
        } else {
            qWarning() << "STORE_PL/STORE_PH del ticket" << ticket << "no corresponden al QR; se calculan de nuevo";
        }
    }
    QByteArray c;
    c += QByteArray("\x1D(k\x04\x00\x31\x41\x32\x00", 9);   // 165: model 2
    c += QByteArray("\x1D(k\x03\x00\x31\x43\x05", 8);       // 167: module size 5 dots
    c += QByteArray("\x1D(k\x03\x00\x31\x45\x31", 8);       // 169: error correction M
    c += QByteArray("\x1D(k", 3) + char(pl) + char(ph) + QByteArray("\x31\x50\x30", 3) + datos;   // 180: store
    c += QByteArray("\x1D(k\x03\x00\x31\x51\x30", 8);       // 181: print
    return c;
}
