#include "statement.h"

#include "storeerror.h"

QSqlQuery Statement::run(QSqlDatabase &db) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StoreError::from(query.lastError());
    for (const auto &[placeholder, value] : bindings)
        query.bindValue(placeholder, value);
    if (!query.exec())
        throw StoreError::from(query.lastError());
    return query;
}
