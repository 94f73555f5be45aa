#include "forms/framework/TFiltroManual.h"

#include "forms/framework/TextosBrowse.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

namespace {

// Filtering changes the visible rows: keep the current one when it still passes.
void conservaFila(DataSet *ds, const std::function<void()> &cambio)
{
    Bookmark b;
    if (ds->active() && !ds->isEmpty())
        b = ds->bookmark();
    cambio();
    if (b.isValid() && ds->bookmarkValid(b)) {
        try {
            ds->gotoBookmark(b);
        } catch (const DataSetError &) {
        }
    }
}

} // namespace

TFiltroManual::TFiltroManual(DataSet *dataset, Field *campo) : CampoCompara(campo), Ds(dataset)
{
    if (!campo)
        throw DataSetError(TextoRSE("RSE_FILTRO_MANUAL_CAMPO"));
    if (!dataset)
        throw DataSetError(TextoRSE("RSE_FILTRO_MANUAL_DATASET"));
    AntOnfilterRecord = dataset->onFilterRecord;
}

TFiltroManual::~TFiltroManual()
{
    if (!Ds)
        return;
    Ds->onFilterRecord = AntOnfilterRecord;
    try {
        conservaFila(Ds, [this] {
            Ds->setFiltered(false);
            Ds->setFilter(QString());
        });
    } catch (...) {
    }
}

void TFiltroManual::setCadenaContenida(const QString &texto)
{
    FCadenaContenida = texto.toUpper();
    nulls = FCadenaContenida.isEmpty() || FCadenaContenida == QLatin1String("NULL");
    notnulls = FCadenaContenida == QLatin1String("NOT NULL");
    nocontiene = FCadenaContenida.size() >= 2 && FCadenaContenida.startsWith(QLatin1Char('-'));
    FCadenaNoContenida = nocontiene ? FCadenaContenida.mid(1) : QString();
    if (FActive)
        aplica();
}

bool TFiltroManual::Acepta(const DataSet &ds) const
{
    Field *f = ds.findField(CampoCompara->fieldName());
    // A date is compared as its cell shows it (a day typed as the list writes it finds its rows).
    QString v;
    if (f)
        v = fieldtype::isDateTime(f->dataType()) && f->dataType() != FieldType::Time && !f->isNull()
                ? f->displayText()
                : f->asString();
    if (nulls)
        return v.isEmpty();
    if (notnulls)
        return !v.isEmpty();
    if (nocontiene)
        return !v.toUpper().contains(FCadenaNoContenida);
    return v.toUpper().contains(FCadenaContenida);
}

void TFiltroManual::aplica()
{
    conservaFila(Ds, [this] {
        // Toggling makes the dataset run the row test again.
        Ds->setFiltered(false);
        if (FActive)
            Ds->setFiltered(true);
    });
}

void TFiltroManual::setActive(bool on)
{
    FActive = on;
    if (on)
        Ds->onFilterRecord = [this](DataSet &d, bool &accept) { accept = Acepta(d); };
    else
        Ds->onFilterRecord = nullptr;
    aplica();
}

void TFiltroManual::FiltrarSegun(const QString &texto)
{
    setCadenaContenida(texto);
    setActive(true);
}

QList<Field *> TFiltroManual::CamposFiltrables(const DataSet &ds)
{
    QList<Field *> r;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field *f = ds.field(i);
        if (f->visible() && f->dataType() != FieldType::Blob && f->kind() == FieldKind::Data)
            r.append(f);
    }
    return r;
}

void TFiltroManual::FillTstrings(QStringList &nombres, QList<Field *> &campos) const
{
    for (Field *f : CamposFiltrables(*Ds)) {
        nombres.append(f->displayName());
        campos.append(f);
    }
}
