#include "forms/printing/TServicioImpresion.h"

#include "core/NumerosALetras.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportOutput.h"

using report::Engine;
using report::Layout;

namespace {

QVariant valor(const DataSet &d, const char *campo)
{
    const Field *f = d.findField(QLatin1String(campo));
    return f ? f->value() : QVariant();
}

} // namespace

QString TImpresoFila::nombreMostrado() const
{
    return TIdioma::instancia().traduce(nombreVisible());
}

TImpresoFila TImpresoFila::DeRegistro(const DataSet &r)
{
    TImpresoFila f;
    f.codigo = valor(r, "CODIGO").toInt();
    f.reportName = valor(r, "REPORTNAME").toString();
    f.mostrar = valor(r, "MOSTRAR").toString();
    f.tipo = valor(r, "TIPO").toInt();
    f.copias = valor(r, "COPIAS").toInt();
    f.motor = valor(r, "FASTREPORT").toInt();
    f.seguimiento = valor(r, "SEGUIMIENTO").toString();
    f.version = valor(r, "VERSION").toString();
    f.parametros = valor(r, "PARAMETROS").toString();
    f.parametrosAdicionales = valor(r, "PARAMETROSADICIONALES").toString();
    f.datos = valor(r, "REPORTDATA").toByteArray();
    return f;
}

void TServicioImpresion::ValoresComunes(Engine &engine, Connection &db)
{
    static const char *const campos[] = {"NOMBRE", "RAZONSOCIAL", "NIF", "DOMICILIO", "POBLACION",
                                         "PROVINCIA", "CPOSTAL", "TELEFONO"};
    QVariantList valores;
    try {
        Query q(db);
        q.setSqlText(QStringLiteral("SELECT FIRST 1 NOMBRE, RAZONSOCIAL, NIF, DOMICILIO, POBLACION, PROVINCIA, "
                                    "CPOSTAL, TELEFONO FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"));
        q.open();
        if (!q.isEmpty())
            for (int i = 0; i < q.fieldCount(); ++i)
                valores.append(q.field(i)->value());
    } catch (const std::exception &) {
        // A database without company rows still prints: the fields stay empty.
    }
    for (int i = 0; i < int(std::size(campos)); ++i)
        engine.setValue(QStringLiteral("EMPRESA.") + QLatin1String(campos[i]),
                        valores.value(i).isNull() ? QVariant(QString()) : valores.value(i));
    engine.registerFunction(QStringLiteral("LETRAS"), [](const QVariantList &a) {
        return QVariant(NumerosALetras::importeLetra(a.value(0).toDouble()));
    });
    // Size caption of an article's size column: TALLA('BOTA01', 'TC').
    engine.registerFunction(QStringLiteral("TALLA"), [](const QVariantList &a) {
        TDM *d = TDM::Global();
        return d ? QVariant(d->Tallas.DescripcionTalla(a.value(0).toString(), a.value(1).toString())) : QVariant(QString());
    });
    engine.registerFunction(QStringLiteral("TR"), [](const QVariantList &a) {
        return QVariant(TIdioma::instancia().traduce(a.value(0).toString()));
    });
}

std::unique_ptr<Engine> TServicioImpresion::Preparar(const TImpresoFila &fila, Connection &db,
                                                     TOpcionesImpresosForm *opciones)
{
    const QString nombre = fila.nombreMostrado();
    Layout layout = Layout::parse(fila.datos, nombre);
    auto engine = std::make_unique<Engine>(std::move(layout), nombre);
    engine->setConnection(&db);
    ValoresComunes(*engine, db);
    if (!opciones)
        return engine;
    if (opciones->AfterReportLoadEvent)
        engine->afterDataSetsOpened = opciones->AfterReportLoadEvent;
    const bool ficha = fila.tipo == 1 && opciones->CampoCodigo;
    if (ficha) {
        const QString parametro = opciones->ParametroCampoCodigoFicha.isEmpty()
                                      ? QStringLiteral("codigo") : opciones->ParametroCampoCodigoFicha;
        engine->setParam(parametro, opciones->CampoCodigo->value());
        return engine;
    }
    // A table the layout leaves to the host gets the caller's dataset itself, with its filter and order.
    if (!opciones->TablaImpreso.isEmpty() && opciones->Dataset) {
        const report::DataSetDef *tabla = engine->layout().dataset(opciones->TablaImpreso);
        if (tabla && tabla->sql.isEmpty())
            engine->bindDataSet(opciones->TablaImpreso, opciones->Dataset);
    }
    const QString destino = opciones->QueryImpreso.isEmpty() ? QStringLiteral("QDatos") : opciones->QueryImpreso;
    const report::DataSetDef *def = engine->layout().dataset(destino);
    if (!def)
        return engine;
    if (def->sql.isEmpty()) {
        if (opciones->Dataset)
            engine->bindDataSet(destino, opciones->Dataset);
    } else if (opciones->isQuery()) {
        engine->setSql(destino, opciones->consultaSQL);
        // The caller's query parameters travel with its text.
        if (auto *q = qobject_cast<Query *>(opciones->Dataset))
            for (const QString &p : q->paramNames())
                if (q->hasParamValue(p))
                    engine->setParam(p, q->param(p));
    }
    return engine;
}

std::function<void(const report::Document &, const QString &, int)> &TServicioImpresion::SalidaImpresora()
{
    static std::function<void(const report::Document &, const QString &, int)> salida =
        [](const report::Document &doc, const QString &impresora, int copias) {
            report::printOnPrinter(doc, impresora, copias);
        };
    return salida;
}

void TServicioImpresion::Imprimir(const report::Document &doc, const QString &impresora, int copias)
{
    SalidaImpresora()(doc, impresora, qMax(1, copias));
}

QString TServicioImpresion::ExportarPdf(const report::Document &doc, const QString &carpeta, const QString &base)
{
    const QString ruta = report::uniquePdfPath(carpeta, base);
    report::writePdf(doc, ruta);
    return ruta;
}

void TServicioImpresion::MarcarEmitido(TOpcionesImpresosForm &o)
{
    if (!o.CampoEmitido || o.SoloUnRegistro || !o.CampoCodigo)
        return;
    DataSet *d = o.CampoEmitido->dataSet();
    if (!d || !d->active())
        return;
    if (!d->locate(QStringLiteral("CODIGO"), o.CampoCodigo->value()))
        return;
    d->edit();
    d->setFieldValue(o.CampoEmitido->fieldName(), 1);
    d->post();
}
