#pragma once

#include "platform/db/DataSet.h"

#include <memory>

class Connection;
class FbTableWriter;
class Statement;
class Transaction;

// A dataset over one table: every column, ordered by IndexFieldNames (sent to the server as
// ORDER BY), rows fetched in batches. Writes go to the table by primary key (or setKeyFields);
// an update writes only the changed columns and fails with "El registro ha sido modificado por
// otro usuario" when another user changed one of them since it was read. After a post the row
// holds what the engine stored (defaults, trigger-set values, generated codes).
// As a detail (setMasterSource + setMasterFields / setDetailFields) it re-reads its rows with the
// master's link values whenever the master moves.
// Held to one key (setKeyScope): the server is asked only for the rows whose scope column equals
// the scope's value, bound, so a table of a shop's whole history costs one row to open, refresh or
// commit over. A null value holds no row. An exact locate on the scope column moves the scope to
// the value asked (one read by key), and a row inserted here becomes the scope, so a refresh
// keeps it in view.
//
//   Table t(db);  t.setTableName("TCLIENTE");  t.setIndexFieldNames("NOMBRE");  t.open();
//   Table k(db);  k.setTableName("TTICKET");  k.setKeyScope("CODIGO");  k.open();   // no row yet
//   k.locate("CODIGO", 42);                                                          // reads ticket 42
class Table : public DataSet
{
    Q_OBJECT
public:
    explicit Table(Connection &connection, QObject *parent = nullptr);
    ~Table() override;

    Connection &connection() const { return m_connection; }
    // The transaction reads and writes use; null = the connection's default (auto-commit).
    void setTransaction(Transaction *transaction);
    Transaction *transaction() const { return m_transaction; }
    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }
    // Key used for writes instead of the primary key ("A;B").
    void setKeyFields(const QString &names) { m_keyFields = names; }
    QString keyFields() const { return m_keyFields; }
    // Ordering is done by the server: an open table is read again in the new order.
    void setIndexFieldNames(const QString &names) override;
    // The column the table is held to (empty: every row); set while closed.
    void setKeyScope(const QString &column);
    QString keyScope() const { return m_scopeColumn; }
    // The value the table is held to; an open table is read again on it.
    void setKeyScopeValue(const QVariant &value);
    QVariant keyScopeValue() const { return m_scopeValue; }
    // While rows remain on the server these ask it first instead of fetching every row.
    bool locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = 0) override;
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) override;

protected:
    void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) override;
    bool providerFetchInto(RowSink &sink, int max) override;
    bool providerStreamsRows() const override { return true; }
    void providerInsert(Row &row) override;
    void providerUpdate(Row &row, const Row &original) override;
    void providerDelete(const Row &original) override;
    void providerClose() override;
    void masterChanged() override;
    RecordReread providerRefreshRecord(const QVariant *current, int width, Row &row, const QList<int> &columns) override;
    bool providerOrdersRows() const override { return true; }

private:
    void openCursor();
    // Values of `columns` in the first row matching the keys, asked of the server; false when the
    // server cannot answer for this dataset (filtered, fields not columns, all rows already here).
    bool serverFind(const QString &keyFields, const QVariant &keyValues, const QStringList &columns,
                    bool &found, QVariantList &values);

    Connection &m_connection;
    Transaction *m_transaction = nullptr;
    QString m_tableName;
    QString m_keyFields;
    std::unique_ptr<FbTableWriter> m_writer;
    std::unique_ptr<Statement> m_cursor;
    // The re-read plans, each built once while the columns asked and the definitions hold, with
    // its statement prepared once: a ticket's lines re-read its totals at every post and a cancel
    // re-reads the whole row, so one statement would be prepared again at each turn.
    struct Reread {
        QList<int> columns;     // asked (empty: every column)
        QList<int> read;        // read, in the select's order
        QList<int> key;         // positions of the key columns
        QString sql;            // empty: this dataset cannot read one row
        bool planned = false;   // built for the current definitions
        std::unique_ptr<Statement> statement;
        Row fresh;              // the row read, its storage kept from call to call
    };
    std::vector<std::unique_ptr<Reread>> m_rereadPlans;
    Reread *m_rereadPlan = nullptr;   // the one in use
    bool planReread(const QList<int> &columns);
    QString m_scopeColumn;
    QVariant m_scopeValue;
};
