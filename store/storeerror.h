#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

// A failure of the store, carrying the engine's message. The window's
// handlers hand it to the application's default handler, which shows
// message() to the user.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    // The engine's own words where it gave any, else Qt's.
    static StoreError from(const QSqlError &error)
    {
        const QString text = error.databaseText();
        return StoreError(text.isEmpty() ? error.text() : text);
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
