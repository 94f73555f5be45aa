#pragma once

#include <QString>
#include <stdexcept>

// Errors of the record-set layer itself (field not found, not in edit mode, required value missing,
// bad conversion). Engine errors are DbError; a user's cancel is SilentAbort.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
