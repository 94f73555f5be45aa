#pragma once

// Private helper of Table and Query: catalogue facts of one table and the writes to it by key.

#include "platform/db/FieldDef.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;
class Statement;
class Transaction;
struct Repetition;

class FbTableWriter
{
public:
    struct Column {
        QString name;
        bool computed = false;
        bool notNull = false;
        bool blob = false;
        // The engine stores exactly the value the dataset sends (its Field has already converted
        // it), so it need not be read back after an insert.
        bool storedAsSent = false;
        bool timestamp = false;
    };

    explicit FbTableWriter(Connection &connection);
    ~FbTableWriter();

    void setTransaction(Transaction *transaction) { m_transaction = transaction; }
    // Reads the table's columns and key from the catalogue; throws DbError for an unknown table.
    // keyFields "A;B" overrides the primary key.
    void load(const QString &table, const QString &keyFields = QString());
    bool loaded() const { return !m_table.isEmpty(); }
    QString table() const { return m_table; }
    const QList<Column> &columns() const { return m_columns; }
    QStringList keyColumns() const { return m_key; }
    bool hasColumn(const QString &name) const;
    bool hasBeforeTrigger() const { return m_beforeTrigger; }

    // Ties the fields of a dataset to the table's columns: a field whose origin is this table, or
    // (with no origin) whose name is a column. Marks key and computed fields in `defs`.
    void bind(QList<FieldDef> &defs);

    // Writes; `row` receives the values the engine stored (defaults, triggers, generators).
    void insert(Row &row);
    // Only changed columns are written, and only while they still hold their original values in
    // the database; otherwise "El registro ha sido modificado por otro usuario".
    void update(Row &row, const Row &original);
    void remove(const Row &original);

private:
    Statement &statement(const QString &sql);
    QString returningList() const;
    void applyReturned(Row &row, const Row &returned) const;

    Connection &m_connection;
    Transaction *m_transaction = nullptr;
    QString m_table;
    QList<Column> m_columns;
    QStringList m_key;
    bool m_beforeTrigger = false;
    // Per dataset field: index of its column in m_columns, or -1.
    QList<int> m_fieldColumn;
    QList<int> m_keyFields;   // dataset field indexes of the key columns
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    // An insert for one set of columns sent, with the dataset fields it reads back.
    struct Insert {
        std::shared_ptr<Statement> statement;
        QList<int> sent;       // dataset field indexes, in parameter order
        QList<int> readBack;   // dataset field indexes, in RETURNING order
        // How a held document runs it again: every value as the user saw it, read back again.
        std::shared_ptr<Repetition> repetition;
    };
    const Insert &insertFor(const QByteArray &mask);
    QHash<QByteArray, Insert> m_insertCache;   // by the columns sent
    // The columns of the last insert and its entry: a form's lines send the same set row after
    // row, so the set is compared in place, with no hash or new mask per row.
    QByteArray m_mask;
    QByteArray m_lastMask;
    const Insert *m_lastInsert = nullptr;
    // An update for one set of columns changed, and how a held document runs it again: by key, with
    // the same check, its rows touched again and the columns the table's triggers set from other rows
    // read back as they were (made at its first write in a held transaction).
    struct Update {
        std::shared_ptr<Statement> statement;
        std::shared_ptr<Repetition> repetition;   // none when no trigger sets a column from other rows
        bool repetitionMade = false;
    };
    QHash<QByteArray, Update> m_updateCache;   // by the columns changed
    const Repetition *updateRepetition(Update &update);
    // Columns the table's BEFORE UPDATE triggers set from other rows (TriggerColumns), read once.
    QSet<QString> m_triggerSet;
    bool m_triggerSetRead = false;
};
