#pragma once

#include "databasesettings.h"
#include "importsummary.h"

#include <functional>
#include <optional>
#include <QString>

class TableReader;

// Imports into a database file without ever leaving a half-written one: the
// new database is written to a hidden file beside the target and moved onto
// the target's name only after its transaction has committed
// (ReplacementFile), which also removes what a killed import on the same
// target left. An existing target is kept unless replacing was asked for.
class ImportJob
{
public:
    ImportJob(const QString &target, bool replace);
    // Imports into the database on a server instead, in one transaction: a
    // table winfun there is replaced only when replace is given.
    ImportJob(const DatabaseSettings &server, bool replace);

    // The target, for messages: the file, or the server's database.
    QString targetName() const;

    // Throws ImportError when the target cannot be written: it exists and may
    // not be replaced, it is a folder, or its folder is missing.
    void checkTarget() const;
    // Throws ImportError when source is the target file under any name (a
    // link, another path): replacing the target would replace the file being
    // read.
    void checkSource(const QString &source) const;

    // progress(rowsDone, rowsInSource) is called after each row; it may
    // throw ImportError to stop. On any failure the target is as before and
    // no file is left behind.
    ImportSummary run(TableReader &reader,
                      const std::function<void(qint64, qint64)> &progress = {});

    // Removes the file that an import is writing, if any, and returns
    // whether there was one. For a signal handler, as the process ends
    // without unwinding: async-signal-safe.
    static bool removeFileInProgress();

private:
    QString m_target;
    std::optional<DatabaseSettings> m_server;
    bool m_replace;
};
