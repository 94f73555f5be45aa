#include "masters/parties/TServicioAgente.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "core/UtilRedondeo.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"

namespace {

TDM &dmAgente()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

} // namespace

void TServicioAgente::CalcularComision(int agente, const Periodo &p, MemDataSet &resultado)
{
    resultado.close();
    resultado.clearFieldDefs();
    resultado.addFieldDef(QStringLiteral("NALBARANES"), FieldType::Integer);
    resultado.addFieldDef(QStringLiteral("SUMA"), FieldType::Float);
    resultado.addFieldDef(QStringLiteral("DIVISA"), FieldType::String, 10);
    resultado.addFieldDef(QStringLiteral("PORCENTAJE"), FieldType::Float);
    resultado.addFieldDef(QStringLiteral("IMPORTEAGENTE"), FieldType::Float);
    resultado.createDataSet();
    if (!p.facturados && !p.noFacturados)
        return;
    // The end is the start of the next day, so notes of the last day that carry a time count.
    const QVariant desde = p.inicio.isValid() ? QVariant(p.inicio.startOfDay()) : QVariant();
    const QVariant hasta = p.fin.isValid() ? QVariant(p.fin.addDays(1).startOfDay()) : QVariant();
    MemDataSet filas;
    dmAgente().Canal.AbreConsultaDirectaClon(
        QStringLiteral("SELECT C_DIVISA, COUNT(*), SUM(SUBTOTAL) FROM TALBARAN "
                       "WHERE C_AGENTE = ? AND (CAST(? AS TIMESTAMP) IS NULL OR FECHAALBARAN >= ?) "
                       "AND (CAST(? AS TIMESTAMP) IS NULL OR FECHAALBARAN < ?) "
                       "AND ((? = 1 AND C_FACTURA IS NOT NULL) OR (? = 1 AND C_FACTURA IS NULL)) "
                       "GROUP BY C_DIVISA ORDER BY C_DIVISA"),
        filas, {agente, desde, desde, hasta, hasta, p.facturados ? 1 : 0, p.noFacturados ? 1 : 0});
    for (filas.first(); !filas.eof(); filas.next()) {
        const double suma = filas.field(2)->asFloat();
        const double importe = UtilRedondeo::escaladoRedondeado(p.porcentaje / 100.0 * suma, 2) / 100.0;
        resultado.appendRecord({filas.field(1)->asInteger(), suma, filas.field(0)->value(), p.porcentaje, importe});
    }
    resultado.first();
}

void TServicioAgente::Reasignar(const QVariant &origen, const QVariant &destino, const Traspaso &t)
{
    if (origen.isNull() || destino.isNull())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_AGENTES_SIN_ELEGIR")));
    if (origen.toInt() == destino.toInt())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_AGENTES_IGUALES")));
    const int o = origen.toInt();
    const int d = destino.toInt();
    if (t.pedidos)
        EjecutaSQL(QStringLiteral("update tpedidoventa set c_agente = ? where c_agente = ?"), {d, o});
    if (t.albaranes)
        EjecutaSQL(QStringLiteral("update talbaran set c_agente = ? where c_agente = ?"), {d, o});
    if (t.clientes) {
        EjecutaSQL(QStringLiteral("update tcliente set c_agente = ? where c_agente = ?"), {d, o});
        EjecutaSQL(QStringLiteral("update tagentecliente set c_agente = ? where c_agente = ? and c_cliente not in "
                                  "(select c_cliente from tagentecliente where c_agente = ?)"),
                   {d, o, d});
        // What is left are links the destination already had.
        EjecutaSQL(QStringLiteral("delete from tagentecliente where c_agente = ?"), {o});
    }
    if (t.borrarOrigen)
        EjecutaSQL(QStringLiteral("delete from tagente where codigo = ?"), {o});
}

void TServicioAgente::ActualizarAgentes()
{
    EjecutaSQL(QStringLiteral("EXECUTE PROCEDURE PACTUALIZARAGENTES"));
}
