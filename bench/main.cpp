// lumidex-bench: prints how long the program's main paths take on synthetic
// databases of 30,000 and 1,000,000 entries, each beside its floor (the same
// work done the cheapest way, with the SQLite C API or the standard library)
// measured in the same run, as one table row per figure: figure, program,
// floor, ratio (program ÷ floor) and goal; with --server, on a PostgreSQL
// server too, its floors through libpq. It measures; it fails nothing.
//
//   lumidex-bench [--cache DIR] [--seed N] [--sizes 30000,1000000] [--server]
//
// Generated databases are kept in DIR (default: the temporary folder) and reused.

#include "application.h"
#include "commandline.h"
#include "connectionhandle.h"
#include "databasesettings.h"
#include "functionstore.h"
#include "namelistmodel.h"
#include "postgresengine.h"
#include "sortedlistbox.h"
#include "sqliteengine.h"
#include "sqlitehandle.h"
#include "storeerror.h"
#include "syntheticdatabase.h"
#include "syntheticserver.h"
#include "tform1.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

double median(const std::vector<double> &values)
{
    return quantile(values, 0.5);
}

// One run of f, in seconds.
double timedOnce(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return secondsSince(start);
}

// Runs f at least minRuns times and then until the time budget is spent
// (at most maxRuns); returns the median of the run times in seconds.
double timeMedian(const std::function<void()> &f, int minRuns = 3, int maxRuns = 9,
                  double budget = 2.0)
{
    std::vector<double> times;
    const auto begin = Clock::now();
    while (int(times.size()) < maxRuns) {
        times.push_back(timedOnce(f));
        if (int(times.size()) >= minRuns && secondsSince(begin) > budget)
            break;
    }
    return median(times);
}

// The program and its references timed in turns, one run of each a turn:
// this machine's speed changes by nearly twice from one second to the
// next, and figures timed apart would compare one speed with another. Each
// ratio is the median of the turns' own.
struct Turns
{
    std::vector<std::vector<double>> times; // by turn, one time for each function

    double time(std::size_t function) const
    {
        std::vector<double> column;
        for (const std::vector<double> &turn : times)
            column.push_back(turn[function]);
        return median(column);
    }
    // The median of a's time over b's.
    double ratio(std::size_t a, std::size_t b) const
    {
        std::vector<double> ratios;
        for (const std::vector<double> &turn : times)
            ratios.push_back(turn[b] > 0 ? turn[a] / turn[b]
                                         : std::numeric_limits<double>::infinity());
        return median(ratios);
    }
};

// Each function times itself, once or as the median of a few runs.
Turns inTurns(const std::vector<std::function<double()>> &functions, int minTurns, int maxTurns,
              double budget)
{
    Turns turns;
    const auto begin = Clock::now();
    while (int(turns.times.size()) < maxTurns) {
        std::vector<double> turn;
        for (const std::function<double()> &f : functions)
            turn.push_back(f());
        turns.times.push_back(std::move(turn));
        if (int(turns.times.size()) >= minTurns && secondsSince(begin) > budget)
            break;
    }
    return turns;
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

// One row of the table. A figure without a floor passes a negative one; a
// figure that is not a time gives its own texts.
void printRow(const QString &figure, const QString &program, const QString &floor,
              const QString &ratio, const QString &goal, const QString &note = {})
{
    printLine(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
                  .arg(figure, program, floor, ratio, goal, note));
}

void printTimes(const QString &figure, double program, double floor, const QString &goal,
                const QString &note = {}, std::optional<double> ratio = std::nullopt)
{
    if (!ratio && floor > 0)
        ratio = program / floor;
    printRow(figure, formatTime(program), floor < 0 ? QStringLiteral("–") : formatTime(floor),
             ratio ? QStringLiteral("%1").arg(*ratio, 0, 'f', 2) : QStringLiteral("–"), goal, note);
}

void printHeader()
{
    printRow(QStringLiteral("figure"), QStringLiteral("program"), QStringLiteral("floor"),
             QStringLiteral("ratio"), QStringLiteral("goal"), QStringLiteral("notes"));
    printLine(QStringLiteral("|---|---|---|---|---|---|"));
}

QString met(bool yes)
{
    return yes ? QStringLiteral("met") : QStringLiteral("NOT met");
}

QString databasePath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("lumidex.mdb"));
}

// A connection of the floors' own through the C API.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(m_db); }
    sqlite3 *handle() const { return m_db; }

    // The first column of every row, as UTF-8.
    std::vector<std::string> texts(const char *sql, const std::vector<std::string> &textParams = {},
                                   const std::vector<int> &intParams = {})
    {
        std::vector<std::string> out;
        sqlite3_stmt *stmt = prepare(sql);
        if (!stmt)
            return out;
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

    // Every value of the first column into one buffer, with the end of
    // each: the cheapest read of a list of names.
    std::size_t intoBuffer(const char *sql, std::string *buffer, std::vector<quint32> *ends)
    {
        sqlite3_stmt *stmt = prepare(sql);
        if (!stmt)
            return 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            buffer->append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                           std::size_t(sqlite3_column_bytes(stmt, 0)));
            ends->push_back(quint32(buffer->size()));
        }
        sqlite3_finalize(stmt);
        return ends->size();
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            printLine(QStringLiteral("floor: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        return stmt;
    }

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

    // Every value of the first column into one buffer, with the end of
    // each.
    std::size_t intoBuffer(const char *sql, std::string *buffer, std::vector<quint32> *ends)
    {
        for (const std::string &text : texts(sql)) {
            buffer->append(text);
            ends->push_back(quint32(buffer->size()));
        }
        return ends->size();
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

// The cheapest read of every name into one buffer: through the C API from
// the file, through libpq from the server that lumidex.ini in dir names.
void readNamesInto(const QString &dir, std::string *buffer, std::vector<quint32> *ends)
{
    const DatabaseSettings settings = DatabaseSettings::read(dir, dir);
    if (settings.isServer())
        RawServer(settings).intoBuffer("SELECT name FROM winfun", buffer, ends);
    else
        RawDatabase(databasePath(dir)).intoBuffer("SELECT name FROM winfun", buffer, ends);
}

// Shows the widget and handles events until it has painted.
void showPainted(QWidget *widget)
{
    struct PaintSeen : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } seen;
    widget->installEventFilter(&seen);
    widget->show();
    QElapsedTimer timer;
    timer.start();
    while (!seen.painted && timer.elapsed() < 2000)
        QCoreApplication::processEvents();
    widget->removeEventFilter(&seen);
}

// Child processes: the program's start-up, the floor's, and the resident
// memory of the window with its lists.
int childMain(const QString &mode, const QString &dir)
{
    if (mode == QLatin1String("--startup-program")) {
        TForm1 form(dir);
        showPainted(&form);
        return child<SortedListBox>(&form, "ListBox1")->count() > 0 ? 0 : 1;
    }
    if (mode == QLatin1String("--startup-floor")) {
        QWidget window;
        window.resize(800, 600);
        showPainted(&window);
        std::string buffer;
        std::vector<quint32> ends;
        readNamesInto(dir, &buffer, &ends);
        return ends.empty() ? 1 : 0;
    }
    TForm1 form(dir);
    showPainted(&form);
    const int names = child<SortedListBox>(&form, "ListBox1")->count();
    printLine(QStringLiteral("%1 %2").arg(residentKilobytes()).arg(names));
    return 0;
}

// Answers every message box the window opens with OK, at once.
class BoxAccepter : public QObject
{
public:
    BoxAccepter() { qApp->installEventFilter(this); }
    ~BoxAccepter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(object))
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        }
        return false;
    }
};

struct Run
{
    QString dir;
    int size;
    // On a server: the database that lumidex.ini in dir names.
    std::optional<DatabaseSettings> server;
};

class Bench
{
public:
    Bench(const QString &program, const QString &emptyDir)
        : m_program(program), m_emptyDir(emptyDir)
    {
    }

    void startup(const Run &run);
    void typeAhead(const Run &run);
    struct SearchCase
    {
        QString keyword;
        bool filtered;
    };
    void searches(const Run &run, const QList<SearchCase> &named, const QList<SearchCase> &mix);
    void olderFiles(const Run &run, const QList<SearchCase> &cases);
    void entries(const Run &run);
    void entriesAcrossSizes(const Run &small, const Run &large);
    void memory(const Run &run);
    void indexSize(const Run &run);

private:
    // One run of this program in a child's mode, timed.
    double processTime(const QString &mode, const QString &dir);
    // The names of all entries into one buffer, as the floors list them.
    void readAllNames(const Run &run);

    QString m_program;
    QString m_emptyDir;
    std::string m_names;
    std::vector<quint32> m_ends;
};

double Bench::processTime(const QString &mode, const QString &dir)
{
    return timedOnce([&] {
        QProcess process;
        process.start(m_program, {mode, dir});
        process.waitForFinished(300000);
    });
}

// (1) Start-up: a process that starts Qt, shows its window painted and
// reads the names; the floor does the same with an empty window and one
// buffer of names. The two in turns.
void Bench::startup(const Run &run)
{
    const Turns processes =
        inTurns({[&] { return processTime(QStringLiteral("--startup-program"), run.dir); },
                 [&] { return processTime(QStringLiteral("--startup-floor"), run.dir); }},
                5, 9, 10.0);
    const double ratio = processes.ratio(0, 1);
    printTimes(QStringLiteral("start-up, a process showing the window with both lists"),
               processes.time(0), processes.time(1),
               QStringLiteral("<= 1.5x: ") + met(ratio <= 1.5),
               QStringLiteral("floor: a process with an empty Qt window and every name in one "
                              "buffer"),
               ratio);

    const Turns inProcess =
        inTurns({[&] {
                     return timedOnce([&] {
                         TForm1 form(run.dir);
                         showPainted(&form);
                     });
                 },
                 [&] {
                     return timedOnce([&] {
                         QWidget window;
                         window.resize(800, 600);
                         showPainted(&window);
                         std::string buffer;
                         std::vector<quint32> ends;
                         RawDatabase(databasePath(run.dir))
                             .intoBuffer("SELECT name FROM winfun", &buffer, &ends);
                     });
                 }},
                3, 9, 6.0);
    const double inProcessRatio = inProcess.ratio(0, 1);
    printTimes(QStringLiteral("start-up in the process (window shown, painted)"), inProcess.time(0),
               inProcess.time(1), QStringLiteral("<= 1.5x: ") + met(inProcessRatio <= 1.5), {},
               inProcessRatio);
}

void Bench::readAllNames(const Run &run)
{
    m_names.clear();
    m_ends.clear();
    readNamesInto(run.dir, &m_names, &m_ends);
}

// (2) Type-ahead: FindInIndex as the handler runs it, the lookup and the
// selection moved, against the lookup alone in a sorted vector.
void Bench::typeAhead(const Run &run)
{
    TForm1 form(run.dir);
    showPainted(&form);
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
        // FindInIndex's own steps.
        const int row = list->findPrefix(prefix);
        if (row >= 0)
            list->setItemIndex(row);
        programTimes.push_back(secondsSince(start));
        start = Clock::now();
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                                         [](const QString &a, const QString &b) {
                                             return a.compare(b, Qt::CaseInsensitive) < 0;
                                         });
        sink += int(it - sorted.begin());
        floorTimes.push_back(secondsSince(start));
        if (random.bounded(50) == 0)
            QCoreApplication::processEvents(); // paint now and then, as the user sees it
    }
    const double p50 = median(programTimes), p99 = quantile(programTimes, 0.99);
    printTimes(QStringLiteral("FindInIndex (lookup and selection), median"), p50,
               median(floorTimes), QStringLiteral("<= 10 µs: ") + met(p50 <= 10e-6),
               QStringLiteral("floor: std::lower_bound alone%1").arg(sink == 42 ? " " : ""));
    printTimes(QStringLiteral("FindInIndex (lookup and selection), p99"), p99,
               quantile(floorTimes, 0.99), QStringLiteral("<= 20 µs: ") + met(p99 <= 20e-6));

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
    const double key = median(keyTimes);
    printTimes(QStringLiteral("keystroke in Edit1, painted, median"), key, -1,
               QStringLiteral("< 8 ms: ") + met(key < 8e-3),
               QStringLiteral("max %1; %2 wrong selections, %3 unpainted")
                   .arg(formatTime(*std::max_element(keyTimes.begin(), keyTimes.end())))
                   .arg(wrong)
                   .arg(unpainted));
}

// The plain statement of the search, as the program ran it before any index:
// every name it finds, through the C API.
std::vector<std::string> plainScan(RawDatabase &db, const QString &keyword,
                                   const std::optional<QString> &library,
                                   const std::optional<int> &category)
{
    QString sql =
        QStringLiteral("SELECT name FROM winfun WHERE (name LIKE ?1 OR \"explain\" LIKE ?1"
                       " OR other LIKE ?1 OR others LIKE ?1)");
    std::vector<std::string> textParams = {
        (QLatin1Char('%') + keyword + QLatin1Char('%')).toStdString()};
    std::vector<int> intParams;
    if (library) {
        sql += QStringLiteral(" AND libsclass=?2 AND class=?3");
        textParams.push_back(library->toStdString());
        intParams.push_back(*category);
    }
    return db.texts(sql.toUtf8().constData(), textParams, intParams);
}

// The search's conditions on a server, read as the engine compares: ASCII
// letters folded, "\\" an ordinary character.
std::vector<std::string> serverScan(RawServer &db, const QString &keyword,
                                    const std::optional<QString> &library,
                                    const std::optional<int> &category)
{
    QString sql = QStringLiteral(
        "SELECT name FROM winfun WHERE (lower(name COLLATE \"C\") LIKE $1"
        " OR lower(\"explain\" COLLATE \"C\") LIKE $1 OR lower(other COLLATE \"C\") LIKE $1"
        " OR lower(others COLLATE \"C\") LIKE $1)");
    QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    std::vector<std::string> params = {PostgresEngine::folded(pattern).toStdString()};
    if (library) {
        sql += QStringLiteral(" AND lower(libsclass COLLATE \"C\") = $2 AND class = $3");
        params.push_back(library->toStdString());
        params.push_back(std::to_string(*category));
    }
    return db.texts(sql.toUtf8().constData(), params);
}

// The keys the program's own search statement finds, through the C API: the
// same narrowed query without the program around it.
std::vector<qint64> narrowedKeys(sqlite3 *db, const Statement &statement)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return {};
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(statement.bindings.size()));
    for (const auto &[placeholder, value] : statement.bindings) {
        const int index = sqlite3_bind_parameter_index(stmt, placeholder.toUtf8().constData());
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, index, value.toLongLong());
        } else {
            texts.push_back(value.toString().toUtf8());
            sqlite3_bind_text(stmt, index, texts.back().constData(), int(texts.back().size()),
                              SQLITE_STATIC);
        }
    }
    std::vector<qint64> keys;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) != SQLITE_BLOB) {
            keys.push_back(sqlite3_column_int64(stmt, 0));
            continue;
        }
        // Keys handed over at once by lumidex_keys().
        const std::size_t count = std::size_t(sqlite3_column_bytes(stmt, 0)) / sizeof(qint64);
        keys.resize(count);
        if (count > 0)
            std::memcpy(keys.data(), sqlite3_column_blob(stmt, 0), count * sizeof(qint64));
    }
    sqlite3_finalize(stmt);
    return keys;
}

// The keys the program's search statements find: those all of found find,
// but those except finds; with nothing in found, how many keys are left of
// the table's (the floor does not list them).
std::size_t narrowedQuery(sqlite3 *db, const SqliteEngine::KeyStatements &statements,
                          std::size_t entries)
{
    using Keys = std::vector<qint64>;
    const auto sorted = [&](const Statement &statement) {
        Keys keys = narrowedKeys(db, statement);
        // The indexes give their keys in order already.
        if (!std::is_sorted(keys.begin(), keys.end()))
            std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto both = [](const Keys &a, const Keys &b) {
        Keys result;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
        return result;
    };
    const auto without = [](const Keys &a, const Keys &b) {
        Keys result;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
        return result;
    };
    // The rows among keys the search checks, on this one connection, where
    // the program checks many on more.
    const auto checked = [&](const KeywordSearch &search, const Keys &keys) {
        return keys.empty() ? Keys()
                            : sorted(search.among(QList<qint64>(keys.begin(), keys.end())));
    };

    Keys except;
    if (statements.except)
        except = sorted(*statements.except);
    if (statements.exceptChecked && !except.empty())
        except = without(except, checked(*statements.exceptChecked, except));
    if (statements.found.isEmpty() && !statements.words && !statements.checked)
        return entries - except.size();
    Keys keys;
    qsizetype next = 0;
    if (statements.words) {
        const Keys words = sorted(KeywordSearch::indexKeys(statements.words->words));
        const Keys candidates = sorted(KeywordSearch::indexKeys(statements.words->candidates));
        const Keys held = both(candidates, words);
        const Keys rest = checked(statements.words->check, without(candidates, words));
        std::set_union(held.begin(), held.end(), rest.begin(), rest.end(),
                       std::back_inserter(keys));
    } else if (statements.checked) {
        Keys candidates = sorted(KeywordSearch::indexKeys(statements.checked->index));
        for (const Statement &statement : statements.found)
            candidates = both(candidates, sorted(statement));
        keys = checked(statements.checked->check, candidates);
        next = statements.found.size();
    } else {
        keys = sorted(statements.found.first());
        next = 1;
    }
    for (qsizetype i = next; i < statements.found.size(); ++i)
        keys = both(keys, sorted(statements.found.at(i)));
    return except.empty() ? keys.size() : without(keys, except).size();
}

QString olderCopy(const Run &run, SearchIndex::Kind kind);

// (3) Keyword searches: the search button, its result list filled and
// painted, against the same narrowed query through the C API (the floor),
// the plain scan (the old way) and, for a result that holds most of the
// table, listing that many names from memory.
void Bench::searches(const Run &run, const QList<SearchCase> &named, const QList<SearchCase> &mix)
{
    readAllNames(run);
    TForm1 form(run.dir);
    child<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
    showPainted(&form);
    auto *edit = child<QLineEdit>(&form, "Edit2");
    auto *libraries = child<QComboBox>(&form, "ComboBox3");
    auto *categories = child<QComboBox>(&form, "ComboBox2");
    auto *button = child<QPushButton>(&form, "Button3");
    auto *results = child<SortedListBox>(&form, "ListBox2");
    // The plain scan as it ran before there was any index; on a server the
    // search's conditions read by a sequential scan, no index asked, which
    // is there the floor too.
    std::optional<RawDatabase> scanDb;
    std::optional<RawServer> scanServer;
    ConnectionHandle handle(QStringLiteral("bench-floor"));
    SqliteEngine engine(databasePath(run.dir));
    if (run.server) {
        scanServer.emplace(*run.server);
        for (const char *setting : {"SET enable_indexscan = off", "SET enable_bitmapscan = off",
                                    "SET enable_indexonlyscan = off"})
            scanServer->texts(setting);
    } else {
        scanDb.emplace(databasePath(olderCopy(run, SearchIndex::Kind::None)));
        engine.open(handle);
    }
    const QString library = QStringLiteral("kernel32");
    const int category = 12;

    std::vector<double> mixTimes;
    double worstSpeedUp = 1e9;
    QString worstKeyword;
    QStringList missed;
    int different = 0;
    const auto measure = [&](const SearchCase &c, bool print) {
        const std::optional<QString> lib = c.filtered ? std::optional(library) : std::nullopt;
        const std::optional<int> cat = c.filtered ? std::optional(category) : std::nullopt;
        edit->setText(c.keyword);
        libraries->setCurrentIndex(c.filtered ? libraries->findText(library) : 0);
        categories->setCurrentIndex(c.filtered ? category + 1 : 0);
        button->click(); // warm
        std::vector<std::string> found;
        const auto scanOnce = [&] {
            return timedOnce([&] {
                found = run.server ? serverScan(*scanServer, c.keyword, lib, cat)
                                   : plainScan(*scanDb, c.keyword, lib, cat);
            });
        };
        std::optional<SqliteEngine::KeyStatements> narrowed;
        if (!run.server)
            narrowed = engine.keyStatements(handle.database(), {c.keyword, lib, cat});
        // Listing as many names from memory, as many as the scan found in
        // the turn: copied out of one buffer.
        const auto listAsMany = [&] {
            const std::size_t count = std::min(found.size(), m_ends.size());
            std::string copy;
            std::vector<quint32> ends;
            ends.reserve(count);
            copy.append(m_names.data(), count ? m_ends[count - 1] : 0);
            for (std::size_t i = 0; i < count; ++i)
                ends.push_back(m_ends[i]);
        };
        // The click and the floor warmed in each turn, as they were before
        // it: after the scan the caches hold none of their data.
        const auto warmed = [](const std::function<void()> &f) {
            f();
            return timeMedian(f, 3, 3, 0);
        };
        const auto click = [&] {
            button->click();
            QCoreApplication::processEvents();
        };
        const auto narrowedRead = [&] {
            narrowedQuery(sqliteHandle(handle.database()), *narrowed, m_ends.size());
        };
        const Turns turns = inTurns({[&] { return warmed(click); },
                                     // On a server the floor is the scan.
                                     [&] { return narrowed ? warmed(narrowedRead) : 0.0; },
                                     scanOnce, [&] { return timeMedian(listAsMany, 3, 3, 0); }},
                                    print ? 3 : 1, 7, 1.0);
        enum
        {
            Program,
            Floor,
            Scan,
            Listing
        };
        const double program = turns.time(Program);
        const double scan = turns.time(Scan);
        const double floor = narrowed ? turns.time(Floor) : scan;
        const double floorRatio = turns.ratio(Program, narrowed ? Floor : Scan);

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
        if (!same)
            ++different;

        const double list = turns.time(Listing);
        const double speedUp = turns.ratio(Scan, Program);
        const bool most = 2 * found.size() >= m_ends.size();
        const bool goal = speedUp >= 20 || (most && turns.ratio(Program, Listing) <= 2);
        const QString named = QLatin1Char('"') + c.keyword + QLatin1Char('"') +
                              (c.filtered ? QStringLiteral(" + filters") : QString());
        if (speedUp < worstSpeedUp) {
            worstSpeedUp = speedUp;
            worstKeyword = named;
        }
        if (!goal)
            missed.append(QStringLiteral("%1 %2x").arg(named).arg(speedUp, 0, 'f', 1));
        mixTimes.push_back(program);
        if (print)
            printTimes(QStringLiteral("search \"%1\" (%2 chars)%3")
                           .arg(c.keyword)
                           .arg(c.keyword.size())
                           .arg(c.filtered ? QStringLiteral(" + filters") : QString()),
                       program, floor,
                       QStringLiteral(">= 20x scan%1: %2")
                           .arg(most ? QStringLiteral(" or <= 2x listing") : QString())
                           .arg(met(goal)),
                       QStringLiteral("%1 found, %2; scan %3 = %4x faster than the scan%5")
                           .arg(found.size())
                           .arg(same ? QStringLiteral("identical") : QStringLiteral("DIFFERENT"))
                           .arg(formatTime(scan))
                           .arg(speedUp, 0, 'f', 1)
                           .arg(most ? QStringLiteral("; listing as many from memory %1")
                                           .arg(formatTime(list))
                                     : QString()),
                       floorRatio);
    };
    for (const SearchCase &c : named)
        measure(c, true);
    mixTimes.clear();
    worstSpeedUp = 1e9;
    missed.clear();
    different = 0;
    for (const SearchCase &c : mix)
        measure(c, false);
    const double p99 = quantile(mixTimes, 0.99);
    printTimes(QStringLiteral("search, mix of %1 keywords, p99").arg(mix.size()), p99, -1,
               QStringLiteral("< 100 ms at 1M: ") + met(p99 < 0.1),
               QStringLiteral("median %1; slowest against the scan %2x (%3); %4 results "
                              "different; %5 of %6 under 20x the scan (and not the listing's "
                              "2x)%7")
                   .arg(formatTime(median(mixTimes)))
                   .arg(worstSpeedUp, 0, 'f', 1)
                   .arg(worstKeyword)
                   .arg(different)
                   .arg(missed.size())
                   .arg(mix.size())
                   .arg(missed.isEmpty() ? QString() : QStringLiteral(": ") + missed.join(", ")));
}

// A copy of the database in the shape an earlier version made it: without
// a search index, or with the trigram index.
QString olderCopy(const Run &run, SearchIndex::Kind kind)
{
    const QString dir = run.dir + (kind == SearchIndex::Kind::None ? QStringLiteral("-noindex")
                                                                   : QStringLiteral("-trigram"));
    const QString path = databasePath(dir);
    if (QFile::exists(path))
        return dir;
    QDir().mkpath(dir);
    QFile::copy(databasePath(run.dir), path + QStringLiteral(".new"));
    {
        ConnectionHandle handle(QStringLiteral("bench-older"));
        SqliteEngine(path + QStringLiteral(".new")).open(handle);
        QSqlDatabase &db = handle.database();
        QStringList statements = {"DROP TRIGGER winfun_index_insert",
                                  "DROP TRIGGER winfun_index_delete",
                                  "DROP TRIGGER winfun_index_update",
                                  "DROP TRIGGER winfun_index_replace_insert",
                                  "DROP TRIGGER winfun_index_replace_update",
                                  "DROP TABLE winfun_ngram",
                                  "DROP TABLE winfun_absent",
                                  "DROP TABLE winfun_index_log",
                                  "DROP TRIGGER winfun_pieces_insert",
                                  "DROP TRIGGER winfun_pieces_delete",
                                  "DROP TRIGGER winfun_pieces_update",
                                  "DROP TRIGGER winfun_pieces_replace_insert",
                                  "DROP TRIGGER winfun_pieces_replace_update",
                                  "DROP TABLE winfun_pieces",
                                  "DROP TABLE winfun_pieces_log",
                                  "DROP INDEX winfun_filter",
                                  "DROP INDEX winfun_category"};
        if (kind == SearchIndex::Kind::Trigram) {
            statements += SearchIndex::trigramSchema();
            statements.append("INSERT INTO winfun_search(winfun_search) VALUES ('rebuild')");
        }
        statements.append("VACUUM");
        for (const QString &sql : statements)
            Statement{sql, {}}.run(db);
    }
    QFile::rename(path + QStringLiteral(".new"), path);
    return dir;
}

void Bench::olderFiles(const Run &run, const QList<SearchCase> &cases)
{
    for (const auto kind : {SearchIndex::Kind::None, SearchIndex::Kind::Trigram}) {
        const Run older{olderCopy(run, kind), run.size, std::nullopt};
        TForm1 form(older.dir);
        auto *edit = child<QLineEdit>(&form, "Edit2");
        auto *button = child<QPushButton>(&form, "Button3");
        auto *results = child<SortedListBox>(&form, "ListBox2");
        RawDatabase scanDb(databasePath(older.dir));
        for (const SearchCase &c : cases) {
            edit->setText(c.keyword);
            const double program = timeMedian([&] { button->click(); }, 1, 3, 1.0);
            std::vector<std::string> found;
            const double scan =
                timeMedian([&] { found = plainScan(scanDb, c.keyword, {}, {}); }, 1, 1, 1.0);
            printTimes(QStringLiteral("search \"%1\", file %2")
                           .arg(c.keyword, kind == SearchIndex::Kind::None
                                               ? QStringLiteral("without index")
                                               : QStringLiteral("with the earlier trigram index")),
                       program, scan, QStringLiteral("correct"),
                       QStringLiteral("floor: the plain scan; %1 found, %2")
                           .arg(found.size())
                           .arg(results->count() == int(found.size())
                                    ? QStringLiteral("same count")
                                    : QStringLiteral("DIFFERENT")));
        }
    }
}

// (4) Showing, saving and bookmarking one entry, the buttons as a whole,
// and the saved name's place in the index list.

// The entry buttons on a window of their own, one action at a time, each
// timed, the message boxes answered by a BoxAccepter. The entries it saves
// go again when it goes, so that later runs find the same table.
class EntryActions
{
public:
    explicit EntryActions(const Run &run)
        : m_run(run), m_form(run.dir), m_list(child<SortedListBox>(&m_form, "ListBox1")),
          m_marks(child<SortedListBox>(&m_form, "ListBox3")), m_random(11)
    {
        showPainted(&m_form);
    }
    ~EntryActions()
    {
        const char *removeSaved = "DELETE FROM winfun WHERE name LIKE 'BenchNewEntry%'";
        if (m_run.server)
            RawServer(*m_run.server).texts(removeSaved);
        else
            RawDatabase(databasePath(m_run.dir)).texts(removeSaved);
        // The index takes the removal at once, not during the next run.
        try {
            FunctionStore store(DatabaseSettings::read(m_run.dir, m_run.dir));
            store.OpenStore();
            store.SearchNames(QStringLiteral("zz"), std::nullopt, std::nullopt);
        } catch (const StoreError &error) {
            printLine(QStringLiteral("(the index did not take the removal now: %1)")
                          .arg(error.message()));
        }
    }

    // A random entry shown.
    double show()
    {
        m_list->setItemIndex(int(m_random.bounded(quint32(m_list->count()))));
        m_shown = m_list->item(m_list->itemIndex());
        return timed(child<QPushButton>(&m_form, "Button1"));
    }
    // The entry shown bookmarked, and the bookmark taken off again; none
    // when it was bookmarked already.
    std::optional<double> bookmark()
    {
        const int row = m_marks->findPrefix(m_shown);
        if (row >= 0 && m_marks->item(row) == m_shown)
            return std::nullopt;
        const double time = timed(child<QPushButton>(&m_form, "Button6"));
        for (int marked = 0; marked < m_marks->count(); ++marked) {
            if (m_marks->item(marked) == m_shown) {
                m_marks->setItemIndex(marked);
                child<QPushButton>(&m_form, "Button4")->click();
                break;
            }
        }
        return time;
    }
    // A new entry typed in add mode, saved and confirmed.
    double save()
    {
        auto *add = child<QPushButton>(&m_form, "Button7");
        const QString name =
            QStringLiteral("BenchNewEntry%1x%2").arg(m_saved++).arg(m_random.generate());
        add->click();
        child<QLineEdit>(&m_form, "Edit4")->setText(name);
        child<QComboBox>(&m_form, "ComboBox4")->setCurrentIndex(9); // user32
        child<QPlainTextEdit>(&m_form, "Memo1")
            ->setPlainText(
                QStringLiteral(
                    "Declare Function %1 Lib \"user32\" Alias \"%1\" (ByVal hwnd As Long) As Long")
                    .arg(name));
        child<QPlainTextEdit>(&m_form, "Memo4")
            ->setPlainText(QStringLiteral("该函数获取指定窗口的句柄 %1，如果成功返回非零。")
                               .arg(name)
                               .repeated(3));
        child<QPlainTextEdit>(&m_form, "Memo2")
            ->setPlainText(QStringLiteral("hwnd：窗口句柄\n").repeated(15));
        child<QPlainTextEdit>(&m_form, "Memo3")
            ->setPlainText(QStringLiteral("ret = %1(hwnd)\n").arg(name).repeated(25));
        return timed(add);
    }
    // A name into the index list alone.
    double listInsert()
    {
        return timedOnce([&] {
            m_list->addItem(
                QStringLiteral("BenchListed%1x%2").arg(m_listed++).arg(m_random.generate()));
        });
    }
    // What the search index costs for each entry saved so far, taken at the
    // next search.
    double indexInsert()
    {
        auto *edit = child<QLineEdit>(&m_form, "Edit2");
        auto *search = child<QPushButton>(&m_form, "Button3");
        edit->setText(QStringLiteral("BenchNewEntry"));
        const double catchUp = timedOnce([&] { search->click(); });
        edit->setText(QStringLiteral("BenchNewEntry"));
        const double searchAlone = timeMedian([&] { search->click(); });
        return std::max(0.0, catchUp - searchAlone) / std::max(1, m_saved);
    }

private:
    static double timed(QPushButton *button)
    {
        return timedOnce([button] { button->click(); });
    }

    const Run &m_run;
    TForm1 m_form;
    SortedListBox *m_list;
    SortedListBox *m_marks;
    QRandomGenerator m_random;
    QString m_shown;
    int m_saved = 0;
    int m_listed = 0;
};

void Bench::entries(const Run &run)
{
    BoxAccepter accepter;
    EntryActions actions(run);
    std::vector<double> showTimes, bookmarkTimes, saveTimes, listTimes;
    for (int i = 0; i < 40; ++i) {
        showTimes.push_back(actions.show());
        if (const auto time = actions.bookmark())
            bookmarkTimes.push_back(*time);
    }
    for (int i = 0; i < 30; ++i)
        saveTimes.push_back(actions.save());
    for (int i = 0; i < 30; ++i)
        listTimes.push_back(actions.listInsert());

    printTimes(QStringLiteral("show an entry (Button1)"), median(showTimes), -1,
               QStringLiteral("see below"));
    printTimes(QStringLiteral("save a new entry (Button7, confirmed)"), median(saveTimes), -1,
               QStringLiteral("see below"));
    printTimes(QStringLiteral("bookmark an entry (Button6)"), median(bookmarkTimes), -1,
               QStringLiteral("see below"));
    printTimes(QStringLiteral("the saved name into ListBox1"), median(listTimes), -1,
               QStringLiteral("flat in N"));
    printTimes(QStringLiteral("search index insert, per saved entry"), actions.indexInsert(), -1,
               QStringLiteral("reported"), QStringLiteral("taken at the next search"));
}

// The same actions at the largest size against the smallest, on two windows
// open side by side, the two in turns.
void Bench::entriesAcrossSizes(const Run &small, const Run &large)
{
    BoxAccepter accepter;
    EntryActions at(large), against(small);
    const auto compare = [](const QString &label, const std::vector<std::vector<double>> &turns,
                            double goal) {
        const Turns paired{turns};
        const double ratio = paired.ratio(0, 1);
        printTimes(label, paired.time(0), paired.time(1),
                   QStringLiteral("<= %1x: %2").arg(goal, 0, 'f', 1).arg(met(ratio <= goal)),
                   QStringLiteral("floor: the same at the smallest size, in turns"), ratio);
    };
    // A turn is two actions on each window, in the order at, against,
    // against, at: an action right after the other window's runs slower,
    // the caches holding the other's data, whichever size it is (one order
    // kept for every turn made the same sizes' ratio 0.85 or 1.26). A
    // turn's time on a window is the mean of its two actions.
    const auto both = [](const auto &onAt, const auto &onAgainst) {
        const std::optional<double> at1 = onAt(), against1 = onAgainst(), against2 = onAgainst(),
                                    at2 = onAt();
        std::optional<std::vector<double>> turn;
        if (at1 && at2 && against1 && against2)
            turn = std::vector<double>{(*at1 + *at2) / 2, (*against1 + *against2) / 2};
        return turn;
    };
    std::vector<std::vector<double>> shows, bookmarks, saves, inserts;
    const auto add = [](std::vector<std::vector<double>> &turns,
                        const std::optional<std::vector<double>> &turn) {
        if (turn)
            turns.push_back(*turn);
    };
    for (int i = 0; i < 20; ++i) {
        add(shows, both([&] { return at.show(); }, [&] { return against.show(); }));
        add(bookmarks, both([&] { return at.bookmark(); }, [&] { return against.bookmark(); }));
    }
    for (int i = 0; i < 15; ++i)
        add(saves, both([&] { return at.save(); }, [&] { return against.save(); }));
    for (int i = 0; i < 15; ++i)
        add(inserts, both([&] { return at.listInsert(); }, [&] { return against.listInsert(); }));
    compare(QStringLiteral("show an entry (Button1)"), shows, 1.2);
    compare(QStringLiteral("save a new entry (Button7, confirmed)"), saves, 1.2);
    compare(QStringLiteral("bookmark an entry (Button6)"), bookmarks, 1.2);
    compare(QStringLiteral("the saved name into ListBox1"), inserts, 1.2);
}

// (5) Resident memory of the window with its lists, per name: the median of
// a few processes, as one start-up differs from the next by some hundred
// kilobytes (at 30,000 names, 7 bytes a name).
std::pair<qint64, int> residentOf(const QString &program, const QString &dir)
{
    std::vector<qint64> resident;
    int names = 0;
    for (int i = 0; i < 5; ++i) {
        QProcess process;
        process.start(program, {QStringLiteral("--resident"), dir});
        process.waitForFinished(300000);
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        resident.push_back(fields.value(0).toLongLong());
        names = fields.value(1).toInt();
    }
    std::nth_element(resident.begin(), resident.begin() + 2, resident.end());
    return {resident[2], names};
}

void Bench::memory(const Run &run)
{
    const auto empty = residentOf(m_program, m_emptyDir);
    const auto loaded = residentOf(m_program, run.dir);
    const double perName =
        loaded.second > 0 ? double(loaded.first - empty.first) * 1024 / loaded.second : 0;
    printRow(QStringLiteral("memory per listed name"),
             QStringLiteral("%1 bytes").arg(perName, 0, 'f', 1), QStringLiteral("–"),
             QStringLiteral("–"), QStringLiteral("<= 32 bytes: ") + met(perName <= 32),
             QStringLiteral("(RSS %1 KB − %2 KB on an empty file) ÷ %3 names")
                 .arg(loaded.first)
                 .arg(empty.first)
                 .arg(loaded.second));
}

// (6) The size of the search index: the file against a copy without it.
void Bench::indexSize(const Run &run)
{
    const qint64 with = QFileInfo(databasePath(run.dir)).size();
    const qint64 without = QFileInfo(databasePath(olderCopy(run, SearchIndex::Kind::None))).size();
    const qint64 trigram =
        QFileInfo(databasePath(olderCopy(run, SearchIndex::Kind::Trigram))).size();
    // Each term a search asks for is looked up in every b-tree of its
    // index: the saves of earlier runs add small ones.
    QStringList trees;
    RawDatabase file(databasePath(run.dir));
    for (const char *table : {"winfun_ngram", "winfun_absent", "winfun_pieces"}) {
        const std::vector<std::string> count = file.texts(
            (std::string("SELECT count(DISTINCT segid) FROM ") + table + "_idx").c_str());
        trees.append(QString::fromStdString(count.empty() ? "?" : count.front()));
    }
    printRow(QStringLiteral("search index size"),
             QStringLiteral("%1 MB").arg((with - without) / 1e6, 0, 'f', 0), QStringLiteral("–"),
             QStringLiteral("–"), QStringLiteral("reported"),
             QStringLiteral("file %1 MB, without index %2 MB, earlier trigram index %3 MB%4")
                 .arg(with / 1e6, 0, 'f', 0)
                 .arg(without / 1e6, 0, 'f', 0)
                 .arg((trigram - without) / 1e6, 0, 'f', 0)
                 .arg(QStringLiteral("; b-trees (n-gram, absent, pieces) ") +
                      trees.join(QStringLiteral(", "))));
}

// Chinese keywords as a user would copy them from a description: the start
// of a run of Chinese text in one entry that every size holds.
QString chinesePhrase(const QString &dir)
{
    RawDatabase db(databasePath(dir));
    const std::vector<std::string> texts = db.texts("SELECT \"explain\" FROM winfun WHERE id=100");
    const QString text = texts.empty() ? QString() : QString::fromStdString(texts.front());
    QString phrase;
    for (qsizetype i = 0; i < text.size() && phrase.size() < 6; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x4E00 && c <= 0x9FFF)
            phrase += text.at(i);
        else
            phrase.clear();
    }
    return phrase;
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
        "最省的方式做同样的事）并列，列成表：项目、程序、下限、比值、目标。它只测量，不判定失败。\n"
        "数据库按种子生成，保存在缓存文件夹中供以后使用；1,000,000 条的文件约 2.1 GB，\n"
        "第一次生成约需六分钟，另加几分钟生成旧版形式的副本。"));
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
        {QStringLiteral("server"), QStringLiteral("也在 PostgreSQL 服务器上测同样的各项（下限用 "
                                                  "libpq）；服务器的数据也保存在缓存文件夹中。")});
    // The children that measure one start-up of the window or of its floor,
    // and the memory of one window.
    const QStringList children = {QStringLiteral("resident"), QStringLiteral("startup-program"),
                                  QStringLiteral("startup-floor")};
    for (const QString &name : children) {
        QCommandLineOption option(name, QString(), QStringLiteral("DIR"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        commandLine.addOption(option);
    }
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    for (const QString &name : children) {
        if (commandLine.isSet(name))
            return childMain(QStringLiteral("--") + name, commandLine.value(name));
    }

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

    const QString phrase = chinesePhrase(runs.front().dir);
    using Case = Bench::SearchCase;
    const QList<Case> named = {
        {"W", false},
        {"a", false},
        {"Wn", false},
        {"id", false},
        {"窗口", false},
        {"Mut", false},
        {"Window", false},
        {"MutexW", false},
        {"NULL", false},
        {"GetLastError", false},
        {"函数的", false},
        {phrase.left(1), false},
        {phrase.left(2), false},
        {phrase.left(3), false},
        {phrase.left(6), false},
        {"Get%Text", false},
        {"zzqx", false},
        {"W", true},
        {"Mut", true},
        {"Window", true},
        {phrase.left(2), true},
        {phrase.left(3), true},
    };
    // The mix: one- to many-character keywords, ASCII and Chinese, common,
    // rare and absent, with and without the filters.
    QList<Case> mix;
    {
        const QStringList keywords = {"a",
                                      "e",
                                      "x",
                                      "Q",
                                      "_",
                                      "W",
                                      "的",
                                      "窗",
                                      "id",
                                      "Wn",
                                      "DC",
                                      "te",
                                      "窗口",
                                      "句柄",
                                      "函数",
                                      "调用",
                                      "Get",
                                      "Mut",
                                      "exW",
                                      "WND",
                                      "函数的",
                                      "指定窗",
                                      "返回值",
                                      "Nt",
                                      "Rtl",
                                      "Window",
                                      "Handle",
                                      "Device",
                                      "Thread",
                                      "String",
                                      "NULL",
                                      "HWND",
                                      "ByVal",
                                      "DWORD",
                                      "MutexW",
                                      "GetWindowText",
                                      "CreateFile",
                                      "GetLastError",
                                      "WM_PAINT",
                                      "Win32 API",
                                      "如果成功",
                                      "获取指定窗口",
                                      "设备场景",
                                      "Get%Text",
                                      "Create_Window",
                                      "zzqx",
                                      "未找到的词",
                                      "Ω",
                                      "ß",
                                      "é",
                                      "ÄGet",
                                      "\u212a"};
        for (const QString &keyword : keywords)
            mix.append({keyword, false});
        for (const QString &keyword : keywords.mid(0, 24))
            mix.append({keyword, true});
        mix.append({phrase.left(2), false});
        mix.append({phrase.left(4), false});
    }

    Bench bench(app.applicationFilePath(), emptyDir);
    // Every figure for each size, on the file or on the server.
    const auto measure = [&](const std::vector<Run> &measured) {
        for (const Run &run : measured) {
            const auto runStart = Clock::now();
            if (run.server)
                printLine(QStringLiteral("\n%1 entries on PostgreSQL (%2)\n")
                              .arg(run.size)
                              .arg(run.server->name));
            else
                printLine(QStringLiteral("\n%1 entries (%2 MB)\n")
                              .arg(run.size)
                              .arg(QFileInfo(databasePath(run.dir)).size() / 1e6, 0, 'f', 0));
            printHeader();
            bench.startup(run);
            bench.typeAhead(run);
            bench.searches(run, named, mix);
            if (!run.server)
                bench.olderFiles(run, {{"Window", false}, {phrase.left(3), false}, {"W", false}});
            bench.entries(run);
            bench.memory(run);
            if (!run.server)
                bench.indexSize(run);
            printLine(
                QStringLiteral("\n(this size took %1)").arg(formatTime(secondsSince(runStart))));
        }

        // Two windows on one file would slow each other down: each save
        // by one discards the pages the other keeps.
        if (measured.size() < 2)
            return;
        printLine(QStringLiteral("\none entry, %1 entries against %2\n")
                      .arg(sizes.last())
                      .arg(sizes.first()));
        printHeader();
        bench.entriesAcrossSizes(measured.front(), measured.back());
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
