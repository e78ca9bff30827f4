#include "namereader.h"

#include "sqlitehandle.h"
#include "storeerror.h"

#include <algorithm>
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
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

struct PreparedStatement
{
    sqlite3_stmt *stmt = nullptr;
    ~PreparedStatement() { sqlite3_finalize(stmt); }
};

} // namespace

NameReader::NameReader(QSqlDatabase &db) : m_handle(sqliteHandle(db)) {}

sqlite3_stmt *NameReader::prepare(const Statement &statement, int columns)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw error();
    if (!stmt || sqlite3_column_count(stmt) < columns) {
        sqlite3_finalize(stmt);
        throw StoreError(QStringLiteral("语句不返回数据: %1").arg(statement.sql));
    }
    for (const auto &[placeholder, value] : statement.bindings) {
        const int index = sqlite3_bind_parameter_index(stmt, placeholder.toUtf8().constData());
        const int rc = index == 0 ? SQLITE_OK : bind(stmt, index, Statement::bound(value));
        if (index == 0 || rc != SQLITE_OK) {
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
    NameList names;
    // Names of API functions are about 20 bytes; room that goes unused is
    // given back at the end.
    names.reserve(expected, expected * 24);
    if (keys)
        keys->reserve(expected);
    int rc;
    while ((rc = sqlite3_step(prepared.stmt)) == SQLITE_ROW) {
        const auto *text =
            reinterpret_cast<const char *>(sqlite3_column_text(prepared.stmt, column));
        const int bytes = sqlite3_column_bytes(prepared.stmt, column);
        if (names.bytes() + bytes > std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("名称列表过长"));
        const QByteArrayView name(text, bytes);
        // Names beyond ASCII go through SQLite's UTF-16, which reads bytes
        // that are not UTF-8 its own way, as every other read of the store.
        if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; })) {
            names.appendUtf8(name);
        } else {
            const auto *chars =
                static_cast<const QChar *>(sqlite3_column_text16(prepared.stmt, column));
            names.append(QStringView(chars, sqlite3_column_bytes16(prepared.stmt, column) /
                                                qsizetype(sizeof(QChar))));
        }
        if (keys)
            keys->append(sqlite3_column_int64(prepared.stmt, 0));
    }
    if (rc != SQLITE_DONE)
        throw error();
    names.squeeze();
    return names;
}

QList<qint64> NameReader::readKeys(const Statement &statement)
{
    PreparedStatement prepared{prepare(statement, 1)};
    QList<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(prepared.stmt)) == SQLITE_ROW)
        keys.append(sqlite3_column_int64(prepared.stmt, 0));
    if (rc != SQLITE_DONE)
        throw error();
    return keys;
}
