#include "masters/parties/TServicioGemelos.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "data/TDM.h"
#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

const QList<TServicioGemelos::Grupo> &TServicioGemelos::Grupos()
{
    static const QList<Grupo> g = {
        {QStringLiteral("DATOSIGUALES"),
         {QStringLiteral("RAZONSOCIAL"), QStringLiteral("TITULAR"), QStringLiteral("NIF"), QStringLiteral("DOMICILIO"),
          QStringLiteral("POBLACION"), QStringLiteral("PROVINCIA"), QStringLiteral("CPOSTAL"), QStringLiteral("TELEFONO"),
          QStringLiteral("MOVIL"), QStringLiteral("TELEFONO2"), QStringLiteral("FAX"), QStringLiteral("EMAIL")}},
        {QStringLiteral("DATOSBANCARIOSIGUALES"),
         {QStringLiteral("NOMBREBANCO"), QStringLiteral("DIRECCIONBANCO"), QStringLiteral("POBLACIONBANCO"),
          QStringLiteral("CPOSTALBANCO"), QStringLiteral("TELEFONOBANCO"), QStringLiteral("FAXBANCO"),
          QStringLiteral("ENTIDAD"), QStringLiteral("AGENCIA"), QStringLiteral("DIGITOCONTROL"),
          QStringLiteral("CUENTACORRIENTE")}},
        {QStringLiteral("DATOSADICIONALESIGUALES"),
         {QStringLiteral("C_LISTADO"), QStringLiteral("C_FORMAPAGO"), QStringLiteral("C_AGENTE"), QStringLiteral("C_ZONA"),
          QStringLiteral("OBSERVACIONES")}},
    };
    return g;
}

TServicioGemelos::TServicioGemelos(DataSet &clientes, DataSet &proveedores)
    : m_clientes(clientes), m_proveedores(proveedores)
{
}

DataSet &TServicioGemelos::Propia(LadoGemelo lado) const
{
    return lado == LadoGemelo::Cliente ? m_clientes : m_proveedores;
}

DataSet &TServicioGemelos::Gemela(LadoGemelo lado) const
{
    return lado == LadoGemelo::Cliente ? m_proveedores : m_clientes;
}

QString TServicioGemelos::CampoEnlace(LadoGemelo lado)
{
    return lado == LadoGemelo::Cliente ? QStringLiteral("C_PROVEEDOR") : QStringLiteral("C_CLIENTE");
}

QString TServicioGemelos::CampoEs(LadoGemelo lado)
{
    return lado == LadoGemelo::Cliente ? QStringLiteral("ESPROVEEDOR") : QStringLiteral("ESCLIENTE");
}

QString TServicioGemelos::TextoNoLocalizado(LadoGemelo lado, const QString &codigo)
{
    return (lado == LadoGemelo::Cliente ? QStringLiteral("No se ha podido localizar el Proveedor %1 ")
                                        : QStringLiteral("No se ha podido localizar el Cliente %1 "))
        .arg(codigo);
}

void TServicioGemelos::Editar(DataSet &d)
{
    if (!d.isEditing())
        d.edit();
}

void TServicioGemelos::CopiarGrupos(const DataSet &origen, DataSet &destino, bool todos)
{
    for (const Grupo &g : Grupos()) {
        if (!todos)
            destino.setFieldValue(g.bandera, origen.fieldValue(g.bandera));
        if (!todos && origen.fieldValue(g.bandera).toInt() != 1)
            continue;
        for (const QString &c : g.columnas)
            destino.setFieldValue(c, origen.fieldValue(c));
    }
}

void TServicioGemelos::LocalizarGemelo(LadoGemelo lado) const
{
    DataSet &gemela = Gemela(lado);
    const QVariant codigo = Propia(lado).fieldValue(CampoEnlace(lado));
    if (!gemela.active())
        gemela.open();
    if (codigo.isNull() || !gemela.locate(QStringLiteral("CODIGO"), codigo))
        throw EUtilError(TextoNoLocalizado(lado, codigo.toString()));
}

void TServicioGemelos::CopiarAlGemelo(LadoGemelo lado) const
{
    DataSet &propia = Propia(lado);
    if (propia.state() != DataSetState::Browse)
        propia.post();
    LocalizarGemelo(lado);
    DataSet &gemela = Gemela(lado);
    Editar(gemela);
    CopiarGrupos(propia, gemela, false);
    gemela.post();
}

void TServicioGemelos::NuevoGemelo(LadoGemelo lado) const
{
    DataSet &propia = Propia(lado);
    DataSet &gemela = Gemela(lado);
    const QVariant codigo = propia.fieldValue(QStringLiteral("CODIGO"));
    if (!gemela.active())
        gemela.open();
    gemela.insert();
    CopiarGrupos(propia, gemela, true);
    gemela.setFieldValue(CampoEs(lado == LadoGemelo::Cliente ? LadoGemelo::Proveedor : LadoGemelo::Cliente), 1);
    gemela.setFieldValue(CampoEnlace(lado == LadoGemelo::Cliente ? LadoGemelo::Proveedor : LadoGemelo::Cliente), codigo);
    const QString tabla = lado == LadoGemelo::Cliente ? QStringLiteral("TPROVEEDOR") : QStringLiteral("TCLIENTE");
    TDM *dm = TDM::Global();
    if (!dm || codigo.isNull())
        return;
    const int ocupado = dm->AbreConsultaDirectaToInteger(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO = ?").arg(tabla), QString(), false, false, {codigo});
    if (ocupado == 0) {
        const QVariant generado = gemela.fieldValue(QStringLiteral("CODIGO"));
        gemela.setFieldValue(QStringLiteral("CODIGO"), codigo);
        // The drawn code goes back when nobody drew after it; otherwise it stays a gap.
        if (!generado.isNull() && generado != codigo) {
            try {
                TFRCustomDatos::DevolverCodigo(gemela, lado == LadoGemelo::Cliente
                                                           ? QStringLiteral("PRETRASACONTADORPROVEEDOR")
                                                           : QStringLiteral("PRETRASACONTADORCLIENTE"),
                                               generado);
            } catch (...) {
            }
        }
    }
}

void TServicioGemelos::Vincular(LadoGemelo lado) const
{
    DataSet &propia = Propia(lado);
    Editar(propia);
    propia.setFieldValue(CampoEnlace(lado), Gemela(lado).fieldValue(QStringLiteral("CODIGO")));
}

void TServicioGemelos::Desvincular(LadoGemelo lado) const
{
    DataSet &propia = Propia(lado);
    DataSet &gemela = Gemela(lado);
    const QVariant codigo = propia.fieldValue(CampoEnlace(lado));
    const LadoGemelo otro = lado == LadoGemelo::Cliente ? LadoGemelo::Proveedor : LadoGemelo::Cliente;
    if (!gemela.active())
        gemela.open();
    if (!codigo.isNull() && gemela.locate(QStringLiteral("CODIGO"), codigo)) {
        Editar(gemela);
        gemela.fieldByName(CampoEnlace(otro))->clear();
        gemela.setFieldValue(CampoEs(otro), 0);
        gemela.post();
    }
    Editar(propia);
    propia.fieldByName(CampoEnlace(lado))->clear();
    propia.setFieldValue(CampoEs(lado), 0);
}

bool TServicioGemelos::Borrar(LadoGemelo lado, bool borrarGemelo) const
{
    DataSet &propia = Propia(lado);
    DataSet &gemela = Gemela(lado);
    const QVariant codigo = propia.fieldValue(CampoEnlace(lado));
    const QVariant propio = propia.fieldValue(QStringLiteral("CODIGO"));
    const LadoGemelo otro = lado == LadoGemelo::Cliente ? LadoGemelo::Proveedor : LadoGemelo::Cliente;
    if (!gemela.active())
        gemela.open();
    const bool localizado = !codigo.isNull() && gemela.locate(QStringLiteral("CODIGO"), codigo);
    if (localizado) {
        const bool apuntaAqui = gemela.fieldValue(CampoEnlace(otro)) == propio;
        if (borrarGemelo) {
            // The twin's link is dropped first, so its delete hook leaves this row alone.
            Editar(gemela);
            gemela.fieldByName(CampoEnlace(otro))->clear();
            gemela.setFieldValue(CampoEs(otro), 0);
            gemela.post();
            gemela.deleteRecord();
        } else if (apuntaAqui) {
            Editar(gemela);
            gemela.fieldByName(CampoEnlace(otro))->clear();
            gemela.setFieldValue(CampoEs(otro), 0);
            gemela.post();
        }
    }
    Editar(propia);
    propia.fieldByName(CampoEnlace(lado))->clear();
    propia.setFieldValue(CampoEs(lado), 0);
    return localizado;
}

void TServicioGemelos::CambiarCodigo(LadoGemelo lado, const QString &texto) const
{
    bool ok = false;
    const int codigo = texto.trimmed().toInt(&ok);
    if (!ok)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CODIGO_NO_NUMERO"), {texto.trimmed()}));
    DataSet &gemela = Gemela(lado);
    if (!gemela.active())
        gemela.open();
    if (gemela.lookup(QStringLiteral("CODIGO"), codigo, QStringLiteral("CODIGO")).isNull())
        throw EUtilError(TextoNoLocalizado(lado, QString::number(codigo)));
    DataSet &propia = Propia(lado);
    Editar(propia);
    propia.setFieldValue(CampoEnlace(lado), codigo);
}
