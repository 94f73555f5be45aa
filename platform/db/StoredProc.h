#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <memory>

class Connection;
class Statement;
class Transaction;

// A stored procedure with typed inputs and outputs taken from the engine's catalogue.
//
//   StoredProc p(db);  p.setStoredProcName("PC_TICKETSIGUIENTE");
//   p.setParam("SALTO", 1);  p.execProc();  int code = p.param("SIGCOD").toInt();
//   // a selectable procedure: p.open() and read its rows like any dataset.
class StoredProc : public DataSet
{
    Q_OBJECT
public:
    explicit StoredProc(Connection &connection, QObject *parent = nullptr);
    ~StoredProc() override;

    void setTransaction(Transaction *transaction);
    Transaction *transaction() const { return m_transaction; }
    void setStoredProcName(const QString &name);
    QString storedProcName() const { return m_name; }

    // Reads the parameter lists (done by execProc/open when needed).
    void prepare();
    QList<FieldDef> inputDefs() const { return m_inputs; }
    QList<FieldDef> outputDefs() const { return m_outputs; }

    // Inputs before execProc/open; outputs after execProc.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_values.value(name.toUpper()); }
    void clearParams() { m_values.clear(); }

    void execProc();
    // What calling it does to the database (Writes, as Statement::declare); a new name forgets it.
    void declare(Writes writes) { m_declared = writes; }

protected:
    void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) override;
    bool providerFetchInto(RowSink &sink, int max) override;
    bool providerStreamsRows() const override { return true; }
    void providerClose() override;

private:
    void bindInputs(Statement &st) const;

    Connection &m_connection;
    Transaction *m_transaction = nullptr;
    QString m_name;
    QList<FieldDef> m_inputs, m_outputs;
    QHash<QString, QVariant> m_values;
    Writes m_declared = Writes::ByType;
    std::unique_ptr<Statement> m_exec;
    std::unique_ptr<Statement> m_select;
};
