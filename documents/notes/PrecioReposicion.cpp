#include "documents/notes/PrecioReposicion.h"

#include "platform/db/Connection.h"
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

QString PrecioReposicion::Sql(Documento tipo)
{
    const Tablas t = tablas(tipo);
    // The lines are reached by article (index of the lines) and their header by its key.
    return QStringLiteral("SELECT FIRST 1 A.CODIGO, A.%4, B.PRECIO, B.DESCUENTO FROM %2 B JOIN %1 A ON A.CODIGO = B.%3 "
                          "WHERE B.C_ARTICULO = :ARTICULO AND A.%5 = :PARTE AND A.%4 < :FECHA "
                          "ORDER BY A.%4 DESC, A.CODIGO DESC, B.CODIGO DESC")
        .arg(QLatin1String(t.cabecera), QLatin1String(t.lineas), QLatin1String(t.enlace), QLatin1String(t.fecha),
             QLatin1String(t.parte));
}

std::optional<PrecioReposicion::Precio> PrecioReposicion::Buscar(Connection &db, Documento tipo, const QVariant &fecha,
                                                                 const QVariant &parte, const QString &articulo)
{
    if (fecha.isNull() || !fecha.isValid() || parte.isNull() || !parte.isValid() || articulo.trimmed().isEmpty())
        return std::nullopt;
    Statement st(db);
    st.prepare(Sql(tipo));
    st.setParam(QStringLiteral("ARTICULO"), articulo.trimmed().toUpper());
    st.setParam(QStringLiteral("PARTE"), parte);
    st.setParam(QStringLiteral("FECHA"), fecha);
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
