#include "platform/db/TriggerColumns.h"

#include "platform/db/Statement.h"

#include <QRegularExpression>

namespace {

// The body with its comments and string literals blanked (same length), upper case: a word inside
// them is no assignment.
QString sinComentarios(const QString &body)
{
    QString out = body.toUpper();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        qsizetype fin = -1;
        if (c == QLatin1Char('-') && i + 1 < n && out[i + 1] == QLatin1Char('-')) {
            fin = out.indexOf(QLatin1Char('\n'), i);
            if (fin < 0)
                fin = n;
        } else if (c == QLatin1Char('/') && i + 1 < n && out[i + 1] == QLatin1Char('*')) {
            fin = out.indexOf(QStringLiteral("*/"), i + 2);
            fin = fin < 0 ? n : fin + 2;
        } else if (c == QLatin1Char('\'')) {
            fin = i + 1;
            while (fin < n) {
                if (out[fin] == QLatin1Char('\'')) {
                    if (fin + 1 < n && out[fin + 1] == QLatin1Char('\'')) {
                        fin += 2;
                        continue;
                    }
                    ++fin;
                    break;
                }
                ++fin;
            }
        }
        if (fin < 0)
            continue;
        for (qsizetype j = i; j < fin; ++j)
            if (out[j] != QLatin1Char('\n'))
                out[j] = QLatin1Char(' ');
        i = fin - 1;
    }
    return out;
}

// A BEFORE trigger (odd types below 8192) that fires on update: each of its three action slots
// (2 bits from bit 1 of type + 1) says insert 1, update 2, delete 3.
bool antesDeModificar(int tipo)
{
    if (tipo <= 0 || tipo >= 8192 || tipo % 2 == 0)
        return false;
    const int sufijo = tipo + 1;
    for (int desplazamiento : {1, 3, 5})
        if (((sufijo >> desplazamiento) & 3) == 2)
            return true;
    return false;
}

} // namespace

QSet<QString> TriggerColumns::Assigned(const QString &body)
{
    QSet<QString> columnas;
    const QString texto = sinComentarios(body);
    // "=" is also a comparison: only one that starts a statement assigns.
    static const QRegularExpression asignacion(
        QStringLiteral(R"((?:^|;|\bBEGIN\b|\bTHEN\b|\bELSE\b|\bDO\b)\s*NEW\.(\w+)\s*=)"));
    for (auto it = asignacion.globalMatch(texto); it.hasNext();)
        columnas.insert(it.next().captured(1));
    // The targets of a singleton SELECT, a FOR SELECT or a procedure call; an INSERT's INTO names
    // a table, not targets.
    static const QRegularExpression lista(QStringLiteral(R"(\b(INSERT\s+)?(?:INTO|RETURNING_VALUES)\b([^;]*))"));
    static const QRegularExpression destino(QStringLiteral(R"(^\s*:?NEW\.(\w+)\s*$)"));
    static const QRegularExpression finLista(QStringLiteral(R"(\bDO\b)"));
    for (auto it = lista.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty())
            continue;
        QString destinos = m.captured(2);
        if (const QRegularExpressionMatch fin = finLista.match(destinos); fin.hasMatch())
            destinos.truncate(fin.capturedStart());
        for (const QString &d : destinos.split(QLatin1Char(',')))
            if (const QRegularExpressionMatch c = destino.match(d); c.hasMatch())
                columnas.insert(c.captured(1));
    }
    return columnas;
}

QSet<QString> TriggerColumns::SetFromOtherRows(Connection &connection, Transaction *transaction, const QString &table)
{
    // What a trigger depends on besides its own table's columns (exceptions, domains, character
    // sets and collations read nothing).
    Statement st(connection, transaction);
    st.prepare(QStringLiteral(
        "SELECT T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SOURCE, "
        "(SELECT COUNT(*) FROM RDB$DEPENDENCIES D WHERE D.RDB$DEPENDENT_NAME = T.RDB$TRIGGER_NAME "
        "AND D.RDB$DEPENDENT_TYPE = 2 AND D.RDB$DEPENDED_ON_TYPE NOT IN (7, 9, 11, 17) "
        "AND NOT (D.RDB$DEPENDED_ON_TYPE = 0 AND D.RDB$DEPENDED_ON_NAME = T.RDB$RELATION_NAME)) "
        "FROM RDB$TRIGGERS T WHERE T.RDB$RELATION_NAME = ? AND T.RDB$TRIGGER_TYPE < 8192 "
        "AND MOD(T.RDB$TRIGGER_TYPE, 2) = 1 AND COALESCE(T.RDB$TRIGGER_INACTIVE, 0) = 0"));
    st.declare(Writes::Nothing);
    st.setParam(0, table);
    st.execute();
    QSet<QString> columnas;
    Row r;
    while (st.fetch(r))
        if (antesDeModificar(r.value(0).toInt()) && r.value(2).toInt() > 0)
            columnas.unite(Assigned(r.value(1).toString()));
    st.close();
    return columnas;
}
