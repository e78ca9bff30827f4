#include "postgreshandle.h"

#include "storeerror.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

pg_conn *postgresHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by its struct or by libpq's typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw StoreError(QStringLiteral("数据库连接不是 PostgreSQL 连接"));
    pg_conn *result = *static_cast<pg_conn *const *>(handle.constData());
    if (!result)
        throw StoreError(QStringLiteral("数据库连接未打开"));
    return result;
}
