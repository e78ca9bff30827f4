#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

// A failure of the store, carrying the engine's message. The window's
// handlers hand it to the application's default handler, which shows
// message() to the user, except for the kinds the window answers itself.
class StoreError : public std::runtime_error
{
public:
    enum class Kind
    {
        Failure,       // anything else, in the engine's own words
        Unavailable,   // the database cannot be opened; the message says why, for the user
        DuplicateName, // an entry of that name is there already
        EntryChanged,  // someone else changed the entry since it was read
        NotPermitted,  // the user may not change the database
        ReadOnly,      // the database takes no changes at all (a replica)
    };

    explicit StoreError(const QString &message, Kind kind = Kind::Failure,
                        const QString &nativeCode = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind),
          m_nativeCode(nativeCode)
    {
    }
    // The engine's own words where it gave any, else Qt's.
    static StoreError from(const QSqlError &error)
    {
        const QString text = error.databaseText();
        return StoreError(text.isEmpty() ? error.text() : text, Kind::Failure,
                          error.nativeErrorCode());
    }
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    // The engine's code for the error, as Qt's driver gives it.
    QString nativeCode() const { return m_nativeCode; }

private:
    QString m_message;
    Kind m_kind;
    QString m_nativeCode;
};
