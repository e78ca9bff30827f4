#pragma once

#include "databasesettings.h"

class CommandLine;

// The options by which a tool writes to, or reads from, a database on a
// PostgreSQL server instead of a file. --server takes the server that the
// [Database] group of lumidex.ini names; --host, --port, --dbname, --user and
// --sslmode give it on the command line, over what lumidex.ini says, and
// imply --server. The password is no option, so that it shows in no list of
// processes: it is the environment variable LUMIDEX_DATABASE_PASSWORD, else
// DatabasePassword in lumidex.ini.
namespace DatabaseOptions {

void add(CommandLine &commandLine);
bool serverGiven(const CommandLine &commandLine);
// The server's database; lumidex.ini is looked for in settingsDirectory.
DatabaseSettings server(const CommandLine &commandLine, const QString &settingsDirectory);

} // namespace DatabaseOptions
