#include "forms/framework/TListaSeleccion.h"

#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

#include <QSet>

namespace {

// A filter literal of a typed value: numbers as they are, text quoted with its quotes doubled.
QString literal(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', 6);
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\'');
    default: {
        QString s = v.toString();
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

// A field name is ours, never typed: anything but letters, digits and "_" is refused.
QString nombreCampo(const QString &campo)
{
    for (const QChar c : campo)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_LISTASEL_CAMPO"), {campo}));
    if (campo.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_LISTASEL_CAMPO"), {campo}));
    return campo.toUpper();
}

} // namespace

TListaSeleccion::Criterio TListaSeleccion::Igual(const QString &campo, const QVariant &valor)
{
    Criterio c;
    c.tipo = Criterio::Tipo::Igual;
    c.campo = campo;
    c.valor = valor;
    return c;
}

TListaSeleccion::Criterio TListaSeleccion::EntreFechas(const QString &campo, const QDate &desde, const QDate &hasta)
{
    Criterio c;
    c.tipo = Criterio::Tipo::EntreFechas;
    c.campo = campo;
    c.desde = desde;
    c.hasta = hasta;
    return c;
}

TListaSeleccion::TListaSeleccion(const QString &campoImporte, const QString &campoClave, const QString &campoMarca,
                                 QObject *parent)
    : QObject(parent), m_importe(campoImporte.toUpper()), m_clave(campoClave.toUpper()), m_marca(campoMarca.toUpper())
{
    Seleccionados.setProperty("Tag", 1);
    Posibles.setProperty("Tag", 0);
}

QString TListaSeleccion::UnirCondiciones(const QStringList &condiciones)
{
    if (condiciones.isEmpty())
        return QString();
    QString r = condiciones.first();
    for (int i = 1; i < condiciones.size(); ++i)
        if (!condiciones.at(i).trimmed().isEmpty())
            r += QStringLiteral(" AND ") + condiciones.at(i);
    return r;
}

QString TListaSeleccion::Condicion(const Criterio &c)
{
    const QString campo = nombreCampo(c.campo);
    if (c.tipo == Criterio::Tipo::EntreFechas) {
        // The dates may carry a time: the last day counts whole.
        return QStringLiteral("(%1 >= %2 and %1 < %3)")
            .arg(campo, literal(QVariant(c.desde)), literal(QVariant(c.hasta.addDays(1))));
    }
    if (c.valor.isNull())
        return QStringLiteral("(%1 IS NULL)").arg(campo);
    return QStringLiteral("(%1 = %2)").arg(campo, literal(c.valor));
}

QString TListaSeleccion::FiltroMarca(int tag, const QString &campoMarca)
{
    return QStringLiteral("(%1 = %2)").arg(nombreCampo(campoMarca)).arg(tag);
}

QString TListaSeleccion::FiltroCriterios(int tag, const QList<Criterio> &criterios, const QString &campoMarca)
{
    QStringList condiciones{FiltroMarca(tag, campoMarca)};
    for (const Criterio &c : criterios)
        condiciones << Condicion(c);
    return UnirCondiciones(condiciones);
}

int TListaSeleccion::columna(const QString &nombre) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs.at(i).name.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TListaSeleccion::Cargar(DataSet &origen)
{
    const QList<FieldDef> defs = origen.fieldDefs();
    QList<Field *> campos;
    for (const FieldDef &d : defs)
        campos << origen.fieldByName(d.name);
    QList<Row> filas;
    origen.disableControls();
    for (origen.first(); !origen.eof(); origen.next()) {
        Row r(defs.size());
        for (int i = 0; i < campos.size(); ++i)
            r[i] = campos.at(i)->value();
        filas << r;
    }
    origen.first();
    origen.enableControls();
    Cargar(defs, filas);
}

void TListaSeleccion::Cargar(const QList<FieldDef> &defs, const QList<Row> &filas)
{
    m_defs = defs;
    const int sel = columna(m_marca);
    if (sel < 0 || columna(m_clave) < 0 || columna(m_importe) < 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_LISTASEL_CAMPOS"), {m_clave, m_importe, m_marca}));
    QList<Row> limpias = filas;
    // A mark other than 1 is a candidate.
    for (Row &r : limpias)
        r[sel] = r.at(sel).toInt() == 1 ? 1 : 0;
    reconstruir(defs, limpias);
}

void TListaSeleccion::reconstruir(const QList<FieldDef> &defs, const QList<Row> &filas)
{
    auto claveActual = [this](MemDataSet &ds) {
        return ds.active() && !ds.isEmpty() ? ds.fieldByName(m_clave)->value() : QVariant();
    };
    const QVariant enSel = claveActual(Seleccionados);
    const QVariant enPos = claveActual(Posibles);

    Seleccionados.disableControls();
    Posibles.disableControls();
    Posibles.close();
    Seleccionados.setAggregatesActive(false);
    Seleccionados.loadRows(defs, filas);
    Seleccionados.addAggregateField(QStringLiteral("SUMA"), QStringLiteral("SUM(%1)").arg(m_importe),
                                    QStringLiteral("Total"));
    Seleccionados.addAggregateField(QStringLiteral("LINEAS"), QStringLiteral("Count(%1)").arg(m_clave),
                                    QStringLiteral("Lineas"));
    Seleccionados.setAggregatesActive(true);
    Posibles.cloneCursor(&Seleccionados, true);
    Seleccionados.setFilter(FiltroMarca(1, m_marca));
    Seleccionados.setFiltered(true);
    Posibles.setFilter(FiltroMarca(0, m_marca));
    Posibles.setFiltered(true);
    if (enSel.isValid() && !Seleccionados.locate(m_clave, enSel))
        Seleccionados.first();
    if (enPos.isValid() && !Posibles.locate(m_clave, enPos))
        Posibles.first();
    Posibles.enableControls();
    Seleccionados.enableControls();
    emit cambiada();
}

int TListaSeleccion::Seleccionar(int tag, const QList<Criterio> &criterios)
{
    if (!cargada())
        return 0;
    MemDataSet &ds = Cursor(tag);
    const QString filtro = FiltroCriterios(tag, criterios, m_marca);
    QList<QVariant> claves;
    ds.disableControls();
    try {
        ds.setFilter(filtro);
        ds.setFiltered(true);
        Field *clave = ds.fieldByName(m_clave);
        for (ds.first(); !ds.eof(); ds.next())
            claves << clave->value();
    } catch (...) {
        ds.setFilter(FiltroMarca(tag, m_marca));
        ds.enableControls();
        throw;
    }
    ds.setFilter(FiltroMarca(tag, m_marca));
    ds.enableControls();
    // Every matching row is toggled in one pass: the same end as toggling row by row until the
    // filtered cursor is empty, without rebuilding the other cursor once per row.
    Marcar(claves, tag == 1 ? 0 : 1);
    return int(claves.size());
}

void TListaSeleccion::Marcar(const QList<QVariant> &claves, int seleccion)
{
    if (!cargada() || claves.isEmpty())
        return;
    const int sel = columna(m_marca);
    const int cla = columna(m_clave);
    QSet<QString> buscadas;
    for (const QVariant &v : claves)
        buscadas.insert(v.toString());
    QList<Row> filas = Seleccionados.packet().rows;
    for (Row &r : filas)
        if (buscadas.contains(r.at(cla).toString()))
            r[sel] = seleccion;
    reconstruir(m_defs, filas);
}

void TListaSeleccion::AlternarSeleccion(MemDataSet &cursor)
{
    if (!cursor.active() || cursor.isEmpty())
        return;
    const QVariant clave = cursor.fieldByName(m_clave)->value();
    const int actual = cursor.fieldByName(m_marca)->asInteger();
    Marcar({clave}, actual == 1 ? 0 : 1);
}

QList<QVariant> TListaSeleccion::ClavesSeleccionadas() const
{
    QList<QVariant> r;
    if (!Seleccionados.active())
        return r;
    const int sel = columna(m_marca);
    const int cla = columna(m_clave);
    const QList<Row> filas = const_cast<MemDataSet &>(Seleccionados).packet().rows;
    for (const Row &f : filas)
        if (f.at(sel).toInt() == 1)
            r << f.at(cla);
    return r;
}

double TListaSeleccion::Suma() const
{
    const Field *f = Seleccionados.active() ? Seleccionados.findField(QStringLiteral("SUMA")) : nullptr;
    return f ? f->value().toDouble() : 0.0;
}

int TListaSeleccion::Lineas() const
{
    const Field *f = Seleccionados.active() ? Seleccionados.findField(QStringLiteral("LINEAS")) : nullptr;
    return f ? f->value().toInt() : 0;
}
