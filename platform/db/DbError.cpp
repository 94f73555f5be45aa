/*
 * Builds the engine error and reads its status-vector entries. It can look up a code, find the
 * name of a violated constraint, get a user exception's name and text, and dump every entry one
 * per line.
 */
#include "platform/db/DbError.h"

#include <firebird/Interface.h>

// m_what keeps the UTF-8 bytes, so the pointer returned by what() lives as long as the error.
DbError::DbError(const QString &message, const QList<DbStatusEntry> &entries, int sqlCode,
                 bool connectionLost)
    : m_message(message), m_what(message.toUtf8()), m_entries(entries), m_sqlCode(sqlCode),
      m_connectionLost(connectionLost)
{
}

bool DbError::hasCode(qint64 code) const
{
    for (const DbStatusEntry &e : m_entries)
        if (e.code == code)
            return true;
    return false;
}

QString DbError::constraintName() const
{
    for (const DbStatusEntry &e : m_entries) {
        // The first unique, foreign-key or check entry that carries an argument wins.
        if ((e.code == isc_unique_key_violation || e.code == isc_foreign_key
             || e.code == isc_check_constraint) && !e.args.isEmpty())
            return e.args.first();
    }
    return {};
}

QString DbError::exceptionName() const
{
    // A user exception is isc_except followed by entries whose first string is its name.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].code != isc_except)
            continue;
        // The name is the first argument of the first later entry that has one.
        for (int j = i + 1; j < m_entries.size(); ++j)
            if (!m_entries[j].args.isEmpty())
                return m_entries[j].args.first();
    }
    return {};
}

QString DbError::exceptionMessage() const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].code != isc_except)
            continue;
        // isc_except, then the name, then the text (its own or the one given at raise time).
        int seen = 0;
        for (int j = i + 1; j < m_entries.size(); ++j) {
            if (m_entries[j].args.isEmpty())
                continue;
            // Example: isc_except, an entry with no arguments, then ["E_X"], then ["Stock low"]
            // gives "Stock low".
            if (++seen == 2)
                return m_entries[j].args.first();
        }
    }
    return {};
}

QString DbError::details() const
{
    QStringList lines;
    for (const DbStatusEntry &e : m_entries) {
        // Each line reads like "42 [INTEG_12, T]: text"; the brackets appear only when there are
        // arguments.
        QString line = QString::number(e.code);
        if (!e.args.isEmpty())
            line += QStringLiteral(" [") + e.args.join(QStringLiteral(", ")) + QLatin1Char(']');
        line += QStringLiteral(": ") + e.message;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
