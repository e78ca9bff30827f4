#pragma once

#include <QString>

// The reading process: lumidex-import started again by ReaderProcess with
// the argument ReaderChild::Argument. It opens the Access file with libmdb
// and answers on its standard output in ReaderMessage frames; its standard
// input carries the importer's requests. A damaged file may make libmdb loop,
// eat memory or crash: that ends this process alone, and the importer,
// which watches it, reports it.
namespace ReaderChild {

inline constexpr const char *Argument = "--read-access-file";

// Serves the file until the importer closes standard input; the exit code.
int run(const QString &path, const QString &jet3Charset);

} // namespace ReaderChild
