#include "platform/db/ScriptRunner.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace {

// Words after SET that only steer the interactive tool.
const QStringList kConsoleSets = {
    QStringLiteral("SQL"), QStringLiteral("NAMES"), QStringLiteral("ECHO"), QStringLiteral("LIST"),
    QStringLiteral("STATS"), QStringLiteral("COUNT"), QStringLiteral("PLAN"),
    QStringLiteral("PLANONLY"), QStringLiteral("TIME"), QStringLiteral("HEADING"),
    QStringLiteral("BAIL"), QStringLiteral("WARNINGS"), QStringLiteral("WNG"),
    QStringLiteral("BLOBDISPLAY"), QStringLiteral("BLOB"), QStringLiteral("ROWCOUNT"),
    QStringLiteral("SQLDA_DISPLAY"), QStringLiteral("EXPLAIN"), QStringLiteral("PER_TABLE_STATS"),
    QStringLiteral("KEEP_TRAN_PARAMS"), QStringLiteral("MAXROWS")};

QStringList words(const QString &text)
{
    return text.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

ScriptRunner::ScriptRunner(Connection &connection, Transaction *transaction)
    : m_connection(connection), m_transaction(transaction)
{
    if (!m_transaction) {
        m_own = std::make_unique<Transaction>(connection);
        m_transaction = m_own.get();
    }
}

ScriptRunner::~ScriptRunner() = default;

QList<ScriptRunner::Item> ScriptRunner::split(const QString &script, Fault *fault)
{
    QList<Item> items;
    Fault found;
    auto lineOf = [&](qsizetype pos) { return int(QStringView(script).left(pos).count(QLatin1Char('\n'))); };
    // The engine would end the statement at a NUL and run what comes before it.
    const qsizetype nul = script.indexOf(QChar(0));
    if (nul >= 0) {
        found = {QStringLiteral("el script tiene un carácter nulo en la línea %1").arg(lineOf(nul) + 1), lineOf(nul), QString()};
        if (fault)
            *fault = found;
        return items;
    }

    QString term = QStringLiteral(";");
    QString current;
    int startLine = -1;
    int line = 0;
    const qsizetype n = script.size();
    qsizetype i = 0;
    auto finish = [&]() {
        const QString text = current.trimmed();
        if (!text.isEmpty()) {
            const QStringList w = words(text);
            if (w.size() >= 3 && w[0] == QLatin1String("SET") && w[1] == QLatin1String("TERM")) {
                // "SET TERM ^ ;": the new terminator is the first token after TERM.
                term = text.simplified().section(QLatin1Char(' '), 2, 2);
            } else {
                items.append(Item{text, startLine < 0 ? line : startLine});
            }
        }
        current.clear();
        startLine = -1;
    };
    auto stop = [&](const QString &message, int atLine) {
        found = {message, atLine, current.trimmed()};
    };
    while (i < n && found.message.isEmpty()) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\n')) {
            current += c;
            ++line;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            if (startLine >= 0)
                current += QStringView(script).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = script.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0) {
                // Whatever follows would be swallowed without a word.
                stop(QStringLiteral("el comentario que empieza en la línea %1 no se cierra con */").arg(line + 1), line);
                break;
            }
            const qsizetype j = close + 2;
            const QStringView comment = QStringView(script).mid(i, j - i);
            line += int(comment.count(QLatin1Char('\n')));
            if (startLine >= 0)
                current += comment;
            else
                current += QString(int(comment.count(QLatin1Char('\n'))), QLatin1Char('\n'));
            i = j;
            continue;
        }
        if (!c.isSpace() && startLine < 0) {
            startLine = line;
            current = current.trimmed();
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) {
                stop(QStringLiteral("el texto entre comillas que empieza en la línea %1 no se cierra").arg(line + 1), startLine);
                break;
            }
            const QStringView quoted = QStringView(script).mid(i, j + 1 - i);
            line += int(quoted.count(QLatin1Char('\n')));
            current += quoted;
            i = j + 1;
            continue;
        }
        if (QStringView(script).mid(i, term.size()) == term) {
            i += term.size(); // before finish(): a SET TERM changes the terminator's length
            finish();
            continue;
        }
        current += c;
        ++i;
    }
    // A script cut short: its last statement must not run as if it were whole.
    if (found.message.isEmpty() && !current.trimmed().isEmpty())
        stop(QStringLiteral("la sentencia de la línea %1 no termina con \"%2\" (¿script incompleto?)")
                 .arg(startLine + 1)
                 .arg(term),
             startLine);
    if (fault)
        *fault = found;
    return items;
}

void ScriptRunner::restart()
{
    if (!m_transaction->inTransaction())
        m_transaction->start();
}

bool ScriptRunner::handleCommand(const QString &text, int index)
{
    const QStringList w = words(text);
    if (w.isEmpty())
        return true;
    if (w[0] == QLatin1String("COMMIT") && (w.size() == 1 || (w.size() == 2 && w[1] == QLatin1String("WORK")))) {
        m_transaction->commit();
        if (m_journal.committed)
            m_journal.committed(index);
        restart();
        return true;
    }
    if (w[0] == QLatin1String("ROLLBACK") && (w.size() == 1 || (w.size() == 2 && w[1] == QLatin1String("WORK")))) {
        m_transaction->rollback();
        restart();
        return true;
    }
    if (w[0] == QLatin1String("SET") && w.size() >= 2) {
        if (w[1] == QLatin1String("AUTODDL") || w[1] == QLatin1String("AUTO")) {
            m_autoDdl = w.size() < 3 || w[2] == QLatin1String("ON");
            return true;
        }
        if (kConsoleSets.contains(w[1]))
            return true;
    }
    return false;
}

void ScriptRunner::fail(const Item &item, const DbError &error)
{
    ++m_errors;
    if (!m_handler || m_handler(item.text, item.lineIndex, error) == ErrorAction::Stop)
        throw error;
}

bool ScriptRunner::run(const QString &script)
{
    Fault fault;
    const QList<Item> items = split(script, &fault);
    m_errors = 0;
    m_executed = 0;
    if (!fault.message.isEmpty()) {
        // A damaged script runs no statement at all: what it was meant to do is unknown.
        fail(Item{fault.text, fault.lineIndex},
             DbError(Textos::texto("RSE_BD_SCRIPT_INCORRECTO", {fault.message})));
        return false;
    }
    restart();
    // With AUTODDL on, DDL runs in auto-commit mode, apart from the pending data changes.
    Transaction ddlTransaction(m_connection);
    Statement st(m_connection, m_transaction);
    const bool journal = bool(m_journal.mark);
    for (int index = 0; index < items.size(); ++index) {
        const Item &item = items.at(index);
        bool ddl = false;
        bool command = false;
        try {
            if ((command = handleCommand(item.text, index)))
                continue;
            if (m_journal.done && m_journal.done(index))
                continue;
            st.setTransaction(m_transaction);
            st.prepare(item.text, false);
            ddl = st.isDdl() && m_autoDdl;
            if (ddl) {
                st.setTransaction(&ddlTransaction);
                // Under a journal the statement and its mark are committed together.
                if (journal)
                    ddlTransaction.start();
            }
            st.execute();
            st.close();
            ++m_executed;
        } catch (const DbError &e) {
            try {
                st.close();
            } catch (const DbError &) {
            }
            fail(item, e);
        }
        if (journal && !command) {
            Transaction &tx = ddl ? ddlTransaction : *m_transaction;
            if (!tx.inTransaction())
                tx.start();
            m_journal.mark(tx, index);
            if (ddl) {
                ddlTransaction.commit();
                if (m_journal.committed)
                    m_journal.committed(index);
            }
        }
    }
    if (m_own && m_own->inTransaction())
        m_own->commit();
    return m_errors == 0;
}
