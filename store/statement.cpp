#include "statement.h"

#include "storeerror.h"
#include "text.h"

QSqlQuery Statement::run(QSqlDatabase &db) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StoreError::from(query.lastError());
    for (const auto &[placeholder, value] : bindings)
        bind(query, placeholder, value);
    if (!query.exec())
        throw StoreError::from(query.lastError());
    return query;
}

QVariant Statement::bound(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return Text::wellFormed(value.toString());
    return value;
}

void Statement::bind(QSqlQuery &query, const QString &placeholder, const QVariant &value)
{
    query.bindValue(placeholder, bound(value));
}
