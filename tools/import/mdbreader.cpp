#include "mdbreader.h"

#include "importerror.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <vector>

// glib first: mdbtools.h uses its types without including everything it needs.
#include <glib.h>
#include <mdbtools.h>

namespace {

// Dates come from libmdb as text in this format (C locale, numbers only).
constexpr const char *DateFormat = "%Y-%m-%d %H:%M:%S";
const QString QtDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// libmdb copies each value into a buffer of this size. Numbers and dates fit
// in far less; texts and memos are read from the file itself.
constexpr size_t InitialBindSize = 4 * 1024;

// A memo's header in the row: its length with two flags in the top bits,
// where it is kept, and four unused bytes.
constexpr quint32 MemoInRow = 0x80000000u;
constexpr quint32 MemoOnOnePage = 0x40000000u;
constexpr quint32 MemoLengthMask = 0x3fffffffu;

// libmdb reports trouble by printing English lines to stderr, and some of
// them to stdout, while our message says what happened. While it works, both
// go to /dev/null: a damaged file can make it print without end, so the
// lines are not kept either.
class LibraryOutput
{
public:
    LibraryOutput() : m_null(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
    ~LibraryOutput()
    {
        if (m_null >= 0)
            close(m_null);
    }

    class Silence
    {
    public:
        explicit Silence(const LibraryOutput &output)
        {
            if (output.m_null < 0)
                return;
            std::fflush(stdout);
            std::fflush(stderr);
            for (int i = 0; i < 2; ++i) {
                m_saved[i] = dup(Streams[i]);
                if (m_saved[i] >= 0)
                    dup2(output.m_null, Streams[i]);
            }
        }
        ~Silence()
        {
            std::fflush(stdout);
            std::fflush(stderr);
            for (int i = 0; i < 2; ++i) {
                if (m_saved[i] >= 0) {
                    dup2(m_saved[i], Streams[i]);
                    close(m_saved[i]);
                }
            }
        }
        Silence(const Silence &) = delete;
        Silence &operator=(const Silence &) = delete;

    private:
        static constexpr int Streams[2] = {STDOUT_FILENO, STDERR_FILENO};
        int m_saved[2] = {-1, -1};
    };

private:
    int m_null;
};

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("无法读取 %1 的%2：文件可能已损坏。").arg(path, what) +
           MdbReader::repairAdvice();
}

} // namespace

struct MdbReader::Private
{
    struct Column
    {
        MdbColumn *column = nullptr;
        QString name;
        std::unique_ptr<char[]> buffer;
        int length = 0;
    };

    ~Private()
    {
        closeTable();
        if (mdb)
            mdb_close(mdb);
    }

    void closeTable()
    {
        columns.clear();
        if (table)
            mdb_free_tabledef(table);
        table = nullptr;
    }

    QVariant value(Column &c);
    QByteArray storedText(const Column &c) const;
    QByteArray storedMemo(const Column &c);
    QString decoded(const QByteArray &stored, const Column &c) const;
    [[noreturn]] void damagedValue(const Column &c, const QString &problem) const;

    QString path;
    LibraryOutput output;
    MdbHandle *mdb = nullptr;
    MdbTableDef *table = nullptr;
    QString tableName;
    std::vector<Column> columns;
    size_t bindSize = InitialBindSize;
    size_t fileSize = 0;
    qint64 rowsRead = 0;
};

QString MdbReader::repairAdvice()
{
    return QStringLiteral("可先用 Access 的“压缩和修复数据库”修复该文件，再导入。");
}

bool MdbReader::isKnownCharset(const QString &name)
{
    if (name.isEmpty())
        return false;
    iconv_t probe = iconv_open("UTF-8", name.toLatin1().constData());
    if (probe == iconv_t(-1))
        return false;
    iconv_close(probe);
    return true;
}

MdbReader::MdbReader(const QString &path, const QString &jet3Charset)
    : d(std::make_unique<Private>())
{
    d->path = path;
    const QFileInfo info(path);
    if (!info.exists())
        throw ImportError(QStringLiteral("找不到文件 %1。").arg(path));
    if (info.isDir())
        throw ImportError(QStringLiteral("%1 是文件夹，不是 Access 数据库文件。").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    // Every Access file starts with this signature; checking it ourselves
    // gives a clear answer for any other file before libmdb guesses.
    const QByteArray head = file.read(32);
    if (head.mid(4, 15) != "Standard Jet DB" && head.mid(4, 15) != "Standard ACE DB")
        throw ImportError(QStringLiteral("%1 不是 Access 数据库文件。").arg(path));
    d->fileSize = size_t(file.size());
    file.close();
    if (!isKnownCharset(jet3Charset))
        throw ImportError(QStringLiteral("未知的字符集 %1。").arg(jet3Charset));

    // libmdb takes both charsets from the environment when it opens a file.
    qputenv("MDB_JET3_CHARSET", jet3Charset.toLatin1());
    qputenv("MDB_ICONV", "UTF-8");
    LibraryOutput::Silence silence(d->output);
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw ImportError(damaged(path, QStringLiteral("文件头")));
    mdb_set_bind_size(d->mdb, d->bindSize);
    mdb_set_date_fmt(d->mdb, DateFormat);
    mdb_set_shortdate_fmt(d->mdb, DateFormat);
    mdb_set_boolean_fmt_numbers(d->mdb);
    if (!mdb_read_catalog(d->mdb, MDB_TABLE))
        throw ImportError(damaged(path, QStringLiteral("表目录")));
}

MdbReader::~MdbReader() = default;

QString MdbReader::formatName() const
{
    switch (d->mdb->f->jet_version) {
    case MDB_VER_JET3:
        return QStringLiteral("Jet 3 (Access 97)");
    case MDB_VER_JET4:
        return QStringLiteral("Jet 4 (Access 2000-2003)");
    default:
        return QStringLiteral("ACE (Access 2007 及以后)");
    }
}

void MdbReader::setBindSize(int bytes)
{
    d->bindSize = size_t(qMax(bytes, 2));
    mdb_set_bind_size(d->mdb, d->bindSize);
}

QStringList MdbReader::tableNames() const
{
    QStringList names;
    for (guint i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

void MdbReader::openTable(const QString &name)
{
    d->closeTable();
    d->rowsRead = 0;
    LibraryOutput::Silence silence(d->output);
    MdbCatalogEntry *found = nullptr;
    for (guint i = 0; i < d->mdb->num_catalog && !found; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && QString::fromUtf8(entry->object_name) == name)
            found = entry;
    }
    if (!found)
        throw ImportError(QStringLiteral("%1 中没有表 %2。").arg(d->path, name));
    d->table = mdb_read_table(found);
    if (!d->table || !mdb_read_columns(d->table))
        throw ImportError(damaged(d->path, QStringLiteral("表 %1").arg(name)));
    d->tableName = name;
    d->columns.resize(d->table->num_cols);
    for (guint i = 0; i < d->table->num_cols; ++i) {
        Private::Column &c = d->columns[i];
        c.column = static_cast<MdbColumn *>(g_ptr_array_index(d->table->columns, i));
        c.name = QString::fromUtf8(c.column->name);
        // Not initialised: only what libmdb writes is ever touched.
        c.buffer.reset(new char[d->bindSize]);
        c.buffer[0] = '\0';
        mdb_bind_column(d->table, int(i) + 1, c.buffer.get(), &c.length);
    }
    mdb_rewind_table(d->table);
}

QStringList MdbReader::columnNames() const
{
    QStringList names;
    for (const Private::Column &c : d->columns)
        names.append(c.name);
    return names;
}

qint64 MdbReader::rowCount() const
{
    return d->table ? qint64(d->table->num_rows) : -1;
}

bool MdbReader::readRow(QVariantHash &row)
{
    if (!d->table)
        return false;
    LibraryOutput::Silence silence(d->output);
    if (!mdb_fetch_row(d->table)) {
        // libmdb ends the rows early, without an error, when a page cannot
        // be read; the row count in the table's header tells the difference.
        if (d->rowsRead < qint64(d->table->num_rows))
            throw ImportError(damaged(d->path, QStringLiteral("表 %1 (读到 %2 行，应有 %3 行)")
                                                   .arg(d->tableName)
                                                   .arg(d->rowsRead)
                                                   .arg(d->table->num_rows)));
        return false;
    }
    // libmdb hands out a page past the end of the file as the page it read
    // before: the row would be a copy of some other bytes.
    if (d->table->cur_phys_pg >= d->fileSize / size_t(d->mdb->fmt->pg_size))
        throw ImportError(
            damaged(d->path, QStringLiteral("表 %1 (第 %2 行所在的页 %3 在文件末尾之后)")
                                 .arg(d->tableName)
                                 .arg(d->rowsRead + 1)
                                 .arg(d->table->cur_phys_pg)));
    ++d->rowsRead;
    row.clear();
    for (Private::Column &c : d->columns)
        row.insert(c.name, d->value(c));
    return true;
}

void MdbReader::Private::damagedValue(const Column &c, const QString &problem) const
{
    throw ImportError(damaged(path, QStringLiteral("表 %1 第 %2 行的列 %3（%4）")
                                        .arg(tableName)
                                        .arg(rowsRead)
                                        .arg(c.name, problem)));
}

// Texts and memos are taken from the file as stored and converted here:
// libmdb's own copy ends at the first NUL character, and it gives a memo of
// 16 MiB or more as an empty text (it reads the top byte of the length as
// flags).
QByteArray MdbReader::Private::storedText(const Column &c) const
{
    const MdbColumn *col = c.column;
    const size_t pageSize = size_t(mdb->fmt->pg_size);
    if (col->cur_value_start < 0 || col->cur_value_len < 0 ||
        size_t(col->cur_value_start) + size_t(col->cur_value_len) > pageSize)
        damagedValue(c, QStringLiteral("值超出了所在的页"));
    return QByteArray(reinterpret_cast<const char *>(mdb->pg_buf) + col->cur_value_start,
                      col->cur_value_len);
}

// A memo is kept in its row, in one row of a page of long values, or in a
// chain of such rows, each beginning with the place of the next.
QByteArray MdbReader::Private::storedMemo(const Column &c)
{
    const QByteArray header = storedText(c);
    if (header.size() < MDB_MEMO_OVERHEAD)
        damagedValue(c, QStringLiteral("备注的头部不完整"));
    const quint32 flags = quint32(mdb_get_int32(mdb->pg_buf, c.column->cur_value_start));
    const qsizetype length = qsizetype(flags & MemoLengthMask);
    if (size_t(length) > fileSize)
        damagedValue(c, QStringLiteral("备注长度 %1 字节超过了文件的大小").arg(length));
    if (flags & MemoInRow) {
        if (length > header.size() - MDB_MEMO_OVERHEAD)
            damagedValue(c, QStringLiteral("备注应有 %1 字节，行中只有 %2 字节")
                                .arg(length)
                                .arg(header.size() - MDB_MEMO_OVERHEAD));
        return header.mid(MDB_MEMO_OVERHEAD, length);
    }

    const size_t pageSize = size_t(mdb->fmt->pg_size);
    const size_t pages = fileSize / pageSize;
    const bool onePage = flags & MemoOnOnePage;
    quint32 next = quint32(mdb_get_int32(mdb->pg_buf, c.column->cur_value_start + 4));
    QByteArray bytes;
    bytes.reserve(length);
    // A damaged chain may lead in a circle: no memo has more parts than the
    // file has pages.
    for (size_t part = 0; bytes.size() < length && next != 0 && part <= pages; ++part) {
        void *page = nullptr;
        int start = 0;
        size_t size = 0;
        // libmdb hands out a page past the end of the file as the page it
        // read before.
        if ((next >> 8) >= pages || mdb_find_pg_row(mdb, int(next), &page, &start, &size) != 0)
            damagedValue(c, QStringLiteral("找不到备注所在的页 %1").arg(next >> 8));
        start &= 0x1fff; // the top bits of a row's place are flags
        if (size_t(start) + size > pageSize || size > pageSize)
            damagedValue(c, QStringLiteral("备注的一部分超出了所在的页"));
        const char *row = static_cast<const char *>(page) + start;
        if (onePage) {
            bytes.append(row, qMin(qsizetype(size), length));
            break;
        }
        if (size < 4)
            damagedValue(c, QStringLiteral("备注的一部分不完整"));
        next = quint32(mdb_get_int32(page, start));
        bytes.append(row + 4, qMin(qsizetype(size) - 4, length - bytes.size()));
    }
    if (bytes.size() < length)
        damagedValue(
            c, QStringLiteral("备注只读到 %1 字节，应有 %2 字节").arg(bytes.size()).arg(length));
    return bytes;
}

// Jet 4 texts are UTF-16, some of them compressed; Jet 3 texts are in the
// code page given to MDB_JET3_CHARSET. Every character comes across, NUL
// characters included.
QString MdbReader::Private::decoded(const QByteArray &stored, const Column &c) const
{
    if (stored.isEmpty())
        return QStringLiteral(""); // present, unlike a null
    // A stored byte becomes at most three bytes of UTF-8 (in a Jet 3 code
    // page), a stored pair of bytes at most three.
    const size_t room = size_t(stored.size()) * 3 + 16;
    std::vector<char> utf8(room);
    const int written =
        mdb_unicode2ascii(mdb, stored.constData(), size_t(stored.size()), utf8.data(), room);
    if (written < 0 || size_t(written) + 4 >= room)
        damagedValue(c, QStringLiteral("文本无法转换"));
    return QString::fromUtf8(utf8.data(), written);
}

QVariant MdbReader::Private::value(Column &c)
{
    MdbColumn *col = c.column;
    const char *bound = c.buffer.get();
    if (col->col_type == MDB_BOOL)
        return QVariant(qstrcmp(bound, mdb->boolean_true_value) == 0);
    // libmdb gives a null value as an empty text. A memo that is present but
    // empty still has its header in the row, so it is told apart; a text
    // counts by what the row holds, which may be a NUL character alone.
    // A column of a type libmdb does not know (a damaged definition) comes
    // as the bytes the row holds, which no text or number column takes: its
    // value is refused rather than lost.
    const bool known = (col->col_type >= MDB_BOOL && col->col_type <= MDB_MEMO) ||
                       col->col_type == MDB_REPID || col->col_type == MDB_NUMERIC ||
                       col->col_type == MDB_COMPLEX;
    const bool textual = col->col_type == MDB_TEXT || col->col_type == MDB_MEMO;
    const bool present = textual || !known ? col->cur_value_len > 0 : c.length > 0;
    if (!present)
        return QVariant();
    switch (col->col_type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return QVariant(QByteArray(bound).toLongLong());
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return QVariant(QByteArray(bound).toDouble());
    case MDB_NUMERIC: {
        bool whole = false;
        const qlonglong number = QByteArray(bound).toLongLong(&whole);
        return whole ? QVariant(number) : QVariant(QString::fromLatin1(bound));
    }
    case MDB_DATETIME: {
        // Dates that the format cannot show (before year 1, say) stay text.
        const QDateTime date = QDateTime::fromString(QString::fromLatin1(bound), QtDateFormat);
        return date.isValid() ? QVariant(date) : QVariant(QString::fromLatin1(bound));
    }
    case MDB_BINARY:
    case MDB_OLE:
        return QVariant(QByteArray(bound, c.length));
    case MDB_TEXT:
        return QVariant(decoded(storedText(c), c));
    case MDB_MEMO:
        return QVariant(decoded(storedMemo(c), c));
    default:
        if (!known)
            return QVariant(storedText(c));
        // money, replication ids and the like: their text
        return QVariant(QString::fromUtf8(bound));
    }
}
