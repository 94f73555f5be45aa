#include "masters/tariffs/TServicioTarifas.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"

namespace {
// Removes the binary error of a product or sum (100 × 1.12 is 112.00000000000001).
double limpio(double v)
{
    return QString::number(v, 'g', 15).toDouble();
}
} // namespace

void TServicioTarifas::PreparaConsulta(Query &q, const QVariant &familia, bool seleccion, const QVariant &articulo)
{
    q.clearParams();
    QStringList sql{QStringLiteral("select * from tarticulo")};
    if (!familia.isNull() && !familia.toString().isEmpty()) {
        sql << QStringLiteral("where c_familia = :FAMILIA");
        q.setSql(sql);
        q.setParam(QStringLiteral("FAMILIA"), familia);
        return;
    }
    if (seleccion) {
        // The picked article by equality: its code is a value, never a pattern.
        sql << QStringLiteral("where CODIGO = :CODIGO");
        q.setSql(sql);
        q.setParam(QStringLiteral("CODIGO"), articulo.isNull() ? QString() : articulo.toString());
        return;
    }
    q.setSql(sql);
}

double TServicioTarifas::LeeValor(const QString &texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_VALOR_NUMERICO"), {texto}));
    return v;
}

QVariant TServicioTarifas::Calcula(const QVariant &tarifa, Operacion op, double valor)
{
    if (op == Operacion::Igualar)
        return valor;
    if (tarifa.isNull())
        return {};
    const double t = tarifa.toDouble();
    return op == Operacion::Porcentaje ? limpio(t * (valor / 100.0 + 1.0)) : limpio(t + valor);
}

void TServicioTarifas::Aplicar(DataSet &ds, Operacion op, double valor)
{
    if (!ds.active() || ds.isEmpty())
        return;
    if (!ds.isEditing())
        ds.edit();
    for (int n = 1; n <= kTarifas; ++n) {
        Field &f = ds[CampoTarifa(n)];
        f.setValue(Calcula(f.value(), op, valor));
    }
}

QString TServicioTarifas::TituloTarifa(const TDM *dm, int numero)
{
    if (dm) {
        try {
            const QString n = dm->LeerNombreTarifa(numero);
            if (!n.trimmed().isEmpty())
                return n;
        } catch (const DataSetError &) {
            // Only the first tariffs have a name in the data module.
        }
    }
    return QStringLiteral("Tarifa %1").arg(numero);
}

QStringList TServicioTarifas::SqlClientes(int numero)
{
    return {QStringLiteral("Select codigo, razonsocial,nif from tcliente where ntarifa = %1").arg(numero)};
}
