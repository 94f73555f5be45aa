#include "platform/db/FbTableWriter.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TriggerColumns.h"

#include <QDateTime>

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Whether a column may be left out of an update: only when the value would be stored exactly as it
// is. Numbers compare exactly: a tolerance would drop a change to a large amount or a small rate
// that the column does keep (writing a value the column rounds to the same costs nothing).
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double
        || a.typeId() == QMetaType::Float || b.typeId() == QMetaType::Float) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        return okA && okB && x == y;
    }
    return a == b;
}

QStringList upperNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << n.trimmed().toUpper();
    return out;
}

} // namespace

FbTableWriter::FbTableWriter(Connection &connection) : m_connection(connection) {}

FbTableWriter::~FbTableWriter() = default;

Statement &FbTableWriter::statement(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        auto st = std::make_shared<Statement>(m_connection, m_transaction);
        st->prepare(sql, false);
        it = m_cache.insert(sql, st);
    }
    it.value()->setTransaction(m_transaction);
    return *it.value();
}

bool FbTableWriter::hasColumn(const QString &name) const
{
    for (const Column &c : m_columns)
        if (c.name == name)
            return true;
    return false;
}

void FbTableWriter::load(const QString &table, const QString &keyFields)
{
    const QString name = table.trimmed().toUpper();
    m_cache.clear();
    m_insertCache.clear();
    m_lastInsert = nullptr;
    m_updateCache.clear();
    m_triggerSet.clear();
    m_triggerSetRead = false;
    m_columns.clear();
    m_key.clear();
    m_table.clear();
    Statement cols(m_connection, m_transaction);
    cols.prepare(QStringLiteral(
        "SELECT RF.RDB$FIELD_NAME, CASE WHEN F.RDB$COMPUTED_SOURCE IS NULL THEN 0 ELSE 1 END, "
        "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0), "
        "COALESCE(F.RDB$CHARACTER_SET_ID, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
    cols.setParam(0, name);
    cols.execute();
    Row r;
    while (cols.fetch(r)) {
        const int type = r[3].toInt();
        Column c{r[0].toString(), r[1].toInt() != 0, r[2].toInt() != 0, type == 261};
        // Catalogue type codes. A float column keeps fewer digits than the double sent, a scaled
        // 64-bit one may round past 15 digits, octets text comes back as bytes, a blob is written
        // apart: those are read back. Scaled smaller integers hold the field's rounded decimals.
        const bool text = type == 14 || type == 37;
        c.storedAsSent = (text && r[5].toInt() != 1) || type == 7 || type == 8 || type == 27 || type == 23
                      || type == 12 || type == 13 || type == 35 || (type == 16 && r[4].toInt() == 0);
        c.timestamp = type == 35;
        m_columns.append(c);
    }
    if (m_columns.isEmpty())
        throw DbError(Textos::texto("RSE_BD_NO_EXISTE_TABLA", {name}));

    if (!keyFields.trimmed().isEmpty()) {
        m_key = upperNames(keyFields);
        for (const QString &k : std::as_const(m_key))
            if (!hasColumn(k))
                throw DbError(Textos::texto("RSE_BD_TABLA_SIN_CAMPO", {name, k}));
    } else {
        Statement pk(m_connection, m_transaction);
        pk.prepare(QStringLiteral(
            "SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
            "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
            "ORDER BY S.RDB$FIELD_POSITION"));
        pk.setParam(0, name);
        pk.execute();
        while (pk.fetch(r))
            m_key << r[0].toString();
    }
    Statement trg(m_connection, m_transaction);
    trg.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ? AND RDB$TRIGGER_TYPE < 8192 "
        "AND MOD(RDB$TRIGGER_TYPE, 2) = 1 AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0"));
    trg.setParam(0, name);
    trg.execute();
    m_beforeTrigger = trg.fetch(r) && r[0].toInt() > 0;
    trg.close();
    m_table = name;
}

void FbTableWriter::bind(QList<FieldDef> &defs)
{
    // A table opened again with the same columns keeps its prepared inserts (a ticket's lines are
    // opened again for every ticket).
    const QList<int> antes = m_fieldColumn;
    m_fieldColumn.clear();
    m_keyFields.clear();
    for (FieldDef &d : defs) {
        int col = -1;
        const bool fromHere = d.originTable.isEmpty() || d.originTable == m_table;
        const QString colName = d.originTable.isEmpty() ? d.name : d.originColumn;
        if (fromHere) {
            for (int i = 0; i < m_columns.size(); ++i)
                if (m_columns[i].name == colName)
                    col = i;
        }
        m_fieldColumn << col;
        if (col < 0) {
            d.required = false;   // not written here: a joined column is never asked of the user
            continue;
        }
        const Column &c = m_columns[col];
        if (c.computed)
            d.readOnly = true;
        d.inPrimaryKey = m_key.contains(c.name);
        // A key that a trigger fills may be left empty by the user.
        if (d.inPrimaryKey && m_beforeTrigger)
            d.required = false;
    }
    if (m_fieldColumn != antes) {
        m_insertCache.clear();
        m_lastInsert = nullptr;
        m_updateCache.clear();
    }
    for (const QString &k : std::as_const(m_key)) {
        int found = -1;
        for (int i = 0; i < m_fieldColumn.size(); ++i)
            if (m_fieldColumn[i] >= 0 && m_columns[m_fieldColumn[i]].name == k)
                found = i;
        m_keyFields << found;
    }
}

QString FbTableWriter::returningList() const
{
    QStringList names;
    for (int col : m_fieldColumn)
        if (col >= 0)
            names << m_columns[col].name;
    return names.join(QStringLiteral(", "));
}

void FbTableWriter::applyReturned(Row &row, const Row &returned) const
{
    int j = 0;
    for (int i = 0; i < m_fieldColumn.size() && i < row.size(); ++i)
        if (m_fieldColumn[i] >= 0)
            row[i] = returned.value(j++);
}

const FbTableWriter::Insert &FbTableWriter::insertFor(const QByteArray &mask)
{
    auto it = m_insertCache.find(mask);
    if (it != m_insertCache.end())
        return it.value();
    // Read back what the engine may store differently from what is sent: every column when a
    // trigger runs before the write, else the columns left to their defaults, the computed ones
    // and those whose type does not keep the value as sent.
    Insert ins;
    QStringList names, marks, returned;
    for (int i = 0; i < mask.size(); ++i) {
        const int col = m_fieldColumn[i];
        if (col < 0)
            continue;
        const Column &c = m_columns[col];
        if (mask[i] == '1') {
            ins.sent << i;
            names << c.name;
            marks << QStringLiteral("?");
        }
        if (m_beforeTrigger || mask[i] != '1' || !c.storedAsSent) {
            ins.readBack << i;
            returned << c.name;
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + m_table;
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
             + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!returned.isEmpty())
        sql += QStringLiteral(" RETURNING ") + returned.join(QStringLiteral(", "));
    ins.statement = std::make_shared<Statement>(m_connection, m_transaction);
    ins.statement->prepare(sql, false);
    // Run again by a held document, the row goes in with every value the user saw, the ones
    // triggers set included (a code, an amount, a rate looked up), and must come back the same:
    // a trigger that now sets another (a rate changed meanwhile) refuses the step.
    if (!returned.isEmpty()) {
        auto rep = std::make_shared<Repetition>();
        QStringList cols, marcas;
        for (int i = 0; i < mask.size(); ++i) {
            const int col = m_fieldColumn[i];
            if (col < 0 || m_columns[col].computed)
                continue;
            const qsizetype leido = ins.readBack.indexOf(i), enviado = ins.sent.indexOf(i);
            // A blob the user did not send is the trigger's again (a long description copied from
            // the short one): sending it back would write one blob per line at every step.
            if ((leido < 0 && enviado < 0) || (m_columns[col].blob && enviado < 0))
                continue;
            cols << m_columns[col].name;
            marcas << QStringLiteral("?");
            rep->values << (leido >= 0 && !m_columns[col].blob ? int(-1 - leido) : int(enviado));
        }
        for (int i : std::as_const(ins.readBack)) {
            const Column &c = m_columns[m_fieldColumn[i]];
            rep->outputTypes << QStringLiteral("TYPE OF COLUMN %1.%2").arg(m_table, c.name);
            // A computed column follows other rows; a blob is not compared.
            rep->checked << (!c.computed && !c.blob);
        }
        rep->sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                 + QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING ")
                 + returned.join(QStringLiteral(", "));
        ins.repetition = rep;
    }
    ins.statement->declare(Writes::Repeatable);
    ins.statement->declareTable(m_table);
    ins.statement->repeatAs(ins.repetition.get());
    return m_insertCache.insert(mask, ins).value();
}

void FbTableWriter::insert(Row &row)
{
    // Null values are left out, so column defaults and triggers apply; the statement for each
    // set of columns is prepared once.
    // Read through a const view: the row is still shared with the edit buffer and is copied
    // only if something read back changes it.
    const Row &values = row;
    const int n = int(qMin<qsizetype>(m_fieldColumn.size(), values.size()));
    m_mask.resize(n);
    char *bits = m_mask.data();
    for (int i = 0; i < n; ++i) {
        const int col = m_fieldColumn[i];
        bits[i] = col >= 0 && !m_columns[col].computed && !isNull(values[i]) ? '1' : '0';
    }
    if (!m_lastInsert || m_mask != m_lastMask) {
        // The entry is looked up (or made) before it is remembered: a failed prepare leaves none.
        m_lastInsert = nullptr;
        const Insert &found = insertFor(m_mask);
        m_lastMask = m_mask;
        m_lastInsert = &found;
    }
    const Insert &ins = *m_lastInsert;
    Statement &st = *ins.statement;
    st.setTransaction(m_transaction);
    for (int p = 0; p < ins.sent.size(); ++p)
        st.setParam(p, values[ins.sent[p]]);
    st.execute();
    // Moved, not copied: the statement's values are not read again before it runs again.
    Row &returned = st.outputValues();
    for (int j = 0; j < ins.readBack.size(); ++j)
        row[ins.readBack[j]] = j < returned.size() ? std::move(returned[j]) : QVariant();
    // A date and time not read back becomes what reading it would give: the same wall-clock
    // time, local.
    for (int i : ins.sent) {
        const QVariant &v = values[i];
        if (!m_columns[m_fieldColumn[i]].timestamp || v.typeId() != QMetaType::QDateTime)
            continue;
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() != Qt::LocalTime)
            row[i] = QDateTime(dt.date(), dt.time());
    }
}

void FbTableWriter::update(Row &row, const Row &original)
{
    if (m_key.isEmpty())
        throw DbError(Textos::texto("RSE_BD_MODIFICAR_SIN_CLAVE", {m_table}));
    for (int k : std::as_const(m_keyFields))
        if (k < 0)
            throw DbError(Textos::texto("RSE_BD_MODIFICAR_FALTA_CLAVE", {m_table}));
    // The columns changed make the statement: one built and prepared per set of them (a scale
    // or a grid posts the same column again and again).
    const qsizetype n = std::min<qsizetype>(m_fieldColumn.size(), row.size());
    QByteArray mask(n, '\0');
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) {
        const int col = m_fieldColumn[i];
        if (col < 0 || m_columns[col].computed || sameValue(row[i], original.value(i)))
            continue;
        // 1: written; 2: written and checked against its original value.
        mask[i] = !m_columns[col].blob && !m_key.contains(m_columns[col].name) ? 2 : 1;
        any = true;
    }
    if (!any)
        return;
    auto it = m_updateCache.find(mask);
    if (it == m_updateCache.end()) {
        QStringList sets, checks;
        for (qsizetype i = 0; i < n; ++i) {
            if (!mask[i])
                continue;
            const QString &name = m_columns[m_fieldColumn[i]].name;
            sets << name + QStringLiteral(" = ?");
            if (mask[i] == 2)
                checks << name + QStringLiteral(" IS NOT DISTINCT FROM ?");
        }
        QStringList where;
        for (int j = 0; j < m_key.size(); ++j)
            where << m_key[j] + QStringLiteral(" = ?");
        where += checks;
        const QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ")
                          + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                          + where.join(QStringLiteral(" AND ")) + QStringLiteral(" RETURNING ") + returningList();
        statement(sql);
        it = m_updateCache.insert(mask, Update{m_cache.value(sql), nullptr});
    }
    Statement &st = *it->statement;
    st.setTransaction(m_transaction);
    // By key, and only while the changed columns hold what was read: run again, the same check.
    st.declare(Writes::Repeatable);
    st.declareTable(m_table);
    st.repeatAs(st.transaction().follower() ? updateRepetition(*it) : nullptr);
    int p = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (mask[i])
            st.setParam(p++, row[i]);
    for (int j = 0; j < m_key.size(); ++j)
        st.setParam(p++, original.value(m_keyFields[j]));
    for (qsizetype i = 0; i < n; ++i)
        if (mask[i] == 2)
            st.setParam(p++, original.value(i));
    st.execute();
    if (st.rowsAffected() == 0)
        throw DbError(Textos::texto("RSE_BD_MODIFICADO_OTRO"));
    applyReturned(row, st.outputRow());
}

const Repetition *FbTableWriter::updateRepetition(Update &update)
{
    if (update.repetitionMade)
        return update.repetition.get();
    update.repetitionMade = true;
    if (!m_triggerSetRead) {
        m_triggerSet = TriggerColumns::SetFromOtherRows(m_connection, m_transaction, m_table);
        m_triggerSetRead = true;
    }
    // Run again, the row must come back with what those triggers set as the window showed it (a
    // line's rate); the rest follows the row (a stock row's total, which every till moves).
    auto rep = std::make_shared<Repetition>();
    rep->sql = update.statement->sql();
    rep->rows = true;
    for (int p = 0; p < update.statement->paramCount(); ++p)
        rep->values << p;
    for (int col : std::as_const(m_fieldColumn)) {
        if (col < 0)
            continue;
        const Column &c = m_columns[col];
        rep->outputTypes << QStringLiteral("TYPE OF COLUMN %1.%2").arg(m_table, c.name);
        rep->checked << (!c.computed && !c.blob && m_triggerSet.contains(c.name));
    }
    // Nothing to compare: its count is checked as any write's (DocumentoRetenido).
    if (!rep->checked.contains(true))
        return nullptr;
    update.repetition = rep;
    return rep.get();
}

void FbTableWriter::remove(const Row &original)
{
    if (m_key.isEmpty())
        throw DbError(Textos::texto("RSE_BD_BORRAR_SIN_CLAVE", {m_table}));
    QStringList where;
    for (int j = 0; j < m_key.size(); ++j) {
        if (m_keyFields[j] < 0)
            throw DbError(Textos::texto("RSE_BD_BORRAR_FALTA_CLAVE", {m_table}));
        where << m_key[j] + QStringLiteral(" = ?");
    }
    Statement &st = statement(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ")
                              + where.join(QStringLiteral(" AND ")));
    st.declare(Writes::Repeatable);   // by key: run again, it must find the row again
    st.declareTable(m_table);
    for (int j = 0; j < m_key.size(); ++j)
        st.setParam(j, original.value(m_keyFields[j]));
    st.execute();
}
