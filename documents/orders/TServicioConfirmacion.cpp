#include "documents/orders/TServicioConfirmacion.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QStringList>

namespace {
QString asignaciones(bool confirmar)
{
    QStringList r;
    for (QChar x : QStringLiteral("ABCDEFGHIJK"))
        r << (confirmar ? QStringLiteral("T%1R = T%1").arg(x) : QStringLiteral("T%1R = 0").arg(x));
    return r.join(QStringLiteral(", "));
}
} // namespace

TServicioConfirmacion::TServicioConfirmacion(Connection &db)
    : m_db(db)
{
}

// Each line's confirmed sizes become its own ordered ones (or none): run again after the order's
// own writes, it writes the same rows with the same values.
void TServicioConfirmacion::MarcarLinea(int linea, bool confirmar)
{
    m_db.executeSql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET %1 WHERE CODIGO = ?").arg(asignaciones(confirmar)), {linea},
                    Writes::Repeatable);
}

void TServicioConfirmacion::MarcarPedido(int pedido, bool confirmar)
{
    m_db.executeSql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET %1 WHERE C_PEDIDOCOMPRA = ?").arg(asignaciones(confirmar)),
                    {pedido}, Writes::Repeatable);
}

TServicioConfirmacion::Totales TServicioConfirmacion::LeerTotales(int pedido)
{
    Statement st(m_db);
    st.prepare(QStringLiteral("select sum(cantidad) cantidadtotal, "
                              "sum(COALESCE(TAR, 0)+COALESCE(TBR, 0)+COALESCE(TCR, 0)+COALESCE(TDR, 0)+COALESCE(TER, 0)+COALESCE(TFR, 0)"
                              "+COALESCE(TGR, 0)+COALESCE(THR, 0)+COALESCE(TIR, 0)+COALESCE(TJR, 0)+COALESCE(TKR, 0)) cantidadconfirmada, "
                              "count(*) lineas, sum(CANTIDADservida) Servida from tdetallepedidocompra where c_pedidocompra = ?"));
    st.setParam(0, pedido);
    st.execute();
    Row r;
    Totales t;
    if (st.fetch(r)) {
        t.cantidadTotal = r.value(0).toDouble();
        t.confirmada = r.value(1).toDouble();
        t.lineas = r.value(2).toInt();
        t.servida = r.value(3).toDouble();
    }
    st.close();
    return t;
}

TServicioConfirmacion::Division TServicioConfirmacion::Dividir(int pedido)
{
    Division d;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        Statement st(m_db);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PCONFIRMACIONPEDIDO ?"));
        st.setParam(0, pedido);
        st.execute();
        d.confirmado = st.outputRow().value(0).toInt();
        d.resto = st.outputRow().value(1).toInt();
    }, ConflictRetry::UnaVez());
    return d;
}
