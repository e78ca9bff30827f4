#include "databasecopy.h"

#include "connectionhandle.h"
#include "databasebuilder.h"
#include "databasesettings.h"
#include "storageengine.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace DatabaseCopy {

qint64 run(const DatabaseSettings &from, DatabaseBuilder &to)
{
    const std::unique_ptr<StorageEngine> engine = from.makeEngine();
    ConnectionHandle handle(QStringLiteral("copy"));
    engine->open(handle);
    QSqlQuery query = engine->allEntries().run(handle.database());
    // A column the source lacks stays absent in the copy too.
    const QSqlRecord record = query.record();
    QList<std::pair<QString, int>> columns;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        const int index = record.indexOf(column.name);
        if (index >= 0)
            columns.append({column.name, index});
    }
    qint64 count = 0;
    while (query.next()) {
        QVariantHash values;
        for (const auto &[name, index] : std::as_const(columns))
            values.insert(name, query.value(index));
        to.addEntry(values);
        ++count;
    }
    if (query.lastError().isValid())
        throw StoreError::from(query.lastError());
    return count;
}

} // namespace DatabaseCopy
