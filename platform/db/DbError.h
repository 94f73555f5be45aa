#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

// One entry of the engine's status vector: an engine (gds) code, the arguments the engine put
// beside it (constraint, table, exception names, user texts, numbers as text), and that entry's
// own message.
struct DbStatusEntry {
    qint64 code = 0;
    QStringList args;
    QString message;
};

// The one exception type for engine errors. Carries every status-vector entry so the error
// translator can read constraint names ("INTEG_12"), user exception names and messages.
// Also raised by the data layer itself for write conflicts (entries empty then).
class DbError : public std::exception
{
public:
    explicit DbError(const QString &message, const QList<DbStatusEntry> &entries = {},
                     int sqlCode = 0, bool connectionLost = false);

    const char *what() const noexcept override { return m_what.constData(); }
    QString message() const { return m_message; }
    const QList<DbStatusEntry> &entries() const { return m_entries; }
    // The engine's SQL code (negative), 0 when not an engine error.
    int sqlCode() const { return m_sqlCode; }
    // The attachment is gone (network error, server shut down): reconnect before going on.
    bool connectionLost() const { return m_connectionLost; }

    bool hasCode(qint64 code) const;
    // First gds code of the vector, 0 when none.
    qint64 code() const { return m_entries.isEmpty() ? 0 : m_entries.first().code; }
    // Name of the violated constraint (unique, primary, foreign key, check), empty when none.
    QString constraintName() const;
    // Name of the user exception raised by a procedure or trigger, empty when none.
    QString exceptionName() const;
    // Text of that user exception (its own message or the one given at raise time).
    QString exceptionMessage() const;
    // Every entry on its own line: code, arguments, message (for logs and raw details).
    QString details() const;

private:
    QString m_message;
    QByteArray m_what;
    QList<DbStatusEntry> m_entries;
    int m_sqlCode = 0;
    bool m_connectionLost = false;
};
