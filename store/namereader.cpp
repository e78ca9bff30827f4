#include "namereader.h"

#include "storeerror.h"

#include <QSqlDatabase>
#include <QSqlDriver>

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

NameReader::NameReader(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw StoreError(QStringLiteral("数据库连接不是 SQLite 连接"));
    m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle)
        throw StoreError(QStringLiteral("数据库连接未打开"));
}

NameList NameReader::read(const Statement &statement)
{
    const auto fail = [this]() { return StoreError(QString::fromUtf8(sqlite3_errmsg(m_handle))); };
    PreparedStatement prepared;
    const QByteArray text = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &prepared.stmt, nullptr) !=
        SQLITE_OK)
        throw fail();
    if (!prepared.stmt || sqlite3_column_count(prepared.stmt) < 1)
        throw StoreError(QStringLiteral("语句不返回数据: %1").arg(statement.sql));
    for (const auto &[placeholder, value] : statement.bindings) {
        const int index =
            sqlite3_bind_parameter_index(prepared.stmt, placeholder.toUtf8().constData());
        if (index == 0)
            throw StoreError(QStringLiteral("语句中没有参数 %1").arg(placeholder));
        if (bind(prepared.stmt, index, Statement::bound(value)) != SQLITE_OK)
            throw fail();
    }
    NameList names;
    int rc;
    while ((rc = sqlite3_step(prepared.stmt)) == SQLITE_ROW) {
        const auto *chars = static_cast<const QChar *>(sqlite3_column_text16(prepared.stmt, 0));
        const int bytes = sqlite3_column_bytes16(prepared.stmt, 0);
        if (names.text.size() + bytes / 2 > std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("名称列表过长"));
        names.append(QStringView(chars, bytes / qsizetype(sizeof(QChar))));
    }
    if (rc != SQLITE_DONE)
        throw fail();
    return names;
}
