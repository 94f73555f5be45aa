#include "forms/admin/TCatalogoTablas.h"
#include "core/TIdioma.h"

#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"

#include <QRegularExpression>

namespace {
QStringList columnaUno(Connection &db, Transaction *tr, const QString &sql, const QVariantList &p = {})
{
    Statement st(db, tr);
    st.prepare(sql);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p.at(i));
    st.execute();
    QStringList r;
    Row row;
    while (st.fetch(row))
        r << row.value(0).toString().trimmed();
    st.close();
    return r;
}

FieldType tipoDe(int tipo, int subtipo, int escala)
{
    switch (tipo) {
    case 7: return escala < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case 8: return escala < 0 ? FieldType::Numeric : FieldType::Integer;
    case 16: return escala < 0 ? FieldType::Numeric : FieldType::LargeInt;
    case 10: case 27: return FieldType::Float;
    case 12: return FieldType::Date;
    case 13: return FieldType::Time;
    case 35: return FieldType::DateTime;
    case 14: return FieldType::FixedChar;
    case 23: return FieldType::Boolean;
    case 261: return subtipo == 1 ? FieldType::Memo : FieldType::Blob;
    default: return FieldType::String;
    }
}
} // namespace

int TCatalogoTablas::Tabla::indice(const QString &columna) const
{
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).nombre.compare(columna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TCatalogoTablas::Tablas(Connection &db, Transaction *tr)
{
    QStringList r = columnaUno(db, tr, QStringLiteral(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    r.sort();
    return r;
}

QStringList TCatalogoTablas::Generadores(Connection &db, Transaction *tr)
{
    QStringList r = columnaUno(db, tr, QStringLiteral(
        "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    r.sort();
    return r;
}

QString TCatalogoTablas::Cita(const QString &identificador)
{
    // Dialect 1 has no delimited identifiers: a catalogue name is used only when it is a plain one.
    static const QRegularExpression plano(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    if (!plano.match(identificador).hasMatch())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NOMBRE_NO_USABLE"), {identificador}));
    return identificador;
}

TCatalogoTablas::Tabla TCatalogoTablas::Describe(Connection &db, const QString &nombre, Transaction *tr)
{
    const QString buscado = nombre.trimmed();
    Tabla t;
    for (const QString &n : Tablas(db, tr))
        if (n.compare(buscado, Qt::CaseInsensitive) == 0)
            t.nombre = n;
    if (t.nombre.isEmpty())
        throw TUtilAdministracion::Error("RSE_TABLA_NO_EXISTE", {buscado});

    Statement st(db, tr);
    st.prepare(QStringLiteral(
        "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
        "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
        "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
    st.setParam(0, t.nombre);
    st.execute();
    Row r;
    while (st.fetch(r)) {
        Columna c;
        c.nombre = r.value(0).toString().trimmed();
        c.escala = -r.value(3).toInt();
        c.tipo = tipoDe(r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt());
        c.tamano = fieldtype::isText(c.tipo) ? r.value(4).toInt() : 0;
        c.calculada = r.value(5).toInt() != 0;
        c.obligatoria = r.value(6).toInt() != 0;
        t.columnas << c;
    }
    st.close();
    t.clave = columnaUno(db, tr, QStringLiteral(
        "SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "ORDER BY S.RDB$FIELD_POSITION"), {t.nombre});
    return t;
}
