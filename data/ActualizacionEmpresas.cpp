#include "data/ActualizacionEmpresas.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

namespace {

Q_LOGGING_CATEGORY(lcEmpresas, "qv.empresas")

// The yes/no domains: the lists show a column of these as yes or no.
struct Dominio
{
    const char *nombre;
    const char *tipo;
};
const Dominio kDominios[] = {{"DBOLFALSE", "SMALLINT DEFAULT 0"}, {"DBOLTRUE", "SMALLINT DEFAULT 1"}};

// Columns stored once as plain SMALLINT. Moving them keeps their values and their own DEFAULT.
struct Columna
{
    const char *tabla;
    const char *columna;
    const char *dominio;
};
const Columna kColumnasSiNo[] = {{"TEJERCICIO", "VISIBLE", "DBOLTRUE"}, {"TEJERCICIO", "BORRADO", "DBOLFALSE"}};

// What this database still lacks, read from its catalogue in one statement (it runs at every
// opening of the selection): nothing is written when it is up to date.
QStringList pendientes(Connection &db)
{
    QStringList dominios, columnas;
    QVariantList params;
    for (const Dominio &d : kDominios) {
        dominios << QStringLiteral("?");
        params << QString::fromLatin1(d.nombre);
    }
    for (const Columna &c : kColumnasSiNo) {
        columnas << QStringLiteral("(RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?)");
        params << QString::fromLatin1(c.tabla) << QString::fromLatin1(c.columna);
    }
    // Domains as (name, name); columns as ("TABLE.COLUMN", its domain). Outside a transaction it
    // runs in the connection's read transaction, which the tables opened next use too.
    Statement st(db);
    st.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN (%1) "
                              "UNION ALL "
                              "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME), TRIM(RDB$FIELD_SOURCE) "
                              "FROM RDB$RELATION_FIELDS WHERE %2")
                   .arg(dominios.join(QStringLiteral(", ")), columnas.join(QStringLiteral(" OR "))),
               false);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    QHash<QString, QString> catalogo;
    Row fila;
    while (st.fetch(fila))
        catalogo.insert(fila.value(0).toString(), fila.value(1).toString());
    st.close();

    QStringList sql;
    for (const Dominio &d : kDominios)
        if (!catalogo.contains(QString::fromLatin1(d.nombre)))
            sql << QStringLiteral("CREATE DOMAIN %1 AS %2").arg(QLatin1String(d.nombre), QLatin1String(d.tipo));
    for (const Columna &c : kColumnasSiNo) {
        const auto origen = catalogo.constFind(QStringLiteral("%1.%2").arg(QLatin1String(c.tabla), QLatin1String(c.columna)));
        if (origen != catalogo.constEnd() && *origen != QLatin1String(c.dominio))
            sql << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                       .arg(QLatin1String(c.tabla), QLatin1String(c.columna), QLatin1String(c.dominio));
    }
    return sql;
}

} // namespace

bool ActualizacionEmpresas::aplica(Connection &db)
{
    try {
        const QStringList sql = pendientes(db);
        if (sql.isEmpty())
            return true;
        // No wait: another workstation changing the same at this moment refuses at once instead of
        // holding the opening; whichever commits first leaves the other nothing to do next time.
        Transaction tx(db, Transaction::Isolation::ReadCommittedNoWait);
        tx.setDescription(QStringLiteral("companies database upgrade"));
        tx.start();
        for (const QString &s : sql) {
            Statement st(db, &tx);
            st.prepare(s, false);
            st.execute();
        }
        tx.commit();
        qCInfo(lcEmpresas).noquote() << "companies database brought up to date:" << sql.join(QStringLiteral("; "));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcEmpresas).noquote() << "companies database left as it is until the next opening:" << QString::fromUtf8(e.what());
        return false;
    }
}
