#include "entryimporter.h"

#include "databasebuilder.h"
#include "importerror.h"
#include "storeerror.h"
#include "tablereader.h"
#include "winfuncolumns.h"

#include <cmath>
#include <QDateTime>
#include <QSet>

namespace {

QString rowError(qint64 rowNumber, const QString &column, const QString &problem)
{
    return QStringLiteral("第 %1 行的列 %2 %3，导入已停止。").arg(rowNumber).arg(column, problem);
}

// Whatever the source's type, a text column receives text. Access shows a
// Yes/No column as "Yes" and "No", the texts of the Yes/No text columns.
QVariant toText(const QVariant &value, qint64 rowNumber, const QString &column)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value;
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        throw ImportError(rowError(rowNumber, column, QStringLiteral("是二进制数据，不是文本")));
    default:
        return value.toString();
    }
}

QVariant toInteger(const QVariant &value, qint64 rowNumber, const QString &column)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qlonglong(number);
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (ok)
            return number;
        // A decimal column gives its scale's zeros: "7.00".
        const double decimal = text.toDouble(&ok);
        if (ok && decimal == std::trunc(decimal) && std::abs(decimal) < 9.0e15)
            return qlonglong(decimal);
        break;
    }
    default:
        break;
    }
    throw ImportError(rowError(rowNumber, column,
                               QStringLiteral("的值“%1”不是整数").arg(value.toString().left(40))));
}

QVariant toBoolean(const QVariant &value, qint64 rowNumber, const QString &column)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        static const QStringList yes = {QStringLiteral("true"), QStringLiteral("yes"),
                                        QStringLiteral("on"), QStringLiteral("1"),
                                        QStringLiteral("-1")};
        static const QStringList no = {QStringLiteral("false"), QStringLiteral("no"),
                                       QStringLiteral("off"), QStringLiteral("0"), QString()};
        const QString text = value.toString().trimmed().toLower();
        if (yes.contains(text))
            return true;
        if (no.contains(text))
            return false;
        break;
    }
    default:
        break;
    }
    throw ImportError(rowError(
        rowNumber, column, QStringLiteral("的值“%1”不是是/否值").arg(value.toString().left(40))));
}

// The program compares names without regard to the case of Latin letters
// only, and so does this count.
QString nameKey(const QString &name)
{
    QString key = name;
    for (QChar &ch : key) {
        if (ch.unicode() < 128)
            ch = ch.toLower();
    }
    return key;
}

} // namespace

EntryImporter::EntryImporter(TableReader &reader) : m_reader(reader)
{
    const QStringList tables = reader.tableNames();
    for (const QString &table : tables) {
        if (table.compare(QLatin1String(TableName), Qt::CaseInsensitive) == 0) {
            m_table = table;
            break;
        }
    }
    if (m_table.isEmpty()) {
        const QString found = tables.isEmpty()
                                  ? QStringLiteral("没有任何表")
                                  : QStringLiteral("只有表 ") + tables.join(QStringLiteral("、"));
        throw ImportError(QStringLiteral("源文件中没有表 %1（文件中%2），无法导入。")
                              .arg(QLatin1String(TableName), found));
    }
    reader.openTable(m_table);

    QSet<QString> present;
    for (const QString &source : reader.columnNames()) {
        const WinfunColumn *column = WinfunColumns::find(source);
        if (column && !present.contains(column->name)) {
            m_columnOfSource.insert(source, column);
            present.insert(column->name);
        } else {
            m_summary.ignoredColumns.append(source);
        }
    }
    for (const WinfunColumn &column : WinfunColumns::all()) {
        if (!present.contains(column.name))
            m_summary.missingColumns.append(column.name);
    }
}

qint64 EntryImporter::sourceRowCount() const
{
    return m_reader.rowCount();
}

QVariantHash EntryImporter::mapRow(const QVariantHash &row, qint64 rowNumber) const
{
    QVariantHash values;
    for (auto it = m_columnOfSource.cbegin(); it != m_columnOfSource.cend(); ++it) {
        const QVariant value = row.value(it.key());
        const QString &column = it.value()->name;
        if (value.isNull())
            continue; // absent: NULL
        switch (it.value()->kind) {
        case WinfunColumn::Kind::Integer:
            values.insert(column, toInteger(value, rowNumber, column));
            break;
        case WinfunColumn::Kind::Boolean:
            values.insert(column, toBoolean(value, rowNumber, column));
            break;
        case WinfunColumn::Kind::Text:
        case WinfunColumn::Kind::YesNo:
            values.insert(column, toText(value, rowNumber, column));
            break;
        }
    }
    return values;
}

void EntryImporter::run(DatabaseBuilder &builder, const std::function<void(qint64)> &progress)
{
    QSet<QString> seen, duplicates;
    QVariantHash row;
    qint64 rowNumber = 0;
    while (m_reader.readRow(row)) {
        ++rowNumber;
        const QVariantHash values = mapRow(row, rowNumber);
        try {
            builder.addEntry(values);
        } catch (const StoreError &e) {
            throw ImportError(
                QStringLiteral("第 %1 行无法写入：%2").arg(rowNumber).arg(e.message()));
        }
        const QString name = values.value(QStringLiteral("name")).toString();
        if (!name.isEmpty()) {
            const QString key = nameKey(name);
            if (seen.contains(key)) {
                ++m_summary.duplicateRows;
                if (!duplicates.contains(key)) {
                    duplicates.insert(key);
                    m_summary.duplicateNames.append(name);
                }
            } else {
                seen.insert(key);
            }
        }
        m_summary.rows = rowNumber;
        if (progress)
            progress(rowNumber);
    }
}
