#include "masters/articles/TServicioTraspasoArticulo.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace {

[[noreturn]] void fallaTraspasoArticulo(const QString &texto)
{
    throw std::runtime_error(TIdioma::instancia().traduce(texto).toStdString());
}

QString tallasTraspasoArticulo(const QString &sufijo)
{
    QStringList l;
    for (char c = 'A'; c <= 'K'; ++c)
        l << QStringLiteral("T%1%2").arg(QLatin1Char(c)).arg(sufijo);
    return l.join(QStringLiteral(", "));
}

int ejecutaTraspasoArticulo(Connection &db, const QString &sql, const QVariantList &p)
{
    Statement st(db);
    st.prepare(sql);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p.at(i));
    st.execute();
    return st.rowsAffected();
}

} // namespace

QString TServicioTraspasoArticulo::Tallaje(const QString &articulo)
{
    return m_db.selectValue(QStringLiteral("SELECT C_TALLA FROM TARTICULO WHERE CODIGO = ?"), {articulo})
        .toString()
        .trimmed();
}

void TServicioTraspasoArticulo::Comprobar(const QString &origen, const QString &destino)
{
    if (origen.isEmpty())
        fallaTraspasoArticulo(QStringLiteral("El origen debe estar seleccionado"));
    if (destino.isEmpty())
        fallaTraspasoArticulo(QStringLiteral("El destino debe estar seleccionado"));
    if (Tallaje(origen) != Tallaje(destino))
        fallaTraspasoArticulo(QStringLiteral("Origen y Destino deben tener asignado el mismo tallaje"));
    if (origen == destino)
        fallaTraspasoArticulo(QStringLiteral("Origen y Destino no pueden ser el msimo artículo"));
}

QStringList TServicioTraspasoArticulo::Traspasar(const QString &origen, const QString &destino)
{
    Comprobar(origen, destino);
    const TIdioma &idioma = TIdioma::instancia();
    QStringList resultado;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        resultado.clear();
        // The destination's missing stock rows are made behind its article's lock, as the stock
        // procedures make theirs: a till creating one of them at once is a conflict retried here.
        {
            Statement bloqueo(m_db);
            bloqueo.prepare(QStringLiteral("SELECT 1 FROM TARTICULO WHERE CODIGO = ? WITH LOCK"));
            bloqueo.setParam(0, destino);
            bloqueo.execute();
            Row r;
            bloqueo.fetch(r);   // the row is locked as it is fetched
        }
        const QVariant especialOrigen =
            m_db.selectValue(QStringLiteral("SELECT ARTICULOESPECIAL FROM TARTICULO WHERE CODIGO = ?"), {origen});
        const QVariant especialDestino =
            m_db.selectValue(QStringLiteral("SELECT ARTICULOESPECIAL FROM TARTICULO WHERE CODIGO = ?"), {destino});

        // Stock row by row: the same colour in the same warehouse is added up; anything else is
        // copied whole, so no stock changes warehouse.
        QStringList columnas;
        {
            Statement st(m_db);
            st.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                      "WHERE RDB$RELATION_NAME = 'TARTICULOALMACEN' AND RDB$VIEW_CONTEXT IS NULL "
                                      "ORDER BY RDB$FIELD_POSITION"));
            st.execute();
            Row r;
            while (st.fetch(r))
                if (r[0].toString() != QLatin1String("C_ARTICULO"))
                    columnas << r[0].toString();
        }
        QList<QPair<int, int>> filas;
        {
            Statement st(m_db);
            st.prepare(QStringLiteral("SELECT C_ALMACEN, C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = ? "
                                      "ORDER BY C_ALMACEN, C_COLOR"));
            st.setParam(0, origen);
            st.execute();
            Row r;
            while (st.fetch(r))
                filas.append({r[0].toInt(), r[1].toInt()});
        }
        QStringList suma;
        for (char c = 'A'; c <= 'K'; ++c)
            suma << QStringLiteral("T%1 = COALESCE(D.T%1, 0) + COALESCE((SELECT S.T%1 FROM TARTICULOALMACEN S "
                                   "WHERE S.C_ARTICULO = ? AND S.C_ALMACEN = D.C_ALMACEN AND S.C_COLOR = D.C_COLOR), 0)")
                        .arg(QLatin1Char(c));
        const QString sqlSuma = QStringLiteral("UPDATE TARTICULOALMACEN D SET %1 WHERE D.C_ARTICULO = ? AND "
                                               "D.C_ALMACEN = ? AND D.C_COLOR = ?").arg(suma.join(QStringLiteral(", ")));
        const QString sqlCopia = QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, %1) SELECT ?, %1 FROM "
                                                "TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = ? AND C_COLOR = ?")
                                     .arg(columnas.join(QStringLiteral(", ")));
        QStringList ceros;
        for (const QString &t : (tallasTraspasoArticulo(QString()) + QStringLiteral(", ") + tallasTraspasoArticulo(QStringLiteral("R"))).split(QStringLiteral(", ")))
            ceros << t + QStringLiteral(" = 0");
        const QString sqlCero = QStringLiteral("UPDATE TARTICULOALMACEN SET %1 WHERE C_ARTICULO = ? AND C_ALMACEN = ? "
                                               "AND C_COLOR = ?").arg(ceros.join(QStringLiteral(", ")));
        for (const auto &[almacen, color] : filas) {
            const bool existe = m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE "
                                                                "C_ARTICULO = ? AND C_ALMACEN = ? AND C_COLOR = ?"),
                                                 {destino, almacen, color}).toInt() > 0;
            if (existe) {
                QVariantList p;
                for (int i = 0; i < 11; ++i)
                    p << origen;
                p << destino << almacen << color;
                ejecutaTraspasoArticulo(m_db, sqlSuma, p);
            } else {
                ejecutaTraspasoArticulo(m_db, sqlCopia, {destino, origen, almacen, color});
            }
            ejecutaTraspasoArticulo(m_db, sqlCero, {origen, almacen, color});
        }

        // Lines move with stock control off on both, so their triggers do not move stock again.
        ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TARTICULO SET ARTICULOESPECIAL = 1 WHERE CODIGO IN (?, ?)"), {origen, destino});
        auto linea = [&](const QString &texto, int n) { resultado << idioma.Formatea(idioma.traduce(texto), {n}); };
        linea(QStringLiteral("Códigos de barras: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TCODIGOBARRAS SET C_ARTICULO = ? WHERE C_ARTICULO = ?"), {destino, origen}));
        // A customer keeps one price per article: where the destination has one, the source's stays.
        linea(QStringLiteral("Precios especiales: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TARTICULOCLIENTE SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND C_CLIENTE NOT IN "
                                           "(SELECT C_CLIENTE FROM TARTICULOCLIENTE WHERE C_ARTICULO = ?)"),
                      {destino, origen, destino}));
        const int quedan = m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TARTICULOCLIENTE WHERE C_ARTICULO = ?"),
                                            {origen}).toInt();
        if (quedan > 0)
            linea(QStringLiteral("Precios especiales que ya tenía el destino (se quedan en el origen): %d"), quedan);
        linea(QStringLiteral("Líneas Albaranes pendientes: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TDETALLEALBARAN SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_albaran in "
                                           "(select codigo from talbaran where C_FACTURA IS NULL)"), {destino, origen}));
        linea(QStringLiteral("Líneas Albaranes de compra pendientes: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TDETALLEPEDIDO SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND c_pedido in "
                                           "(select codigo from tpedido where C_FACTURAPAGO IS NULL)"), {destino, origen}));
        linea(QStringLiteral("Líneas Pedidos de venta pendientes: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND "
                                           "c_pedidoventa in (select codigo from tpedidoventa where finalizado = 0)"),
                      {destino, origen}));
        linea(QStringLiteral("Líneas Pedidos de compra pendientes: %d"),
              ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET C_ARTICULO = ? WHERE C_ARTICULO = ? AND "
                                           "c_pedidocompra in (select codigo from tpedidocompra where finalizado = 0)"),
                      {destino, origen}));

        // Each article gets its own stock-control setting back.
        ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TARTICULO SET ARTICULOESPECIAL = ? WHERE CODIGO = ?"),
                {especialOrigen.isNull() ? QVariant(0) : especialOrigen, origen});
        ejecutaTraspasoArticulo(m_db, QStringLiteral("UPDATE TARTICULO SET ARTICULOESPECIAL = ? WHERE CODIGO = ?"),
                {especialDestino.isNull() ? QVariant(0) : especialDestino, destino});
    }, ConflictRetry::UnaVez());
    return resultado;
}
