#include "masters/parties/TServicioCliente.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

namespace {

TDM &dmCliente()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

} // namespace

void TServicioCliente::AsignarFormaPagoDefecto(DataSet &tabla, DataSet &formasPago)
{
    if (!formasPago.active())
        formasPago.open();
    formasPago.first();
    if (formasPago.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_FORMA_PAGO")));
    tabla.setFieldValue(QStringLiteral("C_FORMAPAGO"), formasPago.fieldValue(QStringLiteral("CODIGO")));
}

int TServicioCliente::AplicarBancoRecibos(DataSet &cliente)
{
    if (cliente.state() != DataSetState::Browse)
        cliente.post();
    auto v = [&cliente](const char *n) { return cliente.fieldValue(QString::fromLatin1(n)); };
    const QString sql = QStringLiteral(
        "update trecibo set IBAN = ?, BIC = ?, ENTIDAD = ?, AGENCIA = ?, DIGITOCONTROL = ?, CUENTACORRIENTE = ? "
        "where C_CLIENTE = ? AND C_COBRO IS NULL");
    const QVariantList p{v("IBAN"), v("BIC"), v("ENTIDAD"), v("AGENCIA"), v("DIGITOCONTROL"), v("CUENTACORRIENTE"),
                         v("CODIGO")};
    // Inside an open transaction it only runs; otherwise it commits on its own.
    return EjecutaSQL(sql, p);
}

int TServicioCliente::ContarNIF(const QString &nif, int codigo)
{
    return dmCliente().AbreConsultaDirectaToInteger(QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE NIF = ? AND CODIGO <> ?"),
                                             QString(), false, false, {nif, codigo});
}

int TServicioCliente::ComprobarNIF(DataSet &tercero, const QString &tablaTercero)
{
    if (tercero.state() != DataSetState::Browse)
        tercero.post();
    const QString nif = tercero.fieldValue(QStringLiteral("NIF")).toString();
    if (nif.isEmpty())
        return -1;
    int n = 0;
    if (tablaTercero == QLatin1String("TPROVEEDOR"))
        n = dmCliente().AbreConsultaDirectaToInteger(QStringLiteral("SELECT COUNT(*) FROM TPROVEEDOR WHERE NIF = ? AND CODIGO <> ?"),
                                              QString(), false, false, {nif, tercero.fieldValue(QStringLiteral("CODIGO"))});
    else
        n = ContarNIF(nif, tercero.fieldValue(QStringLiteral("CODIGO")).toInt());
    const QString palabra = TIdioma::instancia().traduce(QStringLiteral("NIF"));
    if (n > 0)
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_DUPLICADO"), {palabra, n});
    else
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_VERIFICADO"), {palabra});
    return n;
}

void TServicioCliente::GuardarEmailDocumentos(DataSet &tercero, const QString &correo)
{
    if (!ValidaEmail(correo))
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_CORREO_INCORRECTO")));
    if (!tercero.isEditing())
        tercero.edit();
    tercero.setFieldValue(QStringLiteral("E_MAIL_DOCUMENTOS"), correo);
}

void TServicioCliente::AnadirAgente(DataSet &agentesCliente, const QVariant &agente, const QVariant &cliente)
{
    const QVariant ya = agentesCliente.lookup(QStringLiteral("C_AGENTE;C_CLIENTE"), QVariantList{agente, cliente},
                                              QStringLiteral("C_AGENTE"));
    if (!ya.isNull())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_AGENTE_YA_ASIGNADO"), {agente.toString()}));
    agentesCliente.append();
    agentesCliente.setFieldValue(QStringLiteral("C_CLIENTE"), cliente);
    agentesCliente.setFieldValue(QStringLiteral("C_AGENTE"), agente);
    agentesCliente.post();
}
