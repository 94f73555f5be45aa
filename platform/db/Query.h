#pragma once

#include "platform/db/DataSet.h"

#include <QHash>
#include <QStringList>
#include <memory>

class Connection;
class FbTableWriter;
class Statement;
class Transaction;

// A dataset over an SQL text kept as editable lines, with named parameters (":NAME").
//
//   Query q(db);
//   q.sql() << "SELECT A.CODIGO, A.NOMBRE FROM TCLIENTE A" << "WHERE 1=1" << "ORDER BY A.NOMBRE";
//   q.sql().insert(2, "AND A.ZONA = :ZONA");   // browses splice conditions, never values
//   q.setParam("ZONA", 3);
//   q.open();                                  // or q.execSql() for a statement without rows
//
// With setUpdateTable(table[, keys]) edits are written to that table by key (the fields whose
// origin is that table), with the same rules as Table. Without it the rows are read-only.
// As a detail (setMasterSource + setMasterFields) a parameter that was not set takes the value of
// the master's field of the same name, and the query is reopened whenever the master moves.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection &connection, QObject *parent = nullptr);
    ~Query() override;

    Connection &connection() const { return m_connection; }
    void setTransaction(Transaction *transaction);
    Transaction *transaction() const { return m_transaction; }

    QStringList &sql() { return m_sql; }
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines) { m_sql = lines; }
    void setSqlText(const QString &text);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }
    bool hasParamValue(const QString &name) const { return m_params.contains(name.toUpper()); }
    void clearParams() { m_params.clear(); }
    // Parameter names of the current text, in order of first appearance.
    QStringList paramNames() const;

    // Runs a statement that returns no rows; returns the rows affected.
    int execSql();
    int rowsAffected() const { return m_rowsAffected; }

    void setUpdateTable(const QString &table, const QString &keyFields = QString());
    QString updateTable() const { return m_updateTable; }

protected:
    void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) override;
    bool providerFetchInto(RowSink &sink, int max) override;
    bool providerStreamsRows() const override { return true; }
    void providerInsert(Row &row) override;
    void providerUpdate(Row &row, const Row &original) override;
    void providerDelete(const Row &original) override;
    void providerClose() override;
    void masterChanged() override;

private:
    void prepareAndBind();
    FbTableWriter &writer();

    Connection &m_connection;
    Transaction *m_transaction = nullptr;
    QStringList m_sql;
    QHash<QString, QVariant> m_params;
    int m_rowsAffected = 0;
    QString m_updateTable;
    QString m_updateKeys;
    std::unique_ptr<FbTableWriter> m_writer;
    std::unique_ptr<Statement> m_statement;
};
