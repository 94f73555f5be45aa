#include "masters/articles/TCSVEnlaceWeb.h"
#include "core/TIdioma.h"

#include "core/TConstantes.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ini/AtomicFile.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>
#include <stdexcept>

namespace {

const char *const kLetrasCSVEnlaceWeb = "ABCDEFGHIJK";

QList<Row> filas(Connection &db, const QString &sql, const QVariantList &params = {})
{
    Statement st(db);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<Row> out;
    Row r;
    while (st.fetch(r))
        out.append(r);
    return out;
}

QString textoCSVEnlaceWeb(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

QStringList captions(const Row &r, int desde)
{
    QStringList c;
    for (int i = 0; i < 11; ++i)
        c << textoCSVEnlaceWeb(r.value(desde + i));
    return c;
}

QString linea(const QStringList &campos) { return campos.join(QLatin1Char(',')); }

} // namespace

QString TCSVEnlaceWeb::CabeceraFicha()
{
    return QStringLiteral("handleId,fieldType,name,productImageUrl,collection,price,discountMode,discountValue,"
                          "inventory,productOptionName1,productOptionType1,productOptionDescription1,"
                          "productOptionName2,productOptionType2,productOptionDescription2");
}

QString TCSVEnlaceWeb::CabeceraEnlace()
{
    return QStringLiteral("handleId,fieldType,name,productImageUrl,collection,sku,ribbon,price,discountMode,"
                          "discountValue,inventory,productOptionName1,productOptionType1,productOptionDescription1,"
                          "productOptionName2,productOptionType2,productOptionDescription2");
}

QStringList TCSVEnlaceWeb::ListaTallas(const QStringList &caps)
{
    QStringList out;
    for (const QString &c : caps) {
        if (c.trimmed().isEmpty())
            break;
        out << c.trimmed();
    }
    return out;
}

QString TCSVEnlaceWeb::Numero(double v)
{
    // Rounded first, so a binary 19.949999... is written as typed.
    const double r = std::round(v * 1e6) / 1e6;
    QString s = QString::number(r, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString TCSVEnlaceWeb::ValorDescuento(const Articulo &a, const QDateTime &ahora)
{
    if (a.iniRebajas.isValid() && a.finRebajas.isValid() && ahora > a.iniRebajas && ahora < a.finRebajas)
        return Numero(a.descuentoRebajas);
    return QStringLiteral("0.0");
}

QString TCSVEnlaceWeb::Campo(const QString &v)
{
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n'))
        && !v.contains(QLatin1Char('\r')))
        return v;
    return Entrecomillado(v);
}

QString TCSVEnlaceWeb::Entrecomillado(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QStringList TCSVEnlaceWeb::LineasFicha(const Articulo &a, const QList<ColorStock> &colores, const QDateTime &ahora)
{
    QStringList nombresColor;
    for (const ColorStock &c : colores)
        nombresColor << c.color;
    QStringList out;
    out << CabeceraFicha();
    out << linea({Campo(a.codigoInterno), QStringLiteral("Product"), Campo(a.codigo),
                  Campo(a.codigoInterno + QStringLiteral(".jpg")),
                  Entrecomillado(a.proveedor + QLatin1Char(';') + a.temporada), Numero(a.pvp),
                  QStringLiteral("PERCENT"), ValorDescuento(a, ahora), QStringLiteral("0"), QStringLiteral("Talla"),
                  QStringLiteral("DROP_DOWN"), Entrecomillado(a.tallas.join(QLatin1Char(';'))),
                  QStringLiteral("Color"), QStringLiteral("DROP_DOWN"),
                  Entrecomillado(nombresColor.join(QLatin1Char(';')))});
    for (int t = 0; t < a.tallas.size() && t < 11; ++t)
        for (const ColorStock &c : colores)
            out << linea({Campo(a.codigoInterno), QStringLiteral("Variant"), {}, {}, {}, {}, {}, {},
                          Numero(c.stock[t]), {}, {}, Campo(a.tallas.at(t)), {}, {}, Campo(c.color)});
    return out;
}

QStringList TCSVEnlaceWeb::LineasEnlace(const Articulo &a, const QStringList &colores, const QList<Variante> &variantes,
                                        const QDateTime &ahora)
{
    QStringList out;
    const QString coleccion = QStringList{a.familia, a.proveedor, a.temporada}.join(QLatin1Char(';'));
    out << linea({Campo(a.codigoInterno), QStringLiteral("Product"), Campo(a.codigo),
                  Campo(a.imagenes.join(QLatin1Char(';'))), Campo(coleccion),
                  Campo(QStringLiteral("SKU-") + a.codigoInterno), Campo(a.seccion), Numero(a.pvp),
                  QStringLiteral("PERCENT"), ValorDescuento(a, ahora), {}, QStringLiteral("Talla"),
                  QStringLiteral("DROP_DOWN"), Campo(a.tallas.join(QLatin1Char(';'))), QStringLiteral("Color"),
                  QStringLiteral("DROP_DOWN"), Campo(colores.join(QLatin1Char(';')))});
    for (const Variante &v : variantes)
        out << linea({Campo(a.codigoInterno), QStringLiteral("Variant"), {}, {}, {}, Campo(v.codigoBarras), {}, {},
                      {}, {}, Numero(v.stock), {}, {}, Campo(v.descripcionTalla), {}, {}, Campo(v.color)});
    return out;
}

TCSVEnlaceWeb::Articulo TCSVEnlaceWeb::LeerArticulo(Connection &db, const QString &codigo, QList<ColorStock> *colores)
{
    const auto art = filas(db,
        QStringLiteral("SELECT A.CODIGO, A.CODIGOINTERNO, A.PVP, A.DESCUENTOREBAJAS, A.FECHAINIREBAJAS, "
                       "A.FECHAFINREBAJAS, P.RAZONSOCIAL, T.DESCRIPCION, "
                       "L.DA, L.DB, L.DC, L.DD, L.DE, L.DF, L.DG, L.DH, L.DI, L.DJ, L.DK "
                       "FROM TARTICULO A LEFT JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 "
                       "LEFT JOIN TACABADO T ON T.CODIGO = A.C_ACABADO LEFT JOIN TTALLA L ON L.CODIGO = A.C_TALLA "
                       "WHERE A.CODIGO = ?"),
        {codigo});
    if (art.isEmpty())
        throw std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_SIN_ARTICULO_CODIGO"), {codigo}).toStdString());
    const Row &r = art.first();
    Articulo a;
    a.codigo = textoCSVEnlaceWeb(r[0]);
    a.codigoInterno = textoCSVEnlaceWeb(r[1]);
    a.pvp = r[2].toDouble();
    a.descuentoRebajas = r[3].toDouble();
    a.iniRebajas = r[4].toDateTime();
    a.finRebajas = r[5].toDateTime();
    a.proveedor = textoCSVEnlaceWeb(r[6]);
    a.temporada = textoCSVEnlaceWeb(r[7]);
    a.tallas = ListaTallas(captions(r, 8));
    if (colores) {
        colores->clear();
        const auto cs = filas(db,
            QStringLiteral("SELECT B.DESCRIPCION, A.TA, A.TB, A.TC, A.TD, A.TE, A.TF, A.TG, A.TH, A.TI, A.TJ, A.TK "
                           "FROM TARTICULOALMACEN A JOIN TCOLOR B ON A.C_COLOR = B.CODIGO "
                           "WHERE A.C_ALMACEN = 1 AND A.C_ARTICULO = ? ORDER BY A.C_COLOR"),
            {codigo});
        for (const Row &c : cs) {
            ColorStock s;
            s.color = textoCSVEnlaceWeb(c[0]);
            for (int i = 0; i < 11; ++i)
                s.stock[i] = c[1 + i].toDouble();
            colores->append(s);
        }
    }
    return a;
}

TCSVEnlaceWeb::Enlace TCSVEnlaceWeb::LeerEnlace(Connection &db, const QString &rutaImgWeb)
{
    Enlace e;
    QHash<QString, QStringList> tallajes;
    for (const Row &r : filas(db, QStringLiteral("SELECT CODIGO, DA, DB, DC, DD, DE, DF, DG, DH, DI, DJ, DK FROM TTALLA")))
        tallajes.insert(textoCSVEnlaceWeb(r[0]), ListaTallas(captions(r, 1)));

    const auto arts = filas(db,
        QStringLiteral("SELECT A.CODIGO, A.CODIGOINTERNO, A.PVP, A.DESCUENTOREBAJAS, A.FECHAINIREBAJAS, "
                       "A.FECHAFINREBAJAS, P.RAZONSOCIAL, T.DESCRIPCION, F.DESCRIPCION, S.DESCRIPCION, A.C_TALLA "
                       "FROM TARTICULO A JOIN TARTICULOALMACEN AA ON AA.C_ARTICULO = A.CODIGO "
                       "JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 JOIN TACABADO T ON T.CODIGO = A.C_ACABADO "
                       "LEFT JOIN TFAMILIA F ON F.CODIGO = A.C_FAMILIA LEFT JOIN TSECCION S ON S.CODIGO = A.C_SECCION "
                       "WHERE A.ENLACEWEB = 1 "
                       "GROUP BY A.CODIGO, A.CODIGOINTERNO, A.PVP, A.DESCUENTOREBAJAS, A.FECHAINIREBAJAS, "
                       "A.FECHAFINREBAJAS, P.RAZONSOCIAL, T.DESCRIPCION, F.DESCRIPCION, S.DESCRIPCION, A.C_TALLA "
                       "HAVING SUM(AA.STOCKACTUAL) > 0 ORDER BY 10, 1 DESC"));
    for (const Row &r : arts) {
        Articulo a;
        a.codigo = textoCSVEnlaceWeb(r[0]);
        a.codigoInterno = textoCSVEnlaceWeb(r[1]);
        a.pvp = r[2].toDouble();
        a.descuentoRebajas = r[3].toDouble();
        a.iniRebajas = r[4].toDateTime();
        a.finRebajas = r[5].toDateTime();
        a.proveedor = textoCSVEnlaceWeb(r[6]);
        a.temporada = textoCSVEnlaceWeb(r[7]);
        a.familia = textoCSVEnlaceWeb(r[8]);
        a.seccion = textoCSVEnlaceWeb(r[9]);
        a.tallas = tallajes.value(textoCSVEnlaceWeb(r[10]));
        e.articulos.append(a);
    }

    QHash<QString, QStringList> imagenes;
    for (const Row &r : filas(db, QStringLiteral("SELECT I.C_ARTICULO, I.IMG FROM TIMG I JOIN TARTICULO A ON A.CODIGO = I.C_ARTICULO "
                                                 "WHERE A.ENLACEWEB = 1 ORDER BY I.C_ARTICULO, I.IDIMG")))
        imagenes[textoCSVEnlaceWeb(r[0])] << rutaImgWeb + textoCSVEnlaceWeb(r[1]);
    for (Articulo &a : e.articulos)
        a.imagenes = imagenes.value(a.codigo);

    for (const Row &r : filas(db, QStringLiteral("SELECT AA.C_ARTICULO, C.DESCRIPCION FROM TARTICULOALMACEN AA "
                                                 "JOIN TARTICULO A ON A.CODIGO = AA.C_ARTICULO "
                                                 "LEFT JOIN TCOLOR C ON C.CODIGO = AA.C_COLOR "
                                                 "WHERE A.ENLACEWEB = 1 AND AA.STOCKACTUAL > 0 "
                                                 "ORDER BY AA.C_ARTICULO, AA.C_ALMACEN, AA.C_COLOR")))
        e.colores[textoCSVEnlaceWeb(r[0])] << textoCSVEnlaceWeb(r[1]);

    // One pass over the bar codes instead of one union branch per size letter.
    for (const Row &r : filas(db, QStringLiteral("SELECT CB.C_ARTICULO, CB.CODIGOBARRAS, CB.DESCRIPCIONTALLA, C.DESCRIPCION, "
                                                 "CB.C_TALLA, AA.TA, AA.TB, AA.TC, AA.TD, AA.TE, AA.TF, AA.TG, AA.TH, "
                                                 "AA.TI, AA.TJ, AA.TK FROM TCODIGOBARRAS CB "
                                                 "JOIN TARTICULO A ON A.CODIGO = CB.C_ARTICULO "
                                                 "JOIN TARTICULOALMACEN AA ON AA.C_ARTICULO = CB.C_ARTICULO AND AA.C_COLOR = CB.C_COLOR "
                                                 "LEFT JOIN TCOLOR C ON C.CODIGO = CB.C_COLOR "
                                                 "WHERE A.ENLACEWEB = 1 AND AA.STOCKACTUAL > 0 "
                                                 "ORDER BY CB.C_ARTICULO, C.DESCRIPCION, CB.C_TALLA, AA.C_ALMACEN"))) {
        const QString letra = textoCSVEnlaceWeb(r[4]).toUpper();
        const int t = letra.size() == 1 ? QString::fromLatin1(kLetrasCSVEnlaceWeb).indexOf(letra) : -1;
        if (t < 0)
            continue;
        Variante v;
        v.codigoBarras = textoCSVEnlaceWeb(r[1]);
        v.descripcionTalla = textoCSVEnlaceWeb(r[2]);
        v.color = textoCSVEnlaceWeb(r[3]);
        v.stock = r[5 + t].toDouble();
        e.variantes[textoCSVEnlaceWeb(r[0])].append(v);
    }
    return e;
}

QStringList TCSVEnlaceWeb::LineasEnlaceCompleto(const Enlace &e, const QDateTime &ahora)
{
    QStringList out;
    out << CabeceraEnlace();
    for (const Articulo &a : e.articulos)
        out << LineasEnlace(a, e.colores.value(a.codigo), e.variantes.value(a.codigo), ahora);
    return out;
}

void TCSVEnlaceWeb::Escribir(const QString &ruta, const QStringList &lineas)
{
    QByteArray bytes;
    for (const QString &l : lineas)
        bytes += l.toUtf8() + '\n';
    QString error;
    if (!AtomicFile::write(ruta, bytes, &error))
        throw std::runtime_error(error.toStdString());
}

QString TCSVEnlaceWeb::RutaArticuloCsv()
{
    QString dir;
    if (TConstantes *c = TConstantes::Global())
        dir = c->DirDatosUsuario();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("articulo.csv"));
}
