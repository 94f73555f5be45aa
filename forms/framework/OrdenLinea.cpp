#include "forms/framework/OrdenLinea.h"

#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <optional>

namespace {

// The lines tables and the column that names each line's document.
struct TablaLineas {
    const char *tabla;
    const char *documento;
};
constexpr TablaLineas kTablas[] = {
    {"TDETALLEALBARAN", "C_ALBARAN"},         {"TDETALLEPEDIDO", "C_PEDIDO"},
    {"TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA"}, {"TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA"},
    {"TDETALLEPRESUPUESTO", "C_PRESUPUESTO"},
};

const TablaLineas *tablaDe(DataSet &d)
{
    QString nombre;
    if (auto *t = qobject_cast<Table *>(&d))
        nombre = t->tableName();
    else if (auto *q = qobject_cast<Query *>(&d))
        nombre = q->updateTable();
    for (const TablaLineas &t : kTablas)
        if (nombre.compare(QLatin1String(t.tabla), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The fields the dataset orders by before ORDEN (the document, a quote's section): a neighbour
// with other values is not beside the line in its order.
QList<Field *> grupoDe(DataSet &d)
{
    QList<Field *> grupo;
    for (const QString &n : d.indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (n.trimmed().compare(QLatin1String("ORDEN"), Qt::CaseInsensitive) == 0)
            return grupo;
        if (Field *f = d.findField(n.trimmed()))
            grupo << f;
    }
    return {};
}

// The code of the line at `fila` when it is beside the record in its order.
QVariant vecino(DataSet &d, int fila, const QList<Field *> &grupo, const QVariantList &propio)
{
    if (fila < 0 || fila >= d.rowCount())
        return QVariant();
    QVariant codigo;
    d.withRow(fila, [&] {
        for (int i = 0; i < grupo.size(); ++i)
            if (grupo[i]->value() != propio[i])
                return;
        codigo = d.fieldValue(QStringLiteral("CODIGO"));
    });
    return codigo;
}

std::optional<double> ordenDe(Transaction &t, const QString &tabla, const QVariant &codigo)
{
    if (codigo.isNull())
        return std::nullopt;
    Statement st(t.connection(), &t);
    st.prepare(QStringLiteral("SELECT ORDEN FROM %1 WHERE CODIGO = ?").arg(tabla));
    st.declare(Writes::Nothing);
    st.setParam(0, codigo);
    st.execute();
    Row r;
    std::optional<double> orden;
    if (st.fetch(r) && !r.isEmpty() && !r.first().isNull())
        orden = r.first().toDouble();
    st.close();
    return orden;
}

} // namespace

void OrdenLinea::Coloca(DataSet &lineas)
{
    if (lineas.state() != DataSetState::Insert)
        return;
    const TablaLineas *tabla = tablaDe(lineas);
    Field *orden = lineas.findField(QStringLiteral("ORDEN"));
    Field *documento = tabla ? lineas.findField(QLatin1String(tabla->documento)) : nullptr;
    if (!orden || !documento || !orden->isNull() || documento->isNull())
        return;
    Transaction *t = TFRCustomDatos::TransaccionDe(lineas);
    if (!t)
        return;
    const int fila = lineas.currentRow();
    const QList<Field *> grupo = grupoDe(lineas);
    QVariantList propio;
    for (Field *f : grupo)
        propio << f->value();
    const QString nombre = QLatin1String(tabla->tabla);
    // Appended after the last line: the trigger puts it there.
    const std::optional<double> siguiente = ordenDe(*t, nombre, vecino(lineas, fila + 1, grupo, propio));
    if (!siguiente)
        return;
    std::optional<double> anterior = ordenDe(*t, nombre, vecino(lineas, fila - 1, grupo, propio));
    double valor = *siguiente - 1;
    if (anterior) {
        // A grid sorted otherwise (by article, say) has no place between its neighbours to keep.
        if (!(*anterior < *siguiente))
            return;
        valor = *anterior + (*siguiente - *anterior) / 2;
        if (!(*anterior < valor && valor < *siguiente)) {
            // No value left between them: the lines up to the one above go down by one, which keeps
            // the document's order and makes room below the line. Each line is written by its key
            // with the place it had and the one it takes: a held window that runs it again after
            // another workstation moved a line finds that line changed and refuses the step.
            const QString documentoColumna = QLatin1String(tabla->documento);
            const QList<Row> filas = Statement::allRows(
                t->connection(), t, QStringLiteral("SELECT CODIGO, ORDEN FROM %1 WHERE %2 = ? AND ORDEN <= ?").arg(nombre, documentoColumna),
                {documento->value(), *anterior});
            Statement st(t->connection(), t);
            st.prepare(QStringLiteral("UPDATE %1 SET ORDEN = ? WHERE CODIGO = ? AND ORDEN = ?").arg(nombre));
            st.declare(Writes::Repeatable);
            st.declareTable(nombre);
            for (const Row &f : filas) {
                st.setParam(0, f.value(1).toDouble() - 1);
                st.setParam(1, f.value(0));
                st.setParam(2, f.value(1));
                st.execute();
            }
            st.close();
            *anterior -= 1;
            valor = *anterior + (*siguiente - *anterior) / 2;
        }
    }
    const bool soloLectura = orden->readOnly();
    orden->setReadOnly(false);
    orden->setValue(valor);
    orden->setReadOnly(soloLectura);
}
