#include "documents/orders/TServicioNuevosArticulos.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"

#include <cmath>

namespace {

using nombrescampo::kCodigo;

} // namespace

TServicioNuevosArticulos::Precios TServicioNuevosArticulos::PreciosPropuestos(double precioCompra, double factor)
{
    // Cents, so that 9.99 × 2 is 19.98 and not a hair below.
    const double bruto = std::round(precioCompra * factor * 100.0) / 100.0;
    Precios p;
    p.normal = bruto;
    p.redondeado = std::trunc(bruto + 0.5);
    p.psicologico = std::round((p.redondeado - 0.1) * 100.0) / 100.0;
    return p;
}

double TServicioNuevosArticulos::Numero(const QString &texto, const QString &que)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw DataSetError(que + QStringLiteral(": ") + TraduceMensajeFmt(QStringLiteral("RSE_PED_NO_NUMERO"), {texto.trimmed()}));
    return v;
}

int TServicioNuevosArticulos::Entero(const QString &texto, const QString &que)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw DataSetError(que + QStringLiteral(": ") + TraduceMensajeFmt(QStringLiteral("RSE_PED_NO_NUMERO"), {texto.trimmed()}));
    return v;
}

QString TServicioNuevosArticulos::Referencia(const QString &texto)
{
    const QString r = texto.trimmed().toUpper();
    if (r.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_CODIGO_VACIO")));
    return r;
}

TServicioNuevosArticulos::TServicioNuevosArticulos(TDM &dm, DataSet &cabecera, DataSet &lineas)
    : m_dm(dm), m_cab(cabecera), m_lin(lineas), m_pedido(lineas.findField(QStringLiteral("C_PEDIDOCOMPRA")) != nullptr)
{
}

bool TServicioNuevosArticulos::Localiza(const QString &referencia)
{
    Table &a = m_dm.TArticulo;
    if (!a.active())
        a.open();
    return a.locate(kCodigo, referencia);
}

void TServicioNuevosArticulos::NuevoArticulo(const QString &referencia)
{
    Table &a = m_dm.TArticulo;
    if (!a.active())
        a.open();
    a.insert();
    a[QStringLiteral("C_PROVEEDOR1")].setValue(m_cab.fieldValue(QStringLiteral("C_PROVEEDOR")));
    a[QStringLiteral("C_ACABADO")].setValue(m_cab.fieldValue(QStringLiteral("C_TEMPORADA")));
    a[kCodigo].setValue(referencia);
    a[QStringLiteral("C_IVA")].setValue(IvaPorDefecto(&m_dm.TIva));
    a[QStringLiteral("C_DIVISA")].setValue(DivisaPorDefecto(&m_dm.TDivisa));
}

void TServicioNuevosArticulos::ComprobarArticulo()
{
    Table &a = m_dm.TArticulo;
    if (a.isEditing())
        a.post();
    if (a.fieldValue(QStringLiteral("C_TALLA")).toString().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_SIN_TALLAJE")));
    if (a.fieldValue(QStringLiteral("C_ACABADO")).isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_SIN_TEMPORADA")));
    if (m_dm.connection()
            .selectValue(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = ?"), {a.fieldValue(kCodigo)})
            .toInt()
        == 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_SIN_COLORES")));
}

QStringList TServicioNuevosArticulos::ColoresQueFaltan(int almacen)
{
    Query q(m_dm.connection());
    q.sql() << QStringLiteral("select * from tcolor where") << QStringLiteral("codigo not in")
            << QStringLiteral("(select c_color from tarticuloalmacen where c_articulo = :codigo and c_almacen = :c_almacen)")
            << QStringLiteral("order by codigo");
    q.setParam(QStringLiteral("codigo"), m_dm.TArticulo.fieldValue(kCodigo));
    q.setParam(QStringLiteral("c_almacen"), almacen);
    q.open();
    QStringList r;
    for (q.first(); !q.eof(); q.next())
        r << q[kCodigo].asString() + QLatin1Char(' ') + q[QStringLiteral("DESCRIPCION")].asString();
    if (r.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_TODOS_COLORES")));
    return r;
}

void TServicioNuevosArticulos::AnadeColores(int almacen, const QStringList &elegidos)
{
    Table &a = m_dm.TArticulo;
    if (a.isEditing())
        a.post();
    QList<int> colores;
    for (const QString &e : elegidos)
        colores << Entero(e.section(QLatin1Char(' '), 0, 0), QStringLiteral("Color"));
    TServicioStocksArticulo::CrearFilas(m_dm.connection(), a.fieldValue(kCodigo).toString(), almacen, colores);
}

QList<int> TServicioNuevosArticulos::LineasPorColor(int almacen)
{
    Table &a = m_dm.TArticulo;
    const QVariant articulo = a.fieldValue(kCodigo);
    const QString tabla = m_pedido ? QStringLiteral("TDETALLEPEDIDOCOMPRA") : QStringLiteral("TDETALLEPEDIDO");
    const QString enlace = m_pedido ? QStringLiteral("C_PEDIDOCOMPRA") : QStringLiteral("C_PEDIDO");
    Query colores(m_dm.connection());
    colores.sql() << QStringLiteral("SELECT DISTINCT A.C_COLOR FROM TARTICULOALMACEN A WHERE A.C_ARTICULO = :ART")
                  << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM %1 L WHERE L.%2 = :DOC AND L.C_ARTICULO = A.C_ARTICULO").arg(tabla, enlace)
                  << QStringLiteral("AND L.C_COLOR = A.C_COLOR) ORDER BY A.C_COLOR");
    colores.setParam(QStringLiteral("ART"), articulo);
    colores.setParam(QStringLiteral("DOC"), m_cab.fieldValue(kCodigo));
    colores.open();
    if (colores.isEmpty()
        && m_dm.connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = ?"), {articulo}).toInt() == 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NART_NINGUN_COLOR")));
    QList<int> nuevas;
    if (m_lin.isEditing())
        m_lin.post();
    for (colores.first(); !colores.eof(); colores.next()) {
        m_lin.append();
        m_lin[QStringLiteral("C_ARTICULO")].setValue(articulo);
        m_lin[QStringLiteral("C_COLOR")].setValue(colores[QStringLiteral("C_COLOR")].value());
        m_lin[QStringLiteral("C_ALMACEN")].setAsInteger(almacen);
        m_lin[QStringLiteral("C_IVA")].setValue(a.fieldValue(QStringLiteral("C_IVA")));
        m_lin[QStringLiteral("PRECIO")].setValue(a.fieldValue(QStringLiteral("PRECIOCOMPRA")));
        m_lin.post();
        nuevas << m_lin[kCodigo].asInteger();
    }
    return nuevas;
}

bool TServicioNuevosArticulos::ArticuloEnUso(Connection &db, const QString &articulo)
{
    QStringList existe;
    QStringList tallas;
    for (QChar x : QStringLiteral("ABCDEFGHIJK"))
        tallas << QStringLiteral("COALESCE(T%1, 0) <> 0").arg(x);
    existe << QStringLiteral("EXISTS(SELECT 1 FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND (%1))").arg(tallas.join(QStringLiteral(" OR ")));
    for (const char *t : {"TCODIGOBARRAS", "TDETALLEPEDIDO", "TDETALLEPEDIDOCOMPRA", "TDETALLEALBARAN", "TDETALLEPEDIDOVENTA",
                          "TDETALLEPRESUPUESTO", "TDETALLETICKET"})
        existe << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE C_ARTICULO = ?)").arg(QLatin1String(t));
    QVariantList p;
    for (int i = 0; i < existe.size(); ++i)
        p << articulo;
    return !db.selectValue(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + existe.join(QStringLiteral(" OR ")), p).isNull();
}

void TServicioNuevosArticulos::BorrarArticulo(const QList<int> &lineasCreadas)
{
    Table &a = m_dm.TArticulo;
    if (a.isEditing())
        a.cancel();
    const QString articulo = a[kCodigo].asString();
    // A quantity still being typed is the user's: it is kept, and its line with it.
    if (m_lin.isEditing())
        m_lin.post();
    BorrarLineasCero(m_dm.connection(), m_pedido ? QStringLiteral("TDETALLEPEDIDOCOMPRA") : QStringLiteral("TDETALLEPEDIDO"),
                     lineasCreadas);
    m_lin.refresh();
    if (ArticuloEnUso(m_dm.connection(), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NART_ARTICULO_EN_USO"), {articulo}));
    a.deleteRecord();
}

int TServicioNuevosArticulos::BorrarLineasCero(Connection &db, const QString &tabla, const QList<int> &codigos)
{
    if (tabla != QLatin1String("TDETALLEPEDIDO") && tabla != QLatin1String("TDETALLEPEDIDOCOMPRA"))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NART_TABLA_LINEAS"), {tabla}));
    int borradas = 0;
    // By key and only while still empty: run again, it deletes the same lines or finds them changed.
    for (int c : codigos)
        borradas += db.executeSql(QStringLiteral("DELETE FROM %1 WHERE CODIGO = ? AND COALESCE(CANTIDAD, 0) = 0").arg(tabla), {c},
                                  Writes::Repeatable);
    return borradas;
}
