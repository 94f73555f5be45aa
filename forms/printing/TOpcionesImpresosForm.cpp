#include "forms/printing/TOpcionesImpresosForm.h"

#include "data/TDM.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

namespace {

// The value of a column of the company's settings row; not a column there: the text as given.
QString datoEmpresaOpciones(const QString &nombre)
{
    TDM *d = TDM::Global();
    if (nombre.isEmpty() || !d)
        return nombre;
    Table &t = d->TEmpresaEjercicio;
    if (!t.active())
        t.open();
    const Field *f = t.findField(nombre);
    if (!f)
        return nombre;
    return t.isEmpty() ? QString() : f->asString().trimmed();
}

Field *campoDe(const QString &nombre, DataSet *documentos, DataSet **tabla = nullptr)
{
    if (nombre.isEmpty())
        return nullptr;
    const int punto = nombre.indexOf(QLatin1Char('.'));
    DataSet *ds = documentos;
    if (punto > 0) {
        ds = nullptr;
        const QString nombreTabla = nombre.left(punto);
        if (TDM *d = TDM::Global())
            for (DataSet *t : d->TablasPrincipales())
                if (auto *tb = qobject_cast<Table *>(t); tb && tb->tableName().compare(nombreTabla, Qt::CaseInsensitive) == 0) {
                    ds = tb;
                    break;
                }
        // The list's own table, when the main module has none of that name first.
        if (!ds && documentos)
            if (auto *tb = qobject_cast<Table *>(documentos); tb && tb->tableName().compare(nombreTabla, Qt::CaseInsensitive) == 0)
                ds = tb;
    }
    if (!ds)
        return nullptr;
    if (!ds->active())
        ds->open();
    if (tabla)
        *tabla = ds;
    return ds->findField(punto > 0 ? nombre.mid(punto + 1) : nombre);
}

} // namespace

TOpcionesImpresosForm::TOpcionesImpresosForm(QObject *owner, DataSet *ds) : QObject(owner), Dataset(ds) {}

bool TOpcionesImpresosForm::isQuery()
{
    auto *q = qobject_cast<Query *>(Dataset);
    if (!q)
        return false;
    QStringList lines = q->sql();
    if (FiltroMaestroDetalle) {
        const FiltroMaestro f = FiltroMaestroDetalle();
        if (f.linea > 0 && f.linea < lines.size() && (f.campoMaestro || f.valor.isValid())) {
            // The value is a literal in the text: quoted with its quotes doubled.
            QString v = f.campoMaestro ? f.campoMaestro->asString() : f.valor.toString();
            v.replace(QLatin1Char('\''), QStringLiteral("''"));
            lines[f.linea] = f.texto + QLatin1Char('\'') + v + QLatin1Char('\'');
        }
    }
    consultaSQL = lines.join(QLatin1Char('\n'));
    return true;
}

void TOpcionesImpresosForm::CargarDocumento(const QVariantMap &o, DataSet *documentos)
{
    auto texto = [&o](const char *clave) { return o.value(QString::fromLatin1(clave)).toString(); };
    RutaPDF = datoEmpresaOpciones(texto("RutaPDF"));
    NombreImpresoPDF = datoEmpresaOpciones(texto("NombreImpresoPDF"));
    Asunto = datoEmpresaOpciones(texto("Asunto"));
    CampoEMAIL = campoDe(texto("CampoEMAIL"), documentos, &TablaEMAIL);
    CampoEnlaceTablaEMAIL = texto("CampoEnlaceTablaEMAIL");
    CampoDesPDF1 = texto("CampoDesPDF1");
    CampoDesPDF2 = texto("CampoDesPDF2");
    CampoEmitido = campoDe(texto("CampoEmitido"), documentos);
    CampoEmitidoEMAIL = campoDe(texto("CampoEmitidoEMAIL"), documentos);
}
