#pragma once
// The error a shared procedure raises where the system's procedures have
// always raised one (a text that is no number or date, a file that cannot be
// written, a division by zero). It carries the message in the system's own
// words; the script engine and the windows show it, nothing is logged.
#include <QString>
#include <stdexcept>

class ProcedureError : public std::runtime_error
{
public:
    explicit ProcedureError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
