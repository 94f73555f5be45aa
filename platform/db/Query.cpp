#include "platform/db/Query.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbTableWriter.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

Query::Query(Connection &connection, QObject *parent)
    : DataSet(parent), m_connection(connection), m_statement(std::make_unique<Statement>(connection))
{
}

Query::~Query() = default;

void Query::setTransaction(Transaction *transaction)
{
    m_transaction = transaction;
    m_statement->setTransaction(transaction);
    if (m_writer)
        m_writer->setTransaction(transaction);
}

void Query::setSqlText(const QString &text)
{
    m_sql = text.split(QLatin1Char('\n'));
}

void Query::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

QStringList Query::paramNames() const
{
    QStringList names;
    Statement::convertNamedParams(sqlText(), &names);
    QStringList unique;
    for (const QString &n : std::as_const(names))
        if (!n.isEmpty() && !unique.contains(n))
            unique << n;
    return unique;
}

void Query::setUpdateTable(const QString &table, const QString &keyFields)
{
    m_updateTable = table.trimmed().toUpper();
    m_updateKeys = keyFields;
    m_writer.reset();
}

FbTableWriter &Query::writer()
{
    if (m_updateTable.isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_CONSULTA_SIN_CAMBIOS"));
    if (!m_writer) {
        m_writer = std::make_unique<FbTableWriter>(m_connection);
        m_writer->setTransaction(m_transaction);
        m_writer->load(m_updateTable, m_updateKeys);
    }
    return *m_writer;
}

void Query::prepareAndBind()
{
    const QString text = sqlText();
    if (text.trimmed().isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_CONSULTA_SIN_SQL"));
    m_statement->setTransaction(m_transaction);
    if (!m_statement->isPrepared() || m_statement->sql() != text)
        m_statement->prepare(text);
    const QStringList names = m_statement->paramNames();
    DataSet *master = masterSource();
    for (int i = 0; i < names.size(); ++i) {
        const QString &n = names[i];
        if (m_params.contains(n)) {
            m_statement->setParam(i, m_params.value(n));
        } else if (master && master->active() && master->findField(n)) {
            m_statement->setParam(i, master->fieldByName(n)->value());
        } else {
            m_statement->setParam(i, QVariant());
        }
    }
}

void Query::providerOpen(QList<FieldDef> &defs, QList<Row> &)
{
    prepareAndBind();
    if (!m_statement->isSelect())
        throw DataSetError(Textos::texto("RSE_BD_CONSULTA_SIN_FILAS"));
    m_statement->execute();
    defs = m_statement->fields();
    if (!m_updateTable.isEmpty())
        writer().bind(defs);
    // Rows come through providerFetchInto, straight into the held storage.
}

bool Query::providerFetchInto(RowSink &sink, int max)
{
    return fetchInto(*m_statement, sink, max);
}

int Query::execSql()
{
    prepareAndBind();
    m_statement->execute();
    m_rowsAffected = m_statement->rowsAffected();
    m_statement->close();
    return m_rowsAffected;
}

void Query::providerInsert(Row &row)
{
    writer().insert(row);
}

void Query::providerUpdate(Row &row, const Row &original)
{
    writer().update(row, original);
}

void Query::providerDelete(const Row &original)
{
    writer().remove(original);
}

void Query::providerClose()
{
    m_statement->close();
}

void Query::masterChanged()
{
    if (!active())
        return;
    m_statement->close();
    prepareAndBind();
    m_statement->execute();
    QList<Row> rows;
    m_statement->fetchRows(rows, -1);
    reloadRows(rows);
    DataSet::masterChanged();
}
