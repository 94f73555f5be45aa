#include "masters/stock/TServicioImportacionEAN.h"

#include "core/TIdioma.h"
#include "core/UtilIdentificadores.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/ini/Cp1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace {

const QString kLetras = QStringLiteral("ABCDEFGHIJK");
constexpr double kMaxPrecio = 999999.99;
constexpr qint64 kMaxFichero = 64LL * 1024 * 1024;   // about 600,000 catalogue lines

// Columns of CDSImportados, in the order DefinirImportados creates them.
enum Col {
    cArticuloInt, cTallaInt, cIdTalla, cColorInt, cArticuloExt, cDescripcionExt, cColorExt, cTallaExt, cCodigoBarras,
    cPvc, cPvp, cPvpTienda, cRefProveedor, cFamilia, cSeccion, cComposicion, cArtOk, cTallaOk, cColorNew, cImportado,
    cTotal
};

QString txt(const Row &r, int c) { return r.at(c).toString(); }
double num(const Row &r, int c) { return r.at(c).toDouble(); }
const QString kCandidatos = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

QString texto(const QString &v, int ancho, bool ceroVacio = false)
{
    const QString t = v.left(ancho).toUpper().trimmed();
    return ceroVacio && t == QLatin1String("0") ? QString() : t;
}

QString mensajeDe(const std::exception &e)
{
    if (auto *d = dynamic_cast<const DbError *>(&e))
        return d->message();
    if (auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

std::unique_ptr<Statement> prepara(Connection &c, const QString &sql)
{
    auto s = std::make_unique<Statement>(c);
    s->prepare(sql, false);
    // The import's writes set values by key, or insert rows whose codes were taken before: run
    // again in the window's held transaction they write the same, so no article, stock row or bar
    // code stays locked for the tills while the person reads the result.
    if (!s->isSelect())
        s->declare(Writes::Repeatable);
    return s;
}

} // namespace

TServicioImportacionEAN::TServicioImportacionEAN(Connection &c) : m_c(c) {}
TServicioImportacionEAN::~TServicioImportacionEAN() = default;

double TServicioImportacionEAN::Numero(const QString &t, int columna)
{
    QString s = t.trimmed();
    if (s.isEmpty())
        return 0;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || s.count(QLatin1Char('.')) > 1)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_NUMERO"), {columna, t.trimmed()}));
    // "nan", "inf", 1e300 and negatives parse as numbers; none is a price.
    if (!std::isfinite(v) || v < 0 || v > kMaxPrecio)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_PRECIO"), {columna, t.trimmed()}));
    return v;
}

TServicioImportacionEAN::Linea TServicioImportacionEAN::Parsear(QStringView linea)
{
    QStringView l = linea;
    if (l.endsWith(u';'))
        l.chop(1);
    // Eleven fields, then the rest of the line as the twelfth (the composition may hold ";"):
    // views into the line, no string made per field.
    QVarLengthArray<QStringView, 12> c;
    qsizetype desde = 0;
    while (c.size() < 11) {
        const qsizetype p = l.indexOf(u';', desde);
        if (p < 0)
            break;
        c.append(l.sliced(desde, p - desde));
        desde = p + 1;
    }
    c.append(l.sliced(desde));
    // A short line is no error: the fields no ";" reaches read as empty (the text after its last
    // ";" stays the field it stands in).
    if (c.size() < 11)
        while (c.size() < 12)
            c.append(QStringView());
    // A value longer than its column is a line error, never cut without a word.
    auto campo = [&](int i, int ancho, bool ceroVacio = false) {
        const QStringView v = c[i].trimmed();
        if (v.size() > ancho)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_LARGO"), {i + 1, int(v.size()), ancho}));
        return texto(v.toString(), ancho, ceroVacio);
    };
    Linea r;
    r.descripcionExt = campo(0, 120);
    r.articuloExt = campo(1, 120);
    r.colorExt = campo(2, 80);
    r.tallaExt = campo(3, 6);
    const QString codigo = c[4].trimmed().toString();
    const bool trece = codigo.size() == 13
                       && std::all_of(codigo.cbegin(), codigo.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    if (!trece || !EsEANValido(codigo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_CODIGO"), {codigo}));
    r.codigoBarrasExt = codigo;
    r.pvc = Numero(c[5].toString(), 6);
    r.pvp = Numero(c[6].toString(), 7);
    r.pvpTienda = Numero(c[7].toString(), 8);
    r.refProveedor = campo(8, 30, true);
    r.familia = campo(9, 80, true);
    if (c.size() >= 12) {
        r.seccion = campo(10, 80, true);
        const QStringView resto = c[11].trimmed();
        if (resto.size() > 200)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_LARGO"), {12, int(resto.size()), 200}));
        r.composicion = texto(resto.toString(), 200, true);
    } else {
        // No ";" follows the eleventh field: the section reads empty and the rest is the composition.
        r.composicion = campo(10, 200, true);
    }
    return r;
}

QString TServicioImportacionEAN::Decodificar(const QByteArray &b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    return Cp1252::decode(b);
}

void TServicioImportacionEAN::DefinirImportados(MemDataSet &cds)
{
    cds.close();
    cds.clearFieldDefs();
    cds.addFieldDef(QStringLiteral("C_ARTICULO_INT"), FieldType::String, 20);
    cds.addFieldDef(QStringLiteral("C_TALLAINT"), FieldType::String, 6);
    cds.addFieldDef(QStringLiteral("IDTALLA_INT"), FieldType::String, 1);
    cds.addFieldDef(QStringLiteral("C_COLOR_INT"), FieldType::Integer);
    cds.addFieldDef(QStringLiteral("ARTICULO_EXT"), FieldType::String, 120);
    cds.addFieldDef(QStringLiteral("DESCRIPCION_EXT"), FieldType::String, 120);
    cds.addFieldDef(QStringLiteral("COLOR_EXT"), FieldType::String, 80);
    cds.addFieldDef(QStringLiteral("TALLA_EXT"), FieldType::String, 6);
    cds.addFieldDef(QStringLiteral("CODIGOBARRAS_EXT"), FieldType::String, 20);
    cds.addFieldDef(QStringLiteral("PVC"), FieldType::Float);
    cds.addFieldDef(QStringLiteral("PVP"), FieldType::Float);
    cds.addFieldDef(QStringLiteral("PVPTIENDA"), FieldType::Float);
    cds.addFieldDef(QStringLiteral("REF_PROVEEDOR_EXT"), FieldType::String, 30);
    cds.addFieldDef(QStringLiteral("FAMILIA"), FieldType::String, 80);
    cds.addFieldDef(QStringLiteral("SECCION"), FieldType::String, 80);
    cds.addFieldDef(QStringLiteral("COMPOSICION"), FieldType::String, 200);
    for (const char *n : {"ART_OK", "TALLA_OK", "COLOR_NEW", "IMPORTADO"})
        cds.addFieldDef(QString::fromLatin1(n), FieldType::Integer);
    cds.createDataSet();
    cds[QStringLiteral("C_ARTICULO_INT")].setDisplayLabel(QStringLiteral("Articulo Interno"));
    cds[QStringLiteral("IDTALLA_INT")].setDisplayLabel(QStringLiteral("IDTalla"));
    cds[QStringLiteral("PVP")].setDisplayLabel(QStringLiteral("PVP Central"));
    cds[QStringLiteral("PVPTIENDA")].setDisplayLabel(QStringLiteral("PVP Tienda"));
    cds[QStringLiteral("PVC")].setDisplayFormat(QStringLiteral("#,#.####"));
    cds[QStringLiteral("PVP")].setDisplayFormat(QStringLiteral("#,#.####"));
}

void TServicioImportacionEAN::cargarMapas()
{
    m_articulos.clear();
    m_codigos.clear();
    m_colores.clear();
    m_colorArticulo.clear();
    m_tallas.clear();
    m_familias.clear();
    m_secciones.clear();
    Row r;
    {
        Statement s(m_c);
        s.prepare(QStringLiteral("SELECT CODIGO, DESCRIPCION, C_ACABADO, C_TALLA, PRECIOCOMPRA, TARIFA1 FROM TARTICULO ORDER BY CODIGO"), false);
        s.execute();
        while (s.fetch(r)) {
            Articulo a{r.at(0).toString(), r.at(2).toInt(), r.at(3).toString().trimmed(), r.at(4).toDouble(), r.at(5).toDouble()};
            m_codigos.insert(a.codigo);
            const QString d = r.at(1).toString();
            if (!m_articulos.contains(d))
                m_articulos.insert(d, a);
        }
    }
    m_descripcionColor.clear();
    m_articulosLeidos.clear();
    auto porDescripcion = [&](const QString &tabla, QHash<QString, int> &mapa, QHash<int, QString> *porCodigo) {
        Statement s(m_c);
        s.prepare(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM %1 ORDER BY CODIGO").arg(tabla), false);
        s.execute();
        while (s.fetch(r)) {
            if (!mapa.contains(r.at(1).toString()))
                mapa.insert(r.at(1).toString(), r.at(0).toInt());
            if (porCodigo)
                porCodigo->insert(r.at(0).toInt(), r.at(1).toString());
        }
    };
    porDescripcion(QStringLiteral("TCOLOR"), m_colores, &m_descripcionColor);
    porDescripcion(QStringLiteral("TFAMILIA"), m_familias, nullptr);
    porDescripcion(QStringLiteral("TSECCION"), m_secciones, nullptr);
    {
        Statement s(m_c);
        s.prepare(QStringLiteral("SELECT CODIGO, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK FROM TTALLA"), false);
        s.execute();
        while (s.fetch(r)) {
            QStringList c;
            for (int i = 1; i <= 11; ++i)
                c << r.at(i).toString().trimmed();
            m_tallas.insert(r.at(0).toString().trimmed(), c);
        }
    }
    const QVariant iva = m_c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TIVA WHERE PORDEFECTO = 1"));
    m_iva = iva.isNull() ? 1 : iva.toInt();
    const QVariant div = m_c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TDIVISA WHERE PORDEFECTO = 1"));
    m_divisa = div.isNull() ? QString() : div.toString().trimmed();

    m_codigo.reset();
    m_altaArticulo = prepara(m_c, QStringLiteral(
        "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_PROVEEDOR1, C_ACABADO, C_IVA, C_DIVISA, PRECIOCOMPRA, TARIFA1, PVP, "
        "COMPOSICION, C_TEMPORADABASE, C_FAMILIA, C_SECCION, CODIGOINTERNO, ARTICULOESPECIAL, SELECCION, "
        "SELECCIONIMPORTACION, PATRON, BAJA, PEDIRPRECIO, PEDIRCANTIDAD, ENLACEWEB, F_ALTA, MARGEN, CAUSAEXENCION) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, ?, 1, 'E1')"));
    m_precios = prepara(m_c, QStringLiteral("UPDATE TARTICULO SET PRECIOCOMPRA = ?, TARIFA1 = ? WHERE CODIGO = ?"));
    m_continuidad = prepara(m_c, QStringLiteral("UPDATE TARTICULO SET C_ACABADO = ?, SELECCIONIMPORTACION = 1 WHERE CODIGO = ?"));
    m_temporadaStock = prepara(m_c, QStringLiteral(
        "UPDATE TARTICULOALMACEN SET C_TEMPORADA = ? WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = 1"));
    m_filasArticulo = prepara(m_c, QStringLiteral("SELECT C_COLOR, C_TEMPORADA, C_ALMACEN FROM TARTICULOALMACEN WHERE C_ARTICULO = ?"));
    m_cargado = true;
}

void TServicioImportacionEAN::leerFilasArticulo(const QString &articulo)
{
    if (m_articulosLeidos.contains(articulo))
        return;
    // The stock rows of an article are read when the catalogue first names it: a catalogue touches
    // a few of the year's articles, never the whole stock table.
    Statement &s = *m_filasArticulo;
    s.setParam(0, articulo);
    s.execute();
    Row r;
    // The season kept is warehouse 1's when the article holds the colour there.
    while (s.fetch(r)) {
        const auto color = m_descripcionColor.constFind(r.at(0).toInt());
        if (r.at(0).isNull() || color == m_descripcionColor.constEnd())
            continue;
        const QString k = clave(articulo, *color);
        if (r.at(2).toInt() == 1 || !m_colorArticulo.contains(k))
            m_colorArticulo.insert(k, {r.at(0).toInt(), r.at(1)});
    }
    s.close();
    m_articulosLeidos.insert(articulo);
}

int TServicioImportacionEAN::siguiente(const QString &procedimiento)
{
    Statement s(m_c);
    s.prepare(QStringLiteral("EXECUTE PROCEDURE ") + procedimiento, false);
    // The next-code procedures only move their generator.
    s.declare(Writes::Nothing);
    s.execute();
    return s.outputRow().value(0).toInt();
}

int TServicioImportacionEAN::Importar(const QString &fichero, MemDataSet &cds)
{
    if (!QFileInfo(fichero).isFile())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EAN_SIN_FICHERO")));
    p.idTemporada = p.idTemporada.trimmed().toUpper();
    if (p.idTemporada.isEmpty() || p.idTemporada.size() > 4)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EAN_ID_TEMPORADA")));
    if (p.proveedor <= 0 || p.temporada < 0 || p.continuidad < 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EAN_PARAMETROS")));
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EAN_SIN_FICHERO")));
    // The whole text is held (and split) in memory: a catalogue is bounded before it is read.
    if (f.size() > kMaxFichero)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_FICHERO_GRANDE"),
                                             {fichero, int(kMaxFichero / (1024 * 1024))}));
    const QString contenido = Decodificar(f.readAll());
    f.close();

    // The marks it clears are the ones it checks: run again, it clears what is still marked.
    m_c.executeSql(QStringLiteral("UPDATE TARTICULO SET SELECCIONIMPORTACION = 0 WHERE SELECCIONIMPORTACION = 1"), {},
                   Writes::Repeatable);
    cargarMapas();
    Continuidad.clear();
    if (cds.fieldCount() == 0)
        DefinirImportados(cds);
    // The rows are built apart and handed to the grid at once: no grid work per line.
    QList<Row> filas;
    int n = 0;
    // Lines end in CRLF, LF or CR; the text is walked in place.
    const QStringView todo(contenido);
    for (qsizetype desde = 0;;) {
        qsizetype fin = desde;
        while (fin < todo.size() && todo[fin] != u'\n' && todo[fin] != u'\r')
            ++fin;
        const QStringView texto = todo.sliced(desde, fin - desde);
        const bool ultima = fin >= todo.size();
        if (ultima && texto.isEmpty())
            break;   // the end of the last line
        desde = fin + (fin + 1 < todo.size() && todo[fin] == u'\r' && todo[fin + 1] == u'\n' ? 2 : 1);
        ++n;
        try {
            const Linea l = Parsear(texto);
            Row r(cTotal);
            r[cDescripcionExt] = l.descripcionExt;
            r[cArticuloExt] = l.articuloExt;
            r[cColorExt] = l.colorExt;
            r[cTallaExt] = l.tallaExt;
            r[cCodigoBarras] = l.codigoBarrasExt;
            r[cPvc] = l.pvc;
            r[cPvp] = l.pvp;
            r[cPvpTienda] = l.pvpTienda;
            r[cRefProveedor] = l.refProveedor;
            r[cFamilia] = l.familia;
            r[cSeccion] = l.seccion;
            r[cComposicion] = l.composicion;
            r[cTallaOk] = 0;
            procesar(r);
            r[cImportado] = 0;
            filas << r;
        } catch (const std::exception &e) {
            log(QStringLiteral("Error %1").arg(mensajeDe(e)));
        }
        if (n % 50 == 0) {
            log(QStringLiteral("Pos: %1, : %2").arg(n).arg(texto));
            if (Progreso)
                Progreso(n, texto.toString());
        }
        if (ultima)
            break;
    }
    const QList<FieldDef> defs = cds.fieldDefs();
    for (Row &r : filas)
        for (int c = 0; c < cTotal && c < defs.size(); ++c)
            if (r.at(c).isValid() && !r.at(c).isNull() && fieldtype::isText(defs.at(c).type))
                r[c] = r.at(c).toString();
    cds.loadRows(defs, filas);
    cds.first();
    return n;
}

QString TServicioImportacionEAN::CodigoNuevo(const QString &descripcionExt) const
{
    QString codigo = descripcionExt.left(19).trimmed();
    if (codigo.size() <= 15)
        codigo += QLatin1Char('-') + p.idTemporada;
    if (!m_codigos.contains(codigo))
        return codigo;
    for (QChar c : kCandidatos) {
        codigo[codigo.size() - 1] = c;
        if (!m_codigos.contains(codigo))
            return codigo;
    }
    return QString();
}

int TServicioImportacionEAN::buscaOCrea(const QString &tabla, const QString &procedimiento, QHash<QString, int> &mapa,
                                        const QString &desc, bool &creada)
{
    creada = false;
    auto it = mapa.constFind(desc);
    if (it != mapa.constEnd())
        return it.value();
    const int cod = siguiente(procedimiento);
    m_c.executeSql(QStringLiteral("INSERT INTO %1 (CODIGO, DESCRIPCION) VALUES (?, ?)").arg(tabla), {cod, desc}, Writes::Repeatable);
    mapa.insert(desc, cod);
    creada = true;
    return cod;
}

void TServicioImportacionEAN::crearArticulo(Row &r, const QString &articuloExt)
{
    const QString codigo = CodigoNuevo(txt(r, cDescripcionExt));
    if (codigo.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EAN_SIN_CODIGO"), {txt(r, cDescripcionExt)}));
    try {
        // A family or section created here is assigned to the article as an existing one is.
        QVariant familia, seccion;
        bool creada = false;
        const QString fam = txt(r, cFamilia);
        if (!fam.isEmpty())
            familia = buscaOCrea(QStringLiteral("TFAMILIA"), QStringLiteral("PC_FAMILIASIGUIENTE"), m_familias, fam, creada);
        const QString sec = txt(r, cSeccion);
        if (!sec.isEmpty())
            seccion = buscaOCrea(QStringLiteral("TSECCION"), QStringLiteral("PC_SECCIONSIGUIENTE"), m_secciones, sec, creada);
        const int interno = siguiente(QStringLiteral("PC_ARTICULOINTERNOSIGUIENTE"));
        Statement &s = *m_altaArticulo;
        const QVariantList v{codigo, articuloExt, p.proveedor, p.temporada, m_iva,
                             m_divisa.isEmpty() ? QVariant() : QVariant(m_divisa), num(r, cPvc), num(r, cPvp),
                             num(r, cPvpTienda), txt(r, cComposicion).isEmpty() ? QVariant() : QVariant(txt(r, cComposicion)),
                             p.temporada, familia, seccion, interno,
                             QDateTime::currentDateTime()};
        for (int i = 0; i < v.size(); ++i)
            s.setParam(i, v.at(i));
        s.execute();
    } catch (const std::exception &e) {
        log(QStringLiteral("Error %1-%2").arg(codigo, mensajeDe(e)));
        return;
    }
    m_codigos.insert(codigo);
    m_articulosLeidos.insert(codigo);   // just made: no stock rows yet
    Articulo a{codigo, p.temporada, QString(), num(r, cPvc), num(r, cPvp)};
    m_articulos.insert(articuloExt, a);
    log(QStringLiteral("Articulo creado %1-%2").arg(codigo, articuloExt));
    r[cArtOk] = 2;
    r[cTallaOk] = 2;
    r[cArticuloInt] = codigo;
    asignarColor(r);
}

void TServicioImportacionEAN::actualizarPrecios(Articulo &a, double pvc, double pvp)
{
    if (a.precioCompra == pvc && a.tarifa1 == pvp)
        return;
    try {
        m_precios->setParam(0, pvc);
        m_precios->setParam(1, pvp);
        m_precios->setParam(2, a.codigo);
        m_precios->execute();
        a.precioCompra = pvc;
        a.tarifa1 = pvp;
        log(QStringLiteral("Modificado el precio del articulo %1").arg(a.codigo));
    } catch (const std::exception &e) {
        log(QStringLiteral("Error %1-%2").arg(a.codigo, mensajeDe(e)));
    }
}

namespace {
Row filaDe(DataSet &cds)
{
    Row r(cTotal);
    for (int c = 0; c < cTotal; ++c)
        r[c] = cds.field(c)->value();
    return r;
}
void escribe(DataSet &cds, const Row &r)
{
    if (!cds.isEditing())
        cds.edit();
    for (int c = 0; c < cTotal; ++c)
        if (cds.field(c)->value() != r.at(c))
            cds.field(c)->setValue(r.at(c));
}
} // namespace

void TServicioImportacionEAN::ProcesarLinea(DataSet &cds)
{
    Row r = filaDe(cds);
    procesar(r);
    escribe(cds, r);
}

int TServicioImportacionEAN::BuscarTalla(DataSet &cds)
{
    Row r = filaDe(cds);
    const int t = buscarTalla(r);
    escribe(cds, r);
    return t;
}

void TServicioImportacionEAN::AsignarColor(DataSet &cds)
{
    Row r = filaDe(cds);
    asignarColor(r);
    escribe(cds, r);
}

void TServicioImportacionEAN::procesar(Row &r)
{
    if (!m_cargado)
        cargarMapas();
    const QString articuloExt = txt(r, cArticuloExt);
    if (p.permitirAltas && !m_articulos.contains(articuloExt))
        crearArticulo(r, articuloExt);
    auto it = m_articulos.find(articuloExt);
    if (it == m_articulos.end())
        return;
    Articulo &a = it.value();
    if (a.acabado != p.temporada && a.acabado != p.continuidad) {
        m_continuidad->setParam(0, p.continuidad);
        m_continuidad->setParam(1, a.codigo);
        m_continuidad->execute();
        a.acabado = p.continuidad;
        log(QStringLiteral("cambios temporada %1-%2").arg(a.codigo, QStringLiteral("Continuidad")));
        Continuidad << QStringLiteral("Cambio;%1;%2;").arg(a.codigo, QStringLiteral("Continuidad"));
    }
    if (p.modificarPrecios)
        actualizarPrecios(a, num(r, cPvc), num(r, cPvp));
    r[cArtOk] = 1;
    r[cArticuloInt] = a.codigo;
    r[cTallaInt] = a.talla.isEmpty() ? QVariant() : QVariant(a.talla);
    r[cTallaOk] = buscarTalla(r);
    asignarColor(r);
}

int TServicioImportacionEAN::buscarTalla(Row &r)
{
    const QString talla = txt(r, cTallaInt).trimmed();
    if (talla.isEmpty())
        return 2;
    const auto captions = m_tallas.constFind(talla);
    const int i = captions == m_tallas.constEnd() ? -1 : captions->indexOf(txt(r, cTallaExt));
    if (i < 0)
        return 0;
    r[cIdTalla] = QString(kLetras.at(i));
    return 1;
}

void TServicioImportacionEAN::asignarColor(Row &r)
{
    if (!r.at(cColorInt).isNull())
        return;
    const QString articulo = txt(r, cArticuloInt);
    const QString color = txt(r, cColorExt);
    leerFilasArticulo(articulo);
    auto it = m_colorArticulo.find(clave(articulo, color));
    if (it != m_colorArticulo.end()) {
        r[cColorInt] = it->color;
        r[cColorNew] = 0;
        if (it->temporada.isNull() || it->temporada.toInt() != p.temporada) {
            m_temporadaStock->setParam(0, p.continuidad);
            m_temporadaStock->setParam(1, articulo);
            m_temporadaStock->setParam(2, it->color);
            m_temporadaStock->execute();
            it->temporada = p.continuidad;
        }
        return;
    }
    bool creado = false;
    const int codigo = buscaOCrea(QStringLiteral("TCOLOR"), QStringLiteral("PC_COLORSIGUIENTE"), m_colores, color, creado);
    if (creado)
        m_descripcionColor.insert(codigo, color);
    TServicioStocksArticulo::CrearFilas(m_c, articulo, 1, {codigo}, p.temporada, p.temporada);
    m_colorArticulo.insert(clave(articulo, color), {codigo, p.temporada});
    r[cColorInt] = codigo;
    r[cColorNew] = creado ? 2 : 1;
    log((creado ? QStringLiteral("Creado color %1: articulo %2") : QStringLiteral("Asignado color %1: articulo %2"))
            .arg(color, articulo));
}

bool TServicioImportacionEAN::ExisteTalla(const QString &talla) const
{
    return m_tallas.contains(talla.trimmed());
}

void TServicioImportacionEAN::AsignarTallaje(MemDataSet &cds, const QString &articulo, const QString &talla)
{
    // A size set created meanwhile ("Crear talla") is read again before it is refused.
    if (!talla.trimmed().isEmpty() && !ExisteTalla(talla))
        cargarMapas();
    if (talla.trimmed().isEmpty() || !ExisteTalla(talla))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EAN_TALLA")));
    m_c.executeSql(QStringLiteral("UPDATE TARTICULO SET C_TALLA = ? WHERE CODIGO = ?"), {talla.trimmed(), articulo},
                   Writes::Repeatable);
    for (Articulo &a : m_articulos)
        if (a.codigo == articulo)
            a.talla = talla.trimmed();
    // Every row of the article, whatever the grid's filter.
    MemDataSet todas;
    todas.cloneCursor(&cds, true);
    for (todas.first(); !todas.eof(); todas.next()) {
        if (todas[QStringLiteral("C_ARTICULO_INT")].asString() != articulo)
            continue;
        todas.edit();
        todas[QStringLiteral("ART_OK")].setAsInteger(1);
        todas[QStringLiteral("C_TALLAINT")].setValue(talla.trimmed());
        todas[QStringLiteral("TALLA_OK")].setAsInteger(BuscarTalla(todas));
        todas.post();
    }
}

void TServicioImportacionEAN::BorrarArticulo(MemDataSet &cds, const QString &articulo)
{
    m_c.executeSql(QStringLiteral("DELETE FROM TARTICULO WHERE CODIGO = ?"), {articulo}, Writes::Repeatable);
    m_codigos.remove(articulo);
    m_articulosLeidos.remove(articulo);
    for (auto it = m_articulos.begin(); it != m_articulos.end();)
        it = it->codigo == articulo ? m_articulos.erase(it) : std::next(it);
    for (auto it = m_colorArticulo.begin(); it != m_colorArticulo.end();)
        it = it.key().startsWith(articulo + QChar(1)) ? m_colorArticulo.erase(it) : std::next(it);
    MemDataSet todas;
    todas.cloneCursor(&cds, true);
    for (todas.first(); !todas.eof(); todas.next()) {
        if (todas[QStringLiteral("C_ARTICULO_INT")].asString() != articulo)
            continue;
        todas.edit();
        todas[QStringLiteral("ART_OK")].setAsInteger(0);
        todas[QStringLiteral("TALLA_OK")].setAsInteger(0);
        todas.post();
    }
}

int TServicioImportacionEAN::AsignarCB(DataSet &ok)
{
    // Who holds each code now: a code moving to another article is said in the log.
    QHash<QString, QString> duenos;
    {
        Statement s(m_c);
        s.prepare(QStringLiteral("SELECT CODIGOBARRAS, C_ARTICULO FROM TCODIGOBARRAS"), false);
        s.execute();
        Row r;
        while (s.fetch(r))
            duenos.insert(r.at(0).toString().trimmed(), r.at(1).toString().trimmed());
    }
    auto borra = prepara(m_c, QStringLiteral("DELETE FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"));
    auto alta = prepara(m_c, QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, "
                                            "DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, ANULADO) VALUES (?, ?, ?, ?, ?, ?, 0)"));
    int n = 0;
    Field *fCodigo = ok.fieldByName(QStringLiteral("CODIGOBARRAS_EXT")), *fArticulo = ok.fieldByName(QStringLiteral("C_ARTICULO_INT")),
          *fTalla = ok.fieldByName(QStringLiteral("IDTALLA_INT")), *fColor = ok.fieldByName(QStringLiteral("C_COLOR_INT")),
          *fTallaExt = ok.fieldByName(QStringLiteral("TALLA_EXT")), *fRef = ok.fieldByName(QStringLiteral("REF_PROVEEDOR_EXT"));
    ok.disableControls();
    for (ok.first(); !ok.eof(); ok.next()) {
        const QString codigo = fCodigo->asString().trimmed();
        const QString articulo = fArticulo->asString();
        try {
            const auto previo = duenos.constFind(codigo);
            if (previo != duenos.constEnd()) {
                if (previo.value() != articulo)
                    log(TraduceMensajeFmt(QStringLiteral("RSE_EAN_CODIGO_MOVIDO"), {codigo, previo.value(), articulo}));
                borra->setParam(0, codigo);
                borra->execute();
            }
            alta->setParam(0, codigo);
            alta->setParam(1, articulo);
            alta->setParam(2, fTalla->value());
            alta->setParam(3, fColor->value());
            alta->setParam(4, fTallaExt->value());
            alta->setParam(5, fRef->value());
            alta->execute();
            duenos.insert(codigo, articulo);
            ++n;
        } catch (const std::exception &e) {
            log(QStringLiteral("Error %1").arg(mensajeDe(e)));
        }
    }
    ok.enableControls();
    return n;
}
