#pragma once

#include <QString>
#include <QStringList>

// Databases of made-up but realistically sized entries for the benchmarks:
// names of 8 to 40 characters built like API names, descriptions of about
// 200 bytes of mixed Chinese and ASCII, notes of about 300, examples of about
// 400, declarations of about 150, a bookmark on one entry in 2000. The same
// seed and size always give the same file.
class SyntheticDatabase
{
public:
    // The directory (under cacheDir) that holds "lumidex.mdb" with count
    // entries for the seed; generated on first use and then reused.
    static QString prepare(const QString &cacheDir, quint64 seed, int count);

private:
    static void generate(const QString &path, quint64 seed, int count);
};
