#include "masters/parties/TListadoTercero.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "forms/framework/TFRConsulta.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {
using C = QList<QPair<QString, QString>>;
QPair<QString, QString> c(const char *f, const char *t) { return {QString::fromLatin1(f), QString::fromUtf8(t)}; }
} // namespace

const TListadoTercero::Definicion &TListadoTercero::AlbaranesCliente()
{
    static const Definicion d{{QStringLiteral("select * from Talbaran"), QStringLiteral("where (C_Cliente=:codigo)"),
                               QStringLiteral(" and (C_Factura is null)")},
                              C{c("CODIGO", "Número Alb."), c("C_SERIE", "Serie"), c("FECHAALBARAN", "Fecha"),
                                c("SUBTOTAL", "Importe"), c("C_DIVISA", "Divisa"), c("C_FORMAPAGO", "Forma de Pago")}};
    return d;
}

const TListadoTercero::Definicion &TListadoTercero::FacturasCliente()
{
    static const Definicion d{
        {QStringLiteral("select * from Tfactura"), QStringLiteral("where C_Cliente=:codigo")},
        C{c("NUMEROFACTURA", "Número"), c("C_SERIE", "Serie"), c("FECHAFACTURA", "Fecha"), c("TOTALFACTURA", "Total"),
          c("C_DIVISA", "Divisa"), c("C_FORMAPAGO", "Forma de Pago"), c("BASEIMPONIBLE", "Base Imponible"),
          c("CONTABILIZADA", "Contabilizada"), c("GIRADA", "Girada"), c("EMITIDO", "Factura Emitida"),
          c("IMPAGADA", "Impagada"), c("EXENTOIMPUESTOS", "No aplicar impuestos"), c("EXENTORECARGO", "Sin Recargo"),
          c("TOTALIVA", "Total Iva"), c("TOTALRECARGO", "Total Recargo")}};
    return d;
}

const TListadoTercero::Definicion &TListadoTercero::DocumentosCliente()
{
    static const Definicion d{
        {QStringLiteral("select * from TRecibo"), QStringLiteral("where  C_Cliente=:codigo")},
        C{c("CODIGO", "Nº Documento"), c("CONCEPTO", "Concepto"), c("IMPORTE", "Importe"), c("C_DIVISA", "Divisa"),
          c("FECHAEXPEDICION", "F. Expedición"), c("FECHAVENCIMIENTO", "F. Vencimiento"), c("C_COBRO", "Nº de Cobro"),
          c("C_BANCO", "Banco Negociador"), c("DEVUELTO", "Devuelto"), c("PAGADO", "Pagado"),
          c("NOMBREBANCO", "Banco Cliente"), c("ENTIDAD", "Entidad"), c("AGENCIA", "Agencia"),
          c("DIGITOCONTROL", "D.C."), c("CUENTACORRIENTE", "Cuenta")}};
    return d;
}

const TListadoTercero::Definicion &TListadoTercero::AlbaranesProveedor()
{
    static const Definicion d{{QStringLiteral("select * from TPedido"), QStringLiteral("where (C_Proveedor=:codigo)"),
                               QStringLiteral(" and (C_FacturaPago is null)")},
                              C{c("CODIGO", "Número Alb."), c("C_SERIE", "Serie"), c("FECHAPEDIDO", "Fecha"),
                                c("SUBTOTAL", "Importe"), c("C_DIVISA", "Divisa"), c("C_FORMAPAGO", "Forma de Pago")}};
    return d;
}

const TListadoTercero::Definicion &TListadoTercero::FacturasProveedor()
{
    static const Definicion d{
        {QStringLiteral("select * from TfacturaPago"), QStringLiteral("where C_Proveedor=:codigo"),
         QStringLiteral("and NUMEROFACTURAPAGO is not null")},
        C{c("NUMEROFACTURAPAGO", "Número"), c("C_SERIE", "Serie"), c("FECHAFACTURA", "Fecha"), c("TOTALFACTURA", "Total"),
          c("C_DIVISA", "Divisa"), c("C_FORMAPAGO", "Forma de Pago"), c("CONTABILIZADA", "Contabilizada"),
          c("GIRADA", "Girada"), c("EMITIDO", "Factura Emitida"), c("IMPAGADA", "Impagada"),
          c("EXENTOIMPUESTOS", "No aplicar impuestos"), c("EXENTORECARGO", "Sin Recargo"),
          c("BASEIMPONIBLE", "Base Imponible"), c("TOTALIVA", "Total Iva"), c("TOTALRECARGO", "Total Recargo"),
          c("RETENCION", "Retencion"), c("TOTALRETENCION", "Total Retencion"), c("OBSERVACIONES", "Observaciones")}};
    return d;
}

const TListadoTercero::Definicion &TListadoTercero::AlbaranesAgente()
{
    static const Definicion d{
        {QStringLiteral("select a.*, b.razonsocial, c.numerofactura"), QStringLiteral("from talbaran a"),
         QStringLiteral("left outer join Tfactura c on a.c_factura = c.codigo"),
         QStringLiteral("left outer join tcliente b on a.c_cliente = b.Codigo"), QStringLiteral("where"),
         QStringLiteral("a.c_Agente = :codigo")},
        C{c("CODIGO", "Número Alb."), c("C_SERIE", "Serie"), c("C_CLIENTE", "Cliente"), c("RAZONSOCIAL", "Razón Social"),
          c("FECHAALBARAN", "Fecha"), c("SUBTOTAL", "Importe"), c("C_DIVISA", "Divisa"),
          c("C_FORMAPAGO", "Forma de Pago"), c("NUMEROFACTURA", "Nº Factura"), c("FACTURADO", "Facturado")}};
    return d;
}

std::unique_ptr<Query> TListadoTercero::Abrir(const Definicion &d, const QVariant &codigo)
{
    TDM *dm = TDM::Global();
    if (!dm)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    auto q = std::make_unique<Query>(dm->connection());
    q->setSql(d.sql);
    q->setParam(QStringLiteral("CODIGO"), codigo);
    const bool facturado = std::any_of(d.columnas.begin(), d.columnas.end(),
                                       [](const auto &p) { return p.first == QLatin1String("FACTURADO"); });
    if (facturado) {
        Field *f = q->addCalculatedField(QStringLiteral("FACTURADO"), FieldType::String, 2);
        Q_UNUSED(f);
        q->onCalcFields = [](DataSet &ds) {
            ds.setFieldValue(QStringLiteral("FACTURADO"),
                             ds.fieldValue(QStringLiteral("NUMEROFACTURA")).isNull() ? QStringLiteral("No")
                                                                                     : QStringLiteral("Sí"));
        };
    }
    q->open();
    for (int i = 0; i < q->fieldCount(); ++i)
        q->field(i)->setVisible(false);
    for (const auto &col : d.columnas) {
        if (Field *f = q->findField(col.first)) {
            f->setVisible(true);
            f->setDisplayLabel(col.second);
        }
    }
    return q;
}

void TListadoTercero::Mostrar(const QString &titulo, const Definicion &d, const QVariant &codigo)
{
    auto q = Abrir(d, codigo);
    TFRConsulta::CreateFromDataset(titulo, *q);
}
