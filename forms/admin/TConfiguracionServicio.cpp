#include "forms/admin/TConfiguracionServicio.h"

#include "forms/admin/TUtilAdministracion.h"
#include "core/TIdioma.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"

#include <QRegularExpression>
#include <cmath>

int TConfiguracionServicio::Centesimas(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,3})(?:[.,](\\d{1,2}))?\\s*%?\\s*$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        throw TUtilAdministracion::Error("RSE_PORCENTAJE", {texto});
    const QString dec = m.captured(2).leftJustified(2, QLatin1Char('0'));
    return m.captured(1).toInt() * 100 + dec.toInt();
}

int TConfiguracionServicio::SumaCuotas(DataSet &cuotas)
{
    int suma = 0;
    for (int i = 0; i < cuotas.rowCount(); ++i)
        cuotas.withRow(i, [&] { suma += int(std::llround(cuotas.fieldValue(QStringLiteral("CUOTA")).toDouble() * 100.0)); });
    return suma;
}

int TConfiguracionServicio::SiguientePlazo(DataSet &cuotas)
{
    int maximo = 0;
    for (int i = 0; i < cuotas.rowCount(); ++i)
        cuotas.withRow(i, [&] { maximo = std::max(maximo, cuotas.fieldValue(QStringLiteral("NUMEROPLAZO")).toInt()); });
    return maximo + 1;
}

void TConfiguracionServicio::AnadeCuota(DataSet &cuotas, int formaPago, int centesimas, int dias)
{
    if (centesimas == 0)
        throw TUtilAdministracion::Error("RSE_CUOTA_CERO");
    if (SumaCuotas(cuotas) + centesimas > 10000)
        throw TUtilAdministracion::Error("RSE_CUOTAS_SUPERAN");
    const int plazo = SiguientePlazo(cuotas);
    cuotas.append();
    try {
        cuotas.setFieldValue(QStringLiteral("C_FORMAPAGO"), formaPago);
        cuotas.setFieldValue(QStringLiteral("CUOTA"), centesimas / 100.0);
        cuotas.setFieldValue(QStringLiteral("DIASDIFERIDO"), dias);
        cuotas.setFieldValue(QStringLiteral("NUMEROPLAZO"), plazo);
        cuotas.post();
    } catch (...) {
        if (cuotas.isEditing())
            cuotas.cancel();
        throw;
    }
}

void TConfiguracionServicio::CompruebaTotal(DataSet &cuotas)
{
    if (cuotas.rowCount() > 0 && SumaCuotas(cuotas) != 10000)
        throw DataSetError(TIdioma::instancia().TraduceFormat(QStringLiteral("WRN_FACTURA_CUOTA")));
}

QList<TConfiguracionServicio::Dia> TConfiguracionServicio::DiasDelPeriodo(const QDate &desde, const QDate &hasta,
                                                                          bool sabados, bool domingos,
                                                                          const QString &descripcion)
{
    if (!desde.isValid() || !hasta.isValid())
        throw TUtilAdministracion::Error("RSE_PERIODO_FECHAS");
    if (desde > hasta)
        throw TUtilAdministracion::Error("RSE_PERIODO_INVERTIDO");
    QList<Dia> r;
    for (QDate d = desde; d <= hasta; d = d.addDays(1)) {
        const int dow = d.dayOfWeek();
        if (!sabados && !domingos)
            r << Dia{d, descripcion};
        else if (sabados && dow == Qt::Saturday)
            r << Dia{d, QStringLiteral("SABADO")};
        else if (domingos && dow == Qt::Sunday)
            r << Dia{d, QStringLiteral("DOMINGO")};
    }
    return r;
}

int TConfiguracionServicio::GeneraDias(DataSet &dias, const QList<Dia> &lista, const Pregunta &pregunta)
{
    int hechos = 0;
    for (const Dia &d : lista) {
        const QDateTime clave(d.dia, QTime(0, 0));
        if (dias.locate(QStringLiteral("DIA"), clave)) {
            const QString anterior = dias.fieldValue(QStringLiteral("DESCRIPCION")).toString();
            const int r = pregunta(d.dia, anterior, d.descripcion);
            if (r == MsgBox::IdCancel)
                break;
            if (r != MsgBox::IdYes)
                continue;
            dias.edit();
        } else {
            dias.append();
            dias.setFieldValue(QStringLiteral("DIA"), clave);
        }
        try {
            dias.setFieldValue(QStringLiteral("DESCRIPCION"), d.descripcion);
            dias.post();
        } catch (...) {
            if (dias.isEditing())
                dias.cancel();
            throw;
        }
        ++hechos;
    }
    return hechos;
}

void TConfiguracionServicio::MarcaPorDefecto(Connection &db, PorDefecto tabla, const QVariant &codigo)
{
    const QString t = tabla == PorDefecto::Iva ? QStringLiteral("TIVA") : QStringLiteral("TDIVISA");
    Transaction &tr = db.defaultTransaction();
    TransactionGuard guard(tr);
    const int n = db.executeSql(QStringLiteral("UPDATE %1 SET PORDEFECTO = IIF(CODIGO = ?, 1, 0) "
                                               "WHERE (PORDEFECTO = 1 OR CODIGO = ?) AND EXISTS (SELECT 1 FROM %1 WHERE CODIGO = ?)").arg(t),
                                {codigo, codigo, codigo});
    if (n == 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_REGISTRO_NO_ENCONTRADO"), {codigo.toString(), t}));
    guard.commit();
}
