// Tests of lumidex-import: reading real Access files that Debian packages
// ship, the mapping of rows to the program's columns, and the handling of
// the target file. None of those files has a winfun table and nothing on
// Linux writes one, so the mapping is fed rows through the reader interface,
// and one of the files is edited into a winfun table (Jet4Editor) for the
// whole way through the command.

#include "damagedaccessfile.h"
#include "importerror.h"
#include "importjob.h"
#include "jet4editor.h"
#include "mdbreader.h"
#include "readerprocess.h"
#include "tablereader.h"
#include "winfunaccessfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A source table held in memory; it can fail while rows are read, as a
// damaged file does.
class FakeReader : public TableReader
{
public:
    FakeReader(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
               int failAtRow = 0)
        : m_table(table), m_columns(columns), m_rows(rows), m_failAtRow(failAtRow)
    {
    }
    QStringList tableNames() const override { return {QStringLiteral("Other"), m_table}; }
    void openTable(const QString &name) override
    {
        QCOMPARE_EQ(name, m_table);
        m_next = 0;
    }
    QStringList columnNames() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    bool readRow(QVariantHash &row) override
    {
        if (m_next + 1 == m_failAtRow)
            throw ImportError(QStringLiteral("坏页"));
        if (m_next == m_rows.size())
            return false;
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns.at(i), m_rows.at(m_next).value(i));
        ++m_next;
        return true;
    }

private:
    QString m_table;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_failAtRow;
    int m_next = 0;
};

// Texts as a Chinese Windows writes them into a Jet 3 file.
QByteArray gbk(const QString &text)
{
    return QStringEncoder("GB18030").encode(text);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden files included: a leftover partial database would be one.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QList<QVariantList> readAll(TableReader &reader, const QString &table)
{
    reader.openTable(table);
    QList<QVariantList> rows;
    QVariantHash row;
    while (reader.readRow(row)) {
        QVariantList values;
        for (const QString &column : reader.columnNames())
            values.append(row.value(column));
        rows.append(values);
    }
    return rows;
}

struct Run
{
    int exitCode = -1;
    QString out, err;
};

Run runImport(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(LUMIDEX_IMPORT_EXE), args);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QStringList AllColumns = {"name",    "libsclass", "class",  "win95",    "winnt",
                                "explain", "declare",   "others", "returned", "parameter",
                                "other",   "recode",    "sign"};

// Far longer than libmdb's buffer for a value, and than ours.
QString longExplain()
{
    QString text;
    for (int i = 1; i <= 2500; ++i)
        text += QStringLiteral("第 %1 行：函数说明。\r\n").arg(i);
    return text;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realFile_data();
    void realFile();
    void smallBindSizeReadsWholeValues_data() { realFile_data(); }
    void smallBindSizeReadsWholeValues();
    void jet3Charset();
    void refusedSource_data();
    void refusedSource();
    void existingTargetKept();
    void stuckSourceCanBeStopped();
    void supervisedReader_data();
    void supervisedReader();
    void sameFileRefused_data();
    void sameFileRefused();
    void winfunTableOfRealFile_data();
    void winfunTableOfRealFile();
    void commandLine_data();
    void commandLine();
    void mapping();
    void badValue_data();
    void badValue();
    void targetHandling_data();
    void targetHandling();
    void fileInProgressRemovable();

private:
    QString realFile(const QString &key) const;

    QTemporaryDir m_sources;
    QString m_jet3, m_jet4;
};

// The Debian files, taken out of their packages into the build's cache by
// the test access_files (scripts/fetch-access-files.sh), which ctest runs
// first.
static QString cachedFile(const QString &fileName)
{
    return QDir(QStringLiteral(LUMIDEX_ACCESS_FILES)).filePath(fileName);
}

void TestImport::initTestCase()
{
    QVERIFY(m_sources.isValid());
    QVERIFY(QFile::exists(QStringLiteral(LUMIDEX_IMPORT_EXE)));
    const QString gz = cachedFile(QStringLiteral("testodbc.mdb.gz"));
    const QString monitor = cachedFile(QStringLiteral("Monitor.mdb"));
    for (const QString &file : {gz, monitor})
        QVERIFY2(QFile::exists(file),
                 qPrintable(file + QStringLiteral(" is missing: run ctest -R access_files")));
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz});
    QVERIFY(gunzip.waitForFinished(20000));
    QCOMPARE(gunzip.exitCode(), 0);
    m_jet3 = m_sources.filePath(QStringLiteral("testodbc.mdb"));
    write(m_jet3, gunzip.readAllStandardOutput());
    m_jet4 = m_sources.filePath(QStringLiteral("Monitor.mdb"));
    QVERIFY(QFile::copy(monitor, m_jet4));
}

QString TestImport::realFile(const QString &key) const
{
    return key == QLatin1String("jet3") ? m_jet3 : m_jet4;
}

void TestImport::realFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("bindSize"); // small, but numbers and dates fit
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>("types"); // of the non-null values, per column
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariantList>("firstRow"); // an invalid QVariant: not compared

    const int Int = QMetaType::LongLong, Text = QMetaType::QString, Bool = QMetaType::Bool,
              Date = QMetaType::QDateTime;
    QTest::newRow("Jet 3, testodbc.mdb")
        << "jet3" << 8 << "Jet 3 (Access 97)"
        << "FPdev" << QStringList{"id", "UserName", "InstEmail"} << QList<int>{Int, Text, Text} << 8
        << QVariantList{1LL, "Michael Van Canneyt", "Michael@tfdec1.fys.kuleuven.ac.be"};
    // The sample's LinePassword column is not compared, so a failure never
    // prints it.
    QTest::newRow("Jet 4, Monitor.mdb")
        << "jet4" << 24 << "Jet 4 (Access 2000-2003)"
        << "Monitor_Authenticate"
        << QStringList{"ID",        "LineNumber", "LinePassword", "LineSpeed",  "EMail_Address",
                       "Graph_Day", "Graph_Week", "Graph_Month",  "Graph_Year", "Graph_EMail",
                       "LastVisit", "Comment"}
        << QList<int>{Int, Int, Text, Int, Text, Bool, Bool, Bool, Bool, Bool, Date, Text} << 1
        << QVariantList{1LL,
                        1234567890LL,
                        QVariant(),
                        33600LL,
                        "nobody@sunnyline.co.za",
                        true,
                        true,
                        true,
                        true,
                        false,
                        QDateTime(QDate(2000, 6, 17), QTime(20, 36, 24)),
                        "Example Circuit Added For Monitor Example To Potential New Clients"};
}

void TestImport::realFile()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, types);
    QFETCH(int, rows);
    QFETCH(QVariantList, firstRow);

    MdbReader reader(realFile(file));
    QCOMPARE(reader.formatName(), format);
    QCOMPARE(reader.tableNames(), QStringList{table});
    reader.openTable(table);
    QCOMPARE(reader.columnNames(), columns);
    QCOMPARE(reader.rowCount(), rows);

    const QList<QVariantList> all = readAll(reader, table);
    QCOMPARE(all.size(), rows);
    for (const QVariantList &row : all) {
        for (int i = 0; i < columns.size(); ++i) {
            if (!row.at(i).isNull())
                QVERIFY2(row.at(i).typeId() == types.at(i), qPrintable(columns.at(i)));
        }
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (firstRow.at(i).isValid())
            QCOMPARE(all.first().at(i), firstRow.at(i));
    }
    // Reading again starts from the first row.
    QCOMPARE(readAll(reader, table), all);

    // The importer reads the same through its reading process.
    ReaderProcess process(QStringLiteral(LUMIDEX_IMPORT_EXE), realFile(file),
                          QString::fromLatin1(MdbReader::DefaultJet3Charset),
                          ReaderProcess::Limits::forFile(QFileInfo(realFile(file)).size()));
    QCOMPARE(process.formatName(), format);
    QCOMPARE(process.tableNames(), QStringList{table});
    QCOMPARE(readAll(process, table), all);
    QCOMPARE(process.columnNames(), columns);
    QCOMPARE(process.rowCount(), rows);
    QCOMPARE(readAll(process, table), all);
}

void TestImport::smallBindSizeReadsWholeValues()
{
    QFETCH(QString, file);
    QFETCH(int, bindSize);
    QFETCH(QString, table);
    const QString path = realFile(file);
    MdbReader normal(path);
    MdbReader small(path);
    small.setBindSize(bindSize); // texts do not fit: they come from the file
    QCOMPARE(readAll(small, table), readAll(normal, table));
}

// Jet 3 stores texts in the code page of the machine that wrote them. A copy
// of the Jet 3 file gets a name in GBK bytes of the same length.
void TestImport::jet3Charset()
{
    const QString original = realFile(QStringLiteral("jet3"));
    const QString chinese = QStringLiteral("函数名称与说明文字!");
    const QByteArray encoded = gbk(chinese);
    const QByteArray latin = "Michael Van Canneyt";
    QCOMPARE(encoded.size(), latin.size());
    QByteArray bytes = contents(original);
    QVERIFY(bytes.contains(latin));
    bytes.replace(latin, encoded);
    const QString patched = m_sources.filePath(QStringLiteral("gbk.mdb"));
    write(patched, bytes);

    const struct
    {
        QString charset;
        QString expected;
    } cases[] = {
        {QString(), chinese}, // the default: GBK
        {QStringLiteral("CP936"), chinese},
        {QStringLiteral("ISO-8859-1"), QString::fromLatin1(encoded)},
    };
    for (const auto &c : cases) {
        const auto reader = c.charset.isNull() ? std::make_unique<MdbReader>(patched)
                                               : std::make_unique<MdbReader>(patched, c.charset);
        const QList<QVariantList> rows = readAll(*reader, QStringLiteral("FPdev"));
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.first().at(1).toString(), c.expected);
    }
}

void TestImport::refusedSource_data()
{
    QTest::addColumn<QString>("source"); // "jet3", "jet4" or a file in the temporary dir
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("Jet 3 without winfun") << "jet3" << QStringList() << "没有表 winfun";
    // The table's name in GBK bytes: the message shows it decoded.
    QTest::newRow("Jet 3, Chinese table name, default charset")
        << "jet3-gbk.mdb" << QStringList() << "只有表 函数s";
    QTest::newRow("Jet 3, Chinese table name, Latin-1")
        << "jet3-gbk.mdb" << QStringList{"--charset", "ISO-8859-1"}
        << QStringLiteral("只有表 ") + QString::fromLatin1(gbk(QStringLiteral("函数s")));
    QTest::newRow("Jet 4 without winfun") << "jet4" << QStringList() << "没有表 winfun";
    QTest::newRow("text file") << "notes.txt" << QStringList() << "不是 Access 数据库文件";
    QTest::newRow("empty file") << "empty.mdb" << QStringList() << "不是 Access 数据库文件";
    QTest::newRow("damaged: cut after two pages") << "cut.mdb" << QStringList() << "已损坏";
    QTest::newRow("damaged: rows of winfun destroyed")
        << "winfun-destroyed.mdb" << QStringList() << "读到 0 行，应有 1 行";
    QTest::newRow("damaged: rows of winfun cut off")
        << "winfun-cut.mdb" << QStringList() << "读到 0 行，应有 1 行";
    QTest::newRow("damaged: the last page of a memo cut off")
        << "winfun-memo-cut.mdb" << QStringList() << "表 winfun 第 1 行的列 explain";
    QTest::newRow("missing file") << "missing.mdb" << QStringList() << "找不到文件";
    QTest::newRow("folder") << "folder" << QStringList() << "是文件夹";
    QTest::newRow("unknown charset")
        << "jet3" << QStringList{"--charset", "NO-SUCH-CHARSET"} << "未知的字符集";
    QTest::newRow("damaged: the page of the rows cut in half")
        << "winfun-rows-half.mdb" << QStringList() << "第 1 行所在的页 17 在文件末尾之后";
    QTest::newRow("damaged: a column of a type libmdb does not know")
        << "winfun-odd-type.mdb" << QStringList() << "第 1 行的列 explain 是二进制数据";
    QTest::newRow("damaged: libmdb crashes on it")
        << "jet3-crash.mdb" << QStringList() << "已损坏：读取它的进程";
}

// Every refusal writes nothing: not without a target, and not over an
// existing target even with --replace.
void TestImport::refusedSource()
{
    QFETCH(QString, source);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (source == QLatin1String("jet3") || source == QLatin1String("jet4")) {
        path = realFile(source);
    } else {
        path = dir.filePath(source);
        if (source == QLatin1String("notes.txt"))
            write(path, "这不是数据库\r\n");
        else if (source == QLatin1String("empty.mdb"))
            write(path, QByteArray());
        else if (source == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(source));
        else if (source == QLatin1String("cut.mdb"))
            write(path, contents(realFile(QStringLiteral("jet4"))).left(2 * 4096));
        else if (source == QLatin1String("jet3-gbk.mdb"))
            write(path, contents(realFile(QStringLiteral("jet3")))
                            .replace("FPdev", gbk(QStringLiteral("函数s"))));
        else if (source == QLatin1String("winfun-rows-half.mdb"))
            write(path, DamagedAccessFile::rowsPageCutInHalf(
                            WinfunAccessFile::make(contents(realFile(QStringLiteral("jet4"))))));
        else if (source == QLatin1String("winfun-odd-type.mdb"))
            write(path, DamagedAccessFile::unknownColumnType(
                            WinfunAccessFile::make(contents(realFile(QStringLiteral("jet4"))))));
        else if (source == QLatin1String("jet3-crash.mdb"))
            write(path,
                  DamagedAccessFile::crashingCatalog(contents(realFile(QStringLiteral("jet3")))));
        else if (source == QLatin1String("winfun-memo-cut.mdb"))
            write(path, DamagedAccessFile::memoCutOff(WinfunAccessFile::make(
                            contents(realFile(QStringLiteral("jet4"))),
                            WinfunAccessFile::Rows::Intact, longExplain(), true)));
        else if (source.startsWith(QLatin1String("winfun")))
            write(path, WinfunAccessFile::make(contents(realFile(QStringLiteral("jet4"))),
                                               source.contains(QLatin1String("cut"))
                                                   ? WinfunAccessFile::Rows::CutOff
                                                   : WinfunAccessFile::Rows::Destroyed));
    }
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    const QStringList before = entries(dir.path());

    for (const bool existing : {false, true}) {
        const QByteArray old = "an older database";
        if (existing)
            write(target, old);
        const QStringList listed = entries(dir.path());
        QStringList args = options;
        if (existing)
            args << QStringLiteral("--replace");
        args << path << target;
        const Run run = runImport(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // libmdb's own lines may follow as detail, never come first.
        QVERIFY2(run.err.startsWith(QLatin1String("lumidex-import: ")), qPrintable(run.err));
        QCOMPARE(entries(dir.path()), listed);
        if (existing)
            QCOMPARE(contents(target), old);
        QFile::remove(target);
    }
    QCOMPARE(entries(dir.path()), before);
}

void TestImport::existingTargetKept()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("目标 #1.mdb"));
    write(target, "keep me");
    const Run run = runImport({realFile(QStringLiteral("jet4")), target});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("已存在")) &&
                 run.err.contains(QLatin1String("--replace")),
             qPrintable(run.err));
    QCOMPARE(contents(target), QByteArray("keep me"));
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(target).fileName()});
}

void TestImport::winfunTableOfRealFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<QString>("name"); // a text column, at most five characters
    QTest::addColumn<QString>("explain");
    QTest::addColumn<bool>("onOwnPages"); // or in the row

    const QString name = QStringLiteral("消息框函数");
    const QString withNul = QStringLiteral("前") + QChar(0) + QStringLiteral("后");
    QTest::newRow("new target, memo in its row")
        << false << name << WinfunAccessFile::defaultExplain() << false;
    QTest::newRow("replacing a target, memo on pages of its own")
        << true << name << longExplain() << true;
    // libmdb's own copy of a value ends at a NUL.
    QTest::newRow("NUL characters in a text and a memo")
        << false << QStringLiteral("消\0框") << withNul.repeated(3) << false;
    QTest::newRow("NUL characters in a memo on pages of its own")
        << false << name << withNul.repeated(2000) << true;
    // libmdb 1.0 gives a memo of 16 MiB or more as an empty text.
    QTest::newRow("memo of 16 MiB")
        << false << name
        << QStringLiteral("0123456789abcdef").repeated(1 << 19) + QStringLiteral("末尾") << true;
}

// The whole way through the command, on a Jet 4 file turned into a winfun
// table (see Jet4Editor).
void TestImport::winfunTableOfRealFile()
{
    QFETCH(bool, oldFile);
    QFETCH(QString, name);
    QFETCH(QString, explain);
    QFETCH(bool, onOwnPages);
    QByteArray winfun = WinfunAccessFile::make(contents(realFile(QStringLiteral("jet4"))),
                                               WinfunAccessFile::Rows::Intact, explain, onOwnPages);
    QVERIFY2(!winfun.isEmpty(), "Monitor.mdb is not laid out as expected");
    if (name != QStringLiteral("消息框函数")) {
        Jet4Editor editor(winfun);
        QVERIFY(editor.replaceValue(editor.tableDefinitionPage(QStringLiteral("libsclass")),
                                    QStringLiteral("消息框函数"), Jet4Editor::ucs2(name)));
        winfun = editor.file();
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("来源 #1.mdb"));
    write(source, winfun);
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    if (oldFile)
        write(target, "the older database");

    // The memos arrive whole, the empty one as an empty text, also when
    // libmdb's buffer for a value is far smaller than they are.
    for (const int bindSize : {0, 24}) {
        MdbReader reader(source);
        if (bindSize)
            reader.setBindSize(bindSize);
        reader.openTable(QStringLiteral("winfun"));
        QVariantHash row;
        QVERIFY(reader.readRow(row));
        QCOMPARE(row.value(QStringLiteral("name")), QVariant(name));
        QVERIFY(row.value(QStringLiteral("explain")) == QVariant(explain));
        QVERIFY(!row.value(QStringLiteral("others")).isNull());
        QCOMPARE(row.value(QStringLiteral("others")), QVariant(QString()));
    }

    QStringList args = {source, target};
    if (oldFile)
        args.prepend(QStringLiteral("--replace"));
    const Run run = runImport(args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    for (const QString &part : {QStringLiteral("Jet 4"), QStringLiteral("已导入 1 行到 ") + target,
                                QStringLiteral(": 3 (returned, parameter, other)"),
                                QStringLiteral(": 2 (ID, Graph_Year)")})
        QVERIFY2(run.out.contains(part), qPrintable(run.out));
    // Not a terminal: no progress lines.
    QVERIFY(!run.out.contains(QLatin1Char('\r')));
    QCOMPARE(entries(dir.path()), (QStringList{"lumidex.mdb", "来源 #1.mdb"}));

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("real"));
        db.setDatabaseName(target);
        QVERIFY(db.open());
        QStringList quoted;
        for (const QString &column : AllColumns)
            quoted << QLatin1Char('"') + column + QLatin1Char('"');
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT %1, typeof(class), typeof(others) FROM winfun")
                               .arg(quoted.join(", "))));
        QVERIFY(query.next());
        const QVariantList expected = {name,       "33600",    1234567890LL, "Yes",
                                       "No",       explain,    "Yes",        "",
                                       QVariant(), QVariant(), QVariant(),   "2000-06-17 20:36:24",
                                       1LL};
        for (int c = 0; c < AllColumns.size(); ++c) {
            if (expected.at(c).isValid())
                QVERIFY2(query.value(c) == expected.at(c), qPrintable(AllColumns.at(c)));
        }
        QCOMPARE(query.value(13).toString(), QStringLiteral("integer"));
        QCOMPARE(query.value(14).toString(), QStringLiteral("text"));
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("real"));
}

// A stop signal ends the import at once, also while libmdb is looping.
void TestImport::stuckSourceCanBeStopped()
{
    QTemporaryDir dir;
    const QByteArray bytes =
        DamagedAccessFile::loopingCatalog(contents(realFile(QStringLiteral("jet4"))));
    QVERIFY(!bytes.isEmpty());
    const QString source = dir.filePath(QStringLiteral("stuck.mdb"));
    write(source, bytes);
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    write(target, "the older database");

    QProcess process;
    process.start(QStringLiteral(LUMIDEX_IMPORT_EXE),
                  {QStringLiteral("--replace"), source, target});
    QVERIFY(process.waitForStarted());
    QVERIFY(!process.waitForFinished(1000));
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QVERIFY2(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("已中断")),
             "no message");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(contents(target), QByteArray("the older database"));
    QCOMPARE(entries(dir.path()), (QStringList{"lumidex.mdb", "stuck.mdb"}));
}

void TestImport::supervisedReader_data()
{
    QTest::addColumn<QString>("file"); // "looping" or "crashing"
    QTest::addColumn<qint64>("memoryMiB");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<QString>("message");

    QTest::newRow("endless loop: memory")
        << "looping" << 160LL << 60 << 60000 << "内存超过了上限 160 MB";
    QTest::newRow("endless loop: CPU time")
        << "looping" << 8192LL << 1 << 60000 << "用尽了 1 秒的 CPU 时间";
    QTest::newRow("endless loop: silence") << "looping" << 8192LL << 60 << 500 << "0.5 秒没有进展";
    // A sanitizer's report ends the process with an exit code instead.
    QTest::newRow("crash") << "crashing" << 8192LL << 60 << 60000 << "已损坏：读取它的进程";
}

// libmdb loops, eats memory or crashes on some damaged files: the reading
// process is stopped by whichever limit it reaches first, and says so.
void TestImport::supervisedReader()
{
    QFETCH(QString, file);
    QFETCH(qint64, memoryMiB);
    QFETCH(int, cpuSeconds);
    QFETCH(int, silenceMs);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QByteArray bytes =
        file == QLatin1String("looping")
            ? DamagedAccessFile::loopingCatalog(contents(realFile(QStringLiteral("jet4"))))
            : DamagedAccessFile::crashingCatalog(contents(realFile(QStringLiteral("jet3"))));
    QVERIFY(!bytes.isEmpty());
    const QString source = dir.filePath(QStringLiteral("damaged.mdb"));
    write(source, bytes);
    const ReaderProcess::Limits limits = {memoryMiB * 1024 * 1024, cpuSeconds, silenceMs};
    try {
        ReaderProcess reader(QStringLiteral(LUMIDEX_IMPORT_EXE), source,
                             QString::fromLatin1(MdbReader::DefaultJet3Charset), limits);
        QFAIL("the damaged file was opened");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("源文件 %1 ").arg(source)) &&
                     e.message().contains(message),
                 qPrintable(e.message()));
    }
}

void TestImport::sameFileRefused_data()
{
    QTest::addColumn<QString>("target"); // in the folder of the source, source.mdb

    QTest::newRow("the same name") << "source.mdb";
    QTest::newRow("another path") << "sub/../source.mdb";
    QTest::newRow("a link to it") << "link.mdb";
    QTest::newRow("a hard link") << "hard.mdb";
}

// With --replace, the same file as source and target would replace the
// user's Access file by the new database.
void TestImport::sameFileRefused()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mdb"));
    QVERIFY(QFile::copy(realFile(QStringLiteral("jet4")), source));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("link.mdb"))));
    QVERIFY(::link(QFile::encodeName(source).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("hard.mdb"))).constData()) == 0);
    const QByteArray before = contents(source);
    const QStringList listed = entries(dir.path());

    const Run run = runImport({QStringLiteral("--replace"), source, dir.filePath(target)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("是同一个文件")), qPrintable(run.err));
    QCOMPARE(contents(source), before);
    QCOMPARE(entries(dir.path()), listed);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.mdb"))).isSymLink());
}

void TestImport::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // found in stdout and stderr together

    const QString beside = QFileInfo(QStringLiteral(LUMIDEX_IMPORT_EXE)).absolutePath() +
                           QStringLiteral("/lumidex.mdb");
    QTest::newRow("help names the default target") << QStringList{"--help"} << 0 << beside;
    QTest::newRow("no source") << QStringList() << 2 << "缺少参数 SOURCE.mdb";
    QTest::newRow("unknown option") << QStringList{"--force", "a.mdb"} << 2 << "未知选项“force”";
    QTest::newRow("charset without name") << QStringList{"a.mdb", "--charset"} << 2 << "--charset";
    QTest::newRow("three files") << QStringList{"a", "b", "c"} << 2 << "多余的参数 c";
}

void TestImport::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const Run run = runImport(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(output), qPrintable(run.out + run.err));
}

// One import of rows built here, read back from the new database with SQL.
void TestImport::mapping()
{
    // Reordered, differently spelt columns, three missing, two unknown.
    const QStringList columns = {"Recode",    "NAME",    "id",    "explain", "class",  "Sign",
                                 "libsclass", "declare", "win95", "winnt",   "others", "Remark"};
    QString longMemo;
    for (int i = 0; i < 5000; ++i)
        longMemo += QStringLiteral("第 %1 行：参数说明，含 CR LF。\r\n").arg(i);
    const QList<QVariantList> rows = {
        {"Dim hdc As Long\r\nhdc = GetDC(0)\r\n", "GetDC", 1, "获取设备场景。\r\n第二行", 3LL, true,
         "user32", "Declare Function GetDC Lib \"user32\" (ByVal hwnd As Long) As Long", "Yes",
         "No", "  前后的空格与空行保留  \r\n\r\n", "x"},
        {"", "消息框函数", 2, QVariant(), "-1", false, QVariant(), QVariant(), true, false, "",
         QVariant()},
        {QVariant(), "getdc", 3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
        {QVariant(), "消息框函数", 4, longMemo, 2.0, 0, "kernel", QVariant(), "No", "Yes", longMemo,
         QVariant()},
        {QVariant(), "Sleep", 5, QVariant(), "7.00", "True", QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()},
    };
    FakeReader reader(QStringLiteral("WINFUN"), columns, rows);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    ImportJob job(target, false);
    QList<qint64> progress;
    const ImportSummary summary = job.run(reader, [&](qint64 done, qint64 total) {
        QCOMPARE(total, 5);
        progress.append(done);
    });
    QCOMPARE(progress, (QList<qint64>{1, 2, 3, 4, 5}));
    QCOMPARE(summary.rows, 5);
    QCOMPARE(summary.missingColumns, (QStringList{"returned", "parameter", "other"}));
    QCOMPARE(summary.ignoredColumns, (QStringList{"id", "Remark"}));
    QCOMPARE(summary.duplicateNames, (QStringList{"getdc", "消息框函数"}));
    QCOMPARE(summary.duplicateRows, 2);
    const QString report = summary.report(target);
    for (const QString &part :
         {QStringLiteral("已导入 5 行到 ") + target,
          QStringLiteral(": 3 (returned, parameter, other)"), QStringLiteral(": 2 (id, Remark)"),
          QStringLiteral(": 2 (getdc, 消息框函数)")})
        QVERIFY2(report.contains(part), qPrintable(report));

    // Each value with its SQLite type, so NULL and the integer are checked.
    const QVariantList null = {QVariant(), "null"};
    auto text = [](const QString &value) { return QVariantList{value, "text"}; };
    auto integer = [](qlonglong value) { return QVariantList{value, "integer"}; };
    const QList<QList<QVariantList>> expected = {
        {text("GetDC"), text("user32"), integer(3), text("Yes"), text("No"),
         text("获取设备场景。\r\n第二行"),
         text("Declare Function GetDC Lib \"user32\" (ByVal hwnd As Long) As Long"),
         text("  前后的空格与空行保留  \r\n\r\n"), null, null, null,
         text("Dim hdc As Long\r\nhdc = GetDC(0)\r\n"), integer(1)},
        {text("消息框函数"), null, integer(-1), text("Yes"), text("No"), null, null, text(""), null,
         null, null, text(""), integer(0)},
        {text("getdc"), null, null, null, null, null, null, null, null, null, null, null, null},
        {text("消息框函数"), text("kernel"), integer(2), text("No"), text("Yes"), text(longMemo),
         null, text(longMemo), null, null, null, null, integer(0)},
        {text("Sleep"), null, integer(7), null, null, null, null, null, null, null, null, null,
         integer(1)},
    };

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(target);
        QVERIFY(db.open());
        QStringList select;
        for (const QString &column : AllColumns)
            select << QStringLiteral("\"%1\", typeof(\"%1\")").arg(column);
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("SELECT %1 FROM winfun ORDER BY id").arg(select.join(", "))));
        for (int r = 0; r < expected.size(); ++r) {
            QVERIFY(query.next());
            for (int c = 0; c < AllColumns.size(); ++c) {
                const QVariant value = query.value(2 * c);
                const QString type = query.value(2 * c + 1).toString();
                const QString where = QStringLiteral("row %1, %2").arg(r + 1).arg(AllColumns.at(c));
                QVERIFY2(type == expected.at(r).at(c).at(1).toString(),
                         qPrintable(where + ": " + type));
                if (type != QLatin1String("null"))
                    QVERIFY2(value == expected.at(r).at(c).at(0), qPrintable(where));
            }
        }
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QCOMPARE(entries(dir.path()), QStringList{"lumidex.mdb"});
}

void TestImport::badValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("class as a word") << "class" << QVariant("abc");
    QTest::newRow("class with a fraction") << "class" << QVariant(1.5);
    QTest::newRow("sign as an unclear word") << "sign" << QVariant("vielleicht");
    QTest::newRow("binary data for a text") << "explain" << QVariant(QByteArray("\x01\x02", 2));
}

// A value that cannot be carried over stops the import with the row and the
// column named; nothing is written.
void TestImport::badValue()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    FakeReader reader(QStringLiteral("winfun"), {"name", column},
                      {{"Beep", QVariant()}, {"GetDC", value}, {"Sleep", QVariant()}});
    QTemporaryDir dir;
    ImportJob job(dir.filePath(QStringLiteral("lumidex.mdb")), false);
    try {
        job.run(reader);
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("第 2 行")) && e.message().contains(column),
                 qPrintable(e.message()));
    }
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestImport::targetHandling_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("failAtRow"); // 0: the reader does not fail
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("throughLink"); // the target is a link to the old file

    QTest::newRow("new target") << false << false << 0 << true << false;
    QTest::newRow("replaced after commit") << true << true << 0 << true << false;
    QTest::newRow("replaced through a link") << true << true << 0 << true << true;
    QTest::newRow("existing target refused") << true << false << 0 << false << false;
    QTest::newRow("link to a file refused") << true << false << 0 << false << true;
    QTest::newRow("damaged source, old file kept") << true << true << 3 << false << false;
    QTest::newRow("damaged source, nothing written") << false << false << 3 << false << false;
    QTest::newRow("damaged source at first row") << true << true << 1 << false << false;
}

void TestImport::targetHandling()
{
    QFETCH(bool, oldFile);
    QFETCH(bool, replace);
    QFETCH(int, failAtRow);
    QFETCH(bool, succeeds);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    // What the import writes: the target, or the file it links to.
    const QString written = throughLink ? dir.filePath(QStringLiteral("real.mdb")) : target;
    const QByteArray old = "the older database";
    if (oldFile)
        write(written, old);
    if (throughLink)
        QVERIFY(QFile::link(QStringLiteral("real.mdb"), target));
    const QStringList before = entries(dir.path());
    FakeReader reader(QStringLiteral("winfun"), {"name"},
                      {{"Beep"}, {"GetDC"}, {"Sleep"}, {"CopyFileA"}}, failAtRow);
    ImportJob job(target, replace);
    bool failed = false;
    try {
        const ImportSummary summary = job.run(reader);
        QCOMPARE(summary.rows, 4);
    } catch (const ImportError &) {
        failed = true;
    }
    QCOMPARE(!failed, succeeds);
    QStringList after = before;
    if (succeeds && !after.contains(QStringLiteral("lumidex.mdb")))
        after = QStringList{"lumidex.mdb"} + after;
    QCOMPARE(entries(dir.path()), after);
    QCOMPARE(QFileInfo(target).isSymLink(), throughLink);
    if (!succeeds) {
        if (oldFile)
            QCOMPARE(contents(written), old);
        return;
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("target"));
        db.setDatabaseName(written);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM winfun")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 4);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("target"));
}

// What the signal handler does when the import is stopped while writing.
void TestImport::fileInProgressRemovable()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    write(target, "the older database");
    FakeReader reader(QStringLiteral("winfun"), {"name"}, {{"Beep"}, {"GetDC"}});
    ImportJob job(target, true);
    QVERIFY(!ImportJob::removeFileInProgress());
    try {
        job.run(reader, [&](qint64, qint64) {
            // The target, the new file, its journal and the run's lock.
            QCOMPARE(entries(dir.path()).size(), 4);
            QVERIFY(ImportJob::removeFileInProgress());
            QCOMPARE(entries(dir.path()), QStringList{"lumidex.mdb"});
            throw ImportError(QStringLiteral("stopped"));
        });
        QFAIL("the import did not stop");
    } catch (const ImportError &) {
    }
    QVERIFY(!ImportJob::removeFileInProgress());
    QCOMPARE(contents(target), QByteArray("the older database"));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
