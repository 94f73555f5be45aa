#include "documents/orders/TServicioEntrega.h"

#include "core/TIdioma.h"
#include "data/TDMDB.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"

#include <QList>
#include <QStringList>
#include <algorithm>

TServicioEntrega::TServicioEntrega(Connection &db)
    : TServicioMaterialPedido(db, Venta)
{
}

void TServicioEntrega::StockAlmacenCentral(int pedido)
{
    // What it sets follows the stock as it is now, which the tills move: run again, it would serve
    // other quantities than the window shows.
    m_db.executeSql(QStringLiteral("EXECUTE PROCEDURE PCOMPLETAPEDIDOVENTASOTCK ?"), {pedido}, Writes::Once);
}

void TServicioEntrega::StockTienda(Connection &tienda, int pedido)
{
    struct Linea {
        int codigo;
        QVariant almacen, articulo, color;
        double pendiente[11];
        QVariantList ahora;   // TAR..TKR as read
    };
    QList<Linea> lineas;
    {
        Statement st(m_db);
        st.prepare(QStringLiteral("SELECT CODIGO, C_ALMACEN, C_ARTICULO, C_COLOR, %1, %2 FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ? ORDER BY CODIGO")
                       .arg(ColumnasTallas(QStringLiteral("COALESCE(T%1, 0) - COALESCE(T%1S, 0)")), ColumnasTallas(QStringLiteral("T%1R"))));
        st.setParam(0, pedido);
        st.execute();
        Row r;
        while (st.fetch(r)) {
            Linea l{r[0].toInt(), r[1], r[2], r[3], {}, {}};
            for (int i = 0; i < 11; ++i) {
                l.pendiente[i] = r[4 + i].toDouble();
                l.ahora << r[15 + i];
            }
            lineas << l;
        }
    }
    Statement stock(tienda);
    stock.prepare(QStringLiteral("SELECT %1 FROM TARTICULOALMACEN WHERE C_ALMACEN = ? AND C_ARTICULO = ? AND C_COLOR = ?")
                      .arg(ColumnasTallas(QStringLiteral("T%1"))));
    const QStringList recibir = ColumnasTallas(QStringLiteral("T%1R")).split(QStringLiteral(", "));
    for (const Linea &l : lineas) {
        double hay[11] = {};
        if (!l.almacen.isNull()) {
            stock.setParam(0, l.almacen);
            stock.setParam(1, l.articulo);
            stock.setParam(2, l.color);
            stock.execute();
            Row r;
            if (stock.fetch(r))
                for (int i = 0; i < 11; ++i)
                    hay[i] = r[i].toDouble();
            stock.close();
        }
        // Written by key as the values the user will see, so that a held order window may run it
        // again; a size with nothing pending keeps what it had.
        QVariantList nuevas;
        for (int i = 0; i < 11; ++i)
            nuevas << (l.pendiente[i] > 0 ? QVariant(std::max(0.0, std::min(l.pendiente[i], hay[i]))) : l.ahora[i]);
        if (nuevas != l.ahora)
            m_db.updateChecked(nullptr, QStringLiteral("TDETALLEPEDIDOVENTA"), {QStringLiteral("CODIGO")}, {l.codigo}, recibir, nuevas,
                               l.ahora);
    }
}

void TServicioEntrega::StockTienda(TDMDB &dmdb, const QString &rutaDatos, int pedido)
{
    dmdb.parametrosConexion(dmdb.FDTienda(), rutaDatos);
    StockTienda(dmdb.FDTienda(), pedido);
}

QStringList TServicioEntrega::ArticulosErroneos(int pedido)
{
    Statement st(m_db);
    st.prepare(QStringLiteral("SELECT VC_ARTICULO, VC_COLOR, VCOLOR FROM PERRORENTREGAMATERIAL(?)"));
    st.setParam(0, pedido);
    st.execute();
    QStringList r;
    Row row;
    while (st.fetch(row))
        r << QStringLiteral("%1 / %2 %3").arg(row[0].toString(), row[1].toString(), row[2].toString()).trimmed();
    return r;
}

int TServicioEntrega::Aceptar(int pedido, const QString &serie, const QDate &fecha, const QString &refPedidoCliente,
                              const QString &centro, const QString &centroEntrega)
{
    if (refPedidoCliente.size() > 25)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_REF_LARGA")));
    if (centro.size() > 50 || centroEntrega.size() > 50)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_CENTRO_LARGO")));
    return Convierte(pedido, serie, fecha, {refPedidoCliente, centro, centroEntrega});
}
