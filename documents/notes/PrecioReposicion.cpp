#include "documents/notes/PrecioReposicion.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"

namespace {

struct Tablas {
    const char *cabecera, *lineas, *enlace, *parte, *fecha;
};

Tablas tablas(PrecioReposicion::Documento tipo)
{
    switch (tipo) {
    case PrecioReposicion::AlbaranCompra: return {"TPEDIDO", "TDETALLEPEDIDO", "C_PEDIDO", "C_PROVEEDOR", "FECHAPEDIDO"};
    case PrecioReposicion::AlbaranVenta: return {"TALBARAN", "TDETALLEALBARAN", "C_ALBARAN", "C_CLIENTE", "FECHAALBARAN"};
    case PrecioReposicion::PedidoCompra:
        return {"TPEDIDOCOMPRA", "TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA", "C_PROVEEDOR", "FECHAPEDIDOCOMPRA"};
    case PrecioReposicion::PedidoVenta:
        return {"TPEDIDOVENTA", "TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA", "C_CLIENTE", "FECHAPEDIDOVENTA"};
    }
    return {};
}

} // namespace

bool PrecioReposicion::Aplica(const QString &serie, const QString &serieReposicion)
{
    const QString s = serieReposicion.trimmed();
    return !s.isEmpty() && serie.trimmed() == s;
}

namespace {

// Lines of the party and article on a document of another day, newest first.
QString consultaReposicion(PrecioReposicion::Documento tipo, const QString &columnas, const QString &primera)
{
    const Tablas t = tablas(tipo);
    // The lines are reached by article (index of the lines) and their header by its key; the day
    // bounds are kept off the date index ("+ 0"), which would otherwise read every note twice.
    return QStringLiteral("SELECT %6 %7 FROM %2 B JOIN %1 A ON A.CODIGO = B.%3 "
                          "WHERE B.C_ARTICULO = :ARTICULO AND A.%5 = :PARTE AND (A.%4 + 0 < :DESDE OR A.%4 + 0 >= :HASTA) "
                          "ORDER BY A.%4 DESC, A.CODIGO DESC, B.CODIGO DESC")
        .arg(QLatin1String(t.cabecera), QLatin1String(t.lineas), QLatin1String(t.enlace), QLatin1String(t.fecha),
             QLatin1String(t.parte), primera, columnas.arg(QLatin1String(t.fecha)));
}

} // namespace

QString PrecioReposicion::Sql(Documento tipo)
{
    return consultaReposicion(tipo, QStringLiteral("A.CODIGO, A.%1, B.PRECIO, B.DESCUENTO"), QStringLiteral("FIRST 1"));
}

QString PrecioReposicion::SqlUltimosPrecios(Documento tipo)
{
    return consultaReposicion(tipo, QStringLiteral("A.%1, A.CODIGO, B.CANTIDAD, B.PRECIO, B.DESCUENTO, B.DESCRIPCION"), QString());
}

std::pair<QVariant, QVariant> PrecioReposicion::Dia(const QVariant &fecha)
{
    if (fecha.isNull() || !fecha.isValid())
        return {QVariant(), QVariant()};
    const QDate d = fecha.toDate();
    if (!d.isValid())
        return {QVariant(), QVariant()};
    return {QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(1), QTime(0, 0))};
}

void PrecioReposicion::Parametros(Query &q, const QVariant &fecha, const QVariant &parte, const QString &articulo)
{
    const auto [desde, hasta] = Dia(fecha);
    q.setParam(QStringLiteral("DESDE"), desde);
    q.setParam(QStringLiteral("HASTA"), hasta);
    q.setParam(QStringLiteral("PARTE"), parte);
    q.setParam(QStringLiteral("ARTICULO"), articulo.trimmed().toUpper());
}

std::optional<PrecioReposicion::Precio> PrecioReposicion::Buscar(Connection &db, Documento tipo, const QVariant &fecha,
                                                                 const QVariant &parte, const QString &articulo)
{
    const auto [desde, hasta] = Dia(fecha);
    if (desde.isNull() || parte.isNull() || !parte.isValid() || articulo.trimmed().isEmpty())
        return std::nullopt;
    Statement st(db);
    st.prepare(Sql(tipo));
    st.setParam(QStringLiteral("ARTICULO"), articulo.trimmed().toUpper());
    st.setParam(QStringLiteral("PARTE"), parte);
    st.setParam(QStringLiteral("DESDE"), desde);
    st.setParam(QStringLiteral("HASTA"), hasta);
    st.execute();
    Row r;
    const bool hay = st.fetch(r);
    st.close();
    if (!hay)
        return std::nullopt;
    Precio p;
    p.documento = r.value(0).toInt();
    p.fecha = r.value(1).toDateTime();
    p.precio = r.value(2).toDouble();
    p.descuento = r.value(3).toDouble();
    return p;
}
