/*
 * Copies a central-office sales note, and the rows it depends on, into the shop database as a
 * purchase note, reading through the central connection and writing through the local one.
 * TraspasaPedidoCompra fixes the order: refuse a note already present locally or issued to another
 * customer, then copy the master tables, the articles with their colour rows and barcodes, and
 * last the note header and its lines, so each step finds the rows it refers to. Most copies go
 * through fusiona, which inserts only rows whose key is missing locally and logs a summary. Values
 * written by inserta are first checked by TValoresExternos against the local statement's parameter
 * definitions. Local statements are prepared once per SQL text in m_preparadas, and transactions
 * are left to the caller.
 */
#include "documents/exchange/TServicioEnlaceCentral.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilNumeros.h"
#include "data/TValoresExternos.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <cmath>

// Column names are upper-cased so lookups such as indexOf("PVP") match whatever case the driver
// reports; rows keep the central query's order.
struct TServicioEnlaceCentral::Resultado {
    QStringList columnas;
    QList<Row> filas;
};

// A prepared local statement with its parameter definitions, which the checks compare each value
// against.
struct TServicioEnlaceCentral::Preparada {
    explicit Preparada(Connection &c) : st(c) {}
    Statement st;
    QList<FieldDef> defs;
};

namespace {

// Eleven size letters: tallas("T") gives "TA, TB, …, TK" and tallas("D") the matching D columns.
const char *const kTallas = "ABCDEFGHIJK";

QString tallas(const char *prefijo)
{
    QStringList r;
    for (const char *t = kTallas; *t; ++t)
        r << QString::fromLatin1(prefijo) + QLatin1Char(*t);
    return r.join(QStringLiteral(", "));
}

// The note's articles, as a sub-select of the central office.
const QString kArticulos = QStringLiteral("(SELECT D.C_ARTICULO FROM TDETALLEALBARAN D WHERE D.C_ALBARAN = ?)");

// The shapes of the columns that hold codes the program reads back.
QString formato(const QString &tabla, const QString &columna, const QVariant &valor)
{
    // Checks beyond the column type, both on TCODIGOBARRAS: the barcode must pass EsCodigoBarras
    // and the size column EsLetraTalla; an empty string means the value passes.
    if (tabla == QLatin1String("TCODIGOBARRAS") && columna == QLatin1String("CODIGOBARRAS")
        && !TValoresExternos::EsCodigoBarras(valor.toString()))
        return TraduceMensaje(QStringLiteral("RSE_EXT_CODIGO_BARRAS"));
    if (tabla == QLatin1String("TCODIGOBARRAS") && columna == QLatin1String("C_TALLA")
        && !TValoresExternos::EsLetraTalla(valor.toString()))
        return TraduceMensaje(QStringLiteral("RSE_EXT_LETRA_TALLA"));
    return {};
}

// One ? per column, comma-separated; e.g. 3 gives "?, ?, ?".
QString marcas(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString resumen(const QString &tabla, int registros, int altas)
{
    // E.g. ("TIVA", 2, 1) gives "Rev. TIVA, Registros : 2, Altas: 1".
    return QStringLiteral("Rev. %1, Registros : %2, Altas: %3").arg(tabla).arg(registros).arg(altas);
}

} // namespace

TServicioEnlaceCentral::TServicioEnlaceCentral(Connection &local, Connection &central) : m_local(local), m_central(central) {}

void TServicioEnlaceCentral::log(const QString &linea)
{
    // With no Log set, lines are dropped.
    if (Log)
        Log(linea);
}

TServicioEnlaceCentral::Resultado TServicioEnlaceCentral::consulta(const QString &sql, const QVariantList &params)
{
    // Central queries are not cached: each call prepares its own statement on the central
    // connection and fetches every row.
    Statement st(m_central);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    Resultado r;
    for (const FieldDef &f : st.fields())
        r.columnas << f.name.toUpper();
    Row f;
    while (st.fetch(f))
        r.filas << f;
    return r;
}

TServicioEnlaceCentral::Preparada &TServicioEnlaceCentral::preparada(const QString &sql)
{
    // The map entry is created on first lookup and keyed by the full SQL text, so two column lists
    // for one table are prepared separately; the shared_ptr keeps each Preparada at a fixed
    // address, so the returned reference survives later insertions into the map.
    std::shared_ptr<Preparada> &p = m_preparadas[sql];
    if (!p) {
        p = std::make_shared<Preparada>(m_local);
        p->st.prepare(sql);
        p->defs = p->st.paramDefs();
    }
    return *p;
}

bool TServicioEnlaceCentral::existe(const QString &tabla, const QString &clave, const QVariant &valor)
{
    // The cached statement is closed after its single fetch so the next call can execute it again.
    Statement &st = preparada(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(tabla, clave)).st;
    st.setParam(0, valor);
    st.execute();
    Row r;
    const bool hay = st.fetch(r);
    st.close();
    return hay;
}

void TServicioEnlaceCentral::inserta(const QString &tabla, const QStringList &columnas, QVariantList valores, const QString &fila)
{
    // columnas and valores must match by position; valores is taken by value because Comprueba may
    // rewrite it, as fusiona relies on when it tests the key for null afterwards.
    Preparada &p = preparada(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(tabla, columnas.join(QStringLiteral(", ")), marcas(columnas.size())));
    TValoresExternos::Comprueba(p.defs, columnas, valores, tabla, fila,
                                [&tabla](const QString &c, const QVariant &v) { return formato(tabla, c, v); });
    for (int i = 0; i < valores.size(); ++i)
        p.st.setParam(i, valores.at(i));
    p.st.execute();
}

int TServicioEnlaceCentral::fusiona(const QString &tabla, const QString &clave, const QString &sql, const QVariantList &params)
{
    const Resultado r = consulta(sql, params);
    // The key is found by name in the upper-cased column list, so callers pass it in upper case,
    // as all calls here do.
    const int k = int(r.columnas.indexOf(clave));
    // The key's own column type, from the insert that would write it.
    const QList<FieldDef> &defs = preparada(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(tabla, r.columnas.join(QStringLiteral(", ")), marcas(r.columnas.size())))
                                      .defs;
    int altas = 0;
    // Per row: check the key alone, refuse a null one, skip it when already present locally, else
    // insert the whole row with the central columns.
    for (const Row &f : r.filas) {
        const QString fila = clave + u' ' + f.value(k).toString();
        QVariantList llave{f.value(k)};
        TValoresExternos::Comprueba({defs.value(k)}, {clave}, llave, tabla, fila,
                                    [&tabla](const QString &c, const QVariant &v) { return formato(tabla, c, v); });
        // A key null at the source, or turned null by the check, stops the import naming the table
        // and row.
        if (llave.first().isNull())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXT_DATO_NO_VALIDO"),
                                                 {tabla, fila, clave, QString(), TraduceMensaje(QStringLiteral("RSE_EXT_OBLIGATORIO"))}));
        if (existe(tabla, clave, llave.first()))
            continue;
        inserta(tabla, r.columnas, QVariantList(f.begin(), f.end()), fila);
        ++altas;
    }
    // E.g. 5 rows read, of which 2 already exist, logs Altas: 3.
    log(resumen(tabla, int(r.filas.size()), altas));
    return altas;
}

void TServicioEnlaceCentral::CompruebaNoExiste(int n)
{
    // The dialog calls this before asking the user, and TraspasaPedidoCompra calls it again before
    // copying.
    if (m_local.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {n}).toInt() > 0)
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_ENLACE_YA_EXISTE")));
}

void TServicioEnlaceCentral::CompruebaCliente(int n)
{
    // The note must exist centrally and its customer must equal the shop's C_CLIENTE_CENTRAL; a
    // null on either side is refused.
    const Resultado r = consulta(QStringLiteral("SELECT C_CLIENTE FROM TALBARAN WHERE CODIGO = ?"), {n});
    if (r.filas.isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_ENLACE_NO_EXISTE"), {n}));
    const QVariant propio = m_local.selectValue(QStringLiteral("SELECT C_CLIENTE_CENTRAL FROM TEMPRESA_EJERCICIO"));
    if (propio.isNull() || r.filas.first().value(0).isNull() || r.filas.first().value(0).toInt() != propio.toInt())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_ENLACE_OTRO_CLIENTE")));
}

void TServicioEnlaceCentral::TraspasaMaestros(int n)
{
    const QString temporada = QStringLiteral("SELECT CODIGO, DESCRIPCION, ACTIVA, VISIBLE, FECHAINICIAL, FECHAFINAL FROM TACABADO ");
    const QString iva = QStringLiteral("SELECT CODIGO, IVA, RECARGO, IVANIVEL5, RECARGONIVEL5 FROM TIVA ");
    const QString formaPago = QStringLiteral("SELECT CODIGO, DESCRIPCION, C_CONTABLE FROM TFORMAPAGO ");
    const QString deArticulos = QStringLiteral(" IN (SELECT A.%1 FROM TARTICULO A WHERE A.CODIGO IN ") + kArticulos + QLatin1Char(')');
    // Steps run in array order: the note's series, VAT, season, payment forms and supplier, then
    // the masters its articles refer to. A table may appear in several steps; fusiona skips codes
    // an earlier step already inserted.
    const struct {
        const char *tabla;
        QString sql;
    } pasos[] = {
        {"TSERIE", QStringLiteral("SELECT CODIGO, DESCRIPCION, SNUMEROTICKET, SNUMEROFACTURA, SNUMEROFACTURAPAGO FROM TSERIE "
                                  "WHERE CODIGO = (SELECT C_SERIE FROM TALBARAN WHERE CODIGO = ?)")},
        {"TIVA", iva + QStringLiteral("WHERE CODIGO = (SELECT P.C_IVA FROM TPROVEEDOR P JOIN TALBARAN A ON "
                                      "A.C_PROVEEDORALBARAN = P.CODIGO WHERE A.CODIGO = ?)")},
        {"TACABADO", temporada + QStringLiteral("WHERE CODIGO = (SELECT C_TEMPORADA FROM TALBARAN WHERE CODIGO = ?)")},
        {"TFORMAPAGO", formaPago + QStringLiteral("WHERE CODIGO = (SELECT C_FORMAPAGO FROM TALBARAN WHERE CODIGO = ?)")},
        {"TFORMAPAGO", formaPago + QStringLiteral("WHERE CODIGO = (SELECT P.C_FORMAPAGO FROM TPROVEEDOR P JOIN TALBARAN A ON "
                                                  "A.C_PROVEEDORALBARAN = P.CODIGO WHERE A.CODIGO = ?)")},
        {"TPROVEEDOR", QStringLiteral("SELECT CODIGO, RAZONSOCIAL, C_IVA, 1 AS C_FORMAPAGO, MARGENTIENDAS FROM TPROVEEDOR "
                                      "WHERE CODIGO = (SELECT C_PROVEEDORALBARAN FROM TALBARAN WHERE CODIGO = ?)")},
        {"TACABADO", temporada + QStringLiteral("WHERE CODIGO") + deArticulos.arg(QStringLiteral("C_ACABADO"))},
        {"TTALLA", QStringLiteral("SELECT CODIGO, DESCRIPCION, ") + tallas("D") + QStringLiteral(" FROM TTALLA WHERE CODIGO")
                       + deArticulos.arg(QStringLiteral("C_TALLA"))},
        {"TIVA", iva + QStringLiteral("WHERE CODIGO") + deArticulos.arg(QStringLiteral("C_IVA"))},
        {"TFAMILIA", QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TFAMILIA WHERE CODIGO") + deArticulos.arg(QStringLiteral("C_FAMILIA"))},
        {"TSECCION", QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TSECCION WHERE CODIGO") + deArticulos.arg(QStringLiteral("C_SECCION"))},
        {"TACABADO", QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TACABADO WHERE CODIGO") + deArticulos.arg(QStringLiteral("C_ACABADO"))},
        {"TACABADO", QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TACABADO WHERE CODIGO")
                         + deArticulos.arg(QStringLiteral("C_TEMPORADABASE"))},
        // The colours of the articles' colour rows, and those of the lines themselves, which the
        // shop's lines refer to.
        {"TCOLOR", QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TCOLOR WHERE CODIGO IN (SELECT S.C_COLOR FROM TARTICULOALMACEN S "
                                  "WHERE S.C_ARTICULO IN ") + kArticulos
                       + QStringLiteral(") OR CODIGO IN (SELECT D.C_COLOR FROM TDETALLEALBARAN D WHERE D.C_ALBARAN = ?)")},
    };
    for (const auto &p : pasos) {
        // Every ? in a step stands for the note number, so params is n repeated; e.g. the TCOLOR
        // step has one ? inside kArticulos and one in its OR branch, so it gets {n, n}.
        const int marcas = int(p.sql.count(QLatin1Char('?')));
        QVariantList params;
        for (int i = 0; i < marcas; ++i)
            params << n;
        fusiona(QString::fromLatin1(p.tabla), QStringLiteral("CODIGO"), p.sql, params);
    }
}

double TServicioEnlaceCentral::PrecioRedondeado(double p)
{
    const double entero = std::floor(p);
    const double r = std::floor(p + 0.5);
    return r > p ? entero : entero + 0.5;
}

void TServicioEnlaceCentral::TraspasaArticulos(int n)
{
    // One row per line whose article has a first supplier. Off "PVP Central", the price comes from
    // the purchase price and the supplier's shop margin, 50 cents up.
    const Resultado r = consulta(
        QStringLiteral("SELECT A.CODIGO, A.DESCRIPCION, A.C_PROVEEDOR1, A.C_FAMILIA, A.C_SECCION, A.C_IVA, A.C_DIVISA, A.C_TALLA, "
                       "A.C_ACABADO, A.C_TEMPORADABASE, A.TARIFA1 AS PRECIOCOMPRA, 0 AS ARTICULOESPECIAL, "
                       "IIF(? = 1, A.PVP, (A.TARIFA1 * P.MARGENTIENDAS * 100 + 50) / 100) AS PVP, P.MARGENTIENDAS AS MARGEN "
                       "FROM TDETALLEALBARAN D JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                       "JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 WHERE D.C_ALBARAN = ? ORDER BY D.CODIGO"),
        {PVPCentral ? 1 : 0, n});
    // With no line whose article has a first supplier, nothing is copied, not even colour rows or
    // barcodes.
    if (r.filas.isEmpty())
        return;
    const int cPVP = int(r.columnas.indexOf(QStringLiteral("PVP")));
    const int cIVA = int(r.columnas.indexOf(QStringLiteral("C_IVA")));
    int altas = 0;
    for (const Row &f : r.filas) {
        const QString codigo = f.value(0).toString();
        const QString fila = QStringLiteral("CODIGO ") + codigo;
        // A blank code stops the import instead of inserting an unusable key.
        if (codigo.trimmed().isEmpty())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXT_DATO_NO_VALIDO"),
                                                 {QStringLiteral("TARTICULO"), fila, QStringLiteral("CODIGO"), codigo,
                                                  TraduceMensaje(QStringLiteral("RSE_EXT_OBLIGATORIO"))}));
        // A line may repeat an article: the insert below is checked first, the lookup is by key.
        if (existe(QStringLiteral("TARTICULO"), QStringLiteral("CODIGO"), codigo))
            continue;
        // The row goes in with the query's PVP; off PVP Central, PVP and TARIFA1 are then
        // rewritten locally.
        inserta(QStringLiteral("TARTICULO"), r.columnas, QVariantList(f.begin(), f.end()), fila);
        if (!PVPCentral) {
            const double pvp = PrecioRedondeado(f.value(cPVP).toDouble());
            // The price without VAT at the article's own rate (21 % gives 15.00 -> 12.40).
            const double iva = m_local.selectValue(QStringLiteral("SELECT IVA FROM TIVA WHERE CODIGO = ?"), {f.value(cIVA)}).toDouble();
            const double tarifa = TUtilNumeros::Redondea(2, pvp / (1 + iva / 100));
            // Exactly one row must change; any other count aborts the import.
            if (m_local.executeSql(QStringLiteral("UPDATE TARTICULO SET PVP = ?, TARIFA1 = ? WHERE CODIGO = ?"), {pvp, tarifa, codigo}) != 1)
                throw EUtilError(TraduceMensaje(QStringLiteral("RSE_ENLACE_ALTA_ARTICULO")));
        }
        ++altas;
        log(QStringLiteral("Alta artículo %1").arg(codigo));
    }
    log(resumen(QStringLiteral("TARTICULO"), int(r.filas.size()), altas));

    // Colour rows only for colours present in the central TCOLOR, with C_ALMACEN fixed at 1; an
    // empty result returns before the barcodes step.
    const Resultado colores = consulta(QStringLiteral("SELECT DISTINCT S.C_COLOR, S.C_ARTICULO, 1 AS C_ALMACEN FROM TARTICULOALMACEN S "
                                                      "JOIN TCOLOR C ON C.CODIGO = S.C_COLOR WHERE S.C_ARTICULO IN ")
                                           + kArticulos,
                                       {n});
    if (colores.filas.isEmpty())
        return;
    int altasColor = 0;
    const QStringList columnasColor{QStringLiteral("C_COLOR"), QStringLiteral("C_ARTICULO"), QStringLiteral("C_ALMACEN")};
    // The central office's values are checked against the local columns before they are used.
    Preparada &hayColor = preparada(QStringLiteral("SELECT 1 FROM TARTICULOALMACEN WHERE C_COLOR = ? AND C_ARTICULO = ? AND C_ALMACEN = ?"));
    QList<TServicioStocksArticulo::FilaStock> filas;
    filas.reserve(colores.filas.size());
    for (const Row &f : colores.filas) {
        const QString fila = QStringLiteral("C_ARTICULO %1, C_COLOR %2").arg(f.value(1).toString(), f.value(0).toString());
        QVariantList valores{f.value(0), f.value(1), 1};
        // Checked against the lookup statement's parameters, which cover the same three columns in
        // the same order.
        TValoresExternos::Comprueba(hayColor.defs, columnasColor, valores, QStringLiteral("TARTICULOALMACEN"), fila);
        filas.append({valores.at(1).toString(), 1, valores.at(0).toInt()});
    }
    // The note's rows in one step: a savepoint and a statement per row cost more than the rows.
    const QList<bool> hechas = TServicioStocksArticulo::CrearFilas(m_local, filas);
    // hechas runs parallel to filas: true where a row was created; the others were already present
    // and are neither counted nor logged.
    for (qsizetype i = 0; i < filas.size(); ++i) {
        if (!hechas.at(i))
            continue;   // there already
        ++altasColor;
        log(QStringLiteral("Alta artículo/color %1/%2").arg(filas.at(i).articulo).arg(filas.at(i).color));
    }
    log(resumen(QStringLiteral("TARTICULOALMACEN"), int(colores.filas.size()), altasColor));
    // Barcodes come last, after the articles and colour rows they point to; keyed by CODIGOBARRAS,
    // so only new codes go in, each passing formato's barcode and size-letter checks.
    fusiona(QStringLiteral("TCODIGOBARRAS"), QStringLiteral("CODIGOBARRAS"),
            QStringLiteral("SELECT CODIGOBARRAS, C_ARTICULO, C_COLOR, C_TALLA, DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, 1 AS C_ALMACEN, "
                           "0 AS ANULADO FROM TCODIGOBARRAS WHERE C_ARTICULO IN ")
                + kArticulos,
            {n});
}

void TServicioEnlaceCentral::TraspasaPedidoCompra(int n)
{
    // Refuses before anything is copied: a note already present locally or issued to another
    // customer.
    CompruebaNoExiste(n);
    CompruebaCliente(n);
    TraspasaMaestros(n);
    TraspasaArticulos(n);
    // The header's columns are renamed to purchase-note ones, with constants for the flags and
    // payment form; fusiona would skip it if CODIGO n existed, which the first check has ruled
    // out.
    fusiona(QStringLiteral("TPEDIDO"), QStringLiteral("CODIGO"),
            QStringLiteral("SELECT CODIGO, C_SERIE, C_PROVEEDORALBARAN AS C_PROVEEDOR, FECHAALBARAN AS FECHAPEDIDO, 1 AS C_FORMAPAGO, "
                           "C_DIVISA, 0 AS SELECCION, 0 AS AUXILIAR, 0 AS EMITIDOEMAIL, 0 AS GESTIONADO_CENTRAL, C_TEMPORADA "
                           "FROM TALBARAN WHERE CODIGO = ?"),
            {n});
    // The lines take the shop's own line codes: the central ones would collide with them.
    const Resultado lineas = consulta(QStringLiteral("SELECT C_ARTICULO, C_COLOR, 1 AS C_ALMACEN, PRECIO, DESCUENTO, C_IVA, IVA, RECARGO, "
                                                     "DESCRIPCION, ")
                                          + tallas("T") + QStringLiteral(" FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY CODIGO"),
                                      {n});
    // Local columns: the two leading ones added here, then the central line columns in query
    // order, matching p built below.
    const QStringList columnas = QStringList{QStringLiteral("CODIGO"), QStringLiteral("C_PEDIDO")} + lineas.columnas;
    Statement siguiente(m_local);
    // Prepared once; each execute yields the next local line code through outputRow.
    siguiente.prepare(QStringLiteral("EXECUTE PROCEDURE PC_DETALLEPEDIDOSIGUIENTE"));
    int numero = 0;
    for (const Row &f : lineas.filas) {
        // numero counts lines from 1 and names the failing line in check messages.
        ++numero;
        siguiente.execute();
        const int codigo = siguiente.outputRow().value(0).toInt();
        QVariantList p{codigo, n};
        p << QVariantList(f.begin(), f.end());
        inserta(QStringLiteral("TDETALLEPEDIDO"), columnas, p, TraduceMensajeFmt(QStringLiteral("RSE_EXT_FILA_LINEA"), {numero}));
    }
    // Lines are inserted without an existence check, so read and added counts are equal.
    log(resumen(QStringLiteral("TDETALLEPEDIDO"), int(lineas.filas.size()), int(lineas.filas.size())));
}
