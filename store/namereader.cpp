/*
 * Steps SQLite statements directly on the connection's C handle and packs the results into flat
 * lists: names end to end in one buffer with an end offset per row, or integer keys. Both readers
 * first go through prepare, which compiles the statement, checks that it has enough columns and
 * binds its values. They then step until something other than a row comes back, and anything but
 * SQLITE_DONE becomes a StoreError carrying the connection's message.
 */
#include "namereader.h"

#include "sqlitehandle.h"
#include "storeerror.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace {

int bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT has SQLite copy the bytes during the call; the local array is gone once
        // this returns.
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        // The length is in bytes, not characters: five UTF-16 units are passed as 10.
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

// Collects the bits of all bytes and tests each byte's top bit once at the end. A 20-byte name
// takes two 8-byte words and four single bytes, which land in the word's lowest byte under the
// same mask. Empty text counts as ASCII.
bool isAscii(QByteArrayView text)
{
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i)
        bits |= uchar(text[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

// Finalizes the statement on every way out of a reader, exceptions included; finalizing a null
// pointer does nothing.
struct PreparedStatement
{
    sqlite3_stmt *stmt = nullptr;
    ~PreparedStatement() { sqlite3_finalize(stmt); }
};

} // namespace

NameReader::NameReader(QSqlDatabase &db) : m_handle(sqliteHandle(db)) {}

// The caller owns the returned statement and must finalize it; columns is the least number of
// result columns it needs.
sqlite3_stmt *NameReader::prepare(const Statement &statement, int columns)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw error();
    // Text without any SQL compiles successfully to a null statement, and a plain UPDATE has no
    // columns; both end here.
    if (!stmt || sqlite3_column_count(stmt) < columns) {
        sqlite3_finalize(stmt);
        throw StoreError(QStringLiteral("语句不返回数据: %1").arg(statement.sql));
    }
    for (const auto &[placeholder, value] : statement.bindings) {
        const int index = sqlite3_bind_parameter_index(stmt, placeholder.toUtf8().constData());
        const int rc = index == 0 ? SQLITE_OK : bind(stmt, index, Statement::bound(value));
        if (index == 0 || rc != SQLITE_OK) {
            // The error is built before the statement is finalized, since the message belongs to
            // the connection and later calls on it may replace it.
            const StoreError failure =
                index == 0 ? StoreError(QStringLiteral("语句中没有参数 %1").arg(placeholder))
                           : error();
            sqlite3_finalize(stmt);
            throw failure;
        }
    }
    return stmt;
}

StoreError NameReader::error() const
{
    return StoreError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

NameList NameReader::read(const Statement &statement, QList<qint64> *keys, qsizetype expected)
{
    const int column = keys ? 1 : 0;
    PreparedStatement prepared{prepare(statement, column + 1)};
    // The names go straight into one buffer and their ends (and keys) into
    // lists sized ahead, all grown by doubling: a million rows cost no call
    // per row besides SQLite's own. Names of API functions are about 20
    // bytes; room that goes unused is given back at the end.
    QByteArray text(std::max<qsizetype>(expected * 24, 4096), Qt::Uninitialized);
    // Never zero, so that doubling always makes room.
    QList<quint32> ends(std::max<qsizetype>(expected, 256));
    QList<qint64> read;
    if (keys)
        read.resize(ends.size());
    qsizetype bytes = 0, rows = 0;
    int rc;
    while ((rc = sqlite3_step(prepared.stmt)) == SQLITE_ROW) {
        const auto *utf8 =
            reinterpret_cast<const char *>(sqlite3_column_text(prepared.stmt, column));
        QByteArrayView name(utf8, sqlite3_column_bytes(prepared.stmt, column));
        // Names beyond ASCII go through SQLite's UTF-16, which reads bytes
        // that are not UTF-8 its own way, as every other read of the store.
        QByteArray converted;
        if (!isAscii(name)) {
            const auto *chars =
                static_cast<const QChar *>(sqlite3_column_text16(prepared.stmt, column));
            // Asking for UTF-16 may invalidate the UTF-8 pointer, so name is pointed at converted,
            // which lives outside this block until the bytes are copied.
            converted = QStringView(chars, sqlite3_column_bytes16(prepared.stmt, column) /
                                               qsizetype(sizeof(QChar)))
                            .toUtf8();
            name = converted;
        }
        // Ends are stored in 32 bits, so the total is checked before it is cast.
        if (bytes + name.size() > std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("名称列表过长"));
        // A name may exceed the doubled size: with 4000 of 4096 bytes used, one of 10000 needs
        // 14000, not 8192.
        if (bytes + name.size() > text.size())
            text.resize(std::max(2 * text.size(), bytes + name.size()));
        if (rows == ends.size()) {
            ends.resize(2 * rows);
            if (keys)
                read.resize(2 * rows);
        }
        // A null reads as empty text, from no bytes at all.
        if (!name.isEmpty())
            std::memcpy(text.data() + bytes, name.data(), std::size_t(name.size()));
        bytes += name.size();
        // The names "ab", "" and "cde" give the ends 2, 2 and 5.
        ends.data()[rows] = quint32(bytes);
        if (keys)
            read.data()[rows] = sqlite3_column_int64(prepared.stmt, 0);
        ++rows;
    }
    if (rc != SQLITE_DONE)
        throw error();
    text.resize(bytes);
    text.squeeze();
    ends.resize(rows);
    ends.squeeze();
    // The caller's list is replaced only after the last row, so a failed read leaves it as it was.
    if (keys) {
        read.resize(rows);
        read.squeeze();
        *keys = std::move(read);
    }
    return NameList(std::move(text), std::move(ends));
}

QList<qint64> NameReader::readKeys(const Statement &statement)
{
    PreparedStatement prepared{prepare(statement, 1)};
    QList<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(prepared.stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(prepared.stmt, 0) != SQLITE_BLOB) {
            keys.append(sqlite3_column_int64(prepared.stmt, 0));
            continue;
        }
        // Many keys at once, as lumidex_keys() hands them over.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(prepared.stmt, 0));
        // The blob is an array of 64-bit integers in the machine's byte order: 24 bytes add three
        // keys after those already gathered, and an empty blob adds none.
        const qsizetype count = sqlite3_column_bytes(prepared.stmt, 0) / qsizetype(sizeof(qint64));
        const qsizetype first = keys.size();
        keys.resize(first + count);
        if (count > 0)
            std::memcpy(keys.data() + first, bytes, std::size_t(count) * sizeof(qint64));
    }
    if (rc != SQLITE_DONE)
        throw error();
    return keys;
}
