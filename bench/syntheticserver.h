#pragma once

#include "databasesettings.h"
#include "localserver.h"

#include <QString>

// The benchmark's databases on a PostgreSQL server of its own, whose cluster
// is kept in the cache folder beside the files: each synthetic file is copied
// onto it once, and later runs find it there.
class SyntheticServer
{
public:
    // Starts the server (making its cluster on first use); it stops with the
    // object.
    explicit SyntheticServer(const QString &cacheDir);

    // The directory whose lumidex.ini names the server's copy of the
    // database file in fileDir, made on first use.
    QString prepare(const QString &fileDir, quint64 seed, int count);
    DatabaseSettings settings(quint64 seed, int count) const;
    // The server's settings as they differ from PostgreSQL's defaults.
    static QStringList serverSettings();

private:
    QString m_cacheDir;
    LocalServer m_server;
};
