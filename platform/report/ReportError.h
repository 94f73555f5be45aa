#pragma once

#include <QString>
#include <stdexcept>

// Every failure of loading, binding or laying out a report. The message is the one shown to the
// user, in Spanish, and names the layout and (when there is one) the object at fault.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
