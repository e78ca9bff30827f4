#pragma once

#include <QString>
#include <stdexcept>

// A failure of the store, carrying the engine's message. It travels up to the
// application's default handler, which shows message() to the user.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
