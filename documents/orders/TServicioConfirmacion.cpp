#include "documents/orders/TServicioConfirmacion.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QStringList>

namespace {
// Every confirmed size cleared.
QString sinConfirmar()
{
    QStringList r;
    for (QChar x : QStringLiteral("ABCDEFGHIJK"))
        r << QStringLiteral("T%1R = 0").arg(x);
    return r.join(QStringLiteral(", "));
}
} // namespace

TServicioConfirmacion::TServicioConfirmacion(Connection &db)
    : m_db(db)
{
}

// Each line's confirmed sizes become its own ordered ones (or none). Confirmed, each line is written
// by its key with the sizes read from it, checking its ordered sizes are still those: a held window
// that runs it again after another workstation changed what a line orders finds it changed and
// refuses the step rather than confirm what the user never saw. Cleared, the values are the write's own.
void TServicioConfirmacion::Marcar(const char *donde, int codigo, bool confirmar)
{
    if (!confirmar) {
        m_db.executeSql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET %1 WHERE %2 = ?").arg(sinConfirmar(), QLatin1String(donde)),
                        {codigo}, Writes::Repeatable);
        return;
    }
    QStringList tallas, sets, comprueba;
    for (QChar x : QStringLiteral("ABCDEFGHIJK")) {
        tallas << QStringLiteral("T%1").arg(x);
        sets << QStringLiteral("T%1R = ?").arg(x);
        comprueba << QStringLiteral("T%1 IS NOT DISTINCT FROM ?").arg(x);
    }
    const QList<Row> lineas = Statement::allRows(
        m_db, nullptr, QStringLiteral("SELECT CODIGO, %1 FROM TDETALLEPEDIDOCOMPRA WHERE %2 = ?").arg(tallas.join(QStringLiteral(", ")), QLatin1String(donde)),
        {codigo});
    Statement st(m_db);
    st.prepare(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET %1 WHERE CODIGO = ? AND %2")
                   .arg(sets.join(QStringLiteral(", ")), comprueba.join(QStringLiteral(" AND "))));
    st.declare(Writes::Repeatable);
    st.declareTable(QStringLiteral("TDETALLEPEDIDOCOMPRA"));
    for (const Row &l : lineas) {
        int p = 0;
        for (int i = 1; i <= tallas.size(); ++i)
            st.setParam(p++, l.value(i));
        st.setParam(p++, l.value(0));
        for (int i = 1; i <= tallas.size(); ++i)
            st.setParam(p++, l.value(i));
        st.execute();
    }
    st.close();
}

void TServicioConfirmacion::MarcarLinea(int linea, bool confirmar)
{
    Marcar("CODIGO", linea, confirmar);
}

void TServicioConfirmacion::MarcarPedido(int pedido, bool confirmar)
{
    Marcar("C_PEDIDOCOMPRA", pedido, confirmar);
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
