#pragma once

#include <QString>
#include <stdexcept>

// A failure of the import, carrying a message for the user in Chinese.
class ImportError : public std::runtime_error
{
public:
    explicit ImportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
