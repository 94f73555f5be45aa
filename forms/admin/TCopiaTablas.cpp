#include "forms/admin/TCopiaTablas.h"
#include "data/TextosMotor.h"
#include "core/TIdioma.h"

#include "forms/admin/TCatalogoTablas.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/AtomicFile.h"

#include <QDir>

namespace {
// Types that hold the same values: the engine reports VARCHAR and CHAR apart, and so do we.
bool mismoTipo(FieldType a, FieldType b)
{
    return a == b;
}
} // namespace

TCopiaTablas::Resultado TCopiaTablas::Copia(DataSet &origen, Connection &db, Transaction &tr,
                                            const QString &tablaDestino, bool copiarNulos)
{
    Resultado r;
    if (!tr.inTransaction())
        tr.start();
    const TCatalogoTablas::Tabla t = TCatalogoTablas::Describe(db, tablaDestino, &tr);
    const QString T = t.nombre;
    if (!origen.active())
        origen.open();

    // Structure check; only columns present in both, writable and of the same type are copied.
    QStringList columnas;
    QList<Field *> campos;
    for (int i = 0; i < origen.fieldCount(); ++i) {
        Field *f = origen.field(i);
        if (f->kind() != FieldKind::Data)
            continue;
        const int c = t.indice(f->fieldName());
        if (c < 0) {
            r.incidencias << QStringLiteral("%1: no se encuentra %2").arg(T, f->fieldName());
            continue;
        }
        const auto &col = t.columnas.at(c);
        bool vale = !col.calculada;
        if (!mismoTipo(f->dataType(), col.tipo)) {
            r.incidencias << QStringLiteral("%1: %2 no tiene igual tipo").arg(T, f->fieldName());
            vale = false;
        }
        if (fieldtype::isText(col.tipo) && f->size() != col.tamano && col.tipo != FieldType::Memo) {
            r.incidencias << QStringLiteral("%1: %2 no tiene igual tamaño").arg(T, f->fieldName());
        }
        if (vale) {
            columnas << col.nombre;
            campos << f;
        }
    }
    if (t.clave.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_COPIA_SIN_CLAVE"), {T}));
    QList<Field *> claves;
    for (const QString &k : t.clave) {
        const int i = int(columnas.indexOf(k));
        if (i < 0)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_COPIA_FALTA_CLAVE"), {T, k}));
        claves << campos.at(i);
    }
    QStringList condicion;
    for (const QString &k : t.clave)
        condicion << TCatalogoTablas::Cita(k) + QStringLiteral(" = ?");
    const QString donde = QStringLiteral(" WHERE ") + condicion.join(QStringLiteral(" AND "));
    Statement existe(db, &tr);
    existe.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + TCatalogoTablas::Cita(T) + donde, false);
    Field *codigo = origen.findField(QStringLiteral("CODIGO"));

    origen.disableControls();
    struct Reactiva {
        DataSet &d;
        ~Reactiva() { d.enableControls(); }
    } reactiva{origen};
    for (origen.first(); !origen.eof(); origen.next()) {
        try {
            for (int i = 0; i < claves.size(); ++i)
                existe.setParam(i, claves.at(i)->value());
            existe.execute();
            Row fila;
            existe.fetch(fila);
            existe.close();
            const bool hay = fila.value(0).toInt() > 0;
            QStringList nombres;
            QVariantList valores;
            for (int i = 0; i < campos.size(); ++i) {
                if (campos.at(i)->isNull() && !copiarNulos)
                    continue;
                nombres << TCatalogoTablas::Cita(columnas.at(i));
                valores << campos.at(i)->value();
            }
            QString sql;
            if (hay) {
                QStringList asignaciones;
                for (const QString &n : std::as_const(nombres))
                    asignaciones << n + QStringLiteral(" = ?");
                for (Field *k : std::as_const(claves))
                    valores << k->value();
                if (!asignaciones.isEmpty())
                    sql = QStringLiteral("UPDATE ") + TCatalogoTablas::Cita(T) + QStringLiteral(" SET ")
                          + asignaciones.join(QStringLiteral(", ")) + donde;
            } else {
                sql = QStringLiteral("INSERT INTO ") + TCatalogoTablas::Cita(T) + QStringLiteral(" (")
                      + nombres.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                      + QStringList(nombres.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
            }
            if (!sql.isEmpty()) {
                Statement st(db, &tr);
                st.prepare(sql, false);
                for (int i = 0; i < valores.size(); ++i)
                    st.setParam(i, valores.at(i));
                st.execute();
            }
            ++(hay ? r.modificados : r.anadidos);
        } catch (const DbError &e) {
            if (e.connectionLost())
                throw;
            ++r.errores;
            r.incidencias << QStringLiteral("%1: error: %2").arg(T, TextosMotor::TextoError(e));
            if (codigo)
                r.incidencias << QStringLiteral("%1: error en código: %2").arg(T, codigo->asString());
        }
    }
    r.incidencias << QStringLiteral("%1: añadidos:%2 o modificados %3").arg(T).arg(r.anadidos).arg(r.modificados);
    return r;
}

QString TCopiaTablas::GuardaInforme(const QStringList &incidencias, const QString &carpeta)
{
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("Incidencias.txt"));
    QString error;
    if (!AtomicFile::write(ruta, (incidencias.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), &error))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_GUARDA_INFORME"), {ruta, error}));
    return ruta;
}
