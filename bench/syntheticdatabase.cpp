/*
 * Builds a benchmark database of made-up function entries and keeps it on disk for reuse.
 * prepare() returns a directory already filled for the same seed and count, or has generate()
 * write the data under a temporary name and renames it once complete. generate() goes through
 * three connections in turn: one creates the schema, a raw SQLite one inserts the rows in a single
 * transaction, and one fills the search index from those rows. The row contents come from a
 * Writer, whose single random stream makes each value depend on all draws before it.
 */
#include "syntheticdatabase.h"

#include "catalog.h"
#include "connectionhandle.h"
#include "searchindex.h"
#include "sqliteengine.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>

#include <sqlite3.h>

namespace {

const QStringList Verbs = {
    "Get",  "Set",  "Create", "Delete", "Enum",   "Find",  "Query",  "Reg",  "Open", "Close",
    "Load", "Is",   "Draw",   "Show",   "Update", "Write", "Read",   "Copy", "Move", "Post",
    "Send", "Init", "Free",   "Lock",   "Unlock", "Add",   "Remove", "Map",  "Wait", "Release",
};
const QStringList Nouns = {
    "Window", "Text",    "File",      "Key",     "Value", "Device", "Context",  "Object", "Message",
    "Thread", "Process", "Handle",    "Menu",    "Item",  "Font",   "Bitmap",   "Icon",   "Cursor",
    "Rect",   "Region",  "Clipboard", "Data",    "Info",  "Path",   "Name",     "Time",   "Event",
    "Mutex",  "Printer", "Job",       "Service", "Token", "Module", "Resource", "String", "Dialog",
    "Brush",  "Pen",     "Palette",   "Color",   "Mode",  "State",  "Pos",      "DC",     "Char",
};
const QStringList Suffixes = {"", "", "", "A", "W", "Ex", "ExA", "ExW"};
// Repeated entries raise their own odds, since pick() is uniform over positions, not over distinct
// values.
const QStringList Prefixes = {"", "", "", "", "", "Nt", "Rtl", "Sh", "WNet", "Crypt", "Gdi", "Dde"};
const QStringList NonAsciiParts = {
    QStringLiteral("Ä"), QStringLiteral("é"),    QStringLiteral("Øre"),    QStringLiteral("ß"),
    QStringLiteral("Ω"), QStringLiteral("窗口"), QStringLiteral("\u212a"), QStringLiteral("Ü"),
};
const QStringList AsciiWords = {
    "NULL",   "TRUE",         "FALSE",    "HWND",   "DWORD", "LPSTR", "Long",
    "String", "GetLastError", "0",        "ByVal",  "Win32", "API",   "BOOL",
    "UINT",   "HANDLE",       "WM_PAINT", "LPRECT", "HDC",   "-1",
};
// A vocabulary of a few thousand words made of common characters, picked
// with a skew (a few words in most texts, most words in few), as in real
// descriptions.
const QString CommonChars = QStringLiteral(
    "的函数获取指定窗口句柄返回值设置文本如果成功失败参数调用用于创建删除文件设备场景消息进程线程"
    "内存注册表字体位图对象互斥体信号量缓冲区长度字符串零非表示错误信息系统打印机菜单图标光标区域"
    "颜色大小位置当前结构指针数据类型模式状态标志时间事件服务安全令牌模块资源对话框画笔刷调色板网"
    "络");

QStringList makeWords()
{
    // The fixed seed keeps the vocabulary independent of the database's seed, so databases of
    // different seeds share the same words.
    QRandomGenerator random(1);
    // These stand first because pickSkewed() favours low indexes: with 4000 words, an index below
    // 10 needs u below about 0.136, so roughly one pick in seven lands here.
    QStringList words = {"的",   "函数", "参数", "返回", "如果",
                         "窗口", "句柄", "指定", "成功", "失败"};
    QSet<QString> seen(words.begin(), words.end());
    while (words.size() < 4000) {
        // Two characters as a rule, three or four when one or both of the extra draws hit.
        const int length = 2 + (random.bounded(4) == 0 ? 1 : 0) + (random.bounded(8) == 0 ? 1 : 0);
        QString word;
        for (int i = 0; i < length; ++i)
            word += CommonChars.at(random.bounded(int(CommonChars.size())));
        // Duplicates are dropped and drawn again, so the loop ends with exactly 4000 distinct
        // words.
        if (!seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    return words;
}

// Must stay below CommonChars: globals in one source file are initialised in order of definition,
// and makeWords() reads that string.
const QStringList ChineseWords = makeWords();

// Source of all random row content. Adding, removing or reordering a draw shifts every later value
// for the same seed.
class Writer
{
public:
    explicit Writer(quint64 seed) : m_random(seed) {}

    int bounded(int n) { return int(m_random.bounded(quint32(n))); }
    // The list must not be empty, and the result refers into it, so the list has to outlive the
    // reference.
    const QString &pick(const QStringList &list) { return list.at(bounded(int(list.size()))); }
    const QString &pickSkewed(const QStringList &list)
    {
        // Cubing u in [0, 1) pushes picks towards the front: u = 0.5 gives 0.125, so half the
        // picks fall in the first eighth of the list. The min() guards against rounding up to one
        // past the end.
        const double u = m_random.generateDouble();
        return list.at(std::min(qsizetype(u * u * u * double(list.size())), list.size() - 1));
    }

    QString name()
    {
        QString text = pick(Prefixes) + pick(Verbs);
        // One noun in 30% of names, two in 40%, three in 30%.
        const int roll = bounded(10);
        const int nouns = roll < 3 ? 1 : roll < 7 ? 2 : 3;
        for (int i = 0; i < nouns; ++i)
            text += pick(Nouns);
        text += pick(Suffixes);
        return text;
    }

    // Mixed prose of about the given number of UTF-8 bytes, starting with
    // the entry's name now and then, as real descriptions do.
    QByteArray prose(int bytes, const QString &name)
    {
        QString text;
        QByteArray out;
        if (bounded(3) == 0)
            text += name;
        // The target is a minimum, overshot by at most the last pieces added. Size is measured on
        // the UTF-8 form because these Chinese characters take three bytes each but count as one
        // in a QString.
        while (out.size() < bytes) {
            if (bounded(4) == 0)
                text += QLatin1Char(' ') + pick(AsciiWords) + QLatin1Char(' ');
            else
                text += pickSkewed(ChineseWords);
            if (bounded(12) == 0)
                text += QStringLiteral("。\r\n");
            out = text.toUtf8();
        }
        return out;
    }

    QByteArray declaration(const QString &name, const QString &library)
    {
        QString text =
            QStringLiteral("Declare Function %1 Lib \"%2\" Alias \"%1\" (").arg(name, library);
        const int params = 1 + bounded(5);
        // The two-argument arg() fills %1 and %2 and leaves %3 for the index. That index keeps
        // parameter names distinct when a noun repeats, as in "ByVal Text0 As Long, ByVal Text1 As
        // Long".
        for (int i = 0; i < params; ++i)
            text += QStringLiteral("%1ByVal %2%3 As Long").arg(i ? ", " : "", pick(Nouns)).arg(i);
        text += QStringLiteral(") As Long");
        return text.toUtf8();
    }

    // Adds whole lines until the UTF-8 size reaches the requested bytes, so the text never stops
    // in mid-line. The line counter goes into variable names and arguments to vary them.
    QByteArray example(const QString &name, int bytes)
    {
        QString text;
        QByteArray out;
        int line = 0;
        while (out.size() < bytes) {
            switch (bounded(4)) {
            case 0:
                text += QStringLiteral("Dim %1%2 As Long\r\n").arg(pick(Nouns)).arg(line);
                break;
            case 1:
                text += QStringLiteral("ret = %1(hwnd, %2)\r\n").arg(name).arg(line);
                break;
            case 2:
                text += QStringLiteral("If ret = 0 Then MsgBox \"%1\"\r\n")
                            .arg(pickSkewed(ChineseWords));
                break;
            default:
                text += QStringLiteral("' %1%2\r\n")
                            .arg(pickSkewed(ChineseWords), pickSkewed(ChineseWords));
                break;
            }
            ++line;
            out = text.toUtf8();
        }
        return out;
    }

private:
    QRandomGenerator64 m_random;
};

// Throws with the connection's latest error message unless the code is one of SQLite's three
// non-error results. Call it directly after the operation, before another call on db replaces the
// message.
void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void bindText(sqlite3_stmt *stmt, int index, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because callers pass
    // temporaries that are gone before sqlite3_step() runs.
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

QString SyntheticDatabase::prepare(const QString &cacheDir, quint64 seed, int count)
{
    // Seed, count and the version tag are the whole cache key. A change to the generated content
    // needs a new tag, or directories filled earlier are returned unchanged.
    const QString dir =
        QDir(cacheDir).filePath(QStringLiteral("lumidex-bench-v6-%1-%2").arg(seed).arg(count));
    const QString path = QDir(dir).filePath(QStringLiteral("lumidex.mdb"));
    if (QFile::exists(path))
        return dir;
    QDir().mkpath(dir);
    const QString partial = path + QStringLiteral(".new");
    // Clears what an interrupted run may have left. Only a finished database gets the final name,
    // so finding that name is enough to skip generation.
    QFile::remove(partial);
    generate(partial, seed, count);
    if (!QFile::rename(partial, path))
        throw StoreError(QStringLiteral("无法写入 %1").arg(path));
    return dir;
}

void SyntheticDatabase::generate(const QString &path, quint64 seed, int count)
{
    // The program's own schema, then the rows through the C API: a million
    // rows through QSqlQuery would take several times as long.
    {
        ConnectionHandle handle(QStringLiteral("bench-generate"));
        SqliteEngine::createNew(handle, path);
    }

    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr));
    check(db, sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr,
                           nullptr, nullptr));
    sqlite3_stmt *insert = nullptr;
    check(db, sqlite3_prepare_v2(
                  db,
                  "INSERT INTO winfun (name, libsclass, class, win95, winnt, \"explain\","
                  " \"declare\", others, returned, parameter, other, recode, sign)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                  -1, &insert, nullptr));

    Writer writer(seed);
    const QStringList libraries = Catalog::libraries();
    // used holds lower-cased names and exact holds them as written; names repeats the latter as a
    // list, so that an earlier one can be picked by index.
    QSet<QString> used;
    used.reserve(count);
    QStringList names;
    names.reserve(count);
    QSet<QString> exact;
    exact.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Unique without regard to case, 8 to 40 characters; a few names
        // beyond ASCII, and a few that differ from an earlier one only in
        // letter case: the two orders the list and the index on name keep
        // differ for them.
        QString name = writer.name();
        while (name.size() < 8)
            name += writer.pick(Nouns);
        name.truncate(38);
        if (writer.bounded(100) == 0)
            name = writer.pick(NonAsciiParts) + name;
        // Makes a deliberate case twin, so it bypasses the used check: "GetWindowText" yields
        // "getwindowtext", or "GETWINDOWTEXT" if the former exists.
        if (writer.bounded(200) == 0 && !names.isEmpty()) {
            name = names.at(writer.bounded(int(names.size()))).toLower();
            if (exact.contains(name))
                name = name.toUpper();
        } else if (used.contains(name.toLower())) {
            QString base = name;
            // Numbers start at 2, so a second "OpenFile" becomes "OpenFile2", a third "OpenFile3".
            for (int n = 2;; ++n) {
                name = base + QString::number(n);
                if (!used.contains(name.toLower()))
                    break;
            }
        }
        // Reached only when both the lower and upper case forms of a twin are taken; the row
        // number then sets it apart.
        if (exact.contains(name))
            name += QStringLiteral("Twin%1").arg(i);
        used.insert(name.toLower());
        exact.insert(name);
        names.append(name);

        const QString library = writer.pick(libraries);
        const bool old = writer.bounded(20) == 0; // notes in the old columns
        // Resetting is required before a stepped statement can be bound again, but it keeps the
        // old bindings. Every parameter is therefore bound on each pass, unused columns explicitly
        // to null, or values of the previous row would carry over.
        sqlite3_reset(insert);
        bindText(insert, 1, name.toUtf8());
        bindText(insert, 2, library.toUtf8());
        sqlite3_bind_int(insert, 3, writer.bounded(15));
        bindText(insert, 4, writer.bounded(3) ? "Yes" : "No");
        bindText(insert, 5, writer.bounded(5) ? "Yes" : "No");
        bindText(insert, 6, writer.prose(140 + writer.bounded(120), name));
        bindText(insert, 7, writer.declaration(name, library));
        if (old) {
            sqlite3_bind_null(insert, 8);
            bindText(insert, 9, writer.prose(60, name));
            bindText(insert, 10, writer.prose(120, name));
            bindText(insert, 11, writer.prose(120, name));
        } else {
            bindText(insert, 8, writer.prose(200 + writer.bounded(200), name));
            sqlite3_bind_null(insert, 9);
            sqlite3_bind_null(insert, 10);
            sqlite3_bind_null(insert, 11);
        }
        bindText(insert, 12, writer.example(name, 300 + writer.bounded(200)));
        // About one row in 2000 is marked, some 500 in a million.
        sqlite3_bind_int(insert, 13, writer.bounded(2000) == 0 ? 1 : 0);
        check(db, sqlite3_step(insert));
    }
    // The statement has to be finalized before sqlite3_close(), which refuses to close a
    // connection that still has one.
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);

    // The search index takes the entries in one go, as the builder's does.
    ConnectionHandle handle(QStringLiteral("bench-index"));
    SqliteEngine(path).open(handle);
    QSqlDatabase &indexed = handle.database();
    // One transaction spans all the index work. A failed commit throws, so prepare() never reaches
    // its rename.
    indexed.transaction();
    SearchIndex::catchUp(indexed, SearchIndex::Kind::NgramAndAbsent);
    SearchIndex::catchUpWords(indexed, SearchIndex::Words::Pieces);
    SearchIndex::optimize(indexed);
    if (!indexed.commit())
        throw StoreError::from(indexed.lastError());
}
