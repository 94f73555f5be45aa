#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class DbError;
class Transaction;

// Runs scripts in the style of the engine's interactive tool: statements end with ";" or with the
// terminator chosen by SET TERM; SET AUTODDL ON/OFF (on by default: each DDL statement is committed
// at once); COMMIT [WORK] and ROLLBACK [WORK]; both quote kinds are strings (dialect 1); "--" and
// "/* */" comments. Console-only SET commands (SQL DIALECT, NAMES, LIST, ...) are skipped.
//
//   ScriptRunner runner(db);                      // own transaction, committed at the end
//   runner.setErrorHandler([&](const QString &sql, int line, const DbError &e) {
//       log << e.message() << line;  return ScriptRunner::ErrorAction::Continue; });
//   runner.run(scriptText);
//
// Given a transaction, the runner starts it when needed and leaves it active at the end (COMMIT
// WORK and AUTODDL still commit it on the way). A failed statement is undone by the engine alone;
// without a handler, or when the handler says Stop, the error is thrown. A script with a fault
// (see Fault) runs nothing: the fault goes to the handler (or is thrown) with its line.
class ScriptRunner
{
public:
    enum class ErrorAction { Continue, Stop };
    // lineIndex: 0-based index of the script line where the statement starts.
    using ErrorHandler =
        std::function<ErrorAction(const QString &statement, int lineIndex, const DbError &error)>;

    struct Item {
        QString text;        // statement or command, without its terminator
        int lineIndex = 0;   // 0-based line where it starts
    };

    explicit ScriptRunner(Connection &connection, Transaction *transaction = nullptr);
    ~ScriptRunner();

    void setErrorHandler(ErrorHandler handler) { m_handler = std::move(handler); }

    // Resuming a script that was cut short. Items are numbered in the order split() returns them.
    // A statement for which `done` answers true is skipped. Every other statement, whether it ran
    // or failed, is passed to `mark` with the transaction that commits it, so the mark is kept
    // exactly when the statement's work is: a DDL statement (AUTODDL on) then runs in a
    // transaction of its own that carries its mark, and is committed at once. `committed` is
    // told after each commit the script makes (COMMIT WORK, a DDL statement), with the item's
    // number; what it throws stops the run there, as a cut would.
    struct Journal {
        std::function<bool(int item)> done;
        std::function<void(Transaction &tx, int item)> mark;
        std::function<void(int item)> committed;
    };
    void setJournal(Journal journal) { m_journal = std::move(journal); }
    void setAutoDdl(bool on) { m_autoDdl = on; }
    bool autoDdl() const { return m_autoDdl; }

    // Returns true when no statement failed.
    bool run(const QString &script);
    int errorCount() const { return m_errors; }
    int executedCount() const { return m_executed; }

    // What makes a script unfit to run: a NUL, a comment or quoted text left open, a last
    // statement without its terminator (a file cut short).
    struct Fault {
        QString message;     // empty: no fault
        int lineIndex = 0;   // 0-based line of the statement or construct at fault
        QString text;        // the statement at fault, as far as it goes
    };

    // The statements and commands of a script, SET TERM applied (the SET TERM commands themselves
    // are not returned). On a fault, the statements before it and the fault in `fault`.
    static QList<Item> split(const QString &script, Fault *fault = nullptr);

private:
    bool handleCommand(const QString &text, int index);
    void fail(const Item &item, const DbError &error);
    void restart();

    Connection &m_connection;
    Transaction *m_transaction;
    std::unique_ptr<Transaction> m_own;
    ErrorHandler m_handler;
    Journal m_journal;
    bool m_autoDdl = true;
    int m_errors = 0;
    int m_executed = 0;
};
