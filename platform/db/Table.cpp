/*
 * Presents one table as a dataset whose rows stream from a single server cursor, with writes
 * delegated to an FbTableWriter that also supplies the columns and key. openCursor turns the table
 * name, master link values, scope value and index order into one SELECT. It runs on open, on a
 * refresh after the order or scope changes, and when the master moves. locate and lookup ask the
 * server through serverFind first, so a miss need not fetch every row. Single-row re-reads use
 * cached plans, at most eight, marked for rebuilding on every open.
 */
#include "platform/db/Table.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbTableWriter.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

Table::Table(Connection &connection, QObject *parent)
    : DataSet(parent), m_connection(connection), m_writer(std::make_unique<FbTableWriter>(connection))
{
}

Table::~Table() = default;

void Table::setTransaction(Transaction *transaction)
{
    m_transaction = transaction;
    // The writer and every statement, including those kept by re-read plans, must run in the
    // cursor's transaction.
    m_writer->setTransaction(transaction);
    if (m_cursor)
        m_cursor->setTransaction(transaction);
    for (const auto &plan : m_rereadPlans)
        if (plan->statement)
            plan->statement->setTransaction(transaction);
}

void Table::setTableName(const QString &name)
{
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_CAMBIAR_TABLA_ABIERTA"));
    m_tableName = name.trimmed().toUpper();
}

void Table::setIndexFieldNames(const QString &names)
{
    // Compared before the base stores the new names; the refresh runs openCursor again so the
    // server applies the new ORDER BY.
    const bool changed = names != indexFieldNames();
    DataSet::setIndexFieldNames(names);
    if (changed && active())
        refresh();
}

void Table::setKeyScope(const QString &column)
{
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_CAMBIAR_TABLA_ABIERTA"));
    m_scopeColumn = column.trimmed().toUpper();
    // The value is cleared, so the next open binds NULL and holds no row until a value is set or a
    // locate moves it.
    m_scopeValue = QVariant();
}

void Table::setKeyScopeValue(const QVariant &value)
{
    m_scopeValue = value;
    if (active())
        refresh();
}

bool Table::serverFind(const QString &keyFields, const QVariant &keyValues, const QStringList &columns,
                       bool &found, QVariantList &values)
{
    // False when the server cannot answer for this dataset: not open, the cursor no longer open,
    // or a client-side filter the SQL would not apply.
    if (!active() || !m_cursor || !m_cursor->cursorOpen() || filtered() || onFilterRecord)
        return false;
    const QStringList keys = keyFields.toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A single value becomes a one-element list so both forms pair with the key names by position.
    QVariantList keyList = keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList()
                                                                          : QVariantList{keyValues};
    if (keys.isEmpty() || keyList.size() != keys.size())
        return false;
    QStringList where;
    for (int i = 0; i < keys.size(); ++i) {
        const QString k = keys[i].trimmed();
        // Each name is checked against the writer's columns before entering SQL text; a null key
        // value gives up, since "= ?" with NULL matches no row.
        if (!m_writer->hasColumn(k) || !keyList[i].isValid() || keyList[i].isNull())
            return false;
        where << k + QStringLiteral(" = ?");
    }
    for (const QString &c : columns)
        if (!m_writer->hasColumn(c))
            return false;
    QVariantList params = keyList;
    // A detail searches only its master's rows: link values follow the key values, in the order of
    // their conditions.
    if (masterSource() && !masterFields().isEmpty()) {
        const QStringList detail = detailFieldList();
        const QVariantList link = masterLinkValues();
        for (int i = 0; i < detail.size(); ++i) {
            const QString d = detail[i].trimmed().toUpper();
            if (!m_writer->hasColumn(d))
                return false;
            where << d + QStringLiteral(" = ?");
            params << link.value(i);
        }
    }
    Statement st(m_connection, m_transaction);
    // Example: keys "A;B" with no columns asked give SELECT FIRST 1 1 FROM T WHERE A = ? AND B =
    // ?, where only the row's existence matters.
    st.prepare(QStringLiteral("SELECT FIRST 1 ") + (columns.isEmpty() ? QStringLiteral("1") : columns.join(QStringLiteral(", ")))
                   + QStringLiteral(" FROM ") + m_tableName + QStringLiteral(" WHERE ")
                   + where.join(QStringLiteral(" AND ")),
               false);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    Row row;
    found = st.fetch(row);
    st.close();
    values.clear();
    if (found)
        for (const QVariant &v : std::as_const(row))
            values << v;
    return true;
}

bool Table::locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    // Held to a key: a row not held is read by its key alone, never by reading the table.
    if (!m_scopeColumn.isEmpty() && options == 0 && keyFields.trimmed().toUpper() == m_scopeColumn
        && keyValues.typeId() != QMetaType::QVariantList && active() && !isEditing()) {
        if (DataSet::locate(keyFields, keyValues, options))
            return true;
        if (keyValues.isNull() || !keyValues.isValid())
            return false;
        // Example: with the scope at 7, locate 42 misses locally, so the scope moves to 42, the
        // rows are read again and the second locate finds it.
        setKeyScopeValue(keyValues);
        return DataSet::locate(keyFields, keyValues, options);
    }
    bool found = false;
    QVariantList values;
    // A miss would otherwise read the whole table.
    if (options == 0 && serverFind(keyFields, keyValues, {}, found, values) && !found)
        return false;
    // Reached when the server found the row or could not answer; the base search then fetches rows
    // as it needs.
    return DataSet::locate(keyFields, keyValues, options);
}

QVariant Table::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    QStringList columns;
    for (const QString &c : resultFields.toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        columns << c.trimmed();
    bool found = false;
    QVariantList values;
    // Skipped while editing, since edited values are not on the server yet; an empty result list
    // also goes to the base.
    if (!columns.isEmpty() && !isEditing() && serverFind(keyFields, keyValues, columns, found, values)) {
        if (!found)
            return QVariant();
        // One column returns its value; several return a QVariantList in the order asked.
        return columns.size() == 1 ? values.value(0) : QVariant(values);
    }
    return DataSet::lookup(keyFields, keyValues, resultFields);
}

void Table::openCursor()
{
    // The writer reloads the columns and key only for a different table name.
    if (!m_writer->loaded() || m_writer->table() != m_tableName)
        m_writer->load(m_tableName, m_keyFields);
    QStringList cols;
    for (const FbTableWriter::Column &c : m_writer->columns())
        cols << c.name;
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                + m_tableName;
    // Detail: only the rows of the master's current record.
    QVariantList link;
    QStringList where;
    if (masterSource() && !masterFields().isEmpty()) {
        const QStringList detail = detailFieldList();
        link = masterLinkValues();
        for (const QString &d : detail) {
            const QString up = d.trimmed().toUpper();
            if (!m_writer->hasColumn(up))
                throw DataSetError(Textos::texto("RSE_BD_TABLA_SIN_CAMPO", {m_tableName, up}));
            where << up + QStringLiteral(" = ?");
        }
    }
    if (!m_scopeColumn.isEmpty()) {
        if (!m_writer->hasColumn(m_scopeColumn))
            throw DataSetError(Textos::texto("RSE_BD_TABLA_SIN_CAMPO", {m_tableName, m_scopeColumn}));
        // A null value binds as NULL, which equals nothing: no row.
        where << m_scopeColumn + QStringLiteral(" = ?");
        // Link values come first and the scope value last, matching the order of the WHERE
        // conditions they bind.
        link << m_scopeValue;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QStringList order;
    for (const QString &n : indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString up = n.trimmed().toUpper();
        // Order names enter the SQL text, so each must be a column of the table.
        if (!m_writer->hasColumn(up))
            throw DataSetError(Textos::texto("RSE_BD_TABLA_SIN_CAMPO", {m_tableName, up}));
        order << up;
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    if (!m_cursor)
        m_cursor = std::make_unique<Statement>(m_connection, m_transaction);
    m_cursor->setTransaction(m_transaction);
    // Prepared again only when the SQL text differs, as after a new order; a new master or scope
    // value only rebinds.
    if (m_cursor->sql() != sql || !m_cursor->isPrepared())
        m_cursor->prepare(sql, false);
    for (int i = 0; i < link.size(); ++i)
        m_cursor->setParam(i, link[i]);
    m_cursor->execute();
}

void Table::providerOpen(QList<FieldDef> &defs, QList<Row> &)
{
    if (m_tableName.isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_SIN_TABLA"));
    openCursor();
    defs = m_cursor->fields();
    m_writer->bind(defs);
    // The definitions may have changed: plans are made again (their statements kept by text).
    for (const auto &plan : m_rereadPlans)
        plan->planned = false;
    m_rereadPlan = nullptr;
    // Rows come through providerFetchInto, straight into the held storage.
}

bool Table::providerFetchInto(RowSink &sink, int max)
{
    return m_cursor && fetchInto(*m_cursor, sink, max);
}

void Table::providerInsert(Row &row)
{
    m_writer->insert(row);
    // The stored row becomes the one the table is held to, so a refresh keeps it.
    if (!m_scopeColumn.isEmpty()) {
        const QList<FieldDef> defs = fieldDefs();
        // The scope column is matched without regard to case; the value the row holds after the
        // writer's insert becomes the scope.
        for (int i = 0; i < defs.size() && i < row.size(); ++i)
            if (defs[i].name.compare(m_scopeColumn, Qt::CaseInsensitive) == 0)
                m_scopeValue = row[i];
    }
}

void Table::providerUpdate(Row &row, const Row &original)
{
    m_writer->update(row, original);
}

void Table::providerDelete(const Row &original)
{
    m_writer->remove(original);
}

void Table::providerClose()
{
    if (m_cursor)
        m_cursor->close();
}

void Table::masterChanged()
{
    if (!active())
        return;
    if (m_cursor)
        m_cursor->close();
    openCursor();
    QList<Row> rows;
    // A detail takes all its rows at once (-1) instead of streaming them, then hands them to
    // reloadRows.
    m_cursor->fetchRows(rows, -1);
    reloadRows(rows);
    // The base places the cursor on the first detail record and tells the views.
    DataSet::masterChanged();
}

bool Table::planReread(const QList<int> &columns)
{
    // The same column list as the last call reuses the current plan; empty SQL means this dataset
    // cannot re-read that row.
    if (m_rereadPlan && m_rereadPlan->columns == columns)
        return !m_rereadPlan->sql.isEmpty();
    Reread *plan = nullptr;
    for (const auto &p : m_rereadPlans)
        if (p->columns == columns) {
            plan = p.get();
            break;
        }
    if (plan && plan->planned) {
        m_rereadPlan = plan;
        return !plan->sql.isEmpty();
    }
    if (!plan) {
        // Few column lists are asked of one table; a caller asking many keeps the last ones.
        if (m_rereadPlans.size() >= 8)
            m_rereadPlans.erase(m_rereadPlans.begin());
        m_rereadPlans.push_back(std::make_unique<Reread>());
        plan = m_rereadPlans.back().get();
    }
    m_rereadPlan = plan;
    // Marked before any early return, so an impossible plan is remembered with empty SQL and later
    // calls return false at once.
    plan->planned = true;
    plan->columns = columns;
    plan->read.clear();
    plan->key.clear();
    plan->sql.clear();
    const QList<FieldDef> defs = fieldDefs();
    QStringList where;
    for (const QString &k : m_writer->keyColumns()) {
        int idx = -1;
        for (int i = 0; i < defs.size() && idx < 0; ++i)
            if (defs[i].name.compare(k, Qt::CaseInsensitive) == 0)
                idx = i;
        // Without the whole key among the values the row cannot be told apart: read everything.
        if (idx < 0)
            return false;
        where << k + QStringLiteral(" = ?");
        // Row positions of the key columns, in the order of their parameters.
        plan->key << idx;
    }
    if (where.isEmpty())
        return false;
    QList<int> read = columns;
    if (read.isEmpty())
        for (int i = 0; i < defs.size(); ++i)
            read << i;
    QStringList cols;
    for (int i : read) {
        // A position out of range, or a field that is not a table column, cannot be read by this
        // plan.
        if (i < 0 || i >= defs.size() || !m_writer->hasColumn(defs[i].name))
            return false;
        cols << defs[i].name;
    }
    plan->read = read;
    // Example: key ID at position 0 and columns [2, 5] named P and Q give SELECT P, Q FROM T WHERE
    // ID = ?, key [0], read [2, 5].
    plan->sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_tableName
              + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // A kept statement is dropped only when its text differs, so a reopen giving the same SQL
    // keeps it prepared.
    if (plan->statement && plan->statement->sql() != plan->sql)
        plan->statement.reset();
    return true;
}

DataSet::RecordReread Table::providerRefreshRecord(const QVariant *current, int width, Row &row,
                                                  const QList<int> &columns)
{
    if (!m_writer->loaded() || !planReread(columns))
        return RecordReread::Unsupported;
    Reread &plan = *m_rereadPlan;
    for (int k : plan.key)
        if (k >= width || current[k].isNull())
            return RecordReread::Unsupported;
    if (!plan.statement)
        plan.statement = std::make_unique<Statement>(m_connection, m_transaction);
    Statement &st = *plan.statement;
    st.setTransaction(m_transaction);
    if (!st.isPrepared())
        st.prepare(plan.sql, false);
    for (int i = 0; i < plan.key.size(); ++i)
        st.setParam(i, current[plan.key[i]]);
    st.execute();
    Row &fresh = plan.fresh;
    const bool found = st.fetch(fresh);
    st.close();
    // No row with that key any more.
    if (!found)
        return RecordReread::Gone;
    // Grown to the full field count so every read position exists.
    if (row.size() < fieldDefs().size())
        row.resize(fieldDefs().size());
    // fresh is in select order: with read [2, 5], fresh[0] goes to row[2] and fresh[1] to row[5].
    for (int i = 0; i < plan.read.size() && i < fresh.size(); ++i)
        row[plan.read[i]] = std::move(fresh[i]);
    return RecordReread::Found;
}
