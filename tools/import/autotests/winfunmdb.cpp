// Writes the winfun Access file that the tests make out of Monitor.mdb, so
// that the import corpus can start from it too.
//   winfunmdb MONITOR.mdb OUTPUT.mdb [--explain-on-own-pages]

#include "winfunaccessfile.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--explain-on-own-pages"))) {
        std::fprintf(stderr, "usage: winfunmdb MONITOR.mdb OUTPUT.mdb [--explain-on-own-pages]\n");
        return 2;
    }
    QFile monitor(QFile::decodeName(argv[1]));
    if (!monitor.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "winfunmdb: cannot read %s\n", argv[1]);
        return 1;
    }
    const bool ownPages = argc == 4;
    // On pages of its own the description is long enough to need several.
    const QString explain = ownPages ? WinfunAccessFile::defaultExplain().repeated(600)
                                     : WinfunAccessFile::defaultExplain();
    const QByteArray file = WinfunAccessFile::make(
        monitor.readAll(), WinfunAccessFile::Rows::Intact, explain, ownPages);
    if (file.isEmpty()) {
        std::fprintf(stderr, "winfunmdb: %s is not laid out as Monitor.mdb\n", argv[1]);
        return 1;
    }
    QFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size()) {
        std::fprintf(stderr, "winfunmdb: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
