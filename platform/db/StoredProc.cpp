/*
 * Runs a named stored procedure either as an executable call or as a selectable one read as a
 * read-only dataset. prepare reads the input names from the catalogue, cached per connection, and
 * builds the EXECUTE statement once; the SELECT statement is built on first open. A new name drops
 * both statements. Each run sets the current transaction, write declaration and inputs again
 * before executing.
 */
#include "platform/db/StoredProc.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

StoredProc::StoredProc(Connection &connection, QObject *parent)
    : DataSet(parent), m_connection(connection)
{
}

StoredProc::~StoredProc() = default;

void StoredProc::setTransaction(Transaction *transaction)
{
    m_transaction = transaction;
    // Statements already built follow the new transaction; execProc and providerOpen also set it
    // again before each run.
    if (m_exec)
        m_exec->setTransaction(transaction);
    if (m_select)
        m_select->setTransaction(transaction);
}

void StoredProc::setStoredProcName(const QString &name)
{
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_CAMBIAR_PROC_ABIERTO"));
    // Names are compared and cached in upper case. A new name drops everything derived from the
    // old one, including the write declaration, but keeps the values given to setParam.
    m_name = name.trimmed().toUpper();
    m_declared = Writes::ByType;
    m_inputs.clear();
    m_outputs.clear();
    m_exec.reset();
    m_select.reset();
}

void StoredProc::prepare()
{
    if (m_exec)
        return;
    if (m_name.isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_SIN_PROCEDIMIENTO"));
    // Parameter names come from the catalogue (the name is checked there before any SQL uses it),
    // read once per connection until the schema changes.
    StatementCache &cache = StatementCache::of(m_connection);
    QStringList inputs;
    if (const QStringList *known = cache.procedureInputs(m_name)) {
        inputs = *known;
    } else {
        Statement cat(m_connection, m_transaction);
        cat.prepare(QStringLiteral("SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                                   "WHERE RDB$PROCEDURE_NAME = ? ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
        cat.setParam(0, m_name);
        cat.execute();
        Row r;
        // Rows of parameter type 0 are kept as inputs; ordering by type, then number, keeps them
        // in call order, so their positions match the placeholders built below.
        while (cat.fetch(r))
            if (r[1].toInt() == 0)
                inputs << r[0].toString();
        const QVariant exists = m_connection.selectValue(
            QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"), {m_name});
        // Checked after the parameter read, so a procedure without parameters still counts as
        // existing; a missing one throws before anything is cached.
        if (exists.toInt() == 0)
            throw DbError(Textos::texto("RSE_BD_NO_EXISTE_PROC", {m_name}));
        cache.setProcedureInputs(m_name, inputs);
    }

    // Example: one input gives " (?)" and three give " (?, ?, ?)"; with no inputs the call is a
    // bare EXECUTE PROCEDURE NAME.
    QString args;
    if (!inputs.isEmpty())
        args = QStringLiteral(" (") + QStringList(QList<QString>(inputs.size(), QStringLiteral("?"))).join(QStringLiteral(", "))
             + QLatin1Char(')');
    auto exec = std::make_unique<Statement>(m_connection, m_transaction);
    exec->prepare(QStringLiteral("EXECUTE PROCEDURE ") + m_name + args, false);
    m_inputs = exec->paramDefs();
    // The engine's parameter definitions are named by position from the catalogue list, since
    // bindInputs looks values up by these names.
    for (int i = 0; i < m_inputs.size() && i < inputs.size(); ++i)
        m_inputs[i].name = inputs[i];
    m_outputs = exec->fields();
    m_exec = std::move(exec);
}

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    m_values.insert(name.toUpper(), value);
}

void StoredProc::bindInputs(Statement &st) const
{
    // Binds by position; an input never set binds a default-constructed QVariant.
    for (int i = 0; i < m_inputs.size(); ++i)
        st.setParam(i, m_values.value(m_inputs[i].name));
}

void StoredProc::execProc()
{
    prepare();
    m_exec->setTransaction(m_transaction);
    m_exec->declare(m_declared);
    bindInputs(*m_exec);
    m_exec->execute();
    // Outputs go into the same map as the inputs, so param() reads them after the call.
    const Row &out = m_exec->outputRow();
    for (int i = 0; i < m_outputs.size() && i < out.size(); ++i)
        m_values.insert(m_outputs[i].name, out[i]);
}

void StoredProc::providerOpen(QList<FieldDef> &defs, QList<Row> &)
{
    prepare();
    // Built once per name and reused on every later open.
    if (!m_select) {
        QString args;
        if (!m_inputs.isEmpty())
            args = QStringLiteral("(") + QStringList(QList<QString>(m_inputs.size(), QStringLiteral("?"))).join(QStringLiteral(", "))
                 + QLatin1Char(')');
        m_select = std::make_unique<Statement>(m_connection, m_transaction);
        m_select->prepare(QStringLiteral("SELECT * FROM ") + m_name + args, false);
    }
    m_select->setTransaction(m_transaction);
    m_select->declare(m_declared);
    bindInputs(*m_select);
    m_select->execute();
    defs = m_select->fields();
    // Rows come from a procedure, so no field is editable.
    for (FieldDef &d : defs)
        d.readOnly = true;
    // Rows come through providerFetchInto, straight into the held storage.
}

bool StoredProc::providerFetchInto(RowSink &sink, int max)
{
    return m_select && fetchInto(*m_select, sink, max);
}

void StoredProc::providerClose()
{
    if (m_select)
        m_select->close();
}
