#include "jsonentry.h"

#include "storeerror.h"
#include "winfuncolumns.h"

#include <QJsonArray>

#include <cmath>

namespace {

QString described(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QStringLiteral("数字 %1").arg(value.toDouble());
    case QJsonValue::String:
        return QStringLiteral("文本“%1”").arg(value.toString().left(40));
    case QJsonValue::Array:
        return QStringLiteral("JSON 数组");
    case QJsonValue::Object:
        return QStringLiteral("JSON 对象");
    default:
        return QStringLiteral("null");
    }
}

QVariant columnValue(const WinfunColumn &column, const QJsonValue &value)
{
    if (value.isNull())
        return QVariant();
    QString expected;
    switch (column.kind) {
    case WinfunColumn::Kind::Text:
    case WinfunColumn::Kind::YesNo:
        if (value.isString())
            return value.toString();
        expected = QStringLiteral("文本");
        break;
    case WinfunColumn::Kind::Integer: {
        // JSON numbers are doubles: integers are exact up to 2^53.
        const double number = value.toDouble();
        if (value.isDouble() && number == std::trunc(number) && std::abs(number) <= 9.0e15)
            return qlonglong(number);
        expected = QStringLiteral("整数");
        break;
    }
    case WinfunColumn::Kind::Boolean:
        if (value.isBool())
            return value.toBool();
        if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
            return value.toDouble() == 1;
        expected = QStringLiteral("true 或 false");
        break;
    }
    throw StoreError(
        QStringLiteral("列 %1 的值应为%2，而它是%3").arg(column.name, expected, described(value)));
}

} // namespace

namespace JsonEntry {

QVariantHash values(const QJsonObject &object)
{
    QVariantHash values;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const WinfunColumn *column = WinfunColumns::find(it.key());
        // The key as the column is spelt: the builder takes no other.
        if (!column || column->name != it.key())
            throw StoreError(QStringLiteral("未知的列“%1”").arg(it.key()));
        values.insert(column->name, columnValue(*column, it.value()));
    }
    return values;
}

} // namespace JsonEntry
