// lumidex-bench: prints how long the program's main paths take on synthetic
// databases of 30,000 and 1,000,000 entries, each beside its floor (the same
// work done the cheapest way, with the SQLite C API, libpq or the standard
// library) measured in the same run; with --server, on a PostgreSQL server
// too. It measures; it fails nothing.
//
//   lumidex-bench [--cache DIR] [--seed N] [--sizes 30000,1000000] [--server]
//
// Generated databases are kept in DIR (default: the temporary folder) and reused.

#include "application.h"
#include "commandline.h"
#include "databasesettings.h"
#include "functionstore.h"
#include "namelistmodel.h"
#include "postgresengine.h"
#include "sortedlistbox.h"
#include "syntheticdatabase.h"
#include "syntheticserver.h"
#include "tform1.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTabWidget>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs f at least minRuns times and then until the time budget is spent
// (at most maxRuns); returns the median of the run times in seconds.
double timeMedian(const std::function<void()> &f, int minRuns = 3, int maxRuns = 9,
                  double budget = 2.0)
{
    std::vector<double> times;
    const auto begin = Clock::now();
    while (int(times.size()) < maxRuns) {
        const auto start = Clock::now();
        f();
        times.push_back(secondsSince(start));
        if (int(times.size()) >= minRuns && secondsSince(begin) > budget)
            break;
    }
    return median(times);
}

QString formatTime(double seconds)
{
    if (seconds < 1e-3)
        return QStringLiteral("%1 µs").arg(seconds * 1e6, 0, 'f', 2);
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', 2);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
}

void printLine(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A figure without a floor passes a negative one.
void printFigure(const QString &label, double program, double floor, const QString &note = {})
{
    const QString against = floor < 0 ? QStringLiteral("%1").arg(QString(), 33)
                                      : QStringLiteral("  floor %1  ratio %2")
                                            .arg(formatTime(floor), 11)
                                            .arg(floor > 0 ? program / floor : 0, 6, 'f', 2);
    printLine(QStringLiteral("  %1  program %2%3%4")
                  .arg(label, -36)
                  .arg(formatTime(program), 11)
                  .arg(against)
                  .arg(note.isEmpty() ? QString() : QStringLiteral("  ") + note));
}

QString databasePath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("lumidex.mdb"));
}

// The floor's own connection, opened once like the program's.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(m_db); }

    // The first column of every row, as UTF-8.
    std::vector<std::string> texts(const char *sql, const std::vector<std::string> &textParams = {},
                                   const std::vector<int> &intParams = {})
    {
        std::vector<std::string> out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            printLine(QStringLiteral("floor: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
            return out;
        }
        int index = 1;
        for (const std::string &text : textParams)
            sqlite3_bind_text(stmt, index++, text.data(), int(text.size()), SQLITE_STATIC);
        for (const int value : intParams)
            sqlite3_bind_int(stmt, index++, value);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            out.emplace_back(text ? text : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The floor's own connection to a server, through libpq alone.
class RawServer
{
public:
    explicit RawServer(const DatabaseSettings &settings)
    {
        const QByteArray conninfo = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
                                        .arg(settings.host)
                                        .arg(settings.port)
                                        .arg(settings.name, settings.user)
                                        .toUtf8();
        m_conn = PQconnectdb(conninfo.constData());
    }
    ~RawServer() { PQfinish(m_conn); }

    // The first column of every row, as UTF-8.
    std::vector<std::string> texts(const char *sql, const std::vector<std::string> &params = {})
    {
        std::vector<std::string> out;
        std::vector<const char *> values;
        for (const std::string &param : params)
            values.push_back(param.c_str());
        PGresult *result = PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            const int rows = PQntuples(result);
            out.reserve(std::size_t(rows));
            for (int row = 0; row < rows; ++row)
                out.emplace_back(PQgetvalue(result, row, 0),
                                 std::size_t(PQgetlength(result, row, 0)));
        } else if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            printLine(QStringLiteral("floor: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
        }
        PQclear(result);
        return out;
    }

private:
    PGconn *m_conn;
};

template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Child process: the window on the database in dir, shown and painted;
// prints its resident memory and the number of names.
int residentMain(const QString &dir)
{
    TForm1 form(dir);
    form.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const int names = child<SortedListBox>(&form, "ListBox1")->count();
    printLine(QStringLiteral("%1 %2").arg(residentKilobytes()).arg(names));
    return 0;
}

struct Run
{
    QString dir;
    int size;
    // On a server: the database that lumidex.ini in dir names.
    std::optional<DatabaseSettings> server;
};

// (1) Start-up.
double startupFigure(const Run &run, double emptyWindow)
{
    const QString path = databasePath(run.dir);
    int count = 0;
    const double program = timeMedian(
        [&] {
            TForm1 form(run.dir);
            count = child<SortedListBox>(&form, "ListBox1")->count();
        },
        3, 9, 3.0);
    // On a server: the bare read of every name, and of the bookmarked ones,
    // through libpq.
    const double floor = timeMedian(
        [&] {
            std::vector<std::string> names, marked;
            if (run.server) {
                RawServer db(*run.server);
                names = db.texts("SELECT name FROM winfun");
                marked = db.texts("SELECT w.name FROM bookmark b JOIN winfun w ON w.id = b.entry"
                                  " WHERE b.username = current_user");
            } else {
                RawDatabase db(path);
                names = db.texts("SELECT name FROM winfun");
                marked = db.texts("SELECT name FROM winfun WHERE sign=1");
            }
            count = int(names.size() + marked.size()) - int(marked.size());
        },
        3, 9, 3.0);
    printFigure(QStringLiteral("start-up, window with both lists"), program, floor,
                QStringLiteral("(%1 names; window alone on an empty file %2; goal <= 2x at 1M)")
                    .arg(count)
                    .arg(formatTime(emptyWindow)));
    return program;
}

// (2) Type-ahead.
void typeAheadFigure(const Run &run)
{
    TForm1 form(run.dir);
    form.show();
    QCoreApplication::processEvents();
    auto *list = child<SortedListBox>(&form, "ListBox1");
    const auto *model = qobject_cast<const NameListModel *>(list->model());

    std::vector<QString> sorted;
    sorted.reserve(std::size_t(model->count()));
    for (int row = 0; row < model->count(); ++row)
        sorted.push_back(model->name(row));

    QRandomGenerator random(7);
    std::vector<QString> prefixes;
    for (int i = 0; i < 5000; ++i) {
        const QString &name = sorted[random.bounded(quint32(sorted.size()))];
        prefixes.push_back(name.left(1 + random.bounded(8)).toLower());
    }
    std::vector<double> programTimes, floorTimes;
    int sink = 0;
    for (const QString &prefix : prefixes) {
        auto start = Clock::now();
        sink += model->findPrefix(prefix);
        programTimes.push_back(secondsSince(start));
        start = Clock::now();
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                                         [](const QString &a, const QString &b) {
                                             return a.compare(b, Qt::CaseInsensitive) < 0;
                                         });
        sink += int(it - sorted.begin());
        floorTimes.push_back(secondsSince(start));
    }
    printFigure(QStringLiteral("type-ahead, one FindInIndex lookup"), median(programTimes),
                median(floorTimes),
                QStringLiteral("(goal < 20 µs and <= 3x)%1").arg(sink == 42 ? " " : ""));

    // A keystroke in Edit1: the change handled, the selection moved, the list
    // scrolled and painted.
    auto *edit = child<QLineEdit>(&form, "Edit1");
    edit->setFocus();
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    list->viewport()->installEventFilter(&counter);
    std::vector<double> keyTimes;
    int wrong = 0, unpainted = 0;
    for (int i = 0; i < 60; ++i) {
        edit->clear();
        QCoreApplication::processEvents();
        const QString target = sorted[random.bounded(quint32(sorted.size()))];
        for (int k = 0; k < std::min<int>(5, int(target.size())); ++k) {
            const QString key = target.mid(k, 1);
            const int before = list->itemIndex();
            counter.paints = 0;
            const auto start = Clock::now();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
            QCoreApplication::processEvents();
            keyTimes.push_back(secondsSince(start));
            const int expected = model->findPrefix(edit->text());
            const int row = list->itemIndex();
            if (expected >= 0 && row != expected)
                ++wrong;
            if (row >= 0 &&
                !list->viewport()->rect().intersects(list->visualRect(model->index(row))))
                ++wrong;
            if (row != before && counter.paints == 0)
                ++unpainted;
        }
    }
    printFigure(QStringLiteral("keystroke in Edit1, painted"), median(keyTimes), -1,
                QStringLiteral("(max %1; %2 wrong selections, %3 unpainted; goal < 8 ms)")
                    .arg(formatTime(*std::max_element(keyTimes.begin(), keyTimes.end())))
                    .arg(wrong)
                    .arg(unpainted));
}

// (3) Keyword search.
struct SearchCase
{
    QString keyword;
    bool filtered;
};

void searchFigure(const Run &run, const QList<SearchCase> &cases, bool indexed)
{
    TForm1 form(run.dir);
    auto *edit = child<QLineEdit>(&form, "Edit2");
    auto *libraries = child<QComboBox>(&form, "ComboBox3");
    auto *categories = child<QComboBox>(&form, "ComboBox2");
    auto *button = child<QPushButton>(&form, "Button3");
    auto *results = child<SortedListBox>(&form, "ListBox2");
    std::optional<RawDatabase> floorDb;
    std::optional<RawServer> floorServer;
    if (run.server) {
        // The floor on a server: the search's conditions read by a
        // sequential scan of the table, no index asked.
        floorServer.emplace(*run.server);
        floorServer->texts("SET enable_indexscan = off");
        floorServer->texts("SET enable_bitmapscan = off");
        floorServer->texts("SET enable_indexonlyscan = off");
    } else {
        floorDb.emplace(databasePath(run.dir));
    }
    const QString library = QStringLiteral("kernel32");
    const int category = 12;

    FunctionStore store(DatabaseSettings::read(run.dir, run.dir));
    store.OpenStore();
    for (const SearchCase &c : cases) {
        // The store's part alone: SearchNames, which hands over the names.
        const std::optional<QString> storeLibrary =
            c.filtered ? std::optional(library) : std::nullopt;
        const std::optional<int> storeCategory =
            c.filtered ? std::optional(category) : std::nullopt;
        const double storePart = timeMedian(
            [&] { store.SearchNames(c.keyword, storeLibrary, storeCategory); }, 1, 5, 1.0);

        edit->setText(c.keyword);
        libraries->setCurrentIndex(c.filtered ? libraries->findText(library) : 0);
        categories->setCurrentIndex(c.filtered ? category + 1 : 0);
        button->click(); // warm
        const double program = timeMedian([&] { button->click(); }, 3, 7, 2.0);

        QString sql =
            QStringLiteral("SELECT name FROM winfun WHERE (name LIKE ?1 OR \"explain\" LIKE ?1"
                           " OR other LIKE ?1 OR others LIKE ?1)");
        std::vector<std::string> textParams = {
            (QLatin1Char('%') + c.keyword + QLatin1Char('%')).toStdString()};
        std::vector<int> intParams;
        if (c.filtered) {
            sql += QStringLiteral(" AND libsclass=?2 AND class=?3");
            textParams.push_back(library.toStdString());
            intParams.push_back(category);
        }
        if (run.server) {
            // ASCII letters folded, "\\" an ordinary character, as the
            // engine compares.
            sql = QStringLiteral(
                "SELECT name FROM winfun WHERE (lower(name COLLATE \"C\") LIKE $1"
                " OR lower(\"explain\" COLLATE \"C\") LIKE $1 OR lower(other COLLATE \"C\") LIKE $1"
                " OR lower(others COLLATE \"C\") LIKE $1)");
            QString pattern = QLatin1Char('%') + c.keyword + QLatin1Char('%');
            pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            textParams = {PostgresEngine::folded(pattern).toStdString()};
            if (c.filtered) {
                sql += QStringLiteral(" AND lower(libsclass COLLATE \"C\") = $2 AND class = $3");
                textParams.push_back(library.toStdString());
                textParams.push_back(std::to_string(category));
            }
        }
        const QByteArray sqlText = sql.toUtf8();
        std::vector<std::string> found;
        const double floor = timeMedian(
            [&] {
                found = run.server ? floorServer->texts(sqlText.constData(), textParams)
                                   : floorDb->texts(sqlText.constData(), textParams, intParams);
            },
            3, 7, 2.0);

        // The same names, in the list's order.
        QStringList expected;
        for (const std::string &name : found)
            expected.append(QString::fromStdString(name));
        std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return NameListModel::compare(a, b) < 0;
        });
        bool same = results->count() == expected.size();
        for (int row = 0; same && row < results->count(); ++row)
            same = results->item(row) == expected.at(row);

        printFigure(QStringLiteral("search \"%1\" (%2 chars)%3")
                        .arg(c.keyword)
                        .arg(c.keyword.size())
                        .arg(c.filtered ? QStringLiteral(" + filters") : QString()),
                    program, floor,
                    QStringLiteral("%1x faster; %2 found, %3; SearchNames alone %4%5")
                        .arg(program > 0 ? floor / program : 0, 0, 'f', 1)
                        .arg(expected.size())
                        .arg(same ? QStringLiteral("identical") : QStringLiteral("DIFFERENT"))
                        .arg(formatTime(storePart))
                        .arg(indexed ? QString() : QStringLiteral("; no index in file")));
    }
}

// (4) Showing, saving and bookmarking one entry; returns the three medians.
std::vector<double> entryFigures(const Run &run)
{
    TForm1 form(run.dir);
    auto *list = child<SortedListBox>(&form, "ListBox1");
    auto *show = child<QPushButton>(&form, "Button1");
    auto *bookmark = child<QPushButton>(&form, "Button6");
    auto *unmark = child<QPushButton>(&form, "Button4");
    auto *marks = child<SortedListBox>(&form, "ListBox3");
    QRandomGenerator random(11);

    std::vector<double> showTimes, bookmarkTimes, saveTimes;
    for (int i = 0; i < 40; ++i) {
        list->setItemIndex(int(random.bounded(quint32(list->count()))));
        const QString name = list->item(list->itemIndex());
        auto start = Clock::now();
        show->click();
        showTimes.push_back(secondsSince(start));

        if (marks->findPrefix(name) >= 0 && marks->item(marks->findPrefix(name)) == name)
            continue; // already bookmarked
        start = Clock::now();
        bookmark->click();
        bookmarkTimes.push_back(secondsSince(start));
        for (int row = 0; row < marks->count(); ++row) {
            if (marks->item(row) == name) {
                marks->setItemIndex(row);
                unmark->click();
                break;
            }
        }
    }

    // The saved name goes into the index list, which then holds one more.
    std::vector<double> addTimes;
    for (int i = 0; i < 30; ++i) {
        const auto start = Clock::now();
        const int row = list->addItem(QStringLiteral("BenchNewEntry%1").arg(i));
        addTimes.push_back(secondsSince(start));
        list->deleteItem(row);
    }

    FunctionStore store(DatabaseSettings::read(run.dir, run.dir));
    store.OpenStore();
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("BenchNewEntry%1").arg(i);
        const auto start = Clock::now();
        FunctionEntry entry;
        entry.name = name;
        entry.library = QStringLiteral("user32");
        entry.category = 1;
        entry.win95 = true;
        entry.winnt = true;
        entry.description =
            QStringLiteral("该函数获取指定窗口的句柄 %1，如果成功返回非零。").arg(name).repeated(3);
        entry.declaration =
            QStringLiteral(
                "Declare Function %1 Lib \"user32\" Alias \"%1\" (ByVal hwnd As Long) As Long")
                .arg(name);
        entry.notes = QStringLiteral("hwnd：窗口句柄\r\n").repeated(15);
        entry.example = QStringLiteral("ret = %1(hwnd)\r\n").arg(name).repeated(25);
        store.InsertEntry(entry);
        saveTimes.push_back(secondsSince(start));
    }
    // The saved entries go again, so that later runs find the same table.
    const char *removeSaved = "DELETE FROM winfun WHERE name LIKE 'BenchNewEntry%'";
    if (run.server)
        RawServer(*run.server).texts(removeSaved);
    else
        RawDatabase(databasePath(run.dir)).texts(removeSaved);
    return {median(showTimes), median(saveTimes), median(bookmarkTimes), median(addTimes)};
}

// (5) Resident memory of the window with the database loaded.
std::pair<qint64, int> residentOf(const QString &program, const QString &dir)
{
    QProcess process;
    process.start(program, {QStringLiteral("--resident"), dir});
    process.waitForFinished(300000);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    return {fields.value(0).toLongLong(), fields.value(1).toInt()};
}

// A copy of the database without the search index, as an older file would be.
QString withoutIndex(const QString &cacheDir, const Run &run)
{
    const QString dir = run.dir + QStringLiteral("-noindex");
    const QString path = databasePath(dir);
    if (QFile::exists(path))
        return dir;
    Q_UNUSED(cacheDir);
    QDir().mkpath(dir);
    QFile::copy(databasePath(run.dir), path + QStringLiteral(".new"));
    {
        RawDatabase db(path + QStringLiteral(".new"));
        for (const char *sql :
             {"DROP TRIGGER winfun_search_insert", "DROP TRIGGER winfun_search_delete",
              "DROP TRIGGER winfun_search_update", "DROP TABLE winfun_search"})
            db.texts(sql);
    }
    QFile::rename(path + QStringLiteral(".new"), path);
    return dir;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Lumidex 中文帮助阅览器"));
    CommandLine commandLine(QStringLiteral(
        "在合成的数据库上测出程序主要路径的用时，每项与其下限（用 SQLite C API 或标准库以\n"
        "最省的方式做同样的事）并列；加 --server 时也在 PostgreSQL 服务器上测（下限用\n"
        "libpq）。它只测量，不判定失败。\n"
        "数据库按种子生成，保存在缓存文件夹中供以后使用；1,000,000 条的文件约 1.8 GB，\n"
        "第一次生成约需五分钟。"));
    commandLine.addOption(
        {QStringLiteral("cache"),
         QStringLiteral("保存生成的数据库的文件夹，默认为 %1。").arg(QDir::tempPath()),
         QStringLiteral("DIR"), QDir::tempPath()});
    commandLine.addOption({QStringLiteral("seed"), QStringLiteral("生成数据库的种子。"),
                           QStringLiteral("N"), QStringLiteral("20240601")});
    commandLine.addOption({QStringLiteral("sizes"),
                           QStringLiteral("数据库的条目数，以逗号分隔，由小到大。"),
                           QStringLiteral("LIST"), QStringLiteral("30000,1000000")});
    commandLine.addOption(
        {QStringLiteral("server"),
         QStringLiteral(
             "也在 PostgreSQL 服务器上测同样的各项；服务器的数据也保存在缓存文件夹中。")});
    // The child that measures the memory of one window.
    QCommandLineOption resident(QStringLiteral("resident"), QString(), QStringLiteral("DIR"));
    resident.setFlags(QCommandLineOption::HiddenFromHelp);
    commandLine.addOption(resident);
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    if (commandLine.isSet(QStringLiteral("resident")))
        return residentMain(commandLine.value(QStringLiteral("resident")));

    const QString cacheDir = commandLine.value(QStringLiteral("cache"));
    bool isNumber = false;
    const quint64 seed = commandLine.value(QStringLiteral("seed")).toULongLong(&isNumber);
    if (!isNumber)
        return commandLine.fail(
            QStringLiteral("种子 %1 不是数字。").arg(commandLine.value(QStringLiteral("seed"))));
    QList<int> sizes;
    for (const QString &size : commandLine.value(QStringLiteral("sizes")).split(QLatin1Char(','))) {
        sizes.append(size.toInt(&isNumber));
        if (!isNumber || sizes.last() <= 0)
            return commandLine.fail(QStringLiteral("条目数 %1 不是正整数。").arg(size));
    }

    const auto generateStart = Clock::now();
    const QString emptyDir = SyntheticDatabase::prepare(cacheDir, seed, 0);
    std::vector<Run> runs;
    for (const int size : sizes)
        runs.push_back({SyntheticDatabase::prepare(cacheDir, seed, size), size, std::nullopt});
    printLine(QStringLiteral("databases ready in %1 (seed %2, cache %3)")
                  .arg(formatTime(secondsSince(generateStart)))
                  .arg(seed)
                  .arg(cacheDir));

    // Chinese keywords as a user would copy them from a description: the
    // start of a run of Chinese text in one entry that every size holds.
    QString phrase;
    {
        RawDatabase db(databasePath(runs.front().dir));
        const std::vector<std::string> texts =
            db.texts("SELECT \"explain\" FROM winfun WHERE id=100");
        const QString text = texts.empty() ? QString() : QString::fromStdString(texts.front());
        for (qsizetype i = 0; i < text.size() && phrase.size() < 6; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= 0x4E00 && c <= 0x9FFF)
                phrase += text.at(i);
            else
                phrase.clear();
        }
    }
    const QList<SearchCase> cases = {
        {QStringLiteral("W"), false},
        {QStringLiteral("Wn"), false},
        {QStringLiteral("Mut"), false},
        {QStringLiteral("Window"), false},
        {QStringLiteral("MutexW"), false},
        {QStringLiteral("NULL"), false},
        {QStringLiteral("函数的"), false},
        {phrase.left(1), false},
        {phrase.left(2), false},
        {phrase.left(3), false},
        {phrase.left(6), false},
        {QStringLiteral("W"), true},
        {QStringLiteral("Mut"), true},
        {QStringLiteral("Window"), true},
        {phrase.left(2), true},
        {phrase.left(3), true},
    };

    const double emptyWindow = timeMedian([&] { TForm1 form(emptyDir); }, 5, 9, 1.0);
    const auto empty = residentOf(app.applicationFilePath(), emptyDir);
    // Every figure for each size, on the file or on the server.
    const auto measure = [&](const std::vector<Run> &measured) {
        std::vector<std::vector<double>> entryTimes;
        for (const Run &run : measured) {
            const auto runStart = Clock::now();
            if (run.server)
                printLine(QStringLiteral("\n%1 entries on PostgreSQL (%2)")
                              .arg(run.size)
                              .arg(run.server->name));
            else
                printLine(QStringLiteral("\n%1 entries (%2 MB)")
                              .arg(run.size)
                              .arg(QFileInfo(databasePath(run.dir)).size() / 1e6, 0, 'f', 0));
            startupFigure(run, emptyWindow);
            typeAheadFigure(run);
            searchFigure(run, cases, true);
            if (run.size == sizes.last() && !run.server) {
                const QList<SearchCase> plain = {{QStringLiteral("Window"), false},
                                                 {phrase.left(3), true}};
                searchFigure({withoutIndex(cacheDir, run), run.size, std::nullopt}, plain, false);
            }
            entryTimes.push_back(entryFigures(run));
            const auto loaded = residentOf(app.applicationFilePath(), run.dir);
            const double perName =
                loaded.second > 0 ? double(loaded.first - empty.first) * 1024 / loaded.second : 0;
            printLine(QStringLiteral("  index list memory: %1 bytes per name (%2 KB loaded, %3 KB "
                                     "empty; goal <= 48)")
                          .arg(perName, 0, 'f', 1)
                          .arg(loaded.first)
                          .arg(empty.first));
            printLine(
                QStringLiteral("  (this size took %1)").arg(formatTime(secondsSince(runStart))));
        }

        printLine(
            QStringLiteral("\none entry, largest size against smallest (goal: the same time)"));
        const QStringList labels = {QStringLiteral("ShowFunction"), QStringLiteral("InsertEntry"),
                                    QStringLiteral("bookmark (Button6)"),
                                    QStringLiteral("the saved name into ListBox1")};
        for (int i = 0; i < int(labels.size()); ++i)
            printFigure(
                labels.at(i), entryTimes.back().at(std::size_t(i)),
                entryTimes.front().at(std::size_t(i)),
                QStringLiteral("(%1 entries against %2)").arg(sizes.last()).arg(sizes.first()));
    };
    measure(runs);

    if (commandLine.isSet(QStringLiteral("server"))) {
        const auto serverStart = Clock::now();
        SyntheticServer server(cacheDir);
        std::vector<Run> serverRuns;
        for (const Run &run : runs)
            serverRuns.push_back({server.prepare(run.dir, seed, run.size), run.size,
                                  server.settings(seed, run.size)});
        printLine(QStringLiteral("\nPostgreSQL databases ready in %1 (%2)")
                      .arg(formatTime(secondsSince(serverStart)))
                      .arg(SyntheticServer::serverSettings().join(QStringLiteral(", "))));
        measure(serverRuns);
    }
    return 0;
}
