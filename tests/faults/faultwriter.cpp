// A program that uses the function store the way the window does, for the
// fault suite, which kills it or lets it hold a lock:
//
//   faultwriter write DIR FIRST   saves, modifies and bookmarks entries
//                                 FIRST, FIRST+1, ... until it is killed
//   faultwriter lock FILE KIND    holds a write lock (KIND immediate or
//                                 exclusive) until its input closes
//
// "write" prints "doing OP N" before each store operation and "done OP N"
// once it has returned, so that the killer knows which writes completed.

#include "functionstore.h"
#include "writerentry.h"

#include <cstdio>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

void say(const char *op, int n)
{
    std::printf("%s %d\n", op, n);
    std::fflush(stdout);
}

void saveEntry(FunctionStore &store, int n)
{
    say("doing save", n);
    store.InsertEntry(WriterEntry::entry(n, 1));
    say("done save", n);
}

void modifyEntry(FunctionStore &store, int n)
{
    say("doing modify", n);
    store.OpenEntryByName(WriterEntry::name(n));
    store.UpdateCurrentEntry(WriterEntry::entry(n, 2));
    say("done modify", n);
}

void markEntry(FunctionStore &store, int n)
{
    say("doing mark", n);
    store.SetBookmark(WriterEntry::name(n));
    say("done mark", n);
}

void clearEntry(FunctionStore &store, int n)
{
    say("doing clear", n);
    store.ClearBookmark(WriterEntry::name(n));
    say("done clear", n);
}

int write(const QString &directory, int first)
{
    FunctionStore store(directory, FunctionStore::readDatabasePassword(directory));
    store.OpenStore();
    for (int n = first;; ++n) {
        saveEntry(store, n);
        if (n % 2 == 0)
            markEntry(store, n);
        if (n % 3 == 0 && n - 1 >= first)
            modifyEntry(store, n - 1);
        if (n % 4 == 0 && n - 2 >= first)
            clearEntry(store, n - 2);
    }
}

int lock(const QString &file, const QString &kind)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
    db.setDatabaseName(file);
    QSqlQuery query(db);
    if (!db.open() || !query.exec(QStringLiteral("BEGIN ") + kind)) {
        std::printf("failed %s\n", qPrintable(query.lastError().text()));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    // Hold the lock until the suite closes our input.
    QTextStream in(stdin);
    while (!in.atEnd())
        in.readLine();
    query.exec(QStringLiteral("ROLLBACK"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args.at(1) == QLatin1String("write"))
            return write(args.at(2), args.at(3).toInt());
        if (args.size() == 4 && args.at(1) == QLatin1String("lock"))
            return lock(args.at(2), args.at(3));
    } catch (const std::exception &error) {
        std::printf("error %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: faultwriter write DIR FIRST | lock FILE immediate|exclusive\n");
    return 2;
}
