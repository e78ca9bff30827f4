#pragma once

#include <QString>

#include <memory>

class StorageEngine;

// Which database the program works on. Without a [Database] group in
// lumidex.ini it is the file lumidex.mdb in the database directory; with
// Engine=PostgreSQL it is a database on a server:
//
//     [Database]
//     Engine=PostgreSQL
//     Host=db.example.org      (or the folder of the server's Unix socket)
//     Port=5432
//     Name=lumidex
//     User=alice
//     SslMode=prefer           (libpq's sslmode)
//
// The password is the setting DatabasePassword. It goes to the engine and
// nowhere else: no message, no log and no description names it.
struct DatabaseSettings
{
    enum class Engine
    {
        File,
        PostgreSQL,
        Unknown
    };

    Engine engine = Engine::File;
    QString engineName; // as the settings spell it
    QString file;       // the database file, for Engine::File
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString sslMode;
    QString password;

    // The database file at the path, with that password.
    static DatabaseSettings forFile(const QString &path, const QString &password = QString());
    // From lumidex.ini in settingsDirectory; the file, when it is the one,
    // in databaseDirectory.
    static DatabaseSettings read(const QString &settingsDirectory,
                                 const QString &databaseDirectory);
    // The setting DatabasePassword: the environment variable
    // LUMIDEX_DATABASE_PASSWORD, else the key DatabasePassword of
    // lumidex.ini in the directory, else empty.
    static QString readPassword(const QString &settingsDirectory);

    bool isServer() const { return engine != Engine::File; }
    // Where the database is, for messages: the file's path, or the server,
    // the database and the user. Never the password.
    QString describe() const;
    // The engine that opens this database.
    std::unique_ptr<StorageEngine> makeEngine() const;
};
