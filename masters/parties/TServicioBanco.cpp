#include "masters/parties/TServicioBanco.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "core/TUtilMensajes.h"
#include "core/UUtilSepa.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

QString TServicioBanco::CalcularAT02(DataSet &banco, const QString &nifEmpresa)
{
    const QString sufijo = banco.fieldValue(QStringLiteral("SUFIJO")).toString();
    if (sufijo.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_AT02_SIN_SUFIJO")));
    if (nifEmpresa.trimmed().isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_EMPRESA_SIN_NIF")));
    return UUtilSepa::FormatearAT02(nifEmpresa, QStringLiteral("ES"), sufijo);
}

bool TServicioBanco::ProponerAT02(DataSet &banco, const QString &nifEmpresa)
{
    const QString at02 = CalcularAT02(banco, nifEmpresa);
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_AT02"), {at02}))
        return false;
    if (banco.state() != DataSetState::Browse)
        banco.post();
    banco.edit();
    banco.setFieldValue(QStringLiteral("EAT02"), at02);
    return true;
}
